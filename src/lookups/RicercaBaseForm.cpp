// The shared lookup window. It never copies rows: the grid is a model over the table's cursor, and
// every move (navigator, searches, positioning) goes through the cursor and then lets the grid and the
// record fields follow it.
#include "lookups/RicercaBaseForm.h"

#include "common/Paths.h"
#include "lookups/ArchivioRicerca.h"
#include "lookups/RCausaliForm.h"
#include "lookups/RisultatoModale.h"
#include "lookups/RCodIvaForm.h"
#include "lookups/RFornitoForm.h"
#include "lookups/RPContiForm.h"
#include "lookups/RPagamenForm.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TableModel.h"
#include "platform/ui/WindowPlace.h"
#include "query/AraQueryForm.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bpx {

// Builds the whole window from the family row. The only difference between the five lookups is
// that row, plus what a subclass adds afterwards.
TRicercaBaseForm::TRicercaBaseForm(QWidget *owner, TDataModuleBrinaPX &dataModule,
                                   const FamigliaRicerca &famiglia)
    : QDialog(owner), m_dataModule(dataModule) {
    // The objectName is the class name without its first letter, so "TRCausaliForm" becomes
    // "RCausaliForm".
    setObjectName(QString::fromStdString(famiglia.classe).mid(1));
    setWindowTitle(QString::fromStdString(famiglia.caption));
    QFont font("Tahoma");
    font.setPixelSize(13);
    setFont(font);
    resize(800, 600);

    TTabXForm &store = dataModule.TabX();
    const std::string icona = joinPath(store.programDir(), famiglia.icona);
    // The icon is set only if its file exists; otherwise the window keeps the default icon.
    if (fileExists(icona)) setWindowIcon(QIcon(QString::fromStdString(icona)));

    // The archive must exist before costruisci. The grid model, the column widths, the record
    // fields and the record count all read its table.
    m_archivio = std::make_unique<ArchivioRicerca>(famiglia, store.GetV("LavoroDir"));
    costruisci();
    // The window is placed after it is built and resized to 800×600, so centring uses the final
    // size.
    collocaSulloSchermo();
}

TRicercaBaseForm::~TRicercaBaseForm() = default;

const FamigliaRicerca &TRicercaBaseForm::famiglia() const { return m_archivio->famiglia(); }
ArchivioRicerca &TRicercaBaseForm::archivio() { return *m_archivio; }
tables::Table &TRicercaBaseForm::tabella() { return m_archivio->tabella(); }

// Every user action runs through here. Any std::exception stops the action where it was thrown and
// is shown as an error box instead of leaving a Qt slot.
void TRicercaBaseForm::esegui(const std::function<void()> &azione) {
    try {
        azione();
    } catch (const std::exception &e) {
        ui::showError(e.what());
    }
}

void TRicercaBaseForm::costruisci() {
    auto *principale = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    creaRicercheChiave(barra);
    barra->addSpacing(12);
    creaRicercheGeneriche(barra);
    barra->addStretch();
    barra->addWidget(creaNavigatore());
    principale->addLayout(barra);
    principale->addLayout(creaContatori());
    principale->addWidget(creaGriglia(), 1);
    principale->addLayout(creaCampiRecord());
    // An empty panel between the record fields and the closing buttons. Subclasses fill it; the
    // accounts lookup puts its "Natura:" row here.
    m_areaExtra = new QWidget(this);
    m_areaExtra->setObjectName("PanelExtra");
    principale->addWidget(m_areaExtra);

    // Never shown. It is handed to RicercaGenerica, which uses it for the generic searches.
    m_memoBuffer = new QPlainTextEdit(this);
    m_memoBuffer->setObjectName("MemoBuffer");
    m_memoBuffer->setReadOnly(true);
    m_memoBuffer->setVisible(false);

    principale->addLayout(creaPulsantiChiusura());

    const FamigliaRicerca &f = famiglia();
    // At start, a marker is lit only when the first key search uses the primary index, the one
    // whose indice is empty.
    if (!f.ricerche.empty() && f.ricerche.front().indice.empty()) mostraMarcatore(&f.ricerche.front());
    // When the archive did not open, the count shows 0 and the grid stays empty.
    m_labelNumeroRecord->setText(QString::number(archivio().aperta() ? tabella().recordCount() : 0));
    // This runs inside the base constructor, so a derived window's RecordCambiato is not reached.
    // A subclass that needs it must call AggiornaRecord again at the end of its own constructor.
    AggiornaRecord();
}

// One button per key search, each with its yellow marker panel on its left.
void TRicercaBaseForm::creaRicercheChiave(QHBoxLayout *barra) {
    for (const RicercaPerChiave &r : famiglia().ricerche) {
        auto *marcatore = new QFrame(this);
        marcatore->setObjectName(QString::fromStdString(r.pannello));
        marcatore->setFixedSize(8, 25);
        marcatore->setAutoFillBackground(true);
        QPalette p = marcatore->palette();
        p.setColor(QPalette::Window, Qt::yellow);
        marcatore->setPalette(p);
        marcatore->setVisible(false);
        // Markers are keyed by the button's objectName; mostraMarcatore compares that name with
        // the chosen search's pulsante.
        m_marcatori[r.pulsante] = marcatore;
        auto *b = new QPushButton(QString::fromStdString(r.caption), this);
        b->setObjectName(QString::fromStdString(r.pulsante));
        // Not an auto-default, so Enter keeps going to "&Ritorna" instead of starting a search.
        b->setAutoDefault(false);
        // The lambda keeps a pointer into the family's search list. That list has to outlive the
        // window.
        const RicercaPerChiave *ricerca = &r;
        connect(b, &QPushButton::clicked, this, [this, ricerca] { ButtonRicercaChiaveClick(*ricerca); });
        barra->addWidget(marcatore);
        barra->addWidget(b);
    }
}

// The generic searches, the query tool's two buttons and the refresh.
void TRicercaBaseForm::creaRicercheGeneriche(QHBoxLayout *barra) {
    auto pulsante = [this, barra](const char *nome, const QString &testo, const QString &suggerimento) {
        auto *b = new QPushButton(testo, this);
        b->setObjectName(nome);
        b->setToolTip(suggerimento);
        b->setAutoDefault(false);
        barra->addWidget(b);
        return b;
    };
    connect(pulsante("ButtonRicGenerica", "&G", "Ricerca generica"), &QPushButton::clicked, this,
            [this] { ButtonRicGenericaClick(); });
    connect(pulsante("ButtonRicSuccessiva", "&S", "Ricerca successiva"), &QPushButton::clicked, this,
            [this] { ButtonRicSuccessivaClick(); });
    auto *gMemo = pulsante("ButtonRicGenericaMemo", "G+M", "Ricerca generica anche nei campi memo");
    auto *sMemo = pulsante("ButtonRicSuccessivaMemo", "S+M", "Ricerca successiva anche nei campi memo");
    connect(gMemo, &QPushButton::clicked, this, [this] { ButtonRicGenericaMemoClick(); });
    connect(sMemo, &QPushButton::clicked, this, [this] { ButtonRicSuccessivaMemoClick(); });
    // The query, record-card and refresh buttons have no text, only a standard style icon.
    auto *query = pulsante("ButtonQuery", {}, "Query");
    query->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(query, &QPushButton::clicked, this, [this] { ButtonQueryClick(); });
    auto *cappotta = pulsante("ButtonCappotta", {}, "Scheda record");
    cappotta->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(cappotta, &QPushButton::clicked, this, [this] { ButtonCappottaClick(); });
    auto *aggRete = pulsante("ButtonAggRete", {}, "Aggiorna");
    aggRete->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // The refresh button is hidden but still connected, so ButtonAggReteClick can be triggered in
    // code.
    aggRete->setVisible(false);
    connect(aggRete, &QPushButton::clicked, this, [this] { ButtonAggReteClick(); });
}

QWidget *TRicercaBaseForm::creaNavigatore() {
    auto *navigatore = new QWidget(this);
    navigatore->setObjectName("DBNavigator1");
    auto *nav = new QHBoxLayout(navigatore);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    // Each navigator button stores a pointer to the Table movement it performs. naviga applies
    // that movement and then lets the grid and the fields follow.
    const struct {
        const char *nome;
        QStyle::StandardPixmap icona;
        const char *suggerimento;
        void (tables::Table::*movimento)();
    } passi[] = {
        {"NavigatorFirst", QStyle::SP_MediaSkipBackward, "Primo", &tables::Table::first},
        {"NavigatorPrior", QStyle::SP_MediaSeekBackward, "Precedente", &tables::Table::prior},
        {"NavigatorNext", QStyle::SP_MediaSeekForward, "Successivo", &tables::Table::next},
        {"NavigatorLast", QStyle::SP_MediaSkipForward, "Ultimo", &tables::Table::last},
    };
    for (const auto &p : passi) {
        auto *b = new QToolButton(navigatore);
        b->setObjectName(p.nome);
        b->setIcon(style()->standardIcon(p.icona));
        b->setToolTip(QString::fromUtf8(p.suggerimento));
        auto movimento = p.movimento;
        connect(b, &QToolButton::clicked, this, [this, movimento] { naviga(movimento); });
        nav->addWidget(b);
    }
    return navigatore;
}

// The number of records and the record a generic search is examining.
QHBoxLayout *TRicercaBaseForm::creaContatori() {
    auto *contatori = new QHBoxLayout;
    auto *etichettaNumero = new QLabel("Record:", this);
    etichettaNumero->setObjectName("LabelTitoloNumeroRecord");
    m_labelNumeroRecord = new QLabel(this);
    m_labelNumeroRecord->setObjectName("LabelNumeroRecord");
    auto *etichettaRecord = new QLabel("Esaminato:", this);
    etichettaRecord->setObjectName("LabelTitoloRecord");
    m_labelRecord = new QLabel(this);
    m_labelRecord->setObjectName("LabelRecord");
    contatori->addWidget(etichettaNumero);
    contatori->addWidget(m_labelNumeroRecord);
    contatori->addSpacing(24);
    contatori->addWidget(etichettaRecord);
    contatori->addWidget(m_labelRecord);
    contatori->addStretch();
    return contatori;
}

// The grid, its columns as wide as their fields (within reason), as the product's grids were designed.
// Enter or a double click on a row returns it, as "&Ritorna" does.
ui::DataGrid *TRicercaBaseForm::creaGriglia() {
    m_griglia = new ui::DataGrid(this);
    m_griglia->setObjectName("DBGrid1");
    m_modello = new ui::TableModel(&tabella(), m_griglia);
    m_modello->setFields(famiglia().campi);
    m_griglia->setTableModel(m_modello);
    m_griglia->horizontalHeader()->setSectionsMovable(true);
    m_griglia->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrica(m_griglia->font());
    for (int c = 0; c < m_modello->columnCount(); ++c) {
        const std::string campo = m_modello->fieldOfColumn(c);
        // Width in characters: 10 when the field is unknown or not text, the declared size for a
        // string field, and 40 for a memo field.
        int caratteri = 10;
        if (archivio().aperta() && tabella().hasField(campo)) {
            const tables::Field definizione = tabella().fieldByName(campo);
            if (definizione.type() == tables::FieldType::String) caratteri = definizione.size();
            else if (definizione.type() == tables::FieldType::Memo) caratteri = 40;
        }
        const int minima = metrica.horizontalAdvance(QString::fromStdString(campo)) + 16;
        // The larger of the average character width and the width of '0' is used, so numeric codes
        // are not clipped.
        const int carattere = std::max(metrica.averageCharWidth(), metrica.horizontalAdvance(QChar('0')));
        // The width is clamped between the header text plus 16 px and 320 px. With 7 px
        // characters, a 30-character string gets 7×30+16 = 226 px, while a 60-character one would
        // get 436 px and is cut to 320. A 2-character field rises to the header's minimum.
        m_griglia->setColumnWidth(c, std::clamp(carattere * caratteri + 16, minima, 320));
    }
    // Every cursor move made from the grid itself refreshes the record fields and the subclass
    // hook.
    connect(m_griglia, &ui::DataGrid::recordChanged, this, [this] { AggiornaRecord(); });
    connect(m_griglia, &ui::DataGrid::rowChosen, this, [this] { ButtonRitornaClick(); });
    return m_griglia;
}

// The current record's fields, read-only (memo fields in a small memo).
QGridLayout *TRicercaBaseForm::creaCampiRecord() {
    auto *record = new QGridLayout;
    int riga = 0;
    for (const std::string &campo : famiglia().campi) {
        auto *etichetta = new QLabel(QString::fromStdString(campo) + ":", this);
        etichetta->setObjectName(QString::fromStdString("Label" + campo));
        QWidget *controllo = nullptr;
        // A memo box is used only when the table is open and the field really is a memo. In every
        // other case, including a closed table, a line edit is used.
        const bool memo = archivio().aperta() && tabella().hasField(campo) &&
                          tabella().fieldByName(campo).type() == tables::FieldType::Memo;
        if (memo) {
            auto *m = new QPlainTextEdit(this);
            m->setReadOnly(true);
            m->setMaximumHeight(60);
            m->setObjectName(QString::fromStdString("DBMemo" + campo));
            controllo = m;
        } else {
            auto *e = new QLineEdit(this);
            e->setReadOnly(true);
            e->setObjectName(QString::fromStdString("DBEdit" + campo));
            controllo = e;
        }
        m_campiRecord[campo] = controllo;
        record->addWidget(etichetta, riga, 0);
        record->addWidget(controllo, riga, 1);
        ++riga;
    }
    return record;
}

QHBoxLayout *TRicercaBaseForm::creaPulsantiChiusura() {
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    auto *ritorna = new QPushButton("&Ritorna", this);
    ritorna->setObjectName("ButtonRitorna");
    // Default button: Enter anywhere in the window returns the current row, just like a double
    // click in the grid.
    ritorna->setDefault(true);
    auto *chiudi = new QPushButton("Ch&iudi", this);
    chiudi->setObjectName("ButtonChiudi");
    chiudi->setAutoDefault(false);
    connect(ritorna, &QPushButton::clicked, this, [this] { ButtonRitornaClick(); });
    connect(chiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });
    fondo->addWidget(ritorna);
    fondo->addWidget(chiudi);
    return fondo;
}

void TRicercaBaseForm::collocaSulloSchermo() {
    if (famiglia().membro == MembroRicerca::CodIva) {
        // The VAT lookup always opens at 112,84; every other lookup is centred.
        move(112, 84);   // the VAT window keeps its own place
    } else {
        ui::centreOnScreen(this);
    }
}

// The grid has the focus from the start, so the arrow keys move through the records at once.
void TRicercaBaseForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only the show that comes from show() or exec() moves the focus. Spontaneous shows from the
    // window system, such as a restore, leave the focus where the user put it.
    if (!event->spontaneous()) m_griglia->setFocus(Qt::OtherFocusReason);
}

// Even when the code is not found, the grid is synced to wherever the archive left the cursor. The
// result reports only whether the code was found.
bool TRicercaBaseForm::Posiziona(const std::string &codice) {
    const bool trovato = archivio().Posiziona(codice);
    m_griglia->syncToCursor();
    AggiornaRecord();
    return trovato;
}

std::string TRicercaBaseForm::CodiceCorrente() { return archivio().CodiceCorrente(); }

// Each record control gets its field's text. The text is empty when there is no record or the
// table lacks the field. RecordCambiato then runs last, so a subclass sees the fields already
// updated.
void TRicercaBaseForm::AggiornaRecord() {
    const bool conRecord = archivio().aperta() && !tabella().isEmpty();
    for (auto &[campo, controllo] : m_campiRecord) {
        QString testo;
        if (conRecord && tabella().hasField(campo)) testo = QString::fromStdString(tabella().fieldByName(campo).asString());
        if (auto *e = qobject_cast<QLineEdit *>(controllo)) e->setText(testo);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(controllo)) m->setPlainText(testo);
    }
    RecordCambiato();
}

// Does nothing on a closed table. If the movement throws, esegui shows the error and the grid and
// fields are not resynced.
void TRicercaBaseForm::naviga(void (tables::Table::*movimento)()) {
    if (!archivio().aperta()) return;
    esegui([&] {
        (tabella().*movimento)();
        m_griglia->syncToCursor();
        AggiornaRecord();
    });
}

std::optional<std::string> TRicercaBaseForm::ChiediValore(const RicercaPerChiave &ricerca,
                                                          const std::string &proposta) {
    return ui::inputBox(ricerca.titolo, ricerca.prompt, proposta);
}

// The current record's value of the key field is offered as the starting text. Then the search
// runs, and only on success is the view rebuilt for the new order.
void TRicercaBaseForm::ButtonRicercaChiaveClick(const RicercaPerChiave &ricerca) {
    esegui([&] {
        std::string proposta;
        if (archivio().aperta() && !tabella().isEmpty() && tabella().hasField(ricerca.campo))
            proposta = tabella().fieldByName(ricerca.campo).asString();
        const std::optional<std::string> valore = ChiediValore(ricerca, proposta);
        // Cancelling the dialog, or a table that is not open, leaves everything as it was.
        if (!valore || !archivio().aperta()) return;
        try {
            archivio().CercaPerChiave(ricerca, *valore);
        } catch (const ConversionError &) {
            throw;   // refused before the cursor moved: the window stays as it is
        } catch (const Error &) {
            // The table went back to its order and record: the grid and the fields show them again.
            m_griglia->reloadFromTable();
            AggiornaRecord();
            throw;
        }
        // A full reload, not just a sync, because the search changes the cursor's order and can
        // change its rows.
        m_griglia->reloadFromTable();
        mostraMarcatore(&ricerca);
        riordinaColonne(ricerca);
        // The count is read again because a key search may restrict the rows; for accounts, it
        // restricts them to sub-accounts.
        m_labelNumeroRecord->setText(QString::number(tabella().recordCount()));
        AggiornaRecord();
    });
}

void TRicercaBaseForm::mostraMarcatore(const RicercaPerChiave *ricerca) {
    // At most one marker is visible. Passing null hides them all.
    for (auto &[pulsante, pannello] : m_marcatori) pannello->setVisible(ricerca && pulsante == ricerca->pulsante);
}

// The searched field moves to the first column, followed by the other searches' fields in family
// order. With searches on Codice and Descrizione, searching by Descrizione gives Descrizione,
// Codice and then the remaining columns. Fields not in the grid are skipped.
void TRicercaBaseForm::riordinaColonne(const RicercaPerChiave &ricerca) {
    std::vector<std::string> ordine{ricerca.campo};
    for (const RicercaPerChiave &r : famiglia().ricerche)
        if (r.campo != ricerca.campo) ordine.push_back(r.campo);
    QHeaderView *intestazione = m_griglia->horizontalHeader();
    int posizione = 0;
    for (const std::string &campo : ordine) {
        const int logica = m_modello->columnOfField(campo);
        if (logica < 0) continue;
        // Works through visual indices because the user may already have dragged columns around.
        intestazione->moveSection(intestazione->visualIndex(logica), posizione++);
    }
}

// m_stato carries the search across an Iniziale call and the Successiva calls after it. The result
// is false on a closed table, or when the search throws.
bool TRicercaBaseForm::ricercaGenerica(bool memo, PassoRicerca passo) {
    if (!archivio().aperta()) return false;
    bool trovato = false;
    esegui([&] {
        trovato = RicercaGenerica(tabella(), *m_griglia, m_stato, memo, passo, m_memoBuffer, m_labelRecord,
                                  m_labelNumeroRecord);
        AggiornaRecord();
    });
    return trovato;
}

bool TRicercaBaseForm::ButtonRicGenericaClick() { return ricercaGenerica(false, PassoRicerca::Iniziale); }
bool TRicercaBaseForm::ButtonRicSuccessivaClick() { return ricercaGenerica(false, PassoRicerca::Successiva); }
bool TRicercaBaseForm::ButtonRicGenericaMemoClick() { return ricercaGenerica(true, PassoRicerca::Iniziale); }
bool TRicercaBaseForm::ButtonRicSuccessivaMemoClick() { return ricercaGenerica(true, PassoRicerca::Successiva); }

// Both closing paths end in done with the shared modal results; reject routes Escape and the
// title-bar close to the same result as "Ch&iudi".
void TRicercaBaseForm::ButtonRitornaClick() { done(comeIntero(RisultatoModale::Ok)); }
void TRicercaBaseForm::ButtonChiudiClick() { done(comeIntero(RisultatoModale::Annulla)); }
void TRicercaBaseForm::reject() { ButtonChiudiClick(); }

// The query tool on the window's table. Its temporary root is the user's temporary directory (TempDir),
// the one folder of working tables this call has loaded.
std::unique_ptr<query::TAraQueryForm> TRicercaBaseForm::CreaQuery() {
    TTabXForm &store = m_dataModule.TabX();
    std::string binDir = store.GetV("BinDir");
    // An empty BinDir falls back to the program directory.
    if (binDir.empty()) binDir = store.programDir();
    return std::make_unique<query::TAraQueryForm>(this, store.GetDitta(), binDir, store.GetV("TempDir"),
                                                  query::SorgenteQuery{tabella().directory(), tabella().fileName()});
}

void TRicercaBaseForm::ButtonQueryClick() {
    if (!archivio().aperta()) return;
    esegui([&] {
        std::unique_ptr<query::TAraQueryForm> form = CreaQuery();
        std::optional<std::string> codice;
        // On "Ritorna" in the query tool, the Codice of its current answer row is taken and the
        // tool closes. If the field cannot be read, the family's warning is shown and the tool
        // stays open.
        form->AggiungiRitorna([&] {
            try {
                codice = form->CampoRispostaCorrente("Codice");
            } catch (const std::exception &) {
                ui::messageBox(famiglia().erroreRitornoQuery, ui::BoxKind::Warning);
                return;
            }
            form->ButtonChiudiClick();
        });
        form->exec();
        // The query window is destroyed before the lookup moves its own cursor.
        form.reset();
        if (codice) PosizionaDaQuery(*codice);
    });
}

// On the nearest record to the code on the primary index, the window's own order kept.
void TRicercaBaseForm::PosizionaDaQuery(const std::string &codice) {
    tables::Table &t = tabella();
    // The window's index is saved. It is restored both after the positioning and after a failure,
    // so the user's order survives.
    const std::string indice = t.indexName();
    try {
        // The primary index is used because findNearest looks up by Codice alone.
        t.setIndexName({});
        // The typed code is converted to the Codice field's type. Text that cannot be converted
        // fails here, like any other failure in this block.
        const std::optional<tables::Value> valore = ValoreChiave(t.fieldByName("Codice").type(), codice);
        if (!valore) throw ConversionError("Codice non valido: " + codice);
        t.findNearest({*valore});
        t.setIndexName(indice);
    } catch (const std::exception &) {
        try {
            // Restoring the index may itself fail. That error is swallowed, so the grid is still
            // reloaded and the warning still shown.
            t.setIndexName(indice);
        } catch (const std::exception &) {
        }
        m_griglia->reloadFromTable();
        AggiornaRecord();
        ui::messageBox(famiglia().erroreRitornoQuery, ui::BoxKind::Warning);
        return;
    }
    m_griglia->reloadFromTable();
    AggiornaRecord();
}

void TRicercaBaseForm::ButtonCappottaClick() {
    if (!archivio().aperta()) return;
    esegui([&] {
        std::unique_ptr<query::TAraQueryForm> form = CreaQuery();
        form->setModoStorico(true);
        form->setChiave(query::kChiaveSchedaRecord);
        // Opens the record card already filtered on the current code, with the code escaped by
        // TestoSql.
        form->setRigaPreimpostata(1, "(Codice = '" + query::TestoSql(CodiceCorrente()) + "')");
        form->setEseguiApertura(true);
        form->setSchedaApertura(true);
        form->setLavoroDir(m_dataModule.TabX().GetV("LavoroDir"));
        form->resize(800, 600);
        ui::centreOnScreen(form.get());
        form->exec();
    });
}

void TRicercaBaseForm::ButtonAggReteClick() {
    if (!archivio().aperta()) return;
    esegui([&] {
        // The table is re-read, so both the grid and the record count are rebuilt from it.
        tabella().refresh();
        m_griglia->reloadFromTable();
        m_labelNumeroRecord->setText(QString::number(tabella().recordCount()));
        AggiornaRecord();
    });
}

std::unique_ptr<TRicercaBaseForm> CreaFinestraRicerca(MembroRicerca membro, TDataModuleBrinaPX &dataModule,
                                                      QWidget *owner) {
    switch (membro) {
    case MembroRicerca::PConti: return std::make_unique<TRPContiForm>(owner, dataModule);
    case MembroRicerca::Causali: return std::make_unique<TRCausaliForm>(owner, dataModule);
    case MembroRicerca::CodIva: return std::make_unique<TRCodIvaForm>(owner, dataModule);
    case MembroRicerca::Pagamenti: return std::make_unique<TRPagamenForm>(owner, dataModule);
    case MembroRicerca::Fornitori: return std::make_unique<TRFornitoForm>(owner, dataModule);
    }
    // Reached only for a value outside the five members; the caller then gets null.
    return nullptr;
}

} // namespace bpx
