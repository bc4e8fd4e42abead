// The lookup of payment terms (PAGAMENT.DB). Everything it shows and searches comes from its row of the
// family table; the window itself is the shared one.
#pragma once
#include "lookups/RicercaBaseForm.h"

namespace bpx {

class TRPagamenForm : public TRicercaBaseForm {
    Q_OBJECT
public:
    TRPagamenForm(QWidget *owner, TDataModuleBrinaPX &dataModule)
        : TRicercaBaseForm(owner, dataModule, Famiglia(MembroRicerca::Pagamenti)) {}
};

} // namespace bpx
