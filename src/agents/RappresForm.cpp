#include "agents/RappresForm.h"

#include "agents/FinestreStampe.h"
#include "agents/GrigliaStampe.h"
#include "agents/ProceduraStampa.h"
#include "platform/ui/Dialogs.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace bpx {

TNew1Form::TNew1Form(QWidget *owner, const std::string &ditta) : QDialog(owner) {
    setObjectName("New1Form");
    setWindowTitle(QString::fromStdString("Nuovo record lettera riepilogativa Rappresentanti - Ditta: " + ditta));
    auto *form = new QFormLayout;
    m_fornitore = CampoTesto(this, "EditFornitore", 10);
    m_imponibile = CampoTesto(this, "EditImponibileIrpef", 0);
    m_ritenuta = CampoTesto(this, "EditImportoRitenuta", 0);
    m_tributo = CampoTesto(this, "EditTributo", 4);
    form->addRow("Fornitore:", m_fornitore);
    form->addRow("Imponibile IRPEF:", m_imponibile);
    form->addRow("Importo Ritenuta:", m_ritenuta);
    form->addRow("Tributo:", m_tributo);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(BottoniOkCancel(this));
}

int TNew1Form::exec() { return QDialog::exec() == QDialog::Accepted ? 1 : 2; }

RigaRappresentante TNew1Form::Riga() const {
    return {m_fornitore->text().toStdString(), m_imponibile->text().toStdString(), m_ritenuta->text().toStdString(),
            m_tributo->text().toStdString()};
}

TRappresForm::TRappresForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio)
    : FinestraElencoAnnuale(owner, dataModule, orologio, "Lettera riepilogativa Rappresentanti", "dei rappresentanti",
                            static_cast<int>(TDataModuleBrinaPX::Situazione::Rappres)),
      m_elenco(dataModule.TabX(), dataModule.TabX().GetV("LavoroDir"), dataModule.TabX().GetV("TempDir")) {
    setObjectName("RappresForm");
    aggiungiComando("ButtonGeneraElenco", "&Genera Elenco", [this] { ButtonGeneraElencoClick(); });
    aggiungiComando("ButtonNuovo", "&Nuovo", [this] { ButtonNuovoClick(); });
    aggiungiComando("ButtonStampa", "&Stampa", [this] { ButtonStampaClick(); });
    completa(m_elenco.Tabella(), "DBGridLettRap");
    impostaGriglia();
}

TRappresForm::~TRappresForm() = default;

void TRappresForm::impostaGriglia() {
    m_griglia->impostaColonne({{"CodiceFornitore", "Fornitore"},
                               {"RagSoc", "", 40},
                               {"ImponibileIRPEF", "", 0, true},
                               {"ImportoRitenuta", "", 0, true},
                               {"CodiceTributo", "Tributo"}});
}

void TRappresForm::ButtonGeneraElencoClick() {
    {
        const GrigliaCongelata congelata(m_griglia);
        m_elenco.GeneraElenco(anno());
    }
    impostaGriglia();
}

void TRappresForm::ButtonNuovoClick() {
    if (!m_elenco.Tabella().isOpen()) return;
    TNew1Form dialogo(this, store().GetDitta());
    if (dialogo.exec() != 1) return;
    InserisciRigaNuova([&] { m_elenco.NuovaRiga(dialogo.Riga()); });
    m_griglia->ricarica();
}

void TRappresForm::ButtonStampaClick() {
    tables::Table &t = m_elenco.Tabella();
    if (!t.isOpen()) return;
    if (t.isEmpty()) {
        ui::showMessage("Nessuna Lettera da Stampare!");
        return;
    }
    LavoroStampa lavoro;
    lavoro.finestra = this;
    lavoro.progetto = store().GetV("StLettRapLST");
    lavoro.tabella = &t;
    lavoro.variabili = [this, anno = anno()] { return m_elenco.Variabili(anno); };
    lavoro.campi = [this] { return m_elenco.Campi(); };
    lavoro.chiave = [&t] { return t.fieldByName("CodiceFornitore").asString(); };
    lavoro.orologio = m_orologio;
    const GrigliaCongelata congelata(m_griglia);
    EseguiStampa(lavoro);
}

} // namespace bpx
