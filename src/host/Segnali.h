// Ctrl+C and SIGTERM while bpx works. The first signal asks the work to stop: long jobs that look
// between their units stop there (the batch posting between two invoices), the script that drives the
// windows is stopped and the windows are closed as if the user closed them (they save what they save on
// closing, and a busy window as soon as it lets itself be closed); the command then ends saying it was
// interrupted, with status 128 + the signal's number. A second signal ends the process at once.
#pragma once

namespace bpx::host {

// Call with the QApplication made; from then on the signals are handled as above. Calling it again
// changes nothing.
void ChiudiFinestreAiSegnali();

// The signal that interrupted bpx, 0 when none came.
int SegnaleRicevuto();
// "SIGINT", "SIGTERM", ...
const char *NomeSegnale(int segnale);

} // namespace bpx::host
