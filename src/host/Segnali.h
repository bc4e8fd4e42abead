// Ctrl+C and SIGTERM while the host waits for windows: the windows are closed as if the user closed them
// (they save what they save on closing) and the event loop ends. The embedded database engine takes these
// signals for itself when it starts, so the host takes them back just before it waits.
#pragma once

namespace bpx::host {

// Call with the QApplication running, after the library's first call.
void ChiudiFinestreAiSegnali();

} // namespace bpx::host
