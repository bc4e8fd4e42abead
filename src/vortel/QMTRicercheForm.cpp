// The search window and what feeds it. Names from the request reach SQL only after the catalogue has
// confirmed them, and then in the catalogue's own spelling, quoted; the filter query runs as written
// only after the token check, and in a read-only transaction, so a request can read but never write.
#include "vortel/QMTRicercheForm.h"

#include "common/Errors.h"
#include "platform/firebird/Firebird.h"
#include "platform/ui/Automation.h"
#include "settings/TabXForm.h"
#include "vortel/ErroreRichiesta.h"
#include "vortel/FiltroSql.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

namespace bpx::vortel {

namespace {

using firebird::Database;
using firebird::Query;
using firebird::Transaction;
using firebird::TransactionParam;

// Wraps a name in double quotes and doubles each quote inside it, so the result always reads as
// one quoted identifier: A"B becomes "A""B". Here it is applied only to names that came back from
// the catalogue.
std::string quota(const std::string &nome) {
    std::string out = "\"";
    for (char c : nome) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The table's name as the catalogue holds it, or an error.
std::string tabellaDelCatalogo(Database &db, Transaction &tr, const std::string &richiesta) {
    Query q(db, tr);
    // The request's name is bound as a parameter, never spliced into the text. NomeComeFirebird
    // upper-cases a plain name, so clienti finds CLIENTI. TRIM drops the blanks that pad the
    // fixed-length catalogue column, so the returned name can be compared and quoted as is.
    q.setSql("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME");
    q.setParam("NOME", NomeComeFirebird(richiesta));
    q.open();
    // eof straight after open means no row matched, so the table does not exist. The message
    // repeats the request's own spelling.
    if (q.eof()) throw ErroreRichiesta("La tabella " + richiesta + " non esiste nell'archivio");
    std::string nome = q.field(0).asString();
    q.close();
    return nome;
}

// The same lookup for a column. tabella is bound without NomeComeFirebird, so it must already be
// the catalogue's spelling returned by tabellaDelCatalogo.
std::string campoDelCatalogo(Database &db, Transaction &tr, const std::string &tabella, const std::string &campo) {
    Query q(db, tr);
    q.setSql("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
             "WHERE RDB$RELATION_NAME = :TABELLA AND RDB$FIELD_NAME = :CAMPO");
    q.setParam("TABELLA", tabella);
    q.setParam("CAMPO", NomeComeFirebird(campo));
    q.open();
    if (q.eof()) throw ErroreRichiesta("Il campo " + campo + " non esiste nella tabella " + tabella);
    std::string nome = q.field(0).asString();
    q.close();
    return nome;
}

// A read-only table model over the rows of a DatiRicerca. It keeps a reference, so the data must
// outlive it: here that is the dialog's m_dati, and the model is a child of the dialog.
class ModelloRighe : public QAbstractTableModel {
public:
    ModelloRighe(const DatiRicerca &dati, std::vector<QString> titoli, QObject *parent)
        : QAbstractTableModel(parent), m_dati(dati), m_titoli(std::move(titoli)) {}

    int rowCount(const QModelIndex &parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_dati.righe.size());
    }
    int columnCount(const QModelIndex &parent) const override {
        // Only the first campiVisibili fields are columns. The fields read after them (returned,
        // filter and position fields) stay in each row but are never shown.
        return parent.isValid() ? 0 : static_cast<int>(m_dati.campiVisibili);
    }
    QVariant data(const QModelIndex &index, int role) const override {
        // Display and tooltip give the same text, so hovering over a narrow cell shows its whole
        // value.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
        return m_dati.righe[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Row numbers start from 1: section 0 shows as 1.
        if (orientation == Qt::Vertical) return section + 1;
        // m_titoli has exactly campiVisibili labels, one for each column, as costruisci builds it.
        return m_titoli[static_cast<std::size_t>(section)];
    }

private:
    const DatiRicerca &m_dati;
    std::vector<QString> m_titoli;
};

// Qt's offscreen and minimal platforms put nothing on a screen. There a modal window can only be
// answered by the automation script.
bool senzaSchermo() {
    const QString piattaforma = QGuiApplication::platformName();
    return piattaforma == QLatin1String("offscreen") || piattaforma == QLatin1String("minimal");
}

} // namespace

// A linear search by exact comparison, so campo must be in catalogue spelling. A name read twice
// cannot occur, because aggiungi adds each name only once.
int DatiRicerca::colonna(const std::string &campo) const {
    for (std::size_t i = 0; i < campi.size(); ++i)
        if (campi[i] == campo) return static_cast<int>(i);
    return -1;
}

DatiRicerca LeggiDatiRicerca(Database &db, const RichiestaQMT &richiesta) {
    // Every query below sees one snapshot, and because the transaction is read-only the filter
    // query cannot write. NoWait makes a lock conflict fail at once instead of hanging the search.
    Transaction tr(db, {TransactionParam::Concurrency, TransactionParam::Read, TransactionParam::NoWait});
    DatiRicerca dati;
    dati.tabella = tabellaDelCatalogo(db, tr, richiesta.tabella);

    // Returns the catalogue name even when the field is already in campi, and adds it only once. A
    // field that is both searched and returned is therefore read once.
    auto aggiungi = [&](const std::string &campo) {
        const std::string nome = campoDelCatalogo(db, tr, dati.tabella, campo);
        if (dati.colonna(nome) < 0) dati.campi.push_back(nome);
        return nome;
    };
    for (const CampoRicerca &c : richiesta.campiRicerca) aggiungi(c.nome);
    // Counted before the other fields are appended, so columns 0 to campiVisibili-1 are exactly
    // the distinct search fields. Example: search CODICE, DESCR and return CODICE gives campi
    // {CODICE, DESCR} and campiVisibili 2.
    dati.campiVisibili = dati.campi.size();
    for (const std::string &c : richiesta.campiRitorno) aggiungi(c);
    std::string campoFiltro;
    // The filter and position fields must be among the fields read, so their values can be tested
    // on each row below.
    if (richiesta.filtro) campoFiltro = aggiungi(richiesta.filtro->campoFiltro);
    if (richiesta.posiziona) aggiungi(richiesta.posiziona->campo);

    // The values the filter lets through: the query's column of the filter field's name, else its first.
    std::set<QString> ammessi;
    if (richiesta.filtro) {
        // Checked again right before the text runs, this time against the catalogue's spelling of
        // the table.
        VerificaFiltro(richiesta.filtro->query, dati.tabella);
        Query f(db, tr);
        f.setSql(richiesta.filtro->query);
        f.open();
        const int indice = std::max(f.fieldIndex(campoFiltro), 0);
        // The values are turned into text the same way as the row cells below, so membership is a
        // plain string match. Duplicate values collapse into one.
        for (; !f.eof(); f.next()) ammessi.insert(QString::fromStdString(f.field(indice).asString()));
        f.close();
    }

    Query q(db, tr);
    std::string elenco;
    // Example: campi {CODICE, DESCR} gives "CODICE", "DESCR".
    for (const std::string &c : dati.campi) elenco += (elenco.empty() ? "" : ", ") + quota(c);
    q.addLine("SELECT " + elenco);
    q.addLine("FROM " + quota(dati.tabella));
    // campi is never empty, because the reader refuses a request without a search field and each
    // field was confirmed above. The database does the ordering, and the proxy model keeps that
    // order.
    q.addLine("ORDER BY " + quota(dati.campi.front()));
    q.open();
    // The filter field's index in campi. It stays -1 when there is no filter, and then every row
    // is kept.
    const int colonnaFiltro = richiesta.filtro ? dati.colonna(campoFiltro) : -1;
    for (; !q.eof(); q.next()) {
        std::vector<QString> riga;
        riga.reserve(dati.campi.size());
        for (std::size_t i = 0; i < dati.campi.size(); ++i)
            riga.push_back(QString::fromStdString(q.field(static_cast<int>(i)).asString()));
        // Rows are filtered after reading. When the filter query returns no rows, ammessi is empty
        // and every row is dropped.
        if (colonnaFiltro >= 0 && !ammessi.count(riga[static_cast<std::size_t>(colonnaFiltro)])) continue;
        dati.righe.push_back(std::move(riga));
    }
    q.close();
    // Ends the read-only snapshot. The rows already copied into dati stay valid.
    tr.commit();
    return dati;
}

TQMTRicercheForm::TQMTRicercheForm(QWidget *owner, const RichiestaQMT &richiesta, DatiRicerca dati)
    : QDialog(owner), m_richiesta(richiesta), m_dati(std::move(dati)) {
    setObjectName("QMTRicercheForm");
    setWindowTitle(QString::fromStdString("Ricerca in " + m_dati.tabella));
    QFont font("Tahoma");
    font.setPixelSize(13);
    setFont(font);
    resize(760, 480);
    // costruisci creates m_filtro and m_griglia, so it must run before Posiziona and before the
    // row count is read.
    costruisci();
    if (m_richiesta.posiziona) Posiziona(*m_richiesta.posiziona);
    else if (m_filtro->rowCount() > 0) m_griglia->setCurrentIndex(m_filtro->index(0, 0));
}

TQMTRicercheForm::~TQMTRicercheForm() = default;

void TQMTRicercheForm::costruisci() {
    auto *principale = new QVBoxLayout(this);

    auto *ricerca = new QHBoxLayout;
    auto *etichettaCampo = new QLabel("Cerca per:", this);
    m_campoRicerca = new QComboBox(this);
    m_campoRicerca->setObjectName("ComboCampoRicerca");
    std::vector<QString> titoli;
    for (const CampoRicerca &c : m_richiesta.campiRicerca) {
        // Two search fields may name one column; the first one's label heads it.
        if (titoli.size() < m_dati.campiVisibili) titoli.push_back(QString::fromStdString(c.etichetta));
    }
    for (const QString &t : titoli) m_campoRicerca->addItem(t);
    etichettaCampo->setBuddy(m_campoRicerca);
    m_testoRicerca = new QLineEdit(this);
    m_testoRicerca->setObjectName("EditRicerca");
    m_testoRicerca->setClearButtonEnabled(true);
    auto *etichettaTesto = new QLabel("&Testo:", this);
    etichettaTesto->setBuddy(m_testoRicerca);
    ricerca->addWidget(etichettaCampo);
    ricerca->addWidget(m_campoRicerca);
    ricerca->addSpacing(12);
    ricerca->addWidget(etichettaTesto);
    ricerca->addWidget(m_testoRicerca, 1);
    principale->addLayout(ricerca);

    // The model reads m_dati by reference, which lives as long as the dialog that owns the model.
    auto *modello = new ModelloRighe(m_dati, titoli, this);
    m_filtro = new QSortFilterProxyModel(this);
    m_filtro->setSourceModel(modello);
    // A case-insensitive fixed-string match finds the text anywhere in the cell: "ros" matches
    // "Rossi".
    m_filtro->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_griglia = new QTableView(this);
    m_griglia->setObjectName("GridRicerca");
    m_griglia->setModel(m_filtro);
    m_griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_griglia->horizontalHeader()->setStretchLastSection(true);
    m_griglia->resizeColumnsToContents();
    m_griglia->verticalHeader()->setDefaultSectionSize(20);
    principale->addWidget(m_griglia, 1);

    m_numeroRecord = new QLabel(this);
    m_numeroRecord->setObjectName("LabelNumeroRecord");
    auto *fondo = new QHBoxLayout;
    fondo->addWidget(m_numeroRecord);
    fondo->addStretch();
    auto *ritorna = new QPushButton("&Ritorna", this);
    ritorna->setObjectName("ButtonRitorna");
    // As the default button, Ritorna takes Enter pressed in the text box.
    ritorna->setDefault(true);
    auto *chiudi = new QPushButton("Ch&iudi", this);
    chiudi->setObjectName("ButtonChiudi");
    // With autoDefault off, Chiudi does not become the default when it has focus, so Enter keeps
    // choosing.
    chiudi->setAutoDefault(false);
    fondo->addWidget(ritorna);
    fondo->addWidget(chiudi);
    principale->addLayout(fondo);

    connect(ritorna, &QPushButton::clicked, this, [this] { ButtonRitornaClick(); });
    connect(chiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });
    // A double-click first makes its row current, so Ritorna returns that row.
    connect(m_griglia, &QTableView::doubleClicked, this, [this] { ButtonRitornaClick(); });
    connect(m_testoRicerca, &QLineEdit::textChanged, this, [this] { Cerca(); });
    connect(m_campoRicerca, &QComboBox::currentIndexChanged, this, [this] { Cerca(); });
    setTabOrder(m_campoRicerca, m_testoRicerca);
    setTabOrder(m_testoRicerca, m_griglia);
    m_testoRicerca->setFocus();
    aggiornaContatore();
}

// Rows whose chosen field contains the typed text, in any case; the first of them becomes current.
void TQMTRicercheForm::Cerca() {
    // Combo items and columns come from the same titoli in the same order, so the combo's index is
    // the column. An empty combo's -1 becomes 0.
    m_filtro->setFilterKeyColumn(std::max(m_campoRicerca->currentIndex(), 0));
    m_filtro->setFilterFixedString(m_testoRicerca->text());
    if (m_filtro->rowCount() > 0) m_griglia->setCurrentIndex(m_filtro->index(0, 0));
    aggiornaContatore();
}

// The first row whose field holds exactly the value; the first row when none does.
void TQMTRicercheForm::Posiziona(const Posizionamento &p) {
    if (m_filtro->rowCount() == 0) return;
    // campi holds catalogue names, so the request's spelling is mapped first. At -1 the loop does
    // not run and row 0 becomes current.
    const int colonna = m_dati.colonna(NomeComeFirebird(p.campo));
    const QString valore = QString::fromStdString(p.valore);
    int trovata = 0;
    for (int r = 0; colonna >= 0 && r < m_filtro->rowCount(); ++r) {
        // Proxy rows are mapped to source rows because the cells are read from m_dati.righe.
        const int sorgente = m_filtro->mapToSource(m_filtro->index(r, 0)).row();
        if (m_dati.righe[static_cast<std::size_t>(sorgente)][static_cast<std::size_t>(colonna)] == valore) {
            trovata = r;
            break;
        }
    }
    const QModelIndex indice = m_filtro->index(trovata, 0);
    m_griglia->setCurrentIndex(indice);
    m_griglia->scrollTo(indice);
}

void TQMTRicercheForm::aggiornaContatore() {
    m_numeroRecord->setText(QString("Record: %1").arg(m_filtro->rowCount()));
}

bool TQMTRicercheForm::RigaCorrente() const { return m_griglia->currentIndex().isValid(); }

std::string TQMTRicercheForm::CodiceScelto() const {
    const QModelIndex corrente = m_griglia->currentIndex();
    if (!corrente.isValid()) return {};
    const int sorgente = m_filtro->mapToSource(corrente).row();
    // campiRitorno is never empty, since the reader refuses a request without it. Its first name
    // is mapped to the catalogue spelling held in campi.
    const int colonna = m_dati.colonna(NomeComeFirebird(m_richiesta.campiRitorno.front()));
    if (sorgente < 0 || colonna < 0) return {};
    return m_dati.righe[static_cast<std::size_t>(sorgente)][static_cast<std::size_t>(colonna)].toStdString();
}

// exec() returns these codes, which RicercaQMT compares with 1.
void TQMTRicercheForm::ButtonRitornaClick() { done(1); }
void TQMTRicercheForm::ButtonChiudiClick() { done(2); }
// Without this override QDialog::reject would end the dialog with 0 rather than 2.
void TQMTRicercheForm::reject() { ButtonChiudiClick(); }

EsitoRicerca RicercaQMT(std::uint32_t utente, QWidget *owner, const std::string &testoRichiesta) {
    // The request is parsed first, so a malformed one fails before any window or connection is
    // attempted.
    const RichiestaQMT richiesta = LeggiRichiestaQMT(testoRichiesta);
    // Widgets need a QApplication; a bare QCoreApplication is refused here.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw Error("La ricerca ha bisogno di un'applicazione con finestre");
    if (senzaSchermo() && !ui::Automation::instance())
        throw Error("Nessuno schermo per la finestra di ricerca e nessuno script che la guidi (BPX_UI_SCRIPT)");

    TTabXForm store(TTabXForm::Modo::Database);
    store.SetUserPerNum(utente);
    // The value of the "Archivio" parameter is stored under the user's number before
    // ConnettiDatabase1 is asked for that name.
    store.Inserisci("SFT", "Archivio", std::to_string(utente), "", "", "", "", store.CaricaParametro("Archivio"), "");
    if (!store.ConnettiDatabase1("Archivio")) throw Error("Archivio della ditta non disponibile per la ricerca");

    EsitoRicerca esito;
    {
        // The rows are read before the window exists, so a database or request error leaves no
        // window behind. The block destroys the window before the disconnect.
        TQMTRicercheForm finestra(owner, richiesta, LeggiDatiRicerca(store.IBDatabase1(), richiesta));
        // A 1 with no current row still leaves risultato at 2 and codice empty.
        if (finestra.exec() == 1 && finestra.RigaCorrente()) {
            esito.risultato = 1;
            esito.codice = finestra.CodiceScelto();
        }
    }
    // Reached only when nothing above has thrown.
    store.IBDatabase1().disconnect();
    return esito;
}

} // namespace bpx::vortel
