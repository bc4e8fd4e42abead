// A request to stop, made by the host program when it gets SIGINT or SIGTERM, read by long jobs between
// their units of work (the batch posting between two invoices). The host and the library each carry
// this code: the host publishes the address of its flag on the QApplication, and every module reads it
// there. A host that publishes none (a foreign program) never asks a job to stop.
#pragma once
#include <atomic>

class QCoreApplication;

namespace bpx::ui {

// flag holds the number of the signal received, 0 while none came; it must outlive the application.
void publishInterruptFlag(QCoreApplication *app, const std::atomic<int> *flag);

// The signal that asked to stop (SIGINT, SIGTERM), 0 when none did.
int interruptSignal();
inline bool interruptRequested() { return interruptSignal() != 0; }

} // namespace bpx::ui
