// Export of a query answer: the text file byte for byte (long label, wrapped memo, hidden columns,
// fixed widths), and the Paradox, dBASE and Excel copies read back with their own libraries, every row
// and every column, hidden ones included.
#include "QueryFixture.h"

#include "common/IniFile.h"
#include "platform/formats/FileTabella.h"
#include "query/QEsportaForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <shapefil.h>

namespace bpx {
namespace {

using query::SceltaEsporta;
using tables::FieldType;

// Each test builds a fresh answer through risposta(), then exports it or reads the export back.
class EsportaTest : public test::QueryFixture {
protected:
    // Every field shown; then Zona and Data hidden in the grid, Codice 3 wide under a 6-character label,
    // Note 10 wide, Importo grouped "%.2n".
    query::TFunzQuerForm &risposta() {
        // Every field of the sales definition is shown, so the answer holds all six columns before
        // some are hidden in the grid.
        query::Definizione d = righeVendite();
        for (auto &r : d) r.mostra = 1;
        auto &m = motoreCon(d);
        // The query must succeed; on failure the SQL text of the answer table is printed to help
        // trace it.
        EXPECT_TRUE(m.Interroga(1, 6, vendite())) << m.TabRispTmp().testoSql();
        auto &r = m.TabRispTmp();
        // Looks up a column's view by name; colonna returns an index that is cast to size_t to
        // index viste().
        auto vista = [&](const char *nome) -> query::VistaColonna & {
            return r.viste()[static_cast<size_t>(r.colonna(nome))];
        };
        vista("Codice").dim = 3;
        // A width of 8 is why the text export shows "ROSSI SP" for the stored "ROSSI SPA".
        vista("Cliente").dim = 8;
        vista("Zona").visibile = false;
        vista("Note").dim = 10;
        vista("Importo").dim = 10;
        vista("Data").visibile = false;
        // Grouping 1 on Importo gives the "1.500,50" form with a thousands dot and two decimals
        // seen in the text export.
        m.AggTipoRaggruppamento(r.colonna("Importo"), 1);
        return m;
    }
    // Every export defaults to a ";" separator and extended memos "Si", with the output file in
    // the fixture's own folder.
    SceltaEsporta scelta(const std::string &file, const std::string &formato) {
        SceltaEsporta s;
        s.percorso = m_dir.file(file);
        s.separatore = ";";
        s.formato = formato;
        s.memoEstesi = "Si";
        return s;
    }
};

TEST_F(EsportaTest, TestoByteperByte) {
    auto &m = risposta();
    // Fixed width pads each column to the larger of its width and its label, so Codice is 6 wide
    // under its 6-character label while Cliente is 8. With extended memos a long Note is split
    // into extra lines holding only the memo, while with "No" it is cut at 10 characters, as in
    // "Cliente ro". Zona and Data, hidden in the grid, never appear, and each line ends with the
    // separator and CRLF.
    const struct {
        const char *separatore;
        bool fissa;
        const char *memo;
        const char *atteso;
    } casi[] = {
        {";", false, "Si",
         "Codice;Cliente;Note;Importo;\r\n"
         "1;ROSSI SP;Cliente;1.500,50;\r\n"
         ";;rossi;;\r\n"
         ";;storico;;\r\n"
         "2;Bianchi;nota ROSSI;200,00;\r\n"
         "3;rossini;;5,00;\r\n"
         "4;Verdi;;2.000,00;\r\n"
         "5;O'Brien;;-7,50;\r\n"},
        {"|", true, "Si",
         "Codice|Cliente |Note      |Importo   |\r\n"
         "1     |ROSSI SP|Cliente   |1.500,50  |\r\n"
         "      |        |rossi     |          |\r\n"
         "      |        |storico   |          |\r\n"
         "2     |Bianchi |nota ROSSI|200,00    |\r\n"
         "3     |rossini |          |5,00      |\r\n"
         "4     |Verdi   |          |2.000,00  |\r\n"
         "5     |O'Brien |          |-7,50     |\r\n"},
        {";", false, "No",
         "Codice;Cliente;Note;Importo;\r\n"
         "1;ROSSI SP;Cliente ro;1.500,50;\r\n"
         "2;Bianchi;nota ROSSI;200,00;\r\n"
         "3;rossini;;5,00;\r\n"
         "4;Verdi;;2.000,00;\r\n"
         "5;O'Brien;;-7,50;\r\n"},
    };
    for (const auto &c : casi) {
        SceltaEsporta s = scelta("VENDITE.TXT", "Testo");
        s.separatore = c.separatore;
        s.lunghezzaFissa = c.fissa;
        s.memoEstesi = c.memo;
        // The current row is moved to 3 beforehand; the export still starts from the first row and
        // leaves the current row at 0.
        m.TabRispTmp().rigaCorrente = 3;
        // copione scripts the reply to the closing message box, and haRiga checks that the message
        // was logged.
        copione("answer OK EXPORT SU FILE TERMINATO !!!\n");
        query::EseguiEsporta(m, s);
        EXPECT_EQ(test::fileContents(s.percorso), c.atteso) << c.separatore << c.memo;
        EXPECT_EQ(m.TabRispTmp().rigaCorrente, 0);
    }
    EXPECT_TRUE(haRiga("[message] EXPORT SU FILE TERMINATO !!!")) << tutteLeRighe();
}

TEST_F(EsportaTest, FileNonScrivibile) {
    auto &m = risposta();
    // The "manca" folder does not exist, so the file cannot be created and the message raised
    // names the full path.
    const SceltaEsporta s = scelta("manca/VENDITE.TXT", "Testo");
    EXPECT_EQ(test::messageOf([&] { query::EsportaTesto(m, s); }), "Impossibile creare il file " + s.percorso);
}

TEST_F(EsportaTest, TabellaParadoxRiletta) {
    auto &m = risposta();
    const SceltaEsporta s = scelta("uscita/EXPORT.DB", "Paradox");
    copione("answer OK EXPORT SU TABELLA IN FORMATO PARADOX TERMINATO !!!\n");
    query::EseguiEsporta(m, s);
    EXPECT_TRUE(haRiga("[message] EXPORT SU TABELLA IN FORMATO PARADOX TERMINATO !!!")) << tutteLeRighe();
    // The Paradox copy keeps the grid-hidden Zona and Data. Only string fields carry a size, and
    // Cliente is 9, enough for "ROSSI SPA" even though the grid shows 8.
    const formats::TabellaLetta t = formats::LeggiParadox(s.percorso);
    std::vector<std::string> campi;
    for (const auto &f : t.definizione.fields)
        campi.push_back(f.name + ":" + std::to_string(static_cast<int>(f.type)) + ":" + std::to_string(f.size));
    const auto tipo = [](FieldType t) { return std::to_string(static_cast<int>(t)); };
    EXPECT_EQ(campi, (std::vector<std::string>{"Codice:" + tipo(FieldType::Integer) + ":0",
                                               "Cliente:" + tipo(FieldType::String) + ":9",
                                               "Zona:" + tipo(FieldType::String) + ":4",
                                               "Note:" + tipo(FieldType::Memo) + ":0",
                                               "Importo:" + tipo(FieldType::Float) + ":0",
                                               "Data:" + tipo(FieldType::Date) + ":0"}));
    ASSERT_EQ(t.righe.size(), 5u);
    EXPECT_EQ(t.righe, m.TabRispTmp().righe());
}

TEST_F(EsportaTest, TabellaDbfRiletta) {
    auto &m = risposta();
    const SceltaEsporta s = scelta("EXPORT.DBF", "DBF");
    copione("answer OK EXPORT SU TABELLA IN FORMATO DBF TERMINATO !!!\n");
    query::EseguiEsporta(m, s);
    EXPECT_TRUE(haRiga("[message] EXPORT SU TABELLA IN FORMATO DBF TERMINATO !!!")) << tutteLeRighe();
    // Read back with shapelib. The memo is stored as a character field holding the whole text
    // joined by spaces, the date as yyyymmdd, and the empty Note of the third row as a null
    // attribute.
    DBFHandle h = DBFOpen(s.percorso.c_str(), "rb");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(DBFGetFieldCount(h), 6);
    ASSERT_EQ(DBFGetRecordCount(h), 5);
    const char *nomi[] = {"Codice", "Cliente", "Zona", "Note", "Importo", "Data"};
    const char tipi[] = {'N', 'C', 'C', 'C', 'N', 'D'};
    for (int i = 0; i < 6; ++i) {
        // A DBF field name has at most 11 characters, so 12 bytes leave room for the terminator.
        char nome[12] = {};
        DBFGetFieldInfo(h, i, nome, nullptr, nullptr);
        EXPECT_STREQ(nome, nomi[i]);
        EXPECT_EQ(DBFGetNativeFieldType(h, i), tipi[i]) << nomi[i];
    }
    EXPECT_EQ(DBFReadIntegerAttribute(h, 0, 0), 1);
    EXPECT_STREQ(DBFReadStringAttribute(h, 0, 1), "ROSSI SPA");
    EXPECT_STREQ(DBFReadStringAttribute(h, 0, 3), "Cliente rossi storico");
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, 0, 4), 1500.5);
    EXPECT_STREQ(DBFReadStringAttribute(h, 0, 5), "20030201");
    EXPECT_STREQ(DBFReadStringAttribute(h, 4, 1), "O'Brien");
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, 4, 4), -7.5);
    EXPECT_TRUE(DBFIsAttributeNULL(h, 2, 3));
    DBFClose(h);
}

TEST_F(EsportaTest, CartellaExcelRiletta) {
    auto &m = risposta();
    const SceltaEsporta s = scelta("EXPORT.XLSX", "Excel");
    copione("answer OK EXPORT SU FILE EXCEL TERMINATO !!!\n");
    query::EseguiEsporta(m, s);
    EXPECT_TRUE(haRiga("[message] EXPORT SU FILE EXCEL TERMINATO !!!")) << tutteLeRighe();
    std::string foglio, testi;
    // An XLSX file is a zip archive; unzip -p writes a single entry to standard output.
    ASSERT_EQ(test::runCommand("unzip -p " + test::q(s.percorso) + " xl/worksheets/sheet1.xml", &foglio), 0);
    ASSERT_EQ(test::runCommand("unzip -p " + test::q(s.percorso) + " xl/sharedStrings.xml", &testi), 0);
    // Header and five rows of six columns; numbers and dates as numbers, texts as shared strings.
    EXPECT_NE(foglio.find("<dimension ref=\"A1:F6\"/>"), std::string::npos) << foglio;
    for (const char *t : {"Codice", "Cliente", "Zona", "Note", "Importo", "Data", "ROSSI SPA", "Cliente rossi storico",
                          "O'Brien"})
        EXPECT_NE(testi.find(std::string(">") + t + "<"), std::string::npos) << t;
    // Either form of the A2 cell is accepted. If the form with t="n" is missing, the form without
    // it is searched; otherwise 0 is used, which is never npos.
    EXPECT_NE(foglio.find("<c r=\"A2\" t=\"n\"><v>1</v></c>") == std::string::npos
                  ? foglio.find("<c r=\"A2\"><v>1</v></c>")
                  : 0,
              std::string::npos) << foglio;
    EXPECT_NE(foglio.find("<c r=\"E2\"><v>1500.5</v></c>"), std::string::npos) << foglio;
    EXPECT_NE(foglio.find("<c r=\"E6\"><v>-7.5</v></c>"), std::string::npos) << foglio;
    // 01/02/2003 is Excel's day 37653, with a date style
    EXPECT_NE(foglio.find("<c r=\"F2\" s=\"2\"><v>37653</v></c>"), std::string::npos) << foglio;
}

TEST_F(EsportaTest, DialogoValoriPredefinitiELimiti) {
    // The preset "Si" in corvale.ini is what starts the memo box checked; after OK, the changed
    // choice is written back to the same key.
    IniFile ini(m_dir.file("corvale.ini"));
    ini.writeString("PROVA", "StampaMemoEstesi", "Si");
    ini.save();
    query::TQEsportaForm f(nullptr, "PROVA", m_dir.path(), tempDir, ";", "VENDITE.TXT");
    EXPECT_EQ(f.windowTitle().toStdString(), "Esporta - Ditta: PROVA");
    auto *nome = f.findChild<QLineEdit *>("EditNomeFile");
    auto *separatore = f.findChild<QLineEdit *>("EditSeparatore");
    auto *fissa = f.findChild<QCheckBox *>("CheckBoxLunghezzaFissa");
    auto *memo = f.findChild<QCheckBox *>("CheckBoxMemoEstesi");
    EXPECT_EQ(nome->text().toStdString(), "VENDITE.TXT");
    EXPECT_EQ(nome->maxLength(), 12);
    EXPECT_EQ(separatore->maxLength(), 1);
    EXPECT_EQ(f.findChild<QLineEdit *>("EditPercorso")->text().toStdString(), tempDir);
    EXPECT_TRUE(memo->isChecked());
    // Ticking fixed length switches the separator to "|", and unticking restores ";".
    fissa->click();
    EXPECT_EQ(separatore->text().toStdString(), "|");
    fissa->click();
    EXPECT_EQ(separatore->text().toStdString(), ";");
    const struct {
        int formato;
        const char *nome;
        bool testo;
    } casi[] = {{1, "EXPORT.DB", false}, {2, "EXPORT.DBF", false}, {3, "EXPORT.XLSX", false}, {0, "VENDITE.TXT", true}};
    for (const auto &c : casi) {
        f.RadioFormatoClick(c.formato);
        EXPECT_EQ(nome->text().toStdString(), c.nome);
        EXPECT_EQ(separatore->isVisibleTo(&f), c.testo);
    }
    memo->click();
    f.ButtonOKClick();
    // The chosen path is the folder text followed directly by the file name, with no separator
    // added between them.
    EXPECT_EQ(f.scelta().percorso, tempDir + "VENDITE.TXT");
    EXPECT_EQ(f.scelta().formato, "Testo");
    EXPECT_EQ(f.scelta().memoEstesi, "No");
    EXPECT_EQ(IniFile(m_dir.file("corvale.ini")).readString("PROVA", "StampaMemoEstesi", ""), "No");
}

} // namespace
} // namespace bpx
