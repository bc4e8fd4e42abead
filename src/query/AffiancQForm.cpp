// The side-by-side dialog. QATMP1.DB lists the tables of the query's first block (the source, then each
// added table) with the table that replaces each in the new block; QATMP2.DB the shown fields that can
// be common. A further block keeps the first block's common fields and stitch.
#include "query/AffiancQForm.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "query/GrigliaSemplice.h"
#include "query/RQueryForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bpx::query {

using tables::FieldDef;
using tables::FieldType;
using tables::Table;
using tables::Value;

namespace {

tables::TableDef DefinizioneQaTmp1() {
    tables::TableDef d;
    d.fields = {{"NomeTabella", FieldType::String, 12, false}, {"Lettera", FieldType::String, 1, false},
                {"PercorsoTabella", FieldType::String, 255, false}};
    return d;
}

tables::TableDef DefinizioneQaTmp2() {
    tables::TableDef d;
    d.fields = {{"NomeCampo", FieldType::String, 27, false}, {"Selezione", FieldType::SmallInt, 0, false}};
    return d;
}

// The rows of the first block: up to and including its lock row.
size_t FinePrimoBlocco(const Definizione &righe) {
    // Returns the index of the first Blocco row itself, so callers loop i < fine for the rows
    // before it and take fine + 1 to include it; with no Blocco row the size comes back and every
    // row counts as the first block.
    for (size_t i = 0; i < righe.size(); ++i)
        if (righe[i].tipo(TipoRiga::Blocco)) return i;
    return righe.size();
}

// Only an exact match with one of the three kModi texts makes a Blocco row's condition a stitch; a
// Blocco row holding anything else ends a block that is not side by side.
bool ModoAffiancamento(const std::string &testo) {
    return testo == TAffiancQForm::kModi[0] || testo == TAffiancQForm::kModi[1] || testo == TAffiancQForm::kModi[2];
}

// Folder key for comparisons: separators as normalizePath gives them, trailing separators dropped
// (a lone one kept) and upper case, so two spellings of one folder compare equal.
std::string Normale(const std::string &dir) {
    std::string d = normalizePath(dir);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return upper(d);
}

} // namespace

// The last block runs from just after the previous Blocco row up to the last Blocco row, the
// layout AggiornaEChiudiClick writes; chain rows after it are kept aside and put back at the end.
bool EliminaUltimaQueryAffiancata(Table &definizione) {
    Definizione righe = LeggiDefinizione(definizione);
    // Index of the last Blocco row, scanning backwards; the size when there is none.
    auto ultimo7 = [&]() {
        for (size_t i = righe.size(); i-- > 0;)
            if (righe[i].tipo(TipoRiga::Blocco)) return i;
        return righe.size();
    };
    size_t fine = ultimo7();
    // No Blocco row at all: nothing is rewritten.
    if (fine == righe.size()) return false;
    // a chain row after the last block stays where it is
    std::vector<RigaDefinizione> catena;
    for (size_t i = fine + 1; i < righe.size(); ++i)
        if (righe[i].tipo(TipoRiga::Catena) && righe[i].nome == kQuerySuccessiva) catena.push_back(righe[i]);
    // Erasing from the last Blocco row on, then popping back to the previous Blocco row, drops
    // exactly the rows of the last block; the earlier Blocco row stays as the end of the block
    // before.
    righe.erase(righe.begin() + static_cast<long>(fine), righe.end());
    while (!righe.empty() && !righe.back().tipo(TipoRiga::Blocco)) righe.pop_back();
    righe.insert(righe.end(), catena.begin(), catena.end());
    // The Blocco row that now ends the definition decides: a stitch mode in its condition means
    // another side-by-side block remains.
    bool ancora = false;
    for (size_t i = righe.size(); i-- > 0;)
        if (righe[i].tipo(TipoRiga::Blocco)) {
            ancora = ModoAffiancamento(righe[i].condizione);
            break;
        }
    if (!ancora)
        for (RigaDefinizione &r : righe)
            if (r.tipo(TipoRiga::CampoComune)) r.mostra = static_cast<int>(TipoRiga::CampoMostrato);
    // The rewritten rows replace the whole stored definition.
    ScriviDefinizione(definizione, righe);
    return ancora;
}

// The two work tables live in their own folders under the temporary root; affiancata is the
// caller's flag, read here to lock the choices and set to true when a block is written.
TAffiancQForm::TAffiancQForm(QWidget *parent, const AmbienteQuery &ambiente, const SorgenteQuery &sorgente,
                             Table &definizione, bool &affiancata)
    : DialogoQuery(parent), m_ambiente(ambiente), m_definizione(definizione), m_affiancata(affiancata),
      m_qaTmp1(joinPath(ambiente.tabTempDir, "ARAQSTO\\QATMP1"), "QATMP1.DB", DefinizioneQaTmp1()),
      m_qaTmp2(joinPath(ambiente.tabTempDir, "ARAQSTO\\QATMP2"), "QATMP2.DB", DefinizioneQaTmp2()) {
    setObjectName("AffiancQForm");
    setWindowTitle(QString::fromStdString("Elaborazione Affiancamento Query - Ditta: " + ambiente.ditta));
    auto *layout = new QVBoxLayout(this);
    auto *griglie = new QHBoxLayout;
    auto *sinistra = new QVBoxLayout;
    sinistra->addWidget(new QLabel("TABELLE QUERY:", this));
    m_grigliaTabelle = new GrigliaSemplice(this, "DBGridTabelle", {"NomeTabella", "L", "PercorsoTabella"});
    // On the tables grid the toggle action opens the file chooser for that row rather than
    // flipping a value.
    m_grigliaTabelle->scambia = [this](int r) { ScegliTabellaClick(r); };
    sinistra->addWidget(m_grigliaTabelle, 1);
    auto *destra = new QVBoxLayout;
    destra->addWidget(new QLabel("CAMPI COMUNI:", this));
    m_grigliaCampi = new GrigliaSemplice(this, "DBGridCampi", {"NomeCampo", "S"});
    m_grigliaCampi->scambia = [this](int r) { ScambiaCampo(r); };
    destra->addWidget(m_grigliaCampi, 1);
    griglie->addLayout(sinistra, 3);
    griglie->addLayout(destra, 2);
    layout->addLayout(griglie, 1);
    m_gruppoModo = new QGroupBox("Modalità di affiancamento", this);
    m_gruppoModo->setObjectName("RadioGroupModo");
    auto *modi = new QHBoxLayout(m_gruppoModo);
    m_modo = new QButtonGroup(this);
    // Button ids 0 to 2 follow the order of kModi, so checkedId indexes kModi directly when the
    // block is written.
    int id = 0;
    for (const char *voce : {"Cuci con buchi", "Cuci senza buchi", "Appendi"}) {
        auto *r = new QRadioButton(voce, m_gruppoModo);
        m_modo->addButton(r, id++);
        modi->addWidget(r);
    }
    // The first stitch is the default for a query not yet side by side.
    m_modo->button(0)->setChecked(true);
    layout->addWidget(m_gruppoModo);
    layout->addWidget(new QLabel("F3: seleziona campo comune   F4: scegli tabella sostituente", this));
    m_legendaF5 = new QLabel("F5: Selezione query che genera tabella \nsostituente", this);
    m_legendaF5->setObjectName("LabelF5");
    // Hidden until setCollegamento is given a nonzero code.
    m_legendaF5->setVisible(false);
    layout->addWidget(m_legendaF5);
    // F4 and F5 act on the grid's current row; returning false leaves any other key unhandled by
    // this handler.
    m_grigliaTabelle->altroTasto = [this](int tasto) {
        if (tasto == Qt::Key_F4) ScegliTabellaClick(m_grigliaTabelle->currentRow());
        else if (tasto == Qt::Key_F5) TastoF5(m_grigliaTabelle->currentRow());
        else if (tasto == Qt::Key_F1) HelpClick();
        else return false;
        return true;
    };
    auto *fondo = new QHBoxLayout;
    auto *help = new QPushButton("F1: Help tipo cuci ", this);
    help->setObjectName("ButtonHelp");
    auto *aggiorna = new QPushButton("&Aggiorna e chiudi", this);
    aggiorna->setObjectName("ButtonAggiorna");
    auto *annulla = new QPushButton("Annulla e ch&iudi", this);
    annulla->setObjectName("ButtonAnnulla");
    for (QPushButton *b : {help, aggiorna, annulla}) {
        b->setAutoDefault(false);
        fondo->addWidget(b);
    }
    layout->addLayout(fondo);
    connect(help, &QPushButton::clicked, this, [this] { HelpClick(); });
    connect(aggiorna, &QPushButton::clicked, this, [this] { AggiornaEChiudiClick(); });
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
    resize(640, 420);

    // The source table is the first entry, with an empty letter and its folder as Relativa gives
    // it plus a trailing backslash: a directory C:/DITTA/ARCH under the data directory C:/DITTA
    // becomes ARCH\.
    const Definizione righe = LeggiDefinizione(m_definizione);
    const size_t fine = FinePrimoBlocco(righe);
    m_tabelle.push_back({sorgente.file, "", Relativa(sorgente.directory) + "\\"});
    for (size_t i = 0; i < fine; ++i) {
        const RigaDefinizione &r = righe[i];
        // An added table's row reads like CLIENTI.DB = B: dropping the last four characters and
        // trimming gives CLIENTI.DB, the last character is the letter, and the condition holds its
        // folder; the size test keeps substr in range. Other shown rows before the Blocco row are
        // candidates, preselected when already common.
        if (r.tipo(TipoRiga::TabellaAggiunta) && r.nome.size() > 4)
            m_tabelle.push_back({trim(r.nome.substr(0, r.nome.size() - 4)), r.nome.substr(r.nome.size() - 1), r.condizione});
        else if (r.mostrato())
            m_campi.emplace_back(r.nome, r.tipo(TipoRiga::CampoComune) ? 1 : 0);
    }
    // The stitch is looked for in the last row's condition, or in the row before it when the last
    // is a chain row; the group and the field grid are then disabled, which also makes
    // ScambiaCampo and ScegliModo do nothing.
    if (m_affiancata && !righe.empty()) {
        // every block shares the first block's common fields and stitch
        for (int m = 0; m < 3; ++m)
            if (righe.back().condizione == kModi[m] || (righe.back().tipo(TipoRiga::Catena) && righe.size() > 1 &&
                                                        righe[righe.size() - 2].condizione == kModi[m]))
                m_modo->button(m)->setChecked(true);
        m_gruppoModo->setEnabled(false);
        m_grigliaCampi->setEnabled(false);
    }
    Mostra();
}

// m_tabelle and m_campi hold the dialog's state; each change calls this to rewrite both work
// tables in full and refill the grids from them.
void TAffiancQForm::Mostra() {
    std::vector<std::vector<Value>> righe1, righe2;
    std::vector<std::vector<std::string>> testi1, testi2;
    for (const Tabella &t : m_tabelle) {
        righe1.push_back({Value(t.nome), Value(t.lettera), Value(t.percorso)});
        testi1.push_back({t.nome, t.lettera, t.percorso});
    }
    for (const auto &[nome, s] : m_campi) {
        righe2.push_back({Value(nome), Value(static_cast<long long>(s))});
        testi2.push_back({nome, std::to_string(s)});
    }
    m_qaTmp1.Riscrivi(righe1);
    m_qaTmp2.Riscrivi(righe2);
    m_grigliaTabelle->Mostra(testi1);
    // Chosen common fields are drawn in blue; the others get an empty QColor.
    m_grigliaCampi->Mostra(testi2, [this](int r) { return m_campi[static_cast<size_t>(r)].second == 1 ? QColor(0x3A, 0x6E, 0xA5) : QColor(); });
}

// A table's folder as stored: under the data directory relative to it, under the temporary root as
// "##" + the rest, else absolute.
std::string TAffiancQForm::Relativa(const std::string &directory) const {
    // The starts-with test plus the check that the next character is a separator keeps C:/DITTA2
    // from matching C:/DITTA; the data directory is tried before the temporary root.
    const std::string d = Normale(directory);
    for (const auto &[base, prefisso] : {std::pair{Normale(m_ambiente.lavoroDir), std::string()},
                                         std::pair{Normale(m_ambiente.tabTempDir), std::string("##")}}) {
        if (base.empty() || d.rfind(base, 0) != 0 || (d.size() > base.size() && d[base.size()] != '/')) continue;
        // The rest is cut from the path with its own case, not from the upper-cased key: with
        // temporary root T:/TMP, t:/tmp/Copia/ gives ##Copia, and the root itself gives ## alone.
        std::string resto = d.size() > base.size() ? normalizePath(directory).substr(base.size() + 1) : std::string();
        while (!resto.empty() && resto.back() == '/') resto.pop_back();
        std::replace(resto.begin(), resto.end(), '/', '\\');
        return prefisso + resto;
    }
    // A folder under neither root is returned unchanged, as an absolute path.
    return directory;
}

// Turns a stored folder into the one to open, through DirectoryTabella with this dialog's
// environment.
std::string TAffiancQForm::Cartella(const std::string &percorso) const { return DirectoryTabella(m_ambiente, percorso); }

void TAffiancQForm::ScambiaCampo(int riga) {
    // Ignored while the field grid is disabled, that is for a query already side by side.
    if (!m_grigliaCampi->isEnabled() || riga < 0 || riga >= static_cast<int>(m_campi.size())) return;
    int &s = m_campi[static_cast<size_t>(riga)].second;
    // Selezione only ever holds 0 or 1 here.
    s = s == 1 ? 0 : 1;
    Mostra();
}

void TAffiancQForm::ScegliModo(int modo) {
    // Ignored when the group is disabled or the index is outside 0 to 2.
    if (m_gruppoModo->isEnabled() && modo >= 0 && modo < 3) m_modo->button(modo)->setChecked(true);
}

void TAffiancQForm::ScegliTabellaClick(int riga) {
    if (riga < 0 || riga >= static_cast<int>(m_tabelle.size())) return;
    // The chooser opens in the folder of the table now in that row.
    const std::optional<std::string> scelto =
        ui::chooseOpenFile("Tabella sostituente", "*.DB", Cartella(m_tabelle[static_cast<size_t>(riga)].percorso));
    if (scelto) SostituisciTabella(riga, *scelto);
}

bool TAffiancQForm::SostituisciTabella(int riga, const std::string &percorso) {
    Tabella &t = m_tabelle[static_cast<size_t>(riga)];
    const size_t taglio = percorso.find_last_of("/\\");
    const std::string file = taglio == std::string::npos ? percorso : percorso.substr(taglio + 1);
    const std::string dir = taglio == std::string::npos ? std::string() : percorso.substr(0, taglio);
    // An empty or bare pattern name is refused without a message.
    if (file.empty() || file == "*.db") return false;
    // Picking the very table the row already holds, same name ignoring case in the same folder, is
    // refused.
    if (equalsIgnoringCase(file, t.nome) && Normale(dir) == Normale(Cartella(t.percorso))) {
        ui::showWarning(kStessaTabella);
        return false;
    }
    bool compatibili = false;
    // Compatible means the same count of fields with the same names ignoring case, types and
    // sizes; a table that cannot be opened counts as incompatible. Sizes must match here, whereas
    // ConfrontaTracciati asks.
    try {
        const std::vector<FieldDef> a = Table(Cartella(t.percorso), t.nome).definition().fields;
        const std::vector<FieldDef> b = Table(dir, file).definition().fields;
        compatibili = a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const FieldDef &x, const FieldDef &y) {
                          return equalsIgnoringCase(x.name, y.name) && x.type == y.type && x.size == y.size;
                      });
    } catch (const std::exception &) {
        compatibili = false;
    }
    if (!compatibili) {
        ui::showWarning(kNonCompatibile);
        return false;
    }
    // The row's letter is kept; only the file and its stored folder change.
    t.nome = file;
    t.percorso = Relativa(dir);
    Mostra();
    return true;
}

bool TAffiancQForm::AggiornaEChiudiClick() {
    // At least one common field is needed before anything is written.
    if (std::none_of(m_campi.begin(), m_campi.end(), [](const auto &c) { return c.second == 1; })) {
        ui::showWarning(kSelezionareComune);
        return false;
    }
    Definizione righe = LeggiDefinizione(m_definizione);
    const size_t fine = FinePrimoBlocco(righe);
    // The first block's shown rows named as chosen candidates become CampoComune before the first
    // block is copied, so the new block inherits the marks.
    for (size_t i = 0; i < fine && i < righe.size(); ++i)
        for (const auto &[nome, s] : m_campi)
            if (s == 1 && righe[i].nome == nome && righe[i].mostrato()) righe[i].mostra = static_cast<int>(TipoRiga::CampoComune);
    // the new block goes before a chain row that ends the definition
    std::vector<RigaDefinizione> catena;
    // Chain rows ending the definition are lifted off, kept in order by inserting at the front,
    // and appended again after the new block.
    while (!righe.empty() && righe.back().tipo(TipoRiga::Catena) && righe.back().nome == kQuerySuccessiva) {
        catena.insert(catena.begin(), righe.back());
        righe.pop_back();
    }
    // The first block with its Blocco row; with no Blocco row, every remaining row.
    const Definizione primo(righe.begin(), righe.begin() + static_cast<long>(std::min(fine + 1, righe.size())));
    auto aggiungi = [&](std::string nome, int mostra, std::string condizione) {
        // New rows are numbered on from the last row's number, from 1 in an empty definition: a
        // definition ending at row 12 gives the new block 13, 14 and so on.
        righe.push_back({righe.empty() ? 1 : righe.back().numero + 1, std::move(nome), mostra, std::move(condizione)});
    };
    // The new block opens with the table replacing the source, written as an added-table row with
    // its stored folder and no letter.
    aggiungi(m_tabelle[0].nome, static_cast<int>(TipoRiga::TabellaAggiunta), m_tabelle[0].percorso);
    size_t prossima = 1;
    for (const RigaDefinizione &r : primo) {
        // Added tables are replaced in order, each keeping its letter; an added-table row left
        // with no entry in m_tabelle falls to the last branch and is copied unchanged.
        if (r.tipo(TipoRiga::TabellaAggiunta) && prossima < m_tabelle.size()) {
            const Tabella &t = m_tabelle[prossima++];
            aggiungi(t.nome + " = " + t.lettera, r.mostra, t.percorso);
        } else if (r.tipo(TipoRiga::Blocco)) {
            // The Blocco row closing the new block carries the chosen stitch; with no button
            // checked, checkedId is -1 and kModi[0] is used.
            aggiungi(r.nome, r.mostra, kModi[std::max(m_modo->checkedId(), 0)]);
            break;
        } else if (!r.tipo(TipoRiga::Catena)) {
            aggiungi(r.nome, r.mostra, r.condizione);
        }
    }
    for (RigaDefinizione &c : catena) aggiungi(c.nome, c.mostra, c.condizione);
    ScriviDefinizione(m_definizione, righe);
    // The caller's flag is set before Conferma closes the dialog.
    m_affiancata = true;
    Conferma();
    return true;
}

// Fields are compared in order and the first mismatch stops the check; a different count returns
// false without asking.
bool ConfrontaTracciati(const std::vector<FieldDef> &a, const std::vector<FieldDef> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!equalsIgnoringCase(a[i].name, b[i].name) || a[i].type != b[i].type) return false;
        // Each field of another size asks separately; any answer but Ok refuses the whole
        // comparison.
        if (a[i].size != b[i].size &&
            ui::messageBox("Attenzione: il campo: " + a[i].name + " compare con lunghezze differenti; proseguo?",
                           ui::BoxKind::Confirmation, ui::Buttons::OkCancel) != ui::Answer::Ok)
            return false;
    }
    return true;
}

void TAffiancQForm::setCollegamento(TFunzQuerForm *motore, double codice2) {
    m_motore = motore;
    m_codice2 = codice2;
    m_legendaF5->setVisible(codice2 != 0);
}

void TAffiancQForm::TastoF5(int riga) {
    // F5 works only on row 0, the main table, and only once setCollegamento gave both an engine
    // and a nonzero code.
    if (riga != 0 || m_codice2 == 0 || !m_motore) return;
    TRQueryForm scelta(this, m_ambiente.ditta, m_ambiente.lavoroDir);
    scelta.exec();
    if (scelta.scelta()) ScegliQueryCollegata(*scelta.scelta());
}

bool TAffiancQForm::ScegliQueryCollegata(const VoceCatalogo &voce) {
    // The query the window started from cannot be linked to itself.
    if (voce.codice == m_codice2) {
        ui::showWarning(kQueryDiPartenza);
        return false;
    }
    if (!m_motore) return false;
    std::optional<SorgenteQuery> collegata;
    try {
        // An exception is shown and leaves collegata empty, so the generic error below is shown as
        // well.
        collegata = m_motore->RispostaCollegata(voce.codice);
    } catch (const std::exception &e) {
        ui::showError(e.what());
    }
    if (!collegata) {
        ui::showError(TFunzQuerForm::kErroreCollegate);
        return false;
    }
    Tabella &t = m_tabelle[0];
    bool compatibili = false;
    try {
        // The linked answer is checked against the table now in row 0 through ConfrontaTracciati,
        // so fields of other sizes ask the user.
        compatibili = ConfrontaTracciati(Table(Cartella(t.percorso), t.nome).definition().fields,
                                         Table(collegata->directory, collegata->file).definition().fields);
    } catch (const std::exception &) {
        compatibili = false;
    }
    if (!compatibili) {
        ui::showWarning(kCollegataNonCompatibile);
        return false;
    }
    // Row 0 then holds a fixed name and, as its folder text, the first four characters of the
    // answer's file, a space and the catalogue title: answer file ABCD01.DB with title Vendite
    // gives ABCD Vendite.
    t.nome = "XXXXXXXX.XXX";
    t.percorso = collegata->file.substr(0, 4) + " " + voce.titolo;
    Mostra();
    return true;
}

void TAffiancQForm::HelpClick() {
    // Modal: the dialog waits until the help is closed.
    THelpCuciForm help(this);
    help.exec();
}

THelpCuciForm::THelpCuciForm(QWidget *parent) : QDialog(parent) {
    setObjectName("HelpCuciForm");
    setWindowTitle("Help Tipo Cuci");
    auto *layout = new QVBoxLayout(this);
    auto *testo = new QPlainTextEdit(this);
    testo->setObjectName("MemoHelp");
    testo->setReadOnly(true);
    // Fixed sample of two answers stitched on NOME, showing how the two stitches treat rows found
    // in only one answer.
    testo->setPlainText("Q1:                 Q2:\n"
                        "NOME   VALORE       NOME   VALORE\n"
                        "ROSSI  10           ROSSI  30\n"
                        "BIANCHI 20          VERDI  40\n\n"
                        "CAMPO COMUNE = NOME\n\n"
                        "Cuci senza buchi (le righe di Q1):\n"
                        "NOME    VALORE  VALORE\n"
                        "ROSSI   10      30\n"
                        "BIANCHI 20\n\n"
                        "Cuci con buchi (le righe di Q1 e di Q2):\n"
                        "NOME    VALORE  VALORE\n"
                        "ROSSI   10      30\n"
                        "BIANCHI 20\n"
                        "VERDI           40\n");
    layout->addWidget(testo, 1);
    auto *chiudi = new QPushButton("Ch&iudi", this);
    chiudi->setObjectName("ButtonChiudi");
    connect(chiudi, &QPushButton::clicked, this, [this] { accept(); });
    layout->addWidget(chiudi);
    resize(420, 360);
}

} // namespace bpx::query
