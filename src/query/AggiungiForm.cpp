// The add-table dialog. Its two stages: the table file first (checked against the queried table and the
// tables already added), then the join pairs (QUTMP1.DB) and the fields to bring (QUTMP2.DB).
#include "query/AggiungiForm.h"
#include "query/DialoghiQuery.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "query/GrigliaSemplice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bpx::query {

using tables::FieldDef;
using tables::FieldType;
using tables::Table;
using tables::Value;

namespace {

// Layout of QUTMP1.DB: one row per join pair, the main table's field and the added table's field
// it is matched with.
tables::TableDef DefinizioneQuTmp1() {
    tables::TableDef d;
    d.fields = {{"NomeCampo1", FieldType::String, 27, false}, {"NomeCampo2", FieldType::String, 27, false}};
    return d;
}

// Layout of QUTMP2.DB: each field of the added table and Mostra, 1 when it is to be brought into
// the query.
tables::TableDef DefinizioneQuTmp2() {
    tables::TableDef d;
    d.fields = {{"NomeCampo", FieldType::String, 27, false}, {"Mostra", FieldType::SmallInt, 0, false}};
    return d;
}

// A folder compared as the same place whatever its separators, case and trailing separator.
std::string Cartella(const std::string &dir) {
    std::string d = normalizePath(dir);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return upper(d);
}

} // namespace

// Rows whose name has a dot in second place, such as B.CODICE, belong to an added table; the
// highest of their first characters plus one is the next letter, so rows A.NOME and B.CITTA give
// C, and none gives A.
char ProssimaLettera(const Definizione &righe) {
    char massima = 0;
    for (const RigaDefinizione &r : righe)
        if (r.nome.size() > 1 && r.nome[1] == '.') massima = std::max(massima, r.nome[0]);
    return massima ? static_cast<char>(massima + 1) : 'A';
}

// tabella is the queried table, used to refuse it as its own added table; the work tables live in
// their own folders under the temporary root.
TAggiungiForm::TAggiungiForm(QWidget *parent, const AmbienteQuery &ambiente, const SorgenteQuery &tabella,
                             Table &definizione)
    : DialogoQuery(parent), m_ambiente(ambiente), m_tabella(tabella), m_definizione(definizione),
      m_quTmp1(joinPath(ambiente.tabTempDir, "ARAQSTO\\QUTMP1"), "QUTMP1.DB", DefinizioneQuTmp1()),
      m_quTmp2(joinPath(ambiente.tabTempDir, "ARAQSTO\\QUTMP2"), "QUTMP2.DB", DefinizioneQuTmp2()) {
    setObjectName("AggiungiForm");
    setWindowTitle(QString::fromStdString("Aggiungi tabella - Ditta: " + ambiente.ditta));
    auto *layout = new QVBoxLayout(this);
    auto *riga = new QHBoxLayout;
    auto *scegli = Pulsante(this, "ButtonTabella", "Tabella da aggiungere");
    m_editNome = new QLineEdit(this);
    m_editNome->setObjectName("EditNomeTabella");
    m_editNome->setReadOnly(true);
    m_editDir = new QLineEdit(this);
    m_editDir->setObjectName("EditDirTabella");
    m_editDir->setReadOnly(true);
    auto *chiudi = Pulsante(this, "ButtonChiudi", "Ch&iudi");
    riga->addWidget(scegli);
    riga->addWidget(m_editNome);
    riga->addWidget(m_editDir, 1);
    riga->addWidget(chiudi);
    layout->addLayout(riga);

    m_parteJoin = new QWidget(this);
    m_parteJoin->setObjectName("PanelJoin");
    auto *join = new QVBoxLayout(m_parteJoin);
    join->addWidget(new QLabel("Impostazione Join", m_parteJoin));
    auto *scelte = new QHBoxLayout;
    m_comboPrincipale = new QComboBox(m_parteJoin);
    m_comboPrincipale->setObjectName("ComboCampiPrincipale");
    m_comboCollegata = new QComboBox(m_parteJoin);
    m_comboCollegata->setObjectName("ComboCampiCollegata");
    auto *aggiungi = Pulsante(m_parteJoin, "ButtonAggiungiCollegamento", "Aggiungi alla tabella");
    scelte->addWidget(new QLabel("Campi tabella principale", m_parteJoin));
    scelte->addWidget(m_comboPrincipale, 1);
    scelte->addWidget(new QLabel("Campi tabella collegata", m_parteJoin));
    scelte->addWidget(m_comboCollegata, 1);
    scelte->addWidget(aggiungi);
    join->addLayout(scelte);
    auto *griglie = new QHBoxLayout;
    m_grigliaCoppie = new GrigliaSemplice(m_parteJoin, "DBGridCollegamenti", {"NomeCampo1", "NomeCampo2"});
    m_grigliaCampi = new GrigliaSemplice(m_parteJoin, "DBGridCampi", {"NomeCampo", "M"});
    m_grigliaCampi->scambia = [this](int r) { ScambiaCampo(r); };
    auto *campi = new QVBoxLayout;
    campi->addWidget(new QLabel("Campi da riportare:", m_parteJoin));
    campi->addWidget(m_grigliaCampi, 1);
    griglie->addWidget(m_grigliaCoppie, 1);
    griglie->addLayout(campi, 1);
    join->addLayout(griglie, 1);
    auto *pulsanti = new QHBoxLayout;
    auto *riporta = Pulsante(m_parteJoin, "ButtonRiporta", "&Riporta");
    auto *annulla = Pulsante(m_parteJoin, "ButtonAnnulla", "&Annulla");
    auto *tutti = Pulsante(m_parteJoin, "ButtonSelezionaTutto", "&Seleziona Tutto");
    auto *nessuno = Pulsante(m_parteJoin, "ButtonDeselezionaTutto", "&Deseleziona Tutto");
    for (QPushButton *b : {riporta, annulla, tutti, nessuno}) pulsanti->addWidget(b);
    join->addLayout(pulsanti);
    layout->addWidget(m_parteJoin, 1);

    // The main side of a join offers the definition's hidden and shown field rows, read once here
    // in definition order.
    for (const RigaDefinizione &r : LeggiDefinizione(m_definizione))
        if (r.tipo(TipoRiga::CampoNascosto) || r.tipo(TipoRiga::CampoMostrato)) m_comboPrincipale->addItem(QString::fromStdString(r.nome));

    connect(scegli, &QPushButton::clicked, this, [this] { ButtonTabellaClick(); });
    connect(chiudi, &QPushButton::clicked, this, &DialogoQuery::Annulla);
    connect(aggiungi, &QPushButton::clicked, this, [this] { AggiungiCollegamentoClick(); });
    connect(riporta, &QPushButton::clicked, this, [this] { RiportaClick(); });
    connect(annulla, &QPushButton::clicked, this, [this] { AnnullaClick(); });
    connect(tutti, &QPushButton::clicked, this, [this] { SelezionaTutti(1); });
    connect(nessuno, &QPushButton::clicked, this, [this] { SelezionaTutti(0); });
    // The dialog starts in the first stage, with only the table line visible.
    MostraParteJoin(false);
}

void TAggiungiForm::MostraParteJoin(bool mostra) {
    m_parteJoin->setVisible(mostra);
    // The window shrinks to the table line while the join part is hidden.
    resize(mostra ? 640 : 560, mostra ? 480 : 120);
    if (!mostra) m_editNome->setFocus();
}

std::string TAggiungiForm::DirectoryCompleta(const std::string &dir) const { return DirectoryTabella(m_ambiente, dir); }

void TAggiungiForm::ButtonTabellaClick() {
    // The chooser opens in the data directory.
    const std::optional<std::string> scelto = ui::chooseOpenFile("Tabella da aggiungere", "*.DB", m_ambiente.lavoroDir);
    if (scelto) ImpostaTabella(*scelto);
}

bool TAggiungiForm::ImpostaTabella(const std::string &percorso) {
    const size_t taglio = percorso.find_last_of("/\\");
    const std::string file = taglio == std::string::npos ? percorso : percorso.substr(taglio + 1);
    std::string dir = taglio == std::string::npos ? std::string() : percorso.substr(0, taglio);
    // a folder under the data directory is kept relative to it, so the query follows the company's data
    const std::string base = Cartella(m_ambiente.lavoroDir);
    const std::string cartella = Cartella(dir);
    // A folder under the data directory is cut to the part after it: with data directory C:/DITTA,
    // C:/DITTA/Arch becomes Arch, the directory itself becomes empty, and C:/DITTA2 does not match
    // because the next character must be a separator. Any other folder stays absolute.
    if (!base.empty() && cartella.rfind(base, 0) == 0 && (cartella.size() == base.size() || cartella[base.size()] == '/')) {
        dir = cartella.size() == base.size() ? std::string() : normalizePath(dir).substr(base.size() + 1);
        while (!dir.empty() && dir.back() == '/') dir.pop_back();
        std::replace(dir.begin(), dir.end(), '/', '\\');
    }
    auto rifiuta = [&](const char *messaggio) {
        ui::showWarning(messaggio);
        m_editNome->clear();
        m_editDir->clear();
        MostraParteJoin(false);
        return false;
    };
    // An empty name or the bare pattern leaves the edits and the stage as they were, with no
    // message.
    if (file.empty() || file == "*.db") {
        m_editNome->setFocus();
        return false;
    }
    // The edits are filled before the checks so that a refusal clears what was just shown.
    m_editNome->setText(QString::fromStdString(file));
    m_editDir->setText(QString::fromStdString(dir));
    // Folders are compared after DirectoryCompleta resolves a relative one, so a stored relative
    // folder and its full path count as the same place.
    if (equalsIgnoringCase(file, m_tabella.file) && Cartella(DirectoryCompleta(dir)) == Cartella(m_tabella.directory))
        return rifiuta(kGiaPrincipale);
    for (const RigaDefinizione &r : LeggiDefinizione(m_definizione)) {
        if (!r.tipo(TipoRiga::TabellaAggiunta) || r.nome.size() < 4) continue;
        // An added table's row reads like CLIENTI.DB = B; dropping the last four characters gives
        // CLIENTI.DB, and its condition holds the folder it was added from.
        if (equalsIgnoringCase(r.nome.substr(0, r.nome.size() - 4), file) &&
            Cartella(DirectoryCompleta(r.condizione)) == Cartella(DirectoryCompleta(dir)))
            return rifiuta(kGiaPresente);
    }
    std::vector<FieldDef> campi;
    try {
        const Table t(DirectoryCompleta(dir), file);
        campi = t.definition().fields;
    } catch (const std::exception &e) {
        ui::showError(e.what());
        m_editNome->clear();
        m_editDir->clear();
        return false;
    }
    // A newly set table discards the previous pairs and choices; each of its fields starts not
    // brought, Mostra 0.
    m_comboCollegata->clear();
    m_coppie.clear();
    m_campi.clear();
    for (const FieldDef &f : campi) {
        m_comboCollegata->addItem(QString::fromStdString(f.name));
        m_campi.emplace_back(f.name, 0);
    }
    AggiornaGriglie();
    MostraParteJoin(true);
    return true;
}

// m_coppie and m_campi hold the dialog's state; both work tables are rewritten in full and the
// grids refilled after each change.
void TAggiungiForm::AggiornaGriglie() {
    std::vector<std::vector<Value>> righe1, righe2;
    std::vector<std::vector<std::string>> testi1, testi2;
    for (const auto &[a, b] : m_coppie) {
        righe1.push_back({Value(a), Value(b)});
        testi1.push_back({a, b});
    }
    for (const auto &[nome, mostra] : m_campi) {
        righe2.push_back({Value(nome), Value(static_cast<long long>(mostra))});
        testi2.push_back({nome, std::to_string(mostra)});
    }
    m_quTmp1.Riscrivi(righe1);
    m_quTmp2.Riscrivi(righe2);
    m_grigliaCoppie->Mostra(testi1);
    m_grigliaCampi->Mostra(testi2, [this](int r) {
        return m_campi[static_cast<size_t>(r)].second == 1 ? QColor(0x3A, 0x6E, 0xA5) : QColor();
    });
}

void TAggiungiForm::AggiungiCollegamentoClick() {
    const std::string principale = m_comboPrincipale->currentText().toStdString();
    const std::string collegata = m_comboCollegata->currentText().toStdString();
    // Nothing happens while either combo is empty.
    if (principale.empty() || collegata.empty()) return;
    const std::pair<std::string, std::string> coppia{principale, collegata};
    auto esistente = std::find(m_coppie.begin(), m_coppie.end(), coppia);
    // Adding a pair already listed removes it, so the button toggles a pair.
    if (esistente != m_coppie.end()) m_coppie.erase(esistente);
    else m_coppie.push_back(coppia);
    AggiornaGriglie();
}

void TAggiungiForm::ScambiaCampo(int riga) {
    if (riga < 0 || riga >= static_cast<int>(m_campi.size())) return;
    int &mostra = m_campi[static_cast<size_t>(riga)].second;
    mostra = mostra == 1 ? 0 : 1;
    AggiornaGriglie();
}

void TAggiungiForm::SelezionaTutti(int mostra) {
    for (auto &campo : m_campi) campo.second = mostra;
    AggiornaGriglie();
}

// Pairs and choices are dropped and the first stage shown again; the name and folder edits keep
// their text.
void TAggiungiForm::AnnullaClick() {
    m_coppie.clear();
    m_campi.clear();
    AggiornaGriglie();
    MostraParteJoin(false);
}

bool TAggiungiForm::RiportaClick() {
    // Checked in order: a table, at least one pair, at least one field to bring; the first that
    // fails shows its warning and nothing is written.
    const std::string file = m_editNome->text().toStdString();
    if (file.empty()) {
        ui::showWarning(kScegliereTabella);
        return false;
    }
    if (m_coppie.empty()) {
        ui::showWarning(kCreareCollegamento);
        return false;
    }
    if (std::none_of(m_campi.begin(), m_campi.end(), [](const auto &c) { return c.second == 1; })) {
        ui::showWarning(kScegliereCampo);
        return false;
    }
    Definizione righe = LeggiDefinizione(m_definizione);
    // The letter is taken before any new row is added, from the rows already in the definition.
    const std::string lettera(1, ProssimaLettera(righe));
    auto aggiungi = [&](std::string nome, TipoRiga tipo, std::string condizione) {
        // Numbers continue from the last row's, from 1 in an empty definition.
        righe.push_back({righe.empty() ? 1 : righe.back().numero + 1, std::move(nome), static_cast<int>(tipo), std::move(condizione)});
    };
    // With file CLIENTI.DB, letter B, the pair CODCLI and CODICE and the field RAGSOC, the rows
    // appended at the end are CLIENTI.DB = B with the folder edit's text, B.CODICE with CODCLI as
    // condition, and B.RAGSOC shown: the forms TAffiancQForm reads back.
    aggiungi(file + " = " + lettera, TipoRiga::TabellaAggiunta, m_editDir->text().toStdString());
    for (const auto &[principale, collegata] : m_coppie) aggiungi(lettera + "." + collegata, TipoRiga::Collegamento, principale);
    for (const auto &[nome, mostra] : m_campi)
        if (mostra == 1) aggiungi(lettera + "." + nome, TipoRiga::CampoMostrato, "");
    ScriviDefinizione(m_definizione, righe);
    Conferma();
    return true;
}

} // namespace bpx::query
