// The agents' yearly list: which invoices count for the year, one row per supplier with both sums, the
// supplier's name and tax payment code, rows added by hand, and the variables of each letter.
#include "AgentsFixture.h"

#include "agents/ElencoRappresentanti.h"

namespace bpx::test {
namespace {

// Adds nothing to the fixture. Each test first calls apriContesto, which builds the store and data
// module that ElencoRappresentanti reads.
class ElencoRappresentantiTest : public AgentsFixture {};

// These are the columns Righe joins with " | " in this order, so every expected string below lists
// code, name, taxable amount, withholding and tax code.
const std::vector<std::string> kColonne = {"CodiceFornitore", "RagSoc", "ImponibileIRPEF", "ImportoRitenuta",
                                           "CodiceTributo"};

// F1 and F2 fall in 2005 and are summed into one row for 105: 500 + 100,10 = 600,1 and 115 + 23,02
// = 138,02. 106's payments fall in 2006 and 2004, and 107 has no payment date, so none of these is
// listed. 999 is listed with its sums, but its name and tax code are empty because it has no
// supplier row.
TEST_F(ElencoRappresentantiTest, YearCountsPaymentsFromFirstJanuaryToThirtyFirstDecemberPerSupplier) {
    apriContesto();
    fatture({
        {"105", "10/03/2005", "01/03/2005", "F1", 500, 115},
        {"105", "31/12/2005", "15/12/2005", "F2", 100.10, 23.02},   // last day: counts, summed with F1
        {"106", "01/01/2006", "20/12/2005", "N1", 300, 60},         // paid the next year
        {"106", "31/12/2004", "20/12/2004", "N0", 50, 10},          // paid the year before
        {"107", "", "05/05/2005", "B1", 80, 18.4},                  // not paid
        {"999", "15/06/2005", "01/06/2005", "X1", 200, 40},         // supplier not in FORNITO
    });
    ElencoRappresentanti elenco(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(elenco.GeneraElenco("2005"));
    EXPECT_EQ(Righe(elenco.Tabella(), kColonne),
              (std::vector<std::string>{"105 | Ferri Paolo - Agente di commercio | 600,1 | 138,02 | 1038",
                                        "999 |  | 200 | 40 | "}));
    // GeneraElenco also leaves the list as LETTRAP.DB under the temporary folder, at
    // TMP/STAMPE/LETTRAP.
    EXPECT_TRUE(fileExists(joinPath(percorsi.tempDir, "TMP/STAMPE/LETTRAP/LETTRAP.DB")));

    // A year with no payment: the list is empty, without a message.
    ASSERT_TRUE(elenco.GeneraElenco("1999"));
    // The transcript staying empty shows that the empty list raised no box at all.
    EXPECT_TRUE(elenco.Tabella().isEmpty());
    EXPECT_TRUE(lines.empty()) << tutteLeRighe();
}

// Each invoice is rounded to two decimals before summing. 100,005 becomes 100,01 twice, giving
// 200,02 rather than the 200,01 of a rounded sum. 20,001 becomes 20,00 twice, giving 40. 106's 0,1
// + 0,2 and 0,2 + 0,1 both come out as 0,3.
TEST_F(ElencoRappresentantiTest, EachInvoiceCountsWithTheAmountItsStatementShows) {
    apriContesto();
    // Stored with a third decimal: each invoice is 100,01 on its statement, so the letter says 200,02.
    fatture({{"105", "10/03/2005", "01/03/2005", "F1", 100.005, 20.001},
             {"105", "11/03/2005", "01/03/2005", "F2", 100.005, 20.001},
             {"106", "12/03/2005", "01/03/2005", "N1", 0.1, 0.2},
             {"106", "13/03/2005", "01/03/2005", "N2", 0.2, 0.1}});
    ElencoRappresentanti elenco(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(elenco.GeneraElenco("2005"));
    EXPECT_EQ(Righe(elenco.Tabella(), {"CodiceFornitore", "ImponibileIRPEF", "ImportoRitenuta"}),
              (std::vector<std::string>{"105 | 200,02 | 40", "106 | 0,3 | 0,3"}));
}

// The list of 2005 is built first, so each refusal can be checked against a table that still holds
// its one row.
TEST_F(ElencoRappresentantiTest, InvalidYearWarnsAndKeepsThePreviousList) {
    apriContesto();
    fatture({{"105", "10/03/2005", "01/03/2005", "F1", 500, 115}});
    ElencoRappresentanti elenco(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(elenco.GeneraElenco("2005"));
    for (const char *anno : {"", "20x5", "-5", "0"}) {
        // A script line is queued for each attempt, because every refused year raises one warning
        // box that must be answered.
        copione("answer OK Anno impostato non valido\n");
        EXPECT_FALSE(elenco.GeneraElenco(anno)) << anno;
        EXPECT_EQ(elenco.Tabella().recordCount(), 1) << anno;
    }
    // The warning text is the same for the empty, non-numeric, negative and zero years.
    EXPECT_TRUE(haRiga("[warning] Attenzione: Anno impostato non valido impossibile continuare")) << tutteLeRighe();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// NuovaRiga takes supplier, taxable amount, withholding and tax code as the grid's text.
// "1.250,50" is read with the dot as thousands separator, giving 1250,5. A known supplier code
// brings its name from the suppliers table, and an empty code leaves the name empty. Both throwing
// calls add no row: the table ends with exactly four.
TEST_F(ElencoRappresentantiTest, RowsAddedByHandTakeTheNameFromTheSuppliersAndRefuseBadAmounts) {
    apriContesto();
    fatture({{"105", "10/03/2005", "01/03/2005", "F1", 500, 115}});
    ElencoRappresentanti elenco(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(elenco.GeneraElenco("2005"));
    elenco.NuovaRiga({"106", "1.250,50", "250,10", "1040"});
    elenco.NuovaRiga({"", "10", "2", ""});
    elenco.NuovaRiga({"", "33,333", "", ""});   // kept as the grid shows it; no amount stays empty
    EXPECT_THROW(elenco.NuovaRiga({"107", "dieci", "2", ""}), Error);
    EXPECT_THROW(elenco.NuovaRiga({"107", "10", "2", "10400"}), Error);   // longer than the field
    EXPECT_EQ(Righe(elenco.Tabella(), kColonne),
              (std::vector<std::string>{"105 | Ferri Paolo - Agente di commercio | 500 | 115 | 1038",
                                        "106 | Studio Neri Dott. Luigi - Commercialista | 1250,5 | 250,1 | 1040",
                                        " |  | 10 | 2 | ",
                                        " |  | 33,33 |  | "}));
}

TEST_F(ElencoRappresentantiTest, LetterVariablesSplitTheNameAndRestoreApostrophes) {
    apriContesto();
    // The name is thirty letters, a space, then a word holding the stored "´". This lets the split
    // and the apostrophe restoring be checked together.
    fornitore("888", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD L´AGENTE", 2);
    fatture({{"888", "10/03/2005", "01/03/2005", "F1", 500, 115},
             {"999", "11/03/2005", "01/03/2005", "F2", 100, 20}});
    ElencoRappresentanti elenco(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(elenco.GeneraElenco("2005"));

    // Variabili reads the current row. After first() that row is 888, because the rows come in
    // supplier order, as the other tests show.
    elenco.Tabella().first();
    Definizioni v = elenco.Variabili("2005");
    EXPECT_EQ(ValoreDi(v, "RagSoc"), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD");
    EXPECT_EQ(ValoreDi(v, "RagSoc1"), "L'AGENTE");
    EXPECT_EQ(ValoreDi(v, "Indirizzo"), "Via dell'Orto, 1");
    EXPECT_EQ(ValoreDi(v, "Citta"), "Sant'Omobono");
    EXPECT_EQ(ValoreDi(v, "AnnoEsercizio"), "2005");
    EXPECT_EQ(ValoreDi(v, "Divisa"), "EURO");
    EXPECT_EQ(ValoreDi(v, "TestoDichiarazione"),
              "Si dichiara che il destinatario della presente ha percepito da questa Ditta, nell'anno 2005, "
              "compensi per prestazioni professionali di collaborazione come sopra specificato, assoggettati a "
              "ritenuta di acconto ai sensi dell'articolo 3 D.P.R 600.");
    EXPECT_EQ(ValoreDi(v, "TestoDichiarazione1"),
              "Esattoria Comunale delle Imposte Dirette di BERGAMO, con versamenti cumulativi mensili.");
    for (const Definizione &d : v) EXPECT_EQ(d.tipo, TipoDefinizione::Testo) << d.nome;
    // Campi carries the current row's tax code as text and its two amounts as numbers, while every
    // letter variable is text.
    EXPECT_EQ(elenco.Campi(), (Definizioni{{"Tributo", "1038", TipoDefinizione::Testo},
                                           {"Imponibile", "500", TipoDefinizione::Numerico},
                                           {"IRPEFVersata", "115", TipoDefinizione::Numerico}}));

    // The supplier missing from FORNITO and FORNRA: its address and personal data are empty.
    elenco.Tabella().next();
    // After next() the current row is 999, which exists in neither supplier table.
    v = elenco.Variabili("2005");
    for (const char *nome : {"RagSoc", "RagSoc1", "Indirizzo", "Cap", "Citta", "Provincia", "CodiceFiscale",
                             "DataDiNascita", "IndirizzoDomFisc", "CittaDiNascita", "ProvinciaDiNascita"})
        EXPECT_EQ(ValoreDi(v, nome), "") << nome;
}

// These values are those of the demo installation's supplier 105.
TEST_F(ElencoRappresentantiTest, PersonalDataComeFromTheSuppliersFiscalRecord) {
    apriContesto();
    fatture({{"105", "10/03/2005", "01/03/2005", "F1", 500, 115}});
    ElencoRappresentanti elenco(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(elenco.GeneraElenco("2005"));
    elenco.Tabella().first();
    const Definizioni v = elenco.Variabili("2005");
    const std::pair<const char *, const char *> attesi[] = {
        {"RagSoc", "Ferri Paolo - Agente di"}, {"RagSoc1", "commercio"},
        {"Indirizzo", "Via Papa Giovanni XXIII, 30"}, {"Cap", "24022"}, {"Citta", "Alzano Lombardo"},
        {"Provincia", "BG"}, {"CodiceFiscale", "FRRPLA65C12A794T"}, {"DataDiNascita", "12/03/1965"},
        {"CittaDiNascita", "Bergamo"}, {"ProvinciaDiNascita", "BG"}, {"CapDomFisc", "24022"},
        {"CittaDomFisc", "Alzano Lombardo"}, {"ProvinciaFiscale", "BG"}};
    for (const auto &[nome, valore] : attesi) EXPECT_EQ(ValoreDi(v, nome), valore) << nome;
}

} // namespace
} // namespace bpx::test
