/*
 * Runs the window that lists suppliers paid with withholding tax within a range of payment dates
 * and builds, edits and prints their statements. Two grids are bound to tables owned by
 * m_situazione: the supplier list, whose rows can be marked for selection, and the statement. The
 * supplier list and the statement are each generated from the same date check, though they report
 * errors differently. New rows and the print layout are added on top of a generated statement.
 * Closing saves the window position and unbinds both grids before the tables are released;
 * m_chiusa makes this happen only once.
 */
#include "agents/StRitAcForm.h"

#include "agents/CompletamentoData.h"
#include "agents/DialoghiNuovaRiga.h"
#include "agents/FinestreStampe.h"
#include "agents/GrigliaStampe.h"
#include "agents/TabelleStampa.h"
#include "common/ItalianFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/PosizioneFinestra.h"
#include "settings/TabXForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

namespace bpx {

namespace {
// Statement fields left out of the statement grid's columns; the match with the field names is
// exact and case-sensitive.
const char *const kNascosti[] = {"DataScadenzaVers", "PercEnasarco",       "ImportoEnasarco", "ScadenzaEnasarco",
                                 "AltreSommeNonSogg", "PercDaAssARitenuta", "CompensoNetto"};
bool nascosto(const std::string &nome) {
    for (const char *n : kNascosti)
        if (nome == n) return true;
    return false;
}
} // namespace

// m_situazione is built from the store's LavoroDir and TempDir values; the title adds the company
// code to a fixed text.
TStRitAcForm::TStRitAcForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio)
    : QWidget(owner, Qt::Window), m_dataModule(dataModule), m_orologio(orologio),
      m_situazione(dataModule.TabX(), dataModule.TabX().GetV("LavoroDir"), dataModule.TabX().GetV("TempDir")) {
    setObjectName("StRitAcForm");
    setWindowTitle(QString::fromStdString("Stampa periodica situazione fornitori con ritenuta - Ditta: " +
                                          dataModule.TabX().GetDitta()));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(costruisciTestata());
    m_senzaData = new QCheckBox("Mostra riferimenti fatture con ritenuta, ma anche senza data pagamento", this);
    m_senzaData->setObjectName("CheckBoxSenzaDataPagamento");
    layout->addWidget(m_senzaData);
    auto *bottoni = new QHBoxLayout;
    Comando(this, "ButtonGenera", "&Genera riepilogo fornitori con ritenuta d'acconto", bottoni,
            [this] { ButtonGeneraClick(); });
    Comando(this, "ButtonNuovo", "&Nuovo", bottoni, [this] { ButtonNuovoClick(); });
    Comando(this, "ButtonStampa", "&Stampa", bottoni, [this] { ButtonStampaClick(); });
    connect(Bottone(this, "ButtonChiudi", "Ch&iudi", bottoni), &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(bottoni);
    auto *griglie = new QHBoxLayout;
    griglie->addLayout(costruisciFornitori(), 1);
    m_grigliaSituazione = new GrigliaStampe(this);
    m_grigliaSituazione->setObjectName("DBGridStRitAc");
    // The grid only shows this table, which stays owned by m_situazione; closeEvent unbinds it
    // before releasing the tables.
    m_grigliaSituazione->collega(&m_situazione.Situazione());
    // The columns are set here once and again after each generation, because generation rebuilds
    // the table.
    impostaGrigliaSituazione();
    griglie->addWidget(m_grigliaSituazione, 3);
    layout->addLayout(griglie, 1);

    resize(1009, 619);
    ui::closeOnEscape(this);
    TTabXForm &store = dataModule.TabX();
    // The saved position is restored after resize, so a stored geometry wins over the default
    // size; closeEvent saves under the same user, situation and project key.
    RipristinaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::StRitAc),
                        store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
}

QHBoxLayout *TStRitAcForm::costruisciTestata() {
    auto *testata = new QHBoxLayout;
    auto *filtro = new QGroupBox("Impostare filtro data pagamento fatture", this);
    filtro->setObjectName("GroupBoxFiltro");
    auto *date = new QFormLayout(filtro);
    m_dataIniziale = new CampoData(filtro);
    m_dataIniziale->setObjectName("EditDataIniziale");
    m_dataFinale = new CampoData(filtro);
    m_dataFinale->setObjectName("EditDataFinale");
    date->addRow("Data Iniziale", m_dataIniziale);
    date->addRow("Data Finale", m_dataFinale);
    testata->addWidget(filtro);
    auto *report = new QGroupBox("Report stampa", this);
    report->setObjectName("RadioGroupReport");
    auto *scelte = new QVBoxLayout(report);
    m_report1 = new QRadioButton("Report 1", report);
    m_report1->setObjectName("RadioReport1");
    m_report2 = new QRadioButton("Report 2", report);
    m_report2->setObjectName("RadioReport2");
    // Report 1 is the default, so ProgettoScelto reads "StRitAcLST" until Report 2 is chosen.
    m_report1->setChecked(true);
    scelte->addWidget(m_report1);
    scelte->addWidget(m_report2);
    testata->addWidget(report);
    auto *comandi = new QVBoxLayout;
    Comando(this, "ButtonEditaReport", "Edita &Report", comandi, [this] { ButtonEditaReportClick(); });
    Comando(this, "ButtonFornitori", "&Fornitori", comandi, [this] { ButtonFornitoriClick(); });
    testata->addLayout(comandi);
    testata->addStretch();
    return testata;
}

QVBoxLayout *TStRitAcForm::costruisciFornitori() {
    auto *fornitori = new QVBoxLayout;
    m_grigliaFornitori = new GrigliaStampe(this);
    m_grigliaFornitori->setObjectName("DBGridLisFor");
    m_grigliaFornitori->collega(&m_situazione.Fornitori());
    m_grigliaFornitori->impostaColonne({{"Fornitore", "", 10}, {"RagSoc", "", 30}});
    // Rows of selected suppliers get the palette's Window colour and the others get Base; column 0
    // holds "Fornitore", as set by impostaColonne above. With no model or a closed table the
    // delegate gets nullopt.
    m_grigliaFornitori->delegato()->setSfondo([this](int riga) -> std::optional<QColor> {
        tables::Table *t = m_grigliaFornitori->tableModel() ? m_grigliaFornitori->tableModel()->table() : nullptr;
        if (!t || !t->isOpen()) return std::nullopt;
        const QString codice = m_grigliaFornitori->tableModel()->index(riga, 0).data().toString();
        const QPalette &p = m_grigliaFornitori->palette();
        return m_situazione.Selezionato(codice.toStdString()) ? p.color(QPalette::Window) : p.color(QPalette::Base);
    });
    // The filter catches F3 on this grid; see eventFilter.
    m_grigliaFornitori->installEventFilter(this);
    connect(m_grigliaFornitori, &QAbstractItemView::doubleClicked, this,
            [this] { EseguiAzione([this] { InvertiFornitoreCorrente(); }); });
    fornitori->addWidget(m_grigliaFornitori, 1);
    auto *selezione = new QHBoxLayout;
    Comando(this, "ButtonSelezionaTutti", "Seleziona &tutti", selezione, [this] { ButtonSelezionaTuttiClick(); });
    Comando(this, "ButtonDeselezionaTutti", "&Deseleziona tutti", selezione,
            [this] { ButtonDeselezionaTuttiClick(); });
    fornitori->addLayout(selezione);
    return fornitori;
}

TStRitAcForm::~TStRitAcForm() = default;

void TStRitAcForm::impostaGrigliaSituazione() {
    std::vector<ColonnaGriglia> colonne;
    for (const tables::FieldDef &f : StrutturaStRitAc().fields) {
        if (nascosto(f.name)) continue;
        colonne.push_back({f.name, "", 0, ImportoDellaSituazione(f.name)});
    }
    m_grigliaSituazione->impostaColonne(colonne);
}

std::string TStRitAcForm::ProgettoScelto() const {
    // The store keys are written per user by the export that opens this window, one for each
    // layout file.
    return m_dataModule.TabX().GetV(m_report2->isChecked() ? "StRitAc1LST" : "StRitAcLST");
}

// Checks run in order (start date, end date, then the order of the two), and the first failure
// stops the check. It shows its message as an error box when erroriInBox is set and as a plain
// message otherwise, then moves focus to the field to fix. Equal dates pass, because only a start
// after the end is rejected: for example, 10/03 to 01/03 fails the third check and focuses the
// start date.
std::optional<PeriodoPagamenti> TStRitAcForm::controllaDate(bool erroriInBox) {
    auto segnala = [erroriInBox](const char *testo) {
        if (erroriInBox) ui::showError(testo);
        else ui::showMessage(testo);
    };
    const std::optional<Date> dal = parseDate(m_dataIniziale->text().toStdString());
    if (!dal) {
        segnala("Errore impostazione data iniziale elaborazione!");
        m_dataIniziale->setFocus();
        return std::nullopt;
    }
    const std::optional<Date> al = parseDate(m_dataFinale->text().toStdString());
    if (!al) {
        segnala("Errore impostazione data finale elaborazione!");
        m_dataFinale->setFocus();
        return std::nullopt;
    }
    if (*dal > *al) {
        segnala(kDateInvertite);
        m_dataIniziale->setFocus();
        return std::nullopt;
    }
    return PeriodoPagamenti{*dal, *al, m_senzaData->isChecked()};
}

void TStRitAcForm::ButtonFornitoriClick() {
    // The selection is cleared before the date check, so a failed check still leaves no supplier
    // selected. The repaint lets the background delegate show this.
    m_situazione.DeselezionaTutti();
    m_grigliaFornitori->viewport()->update();
    const std::optional<PeriodoPagamenti> periodo = controllaDate(true);
    if (!periodo) return;
    // The guard on the supplier grid lives until the function returns, for the whole generation.
    const GrigliaCongelata congelata(m_grigliaFornitori);
    m_situazione.GeneraFornitori(*periodo);
}

void TStRitAcForm::ButtonSelezionaTuttiClick() {
    m_situazione.SelezionaTutti();
    m_grigliaFornitori->viewport()->update();
}

void TStRitAcForm::ButtonDeselezionaTuttiClick() {
    m_situazione.DeselezionaTutti();
    m_grigliaFornitori->viewport()->update();
}

void TStRitAcForm::InvertiFornitoreCorrente() {
    tables::Table &t = m_situazione.Fornitori();
    if (!t.isOpen() || t.isEmpty()) return;
    m_situazione.InvertiSelezione(t.fieldByName("Fornitore").asString());
    m_grigliaFornitori->viewport()->update();
}

bool TStRitAcForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grigliaFornitori && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        EseguiAzione([this] { InvertiFornitoreCorrente(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TStRitAcForm::ButtonGeneraClick() {
    // Date errors here come as plain messages, not error boxes.
    const std::optional<PeriodoPagamenti> periodo = controllaDate(false);
    if (!periodo) return;
    {
        const GrigliaCongelata congelata(m_grigliaSituazione);
        m_situazione.GeneraSituazione(*periodo);
    }
    // The columns are reset after the guard's scope has closed.
    impostaGrigliaSituazione();
}

void TStRitAcForm::ButtonNuovoClick() {
    // Nothing is done until a statement has been generated, because the table is not open before
    // that.
    if (!m_situazione.Situazione().isOpen()) return;
    TNew2Form dialogo(this, m_dataModule.TabX().GetDitta());
    // Only an exec result of 1 adds the row.
    if (dialogo.exec() != 1) return;
    InserisciRigaNuova([&] { m_situazione.NuovaRiga(dialogo.Riga()); });
    m_grigliaSituazione->ricarica();
}

Definizioni TStRitAcForm::VariabiliCorrenti() {
    const std::optional<Date> dal = parseDate(m_dataIniziale->text().toStdString());
    // The year comes from the start field's current text, not from the period checked at
    // generation; unreadable text gives year 0.
    return m_situazione.Variabili(dal ? dal->year() : 0);
}

LavoroStampa TStRitAcForm::lavoroStampa() {
    tables::Table &t = m_situazione.Situazione();
    LavoroStampa lavoro;
    lavoro.finestra = this;
    lavoro.progetto = ProgettoScelto();
    lavoro.tabella = &t;
    // These lambdas are read when printing, so they see the row current at that moment; t refers
    // to m_situazione's table, which lives as long as the window.
    lavoro.variabili = [this] { return VariabiliCorrenti(); };
    lavoro.campi = [this] { return m_situazione.Campi(); };
    lavoro.chiave = [&t] { return t.fieldByName("Fornitore").asString(); };
    lavoro.azzeraSomme = true;
    lavoro.orologio = m_orologio;
    return lavoro;
}

void TStRitAcForm::ButtonStampaClick() {
    tables::Table &t = m_situazione.Situazione();
    if (!t.isOpen()) return;
    // A closed table returns silently, while an open but empty one gets a message.
    if (t.isEmpty()) {
        ui::showMessage("Nessuna Lettera da Stampare!");
        return;
    }
    const GrigliaCongelata congelata(m_grigliaSituazione);
    EseguiStampa(lavoroStampa());
}

void TStRitAcForm::ButtonEditaReportClick() {
    tables::Table &t = m_situazione.Situazione();
    // Unlike printing, the designer also opens when the table is closed; only an open, empty table
    // stops it.
    if (t.isOpen() && t.isEmpty()) {
        ui::showMessage("Nessuna Lettera da Stampare!");
        return;
    }
    ApriDesigner(lavoroStampa());
    // The grid is reloaded after the designer returns.
    m_grigliaSituazione->ricarica();
}

void TStRitAcForm::closeEvent(QCloseEvent *event) {
    if (!m_chiusa) {
        m_chiusa = true;
        TTabXForm &store = m_dataModule.TabX();
        SalvaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::StRitAc),
                       store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
        // Both grids are unbound before Rilascia releases the tables they show.
        m_grigliaFornitori->scollega();
        m_grigliaSituazione->scollega();
        m_situazione.Rilascia();
    }
    // The base close handling always runs, including on a repeated close.
    QWidget::closeEvent(event);
}

} // namespace bpx
