// The lookup of reason codes (CAUSALI.DB). Everything it shows and searches comes from its row of the
// family table; the window itself is the shared one.
#pragma once
#include "lookups/RicercaBaseForm.h"

namespace bpx {

class TRCausaliForm : public TRicercaBaseForm {
    Q_OBJECT
public:
    TRCausaliForm(QWidget *owner, TDataModuleBrinaPX &dataModule)
        : TRicercaBaseForm(owner, dataModule, Famiglia(MembroRicerca::Causali)) {}
};

} // namespace bpx
