// Printing the answer: the text layout (137-character cut, headings, memos in full, totals line) and
// its paging into TESTATT.DB / RIGHET.DB with the 50-line page arithmetic; the print options kept in
// corvale.ini.
#include "QueryFixture.h"

#include "common/IniFile.h"
#include "query/GenTabStForm.h"
#include "query/StampaRisposta.h"
#include "query/TitStForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace bpx {
namespace {

using query::ColonnaStampa;
using query::SorgenteStampa;
using query::TGenTabStForm;
using tables::FieldType;
using tables::Table;

// Fixture for the text-print tests; it adds a reader that turns the RIGHET table of a built print
// into plain pairs that can be compared.
class StampaTest : public test::QueryFixture {
protected:
    // Walks RIGHET from the first record to eof and returns (NumeroPagina, Descrizione) pairs in
    // table order. The cursor is left past the end, so a test that reads fields afterwards must
    // reposition it first, as the r.last() below does.
    static std::vector<std::pair<int, std::string>> Righe(Table &righet) {
        std::vector<std::pair<int, std::string>> v;
        for (righet.first(); !righet.eof(); righet.next())
            v.emplace_back(static_cast<int>(righet.fieldByName("NumeroPagina").asInteger()),
                           righet.fieldByName("Descrizione").asString());
        return v;
    }
};

// A 50-line page with 5 headings and page numbers keeps two closing lines (the dash line and the
// page number), so it holds 50 - 5 - 2 = 43 body lines. The 44 lines therefore fill page 1 and put
// one line on page 2.
TEST_F(StampaTest, PaginaDiCinquantaRighe) {
    const std::array<std::string, 5> intestazioni = {"Titolo", "Note", "", "|Nome|", "------"};
    TGenTabStForm t(intestazioni, true, tempDir, 50);
    for (int i = 1; i <= 44; ++i) t.AggiungiRiga("|" + std::to_string(i) + "|");
    t.TerminaUltimaPagina();
    EXPECT_EQ(t.pagine(), 2);
    EXPECT_EQ(t.testatt().recordCount(), 2);
    const auto righe = Righe(t.righet());
    // 2 pages × 50 rows: the last page is padded to its full length, so the count never depends on
    // how many body lines it holds.
    ASSERT_EQ(righe.size(), 100u);
    // page 1: 5 headings, 43 lines, the "-" line and the page line
    EXPECT_EQ(righe[0], (std::pair<int, std::string>{1, "Titolo"}));
    EXPECT_EQ(righe[4].second, "------");
    EXPECT_EQ(righe[5].second, "|1|");
    EXPECT_EQ(righe[47].second, "|43|");
    EXPECT_EQ(righe[48], (std::pair<int, std::string>{1, "------"}));
    EXPECT_EQ(righe[49], (std::pair<int, std::string>{1, "Pagina N° 1"}));
    // page 2: the headings again, the 44th line, filled with blank column lines up to the page number
    EXPECT_EQ(righe[50], (std::pair<int, std::string>{2, "Titolo"}));
    EXPECT_EQ(righe[55].second, "|44|");
    // The padding line is the column-heading line "|Nome|" with its inner characters turned into
    // spaces. Rows 56 to 97 are the 42 lines that fill 50 - 5 headings - 1 body line - 2 closing
    // lines.
    EXPECT_EQ(righe[56].second, "|    |");
    EXPECT_EQ(righe[97].second, "|    |");
    EXPECT_EQ(righe[98].second, "------");
    EXPECT_EQ(righe[99].second, "Pagina N° 2");
    // numbered from 1 on each page
    Table &r = t.righet();
    r.last();
    // NumeroRiga restarts at 1 on each page, so the last row of page 2 reads 50, not 100.
    EXPECT_EQ(r.fieldByName("NumeroRiga").asInteger(), 50);
}

// Without page numbers no closing lines are kept. A 10-line page with 5 headings takes 5 body
// lines, so the 6 lines split 5 + 1 and the second page is padded from the "|A|" template.
TEST_F(StampaTest, SenzaNumeriDiPagina) {
    TGenTabStForm t({"T", "N", "", "|A|", "---"}, false, tempDir, 10);
    for (int i = 0; i < 6; ++i) t.AggiungiRiga("|x|");
    t.TerminaUltimaPagina();
    const auto righe = Righe(t.righet());
    ASSERT_EQ(righe.size(), 20u);   // 5 + 5 on page 1, 5 + 1 + 4 blank on page 2
    EXPECT_EQ(righe[9], (std::pair<int, std::string>{1, "|x|"}));
    EXPECT_EQ(righe[15].second, "|x|");
    // The padding runs to the very last row because no footer takes its place.
    EXPECT_EQ(righe[19].second, "| |");
}

// Importo grouped "%.2n" and marked for totals, a memo of four wrapped lines, a wide text cut at 137.
TEST_F(StampaTest, RigheDiTesto) {
    // The colonne literals include a hidden column, Nascosto, which is left out of the heading
    // line. Each remaining column is as wide as the larger of its heading and its width, so Codice
    // is 6 wide, not 3.
    SorgenteStampa s;
    s.colonne = {{"Codice", "Codice", FieldType::Integer, 3, true, 0, true},
                 {"Note", "Note", FieldType::Memo, 12, true, 0, false},
                 {"Nascosto", "Nascosto", FieldType::String, 5, false, 0, false},
                 {"Importo", "Importo", FieldType::Float, 10, true, 1, true},
                 {"Lungo", "Lungo", FieldType::String, 120, true, 0, false}};
    const std::string lungo(120, 'L');
    s.righe = {{1LL, std::string("uno due tre quattro cinque sei sette otto"), std::string("x"), 1500.5, lungo},
               {2LL, tables::Value(), std::string("y"), 0.0, std::string("breve")}};
    const auto intestazioni = query::IntestazioniTesto(s, "Titolo", "Note");
    // |Codice|Note        |Importo   | uses 32 characters. Lungo would need 120 more plus a
    // closing bar, so the cut at 137 leaves 137 - 32 - 1 = 104 characters for it.
    const std::string colonne = "|Codice|Note        |Importo   |Lungo" + std::string(99, ' ') + "|";
    EXPECT_EQ(intestazioni[3], colonne);
    EXPECT_EQ(intestazioni[3].size(), 137u);
    EXPECT_EQ(intestazioni[4], std::string(137, '-'));

    TGenTabStForm t(intestazioni, true, tempDir, 50);
    query::CostruisciTesto(t, s, true);
    const auto righe = Righe(t.righet());
    // Only 104 of the 120 'L' characters survive the cut.
    const std::string resto(104, 'L');
    // The memo wraps on word boundaries into the 12-character column. "uno due tre" fits on one
    // line, but "quattro cinque" would need 14 characters, so "quattro" stands alone. The amount
    // 1500.5 is right-aligned as "  1.500,50". An empty memo and a zero amount both print as
    // blanks. The totals line after the dashes sums the columns marked for totals: Codice gives 1
    // + 2 = 3.
    const std::vector<std::string> attese = {
        "|1     |uno due tre |  1.500,50|" + resto + "|",
        "|      |quattro     |          |" + std::string(104, ' ') + "|",
        "|      |cinque sei  |          |" + std::string(104, ' ') + "|",
        "|      |sette otto  |          |" + std::string(104, ' ') + "|",
        "|2     |            |          |breve" + std::string(99, ' ') + "|",
        std::string(137, '-'),
        "|3     |            |  1.500,50|" + std::string(104, ' ') + "|",
    };
    // 12 rows = 5 headings + the 7 expected lines.
    ASSERT_GE(righe.size(), 12u);
    for (size_t i = 0; i < attese.size(); ++i) EXPECT_EQ(righe[5 + i].second, attese[i]) << i;

    // memos not in full: one line, cut to the width
    TGenTabStForm corto(intestazioni, false, tempDir, 50);
    // With memos not in full, each record takes exactly one line, so the second record follows
    // immediately at row 6.
    query::CostruisciTesto(corto, s, false);
    EXPECT_EQ(Righe(corto.righet())[5].second, "|1     |uno due tre |  1.500,50|" + resto + "|");
    EXPECT_EQ(Righe(corto.righet())[6].second.substr(0, 8), "|2     |");
}

// The options are written under the "PROVA" section before the dialog is built, so its constructor
// must load them from corvale.ini in m_dir. After the clicks, ButtonOKClick saves the type chosen
// last (Avanzata, written as "0"), the memo flag set by the checkbox, and the line count that was
// never edited.
TEST_F(StampaTest, OpzioniDiStampa) {
    IniFile ini(m_dir.file("corvale.ini"));
    ini.writeString("PROVA", "RigheStampaQuery", "60");
    ini.writeString("PROVA", "NoteStampaDefault", "Note salvate");
    ini.writeString("PROVA", "TipoStampa", "1");
    ini.save();
    query::TTitStForm f(nullptr, "PROVA", m_dir.path(), "Ditta: PROVA");
    EXPECT_EQ(f.windowTitle().toStdString(), "Dialog");
    EXPECT_EQ(f.findChild<QLineEdit *>("EditNote")->text().toStdString(), "Note salvate");
    EXPECT_EQ(f.findChild<QLineEdit *>("EditRighe")->text().toStdString(), "60");
    EXPECT_TRUE(f.findChild<QCheckBox *>("CheckBoxNumeraPagine")->isChecked());
    auto visibile = [&](const char *nome) { return f.findChild<QWidget *>(nome)->isVisibleTo(&f); };
    EXPECT_FALSE(visibile("ButtonEditaReport"));
    EXPECT_TRUE(visibile("ButtonFont"));
    EXPECT_EQ(f.fontDialogo.family().toStdString(), "Courier New");
    // Choosing the text type fills in the report name TEXT and hides the font and orientation
    // controls. Choosing the advanced type clears the name, shows the report editor and
    // orientation, and hides the line count.
    f.TipoClick(query::TipoStampa::Testo);
    EXPECT_EQ(f.findChild<QLineEdit *>("EditNomeReport")->text().toStdString(), "TEXT");
    EXPECT_FALSE(visibile("ButtonFont"));
    EXPECT_FALSE(visibile("RadioGroupOrientamento"));
    f.TipoClick(query::TipoStampa::Avanzata);
    EXPECT_EQ(f.findChild<QLineEdit *>("EditNomeReport")->text().toStdString(), "");
    EXPECT_TRUE(visibile("ButtonEditaReport"));
    EXPECT_TRUE(visibile("RadioGroupOrientamento"));
    EXPECT_FALSE(visibile("EditRighe"));
    int cambi = 0;
    // The modificaLayout callback is counted to show that a single click on the memo checkbox
    // fires it exactly once.
    f.modificaLayout = [&] { ++cambi; };
    f.findChild<QCheckBox *>("CheckBoxMemoEstesi")->click();
    EXPECT_EQ(cambi, 1);
    f.ButtonOKClick();
    // The file is opened afresh so the checks see what ButtonOKClick saved to disk, not an object
    // still held in memory.
    const IniFile letto(m_dir.file("corvale.ini"));
    EXPECT_EQ(letto.readString("PROVA", "TipoStampa", ""), "0");
    EXPECT_EQ(letto.readString("PROVA", "StampaMemoEstesi", ""), "Si");
    EXPECT_EQ(letto.readString("PROVA", "RigheStampaQuery", ""), "60");
}

} // namespace
} // namespace bpx
