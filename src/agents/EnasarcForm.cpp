#include "agents/EnasarcForm.h"

#include "agents/FinestreStampe.h"
#include "agents/GrigliaStampe.h"
#include "agents/ProceduraStampa.h"
#include "platform/ui/Dialogs.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/PosizioneFinestra.h"
#include "settings/TabXForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx {

TEnasarcForm::TEnasarcForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio)
    : QWidget(owner, Qt::Window), m_dataModule(dataModule), m_orologio(orologio),
      m_elenco(dataModule.TabX(), dataModule.TabX().GetV("LavoroDir"), dataModule.TabX().GetV("TempDir")) {
    setObjectName("EnasarcForm");
    setWindowTitle(QString::fromStdString("Lettera riepilogativa ENASARCO - Ditta: " + dataModule.TabX().GetDitta()));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Questa procedura effettua la stampa della lettera riepilogativa annuale", this));
    layout->addWidget(new QLabel("del versamento ENASARCO.", this));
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
    connect(Bottone(this, "ButtonStampa", "&Stampa", bottoni), &QPushButton::clicked, this,
            [this] { EseguiAzione([this] { ButtonStampaClick(); }); });
    connect(Bottone(this, "ButtonChiudi", "Ch&iudi", bottoni), &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(bottoni);
    m_griglia = new GrigliaStampe(this);
    m_griglia->setObjectName("DBGridFornEna");
    m_griglia->collega(&m_elenco.Tabella());
    impostaGriglia();
    layout->addWidget(m_griglia, 1);

    resize(640, 480);
    CentraSulloSchermo(this);
    TTabXForm &store = dataModule.TabX();
    RipristinaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::Enasarc),
                        store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
}

TEnasarcForm::~TEnasarcForm() = default;

void TEnasarcForm::impostaGriglia() {
    m_griglia->impostaColonne({{"CodiceFornitore", "Cod.Fornitore", 5},
                               {"RagSoc", "", 33},
                               {"ImportoEnasarco", "Imp.Enasarco", 0, ",0.00"},
                               {"PercEnasarco", "% Enasarco", 5}});
}

void TEnasarcForm::ButtonGeneraElencoClick() {
    {
        const GrigliaCongelata congelata(m_griglia);
        m_elenco.GeneraElenco(m_editAnno->text().toStdString());
    }
    impostaGriglia();
}

void TEnasarcForm::ButtonStampaClick() {
    tables::Table &t = m_elenco.Tabella();
    if (!t.isOpen()) return;
    if (t.isEmpty()) {
        ui::showMessage("Nessuna Lettera da Stampare!");
        return;
    }
    if (!m_elenco.HaImporti()) {
        ui::showMessage("Nessuna Lettera con un importo >0!");
        return;
    }
    const std::string anno = m_editAnno->text().toStdString();
    LavoroStampa lavoro;
    lavoro.finestra = this;
    lavoro.progetto = m_dataModule.TabX().GetV("StFornEnaLST");
    lavoro.tabella = &t;
    lavoro.variabili = [this, anno] { return m_elenco.Variabili(anno); };
    lavoro.chiave = [&t] { return t.fieldByName("CodiceFornitore").asString(); };
    lavoro.stampaRiga = [&t] { return t.fieldByName("ImportoEnasarco").asFloat() > 0; };
    lavoro.orologio = m_orologio;
    {
        const GrigliaCongelata congelata(m_griglia);
        EseguiStampa(lavoro);
    }
}

void TEnasarcForm::closeEvent(QCloseEvent *event) {
    if (!m_chiusa) {
        m_chiusa = true;
        TTabXForm &store = m_dataModule.TabX();
        SalvaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::Enasarc),
                       store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
        m_griglia->scollega();
        m_elenco.Rilascia();
    }
    QWidget::closeEvent(event);
}

} // namespace bpx
