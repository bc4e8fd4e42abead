// The runner's message handler. The offscreen platform warns about every window with size constraints;
// the warning says nothing to whoever reads the transcript, so it is the one message left out.
// Everything else goes on to the handler that was there before.
#pragma once

namespace bpx::ui::internal {

// Put in front of the process's message handler while a runner of this module is installed.
void installQuietMessages();
// Taken away again: a handler installed after ours stays, and ours goes on passing messages to the one
// before it.
void removeQuietMessages();

} // namespace bpx::ui::internal
