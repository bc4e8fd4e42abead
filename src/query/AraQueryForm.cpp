// The query window. The definition grid shows the rows of INTTMP.DB (kept in step in memory, every
// change posted at once); the answer grid shows the engine's answer with the Raggruppa digit grouping,
// and the record view the rows of RECTMP.DB.
#include "query/AraQueryForm.h"

#include "common/Errors.h"
#include "common/IniFile.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumns.h"
#include "platform/ui/InputDialogs.h"
#include "query/DialoghiQuery.h"
#include "query/TabellaLavoroQuery.h"
#include "settings/TabelleLavoro.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace bpx::query {

using tables::FieldType;
using tables::Table;

// ---- grids and their models ----------------------------------------------------------------------

class GrigliaQuery : public QTableView {
public:
    // tasto receives the function-key number 1..12 and returns whether it handled the key.
    // doppioClic, when set, replaces the default double-click entirely.
    explicit GrigliaQuery(QWidget *parent) : QTableView(parent) {}
    std::function<bool(int)> tasto;           // true when the key was handled
    std::function<void()> doppioClic;

    // Hands a cell being edited over to the model, as leaving the cell would.
    void CommitModifica() {
        // Works only while a cell is being edited. The editor is found as the current index's
        // widget or else as the focus widget, and only one inside this grid is committed:
        // commitData passes it through the model's setData, and closeEditor ends the edit.
        if (state() != QAbstractItemView::EditingState) return;
        QWidget *editor = indexWidget(currentIndex());
        if (!editor) editor = QApplication::focusWidget();
        if (editor && isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    void ModificaCella() {
        if (currentIndex().isValid()) edit(currentIndex());
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (tasto && event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F12 &&
            tasto(event->key() - Qt::Key_F1 + 1)) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override {
        // With a callback set, the base handler never runs, so the DoubleClicked edit trigger does
        // not open an editor by itself; the callback decides (see doppioClic in
        // creaPannelloDefinizione).
        if (doppioClic) doppioClic();
        else QTableView::mouseDoubleClickEvent(event);
    }
};

// Presents the in-memory definition rows by reference. It never writes them: edits go out through
// `modifica`, and after the vector is replaced or changed in bulk the owner must call ricarica.
class ModelloDefinizione : public QAbstractTableModel {
public:
    ModelloDefinizione(Definizione &righe, QObject *parent) : QAbstractTableModel(parent), m_righe(righe) {}
    std::function<void(int, const std::string &)> modifica;

    // Nothing changes between begin and end: the referenced vector has already been updated, and
    // the reset only makes the views re-read the row count and every cell.
    void ricarica() {
        beginResetModel();
        endResetModel();
    }
    void rigaCambiata(int r) { emit dataChanged(index(r, 0), index(r, 3)); }

    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : static_cast<int>(m_righe.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 4; }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        static const char *titoli[] = {"Numero", "Nome", "Mostra", "Condizione"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < 4) return QString(titoli[s]);
        return QAbstractTableModel::headerData(s, o, role);
    }
    QVariant data(const QModelIndex &i, int role) const override {
        if (!i.isValid() || i.row() >= rowCount()) return {};
        const RigaDefinizione &r = m_righe[static_cast<size_t>(i.row())];
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            switch (i.column()) {
            case 0: return r.numero;
            case 1: return QString::fromStdString(r.nome);
            case 2: return r.mostra;
            default: return QString::fromStdString(r.condizione);
            }
        }
        // The row colour follows Mostra: 1 gets a dark blue with white text (ForegroundRole
        // below), 4 and 7 share magenta, and 0, 2, 3 and any other value get no background.
        if (role == Qt::BackgroundRole) {
            switch (r.mostra) {
            case 1: return QColor(0x3A, 0x6E, 0xA5);     // clBackground
            case 5: return QColor(Qt::gray);
            case 6: return QColor(Qt::cyan);
            case 4:
            case 7: return QColor(Qt::magenta);
            case 8: return QColor(Qt::yellow);
            case 9: return QColor(Qt::red);
            default: return {};
            }
        }
        if (role == Qt::ForegroundRole && r.mostra == 1) return QColor(Qt::white);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &i) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(i);
        // Only "Condizione" is editable, and only on rows whose campo() is true; setData checks
        // the same flags, so other cells reject edits.
        if (i.isValid() && i.column() == 3 && m_righe[static_cast<size_t>(i.row())].campo()) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex &i, const QVariant &v, int role) override {
        // The value is not stored here: modifica (ModificaCondizione) applies the length check,
        // writes INTTMP and updates m_righe.
        if (role != Qt::EditRole || !(flags(i) & Qt::ItemIsEditable) || !modifica) return false;
        modifica(i.row(), v.toString().toStdString());
        return true;
    }

private:
    Definizione &m_righe;
};

// Reads the engine's answer on every call instead of copying it, so after each run or reopen the
// view only needs ricarica.
class ModelloRisposta : public QAbstractTableModel {
public:
    ModelloRisposta(TFunzQuerForm &motore, QObject *parent) : QAbstractTableModel(parent), m_motore(motore) {}
    void ricarica() {
        beginResetModel();
        endResetModel();
    }
    // The whole column is refreshed; with no rows the range is clamped to row 0.
    void colonnaCambiata(int c) { emit dataChanged(index(0, c), index(std::max(rowCount() - 1, 0), c)); }
    RispostaQuery &risposta() const { return m_motore.TabRispTmp(); }

    int rowCount(const QModelIndex &p = {}) const override {
        // An answer that is not open shows as an empty 0×0 table.
        return p.isValid() || !risposta().aperta() ? 0 : risposta().numeroRighe();
    }
    int columnCount(const QModelIndex &p = {}) const override {
        return p.isValid() || !risposta().aperta() ? 0 : risposta().numeroColonne();
    }
    // A float column with digit grouping 1 or 2: right-aligned, "%.2n" / "%.0n", blank for 0.
    bool raggruppata(int c) const {
        return TipoVirgolaMobile(risposta().tipoColonna(c)) && m_motore.TipoRaggruppamento(c) != 0;
    }
    QString testo(int r, int c) const {
        if (raggruppata(c)) {
            // A null value in a grouped column shows as empty text instead of being formatted.
            if (std::holds_alternative<std::monostate>(risposta().valore(r, c))) return {};
            return QString::fromStdString(TestoRaggruppato(risposta().numero(r, c), m_motore.TipoRaggruppamento(c)));
        }
        return QString::fromStdString(risposta().testo(r, c));
    }
    QVariant data(const QModelIndex &i, int role) const override {
        if (!i.isValid()) return {};
        if (role == Qt::DisplayRole) return testo(i.row(), i.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment((raggruppata(i.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        return {};
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && s < columnCount()) {
            const VistaColonna &v = risposta().viste()[static_cast<size_t>(s)];
            std::string titolo = risposta().nomeColonna(s);
            // Titles are cut to the column's dim when it is positive; for example, dim 4 turns
            // "Ragsoc" into "Rags".
            if (v.dim > 0 && static_cast<int>(titolo.size()) > v.dim) titolo = titolo.substr(0, static_cast<size_t>(v.dim));
            return QString::fromStdString(titolo);
        }
        return QAbstractTableModel::headerData(s, o, role);
    }

private:
    TFunzQuerForm &m_motore;
};

// The record view: a two-column list of (field name, value) pairs, replaced wholesale by imposta.
class ModelloScheda : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    std::vector<std::pair<std::string, std::string>> righe;
    void imposta(std::vector<std::pair<std::string, std::string>> r) {
        beginResetModel();
        righe = std::move(r);
        endResetModel();
    }
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : static_cast<int>(righe.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &i, int role) const override {
        if (!i.isValid() || role != Qt::DisplayRole) return {};
        const auto &r = righe[static_cast<size_t>(i.row())];
        return QString::fromStdString(i.column() == 0 ? r.first : r.second);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return QString(s == 0 ? "NomeCampo" : "Dato");
        return QAbstractTableModel::headerData(s, o, role);
    }
};

// ---- construction ---------------------------------------------------------------------------------

namespace {

QLabel *Etichetta(QWidget *parent, const char *testo) { return new QLabel(QString::fromUtf8(testo), parent); }

} // namespace

TAraQueryForm::TAraQueryForm(QWidget *owner, const std::string &ditta, const std::string &binDir,
                             const std::string &tabTempDir, const SorgenteQuery &tabella)
    : QDialog(owner), m_tabella(tabella) {
    setObjectName("AraQueryForm");
    setWindowTitle(QString::fromStdString("Query - Ditta: " + ditta));
    m_ambiente.ditta = ditta;
    m_ambiente.binDir = binDir;
    m_ambiente.tabTempDir = tabTempDir;
    resize(800, 600);
    // The work tables and the engine must exist before costruisci, because the definition panel
    // reads INTTMP and the answer model keeps a reference to *m_motore.
    CreaTabelleLavoro();
    costruisci();
}

// Chiudi guards itself with m_chiusa, so an earlier explicit close is not repeated here.
TAraQueryForm::~TAraQueryForm() { Chiudi(); }

void TAraQueryForm::CreaTabelleLavoro() {
    m_recTmp = PrendiTabellaLavoro(joinPath(m_ambiente.tabTempDir, "QUERY\\RISPTMP\\RECTMP"), "RECTMP.DB", DefinizioneRecTmp());
    m_aspRTmp = PrendiTabellaLavoro(joinPath(m_ambiente.tabTempDir, "QUERY\\RISPTMP\\ASPRTMP"), "ASPRTMP.DB",
                                    DefinizioneAspRTmp());
    m_intTmp = PrendiTabellaLavoro(joinPath(m_ambiente.tabTempDir, "QUERY\\INTTMP"), "INTTMP.DB", DefinizioneIntTmp());
    // The engine is given a reference to INTTMP and to the queried table. INTTMP is then filled
    // with the queried table's fields, which seed the first definition.
    m_motore = std::make_unique<TFunzQuerForm>(m_ambiente, *m_intTmp, m_tabella);
    const Table interrogata(m_tabella.directory, m_tabella.file);
    RiempiTabIntTmp(*m_intTmp, interrogata.definition().fields);
}

void TAraQueryForm::Chiudi() {
    // m_chiusa makes every later call a no-op. exec() also reads it, so a closed window is never
    // shown.
    if (m_chiusa) return;
    m_chiusa = true;
    // The engine and the history are released before the work tables, because the engine was built
    // on a reference to INTTMP.
    m_motore.reset();
    m_storico.reset();
    const std::pair<std::unique_ptr<Table> *, const char *> tabelle[] = {
        {&m_intTmp, "INTTMP.DB"}, {&m_aspRTmp, "ASPRTMP.DB"}, {&m_recTmp, "RECTMP.DB"}};
    // Each table is released on its own: a missing table is skipped, and a failing release does
    // not stop the others.
    for (const auto &[t, base] : tabelle) {
        if (!*t) continue;
        try {
            RilasciaTabella(**t, base);
        } catch (const std::exception &) {
            // a copy left behind is emptied by the next window that takes its name
        }
    }
}

void TAraQueryForm::costruisci() {
    auto *layout = new QVBoxLayout(this);
    m_pannelloDef = creaPannelloDefinizione();
    m_pannelloRisp = creaPannelloRisposta();
    layout->addWidget(m_pannelloDef, 1);
    layout->addWidget(m_pannelloRisp, 1);
    // The answer panel starts hidden; inRisposta() reads its visibility to know which side is
    // showing.
    m_pannelloRisp->setVisible(false);

    m_popup = new QMenu(this);
    m_popup->setObjectName("PopupMenu1");
    m_azionePrecedente = m_popup->addAction("Precedente");
    m_azionePrecedente->setObjectName("Precedente1");
    m_azioneSuccessiva = m_popup->addAction("Successiva");
    m_azioneSuccessiva->setObjectName("Successiva1");
    connect(m_azionePrecedente, &QAction::triggered, this, [this] { TastoPrecedente(); });
    connect(m_azioneSuccessiva, &QAction::triggered, this, [this] { TastoSuccessiva(); });
    QAction *copia = m_popup->addAction("Copia SQL nel Clipboard");
    copia->setObjectName("CopiaSQLnelClipboard1");
    connect(copia, &QAction::triggered, this, [this] { CopiaSqlNelClipboard(); });
    m_grigliaDef->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grigliaDef, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { if (!inRisposta()) m_popup->popup(m_grigliaDef->viewport()->mapToGlobal(p)); });
}

QWidget *TAraQueryForm::creaPannelloDefinizione() {
    auto *pannello = new QWidget(this);
    pannello->setObjectName("PanelDefinizione");
    auto *riga = new QHBoxLayout(pannello);
    m_grigliaDef = new GrigliaQuery(pannello);
    m_grigliaDef->setObjectName("DBGrid1");
    // m_righe is filled before the model is created, because the model holds a reference to it.
    m_righe = LeggiDefinizione(*m_intTmp);
    m_modelloDef = new ModelloDefinizione(m_righe, this);
    m_modelloDef->modifica = [this](int r, const std::string &c) { ModificaCondizione(r, c); };
    m_grigliaDef->setModel(m_modelloDef);
    // "Condizione" takes what the grid has left once it is laid out: (width - 230) / 8 + 1 characters.
    ui::ColumnFitter::of(m_grigliaDef)->setRule(3, [](const QTableView &griglia) {
        // Example: a grid 870 px wide gives (870-230)/8+1 = 81 characters. A grid narrower than
        // 254 px is floored at 4 characters, and the character width is at least 1 px.
        const int caratteri = (griglia.width() - 230) / 8 + 1;
        return std::max(caratteri, 4) * std::max(griglia.fontMetrics().averageCharWidth(), 1);
    });
    m_grigliaDef->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing start an edit straight away; since only "Condizione" is editable,
    // that is the only column it affects.
    m_grigliaDef->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    m_grigliaDef->tasto = [this](int f) {
        // Always returns true, so no function key on the definition grid reaches QTableView, even
        // one that TastoDefinizione ignores.
        TastoDefinizione(f);
        return true;
    };
    m_grigliaDef->doppioClic = [this] {
        // A double click on "Condizione" edits it; on any other column it acts as F3, toggling
        // Mostra.
        if (m_grigliaDef->currentIndex().column() == 3) m_grigliaDef->ModificaCella();
        else TastoDefinizione(3);
    };
    // The cursor starts on the first row's "Condizione", ready for typing.
    if (m_modelloDef->rowCount() > 0) m_grigliaDef->setCurrentIndex(m_modelloDef->index(0, 3));
    riga->addWidget(m_grigliaDef, 1);

    auto *colonna = new QVBoxLayout;
    auto *esegui = Pulsante(pannello, "ButtonEsegui", "&Esegui Query");
    auto *seleziona = Pulsante(pannello, "ButtonSelezionaTutto", "&Seleziona Tutto");
    auto *deseleziona = Pulsante(pannello, "ButtonDeselezTutto", "&Deselez. Tutto");
    m_buttonAggiungi = Pulsante(pannello, "ButtonAggiungi", "&Aggiungi tabella");
    m_buttonElimina = Pulsante(pannello, "ButtonElimina", "E&limina tabella ");
    connect(m_buttonAggiungi, &QPushButton::clicked, this, [this] { ButtonAggiungiClick(); });
    connect(m_buttonElimina, &QPushButton::clicked, this, [this] { ButtonEliminaClick(); });
    m_buttonElabAvanzate = Pulsante(pannello, "ButtonElabAvanzate", "Elab. a&vanzate");
    // Hidden at construction; MostraPulsantiLavoro decides the visibility of this button and of
    // Aggiungi/Elimina from the data directory.
    m_buttonElabAvanzate->setVisible(false);
    connect(m_buttonElabAvanzate, &QPushButton::clicked, this, [this] { ButtonElabAvanzateClick(); });
    auto *chiudi = Pulsante(pannello, "ButtonChiudi", "&Chiudi");
    connect(esegui, &QPushButton::clicked, this, [this] { ButtonEseguiClick(); });
    connect(seleziona, &QPushButton::clicked, this, [this] { ButtonSelezionaTuttoClick(); });
    connect(deseleziona, &QPushButton::clicked, this, [this] { ButtonDeselezTuttoClick(); });
    connect(chiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });
    for (QPushButton *b : {esegui, seleziona, deseleziona, m_buttonAggiungi, m_buttonElimina, m_buttonElabAvanzate, chiudi})
        colonna->addWidget(b);
    colonna->addSpacing(8);
    for (const char *t : {"F3 Selez/Deselez", "F4 ins.parentesi", "F5 ins.nome campo", "F6 ins. range",
                          "F7 ins. formule", "F8 Estr.Anni/Mesi", "F9 Editor condiz.", "F10 Ins. valore"})
        colonna->addWidget(Etichetta(pannello, t));
    m_labelF11 = Etichetta(pannello, "F11 Prec.");
    m_labelF11->setObjectName("LabelF11");
    m_labelF12 = Etichetta(pannello, "F12 Succ.");
    m_labelF12->setObjectName("LabelF12");
    // These appear only when the loaded chain has a previous or next query
    // (AggiornaLegendeCatena).
    m_labelF11->setVisible(false);
    m_labelF12->setVisible(false);
    colonna->addWidget(m_labelF11);
    colonna->addWidget(m_labelF12);
    colonna->addSpacing(8);
    for (const char *t : {"OPERATORI:", "like, IS NULL", "<, >, =, <>", "AND, OR, NOT", "+,-,*,/", "FORMATO DATE:",
                          "'gg/mm/aaaa'"})
        colonna->addWidget(Etichetta(pannello, t));
    colonna->addStretch();
    riga->addLayout(colonna);
    return pannello;
}

QWidget *TAraQueryForm::creaPannelloRisposta() {
    auto *pannello = new QWidget(this);
    pannello->setObjectName("PanelRisposta");
    auto *layout = new QVBoxLayout(pannello);
    m_panel3 = new QWidget(pannello);
    m_panel3->setObjectName("Panel3");
    auto *barra = new QHBoxLayout(m_panel3);
    barra->setContentsMargins(0, 0, 0, 0);
    m_buttonRitornaQuery = Pulsante(m_panel3, "ButtonRitornaQuery", "&Ritorna a Query");
    // The record button carries only an icon and a tooltip, with no text.
    m_buttonRecord = Pulsante(m_panel3, "ButtonRecord", "");
    m_buttonRecord->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_buttonRecord->setToolTip("Vista record");
    auto *font = Pulsante(m_panel3, "ButtonFont", "");
    font->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    font->setToolTip("Carattere");
    m_staticTotaleRecord = new QLabel(m_panel3);
    m_staticTotaleRecord->setObjectName("StaticTotaleRecord");
    m_buttonChiudiRisposta = Pulsante(m_panel3, "ButtonChiudi2", "&Chiudi");
    // This close button is shown only in the record view (MostraScheda); the answer view closes
    // through "Ritorna a Query".
    m_buttonChiudiRisposta->setVisible(false);
    auto *somma = Pulsante(m_panel3, "ButtonSomma", "So&mma");
    auto *ordTot = Pulsante(m_panel3, "ButtonOrdTot", "&Ord./Tot.");
    connect(somma, &QPushButton::clicked, this, [this] { ButtonSommaClick(); });
    connect(ordTot, &QPushButton::clicked, this, [this] { ButtonOrdTotClick(); });
    barra->addWidget(m_buttonRitornaQuery);
    barra->addWidget(somma);
    barra->addWidget(ordTot);
    barra->addWidget(m_buttonRecord);
    barra->addWidget(font);
    barra->addSpacing(12);
    barra->addWidget(Etichetta(m_panel3, "Record:"));
    barra->addWidget(m_staticTotaleRecord);
    AggiungiPulsantiUscita(m_panel3);
    barra->addStretch();
    barra->addWidget(m_buttonChiudiRisposta);
    connect(m_buttonRitornaQuery, &QPushButton::clicked, this, [this] { ButtonRitornaQueryClick(); });
    connect(m_buttonRecord, &QPushButton::clicked, this, [this] { ButtonRecordClick(); });
    connect(m_buttonChiudiRisposta, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });
    connect(font, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont scelto = QFontDialog::getFont(&ok, m_grigliaRisp->font(), this);
        if (ok) m_grigliaRisp->setFont(scelto);
    });
    layout->addWidget(m_panel3);

    m_grigliaRisp = new GrigliaQuery(pannello);
    m_grigliaRisp->setObjectName("DBGrid2");
    m_grigliaRisp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Needs m_motore, which CreaTabelleLavoro made in the constructor before costruisci ran.
    m_modelloRisp = new ModelloRisposta(*m_motore, this);
    m_modelloScheda = new ModelloScheda(this);
    // Setting the answer model through MostraModelloRisposta also connects the tracking of its
    // current row.
    MostraModelloRisposta(m_modelloRisp);
    QFont carattere("BorlandTE", 9);
    carattere.setBold(true);
    m_grigliaRisp->setFont(carattere);
    m_grigliaRisp->horizontalHeader()->setFont(carattere);
    m_grigliaRisp->tasto = [this](int f) {
        // Only F3, F4, F5 and F7 are consumed; any other function key falls through to QTableView.
        if (f != 3 && f != 4 && f != 5 && f != 7) return false;
        TastoRisposta(f);
        return true;
    };
    layout->addWidget(m_grigliaRisp, 1);

    m_legendaRisposta = new QWidget(pannello);
    auto *legenda = new QHBoxLayout(m_legendaRisposta);
    legenda->setContentsMargins(0, 0, 0, 0);
    for (const char *t : {"F3: elimina campo", "F4: aspetto base", "F5: raggruppa cifre"})
        legenda->addWidget(Etichetta(m_legendaRisposta, t));
    legenda->addStretch();
    layout->addWidget(m_legendaRisposta);
    return pannello;
}

void TAraQueryForm::setLavoroDir(const std::string &dir) {
    m_ambiente.lavoroDir = dir;
    // The engine gets the same directory, because TipoCampoRiga and the runs use it to resolve
    // joined fields.
    m_motore->setLavoroDir(dir);
    MostraPulsantiLavoro();
}

// Joins and the advanced operations need the data directory; without it "&Chiudi" moves up.
void TAraQueryForm::MostraPulsantiLavoro() {
    for (QPushButton *b : {m_buttonAggiungi, m_buttonElimina, m_buttonElabAvanzate}) b->setVisible(!m_ambiente.lavoroDir.empty());
}

// The answer grid on the answer or on the record view; each model comes with a selection model of its
// own, so the answer's current row is followed again whenever the answer comes back.
void TAraQueryForm::MostraModelloRisposta(QAbstractItemModel *modello) {
    // The same model is not set twice, so the currentChanged connection is not duplicated.
    if (m_grigliaRisp->model() == modello) return;
    m_grigliaRisp->setModel(modello);
    if (modello != m_modelloRisp) return;
    connect(m_grigliaRisp->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        // Rows of the record view are not answer rows, so rigaCorrente is updated only while the
        // answer itself is showing.
        if (!m_scheda && i.isValid()) m_motore->TabRispTmp().rigaCorrente = i.row();
    });
}

QPushButton *TAraQueryForm::AggiungiRitorna(const std::function<void()> &azione) {
    // The "Ritorna a Query" button is relabelled and narrowed, and a new "&Ritorna" button is
    // placed right after it, running the given action.
    m_buttonRitornaQuery->setText("S&trutt.");
    m_buttonRitornaQuery->setFixedWidth(67);
    m_buttonRitorna = Pulsante(m_panel3, "ButtonRitorna", "&Ritorna");
    m_buttonRitorna->setFixedSize(67, 25);
    auto *barra = static_cast<QHBoxLayout *>(m_panel3->layout());
    barra->insertWidget(barra->indexOf(m_buttonRitornaQuery) + 1, m_buttonRitorna);
    connect(m_buttonRitorna, &QPushButton::clicked, this, azione);
    return m_buttonRitorna;
}

// ---- opening --------------------------------------------------------------------------------------

void TAraQueryForm::Apri() {
    // Apertura runs at most once, whether it is reached through Apri or through exec.
    if (m_aperta) return;
    m_aperta = true;
    Apertura();
}

int TAraQueryForm::exec() {
    Apri();
    // A window that Chiudi has already closed returns 2 (closed) without being shown.
    if (m_chiusa) return 2;
    return QDialog::exec();
}

void TAraQueryForm::Apertura() {
    // The history is used only in history mode with a data directory; otherwise the definition
    // stays as CreaTabelleLavoro filled it.
    if (m_modoStorico && !m_ambiente.lavoroDir.empty()) {
        m_storico = std::make_unique<StoricoQuery>(m_ambiente.lavoroDir);
        // Every lookup shares the record view's key: a definition stored from another table's window
        // would name fields this table lacks. This run starts from the window's own table; the stored
        // one is replaced only if the user saves on closing.
        if (DefinizioneDellaTabella(m_storico->Righe(m_chiave))) {
            // Carica rewrites INTTMP, so m_righe is re-read from it and the model reset before the
            // grouping settings are restored from the same key.
            m_stato = m_storico->Carica(m_chiave, *m_intTmp);
            m_righe = LeggiDefinizione(*m_intTmp);
            m_modelloDef->ricarica();
            m_motore->InizializzaRaggruppa(*m_storico, m_chiave);
        }
    }
    AggiornaLegendeCatena();
    MostraPulsantiLavoro();
    // The preset condition goes to the row whose Numero matches, through ModificaCondizione, so
    // the 255-character limit and the write to INTTMP both apply.
    if (m_rigaPreimpostata > 0 && !m_condizionePreimpostata.empty()) {
        for (size_t r = 0; r < m_righe.size(); ++r)
            if (m_righe[r].numero == m_rigaPreimpostata) ModificaCondizione(static_cast<int>(r), m_condizionePreimpostata);
    }
    // Runs the query at opening when asked; the record view opens only if that run succeeded and
    // m_schedaApertura is set.
    if (m_eseguiApertura && ButtonEseguiClick() && m_schedaApertura) MostraScheda(true);
}

// An empty list passes. Non-field rows and aliased fields are skipped, and one unmatched field is
// enough to reject the stored definition.
bool TAraQueryForm::DefinizioneDellaTabella(const Definizione &righe) const {
    const Table interrogata(m_tabella.directory, m_tabella.file);
    const tables::TableDef definizione = interrogata.definition();
    for (const RigaDefinizione &r : righe) {
        // fields of joined tables carry their alias (B.Ragsoc) and are not the queried table's
        if (!r.campo() || (r.nome.size() > 1 && r.nome[1] == '.')) continue;
        bool trovato = false;
        // Names are compared case-insensitively; "ragsoc" matches a field "RAGSOC".
        for (const tables::FieldDef &f : definizione.fields) trovato = trovato || equalsIgnoringCase(f.name, r.nome);
        if (!trovato) return false;
    }
    return true;
}

void TAraQueryForm::AggiornaLegendeCatena() {
    m_labelF11->setVisible(m_stato.precedenteDisponibile);
    m_labelF12->setVisible(m_stato.successivaDisponibile);
}

// ---- the definition -------------------------------------------------------------------------------

void TAraQueryForm::ScriviRiga(const RigaDefinizione &riga) {
    // The row is found by Numero. When none matches, nothing is written. Only Mostra and
    // Condizione go back to INTTMP; the other columns are never changed from here.
    if (!m_intTmp->locate("Numero", tables::Value(static_cast<long long>(riga.numero)))) return;
    m_intTmp->edit();
    m_intTmp->fieldByName("Mostra").setInteger(riga.mostra);
    m_intTmp->fieldByName("Condizione").setString(riga.condizione);
    m_intTmp->post();
}

void TAraQueryForm::ModificaCondizione(int r, const std::string &condizione) {
    if (r < 0 || r >= static_cast<int>(m_righe.size())) return;
    RigaDefinizione &riga = m_righe[static_cast<size_t>(r)];
    // The length is counted in QString units, not in UTF-8 bytes, so 255 accented letters still
    // pass. A longer text is refused with a warning and leaves the row as it was.
    if (QString::fromStdString(condizione).size() > 255) {
        ui::showWarning("Attenzione: la condizione supera i 255 caratteri e non viene registrata!");
        return;
    }
    riga.condizione = condizione;
    ScriviRiga(riga);
    // Only the changed row is repainted.
    m_modelloDef->rigaCambiata(r);
}

void TAraQueryForm::CommitModifica() { m_grigliaDef->CommitModifica(); }

// Used after INTTMP has been changed outside m_righe. A still-valid current cell is kept;
// otherwise the cursor goes to the first row's "Condizione".
void TAraQueryForm::RileggiDefinizione() {
    m_righe = LeggiDefinizione(*m_intTmp);
    m_modelloDef->ricarica();
    if (!m_righe.empty() && !m_grigliaDef->currentIndex().isValid()) m_grigliaDef->setCurrentIndex(m_modelloDef->index(0, 3));
}

void TAraQueryForm::VaiUltimaRiga() {
    if (!m_righe.empty()) m_grigliaDef->setCurrentIndex(m_modelloDef->index(static_cast<int>(m_righe.size()) - 1, 3));
}

int TAraQueryForm::RigaCorrente() const {
    const int r = m_grigliaDef->currentIndex().isValid() ? m_grigliaDef->currentIndex().row() : -1;
    // Gives -1 when there is no current cell or when it lies beyond the rows held in memory.
    return r < static_cast<int>(m_righe.size()) ? r : -1;
}

void TAraQueryForm::RicaricaRisposta() {
    m_modelloRisp->ricarica();
    ApplicaVisteRisposta();
    AggiornaTotaleRecord();
}

std::optional<FieldType> TAraQueryForm::TipoCampoRiga(const RigaDefinizione &riga) {
    // The engine resolves the type from the field name, aliased names included; an empty result
    // means the type is unknown.
    return m_motore->DeterminaTipoCampo(riga.nome, m_ambiente.lavoroDir);
}

void TAraQueryForm::TastoDefinizione(int tasto) {
    // An edit in progress is committed first, so a condition typed but not yet confirmed is in
    // m_righe before the key acts on it.
    CommitModifica();
    const int r = m_grigliaDef->currentIndex().isValid() ? m_grigliaDef->currentIndex().row() : -1;
    // F11 and F12 move along the chain and need no current row.
    if (tasto == 11 || tasto == 12) {
        if (tasto == 11) TastoPrecedente();
        else TastoSuccessiva();
        return;
    }
    if (r < 0 || r >= static_cast<int>(m_righe.size())) return;
    RigaDefinizione &riga = m_righe[static_cast<size_t>(r)];
    const bool campo = riga.campo();
    // On a locked query F3, F7, F8 and F9 are refused silently, while F4, F5, F6 and F10 still
    // work.
    const bool vietataDaBlocco = tasto == 3 || tasto == 7 || tasto == 8 || tasto == 9;
    if (vietataDaBlocco && m_stato.bloccata) return;
    // Only F9 (the editor) works on rows that are not fields.
    if (tasto != 9 && !campo) return;
    switch (tasto) {
    case 3:
        // F3 toggles only between 0 and 1; rows showing 4–9 keep their value and their colour.
        if (riga.mostra == 0 || riga.mostra == 1) {
            riga.mostra = riga.mostra == 0 ? 1 : 0;
            ScriviRiga(riga);
            m_modelloDef->rigaCambiata(r);
        }
        break;
    case 4: {
        const std::string c = riga.condizione;
        // Example: "(A=1" becomes "(A=1)". An empty condition or "A=1" becomes "(" or "(A=1", and
        // the cell opens for typing.
        if (!c.empty() && c[0] == '(') {
            ModificaCondizione(r, c + ")");
        } else {
            ModificaCondizione(r, "(" + c);
            m_grigliaDef->setCurrentIndex(m_modelloDef->index(r, 3));
            m_grigliaDef->ModificaCella();
        }
        break;
    }
    // F5 appends the field's own name: with condition "(" on field Ragsoc the result is "(Ragsoc".
    case 5: ModificaCondizione(r, riga.condizione + riga.nome); break;
    case 9: {
        TEditCondForm editor(this);
        editor.setWindowTitle(QString::fromStdString("Editor condizione - Ditta: " + m_ambiente.ditta));
        editor.setCondizione(riga.condizione);
        // Only a confirmed editor (result 1) replaces the condition.
        if (editor.exec() == 1) ModificaCondizione(r, editor.condizione());
        break;
    }
    case 10: {
        const std::optional<FieldType> tipo = TipoCampoRiga(riga);
        // Date and DateTime fields get the date dialog. An unknown type gets the plain text dialog
        // and a quoted value.
        const bool data = tipo && (*tipo == FieldType::Date || *tipo == FieldType::DateTime);
        std::unique_ptr<ui::AraInDialog> dialogo;
        if (data) dialogo = std::make_unique<TAraDataForm>(this);
        else dialogo = std::make_unique<ui::TAraIn1Form>(this);
        dialogo->setCaption((data ? "Inserisci la data" : "Inserisci il valore") + std::string(" - Ditta: ") + m_ambiente.ditta);
        if (dialogo->exec() != 1) break;
        const std::string valore = dialogo->text();
        if (data && !parseDate(valore)) {
            ui::showWarning("Attenzione: data non valida (formato gg/mm/aaaa)!");
            break;
        }
        const bool numerico = tipo && TipoNumerico(*tipo);
        if (numerico && !parseNumber(valore)) {
            ui::showWarning("Attenzione: valore numerico non valido!");
            break;
        }
        // numbers go in the SQL's own form (a point as decimal separator), texts and dates quoted
        std::string sqlNumero = valore;
        if (numerico) {
            // Only the decimal text from readNumberText enters the SQL. For a text field Citta
            // with value Roma the condition becomes "(Citta='Roma')"; for a numeric field it is
            // "(Campo=" followed by that decimal text and ")".
            sqlNumero = readNumberText(valore).decimal;
        }
        ModificaCondizione(r, numerico ? "(" + riga.nome + "=" + sqlNumero + ")"
                                       : "(" + riga.nome + "='" + TestoSql(valore) + "')");
        break;
    }
    case 6: TastoRange(r); break;
    case 7: TastoFormula(r); break;
    case 8: TastoEstrazione(r); break;
    default: break;
    }
}

// Every field row shown as `da` becomes `a`; refused on a locked query.
void TAraQueryForm::CambiaMostraTutti(int da, int a) {
    // Example: "Seleziona Tutto" turns every 0 into 1 and writes each changed row; rows with other
    // values are left alone. The model is then reset as a whole.
    CommitModifica();
    if (m_stato.bloccata) {
        ui::showWarning(kBloccata);
        return;
    }
    for (RigaDefinizione &r : m_righe)
        if (r.mostra == da) {
            r.mostra = a;
            ScriviRiga(r);
        }
    m_modelloDef->ricarica();
}

void TAraQueryForm::ButtonSelezionaTuttoClick() { CambiaMostraTutti(0, 1); }
void TAraQueryForm::ButtonDeselezTuttoClick() { CambiaMostraTutti(1, 0); }

// ---- running and the answer -----------------------------------------------------------------------

ChiaveQuery TAraQueryForm::ChiaveCorrente() const { return m_livello > 0 ? ChiaveSuccessiva(m_numeroCatena) : m_chiave; }

// One run of the engine on the current definition; what escapes it is shown and counts as a failure.
bool TAraQueryForm::Esegui(bool copia) {
    // The run must see a condition still being typed, so the edit is committed first.
    CommitModifica();
    TFunzQuerForm::Esecuzione e;
    e.livello = m_livello;
    e.numeroCatena = m_numeroCatena;
    // A copy run is given no history.
    e.storico = m_modoStorico && !copia ? m_storico.get() : nullptr;
    e.chiave = m_chiave;
    e.affiancata = m_stato.affiancata;
    // modoCopia holds only for this call; exceptions are caught, so it is always reset afterwards.
    m_motore->modoCopia = copia;
    bool esito = false;
    try {
        // EseguiInterrogazione runs only when TestQueryCollegate passes; an exception is shown and
        // counts as false.
        esito = m_motore->TestQueryCollegate() && m_motore->EseguiInterrogazione(e);
    } catch (const std::exception &ex) {
        ui::showError(ex.what());
    }
    m_motore->modoCopia = false;
    return esito;
}

bool TAraQueryForm::ButtonEseguiClick() {
    // The answer panel appears only after a successful run.
    if (!Esegui(false)) return false;
    MostraRisposta();
    // A one-shot flag set by ButtonRecordClick: the record view comes back after this run only.
    if (m_schedaDopoEsecuzione) {
        m_schedaDopoEsecuzione = false;
        MostraScheda(true);
    }
    return true;
}

void TAraQueryForm::CopiaSqlNelClipboard() {
    if (!Esegui(true)) return;
    // A copy run with copia=true, so the history is neither passed nor touched; the SQL text is
    // then handed to MostraSqlPerCopia.
    MostraSqlPerCopia(m_motore->MemoPerClipboard(), this);
    ui::showMessage(kScriptCopiato);
}

// isVisibleTo(this) reports the panel's own state, even while the window itself is hidden.
bool TAraQueryForm::inRisposta() const { return m_pannelloRisp->isVisibleTo(this); }

void TAraQueryForm::MostraRisposta() {
    m_pannelloDef->setVisible(false);
    m_pannelloRisp->setVisible(true);
    m_scheda = false;
    MostraModelloRisposta(m_modelloRisp);
    // The model is reset before the views are applied, because ApplicaVisteRisposta hides and
    // moves columns that only exist after the reset.
    m_modelloRisp->ricarica();
    ApplicaVisteRisposta();
    AggiornaTotaleRecord();
    const RispostaQuery &r = m_motore->TabRispTmp();
    if (r.numeroRighe() > 0) {
        int c = 0;
        while (c < r.numeroColonne() - 1 && m_grigliaRisp->isColumnHidden(c)) ++c;
        m_grigliaRisp->setCurrentIndex(m_modelloRisp->index(0, c));
    }
    m_grigliaRisp->setFocus();
}

void TAraQueryForm::ApplicaVisteRisposta() {
    RispostaQuery &r = m_motore->TabRispTmp();
    QHeaderView *intestazione = m_grigliaRisp->horizontalHeader();
    std::vector<int> ordine(static_cast<size_t>(r.numeroColonne()));
    ui::ColumnFitter *adatta = ui::ColumnFitter::of(m_grigliaRisp);
    adatta->clearRules();
    for (int c = 0; c < r.numeroColonne(); ++c) {
        const VistaColonna &v = r.viste()[static_cast<size_t>(c)];
        m_grigliaRisp->setColumnHidden(c, !v.visibile);
        // Widths are held to 2..80 characters: a dim of 0 gives 2, and a dim of 120 gives 80.
        adatta->setCharacters(c, std::clamp(v.dim, 2, 80));
        ordine[static_cast<size_t>(c)] = c;
    }
    // Stable sort by pos, so equal positions keep their logical order. Example: pos {2,0,1} gives
    // the order {1,2,0}.
    std::stable_sort(ordine.begin(), ordine.end(), [&](int a, int b) {
        return r.viste()[static_cast<size_t>(a)].pos < r.viste()[static_cast<size_t>(b)].pos;
    });
    for (int posizione = 0; posizione < static_cast<int>(ordine.size()); ++posizione)
        intestazione->moveSection(intestazione->visualIndex(ordine[static_cast<size_t>(posizione)]), posizione);
}

void TAraQueryForm::AggiornaTotaleRecord() {
    m_staticTotaleRecord->setText(QString::fromStdString(formatNumber(m_motore->TabRispTmp().numeroRighe(), "%.0n")));
}

void TAraQueryForm::TastoRisposta(int tasto) {
    // In the record view only F7 acts, leaving it; the other keys do nothing.
    if (m_scheda) {
        if (tasto == 7) ButtonRecordClick();
        return;
    }
    RispostaQuery &r = m_motore->TabRispTmp();
    const int c = m_grigliaRisp->currentIndex().isValid() ? m_grigliaRisp->currentIndex().column() : -1;
    switch (tasto) {
    case 3: {
        if (c < 0) return;
        int visibili = 0;
        for (const VistaColonna &v : r.viste()) visibili += v.visibile ? 1 : 0;
        // The last visible column is never hidden. The hidden state is kept in the views, so
        // ApplicaVisteRisposta keeps it hidden after later reloads.
        if (visibili <= 1) return;
        r.viste()[static_cast<size_t>(c)].visibile = false;
        m_grigliaRisp->setColumnHidden(c, true);
        break;
    }
    case 4: {
        try {
            // A failure to reopen is shown, and the answer is redrawn in any case.
            r.Apri();
        } catch (const std::exception &ex) {
            ui::showError(ex.what());
        }
        MostraRisposta();
        break;
    }
    case 5: {
        if (c < 0) return;
        // Cycles 0 → 1 → 2 → 0; only the column changed is repainted.
        m_motore->AggTipoRaggruppamento(c, (m_motore->TipoRaggruppamento(c) + 1) % 3);
        m_modelloRisp->colonnaCambiata(c);
        break;
    }
    case 7: ButtonRecordClick(); break;
    default: break;
    }
}

void TAraQueryForm::ButtonRitornaQueryClick() {
    m_pannelloRisp->setVisible(false);
    m_pannelloDef->setVisible(true);
    m_scheda = false;
    MostraPulsantiLavoro();
    // The definition grid was hidden, so the "Condizione" width rule is applied again now that it
    // is laid out.
    RicalcolaLarghezzaCondizione();
    m_grigliaDef->setFocus();
}

// ---- the record view ------------------------------------------------------------------------------

bool TAraQueryForm::memoEstesi() const {
    const IniFile ini(joinPath(m_ambiente.binDir, "corvale.ini"));
    // The key is read from the section named after the ditta. Only the exact value "Si" enables
    // wrapping; a missing key counts as "No".
    return ini.readString(m_ambiente.ditta, "StampaMemoEstesi", "No") == "Si";
}

std::vector<std::pair<std::string, std::string>> TAraQueryForm::righeScheda() const { return m_modelloScheda->righe; }

void TAraQueryForm::ButtonRecordClick() {
    if (m_schedaApertura && m_scheda) {
        // opened on the record view: back to the definition, and the record view again after the next run
        MostraScheda(false);
        ButtonRitornaQueryClick();
        m_schedaDopoEsecuzione = true;
        return;
    }
    MostraScheda(!m_scheda);
}

void TAraQueryForm::MostraScheda(bool mostra) {
    RispostaQuery &r = m_motore->TabRispTmp();
    for (const char *nome : {"ButtonSomma", "ButtonOrdTot", "ButtonEsporta", "ButtonGrafico"})
        if (auto *b = findChild<QPushButton *>(nome)) b->setVisible(!mostra);
    m_buttonRitornaQuery->setVisible(!mostra);
    m_buttonChiudiRisposta->setVisible(mostra);
    // Back to the answer: the row that was current before the record view is selected again.
    if (!mostra) {
        m_scheda = false;
        MostraModelloRisposta(m_modelloRisp);
        m_modelloRisp->ricarica();
        ApplicaVisteRisposta();
        if (r.numeroRighe() > 0) m_grigliaRisp->setCurrentIndex(m_modelloRisp->index(r.rigaCorrente, 0));
        return;
    }
    std::vector<std::pair<std::string, std::string>> righe;
    // RECTMP is emptied before it is refilled, so it only ever holds the record now shown.
    m_recTmp->first();
    while (!m_recTmp->isEmpty()) m_recTmp->deleteRecord();
    const bool estesi = memoEstesi();
    m_lunghezzaMassima = 0;
    const int riga = r.rigaCorrente;
    // With no open answer, or a current row past the end, the record view is empty, though RECTMP
    // is still cleared.
    if (r.aperta() && riga < r.numeroRighe()) {
        for (int c = 0; c < r.numeroColonne(); ++c) {
            if (!r.viste()[static_cast<size_t>(c)].visibile) continue;
            const std::string &nome = r.nomeColonna(c);
            if (TipoVirgolaMobile(r.tipoColonna(c)) && m_motore->TipoRaggruppamento(c) != 0) {
                righe.emplace_back(nome, TestoRaggruppato(r.numero(riga, c), m_motore->TipoRaggruppamento(c)));
            } else if (r.tipoColonna(c) == FieldType::Memo && estesi) {
                // With extended memos, a memo is wrapped into lines of kLunghezzaDato characters,
                // each becoming its own row under the same field name.
                for (const std::string &linea : AndareACapo(r.testo(riga, c), kLunghezzaDato)) righe.emplace_back(nome, linea);
            } else {
                QString testo = QString::fromStdString(r.testo(riga, c)).left(kLunghezzaDato);
                // Any other value is cut to kLunghezzaDato characters and its line breaks become
                // spaces, so it fills exactly one row.
                testo.replace('\r', ' ').replace('\n', ' ');
                righe.emplace_back(nome, testo.toStdString());
            }
        }
    }
    for (const auto &[nome, dato] : righe) {
        m_recTmp->append();
        // NomeCampo is cut to 27 characters in RECTMP only; the model keeps the full name.
        // m_lunghezzaMassima ends as the longest value in characters.
        m_recTmp->fieldByName("NomeCampo").setString(QString::fromStdString(nome).left(27).toStdString());
        m_recTmp->fieldByName("Dato").setString(dato);
        m_recTmp->post();
        m_lunghezzaMassima = std::max<int>(m_lunghezzaMassima, static_cast<int>(QString::fromStdString(dato).size()));
    }
    m_modelloScheda->imposta(std::move(righe));
    MostraModelloRisposta(m_modelloScheda);
    // "Dato" takes what the grid has left once it is laid out: (width - 270) / 8 + 1 characters.
    ui::ColumnFitter *adatta = ui::ColumnFitter::of(m_grigliaRisp);
    adatta->clearRules();
    adatta->setRule(0, [](const QTableView &griglia) {
        // 27 characters at half the average width plus 16 px. With an 8-px average width that is
        // 27*8/2+16 = 124 px.
        return 27 * std::max(griglia.fontMetrics().averageCharWidth(), 1) / 2 + 16;
    });
    adatta->setRule(1, [](const QTableView &griglia) {
        // Example: a grid 910 px wide gives (910-270)/8+1 = 81 characters times the average width.
        return ((griglia.width() - 270) / 8 + 1) * std::max(griglia.fontMetrics().averageCharWidth(), 1);
    });
    // m_scheda is set only after the record model is in place, so the answer's row tracking above
    // is never touched by record rows.
    m_scheda = true;
}

// ---- closing --------------------------------------------------------------------------------------

void TAraQueryForm::ButtonChiudiClick() {
    CommitModifica();
    if (m_modoStorico && m_storico) {
        const ChiaveQuery chiave = ChiaveCorrente();
        // The comparison uses INTTMP as stored, not m_righe, under the key of the current level.
        const Definizione righe = LeggiDefinizione(*m_intTmp);
        if (m_storico->Confronta(chiave, righe)) {
            bool conSuccessiva = false;
            for (const RigaDefinizione &r : righe)
                conSuccessiva = conSuccessiva || (r.tipo(TipoRiga::Catena) && r.nome == kQuerySuccessiva);
            if (conSuccessiva) {
                if (ui::messageBox(kValidazioneSuccessive, ui::BoxKind::Confirmation, ui::Buttons::OkCancel) ==
                    ui::Answer::Ok) {
                    if (!ValidaSuccessiva()) return;
                } else if (ui::messageBox(kSalvataggioSenzaValidazione, ui::BoxKind::Confirmation,
                                          ui::Buttons::OkCancel) == ui::Answer::Ok) {
                    m_storico->Salva(chiave, righe);
                }
            } else if (ui::messageBox(kAggiornareStorico, ui::BoxKind::Confirmation, ui::Buttons::OkCancel) ==
                       ui::Answer::Ok) {
                m_storico->Salva(chiave, righe);
            }
        }
    }
    // On a chained level, closing returns to the previous query instead of closing the window.
    if (m_livello > 0) {
        PassaAQueryPrecedente(false);
        return;
    }
    // 2 is the same "closed" result that exec() gives for a window already closed.
    done(2);
}

// Esc and the window's close box follow the same path as "&Chiudi", history questions included.
void TAraQueryForm::reject() { ButtonChiudiClick(); }

void TAraQueryForm::RicalcolaLarghezzaCondizione() { ui::ColumnFitter::of(m_grigliaDef)->fit(); }

std::string TAraQueryForm::CampoRispostaCorrente(const std::string &campo) const {
    const RispostaQuery &r = m_motore->TabRispTmp();
    // Throws when the answer is not open, when the field is not one of its columns, or when the
    // current row is out of range; otherwise it gives that cell's text for the current row.
    if (!r.aperta()) throw Error("La risposta della query non è aperta");
    const int c = r.colonna(campo);
    if (c < 0) throw Error("Campo " + campo + " non presente nella risposta della query");
    if (r.rigaCorrente < 0 || r.rigaCorrente >= r.numeroRighe()) throw Error("La risposta della query è vuota");
    return r.testo(r.rigaCorrente, c);
}

} // namespace bpx::query
