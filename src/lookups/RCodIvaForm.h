// The lookup of VAT codes (CODIVA.DB). Everything it shows and searches comes from its row of the
// family table; the window itself is the shared one.
#pragma once
#include "lookups/RicercaBaseForm.h"

namespace bpx {

class TRCodIvaForm : public TRicercaBaseForm {
    Q_OBJECT
public:
    TRCodIvaForm(QWidget *owner, TDataModuleBrinaPX &dataModule)
        : TRicercaBaseForm(owner, dataModule, Famiglia(MembroRicerca::CodIva)) {}
};

} // namespace bpx
