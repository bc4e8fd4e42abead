// The Enasarco letter window: the year, the suppliers whose withholding reason carries the
// contribution with the contribution falling due in the year, and one letter per supplier with an
// amount, printed on the layout "FORNENA.lst". Modeless; its position is kept under situation 7.
#pragma once
#include "agents/ElencoEnasarco.h"
#include "agents/FinestraElencoAnnuale.h"

namespace bpx {

class TEnasarcForm : public FinestraElencoAnnuale {
    Q_OBJECT
public:
    TEnasarcForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio);
    ~TEnasarcForm() override;

    void ButtonGeneraElencoClick();
    void ButtonStampaClick();

    ElencoEnasarco &Elenco() { return m_elenco; }

protected:
    void rilascia() override { m_elenco.Rilascia(); }

private:
    void impostaGriglia();

    ElencoEnasarco m_elenco;
};

} // namespace bpx
