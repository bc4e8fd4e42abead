// The Enasarco list: the suppliers whose withholding reason carries the contribution, the contribution
// falling due in the year, and the letter's text with the amount in figures and in words.
#include "AgentsFixture.h"

#include "agents/ElencoEnasarco.h"

namespace bpx::test {
namespace {

class ElencoEnasarcoTest : public AgentsFixture {};

TEST(ImportoEnasarco, FiguresAndWords) {
    struct Caso {
        double importo;
        const char *cifre, *lettere;
    };
    const Caso casi[] = {
        {1234.50, "1.234,50", "MILLEDUECENTOTRENTAQUATTRO/50"},
        {0.75, "0,75", "0/75"},
        {1000.05, "1.000,05", "MILLE/05"},
        {21, "21,00", "VENTIUNO/00"},
        {2000000.10, "2.000.000,10", "DUEMILIONI/10"},
        {0.999, "1,00", "UNO/00"},
        {0, "0", ""},
        {-12.5, "-12,50", ""},
    };
    for (const Caso &c : casi) {
        const Importo importo(c.importo, 2);
        EXPECT_EQ(ImportoEnasarcoInCifre(importo), c.cifre) << c.importo;
        EXPECT_EQ(ImportoEnasarcoInLettere(importo), c.lettere) << c.importo;
    }
}

TEST_F(ElencoEnasarcoTest, ListsTheSuppliersWhoseReasonCarriesTheContribution) {
    apriContesto();
    fornitore("500", "Agente senza fatture", 3);
    fatture({
        {"105", "10/03/2005", "01/03/2005", "F1", 500, 115, 20.25, "20/08/2005"},
        {"105", "10/11/2005", "01/11/2005", "F2", 500, 115, 10.00, "20/02/2006"},   // due the next year
        {"105", "", "01/12/2005", "F3", 500, 115, 7.00, ""},                        // no due date: never
        {"105", "12/12/2004", "01/12/2004", "F0", 500, 115, 4.00, "31/12/2005"},    // due in the year
        {"107", "10/03/2006", "01/03/2006", "B1", 500, 115, 30.00, "20/05/2006"},   // only other years
        {"106", "10/03/2005", "01/03/2005", "N1", 500, 115, 99.00, "20/05/2005"},   // reason without Enasarco
    });
    ElencoEnasarco elenco(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(elenco.GeneraElenco("2005"));
    EXPECT_EQ(Righe(elenco.Tabella(), {"CodiceFornitore", "RagSoc", "ImportoEnasarco", "PercEnasarco"}),
              (std::vector<std::string>{"105 | Ferri Paolo - Agente di commercio | 24,25 | 8,5",
                                        "107 | Bonetti Carla - Agente di commercio | 0 | 8,5",
                                        "500 | Agente senza fatture |  | 8,5"}));
    EXPECT_TRUE(elenco.HaImporti());

    elenco.Tabella().first();
    const Definizioni v = elenco.Variabili("2005");
    EXPECT_EQ(ValoreDi(v, "TestoDichiarazione"),
              "Con la presente dichiariamo di averVi trattenuto nell'anno 2005 l'importo di euro 24,25.= "
              "(VENTIQUATTRO/25) quale fondo previdenza Enasarco 8,5%.");
    EXPECT_EQ(ValoreDi(v, "RagSoc"), "Ferri Paolo - Agente di");
    EXPECT_EQ(ValoreDi(v, "RagSoc1"), "commercio");
    EXPECT_EQ(ValoreDi(v, "Indirizzo"), "Via Papa Giovanni XXIII, 30");
    EXPECT_EQ(ValoreDi(v, "Divisa"), "EURO");

    // A year without contributions: listed suppliers, none with an amount.
    ASSERT_TRUE(elenco.GeneraElenco("2003"));
    EXPECT_EQ(elenco.Tabella().recordCount(), 3);
    EXPECT_FALSE(elenco.HaImporti());
}

} // namespace
} // namespace bpx::test
