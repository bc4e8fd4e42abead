// The visible-fields dialog. CVTMP1.DB lists the query's tables, CVTMP2.DB the fields of the chosen ones
// with their Selezione, INTTMP2.DB the rebuilt definition that then replaces INTTMP.DB.
#include "query/CampiVisForm.h"
#include "query/DialoghiQuery.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "query/GrigliaSemplice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bpx::query {

using tables::FieldType;
using tables::Table;
using tables::Value;

namespace {

// CVTMP1 layout: one row per query table, with its name, directory, letter and a 0/1 selection.
tables::TableDef DefinizioneCvTmp1() {
    tables::TableDef d;
    d.fields = {{"NomeTabella", FieldType::String, 12, false}, {"PercorsoTabella", FieldType::String, 255, false},
                {"Lettera", FieldType::String, 1, false}, {"Selezione", FieldType::SmallInt, 0, false}};
    return d;
}

// CVTMP2 layout: one row per table heading or field, with its selection code.
tables::TableDef DefinizioneCvTmp2() {
    tables::TableDef d;
    d.fields = {{"NomeCampo", FieldType::String, 27, false}, {"Selezione", FieldType::SmallInt, 0, false}};
    return d;
}

const QColor kBackground(0x3A, 0x6E, 0xA5);

// A table "ORDINI" with letter "O" gives "ORDINI = O", and the main table gives its name alone.
// AggiornaEChiudiClick matches added-table rows by this exact text.
std::string NomeIntestazione(const TCampiVisForm::Tabella &t) { return t.lettera.empty() ? t.nome : t.nome + " = " + t.lettera; }

} // namespace

// The definition is read once into m_righe. Every later step works on that copy until
// AggiornaEChiudiClick writes it back.
TCampiVisForm::TCampiVisForm(QWidget *parent, const AmbienteQuery &ambiente, const SorgenteQuery &tabella,
                             Table &definizione)
    : DialogoQuery(parent), m_ambiente(ambiente), m_definizione(definizione), m_righe(LeggiDefinizione(definizione)),
      m_cvTmp1(joinPath(ambiente.tabTempDir, "ARAQSTO\\CVTMP1"), "CVTMP1.DB", DefinizioneCvTmp1()),
      m_cvTmp2(joinPath(ambiente.tabTempDir, "ARAQSTO\\CVTMP2"), "CVTMP2.DB", DefinizioneCvTmp2()),
      m_intTmp2(joinPath(ambiente.tabTempDir, "ARAQSTO\\INTTMP2"), "INTTMP2.DB", DefinizioneIntTmp()) {
    setObjectName("CampiVisForm");
    setWindowTitle(QString::fromStdString("Elaborazione Campi Visibili - Ditta: " + ambiente.ditta));
    auto *layout = new QHBoxLayout(this);
    auto *sinistra = new QVBoxLayout;
    sinistra->addWidget(new QLabel("TABELLE QUERY:", this));
    m_grigliaTabelle = new GrigliaSemplice(this, "DBGridTabelle", {"NomeTabella", "L", "S"});
    m_grigliaTabelle->scambia = [this](int r) { ScambiaTabella(r); };
    sinistra->addWidget(m_grigliaTabelle, 1);
    m_mostraCampi = Pulsante(this, "ButtonMostraCampi", "&Mostra campi");
    auto *chiudi = Pulsante(this, "ButtonChiudi", "Ch&iudi");
    sinistra->addWidget(m_mostraCampi);
    sinistra->addWidget(chiudi);
    layout->addLayout(sinistra);

    m_parteCampi = new QWidget(this);
    m_parteCampi->setObjectName("PanelCampi");
    auto *destra = new QVBoxLayout(m_parteCampi);
    destra->addWidget(new QLabel("CAMPI TABELLE SELEZIONATE:", m_parteCampi));
    m_grigliaCampi = new GrigliaSemplice(m_parteCampi, "DBGridCampi", {"NomeCampo", "S"});
    m_grigliaCampi->scambia = [this](int r) { ScambiaCampo(r); };
    destra->addWidget(m_grigliaCampi, 1);
    auto *pulsanti = new QHBoxLayout;
    auto *visibili = Pulsante(m_parteCampi, "ButtonTuttoVisibile", "Rendi tutto vis.");
    auto *invisibili = Pulsante(m_parteCampi, "ButtonTuttoInvisibile", "Rendi tutto invis.");
    auto *aggiorna = Pulsante(m_parteCampi, "ButtonAggiorna", "Aggiorna e chiudi");
    auto *annulla = Pulsante(m_parteCampi, "ButtonAnnulla", "Annulla e chiudi");
    for (QPushButton *b : {visibili, invisibili, aggiorna, annulla}) pulsanti->addWidget(b);
    destra->addLayout(pulsanti);
    layout->addWidget(m_parteCampi, 2);
    m_parteCampi->setVisible(false);
    resize(250, 300);

    connect(m_mostraCampi, &QPushButton::clicked, this, [this] { MostraCampiClick(); });
    connect(chiudi, &QPushButton::clicked, this, [this] { reject(); });
    connect(annulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(visibili, &QPushButton::clicked, this, [this] { RendiTutto(Nessuna, Presente); });
    connect(invisibili, &QPushButton::clicked, this, [this] { RendiTutto(Presente, Nessuna); });
    connect(aggiorna, &QPushButton::clicked, this, [this] { AggiornaEChiudiClick(); });

    // Entry 0 is the query's own table, with no letter. An added-table row "ORDINI = O" gives the
    // name "ORDINI" and the letter "O", taken as the last character of the row's name. Its
    // directory comes from Condizione.
    m_tabelle.push_back({tabella.file, tabella.directory, "", 0});
    for (const RigaDefinizione &r : m_righe) {
        if (!r.tipo(TipoRiga::TabellaAggiunta)) continue;
        const size_t uguale = r.nome.find('=');
        const std::string nome = trim(r.nome.substr(0, uguale == std::string::npos ? r.nome.size() : uguale));
        m_tabelle.push_back({nome, DirectoryTabella(m_ambiente, r.condizione), r.nome.substr(r.nome.size() - 1), 0});
    }
    MostraTabelle();
}

// CVTMP1 is rewritten in full on every redraw, and selected tables are shaded.
void TCampiVisForm::MostraTabelle() {
    std::vector<std::vector<Value>> righe;
    std::vector<std::vector<std::string>> testi;
    for (const Tabella &t : m_tabelle) {
        righe.push_back({Value(t.nome), Value(t.percorso), Value(t.lettera), Value(static_cast<long long>(t.selezione))});
        testi.push_back({t.nome, t.lettera, std::to_string(t.selezione)});
    }
    m_cvTmp1.Riscrivi(righe);
    m_grigliaTabelle->Mostra(testi, [this](int r) { return m_tabelle[static_cast<size_t>(r)].selezione == 1 ? kBackground : QColor(); });
}

// CVTMP2 is rewritten in full on every redraw. Headings show red, Presente fields kBackground,
// Obbligatoria fields green, and Nessuna fields no colour.
void TCampiVisForm::MostraCampi() {
    std::vector<std::vector<Value>> righe;
    std::vector<std::vector<std::string>> testi;
    for (const Campo &c : m_campi) {
        righe.push_back({Value(c.nome), Value(static_cast<long long>(c.selezione))});
        testi.push_back({c.nome, std::to_string(c.selezione)});
    }
    m_cvTmp2.Riscrivi(righe);
    m_grigliaCampi->Mostra(testi, [this](int r) {
        switch (m_campi[static_cast<size_t>(r)].selezione) {
        case Intestazione: return QColor(Qt::red);
        case Presente: return kBackground;
        case Obbligatoria: return QColor(Qt::green);   // clLime
        default: return QColor();
        }
    });
}

// Toggles between 0 and 1. Clicks are ignored once the grid is disabled by MostraCampiClick or
// when the row is out of range.
void TCampiVisForm::ScambiaTabella(int riga) {
    if (!m_grigliaTabelle->isEnabled() || riga < 0 || riga >= static_cast<int>(m_tabelle.size())) return;
    int &s = m_tabelle[static_cast<size_t>(riga)].selezione;
    s = s == 1 ? 0 : 1;
    MostraTabelle();
}

// Needs at least one selected table, then freezes the table choice. Each selected table adds a
// heading and then its fields, qualified by letter as in "O.DATA". A field that matches a non-link
// row is Obbligatoria if that row is shown or has a condition, and Presente otherwise. A table
// whose structure can't be read contributes only its heading.
bool TCampiVisForm::MostraCampiClick() {
    if (std::none_of(m_tabelle.begin(), m_tabelle.end(), [](const Tabella &t) { return t.selezione == 1; })) {
        ui::showWarning(kSelezionareTabella);
        return false;
    }
    resize(640, 480);
    m_grigliaTabelle->setEnabled(false);
    m_mostraCampi->setEnabled(false);
    m_campi.clear();
    for (size_t i = 0; i < m_tabelle.size(); ++i) {
        const Tabella &t = m_tabelle[i];
        if (t.selezione != 1) continue;
        m_campi.push_back({NomeIntestazione(t), Intestazione, i});
        std::vector<tables::FieldDef> campi;
        try {
            campi = Table(t.percorso, t.nome).definition().fields;
        } catch (const std::exception &e) {
            ui::showError(e.what());
        }
        for (const tables::FieldDef &f : campi) {
            const std::string nome = t.lettera.empty() ? f.name : t.lettera + "." + f.name;
            int selezione = Nessuna;
            for (const RigaDefinizione &r : m_righe) {
                if (r.tipo(TipoRiga::Collegamento) || !equalsIgnoringCase(r.nome, nome)) continue;
                selezione = r.mostrato() || !r.condizione.empty() ? Obbligatoria : Presente;
                break;
            }
            m_campi.push_back({nome, selezione, i});
        }
    }
    MostraCampi();
    m_parteCampi->setVisible(true);
    return true;
}

// Only Nessuna and Presente toggle; headings and Obbligatoria fields stay fixed.
void TCampiVisForm::ScambiaCampo(int riga) {
    if (riga < 0 || riga >= static_cast<int>(m_campi.size())) return;
    int &s = m_campi[static_cast<size_t>(riga)].selezione;
    if (s == Nessuna) s = Presente;
    else if (s == Presente) s = Nessuna;
    MostraCampi();
}

// Moves only the fields whose code is da, so the two buttons never touch headings or Obbligatoria
// fields.
void TCampiVisForm::RendiTutto(int da, int a) {
    for (Campo &c : m_campi)
        if (c.selezione == da) c.selezione = a;
    MostraCampi();
}

void TCampiVisForm::AggiornaEChiudiClick() {
    Definizione nuove;
    auto aggiungi = [&](const RigaDefinizione &r) { nuove.push_back({0, r.nome, r.mostra, r.condizione}); };
    // the field rows of a selected table as the field grid says, in the table's field order
    auto campiDa = [&](size_t tabella) {
        for (const Campo &c : m_campi) {
            if (c.tabella != tabella || c.selezione == Intestazione || c.selezione == Nessuna) continue;
            // A Presente field becomes a new row with mostra 0 and no condition. An Obbligatoria
            // field copies mostra and Condizione from the first non-link row with the same name.
            RigaDefinizione riga{0, c.nome, 0, ""};
            if (c.selezione == Obbligatoria)
                for (const RigaDefinizione &r : m_righe)
                    if (!r.tipo(TipoRiga::Collegamento) && equalsIgnoringCase(r.nome, c.nome)) {
                        riga.mostra = r.mostra;
                        riga.condizione = r.condizione;
                        break;
                    }
            aggiungi(riga);
        }
    };
    // The rows before the first added-table row form the main table's section. With no added table
    // that is every row.
    size_t primaTestata = m_righe.size();
    for (size_t i = 0; i < m_righe.size(); ++i)
        if (m_righe[i].tipo(TipoRiga::TabellaAggiunta)) {
            primaTestata = i;
            break;
        }
    if (m_tabelle[0].selezione == 1) campiDa(0);
    else
        for (size_t i = 0; i < primaTestata; ++i) aggiungi(m_righe[i]);
    for (size_t t = 1; t < m_tabelle.size(); ++t) {
        const std::string testata = NomeIntestazione(m_tabelle[t]);
        // A table whose heading row isn't found is left out. Otherwise its heading row and the
        // link rows right after it are always copied. Its field rows then come from the grid when
        // the table is selected, or are copied unchanged up to the next heading when it is not.
        size_t i = 0;
        while (i < m_righe.size() && !(m_righe[i].tipo(TipoRiga::TabellaAggiunta) && m_righe[i].nome == testata)) ++i;
        if (i == m_righe.size()) continue;
        aggiungi(m_righe[i++]);
        while (i < m_righe.size() && m_righe[i].tipo(TipoRiga::Collegamento)) aggiungi(m_righe[i++]);
        if (m_tabelle[t].selezione == 1) campiDa(t);
        else
            for (; i < m_righe.size() && !m_righe[i].tipo(TipoRiga::TabellaAggiunta); ++i) aggiungi(m_righe[i]);
    }
    // The rebuilt rows are renumbered from 1 in order, then written both to INTTMP2 and to the
    // definition before confirming.
    for (size_t n = 0; n < nuove.size(); ++n) nuove[n].numero = static_cast<int>(n) + 1;
    std::vector<std::vector<Value>> righe;
    for (const RigaDefinizione &r : nuove)
        righe.push_back({Value(static_cast<long long>(r.numero)), Value(r.nome), Value(static_cast<long long>(r.mostra)), Value(r.condizione)});
    m_intTmp2.Riscrivi(righe);
    ScriviDefinizione(m_definizione, nuove);
    Conferma();
}

} // namespace bpx::query
