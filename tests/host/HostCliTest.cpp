// The host program as a user runs it: creating the demo installation (and not touching an existing one),
// and calling exports by name: missing library or function, texts and buffers converted at the boundary,
// results, the library's error and bad arguments.
#include "host/demo/DemoInstallazione.h"
#include "platform/firebird/Firebird.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using bpx::test::TempDir;
using bpx::test::buildDir;
using bpx::test::runCommand;
using bpx::test::Esito;
using bpx::test::esegui;
using bpx::test::q;

namespace {

std::string programma() { return "'" + buildDir() + "/bpx'"; }


bool contiene(const std::string &testo, const std::string &parte) { return testo.find(parte) != std::string::npos; }

} // namespace

TEST(HostDemo, CreatesTheInstallationInAnEmptyFolderAndLeavesAnExistingOneAlone) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    Esito primo = esegui(programma() + " demo " + q(home));
    ASSERT_EQ(primo.stato, 0) << primo.out << primo.err;
    for (const char *file : {"user/user.fdb", "DEMO/archivio.fdb"})
        EXPECT_TRUE(std::filesystem::exists(home + "/" + file)) << file;
    EXPECT_TRUE(std::filesystem::is_directory(home + "/DEMO/Temp")) << primo.out;
    EXPECT_TRUE(contiene(primo.out, home)) << primo.out;

    const auto prima = std::filesystem::last_write_time(home + "/user/user.fdb");
    Esito secondo = esegui(programma() + " init " + q(home));
    EXPECT_EQ(secondo.stato, 0) << secondo.err;
    EXPECT_TRUE(contiene(secondo.out, "Installazione già presente in " + home + ": nulla è stato modificato"))
        << secondo.out;
    EXPECT_EQ(std::filesystem::last_write_time(home + "/user/user.fdb"), prima);
}

TEST(HostInit, NeedsTheFolder) {
    Esito e = esegui(programma() + " init");
    EXPECT_NE(e.stato, 0);
    EXPECT_TRUE(contiene(e.err, "bpx init DIR")) << e.err;
}

TEST(HostCall, MissingFunctionOrLibraryIsReported) {
    TempDir dir;
    Esito funzione = esegui(programma() + " call --home " + q(dir.path()) + " FunzioneInesistente 1");
    EXPECT_NE(funzione.stato, 0);
    EXPECT_TRUE(contiene(funzione.err, "Non trovata funzione FunzioneInesistente nel file libBrinaPX.so"))
        << funzione.err;
    EXPECT_FALSE(contiene(funzione.out, "result=")) << funzione.out;

    const std::string assente = dir.path() + "/altrove/libBrinaPX.so";
    Esito libreria = esegui("BRINAPX_LIB=" + q(assente) + " " + programma() + " call --home " + q(dir.path()) +
                            " RicercaFornitoE 1 buf:F001");
    EXPECT_NE(libreria.stato, 0);
    EXPECT_TRUE(contiene(libreria.err, "Non trovato il file " + assente)) << libreria.err;
}

TEST(HostCall, RefusesAFunctionOutsideItsTable) {
    // The library has BrinaPXUltimoErrore (no "Non trovata funzione"), but it takes no user number and is
    // no export the host calls on its own.
    TempDir dir;
    Esito e = esegui(programma() + " call --home " + q(dir.path()) + " BrinaPXUltimoErrore 1");
    EXPECT_EQ(e.stato, 2);
    EXPECT_TRUE(contiene(e.err, "BrinaPXUltimoErrore non è tra quelle che l'host sa chiamare")) << e.err;
}

// The host window takes any user number of the host (unsigned 32-bit) and refuses the rest before it
// creates or loads anything.
TEST(HostGui, UserNumberFromTheCommandLine) {
    TempDir dir;
    for (const char *sbagliato : {"abc", "-1", "+5", "4294967296", ""}) {
        Esito e = esegui(programma() + " gui " + q(dir.path()) + " --utente " + q(sbagliato));
        EXPECT_EQ(e.stato, 2) << sbagliato;
        EXPECT_TRUE(contiene(e.err, "Numero utente non valido: \"" + std::string(sbagliato) + "\"")) << e.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/user")) << sbagliato;
    }

    const std::string home = dir.path() + "/inst";
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    const std::string script = dir.file("gui.ui");
    std::ofstream(script) << "answer OK L'utente 4000000000 non esiste nel database utenti\n"
                             "window BrinaPX - Ditta:\n"
                             "close\n";
    Esito e = esegui("BPX_UI_SCRIPT=" + q(script) + " " + programma() + " gui " + q(home) + " --utente 4000000000");
    EXPECT_EQ(e.stato, 0) << e.err;
    EXPECT_TRUE(contiene(e.err, "[window] BrinaPX - Ditta: ")) << e.err;
}

// The host window driven by a script: its menu entries by caption or by export name, the script given
// with --ui; one runner for the host and the library, so one line for each window.
TEST(HostGui, AScriptDrivesTheMenus) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    const std::string script = dir.file("menu.ui");
    std::ofstream(script) << "window BrinaPX - Ditta:\n"
                             "menu Ricerca fornitore (RicercaFornitoE)\n"
                             "window RicercaFornitoE\n"
                             "type Argomento1 101\n"
                             "click Esegui\n"
                             "window Ricerca fornitore\n"
                             "click ButtonRitorna\n"
                             "window BrinaPX - Ditta:\n"
                             "menu NormPContiE\n"
                             "window NormPContiE\n"
                             "type Argomento1 5.1.1\n"
                             "click Esegui\n"
                             "window BrinaPX - Ditta:\n"
                             "close\n";
    Esito e = esegui("env -u BPX_UI_SCRIPT " + programma() + " gui " + q(home) + " --utente 1 --ui " + q(script));
    EXPECT_EQ(e.stato, 0) << e.err;
    EXPECT_TRUE(contiene(e.out, "RicercaFornitoE: risultato 3, valore \"101\"\n")) << e.out;
    EXPECT_TRUE(contiene(e.out, "NormPContiE: risultato 11, valore \"05001000001\"\n")) << e.out;
    const std::string riga = "[window] Ricerca fornitore\n";
    const auto prima = e.err.find(riga);
    ASSERT_NE(prima, std::string::npos) << e.err;
    EXPECT_EQ(e.err.find(riga, prima + 1), std::string::npos) << e.err;
}

// Where nobody can see the window and no script drives it, the session does not start.
TEST(HostGui, WithoutScreenAndScriptItFailsAtOnce) {
    TempDir dir;
    Esito e = esegui("env -u BPX_UI_SCRIPT QT_QPA_PLATFORM=offscreen " + programma() + " gui " + q(dir.path()) +
                     " --utente 1");
    EXPECT_EQ(e.stato, 1);
    EXPECT_TRUE(contiene(e.err, "senza schermo la finestra si guida con --ui FILE o BPX_UI_SCRIPT=FILE")) << e.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/user"));
}

// Calls through the stand-in library, with an installation folder that passes the host's check.
class HostCallProva : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.path() + "/user");
        std::ofstream(m_dir.path() + "/user/user.fdb") << "";
        std::ofstream(m_script) << "# nessuna finestra da guidare\n";
    }
    // Headless, the exports with windows need a script; the stand-in opens none, so an empty one will do.
    Esito chiama(const std::string &argomenti, bool conScript = true, const std::string &ambiente = {}) {
        return esegui(ambiente + (conScript ? "BPX_UI_SCRIPT=" + q(m_script) + " " : std::string()) + "BRINAPX_LIB=" +
                      q(BPX_LIBRERIA_PROVA) + " " + programma() + " call --home " + q(m_dir.path()) + " " +
                      argomenti);
    }
    TempDir m_dir;
    std::string m_script = m_dir.file("vuoto.ui");
};

TEST_F(HostCallProva, TextsBuffersAndResultsCrossTheBoundary) {
    struct Caso {
        std::string argomenti;
        std::string uscita;
    };
    const Caso casi[] = {
        {"RicercaFornitoE 1 buf:F001", "result=5\nbuffer=F001X\n"},
        // The preset is cut to the host's allocation (11): ten characters, then the library appends.
        {"RicercaFornitoE 1 buf:0123456789AB", "result=11\nbuffer=0123456789X\n"},
        {"DecodificaCampoFornitoE 1 perchè buf:RagSoc", "result=14\nbuffer=Città di prova\n"},
        {"DecodificaCampoFornitoE 1 altro buf:RagSoc", "result=0\nbuffer=\n"},
        // One answer, one line: line breaks and the backslash are written as escapes.
        {"DecodificaCampoFornitoE 1 RIGHE buf:RagSoc", "result=19\nbuffer=Via Roma 1\\r\\nC:\\\\Dati\n"},
        {"RiceviDataScadenzaE 3 7 FT 2 buf:01/01/1900", "result=310\nbuffer=01/02/2024\n"},
        {"ScadPagamenti 1 7 FT", "result=1\n"},
        {"ScadPagamenti 1 '' FT", "result=0\n"},
    };
    for (const Caso &c : casi) {
        Esito e = chiama(c.argomenti);
        EXPECT_EQ(e.stato, 0) << c.argomenti << "\n" << e.err;
        EXPECT_EQ(e.out, c.uscita) << c.argomenti;
    }
}

TEST_F(HostCallProva, LibraryErrorIsPrintedAndTheCallFails) {
    Esito e = chiama("DecodificaCampoFornitoE 1 ERRORE buf:RagSoc");
    EXPECT_NE(e.stato, 0);
    EXPECT_TRUE(contiene(e.out, "result=0\n")) << e.out;
    EXPECT_TRUE(contiene(e.out, "error=Campo \"Città\" inesistente nella tabella FORNITO\\nCampi: RagSoc\n")) << e.out;
    EXPECT_TRUE(contiene(e.err, "Errore nell'accesso alla DLL esterna per decodifica fornitore")) << e.err;
}

TEST_F(HostCallProva, BadArgumentsAreRefusedBeforeTheCall) {
    struct Caso {
        std::string argomenti;
        std::string messaggio;
    };
    const Caso casi[] = {
        {"RicercaFornitoE 1", "RicercaFornitoE vuole 1 argomenti dopo il numero utente (Codice fornitore), ricevuti 0"},
        {"RiceviDataScadenzaE 1 7 FT due buf:01/01/1900", "Valore non valido per \"Numero rata\": \"due\""},
        {"RicercaFornitoE -1 buf:F001", "Numero utente non valido: \"-1\""},
        {"RicercaFornitoE 4294967296 buf:F001", "Numero utente non valido"},
        {"ScadPagamenti 1 7 FT --ui " + q(m_dir.file("manca.ui")), "Non trovato il file "},
    };
    for (const Caso &c : casi) {
        Esito e = chiama(c.argomenti);
        EXPECT_EQ(e.stato, 2) << c.argomenti;
        EXPECT_TRUE(contiene(e.err, c.messaggio)) << c.argomenti << "\n" << e.err;
        EXPECT_EQ(e.out, "") << c.argomenti;
    }
}

TEST_F(HostCallProva, TheLibraryStaysLoadedUntilItsWindowCloses) {
    // The stand-in's window closes itself only once the host turns its event loop after the call.
    const std::string segno = m_dir.file("chiusa");
    Esito e = chiama("ShowGenScadFormX 1 0", true, "BPX_PROVA_CHIUSURA=" + q(segno) + " ");
    EXPECT_EQ(e.stato, 0) << e.err;
    EXPECT_EQ(e.out, "result=0\n");
    EXPECT_TRUE(std::filesystem::exists(segno));
}

TEST_F(HostCallProva, AWindowWithoutScreenNeedsAScript) {
    Esito e = chiama("ScadPagamenti 1 7 FT", false);
    EXPECT_EQ(e.stato, 2);
    EXPECT_TRUE(contiene(e.err, "La funzione ScadPagamenti apre una finestra e non c'è uno schermo: indicare lo "
                                "script che la guida con --ui FILE")) << e.err;
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(chiama("ScadPagamenti 1 7 FT --ui " + q(m_script), false).out, "result=1\n");
}

TEST_F(HostCallProva, MissingInstallationIsReportedBeforeTheCall) {
    TempDir vuota;
    Esito e = esegui("BRINAPX_LIB=" + q(BPX_LIBRERIA_PROVA) + " " + programma() + " call --home " + q(vuota.path()) +
                     " DecodificaCampoFornitoE 1 101 buf:RagSoc");
    EXPECT_NE(e.stato, 0);
    EXPECT_TRUE(contiene(e.err, "Installazione non trovata in " + vuota.path())) << e.err;
    EXPECT_EQ(e.out, "");
}

// The real library over a demo installation: a decode, a lookup driven by a script, and a library error.
TEST(HostCallLibreria, CallsTheLibraryOverTheDemoInstallation) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    const std::string chiama = programma() + " call --home " + q(home) + " ";

    // A normal run says nothing of Qt's runtime folder, even where none is set.
    Esito decodifica = esegui("env -u XDG_RUNTIME_DIR " + chiama + "DecodificaCampoFornitoE 1 101 buf:RagSoc");
    EXPECT_EQ(decodifica.stato, 0) << decodifica.err;
    EXPECT_EQ(decodifica.out, "result=28\nbuffer=Utensilerie Bresciane S.p.A.\n");
    EXPECT_EQ(decodifica.err, "");

    const std::string script = dir.file("ricerca.ui");
    std::ofstream(script) << "window Ricerca fornitore\nclick ButtonRitorna\n";
    Esito ricerca = esegui(chiama + "RicercaFornitoE 1 buf:101 --ui " + q(script));
    EXPECT_EQ(ricerca.stato, 0) << ricerca.err;
    EXPECT_EQ(ricerca.out, "result=3\nbuffer=101\n");
    // One runner in the process, the host's: one line for one window.
    EXPECT_EQ(ricerca.err, "[window] Ricerca fornitore\n");

    Esito errore = esegui(chiama + "DecodificaCampoFornitoE 1 101 buf:CampoInesistente");
    EXPECT_EQ(errore.stato, 1);
    EXPECT_EQ(errore.out.rfind("result=0\n", 0), 0u) << errore.out;
    const auto riga = errore.out.find("error=");
    ASSERT_NE(riga, std::string::npos) << errore.out;
    EXPECT_TRUE(contiene(errore.out.substr(riga), "CampoInesistente")) << errore.out;
}

// Before a window function the host enters the window identifier in its log, once.
TEST(HostCallFinestre, TheWindowIdentifierIsEnteredInTheHostLog) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    std::ofstream(dir.file("vuoto.ui")) << "";
    const std::string chiama = "BRINAPX_LIB=" + q(BPX_LIBRERIA_PROVA) + " " + programma() + " call --home " +
                               q(home) + " --ui " + q(dir.file("vuoto.ui")) + " ShowContabilizzaFattureFormX 1 5";
    for (int volta = 0; volta < 2; ++volta) {
        Esito e = esegui(chiama);
        EXPECT_EQ(e.stato, 0) << e.err;
        EXPECT_EQ(e.out, "result=0\n");
    }

    bpx::firebird::Database db;
    db.setDatabaseName(bpx::demo::Percorsi(home).userDb);
    db.setPassword(bpx::firebird::administratorPassword(home));
    db.connect();
    bpx::firebird::Transaction tr(db);
    bpx::firebird::Query query(db, tr);
    query.setSql("SELECT COUNT(*) FROM BRINALOGFUNZ WHERE IDFINESTRA = :ID");
    query.setParam("ID", std::string("5"));
    query.open();
    EXPECT_EQ(query.field(0).asInteger(), 1);
}
