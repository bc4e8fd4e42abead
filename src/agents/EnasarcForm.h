// The Enasarco letter window: the year, the suppliers whose withholding reason carries the
// contribution with the contribution falling due in the year, and one letter per supplier with an
// amount, printed on the layout "FORNENA.lst". Modeless; its position is kept under situation 7.
#pragma once
#include "agents/ElencoEnasarco.h"
#include "common/Clock.h"

#include <QWidget>

class QLineEdit;

namespace bpx {

class TDataModuleBrinaPX;
class GrigliaStampe;

class TEnasarcForm : public QWidget {
    Q_OBJECT
public:
    TEnasarcForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio);
    ~TEnasarcForm() override;

    void ButtonGeneraElencoClick();
    void ButtonStampaClick();

    ElencoEnasarco &Elenco() { return m_elenco; }
    GrigliaStampe *Griglia() const { return m_griglia; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void impostaGriglia();

    TDataModuleBrinaPX &m_dataModule;
    Clock m_orologio;
    ElencoEnasarco m_elenco;
    bool m_chiusa = false;
    QLineEdit *m_editAnno = nullptr;
    GrigliaStampe *m_griglia = nullptr;
};

} // namespace bpx
