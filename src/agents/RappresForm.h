// The agents' yearly letter window: the year, the list generated from the invoices paid in it, rows
// added by hand, and one letter per supplier printed on the layout "LETTRAP.lst". Modeless; its
// position is kept under situation 6.
#pragma once
#include "agents/ElencoRappresentanti.h"
#include "agents/FinestraElencoAnnuale.h"

namespace bpx {

class TRappresForm : public FinestraElencoAnnuale {
    Q_OBJECT
public:
    TRappresForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio);
    ~TRappresForm() override;

    void ButtonGeneraElencoClick();
    void ButtonNuovoClick();
    void ButtonStampaClick();

    ElencoRappresentanti &Elenco() { return m_elenco; }

protected:
    void rilascia() override { m_elenco.Rilascia(); }

private:
    void impostaGriglia();

    ElencoRappresentanti m_elenco;
};

} // namespace bpx
