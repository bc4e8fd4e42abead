// Document totals over the demo installation's company database: an invoice's lines in, its VAT slots and
// totals out as stored in FATTURE; the five-code limit, a failed update (its statement kept in
// "errore.sql", the transaction rolled back) and the amount to be paid of an order; and what the warehouse
// module reads from the settings when the document module is created.
#include "instalments/DataModuleDocF.h"

#include "common/Errors.h"
#include "lookups/LookupsFixture.h"
#include "support/DatabaseFile.h"
#include "webexport/DataModuleMagF.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace bpx {
namespace {

// Fixture helpers write invoices, lines and VAT codes through the data module's auxiliary query
// and commit each one, so `CalcolaImportiTotaliFattura` starts from committed rows. `letta` reads
// an invoice back as text, so expectations compare strings in the database's own number form, such
// as "222,2".
class TotaliDocumentoTest : public test::LookupsFixture {
protected:
    // The query is closed first, so a statement left over from an earlier helper or test cannot
    // block the new SQL. Text parameters are bound before numeric ones. Nothing is committed here:
    // callers commit with `conferma`, and the failed-update test relies on one change staying
    // uncommitted.
    void esegui(const std::string &sql, const std::map<std::string, std::string> &testi = {},
                const std::map<std::string, double> &numeri = {}) {
        firebird::Query &q = dataModule->QueryAux2();
        q.close();
        q.setSql(sql);
        for (const auto &[k, v] : testi) q.setParam(k, v);
        for (const auto &[k, v] : numeri) q.setParam(k, v);
        q.execSql();
    }
    // `commitRetaining` makes the rows visible while keeping the same transaction open for the
    // next helper calls.
    void conferma() { store->IBTransaction1().commitRetaining(); }

    // A sales invoice of the demo customer 1 whose totals are still to be computed (all preset to 777).
    void fattura(const std::string &id, double trasporto = 0, double percSconto = 0, double sconto2 = 0) {
        // The six totals start at 777, so a test can tell a computed value from one never written
        // (the refused five-code case expects 777 to remain). Only the transport charge varies;
        // bank, packaging and the other charges are 0. The id also serves as document number.
        esegui("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, PERCSCONTO, SCONTO2, "
               "SPESEBANCARIE, SPESETRASPORTO, SPESEIMBALLO, RITACC, ENASARCO, ARTICOLO15A, ARTICOLO15B, "
               "ARROTONDAMENTO, TOTALEMERCE, NETTOMERCE, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, "
               "TOTNETTODAPAGARE) VALUES (:ID, 'FT1', '2024-06-10', :NUMERO, '1', :PS, :S2, 0, :TR, 0, 0, 0, 0, 0, 0, "
               "777, 777, 777, 777, 777, 777)",
               {{"ID", id}, {"NUMERO", id}}, {{"PS", percSconto}, {"S2", sconto2}, {"TR", trasporto}});
        conferma();
    }
    void riga(const std::string &id, int codIva, double importo) {
        // Row numbers of their own, also when the tests of this file share one installation.
        static int ultima = 900000;
        // `esegui` binds numbers only as doubles, hence the conversion of the VAT code.
        esegui("INSERT INTO RIGHE (ID, CODICEFATTURA, CODIVA, IMPORTO) VALUES (:RID, :ID, :CODIVA, :IMPORTO)",
               {{"ID", id}, {"RID", std::to_string(++ultima)}}, {{"CODIVA", double(codIva)}, {"IMPORTO", importo}});
        conferma();
    }
    void codiceIva(int codice, double aliquota, const std::string &ridotta) {
        // The short description is the text the totals put into the ESENZIONE slot of a code with
        // rate 0.
        esegui("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (:C, :A, :D)", {{"D", ridotta}},
               {{"C", double(codice)}, {"A", aliquota}});
        conferma();
    }

    // The invoice's columns as texts ("" for null).
    std::map<std::string, std::string> letta(const std::string &id) {
        firebird::Query &q = dataModule->QueryAux2();
        q.close();
        q.setSql("SELECT * FROM FATTURE WHERE ID = :ID");
        q.setParam("ID", id);
        q.open();
        std::map<std::string, std::string> r;
        // The loop stops at eof, so a missing invoice yields an empty map, and `f[colonna]` then
        // gives "" just as a null column does.
        for (int i = 0; i < q.fieldCount() && !q.eof(); ++i)
            r[q.field(i).name()] = q.field(i).isNull() ? std::string() : q.field(i).asString();
        q.close();
        return r;
    }
};

TEST(ScontoTotale, TheSecondDiscountAppliesToWhatTheFirstLeaves) {
    // 10 % off leaves 90; 5 % of those 90 is 4.5; 10 + 4.5 = 14.5. With either discount at zero
    // the result is the other one.
    EXPECT_DOUBLE_EQ(ScontoTotale(10, 5), 14.5);
    EXPECT_DOUBLE_EQ(ScontoTotale(0, 5), 5);
    EXPECT_DOUBLE_EQ(ScontoTotale(10, 0), 10);
}

// T1 worked through: code 22 has 600 + 400 = 1000, and the transport of 10 joins that slot to give
// 1010, with tax 22 % = 222.2. Code 99 (200, rate 0) gets no rate or tax, only its exemption text.
// Goods total 1200, taxable 1200 + 10 = 1210, document 1210 + 222.2 = 1432.2. The expected
// ESENZIONE2 has the comma of the description as a dot.
TEST_F(TotaliDocumentoTest, SlotsAndTotalsOfAnInvoice) {
    apriContesto();
    codiceIva(99, 0, "Esente art.10, c.1");
    fattura("T1", 10);
    riga("T1", 22, 600);
    riga("T1", 22, 400);
    riga("T1", 99, 200);
    fattura("T2", 0, 10, 5);
    riga("T2", 22, 1000);

    TDataModuleDocF documenti(*store);
    ASSERT_TRUE(documenti.CalcolaImportiTotaliFattura("T1", true));
    ASSERT_TRUE(documenti.CalcolaImportiTotaliFattura("T2", true));

    auto f = letta("T1");
    const std::map<std::string, std::string> attese1 = {
        {"IMPONIBILE1", "1010"}, {"CODIVA1", "22"}, {"PERCIVA1", "22"}, {"IMPOSTA1", "222,2"}, {"ESENZIONE1", ""},
        {"IMPONIBILE2", "200"},  {"CODIVA2", "99"}, {"PERCIVA2", ""},   {"IMPOSTA2", ""},
        {"ESENZIONE2", "Esente art.10. c.1"},
        {"IMPONIBILE3", ""}, {"CODIVA3", ""}, {"PERCIVA3", ""}, {"IMPOSTA3", ""}, {"ESENZIONE3", ""},
        {"IMPONIBILE5", ""}, {"CODIVA5", ""},
        {"TOTALEMERCE", "1200"}, {"NETTOMERCE", "1200"}, {"TOTALEIMPONIBILE", "1210"}, {"TOTALEIVA", "222,2"},
        {"TOTALEDOCUMENTO", "1432,2"}, {"TOTNETTODAPAGARE", "1432,2"}};
    // Streaming the column name makes a failing expectation say which column differed.
    for (const auto &[colonna, valore] : attese1) EXPECT_EQ(f[colonna], valore) << "T1 " << colonna;

    // 10 % and then 5 % of the rest: 14.5 % off.
    f = letta("T2");
    const std::map<std::string, std::string> attese2 = {
        {"IMPONIBILE1", "855"}, {"IMPOSTA1", "188,1"}, {"TOTALEMERCE", "1000"}, {"NETTOMERCE", "855"},
        {"TOTALEIMPONIBILE", "855"}, {"TOTALEDOCUMENTO", "1043,1"}};
    // 1000 less 14.5 % is 855, and 22 % of 855 is 188.1, so the document total is 855 + 188.1 =
    // 1043.1.
    for (const auto &[colonna, valore] : attese2) EXPECT_EQ(f[colonna], valore) << "T2 " << colonna;
}

// With `CriterioCodIVASpese` set to "1`, the transport of 10 joins code 22 (300 → 310, tax 68.2)
// rather than code 80 or code 10. The slots keep the order 80, 22, 10, and the taxable total is
// 1000 + 310 + 100 = 1410.
TEST_F(TotaliDocumentoTest, ExpensesFollowTheHighestRateWhenTheSettingSaysSo) {
    apriContesto();
    ASSERT_TRUE(store->SettaValoreTabX("CriterioCodIVASpese", "1", false));
    fattura("T3", 10);
    riga("T3", 80, 1000);
    riga("T3", 22, 300);
    riga("T3", 10, 100);
    TDataModuleDocF documenti(*store);
    ASSERT_TRUE(documenti.CalcolaImportiTotaliFattura("T3", true));
    auto f = letta("T3");
    EXPECT_EQ(f["CODIVA1"], "80");
    EXPECT_EQ(f["IMPONIBILE1"], "1000");
    EXPECT_EQ(f["CODIVA2"], "22");
    EXPECT_EQ(f["IMPONIBILE2"], "310");
    EXPECT_EQ(f["IMPOSTA2"], "68,2");
    EXPECT_EQ(f["IMPONIBILE3"], "100");
    EXPECT_EQ(f["TOTALEDOCUMENTO"], "1488,2");
}

// Without lines, all 25 slot columns stay null, and the transport of 10 set on the invoice is not
// counted in any total, which all come out as "0".
TEST_F(TotaliDocumentoTest, AnInvoiceWithoutLinesHasNoSlotsAndItsChargesEnterNoTotal) {
    apriContesto();
    fattura("T4", 10);
    TDataModuleDocF documenti(*store);
    ASSERT_TRUE(documenti.CalcolaImportiTotaliFattura("T4", false));
    auto f = letta("T4");
    for (int n = 1; n <= 5; ++n)
        for (const char *c : {"IMPONIBILE", "CODIVA", "PERCIVA", "IMPOSTA", "ESENZIONE"})
            EXPECT_EQ(f[c + std::to_string(n)], "") << c << n;
    EXPECT_EQ(f["TOTALEIMPONIBILE"], "0");
    EXPECT_EQ(f["TOTALEIVA"], "0");
    EXPECT_EQ(f["TOTALEDOCUMENTO"], "0");
}

// Six distinct codes against five slots. The scripted answer closes the expected message box, and
// an empty `failures` means the box came as scripted. The 777 still in the total and the empty
// first slot show nothing was written.
TEST_F(TotaliDocumentoTest, MoreThanFiveVatCodesAreRefusedAndNothingIsWritten) {
    apriContesto();
    fattura("T5");
    for (int codice : {4, 5, 8, 10, 15, 22}) riga("T5", codice, 100);
    copione("answer OK Superato il numero massimo di codici IVA gestibili\n");
    TDataModuleDocF documenti(*store);
    EXPECT_FALSE(documenti.CalcolaImportiTotaliFattura("T5", true));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
    EXPECT_TRUE(haRiga("[error] Superato il numero massimo di codici IVA gestibili")) << tutteLeRighe();
    auto f = letta("T5");
    EXPECT_EQ(f["TOTALEDOCUMENTO"], "777");
    EXPECT_EQ(f["IMPONIBILE1"], "");
}

TEST_F(TotaliDocumentoTest, AFailedUpdateKeepsItsStatementAndRollsBack) {
    // The database refuses any update of invoice ERR.
    test::withQuery(percorsi.archivio, "CREATE EXCEPTION E_PROVA 'aggiornamento rifiutato'",
                    [](firebird::Query &q) { q.execSql(); });
    test::withQuery(percorsi.archivio,
                    "CREATE TRIGGER T_PROVA FOR FATTURE BEFORE UPDATE AS BEGIN "
                    "IF (NEW.ID = 'ERR' AND NEW.TOTALEDOCUMENTO <> 777) THEN EXCEPTION E_PROVA; END",
                    [](firebird::Query &q) { q.execSql(); });
    apriContesto();
    fattura("ERR");
    riga("ERR", 22, 100);
    // A change of the same transaction not yet committed goes with the rollback.
    esegui("UPDATE FATTURE SET NOTE = 'prima' WHERE ID = 'ERR'");

    test::TempDir cartella;
    const auto corrente = std::filesystem::current_path();
    // `errore.sql` lands in the current directory, so the run moves to a temporary one. The module
    // is destroyed in its own scope before the directory is restored.
    std::filesystem::current_path(cartella.path());
    copione("answer OK Errore interno durante il calcolo degli imponibili e delle imposte\n");
    bool esito = true;
    {
        TDataModuleDocF documenti(*store);
        esito = documenti.CalcolaImportiTotaliFattura("ERR", true);
    }
    std::filesystem::current_path(corrente);

    EXPECT_FALSE(esito);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
    EXPECT_TRUE(haRiga("[error] Errore interno durante il calcolo degli imponibili e delle imposte")) << tutteLeRighe();
    // The file must hold the UPDATE statement, its WHERE clause and the bound value of `:ID`.
    std::ifstream file(cartella.path() + "/errore.sql");
    ASSERT_TRUE(file.good());
    std::stringstream testo;
    testo << file.rdbuf();
    EXPECT_NE(testo.str().find("UPDATE FATTURE SET"), std::string::npos) << testo.str();
    EXPECT_NE(testo.str().find("WHERE ID = :ID"), std::string::npos) << testo.str();
    EXPECT_NE(testo.str().find(":ID = 'ERR'"), std::string::npos) << testo.str();
    // An empty NOTE shows that the rollback also discarded the earlier uncommitted 'prima' update.
    EXPECT_EQ(letta("ERR")["NOTE"], "");
}

// A missing invoice must return false after the scripted internal-error message. The temporary
// directory keeps any `errore.sql` out of the working directory.
TEST_F(TotaliDocumentoTest, AMissingInvoiceIsAFailureNotASuccess) {
    apriContesto();
    test::TempDir cartella;
    const auto corrente = std::filesystem::current_path();
    std::filesystem::current_path(cartella.path());
    copione("answer OK Errore interno\n");
    bool esito = true;
    {
        TDataModuleDocF documenti(*store);
        esito = documenti.CalcolaImportiTotaliFattura("NONCE", false);
    }
    std::filesystem::current_path(corrente);
    EXPECT_FALSE(esito);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(TotaliDocumentoTest, AmountToBePaidOfOrders) {
    apriContesto();
    esegui("INSERT INTO ORDC (ID, SPESETRASPORTO) VALUES ('O1', 10)");
    esegui("INSERT INTO RIGHEORDC (ID, CODICEDOCUMENTO, CODIVA, IMPORTO) VALUES (900101, 'O1', 22, 100)");
    esegui("INSERT INTO RIGHEORDC (ID, CODICEDOCUMENTO, CODIVA, IMPORTO) VALUES (900102, 'O1', 10, 50)");
    esegui("INSERT INTO ORDF (ID, SPESETRASPORTO, SPESEIMBALLO) VALUES ('O2', 10, NULL)");
    // A line without code, and one whose code is unknown, count at rate 0.
    esegui("INSERT INTO RIGHEORDF (ID, CODICEDOCUMENTO, CODIVA, IMPORTO) VALUES (900103, 'O2', NULL, 30)");
    esegui("INSERT INTO RIGHEORDF (ID, CODICEDOCUMENTO, CODIVA, IMPORTO) VALUES (900104, 'O2', 777, 20)");
    esegui("INSERT INTO ORDF (ID, SPESETRASPORTO, SPESEIMBALLO) VALUES ('O3', 10, 5)");
    // A single commit makes all the order rows visible before the module reads them.
    conferma();
    TDataModuleDocF documenti(*store);
    EXPECT_DOUBLE_EQ(documenti.CalcolaTotaleDaPagareOrdC("O1"), 189.2);
    EXPECT_DOUBLE_EQ(documenti.CalcolaTotaleDaPagareOrdF("O2"), 60);
    EXPECT_DOUBLE_EQ(documenti.CalcolaTotaleDaPagareOrdF("O3"), 15);   // no lines: the costs at rate 0
    EXPECT_DOUBLE_EQ(documenti.CalcolaTotaleDaPagareOrdC("NONCE"), 0);
}

// Defaults first. Two decimals give the display format ",0.00" and the edit format "0.##"; three
// decimals give ",0.000" and "0.###". Both modules' second transactions are already active after
// construction. A setting that cannot be converted makes the constructor throw `ConversionError`.
TEST_F(TotaliDocumentoTest, WarehouseSettingsWithTheirDefaultsAndRules) {
    apriContesto();
    {
        TDataModuleDocF documenti(*store);
        const TDataModuleMagF &m = documenti.DataModuleMagF();
        EXPECT_EQ(m.MagazzinoCorrente, "1");   // the demo user's warehouse
        EXPECT_EQ(m.IDAperturaCorrente, "1");
        EXPECT_EQ(m.Decimali, 2);
        EXPECT_EQ(m.DecimaliImportiTot, 2);
        EXPECT_EQ(m.ModelloPersonalizzazioni, "BASE");
        EXPECT_FALSE(m.SommaOrdF);
        EXPECT_EQ(m.FormatoVisualizzazione, ",0.00");
        EXPECT_EQ(m.FormatoModifica, "0.##");
        EXPECT_TRUE(documenti.IBTransaction2().active());
        EXPECT_TRUE(documenti.DataModuleMagF().IBTransaction2().active());
    }
    ASSERT_TRUE(store->SettaValoreTabX("Decimali", "3", false));
    ASSERT_TRUE(store->SettaValoreTabX("SommaOrdF", "True", false));
    ASSERT_TRUE(store->SettaValoreTabX("SottraiOrdC", "1", false));
    ASSERT_TRUE(store->SettaValoreTabX("ImmaginiCollegateA", "CLASSIFICAZIONE3", false));
    {
        TDataModuleDocF documenti(*store);
        const TDataModuleMagF &m = documenti.DataModuleMagF();
        EXPECT_EQ(m.Decimali, 3);
        EXPECT_EQ(m.FormatoVisualizzazione, ",0.000");
        EXPECT_EQ(m.FormatoModifica, "0.###");
        EXPECT_TRUE(m.SommaOrdF);
        EXPECT_TRUE(m.SottraiOrdC);
        EXPECT_EQ(m.ImmaginiCollegateA, TDataModuleMagF::ImmaginiCollegate::Classificazione3);
    }
    // A setting that is not what it should be makes the document module fail as it is created.
    ASSERT_TRUE(store->SettaValoreTabX("Decimali", "due", false));
    EXPECT_THROW(TDataModuleDocF documenti(*store), ConversionError);
    // `Decimali` is restored first, so the second throw can only come from `SottraiDifettosi`.
    ASSERT_TRUE(store->SettaValoreTabX("Decimali", "2", false));
    ASSERT_TRUE(store->SettaValoreTabX("SottraiDifettosi", "forse", false));
    EXPECT_THROW(TDataModuleDocF documenti(*store), ConversionError);
}

TEST(DataModuleMagF, ImagesLinkedToAnArticleField) {
    using I = TDataModuleMagF::ImmaginiCollegate;
    const std::pair<const char *, I> casi[] = {
        {"CODICE2", I::Codice2}, {"CODICE3", I::Codice3}, {"CLASSIFICAZIONE1", I::Classificazione1},
        {"CLASSIFICAZIONE6", I::Classificazione6}, {"CLASSIFICAZIONE7", I::Codice}, {"IMMAGINELIBERA", I::ImmagineLibera},
        {"", I::Codice}, {"codice2", I::Codice},
    };
    // Only the exact upper-case names map to their value. CLASSIFICAZIONE7, the empty text and
    // lower case all fall back to `Codice`.
    for (const auto &[testo, atteso] : casi) EXPECT_EQ(TDataModuleMagF::LeggiImmaginiCollegate(testo), atteso) << testo;
}

} // namespace
} // namespace bpx
