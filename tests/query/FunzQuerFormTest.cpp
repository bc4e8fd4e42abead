// The statement the engine builds from definition rows, compared line by line, and what it answers on
// small tables: conditions in their three forms, formulas and grouping, joined tables, the procedural
// functions, copy mode and the failure messages.
#include "QueryFixture.h"

namespace bpx {
namespace {

using query::Definizione;
using tables::FieldType;
using tables::Table;
using Righe = std::vector<std::string>;

class FunzQuerFormTest : public test::QueryFixture {};

// Each case pairs a condition with the text expected back: a quoted day/month date comes back
// month first, as '31/12/2003' becomes '12/31/2003', while numbers, the quoted 'a/b' and the short
// '1/2/03' are left as they were, and a condition cut off after "and (" is still converted.
TEST(TestiCondizioni, DateMeseGiorno) {
    const struct {
        const char *condizione;
        const char *attesa;
    } casi[] = {
        {"(Data>='31/12/2003') and (", "(Data>='12/31/2003') and ("},
        {"(Data='1/2/2003') AND (Tipo=1)", "(Data='2/1/2003') AND (Tipo=1)"},
        {"(Data='1/2/03')", "(Data='1/2/03')"},                         // its "/" within the last six characters
        {"(Data='01/02/03') OR (X=1)", "(Data='02/01/03') OR (X=1)"},    // two-digit day and month, two-digit year
        {"(Data>'5/11/2003') AND (Data<'25/1/2004') ", "(Data>'11/5/2003') AND (Data<'1/25/2004') "},
        {"(Importo>1000) OR (Importo<10)", "(Importo>1000) OR (Importo<10)"},
        {"(Testo='a/b') AND (X=1)", "(Testo='a/b') AND (X=1)"},
    };
    // Streaming the input names the failing case, since all cases share one assertion.
    for (const auto &c : casi) EXPECT_EQ(query::DateMeseGiorno(c.condizione), c.attesa) << c.condizione;
}

// EstraiCalc keeps what follows CALC, leading space included, and drops the closing parenthesis;
// it matches the keyword in either case and gives an empty text when there is no CALC.
// EstraiExtract gives the whole condition in upper case, or empty without EXTRACT.
TEST(TestiCondizioni, EstraiCalcExtractEGroupBy) {
    EXPECT_EQ(query::EstraiCalc("(CALC (Importo*2) AS Doppio)"), " (Importo*2) AS Doppio");
    EXPECT_EQ(query::EstraiCalc("(calc (SUM(Importo)) AS Tot)"), " (SUM(Importo)) AS Tot");
    EXPECT_EQ(query::EstraiCalc("(Importo>3)"), "");
    EXPECT_EQ(query::EstraiExtract("(extract(year from Data))"), "(EXTRACT(YEAR FROM DATA))");
    EXPECT_EQ(query::EstraiExtract("ROSSI"), "");
    EXPECT_TRUE(query::TestGroupBy(" (SUM(Importo)) AS Tot"));
    EXPECT_TRUE(query::TestGroupBy(" (Importo*2) AS MINIMO"));   // a substring test
    EXPECT_FALSE(query::TestGroupBy(" (Importo*2) AS Doppio"));
}

// Three forms: a plain value on the text field Cliente becomes a LIKE on upper-cased text with %
// on both sides; on the memo Note it becomes a LIKE that keeps case; a parenthesised expression is
// copied, with its dates turned month first. Each condition gets one more pair of parentheses, and
// the conditions are chained with "and".
TEST_F(FunzQuerFormTest, CondizioniNelleTreForme) {
    Definizione d = righeVendite();
    // Only shown fields enter the SELECT, with a comma after each one except the last.
    d[0].mostra = 1;
    d[1].mostra = 1;
    d[1].condizione = "ROSSI";
    d[3].condizione = "rossi";
    d[4].mostra = 1;
    d[4].condizione = "(Importo>1000) OR (Importo<10)";
    d[5].condizione = "(Data>='31/12/2002') AND (Data<'1/1/2004') ";
    auto &m = motoreCon(d);
    const Righe attese = {
        "SELECT",
        "\"VENDITE.DB\".\"Codice\",",
        "\"VENDITE.DB\".\"Cliente\",",
        "\"VENDITE.DB\".\"Importo\"",
        "FROM ",
        "\"VENDITE.DB\"",
        "WHERE",
        "((UPPER (CAST(Cliente AS CHARACTER(256)) ) LIKE UPPER('%ROSSI%'))) and",
        "((Note LIKE ('%rossi%'))) and",
        "((Importo>1000) OR (Importo<10)) and",
        "((Data>='12/31/2002') AND (Data<'1/1/2004') )",
    };
    EXPECT_EQ(m.CostruisciSql(d, vendite()).righe, attese);
    // The second argument matches the number of definition rows in every test: 6 here, 13 and 10
    // where rows are added.
    ASSERT_TRUE(m.Interroga(1, 6, vendite())) << m.TabRispTmp().testoSql();
    // Traced: Cliente holding ROSSI in any case gives 1 and 3; Note holding "rossi" in that case
    // gives 1 only, since row 2 has "nota ROSSI"; Importo gives 1, 3, 4, 5; the dates give 1, 2,
    // 3. Only 1 is in every set.
    EXPECT_EQ(colonna(m.TabRispTmp(), "Codice"), Righe{"1"});
}

// Each case starts again from the six plain rows with only Codice shown, and sets one condition,
// so each expected list comes from that condition alone.
TEST_F(FunzQuerFormTest, RisposteDelleCondizioni) {
    const struct {
        int riga;              // 1-based row of the condition
        const char *condizione;
        Righe codici;
    } casi[] = {
        {2, "ROSSI", {"1", "3"}},                       // contained, in any case
        {4, "rossi", {"1"}},                            // memo: case-sensitive
        {4, "ROSSI", {"2"}},
        {5, "(Importo>1000) OR (Importo<10)", {"1", "3", "4", "5"}},
        {6, "(Data='1/2/2003')", {"1"}},                // day first: 1 February 2003
        {6, "(Data>='31/12/2003')", {"3", "4", "5"}},
        {1, "(Codice=2)", {"2"}},
        {2, "O'Brien", {"5"}},                          // a quote in a plain value stays a value
        {2, "x') OR ('a'='a", {}},
    };
    for (const auto &c : casi) {
        Definizione d = righeVendite();
        d[0].mostra = 1;
        // riga counts from 1, and the vector counts from 0.
        d[static_cast<size_t>(c.riga - 1)].condizione = c.condizione;
        auto &m = motoreCon(d);
        ASSERT_TRUE(m.Interroga(1, 6, vendite())) << c.condizione << "\n" << m.TabRispTmp().testoSql();
        EXPECT_EQ(colonna(m.TabRispTmp(), "Codice"), c.codici) << c.condizione;
    }
}

// With no field shown, SELECT is followed at once by FROM. Running fails, the script answers the
// message box, and the answer is left closed.
TEST_F(FunzQuerFormTest, NessunCampoMostratoFallisceConIlMessaggio) {
    auto &m = motoreCon(righeVendite());
    EXPECT_EQ(m.CostruisciSql(righeVendite(), vendite()).righe, (Righe{"SELECT", "FROM ", "\"VENDITE.DB\""}));
    copione("answer OK Si prega di verificare\n");
    EXPECT_FALSE(m.EseguiInterrogazione({}));
    EXPECT_TRUE(haRiga("[error] Si prega di verificare la sintassi delle condizioni o dei collegamenti")) << tutteLeRighe();
    EXPECT_FALSE(m.TabRispTmp().aperta());
}

// A SUM formula makes the query an aggregate: the formula text from EstraiCalc is the last SELECT
// item, and every shown field is repeated under GROUP BY.
TEST_F(FunzQuerFormTest, FormulaConSommaRaggruppaICampiMostrati) {
    Definizione d = righeVendite();
    d[1].mostra = 1;
    d[2].mostra = 1;
    d[4].condizione = "(CALC (SUM(Importo)) AS Tot)";
    auto &m = motoreCon(d);
    const Righe attese = {"SELECT",
                          "\"VENDITE.DB\".\"Cliente\",",
                          "\"VENDITE.DB\".\"Zona\",",
                          " (SUM(Importo)) AS Tot",
                          "FROM ",
                          "\"VENDITE.DB\"",
                          "GROUP BY",
                          "\"VENDITE.DB\".\"Cliente\",",
                          "\"VENDITE.DB\".\"Zona\""};
    EXPECT_EQ(m.CostruisciSql(d, vendite()).righe, attese);

    // Cliente hidden and Zona limited to NORD, so only rows 1 and 3 are left and grouped: 1500.5 +
    // 5 = 1505.5, shown with a decimal comma.
    d[1].mostra = 0;
    d[2].condizione = "NORD";
    // The reference it returns goes unused; the fixture's motore points to the same engine.
    motoreCon(d);
    ASSERT_TRUE(motore->Interroga(1, 6, vendite())) << motore->TabRispTmp().testoSql();
    EXPECT_EQ(colonna(motore->TabRispTmp(), "Tot"), Righe{"1505,5"});

    // A field named MINIMO inside a formula groups as well: the test looks for MIN anywhere.
    d = righeVendite();
    d[1].mostra = 1;
    d[4].condizione = "(CALC (Importo*2) AS MINIMO)";
    // Here the formula has no aggregate function, yet the alias MINIMO still brings in a GROUP BY
    // on the one shown field.
    const Righe conMinimo = motoreCon(d).CostruisciSql(d, vendite()).righe;
    EXPECT_EQ(conMinimo.back(), "\"VENDITE.DB\".\"Cliente\"");
    EXPECT_EQ(conMinimo[conMinimo.size() - 2], "GROUP BY");
}

// Rows marked 9 name a table with its alias and, in the condition, its folder under lavoroDir, and
// each one becomes a LEFT JOIN. Rows marked 8 give an alias field and the main field it must
// equal; two of them on one alias are joined with AND. The first join is wrapped in parentheses so
// the second one nests around it.
TEST_F(FunzQuerFormTest, DueTabelleAggiunteSiAnnidano) {
    tables::TableDef clienti;
    clienti.fields = {campo("Codice", FieldType::String, 20), campo("Citta", FieldType::String, 20)};
    creaTabella("ANAGRAF/CLIENTI", "CLIENTI.DB", clienti,
                {{std::string("ROSSI SPA"), std::string("Bergamo")}, {std::string("Verdi"), std::string("Milano")}});
    tables::TableDef zone;
    zone.fields = {campo("Sigla", FieldType::String, 10), campo("Nome", FieldType::String, 20)};
    creaTabella("ZONE", "ZONE.DB", zone, {{std::string("NORD"), std::string("Settentrione")}});

    Definizione d = righeVendite();
    d[0].mostra = 1;
    d[4].condizione = "(Importo>1000)";
    d.push_back({7, "CLIENTI.DB = B", 9, "ANAGRAF/CLIENTI"});
    d.push_back({8, "B.Codice", 8, "Cliente"});
    d.push_back({9, "B.Citta", 1, ""});
    d.push_back({10, "ZONE.DB = C", 9, "ZONE"});
    d.push_back({11, "C.Sigla", 8, "Zona"});
    d.push_back({12, "C.Nome", 8, "Zona"});
    d.push_back({13, "C.Nome", 1, ""});
    auto &m = motoreCon(d);
    const Righe attese = {
        "SELECT",
        "\"VENDITE.DB\".\"Codice\",",
        "B.Citta,",
        "C.Nome",
        "FROM ",
        "(\"VENDITE.DB\"",
        "LEFT JOIN \"" + joinPath(lavoroDir, "ANAGRAF/CLIENTI", "CLIENTI.DB") + "\"  B",
        "ON (B.Codice=Cliente))",
        "LEFT JOIN \"" + joinPath(lavoroDir, "ZONE", "ZONE.DB") + "\"  C",
        "ON (C.Sigla=Zona) AND (C.Nome=Zona)",
        "WHERE",
        "((Importo>1000))",
    };
    EXPECT_EQ(m.CostruisciSql(d, vendite()).righe, attese);
    ASSERT_TRUE(m.Interroga(1, 13, vendite())) << m.TabRispTmp().testoSql();
    // Importo>1000 keeps rows 1 (ROSSI SPA, Bergamo) and 4 (Verdi, Milano).
    EXPECT_EQ(colonna(m.TabRispTmp(), "Citta"), (Righe{"Bergamo", "Milano"}));
    // An alias field is typed from its joined table and a plain name from VENDITE.DB; an unknown
    // name gives no type.
    EXPECT_EQ(m.DeterminaTipoCampo("B.Citta", lavoroDir), FieldType::String);
    EXPECT_EQ(m.DeterminaTipoCampo("Note", lavoroDir), FieldType::Memo);
    EXPECT_EQ(m.DeterminaTipoCampo("Nessuno", lavoroDir), std::nullopt);
}

// SUMNOGROUP is worked out before the statement is built. Its total, 1500.5 + 5 over the NORD
// rows, goes into the SELECT as a literal with a decimal point, and no GROUP BY is added, so each
// row carries the same total.
TEST_F(FunzQuerFormTest, SumNoGroupMetteIlTotaleInOgniRiga) {
    Definizione d = righeVendite();
    d[1].mostra = 1;
    d[2].condizione = "NORD";
    d[4].condizione = "(CALC (SUMNOGROUP(Importo)) AS Totale)";
    auto &m = motoreCon(d);
    const Righe righe = m.CostruisciSql(d, vendite()).righe;
    EXPECT_EQ(righe[2], " (1505.5) AS Totale");
    ASSERT_TRUE(m.Interroga(1, 6, vendite()));
    EXPECT_EQ(colonna(m.TabRispTmp(), "Cliente"), (Righe{"ROSSI SPA", "rossini"}));
    EXPECT_EQ(colonna(m.TabRispTmp(), "Totale"), (Righe{"1505,5", "1505,5"}));

    // The total query fails: the message, and the formula is dropped.
    d[4].condizione = "(CALC (SUMNOGROUP(Nessuno)) AS Totale)";
    copione("answer OK SUMNOGROUP\n");
    const Righe senza = motoreCon(d).CostruisciSql(d, vendite()).righe;
    EXPECT_TRUE(haRiga("[error] Errore nell' esecuzione di SUMNOGROUP")) << tutteLeRighe();
    // With the formula dropped, Cliente is the last SELECT item and loses its comma.
    EXPECT_EQ(senza[1], "\"VENDITE.DB\".\"Cliente\"");
    EXPECT_EQ(senza[2], "FROM ");
}

// SOMMAPROG keeps a running sum. With Data as the second argument it follows date order: 2 (200),
// 1 (1700.5), 3 (1705.5), 4 (3705.5), 5 (-7.5 brings it to 3698). Without that argument it follows
// Codice. Without an alias the column is named XXXXXX. INTEROQMT drops the decimals, so -7.5 gives
// -7. The formula sits on the hidden Data row and still adds its column.
TEST_F(FunzQuerFormTest, SommaProgressivaEInteri) {
    const struct {
        const char *formula;
        const char *colonnaRisultato;
        Righe codici;
        Righe valori;
    } casi[] = {
        {"(CALC (SOMMAPROG(Importo, Data)) AS Prog)", "Prog", {"2", "1", "3", "4", "5"},
         {"200", "1700,5", "1705,5", "3705,5", "3698"}},
        {"(CALC (SOMMAPROG(Importo)))", "XXXXXX", {"1", "2", "3", "4", "5"}, {"1500,5", "1700,5", "1705,5", "3705,5", "3698"}},
        {"(CALC (INTEROQMT(Importo)) AS Intero)", "Intero", {"1", "2", "3", "4", "5"}, {"1500", "200", "5", "2000", "-7"}},
    };
    for (const auto &c : casi) {
        Definizione d = righeVendite();
        d[0].mostra = 1;
        d[4].mostra = 1;
        d[5].condizione = c.formula;
        auto &m = motoreCon(d);
        ASSERT_TRUE(m.Interroga(1, 6, vendite())) << c.formula;
        EXPECT_EQ(colonna(m.TabRispTmp(), "Codice"), c.codici) << c.formula;
        EXPECT_EQ(colonna(m.TabRispTmp(), c.colonnaRisultato), c.valori) << c.formula;
    }
    // Each procedural function leaves its own table under QUERY/RISPTMP in the temporary root.
    EXPECT_TRUE(Table::exists(joinPath(tempDir, "QUERY/RISPTMP/SUMPROG"), "SUMPROG.DB"));
    EXPECT_TRUE(Table::exists(joinPath(tempDir, "QUERY/RISPTMP/INTERO"), "INTERO.DB"));
}

// Float is shortened only as far as removing the drift of a sum, so 0.1 + 0.2 shows 0,3 while
// 0.1234567 keeps every digit. Currency and Bcd always show two decimals, rounding 2.005 up to
// 2,01, and -0.004 shows 0,00 with no sign.
TEST(TestoNumero, SommeSenzaRumoreEImportiConDecimali) {
    const struct {
        double valore;
        FieldType tipo;
        const char *testo;
    } casi[] = {
        {40009628.4000081, FieldType::Float, "40009628,4"},   // the drift of a long sum
        {0.1 + 0.2, FieldType::Float, "0,3"},
        {0.1234567, FieldType::Float, "0,1234567"},           // real decimals stay
        {1234567.00001, FieldType::Float, "1234567,00001"},
        {-7.5, FieldType::Float, "-7,5"},
        {1500.5, FieldType::Currency, "1500,50"},
        {2.005, FieldType::Bcd, "2,01"},
        {-0.004, FieldType::Currency, "0,00"},
    };
    for (const auto &c : casi) EXPECT_EQ(query::TestoNumero(c.valore, c.tipo), c.testo) << c.valore;
}

TEST_F(FunzQuerFormTest, CopiaDellaRispostaConNomiRipetuti) {
    // Both tables' Zona shown: the answer names the second Zona_1, and so does its copy.
    tables::TableDef zone;
    // Zona and Importo are also names of VENDITE fields, so shown from both tables they clash.
    zone.fields = {campo("Zona", FieldType::String, 10), campo("Importo", FieldType::Float)};
    creaTabella("ZONE", "ZONE.DB", zone, {{std::string("NORD"), 0.5}, {std::string("SUD"), 0.25}});
    // Each formula is one of the procedural functions, and the check below holds for the answer
    // these functions produce.
    for (const char *formula : {"(CALC (INTEROQMT(Importo)) AS Intero)", "(CALC (SOMMAPROG(Importo, Codice)) AS Prog)"}) {
        Definizione d = righeVendite();
        d[0].mostra = 1;
        d[2].mostra = 1;
        d[4].mostra = 1;
        d[3].condizione = formula;
        d.push_back({7, "ZONE.DB = B", 9, "ZONE"});
        d.push_back({8, "B.Zona", 8, "Zona"});
        d.push_back({9, "B.Zona", 1, ""});
        d.push_back({10, "B.Importo", 1, ""});
        auto &m = motoreCon(d);
        ASSERT_TRUE(m.Interroga(1, 10, vendite())) << formula << tutteLeRighe();
        query::RispostaQuery &r = m.TabRispTmp();
        // The columns are Codice, Zona, Importo, B.Zona, B.Importo and the formula: six in all, at
        // indexes 0 to 5.
        ASSERT_EQ(r.numeroColonne(), 6) << formula;
        EXPECT_EQ(r.nomeColonna(1), "Zona");
        EXPECT_EQ(r.nomeColonna(3), "Zona_1");
        EXPECT_EQ(r.nomeColonna(4), "Importo_1");
        // The join matches on zone: NORD rows get 0.5 and SUD rows get 0.25, and row 5 (EST) has
        // no match, so its cells are empty.
        EXPECT_EQ(colonna(r, "Zona_1"), (Righe{"NORD", "SUD", "NORD", "SUD", ""})) << formula;
        EXPECT_EQ(colonna(r, "Importo_1"), (Righe{"0,5", "0,25", "0,5", "0,25", ""})) << formula;
    }
    // The check finds zona_1 already taken when Zona_1 is there, whatever the case, so the name
    // gets _2 and keeps the case it was given.
    EXPECT_EQ(query::NomeDistinto("zona", {"Zona", "Zona_1"}), "zona_2");
}

// A procedural formula on a field the answer lacks makes the run fail with a single message that
// names both the function and the field.
TEST_F(FunzQuerFormTest, FormulaProceduraleSuUnCampoAssente) {
    for (const auto &[formula, funzione] : {std::pair{"(CALC (INTEROQMT(Importi)) AS Intero)", "INTEROQMT"},
                                            std::pair{"(CALC (SOMMAPROG(Importi)) AS Prog)", "SOMMAPROG"}}) {
        Definizione d = righeVendite();
        d[0].mostra = 1;
        d[4].mostra = 1;
        d[5].condizione = formula;
        auto &m = motoreCon(d);
        copione("answer OK Importi\n");
        query::TFunzQuerForm::Esecuzione e;
        EXPECT_FALSE(m.EseguiInterrogazione(e)) << formula;
        EXPECT_TRUE(haRiga(std::string("[error] Errore nell' esecuzione di ") + funzione +
                           ": il campo Importi non è presente nella risposta")) << tutteLeRighe();
        // the one message says it all: no syntax message after it
        EXPECT_FALSE(haRiga("[error] Si prega di verificare la sintassi delle condizioni o dei collegamenti"));
    }
}

// An unknown sort field gives a message, yet the run still succeeds: the running sum falls back to
// Codice order, with the same values as when no sort field is given.
TEST_F(FunzQuerFormTest, SommaProgressivaConOrdinamentoErrato) {
    Definizione d = righeVendite();
    d[0].mostra = 1;
    d[4].mostra = 1;
    d[5].condizione = "(CALC (SOMMAPROG(Importo, Nessuno)) AS Prog)";
    auto &m = motoreCon(d);
    copione("answer OK ordinamento\n");
    ASSERT_TRUE(m.Interroga(1, 6, vendite()));
    EXPECT_TRUE(haRiga("[error] Errore impostazioni campi ordinamento! Verificare e correggere")) << tutteLeRighe();
    EXPECT_EQ(colonna(m.TabRispTmp(), "Prog"), (Righe{"1500,5", "1700,5", "1705,5", "3705,5", "3698"}));
}

// In copy mode the statement is only written out for the clipboard, one line per line of SQL, each
// ending in a newline. The main table is written as VENDITE\VENDITE.DB, and the joined table's
// folder, given with backslashes, is written with slashes, relative and without the trailing one.
// The answer is never opened.
TEST_F(FunzQuerFormTest, ModoCopiaScriveLeCartelleRelative) {
    Definizione d = righeVendite();
    d[0].mostra = 1;
    d[1].condizione = "ROSSI";
    d.push_back({7, "CLIENTI.DB = B", 9, "ANAGRAF\\CLIENTI\\"});
    d.push_back({8, "B.Codice", 8, "Cliente"});
    auto &m = motoreCon(d);
    m.modoCopia = true;
    ASSERT_TRUE(m.EseguiInterrogazione({}));
    // The text is read after the mode is turned off, so it stays available once the mode is off.
    m.modoCopia = false;
    EXPECT_EQ(m.MemoPerClipboard(), "SELECT\n"
                                    "\"VENDITE\\VENDITE.DB\".\"Codice\"\n"
                                    "FROM \n"
                                    "\"VENDITE\\VENDITE.DB\"\n"
                                    "LEFT JOIN \"ANAGRAF/CLIENTI/CLIENTI.DB\"  B\n"
                                    "ON (B.Codice=Cliente)\n"
                                    "WHERE\n"
                                    "((UPPER (CAST(Cliente AS CHARACTER(256)) ) LIKE UPPER('%ROSSI%')))\n");
    EXPECT_FALSE(m.TabRispTmp().aperta());
}

// QUERY BLOCCATA rows split the definition into blocks, and the condition of the closing one names
// how the blocks are stitched. Block 1 (Codice, Zona NORD) gives 2 records in R01.DB; block 2 (all
// of VENDITE) gives 5 in R02.DB.
TEST_F(FunzQuerFormTest, AffiancataEseguiOgniBlocco) {
    Definizione d = righeVendite();
    d[0].mostra = 1;
    d[2].condizione = "NORD";
    d.push_back({7, "QUERY BLOCCATA", 7, ""});
    d.push_back({8, "VENDITE.DB", 9, "VENDITE"});
    d.push_back({9, "Codice", 6, ""});
    d.push_back({10, "QUERY BLOCCATA", 7, "ALTRO"});
    query::TFunzQuerForm::Esecuzione e;
    e.affiancata = true;
    const std::string blocchi = joinPath(tempDir, "QUERY/RISPTMP/RISPTAB");

    // Any other stitch than the three runs every block and fails without a word.
    auto &m = motoreCon(d);
    EXPECT_FALSE(m.EseguiInterrogazione(e));
    // lines is the fixture's transcript, so empty means no message was shown.
    EXPECT_TRUE(lines.empty()) << tutteLeRighe();
    EXPECT_TRUE(Table::exists(blocchi, "R01.DB"));
    EXPECT_TRUE(Table::exists(blocchi, "R02.DB"));
    EXPECT_FALSE(Table::exists(blocchi, "R03.DB"));
    Table primo(blocchi, "R01.DB"), secondo(blocchi, "R02.DB");
    primo.open();
    secondo.open();
    EXPECT_EQ(primo.recordCount(), 2);
    EXPECT_EQ(secondo.recordCount(), 5);
    primo.close();
    secondo.close();

    d.back().condizione = "APPENDI";
    auto &n = motoreCon(d);
    std::string modo;
    int quanti = 0;
    // The callback records the mode and the number of blocks. Its true result decides whether the
    // run succeeds.
    n.Affianca = [&](const std::string &m, int blocchiCopiati) {
        modo = m;
        quanti = blocchiCopiati;
        return true;
    };
    EXPECT_TRUE(n.EseguiInterrogazione(e));
    EXPECT_EQ(modo, "APPENDI");
    EXPECT_EQ(quanti, 2);
}

// The stored look is found again by its key and applied after the run: sorting Importo descending
// gives 4 (2000), 1 (1500.5), 2 (200), 3 (5), 5 (-7.5), and a sort line is added as the last line
// of the SQL.
TEST_F(FunzQuerFormTest, AspettoRecuperatoDalloStorico) {
    query::StoricoQuery storico(lavoroDir);
    const query::ChiaveQuery chiave{5, 1};
    // Importo: descending, first sort column, "%.2n"; Cliente hidden; Codice moved last.
    storico.SalvaAspetto(chiave, {{0, "Codice", 6, 1, 2, 0}, {1, "Cliente", 20, 0, 1, 0}, {2, "Importo", 4, 1, 0, 10101}});
    Definizione d = righeVendite();
    d[0].mostra = 1;
    d[1].mostra = 1;
    d[4].mostra = 1;
    auto &m = motoreCon(d);
    query::TFunzQuerForm::Esecuzione e;
    e.storico = &storico;
    e.chiave = chiave;
    ASSERT_TRUE(m.EseguiInterrogazione(e));
    EXPECT_EQ(colonna(m.TabRispTmp(), "Codice"), (Righe{"4", "1", "2", "3", "5"}));
    EXPECT_TRUE(m.ordinamentoApplicato);
    EXPECT_EQ(m.TabRispTmp().sql.back(), "Importo DESCENDING");
    EXPECT_EQ(m.TipoRaggruppamento(2), 1);
    EXPECT_EQ(m.EstraiPosizioneOrdinamento(2), 1);
    const auto &viste = m.TabRispTmp().viste();
    EXPECT_FALSE(viste[1].visibile);
    EXPECT_EQ(viste[0].pos, 2);
    EXPECT_EQ(viste[2].etichetta, "Impo");
    // Kind 1 shows thousands with a dot and two decimals; kind 2 rounds to a whole number, so
    // 1234.5 gives 1.235; zero gives an empty text.
    EXPECT_EQ(query::TestoRaggruppato(1234.5, 1), "1.234,50");
    EXPECT_EQ(query::TestoRaggruppato(0, 1), "");
    EXPECT_EQ(query::TestoRaggruppato(1234.5, 2), "1.235");

    // A look with a column the answer lacks is not compatible: the answer keeps its own order.
    storico.SalvaAspetto(chiave, {{0, "Codice", 6, 1, 0, 0}, {1, "Altro", 6, 1, 1, 10100}});
    ASSERT_TRUE(m.EseguiInterrogazione(e));
    EXPECT_EQ(colonna(m.TabRispTmp(), "Codice"), (Righe{"1", "2", "3", "4", "5"}));
}

} // namespace
} // namespace bpx
