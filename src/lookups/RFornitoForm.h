// The lookup of suppliers (the local FORNITO.DB), searched by code, account or name. Everything it
// shows and searches comes from its row of the family table; the window itself is the shared one.
#pragma once
#include "lookups/RicercaBaseForm.h"

namespace bpx {

class TRFornitoForm : public TRicercaBaseForm {
    Q_OBJECT
public:
    TRFornitoForm(QWidget *owner, TDataModuleBrinaPX &dataModule)
        : TRicercaBaseForm(owner, dataModule, Famiglia(MembroRicerca::Fornitori)) {}
};

} // namespace bpx
