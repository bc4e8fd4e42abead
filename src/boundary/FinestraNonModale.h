// A modeless window outlives the call that opened it. It takes the call's store and data module, which
// are freed with the window (data module first) when the user closes it; its handle goes into the
// host's window log (BRINALOGFUNZ) under the identifier the host passed, so that the host can find and
// raise it; and from the first such window on the library stays loaded for the rest of the process,
// because the host unloads the library right after the call returns while the window is still open.
// The call's hooks into the host's application are taken away when the last window of the call closes
// (ui::CallScope).
#pragma once
#include "boundary/Frame.h"

#include <cstdint>
#include <optional>

class QWidget;

namespace bpx::boundary {

// finestra: a top-level window made with the store and data module of contesto, not shown yet.
// idFinestra: the host's window identifier, or nullopt for the exports whose second argument is unused.
// Shows the window; afterwards contesto no longer holds the store and the data module.
void ApriFinestraNonModale(Contesto &contesto, std::optional<std::uint32_t> idFinestra, QWidget *finestra);

} // namespace bpx::boundary
