#include "agents/RappresForm.h"

#include "agents/GrigliaStampe.h"
#include "agents/ProceduraStampa.h"
#include "agents/FinestreStampe.h"
#include "platform/ui/Dialogs.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/PosizioneFinestra.h"
#include "settings/TabXForm.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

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
    : QWidget(owner, Qt::Window), m_dataModule(dataModule), m_orologio(orologio),
      m_elenco(dataModule.TabX(), dataModule.TabX().GetV("LavoroDir"), dataModule.TabX().GetV("TempDir")) {
    setObjectName("RappresForm");
    setWindowTitle(QString::fromStdString("Lettera riepilogativa Rappresentanti - Ditta: " +
                                          dataModule.TabX().GetDitta()));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Questa procedura effettua la stampa della lettera riepilogativa annuale", this));
    layout->addWidget(new QLabel("dei rappresentanti", this));
    auto *riga = new QHBoxLayout;
    QPushButton *anno = Bottone(this, "ButtonAnno", "Anno di riferimento", riga);
    m_editAnno = CampoTesto(this, "EditAnno", 4);
    connect(anno, &QPushButton::clicked, m_editAnno, [this] { m_editAnno->setFocus(); });
    riga->addWidget(m_editAnno);
    riga->addStretch();
    layout->addLayout(riga);
    auto *bottoni = new QHBoxLayout;
    connect(Bottone(this, "ButtonGeneraElenco", "&Genera Elenco", bottoni), &QPushButton::clicked, this,
            [this] { EseguiAzione([this] { ButtonGeneraElencoClick(); }); });
    connect(Bottone(this, "ButtonNuovo", "&Nuovo", bottoni), &QPushButton::clicked, this,
            [this] { EseguiAzione([this] { ButtonNuovoClick(); }); });
    connect(Bottone(this, "ButtonStampa", "&Stampa", bottoni), &QPushButton::clicked, this,
            [this] { EseguiAzione([this] { ButtonStampaClick(); }); });
    connect(Bottone(this, "ButtonChiudi", "Ch&iudi", bottoni), &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(bottoni);
    m_griglia = new GrigliaStampe(this);
    m_griglia->setObjectName("DBGridLettRap");
    m_griglia->collega(&m_elenco.Tabella());
    impostaGriglia();
    layout->addWidget(m_griglia, 1);

    resize(640, 480);
    CentraSulloSchermo(this);
    TTabXForm &store = dataModule.TabX();
    RipristinaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::Rappres),
                        store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
}

TRappresForm::~TRappresForm() = default;

void TRappresForm::impostaGriglia() {
    m_griglia->impostaColonne({{"CodiceFornitore", "Fornitore"},
                               {"RagSoc", "", 40},
                               {"ImponibileIRPEF", "", 0, ",0.00"},
                               {"ImportoRitenuta", "", 0, ",0.00"},
                               {"CodiceTributo", "Tributo"}});
}

void TRappresForm::ButtonGeneraElencoClick() {
    {
        const GrigliaCongelata congelata(m_griglia);
        m_elenco.GeneraElenco(m_editAnno->text().toStdString());
    }
    impostaGriglia();
}

void TRappresForm::ButtonNuovoClick() {
    if (!m_elenco.Tabella().isOpen()) return;
    TNew1Form dialogo(this, m_dataModule.TabX().GetDitta());
    if (dialogo.exec() != 1) return;
    try {
        m_elenco.NuovaRiga(dialogo.Riga());
    } catch (const std::exception &) {
        ui::showError("Errore assegnazione dati: rieseguire l'operazione di inserimento nuova riga!");
    }
    m_griglia->ricarica();
}

void TRappresForm::ButtonStampaClick() {
    tables::Table &t = m_elenco.Tabella();
    if (!t.isOpen()) return;
    if (t.isEmpty()) {
        ui::showMessage("Nessuna Lettera da Stampare!");
        return;
    }
    const std::string anno = m_editAnno->text().toStdString();
    LavoroStampa lavoro;
    lavoro.finestra = this;
    lavoro.progetto = m_dataModule.TabX().GetV("StLettRapLST");
    lavoro.tabella = &t;
    lavoro.variabili = [this, anno] { return m_elenco.Variabili(anno); };
    lavoro.campi = [this] { return m_elenco.Campi(); };
    lavoro.chiave = [&t] { return t.fieldByName("CodiceFornitore").asString(); };
    lavoro.orologio = m_orologio;
    {
        const GrigliaCongelata congelata(m_griglia);
        EseguiStampa(lavoro);
    }
}

void TRappresForm::closeEvent(QCloseEvent *event) {
    if (!m_chiusa) {
        m_chiusa = true;
        TTabXForm &store = m_dataModule.TabX();
        SalvaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::Rappres),
                       store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
        m_griglia->scollega();
        m_elenco.Rilascia();
    }
    QWidget::closeEvent(event);
}

} // namespace bpx
