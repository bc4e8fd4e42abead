// Pieces shared by the automation runner and the dialogs, not meant for the rest of the library.
#pragma once

namespace bpx::ui::internal {

// Set on the real Qt boxes that Dialogs.cpp shows, so that the window transcript leaves them out:
// they already have their own "[warning] ..." line.
inline constexpr const char *kNoTranscript = "bpxNoTranscript";

// True on the offscreen and minimal platforms, where nobody could ever answer a real box.
bool headless();

} // namespace bpx::ui::internal
