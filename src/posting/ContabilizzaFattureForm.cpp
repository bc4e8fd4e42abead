// The batch posting window. Long work (the analysis, the run) keeps the window painting and its count
// moving by letting the event loop run between invoices; meanwhile its buttons are disabled and it
// cannot be closed, so nothing starts twice and nothing is freed under the work.
#include "posting/ContabilizzaFattureForm.h"

#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumns.h"
#include "platform/ui/TableModel.h"
#include "posting/AnalisiFatture.h"
#include "posting/ControlloScadenze.h"
#include "posting/EsecuzioneContabilizzazione.h"
#include "posting/MemoScadForm.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/PosizioneFinestra.h"
#include "settings/TabXForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace bpx {

namespace lf = lista_fatture;

namespace {

// Converts between Qt and standard strings. Qt's conversion takes and returns UTF-8, so text
// coming from the tables keeps its accented letters.
QString qs(const std::string &s) { return QString::fromStdString(s); }
std::string ss(const QString &s) { return s.toStdString(); }

// Report lines are kept as the product writes them ("\r\n" before each); the memo shows plain lines.
QString TestoMemo(const std::string &riepilogo) {
    QString t = qs(riepilogo);
    t.replace("\r\n", "\n");
    // Only the first "\r\n" leads with nothing before it, so a single leading newline is dropped.
    // For example, "\r\nA\r\nB" becomes "\nA\nB" and then "A\nB", with no empty first line in the
    // memo.
    if (t.startsWith('\n')) t.remove(0, 1);
    return t;
}

} // namespace

// The default AvvioContabilizzazione. Each request builds an EsecuzioneContabilizzazione from the
// firm settings read under the working folder "LavoroDir", runs it over the analysed list, and
// appends its report to the request's riepilogo. The progress callback forwards only the count of
// invoices examined; its second value is dropped.
AvvioContabilizzazione ContabilizzazioneDiSerie() {
    return [](RichiestaContabilizzazione &r) {
        EsecuzioneContabilizzazione esecuzione(r.dataModule, LeggiImpostazioniDitta(r.dataModule.TabX().GetV("LavoroDir")),
                                               r.parametri);
        const EsitoContabilizzazione esito = esecuzione.ContabilizzaFatture(r.lista, [&](long long esaminate, long long) {
            // The request may carry no progress callback, so it is tested before each call.
            if (r.avanzamento) r.avanzamento(esaminate);
        });
        r.riepilogo += esito.Riepilogo;
    };
}

// The widgets must exist before Inizializzazione, which reads and fills them. An empty esecuzione
// leaves the posting button disabled for the window's whole life (see ripristinaScelte and
// occupato).
TContabilizzaFattureForm::TContabilizzaFattureForm(TDataModuleBrinaPX &dataModule, bool acquisti,
                                                   std::optional<std::string> idFattura,
                                                   AvvioContabilizzazione esecuzione)
    : QDialog(nullptr), m_dataModule(dataModule), m_acquisti(acquisti), m_idFattura(std::move(idFattura)),
      m_esecuzione(std::move(esecuzione)) {
    setObjectName("ContabilizzaFattureForm");
    costruisci();
    Inizializzazione();
}

TContabilizzaFattureForm::~TContabilizzaFattureForm() {
    // The grid reads the list through a cursor of its own: it goes before the list.
    if (m_grid) m_grid->setTableModel(nullptr);
    // The model reads the list owned by m_analisi, so it is deleted before m_analisi goes. This
    // order is also why the grid is detached first.
    delete m_model;
    m_model = nullptr;
    m_analisi.reset();
}

QWidget *TContabilizzaFattureForm::rigaConBottone(const char *nomeBottone, const char *didascalia, QWidget *campo) {
    auto *riga = new QWidget(this);
    auto *l = new QHBoxLayout(riga);
    l->setContentsMargins(0, 0, 0, 0);
    auto *bottone = new QPushButton(didascalia, riga);
    bottone->setObjectName(nomeBottone);
    bottone->setFocusPolicy(Qt::NoFocus);
    // The buttons take no focus, so Tab moves from field to field and skips them.
    bottone->setMinimumWidth(110);
    // The small buttons only lead to their field.
    connect(bottone, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
    // Kept so that adattaAlModo can rename this one button for purchase invoices.
    if (std::string(nomeBottone) == "ButtonLineaFatt") m_buttonLineaFatt = bottone;
    l->addWidget(bottone);
    l->addWidget(campo, 1);
    return riga;
}

void TContabilizzaFattureForm::costruisci() {
    resize(820, 620);
    // Built top to bottom: the order of creation is the order of the Tab key.
    auto *principale = new QVBoxLayout(this);
    principale->addLayout(costruisciFiltri());
    principale->addLayout(costruisciScelte());
    principale->addLayout(costruisciBottoni());
    costruisciElenco(*principale);
    principale->addLayout(costruisciFondo());
    // Signals are connected only after every widget they touch has been created.
    collega();
}

QLayout *TContabilizzaFattureForm::costruisciFiltri() {
    auto *filtri = new QGridLayout();
    m_comboLineaFatt = new QComboBox(this);
    m_comboLineaFatt->setObjectName("ComboLineaFatt");
    auto nuovoEdit = [&](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        return e;
    };
    m_editDataIniziale = nuovoEdit("EditDataIniziale");
    // The object names are kept exactly as given, because code elsewhere may look the widgets up
    // by name.
    m_editDataFinale = nuovoEdit("EditDataFInale");
    m_editNumIniziale = nuovoEdit("EditNumIniziale");
    m_editNumFinale = nuovoEdit("EditNumFinale");
    m_editForIniziale = nuovoEdit("EditForIniziale");
    m_editForFinale = nuovoEdit("EditForFinale");
    // The invoice line spans both columns. The date, number and supplier ranges each take a start
    // field on the left and an end field on the right.
    filtri->addWidget(rigaConBottone("ButtonLineaFatt", "Linea fatt.", m_comboLineaFatt), 0, 0, 1, 2);
    filtri->addWidget(rigaConBottone("ButtonDataIniziale", "Data &iniziale", m_editDataIniziale), 1, 0);
    filtri->addWidget(rigaConBottone("ButtonDataFinale", "Data &finale", m_editDataFinale), 1, 1);
    // These rows are kept as members so they can be hidden: the number rows on the reception-time
    // filter, and the supplier rows in the sales mode.
    m_rigaNumIniziale = rigaConBottone("ButtonNumIniziale", "Num. Iniziale", m_editNumIniziale);
    m_rigaNumFinale = rigaConBottone("ButtonNumFinale", "Num. Finale", m_editNumFinale);
    filtri->addWidget(m_rigaNumIniziale, 2, 0);
    filtri->addWidget(m_rigaNumFinale, 2, 1);
    m_rigaForIniziale = rigaConBottone("ButtonForIniziale", "For. Iniziale", m_editForIniziale);
    m_rigaForFinale = rigaConBottone("ButtonForFinale", "For. Finale", m_editForFinale);
    filtri->addWidget(m_rigaForIniziale, 3, 0);
    filtri->addWidget(m_rigaForFinale, 3, 1);
    return filtri;
}

QLayout *TContabilizzaFattureForm::costruisciScelte() {
    auto *gruppi = new QHBoxLayout();
    m_radioTipoFiltro = new QGroupBox("Tipo filtro", this);
    m_radioTipoFiltro->setObjectName("RadioTipoFiltro");
    auto *lf1 = new QVBoxLayout(m_radioTipoFiltro);
    m_filtro[0] = new QRadioButton("Data doc./num.doc.", m_radioTipoFiltro);
    m_filtro[1] = new QRadioButton("Data rec. time", m_radioTipoFiltro);
    for (auto *r : m_filtro) lf1->addWidget(r);
    // "Data doc./num.doc." is the default. The reception-time filter only takes effect in
    // Parametri for purchases.
    m_filtro[0]->setChecked(true);
    gruppi->addWidget(m_radioTipoFiltro);

    m_editTipoContabilizzazione = new QGroupBox("Tipo Contabilizzazione", this);
    m_editTipoContabilizzazione->setObjectName("EditTipoContabilizzazione");
    auto *lt = new QVBoxLayout(m_editTipoContabilizzazione);
    // The index order 0, 1, 2 is the one Parametri maps to a type and the one FormClose and
    // ripristinaScelte store under "ContFtTipoContabilizzazione".
    const char *voci[3] = {"Fatture ed Effetti", "Solo Fatture", "Solo Effetti"};
    for (int i = 0; i < 3; ++i) {
        m_tipo[i] = new QRadioButton(voci[i], m_editTipoContabilizzazione);
        lt->addWidget(m_tipo[i]);
    }
    m_tipo[0]->setChecked(true);
    gruppi->addWidget(m_editTipoContabilizzazione);

    auto *colonna = new QVBoxLayout();
    // Usable only while "Solo Fatture" is chosen (EditTipoContabilizzazioneClick). In the sales
    // mode it is always off and disabled.
    m_checkEscludi = new QCheckBox("Escludi controllo totale rate", this);
    m_checkEscludi->setObjectName("CheckEscludiControlloTotaleRate");
    colonna->addWidget(m_checkEscludi);
    auto *label1 = new QLabel("Per contabilizza effetti leggi attentamente help", this);
    label1->setObjectName("Label1");
    label1->setStyleSheet("color: red;");
    colonna->addWidget(label1);
    auto *label2 = new QLabel("Vecchia versione Paradox", this);
    label2->setObjectName("Label2");
    colonna->addWidget(label2);
    gruppi->addLayout(colonna, 1);
    return gruppi;
}

QLayout *TContabilizzaFattureForm::costruisciBottoni() {
    auto *bottoni = new QHBoxLayout();
    auto nuovoBottone = [&](const char *nome, const char *didascalia) {
        auto *b = new QPushButton(didascalia, this);
        b->setObjectName(nome);
        // With autoDefault off, Enter in a filter field does not start an analysis or a run.
        b->setAutoDefault(false);
        bottoni->addWidget(b);
        return b;
    };
    m_buttonAnalizza = nuovoBottone("AnalizzaFattureButton", "&Analizza fatture");
    m_buttonContabilizza = nuovoBottone("ContabilizzaFattureButton", "&Contabilizza fatture");
    m_buttonScadenze = nuovoBottone("ButtonAnalisiScadenze", "Contr. regolar. scadenze");
    m_buttonHelp = nuovoBottone("ButtonHelp", "?");
    bottoni->addStretch(1);
    m_labelFtElab = new QLabel("Fatt. elaborate:", this);
    m_labelFtElab->setObjectName("LabelFtElab");
    m_labelTotFtElab = new QLabel("0", this);
    m_labelTotFtElab->setObjectName("LabelTotFtElab");
    bottoni->addWidget(m_labelFtElab);
    bottoni->addWidget(m_labelTotFtElab);
    return bottoni;
}

void TContabilizzaFattureForm::costruisciElenco(QVBoxLayout &principale) {
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName("DBGrid1");
    ui::ColumnFitter::of(m_grid);
    // The grid takes three parts of the spare height and the report memo takes two.
    principale.addWidget(m_grid, 3);
    m_memoRiepilogo = new QPlainTextEdit(this);
    m_memoRiepilogo->setObjectName("MemoRiepilogo");
    m_memoRiepilogo->setReadOnly(true);
    principale.addWidget(m_memoRiepilogo, 2);
}

QLayout *TContabilizzaFattureForm::costruisciFondo() {
    auto *fondo = new QHBoxLayout();
    fondo->addStretch(1);
    m_buttonChiudi = new QPushButton("Ch&iudi", this);
    m_buttonChiudi->setObjectName("ButtonChiudi");
    m_buttonChiudi->setAutoDefault(false);
    // "Data &iniziale" and "Ch&iudi" share Alt+I: the key leads to the date, where the hands are, and
    // the window closes with its button or Escape.
    m_buttonChiudi->setShortcut(QKeySequence());
    fondo->addWidget(m_buttonChiudi);
    return fondo;
}

void TContabilizzaFattureForm::collega() {
    // An error that ends an action (database, table, a due date that cannot be) is shown in an error
    // box; it never leaves through the event loop.
    auto azione = [this](void (TContabilizzaFattureForm::*gestore)()) {
        return [this, gestore] {
            try {
                (this->*gestore)();
            } catch (const std::exception &e) {
                ui::showError(e.what());
            }
        };
    };
    // Every click on a posting type, even on the one already chosen, clears the analysed list.
    for (QRadioButton *tipo : m_tipo)
        connect(tipo, &QRadioButton::clicked, this, azione(&TContabilizzaFattureForm::EditTipoContabilizzazioneClick));
    connect(m_buttonAnalizza, &QPushButton::clicked, this, azione(&TContabilizzaFattureForm::AnalizzaFattureButtonClick));
    connect(m_buttonContabilizza, &QPushButton::clicked, this,
            azione(&TContabilizzaFattureForm::ContabilizzaFattureButtonClick));
    connect(m_buttonScadenze, &QPushButton::clicked, this, azione(&TContabilizzaFattureForm::ButtonAnalisiScadenzeClick));
    // Help and close bypass the wrapper.
    connect(m_buttonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    connect(m_buttonChiudi, &QPushButton::clicked, this, [this] { close(); });
    connect(m_filtro[1], &QRadioButton::toggled, this, [this](bool ricezione) {
        // On reception time the number range does not apply.
        m_rigaNumIniziale->setVisible(!ricezione);
        m_rigaNumFinale->setVisible(!ricezione);
        if (ricezione) {
            // Cleared so that numbers hidden from view cannot narrow the reception-time filter.
            m_editNumIniziale->clear();
            m_editNumFinale->clear();
        }
    });
}

void TContabilizzaFattureForm::Inizializzazione() {
    // This order matters: adattaAlModo sets the texts and visibility; apriLista creates m_analisi,
    // whose table name filtriDellaFattura needs; ripristinaScelte comes last because it empties
    // and reloads the list through m_analisi and the grid.
    adattaAlModo();
    apriLista();
    if (m_idFattura) filtriDellaFattura();
    else elencaLinee();
    ripristinaScelte();
}

void TContabilizzaFattureForm::adattaAlModo() {
    TTabXForm &store = m_dataModule.TabX();
    const std::string icona = joinPath(store.programDir(), "Grafica/BRINADOC.ICO");
    // The icon is optional: without the file, the window keeps its default icon.
    if (QFile::exists(qs(icona))) setWindowIcon(QIcon(qs(icona)));

    if (trim(m_dataModule.ValoreTabX("ModoContabScad", false)) == "1")
        ui::showWarning("Questa schermata non dovrebbe essere utilizzata perchè destinata alla modalità paradox");

    if (m_acquisti) {
        setWindowTitle(qs("Contabilizza fatture di carico - Ditta: " + store.GetDitta()));
        m_buttonLineaFatt->setText("Linea fatt. car.");
        m_buttonAnalizza->setText("&Analizza fatture car.");
        m_buttonContabilizza->setText("&Contabilizza fatture car.");
        m_labelFtElab->setText("Fatt. car. elaborate:");
        m_tipo[0]->setText("Fatture car. ed Effetti");
        m_tipo[1]->setText("Solo Fatture car.");
        m_tipo[2]->setText("Solo Effetti");
    } else {
        setWindowTitle(qs("Contabilizza fatture - Ditta: " + store.GetDitta()));
    }
    // The filter type and the supplier range apply only to purchases.
    m_radioTipoFiltro->setVisible(m_acquisti);
    m_rigaForIniziale->setVisible(m_acquisti);
    m_rigaForFinale->setVisible(m_acquisti);
}

void TContabilizzaFattureForm::apriLista() {
    // Paths, firm settings, the list through the free-table rule, the tables of the checks.
    m_analisi = std::make_unique<AnalisiFatture>(m_dataModule, m_acquisti);
    // The model has no Qt parent; the destructor deletes it.
    m_model = new ui::TableModel(&m_analisi->Lista());
    // Both amount columns take their decimals from each row's document date.
    m_model->setColumns({{lf::kDataDocumento, "Data doc."},
                         {lf::kNDocumento, "N. doc."},
                         {lf::kStatus, "Status"},
                         {lf::kTipoDocumento, "Tipo doc."},
                         {lf::kCodicePersona, m_acquisti ? "Fornitore" : "Cliente"},
                         {lf::kRagSoc, "Rag. soc."},
                         {lf::kCausale1, "Causale"},
                         {lf::kCausale2, "Causale eff."},
                         {lf::kTotaleDaPagare, "Da pagare", ui::decimalsOfDocumentDated(lf::kDataDocumento)},
                         {lf::kTotaleRate, "Tot. rate", ui::decimalsOfDocumentDated(lf::kDataDocumento)}});
    m_grid->setTableModel(m_model);
    m_grid->reloadFromTable();
    m_riepilogo.clear();
    mostraRiepilogo();
}

// The single-invoice mode fills the filters from the invoice with this ID and locks them. When no
// invoice matches, the fields stay empty but still read-only, and the combo gets no line at all.
void TContabilizzaFattureForm::filtriDellaFattura() {
    firebird::Query &q = m_dataModule.QueryAux1();
    q.close();
    q.clearSql();
    // Only purchase invoices filter by supplier, so only they read CODICEFORNITORE.
    q.addLine(std::string("SELECT DATADOCUMENTO, NDOCUMENTO, LINEA") + (m_acquisti ? ", CODICEFORNITORE" : "") +
              " FROM " + m_analisi->TabellaFatture());
    q.addLine("WHERE ID = :ID");
    q.setParam("ID", *m_idFattura);
    // An ID longer than the column names no invoice: answered as an unknown one, not with the server's
    // truncation error.
    const bool puoEsistere = m_dataModule.EntraNellaColonna(m_analisi->TabellaFatture(), "ID", *m_idFattura);
    if (puoEsistere) q.open();
    if (puoEsistere && !q.eof()) {
        const std::string data = q.fieldByName("DATADOCUMENTO").asString();
        const std::string numero = trim(q.fieldByName("NDOCUMENTO").asString());
        m_editDataIniziale->setText(qs(data));
        m_editDataFinale->setText(qs(data));
        m_editNumIniziale->setText(qs(numero));
        m_editNumFinale->setText(qs(numero));
        if (m_acquisti) {
            const std::string fornitore = trim(q.fieldByName("CODICEFORNITORE").asString());
            m_editForIniziale->setText(qs(fornitore));
            m_editForFinale->setText(qs(fornitore));
        }
        m_comboLineaFatt->addItem(qs(trim(q.fieldByName("LINEA").asString())));
        m_comboLineaFatt->setCurrentIndex(0);
    }
    q.close();
    // Read-only, not disabled: TornaAlCampoErrato can still put the focus on these fields.
    for (QLineEdit *e : {m_editDataIniziale, m_editDataFinale, m_editNumIniziale, m_editNumFinale, m_editForIniziale,
                         m_editForFinale})
        e->setReadOnly(true);
    // It stays disabled after any work too, because occupato enables it only when there is no
    // invoice ID.
    m_radioTipoFiltro->setEnabled(false);
}

void TContabilizzaFattureForm::elencaLinee() {
    firebird::Query &q = m_dataModule.QueryAux1();
    // The empty first item lets the window open with no line chosen.
    m_comboLineaFatt->addItem(QString());
    q.close();
    q.clearSql();
    // Purchase lines have type "FCAR" and sales lines type "FT", sorted by name.
    q.addLine("SELECT NOME FROM LINEE WHERE TIPO = :TIPO ORDER BY NOME");
    q.setParam("TIPO", m_acquisti ? "FCAR" : "FT");
    q.open();
    for (; !q.eof(); q.next()) m_comboLineaFatt->addItem(qs(trim(q.fieldByName("NOME").asString())));
    q.close();
    const std::string ultima = m_dataModule.TabX().CaricaParametro(m_acquisti ? "UltimaLineaFTCar" : "UltimaLineaFT");
    const int indice = m_comboLineaFatt->findText(qs(trim(ultima)));
    // findText gives -1 when the saved line is no longer listed, and 0 for an empty saved value.
    // Both leave the empty item chosen.
    if (indice > 0) m_comboLineaFatt->setCurrentIndex(indice);
}

void TContabilizzaFattureForm::ripristinaScelte() {
    if (m_acquisti) {
        const int tipo = static_cast<int>(
            parseInteger(trim(m_dataModule.ValoreTabX("ContFtTipoContabilizzazione", true))).value_or(0));
        // A stored type that is missing, not a number, or outside 0–2 falls back to 0, "Fatture ed
        // Effetti".
        m_tipo[(tipo >= 0 && tipo <= 2) ? tipo : 0]->setChecked(true);
        // setChecked emits no clicked signal, so this is called directly to empty the list and to
        // enable the check box for "Solo Fatture" only.
        EditTipoContabilizzazioneClick();
        // The saved choice is restored only when "Solo Fatture" left the box enabled; otherwise it
        // stays unchecked.
        if (m_checkEscludi->isEnabled())
            m_checkEscludi->setChecked(trim(m_dataModule.ValoreTabX("ContFtEscludiControlloTotaleRate", true)) == "1");
    } else {
        // The sales list is kept between calls: what the last analysis listed can be posted now.
        m_checkEscludi->setChecked(false);
        m_checkEscludi->setEnabled(false);
        // Nothing empties the sales list here, so the count shows the records left by the last
        // analysis.
        mostraConteggio(m_analisi->Lista().recordCount());
    }
    m_buttonContabilizza->setEnabled(static_cast<bool>(m_esecuzione));

    TTabXForm &store = m_dataModule.TabX();
    RipristinaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::ContabilizzaFatture),
                        store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
}

ParametriContabilizzazione TContabilizzaFattureForm::Parametri() const {
    ParametriContabilizzazione p;
    p.Acquisti = m_acquisti;
    p.Linea = ss(m_comboLineaFatt->currentText());
    // The radios are exclusive; the checks run from the last to the first, and anything else falls
    // to "Fatture ed Effetti".
    p.Tipo = m_tipo[2]->isChecked()   ? TipoContabilizzazione::SoloEffetti
             : m_tipo[1]->isChecked() ? TipoContabilizzazione::SoloFatture
                                      : TipoContabilizzazione::FattureEdEffetti;
    p.EscludiControlloTotaleRate = m_checkEscludi->isChecked();
    // A stale reception-time choice is ignored on sales.
    p.FiltroRicezione = m_acquisti && m_filtro[1]->isChecked();
    return p;
}

FiltroFatture TContabilizzaFattureForm::Filtro() const {
    FiltroFatture filtro;
    // The texts are passed untrimmed, as typed; checking them is left to the analysis and to the
    // due-date check.
    filtro.DataIniziale = ss(m_editDataIniziale->text());
    filtro.DataFinale = ss(m_editDataFinale->text());
    filtro.NumIniziale = ss(m_editNumIniziale->text());
    filtro.NumFinale = ss(m_editNumFinale->text());
    if (m_acquisti) {
        filtro.ForIniziale = ss(m_editForIniziale->text());
        filtro.ForFinale = ss(m_editForFinale->text());
    }
    return filtro;
}

void TContabilizzaFattureForm::EditTipoContabilizzazioneClick() {
    // The list, its report and its count are dropped, so the run only ever gets a list analysed
    // under the type now chosen.
    m_analisi->SvuotaLista();
    m_grid->reloadFromTable();
    m_riepilogo.clear();
    mostraRiepilogo();
    mostraConteggio(0);
    const bool soloFatture = m_tipo[1]->isChecked();
    // Leaving "Solo Fatture" turns the exclusion off as well as disabling it, so it cannot carry
    // over unseen.
    if (!soloFatture) m_checkEscludi->setChecked(false);
    m_checkEscludi->setEnabled(soloFatture);
}

void TContabilizzaFattureForm::mostraRiepilogo() { m_memoRiepilogo->setPlainText(TestoMemo(m_riepilogo)); }

void TContabilizzaFattureForm::mostraConteggio(long long n) { m_labelTotFtElab->setText(QString::number(n)); }

void TContabilizzaFattureForm::occupato(bool si) {
    m_occupato = si;
    for (QWidget *w : {static_cast<QWidget *>(m_buttonAnalizza), static_cast<QWidget *>(m_buttonScadenze),
                       static_cast<QWidget *>(m_buttonChiudi), static_cast<QWidget *>(m_editTipoContabilizzazione),
                       static_cast<QWidget *>(m_radioTipoFiltro)})
        w->setEnabled(!si);
    // The posting button comes back only when a run function was given.
    m_buttonContabilizza->setEnabled(!si && static_cast<bool>(m_esecuzione));
    // The loop has just enabled the filter group. When work ends, it is turned off again in the
    // single-invoice mode.
    if (si) m_radioTipoFiltro->setEnabled(false);
    else m_radioTipoFiltro->setEnabled(!m_idFattura);
}

void TContabilizzaFattureForm::AnalizzaFattureButtonClick() {
    // processEvents in the progress callback can deliver a second click while the analysis runs.
    // This guard, along with the disabled buttons, stops a nested start.
    if (m_occupato) return;
    const FiltroFatture filtro = Filtro();
    occupato(true);
    struct Fine {
        TContabilizzaFattureForm *f;
        // Leaves the busy state on every way out, including an exception caught by the wrapper in
        // collega.
        ~Fine() { f->occupato(false); }
    } fine{this};

    const bool fatta = m_analisi->Analizza(Parametri(), filtro, [this](long long n) {
        mostraConteggio(n);
        QCoreApplication::processEvents();
    });
    if (!fatta) {
        // A refused analysis leaves the report and the grid as they were, and puts the focus on
        // the first field the filter would refuse.
        TornaAlCampoErrato();
        return;
    }
    // The report is replaced, not appended to.
    m_riepilogo = m_analisi->Riepilogo();
    mostraRiepilogo();
    mostraConteggio(m_analisi->Elaborate());
    m_grid->reloadFromTable();
}

void TContabilizzaFattureForm::ContabilizzaFattureButtonClick() {
    // Without a run function the button stays disabled, but the guard also covers a direct call.
    if (m_occupato || !m_esecuzione) return;
    occupato(true);
    struct Fine {
        TContabilizzaFattureForm *f;
        ~Fine() {
            f->occupato(false);
            // Shows the report even when the run throws, so whatever was appended before the
            // failure stays visible.
            f->mostraRiepilogo();
        }
    } fine{this};
    const ParametriContabilizzazione parametri = Parametri();
    // The run receives the form's report and the analysed list. Its progress refreshes the count
    // and the report, and lets the event loop paint.
    RichiestaContabilizzazione richiesta{m_dataModule, m_analisi->Lista(), parametri, m_riepilogo,
                                         [this](long long n) {
                                             mostraConteggio(n);
                                             mostraRiepilogo();
                                             QCoreApplication::processEvents();
                                         }};
    m_esecuzione(richiesta);
    // Reloaded after the run, because the run works on the list the grid shows.
    m_grid->reloadFromTable();
}

void TContabilizzaFattureForm::ButtonAnalisiScadenzeClick() {
    if (m_occupato) return;
    const FiltroFatture filtro = Filtro();
    // The filter is checked before the due-date check; when it is refused, the message is shown
    // and the focus moves to the field at fault.
    if (auto errore = ControlloScadenze::VerificaFiltro(filtro)) {
        ui::showWarning(*errore);
        TornaAlCampoErrato();
        return;
    }
    ControlloScadenze controllo(m_dataModule, m_acquisti);
    const std::vector<std::string> anomalie = controllo.Controlla(Parametri(), filtro);
    // With no anomaly a plain message is enough; otherwise the list opens in a modal window.
    if (anomalie.empty()) {
        ui::showInformation("Non è stata rilevata nessuna anomalia");
        return;
    }
    TMemoScadForm esito(anomalie, this);
    esito.exec();
}

void TContabilizzaFattureForm::TornaAlCampoErrato() {
    // The filter's checks in their order: the first field they would refuse is the one to correct.
    const auto data = [](QLineEdit *e) { return parseDate(trim(ss(e->text()))); };
    const auto vuoto = [](QLineEdit *e) { return trim(ss(e->text())).empty(); };
    QWidget *campo = nullptr;
    if (!data(m_editDataIniziale)) campo = m_editDataIniziale;
    else if (!data(m_editDataFinale)) campo = m_editDataFinale;
    else if (*data(m_editDataIniziale) > *data(m_editDataFinale)) campo = m_editDataIniziale;
    else if (trim(ss(m_comboLineaFatt->currentText())).empty()) campo = m_comboLineaFatt;
    else if (vuoto(m_editNumIniziale) != vuoto(m_editNumFinale))
        campo = vuoto(m_editNumIniziale) ? m_editNumIniziale : m_editNumFinale;
    else if (m_acquisti && vuoto(m_editForIniziale) != vuoto(m_editForFinale))
        campo = vuoto(m_editForIniziale) ? m_editForIniziale : m_editForFinale;
    // A disabled field does not take the focus, so nothing is moved.
    if (!campo || !campo->isEnabled()) return;
    campo->setFocus(Qt::OtherFocusReason);
    if (auto *e = qobject_cast<QLineEdit *>(campo)) e->selectAll();
}

void TContabilizzaFattureForm::ButtonHelpClick() {
    ui::showInformation("La contabilizzazione degli effetti coinvolge solo le scadenze con tipo pagamento contenente \n"
                        "la dicitura \"TipoPagamentoRiba=SI\" nelle regole");
}

// Saves the window position and, for purchases, the posting type as 0, 1 or 2 and the exclusion as
// "1" or "0". A failure is only shown, so the window still closes.
void TContabilizzaFattureForm::FormClose() {
    TTabXForm &store = m_dataModule.TabX();
    try {
        SalvaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::ContabilizzaFatture),
                       store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
        if (m_acquisti) {
            const int tipo = m_tipo[2]->isChecked() ? 2 : m_tipo[1]->isChecked() ? 1 : 0;
            store.SettaValoreTabX("ContFtTipoContabilizzazione", std::to_string(tipo), true);
            store.SettaValoreTabX("ContFtEscludiControlloTotaleRate", m_checkEscludi->isChecked() ? "1" : "0", true);
        }
    } catch (const std::exception &e) {
        ui::showError(e.what());
    }
}

void TContabilizzaFattureForm::closeEvent(QCloseEvent *event) {
    // While work runs, the close is refused, so the tables and the list are not freed under it.
    if (m_occupato) {
        event->ignore();
        return;
    }
    // QDialog's close handling can itself call reject, so one closing may run both handlers. The
    // flag makes the settings save only once.
    if (!m_chiusa) {
        m_chiusa = true;
        FormClose();
    }
    QDialog::closeEvent(event);
}

void TContabilizzaFattureForm::reject() {
    // Escape lands here; while busy it is simply ignored.
    if (m_occupato) return;
    if (!m_chiusa) {
        m_chiusa = true;
        FormClose();
    }
    QDialog::reject();
}

} // namespace bpx
