// Ctrl+C and SIGTERM while the host waits for windows: the windows are closed as if the user closed them
// (they save what they save on closing) and the event loop ends. Outside these waits the signals keep
// their default action.
#pragma once

namespace bpx::host {

// Call with the QApplication running, just before its event loop.
void ChiudiFinestreAiSegnali();

} // namespace bpx::host
