// Pieces shared by the automation runner and the dialogs, not meant for the rest of the library.
#pragma once
#include <string>

namespace bpx::ui::internal {

// Set on the real Qt boxes that Dialogs.cpp shows, so that the window transcript leaves them out:
// they already have their own "[warning] ..." line.
inline constexpr const char *kNoTranscript = "bpxNoTranscript";

// True on the offscreen and minimal platforms, where nobody could ever answer a real box.
bool headless();

// The failure of a box that nobody could answer: headless, and no script running. It may end a call of
// the library, so it is written for the host's user, in Italian.
inline std::string noScreenForBox(const std::string &text) {
    return "Nessuno schermo disponibile per rispondere al messaggio \"" + text +
           "\": senza schermo serve uno script che lo guidi (BPX_UI_SCRIPT=FILE)";
}

} // namespace bpx::ui::internal
