// The due-date generation window. Messages go through platform/ui, so that a script answers them; a
// failure of a run (database, table) is shown and the window stays usable. The grid is detached from
// the working table while a run rewrites it and shows the new list when the run ends.
#include "instalments/GenScadForm.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "instalments/GenerazioneScadenze.h"
#include "platform/tables/Table.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumns.h"
#include "platform/ui/Keys.h"
#include "platform/ui/TableModel.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/PosizioneFinestra.h"
#include "settings/TabXForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace bpx {

namespace {

// fromStdString reads the bytes as UTF-8.
QString qs(const std::string &s) { return QString::fromStdString(s); }

// How often a run lets the window paint and answer the user.
constexpr int kIntervalloEventiMs = 100;
// Until this much time has passed in a run, avanza processes no events at all.
constexpr int kAttesaPrimiEventiMs = 200;

} // namespace

// The order matters: widgets first, then the generation, which opens the working and schedule
// tables, then the model over its working table, then the line list, which uses the generation's
// query.
TGenScadForm::TGenScadForm(TDataModuleBrinaPX &dataModule, GenereFatture genere, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dataModule(dataModule), m_genere(genere) {
    TTabXForm &store = dataModule.TabX();
    // Only the exact text "1" counts as Paradox mode. The warning does not stop the window from
    // opening.
    const bool modoParadox = store.ValoreTabX("ModoContabScad", false) == "1";
    if (modoParadox)
        ui::messageBox("Questa schermata non dovrebbe essere utilizzata perchè destinata alla modalità paradox",
                       ui::BoxKind::Warning);

    costruisci();
    m_labelVecchiaVersione->setVisible(modoParadox);
    setWindowTitle(qs("Scadenza Pagamenti Fattura - Ditta: " + store.GetDitta()));
    // The icon is a nicety: without its file the window opens all the same.
    const std::string icona = joinPath(store.programDir(), "Grafica/BRINADOC.ICO");
    if (fileExists(icona)) setWindowIcon(QIcon(qs(icona)));
    m_memo->clear();

    m_generazione = std::make_unique<GenerazioneScadenze>(dataModule, genere);
    // The model reads the generation's working table directly, so it must not outlive the
    // generation (see the destructor).
    m_model = new ui::TableModel(&m_generazione->GenScad(), this);
    std::vector<ui::GridColumn> colonne;
    for (const auto &campo : m_generazione->GenScad().definition().fields) {
        colonne.push_back({campo.name, {}});
        // Only the two amount columns get decimals, taken per row from the date in that row's
        // DataDocumento column. Every other field is shown as it is.
        if (campo.name == "TotaleDaPagare" || campo.name == "TotaleIva")
            colonne.back().amountDecimals = ui::decimalsOfDocumentDated("DataDocumento");
    }
    m_model->setColumns(colonne);
    m_grid->setTableModel(m_model);

    // The empty first entry lets the user choose no line; LineaScelta then gives an empty text.
    m_comboLinea->addItem(QString());
    for (const std::string &linea : m_generazione->Linee()) m_comboLinea->addItem(qs(linea));
    const QString ultima = qs(store.GetV(ParametroUltimaLinea(genere)));
    // An empty stored value, or one not among the lines (findText gives -1), leaves nothing
    // selected.
    m_comboLinea->setCurrentIndex(ultima.isEmpty() ? -1 : m_comboLinea->findText(ultima, Qt::MatchExactly));
    RipristinaPosizione(this, store.GetNumUser(), situazione(), store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
}

// Sales and purchases give different situation codes, so each window keeps its own saved position.
int TGenScadForm::situazione() const {
    return static_cast<int>(m_genere == GenereFatture::Vendite ? TDataModuleBrinaPX::Situazione::GenScad
                                                               : TDataModuleBrinaPX::Situazione::GenScadCar);
}

TGenScadForm::~TGenScadForm() {
    // The grid reads the working table, which goes with the generation: the grid goes first.
    delete m_grid;
    // The model also points into the working table, so it is deleted before the generation that
    // owns that table.
    delete m_model;
    m_generazione.reset();
}

void TGenScadForm::costruisci() {
    setObjectName(m_genere == GenereFatture::Vendite ? "GenScadForm" : "GenScadCarForm");
    auto *principale = new QVBoxLayout(this);

    auto *campi = new QGridLayout();
    // Puts a caption at (riga, colonna) and its edit at (riga, colonna+1). The buddy makes the
    // caption's & letter move the focus to the edit.
    auto campo = [&](const char *didascalia, const char *nome, int riga, int colonna) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(nome);
        auto *etichetta = new QLabel(QString::fromUtf8(didascalia), this);
        etichetta->setBuddy(edit);
        campi->addWidget(etichetta, riga, colonna);
        campi->addWidget(edit, riga, colonna + 1);
        return edit;
    };
    m_editDataIniziale = campo("Data i&niziale", "EditDataIniziale", 0, 0);
    m_editDataFinale = campo("Data &finale", "EditDataFinale", 0, 2);
    m_editNumIniziale = campo("Num. ini&ziale", "EditNumIniziale", 1, 0);
    m_editNumFinale = campo("Num. fina&le", "EditNumFinale", 1, 2);
    // Ten characters hold exactly dd/mm/yyyy.
    for (QLineEdit *e : {m_editDataIniziale, m_editDataFinale}) {
        e->setPlaceholderText("gg/mm/aaaa");
        e->setMaxLength(10);
    }

    m_comboLinea = new QComboBox(this);
    m_comboLinea->setObjectName("ComboLinea");
    auto *etichettaLinea = new QLabel("Linea", this);
    etichettaLinea->setBuddy(m_comboLinea);
    campi->addWidget(etichettaLinea, 2, 0);
    campi->addWidget(m_comboLinea, 2, 1);
    m_checkEscludiSpese = new QCheckBox("Escludi ass.spese banc.", this);
    m_checkEscludiSpese->setObjectName("CheckEscludiSpese");
    campi->addWidget(m_checkEscludiSpese, 2, 2, 1, 2);
    principale->addLayout(campi);

    auto *pulsanti = new QHBoxLayout();
    // autoDefault is off so that Enter in an edit does not press a button. Each button calls its
    // handler through a member pointer, the same way a pending action is run.
    auto pulsante = [&](const char *didascalia, const char *nome, void (TGenScadForm::*azione)()) {
        auto *b = new QPushButton(QString::fromUtf8(didascalia), this);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, azione] { (this->*azione)(); });
        pulsanti->addWidget(b);
        return b;
    };
    m_buttonAnalizza = pulsante("&Analizza fatture", "ButtonAnalizza", &TGenScadForm::ButtonAnalizzaClick);
    m_buttonGenera =
        pulsante("&Genera scadenze e assegna spese banc.", "ButtonGenera", &TGenScadForm::ButtonGeneraClick);
    pulsanti->addStretch();
    m_buttonChiudi = pulsante("Ch&iudi", "ButtonChiudi", &TGenScadForm::ButtonChiudiClick);
    principale->addLayout(pulsanti);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName("GridGenScad");
    ui::ColumnFitter::of(m_grid);
    // The grid gets stretch 3 against the memo's 1, so it takes most of the height.
    principale->addWidget(m_grid, 3);

    auto *stato = new QHBoxLayout();
    stato->addWidget(new QLabel("Fatt. elaborate:", this));
    m_labelElaborate = new QLabel("0", this);
    m_labelElaborate->setObjectName("LabelFattElaborate");
    stato->addWidget(m_labelElaborate);
    stato->addStretch();
    m_labelVecchiaVersione = new QLabel("Vecchia versione Paradox", this);
    m_labelVecchiaVersione->setObjectName("LabelVecchiaVersione");
    stato->addWidget(m_labelVecchiaVersione);
    principale->addLayout(stato);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName("MemoErrori");
    m_memo->setReadOnly(true);
    principale->addWidget(m_memo, 1);

    setTabOrder(m_editDataIniziale, m_editDataFinale);
    setTabOrder(m_editDataFinale, m_editNumIniziale);
    setTabOrder(m_editNumIniziale, m_editNumFinale);
    setTabOrder(m_editNumFinale, m_comboLinea);
    setTabOrder(m_comboLinea, m_checkEscludiSpese);
    setTabOrder(m_checkEscludiSpese, m_buttonAnalizza);
    resize(900, 600);
    // The lambda lets the Escape handling see whether a run is in progress.
    ui::closeOnEscape(this, [this] { return m_inCorso; });
}

std::string TGenScadForm::LineaScelta() const { return m_comboLinea->currentText().toStdString(); }

// The generation's memo separates its lines with "\r\n"; the widget gets plain "\n".
void TGenScadForm::mostraMemo() {
    QString testo = qs(m_generazione->Memo());
    testo.replace("\r\n", "\n");
    m_memo->setPlainText(testo);
}

// Starting a run detaches the grid, so it does not read the table while the run rewrites it, and
// resets the timers used by avanza.
void TGenScadForm::inCorso(bool attivo) {
    m_inCorso = attivo;
    if (attivo) {
        m_grid->setTableModel(nullptr);
        m_inizioCorsa.start();
        // An invalid timer makes the first event pass happen as soon as kAttesaPrimiEventiMs has
        // passed.
        m_ultimiEventi.invalidate();
        return;
    }
    // Ending a run reattaches the model and reloads it, so the grid shows what the run wrote.
    m_grid->setTableModel(m_model);
    m_grid->reloadFromTable();
    m_labelElaborate->setText(QString::number(m_generazione->FattureElaborate()));
    // A requested close wins over a pending button, which is then not run. Both are deferred with
    // a zero timer, so they act after the current handler returns.
    if (m_chiudiRichiesto) {
        QTimer::singleShot(0, this, &QWidget::close);
    } else if (m_inAttesa) {
        // The pending action is cleared before it is scheduled, so only one deferred call follows
        // and a later run starts with nothing pending.
        void (TGenScadForm::*azione)() = m_inAttesa;
        m_inAttesa = nullptr;
        QTimer::singleShot(0, this, [this, azione] { (this->*azione)(); });
    }
}

bool TGenScadForm::avanza(const QString &testo) {
    // A short run keeps the events for its end; a long one lets the window paint and answer now and then.
    if (m_inizioCorsa.elapsed() >= kAttesaPrimiEventiMs &&
        (!m_ultimiEventi.isValid() || m_ultimiEventi.elapsed() >= kIntervalloEventiMs)) {
        // For example, calls made at 150 ms into a run do nothing. The call at 210 ms processes
        // events, and the next pass comes only after 100 more ms.
        m_labelElaborate->setText(testo);
        // processEvents may deliver a button click or a close. Since the handlers check m_inCorso,
        // these only set m_inAttesa or m_chiudiRichiesto.
        QCoreApplication::processEvents();
        ui::Automation::keepAlive();
        m_ultimiEventi.restart();
    }
    // Returning false tells the generation to stop before its next invoice.
    return !m_chiudiRichiesto;
}

void TGenScadForm::ButtonAnalizzaClick() {
    // Only the last button pressed during a run is kept; it replaces any earlier one.
    if (m_inCorso) {
        m_inAttesa = &TGenScadForm::ButtonAnalizzaClick;
        return;
    }
    RichiestaAnalisi r;
    r.dataIniziale = m_editDataIniziale->text().toStdString();
    r.dataFinale = m_editDataFinale->text().toStdString();
    r.numeroIniziale = m_editNumIniziale->text().toStdString();
    r.numeroFinale = m_editNumFinale->text().toStdString();
    r.linea = LineaScelta();
    std::optional<std::string> messaggio;
    inCorso(true);
    try {
        // The callback's counts are ignored: the label shows how many invoices have been listed so
        // far.
        messaggio = m_generazione->AnalizzaFatture(r, [this](int, int) {
            return avanza(QString::number(m_generazione->FattureElaborate()));
        });
    } catch (const std::exception &e) {
        // After a failure, the grid, counter and memo are refreshed to what the analysis left, and
        // then the error is shown.
        messaggio.reset();
        inCorso(false);
        mostraMemo();
        ui::showError(e.what());
        return;
    }
    inCorso(false);
    mostraMemo();
    // A message means the request was refused before anything changed, so the list and memo stay
    // as they were.
    if (messaggio) {
        ui::showMessage(*messaggio);
        // The boxes keep what the user typed; the focus goes where the correction is.
        const auto dal = parseDate(m_editDataIniziale->text().trimmed().toStdString());
        const auto al = parseDate(m_editDataFinale->text().trimmed().toStdString());
        // The focus goes to the first box at fault, in the order the analysis checks them. For
        // example, a start date after the end date sends it to the initial date.
        QLineEdit *campo = !dal ? m_editDataIniziale
                           : !al ? m_editDataFinale
                           : *dal > *al ? m_editDataIniziale
                                        : m_editNumIniziale;   // the dates are right: a number was not found
        campo->setFocus();
        campo->selectAll();
    }
}

void TGenScadForm::ButtonGeneraClick() {
    if (m_inCorso) {
        m_inAttesa = &TGenScadForm::ButtonGeneraClick;
        return;
    }
    // Generating needs a list from an analysis. An empty working table stops here, without asking
    // for confirmation.
    if (m_generazione->ListaVuota()) {
        ui::showMessage("Generare prima la lista fatture");
        return;
    }
    if (ui::messageBox("Confermare generazione scadenze e assegnazione spese bancarie", ui::BoxKind::Confirmation,
                       ui::Buttons::OkCancel, this) != ui::Answer::Ok)
        return;
    EsitoGenerazione esito;
    inCorso(true);
    try {
        // The label shows invoices handled against the total, for example "12 / 40".
        esito = m_generazione->GeneraScadenze(m_checkEscludiSpese->isChecked(), [this](int fatte, int totale) {
            return avanza(QString("%1 / %2").arg(fatte).arg(totale));
        });
    } catch (const std::exception &e) {
        inCorso(false);
        ui::showError(e.what());
        return;
    }
    inCorso(false);
    mostraMemo();
    // Invoices whose due dates failed are reported first. A run stopped by closing shows no
    // message, since the window is about to close.
    if (!esito.errori.empty()) {
        std::string testo = "Generazione scadenze terminata, ma queste fatture sono rimaste senza scadenze (la "
                            "prossima analisi le elencherà di nuovo):";
        for (const std::string &e : esito.errori) testo += "\n" + e;
        ui::showError(testo);
    } else if (!esito.interrotta) {
        ui::showMessage("Generazione scadenze terminata");
    }
}

// This goes through closeEvent, so a running job is stopped the same way as when closing from the
// title bar.
void TGenScadForm::ButtonChiudiClick() { close(); }

void TGenScadForm::closeEvent(QCloseEvent *event) {
    if (m_inCorso) {
        // The run stops after the invoice in hand and the window closes then.
        m_chiudiRichiesto = true;
        event->ignore();
        return;
    }
    // m_chiusa makes the position saving and the generation's release happen once, even if close
    // is called again.
    if (!m_chiusa) {
        m_chiusa = true;
        // Each step has its own try, so a failed position save does not keep the generation from
        // storing the last line and releasing its tables.
        try {
            TTabXForm &store = m_dataModule.TabX();
            SalvaPosizione(this, store.GetNumUser(), situazione(), store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
        } catch (const std::exception &e) {
            ui::showError(e.what());
        }
        try {
            m_generazione->Chiudi(LineaScelta());
        } catch (const std::exception &e) {
            ui::showError(e.what());
        }
    }
    // The close is accepted even when a step failed, since each failure has already been shown.
    event->accept();
}

} // namespace bpx
