// The three exports as the host calls them: `bpx call` on a demo installation, the window driven by a
// script, the letters written headless as PDF (BPX_REPORT_PDF) and read back with pdftotext, page by
// page. The demo's year holds payments to three suppliers with withholding: 105, 106 and 107.
#include "host/demo/DemoInstallazione.h"
#include "platform/firebird/Firebird.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bpx::test {
namespace {

// This is a plain substring test, used on stderr, stdout and page text alike.
bool contiene(const std::string &testo, const std::string &parte) { return testo.find(parte) != std::string::npos; }

// Each test gets its own temporary folder holding a fresh installation. So the window log, the
// PDFs and any rows added by hand never carry over between tests.
class EsportazioniAgentiTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = dir.path() + "/inst";
        // Every test depends on the installation, so a failing init stops the test here.
        ASSERT_EQ(esegui("'" + buildDir() + "/bpx' init " + q(home)).stato, 0);
        // The folder is made up front because BPX_REPORT_PDF points the report output at it.
        std::filesystem::create_directories(pdf());
    }

    std::string pdf() const { return dir.path() + "/pdf"; }

    // The script is written to copione.ui and passed with --ui. The export name and window
    // identifier follow the literal "1" on the call line. The result carries exit status, stdout
    // and stderr.
    Esito chiama(const std::string &esportazione, int idFinestra, const std::string &copione) {
        const std::string file = dir.file("copione.ui");
        std::ofstream(file) << copione;
        return esegui("BPX_UI_TIMEOUT=20 BPX_REPORT_PDF=" + q(pdf()) + " '" + buildDir() + "/bpx' call --home " +
                      q(home) + " " + esportazione + " 1 " + std::to_string(idFinestra) + " --ui " + q(file));
    }

    // This reads the number after "Pages:" in pdfinfo's output. std::stoi skips the spaces that
    // follow the label. With no such line, for example a missing file, the result is -1, so the
    // count assertion fails instead of throwing.
    int pagine(const std::string &nome) const {
        Esito e = esegui("pdfinfo " + q(pdf() + "/" + nome));
        const auto at = e.out.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(e.out.substr(at + 6));
    }

    // -f and -l both set to n extract one page, -layout keeps the columns in place, and "-" sends
    // the text to stdout.
    std::string pagina(const std::string &nome, int n) const {
        return esegui("pdftotext -layout -f " + std::to_string(n) + " -l " + std::to_string(n) + " " +
                      q(pdf() + "/" + nome) + " -").out;
    }

    // The handle the library wrote into the host's window log for that identifier.
    std::string handleNelRegistro(int idFinestra) const {
        // The installation's user database is opened with the administrator password read from the
        // home folder.
        firebird::Database db;
        db.setDatabaseName(demo::Percorsi(home).userDb);
        db.setPassword(firebird::administratorPassword(home));
        db.connect();
        firebird::Transaction tr(db);
        firebird::Query query(db, tr);
        query.setSql("SELECT HANDLEFINESTRA FROM BRINALOGFUNZ WHERE IDFINESTRA = :ID");
        query.setParam("ID", std::to_string(idFinestra));
        query.open();
        // An empty string means no row for that identifier.
        return query.eof() ? std::string() : query.field(0).asString();
    }

    TempDir dir;
    std::string home;
};

// This opens the agents' letter for 2024 and builds its list; kStampaEChiudi then confirms the
// print options and closes the window.
const char *const kApriRappresentanti = "window Lettera riepilogativa Rappresentanti\n"
                                        "type EditAnno 2024\n"
                                        "click Genera Elenco\n";
const char *const kStampaEChiudi = "click Stampa\n"
                                   "window Configurazione parametri di stampa\n"
                                   "click OK\n"
                                   "window Lettera riepilogativa\n"
                                   "close\n";

// The script adds one row through the new-record dialog, with withholding 10 and tax code 1038,
// and ends back on the list window so the print steps can follow.
std::string nuovaRiga(const std::string &fornitore, const std::string &imponibile) {
    return "click Nuovo\n"
           "window Nuovo record lettera riepilogativa Rappresentanti\n"
           "type EditFornitore " + fornitore + "\n"
           "type EditImponibileIrpef " + imponibile + "\n"
           "type EditImportoRitenuta 10\n"
           "type EditTributo 1038\n"
           "click OK\n"
           "window Lettera riepilogativa Rappresentanti\n";
}

// Without hand rows the three suppliers give three letters. A row for 107 lands on 107's letter,
// the third, so the page count stays 3. A row for 101, which has no payment in the year, gets a
// fourth letter of its own.
TEST_F(EsportazioniAgentiTest, AgentsLetterOnePerSupplierAndRowsByHandJoinTheLastOrStandAlone) {
    struct Caso {
        std::string righeAMano;
        int pagine;
        std::vector<std::string> intestatari;     // first name line of each letter, in order
        int paginaConRiga;                        // the letter that shows the hand-made amount (0: none)
    };
    const Caso casi[] = {
        {"", 3, {"Ferri Paolo - Agente di", "Studio Neri Dott. Luigi -", "Bonetti Carla - Agente di"}, 0},
        {nuovaRiga("107", "987,65"), 3,
         {"Ferri Paolo - Agente di", "Studio Neri Dott. Luigi -", "Bonetti Carla - Agente di"}, 3},
        {nuovaRiga("101", "987,65"), 4,
         {"Ferri Paolo - Agente di", "Studio Neri Dott. Luigi -", "Bonetti Carla - Agente di",
          "Utensilerie Bresciane S.p.A."}, 4},
    };
    for (const Caso &c : casi) {
        // The old file is removed so that each case reads only its own output.
        std::filesystem::remove(pdf() + "/LETTRAP.pdf");
        Esito e = chiama("ShowRappresFormX", 5, kApriRappresentanti + c.righeAMano + kStampaEChiudi);
        ASSERT_EQ(e.stato, 0) << e.out << e.err;
        EXPECT_EQ(e.out, "result=0\n");
        // The host reports the page count on stderr as "LETTRAP.pdf (N pagine)".
        EXPECT_TRUE(contiene(e.err, "LETTRAP.pdf (" + std::to_string(c.pagine) + " pagine)")) << e.err;
        ASSERT_EQ(pagine("LETTRAP.pdf"), c.pagine) << e.err;
        for (int n = 1; n <= c.pagine; ++n) {
            const std::string testo = pagina("LETTRAP.pdf", n);
            EXPECT_TRUE(contiene(testo, c.intestatari[n - 1])) << n << "\n" << testo;
            EXPECT_TRUE(contiene(testo, "nell'anno 2024")) << testo;
            // The hand amount must appear on exactly the page named, and on none when that page is
            // 0.
            EXPECT_EQ(contiene(testo, "987,65"), n == c.paginaConRiga) << n << "\n" << testo;
        }
    }
    // The file left is the last case's, but page 1 is Ferri's letter in every case.
    const std::string letteraFerri = pagina("LETTRAP.pdf", 1);
    EXPECT_TRUE(contiene(letteraFerri, "4.165,00")) << letteraFerri;
    EXPECT_TRUE(contiene(letteraFerri, "957,95")) << letteraFerri;
    EXPECT_TRUE(contiene(letteraFerri, "1038")) << letteraFerri;
    // Opening the window leaves its handle in the host's window log under identifier 5.
    EXPECT_FALSE(handleNelRegistro(5).empty());
}

TEST_F(EsportazioniAgentiTest, CancelledPrintOptionsPrintNothing) {
    // Cancelling the print options must produce no report line on stderr and no PDF.
    Esito e = chiama("ShowRappresFormX", 5,
                     std::string(kApriRappresentanti) + "click Stampa\n"
                                                        "window Configurazione parametri di stampa\n"
                                                        "click Cancel\n"
                                                        "window Lettera riepilogativa\n"
                                                        "close\n");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_FALSE(contiene(e.err, "[report]")) << e.err;
    EXPECT_FALSE(std::filesystem::exists(pdf() + "/LETTRAP.pdf"));
}

TEST_F(EsportazioniAgentiTest, EnasarcoLetterWithTheAmountInWords) {
    Esito e = chiama("ShowEnasarcFormX", 6,
                     "window Lettera riepilogativa ENASARCO\n"
                     "type EditAnno 2024\n"
                     "click Genera Elenco\n"
                     "click Stampa\n"
                     "window Configurazione parametri di stampa\n"
                     "click OK\n"
                     "window Lettera riepilogativa ENASARCO\n"
                     "close\n");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    // Two letters: 105 and 107. 106's withholding reason carries no Enasarco contribution.
    ASSERT_EQ(pagine("FORNENA.pdf"), 2) << e.err;
    const std::string ferri = pagina("FORNENA.pdf", 1);
    EXPECT_TRUE(contiene(ferri, "Ferri Paolo - Agente di")) << ferri;
    EXPECT_TRUE(contiene(ferri, "l'importo di euro 471,75.=")) << ferri;
    EXPECT_TRUE(contiene(ferri, "(QUATTROCENTOSETTANTAUNO/75) quale fondo previdenza Enasarco 8,5%.")) << ferri;
    EXPECT_TRUE(contiene(pagina("FORNENA.pdf", 2), "Bonetti Carla - Agente di"));
    EXPECT_FALSE(handleNelRegistro(6).empty());

    // A year without contributions: no letter to print.
    Esito vuoto = chiama("ShowEnasarcFormX", 6,
                         "window Lettera riepilogativa ENASARCO\n"
                         "type EditAnno 2019\n"
                         "click Genera Elenco\n"
                         "click Stampa\n"
                         "answer OK Nessuna Lettera con un importo >0!\n"
                         "close\n");
    // With no amount in 2019, printing only shows the box the script answers, and the call still
    // exits with 0.
    ASSERT_EQ(vuoto.stato, 0) << vuoto.out << vuoto.err;
}

TEST_F(EsportazioniAgentiTest, StatementsOnBothLayoutsWithSumsPerSupplier) {
    // The first pass takes the second grid row out with F3 before generating, and prints the first
    // layout. "Deseleziona tutti" clears that choice, and the second pass prints all suppliers on
    // layout 2.
    Esito e = chiama("ShowStRitAcFormX", 7,
                     "window Stampa periodica situazione fornitori con ritenuta\n"
                     "type EditDataIniziale 01/01/2024\n"
                     "type EditDataFinale 31/12/2024\n"
                     "click Fornitori\n"
                     "grid DBGridLisFor 2\n"
                     "key DBGridLisFor F3\n"
                     "click ButtonGenera\n"
                     "click Stampa\n"
                     "window Configurazione parametri di stampa\n"
                     "click OK\n"
                     "window Stampa periodica situazione\n"
                     "click Deseleziona tutti\n"
                     "click ButtonGenera\n"
                     "choose RadioGroupReport Report 2\n"
                     "click Stampa\n"
                     "window Configurazione parametri di stampa\n"
                     "click OK\n"
                     "window Stampa periodica situazione\n"
                     "close\n");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    // Without the supplier taken out of the selection: 105 and 107.
    ASSERT_EQ(pagine("STRITAC.pdf"), 2) << e.err;
    const std::string ferri = pagina("STRITAC.pdf", 1);
    EXPECT_TRUE(contiene(ferri, "Ferri Paolo - Agente di commercio")) << ferri;
    EXPECT_TRUE(contiene(ferri, "anno 2024")) << ferri;
    EXPECT_TRUE(contiene(ferri, "18/11/2024")) << ferri;   // 16/11/2024 was a Saturday
    EXPECT_TRUE(contiene(ferri, "957,95")) << ferri;
    EXPECT_TRUE(contiene(pagina("STRITAC.pdf", 2), "Bonetti Carla")) << pagina("STRITAC.pdf", 2);
    // Bonetti's page must not repeat Ferri's withholding total.
    EXPECT_FALSE(contiene(pagina("STRITAC.pdf", 2), "957,95")) << pagina("STRITAC.pdf", 2);
    // All suppliers again, on the second layout.
    ASSERT_EQ(pagine("STRITAC1.pdf"), 3) << e.err;
    const std::string neri = pagina("STRITAC1.pdf", 2);
    EXPECT_TRUE(contiene(neri, "Studio Neri")) << neri;
    // The sums start again with each supplier: 850,00 alone, not added to the 4.165,00 of the first.
    EXPECT_TRUE(contiene(neri, "850,00")) << neri;
    // 5.015,00 would be 4.165,00 + 850,00, that is, sums carried over from the first supplier.
    EXPECT_FALSE(contiene(neri, "5.015,00")) << neri;
    EXPECT_FALSE(handleNelRegistro(7).empty());
}

TEST_F(EsportazioniAgentiTest, EditReportOpensTheDesignerOnTheLayoutChosen) {
    // A 2019 list is empty, so "Edita Report" only shows the message box. Once the 2024 list is
    // built with layout 2 chosen, the designer opens on STRITAC1.lst, and the script closes it.
    Esito e = chiama("ShowStRitAcFormX", 7,
                     "window Stampa periodica situazione fornitori con ritenuta\n"
                     "type EditDataIniziale 01/01/2019\n"
                     "type EditDataFinale 31/12/2019\n"
                     "click ButtonGenera\n"
                     "click Edita Report\n"
                     "answer OK Nessuna Lettera da Stampare!\n"
                     "type EditDataIniziale 01/01/2024\n"
                     "type EditDataFinale 31/12/2024\n"
                     "click ButtonGenera\n"
                     "choose RadioGroupReport Report 2\n"
                     "click Edita Report\n"
                     "window Design Lists\n"
                     "close\n"
                     "window Stampa periodica situazione\n"
                     "close\n");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(contiene(e.err, "[message] Nessuna Lettera da Stampare!")) << e.err;
    // The stderr log records both the box's text and the designer's title with the layout file.
    EXPECT_TRUE(contiene(e.err, "[window] Design Lists - STRITAC1.lst")) << e.err;
}

} // namespace
} // namespace bpx::test
