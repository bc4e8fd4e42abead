// What the library does when the host unloads it: whatever of it is still hooked into the host's
// application (the automation runner with its event filter, message handler and timers) goes now,
// while its code is still there to run the removal.
#include "platform/ui/Automation.h"

namespace {

__attribute__((destructor)) void alloScaricamento() { bpx::ui::releaseHooks(); }

} // namespace
