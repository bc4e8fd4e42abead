// bpx scadenze and bpx lettere as a timer runs them: each through its window's export on a fresh demo
// installation, the summary's lines and the exit status of each case, help and bad command lines, and a
// job already running for the company, which names who runs it. (bpx pubblica, which needs a web site,
// is tried with the web export's tests.)
#include "host/demo/DemoInstallazione.h"
#include "platform/formats/FileTabella.h"
#include "platform/tables/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

using bpx::test::Esito;
using bpx::test::TempDir;
using bpx::test::buildDir;
using bpx::test::esegui;
using bpx::test::q;

// Runs bpx with BPX_UI_SCRIPT removed from its environment, so a value set where the tests run
// does not reach the program under test.
std::string programma() { return "env -u BPX_UI_SCRIPT " + q(buildDir() + "/bpx"); }

// A plain substring test; an empty part is always found, since find of an empty string returns 0.
bool contiene(const std::string &testo, const std::string &parte) { return testo.find(parte) != std::string::npos; }

TEST(HostLavori, HelpAndBadCommandLines) {
    TempDir dir;
    // The home is an empty temporary folder with no installation made in it, so every case here
    // gets its status from the command line alone.
    const std::string home = " --home " + q(dir.path());
    struct Caso {
        std::string argomenti;
        // 0 for a help request, 2 for a refused command line.
        int stato;
        std::string uso;   // on standard output for --help, on standard error otherwise
    };
    // Each case differs from a good line by one thing: a missing --a, an impossible date such as
    // 31/02, a value with an embedded newline (q quotes it so it reaches bpx as one argument), an
    // unknown option, a two-digit year, a layout or kind not accepted, a file name over 12
    // characters.
    const Caso casi[] = {
        {"scadenze --help", 0, "Uso: bpx scadenze"},
        {"lettere --help", 0, "Uso: bpx lettere"},
        {"pubblica --help", 0, "Uso: bpx pubblica"},
        {"scadenze --linea FT1 --da 01/01/2024", 2, "Uso: bpx scadenze"},
        {"scadenze --linea FT1 --da 01/01/2024 --a 31/02/2024", 2, "Uso: bpx scadenze"},
        {"scadenze --linea 'FT1\nclose' --da 01/01/2024 --a 31/12/2024", 2, "Uso: bpx scadenze"},
        {"scadenze --linea FT1 --da 01/01/2024 --a 31/12/2024 --numeri 5", 2, "Uso: bpx scadenze"},
        {"lettere agenti --anno 2024", 2, "Uso: bpx lettere"},
        {"lettere agenti --anno 24 --pdf x", 2, "Uso: bpx lettere"},
        {"lettere agenti --anno 2024 --layout 2 --pdf x", 2, "Uso: bpx lettere"},
        {"lettere ritenute --anno 2024 --pdf x", 2, "Uso: bpx lettere"},
        {"lettere fatture --anno 2024 --pdf x", 2, "Uso: bpx lettere"},
        {"pubblica subito", 2, "Uso: bpx pubblica"},
        {"pubblica --utente uno", 2, "Uso: bpx pubblica"},
        {"query --help", 0, "Uso: bpx query"},
        {"query --file x.txt", 2, "Uso: bpx query"},
        {"query --numero 1", 2, "Uso: bpx query"},
        {"query --numero uno --file x.txt", 2, "Numero di query non valido: uno"},
        {"query --numero 1 --formato csv --file x.txt", 2, "Formato sconosciuto: csv"},
        {"query --numero 1 --file NOMETROPPOLUNGO.TXT", 2, "al massimo 12 caratteri"},
        {"query --numero 1 --file 'x\nclose'", 2, "Uso: bpx query"},
    };
    for (const Caso &c : casi) {
        // Adds the case's arguments to any failure reported inside this iteration, so a failing
        // case can be told from the others.
        SCOPED_TRACE(c.argomenti);
        // The --home option is appended after the case's arguments, so it comes last on every
        // line.
        const Esito e = esegui(programma() + " " + c.argomenti + home);
        EXPECT_EQ(e.stato, c.stato) << e.out << e.err;
        // The stream is chosen by the expected status: "scadenze --help" expects 0 and its usage
        // text on standard output, while "query --numero uno --file x.txt" expects 2 and "Numero
        // di query non valido: uno" on standard error.
        EXPECT_TRUE(contiene(c.stato == 0 ? e.out : e.err, c.uso)) << e.out << e.err;
    }
    // The help is in Italian and says what the exit statuses mean.
    EXPECT_TRUE(contiene(esegui(programma() + " scadenze --help").out, "128 + il numero del segnale"));
}

// Each case runs after the ones before it on the same installation: the second generation finds nothing
// left, the letters follow.
TEST(HostLavori, DueDatesAndLettersThroughTheirWindows) {
    TempDir dir;
    const std::string home = dir.path() + "/inst", pdf = dir.path() + "/pdf";
    // Every case below works on this installation, so the test stops here if it cannot be made.
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    struct Caso {
        std::string argomenti;
        int stato;
        std::vector<std::string> righe;   // lines of standard output, in this order
        std::string finestra;             // the window's transcript line on standard error
    };
    // Order matters: the first generation writes 5 instalments for 3 invoices, so the identical
    // second one lists 0; a line the combo box does not offer ends with status 1; the letter cases
    // write their PDFs into the pdf folder.
    const Caso casi[] = {
        {"scadenze --linea FT1 --da 01/01/2024 --a 31/12/2024", 0,
         {"Generazione scadenze fatture della linea FT1 dal 01/01/2024 al 31/12/2024, ditta DEMO",
          "Fatture elencate dall'analisi: 3 (in errore: 0)",
          "Avviso: fattura del 10/12/2024 N° 23: decorrenza calcolata, banca incompleta",
          "Fatture con scadenze generate: 3, rate scritte: 5",
          "Spese bancarie aggiunte: fattura del 18/12/2024 N° 24: 7,50", "Fatture con spese bancarie aggiunte: 1",
          "Generazione scadenze terminata"},
         "[window] Scadenza Pagamenti Fattura - Ditta: DEMO"},
        {"scadenze --linea FT1 --da 01/01/2024 --a 31/12/2024", 0,
         {"Fatture elencate dall'analisi: 0 (in errore: 0)", "Nessuna fattura da elaborare"},
         "[message] Generare prima la lista fatture"},
        {"scadenze --linea NESSUNA --da 01/01/2024 --a 31/12/2024", 1,
         {"Generazione non riuscita: riga 4 (choose ComboLinea \"NESSUNA\"): l'elenco ComboLinea non ha la voce "
          "\"NESSUNA\""},
         "[window] Scadenza Pagamenti Fattura - Ditta: DEMO"},
        {"lettere agenti --anno 2024 --pdf " + q(pdf), 0,
         {"Stampa lettere riepilogative dei rappresentanti dell'anno 2024, ditta DEMO", "Righe dell'elenco: 3",
          "File scritto: " + pdf + "/LETTRAP.pdf (3 pagine)", "Stampa terminata"},
         "[report] " + pdf + "/LETTRAP.pdf (3 pagine)"},
        {"lettere ritenute --da 01/01/2024 --a 31/12/2024 --layout 2 --pdf " + q(pdf), 0,
         {"Righe dell'elenco: 5", "File scritto: " + pdf + "/STRITAC1.pdf (3 pagine)", "Stampa terminata"},
         "[window] Stampa periodica situazione fornitori con ritenuta - Ditta: DEMO"},
        {"lettere enasarco --anno 2019 --pdf " + q(pdf), 0, {"Nessuna lettera da stampare"},
         "[message] Nessuna Lettera con un importo >0!"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.argomenti);
        const Esito e = esegui(programma() + " " + c.argomenti + " --home " + q(home));
        EXPECT_EQ(e.stato, c.stato) << e.out << e.err;
        // Each expected line is searched for from where the previous one was found, so they must
        // appear in the listed order, though other lines may come between them.
        size_t dove = 0;
        for (const std::string &riga : c.righe) {
            // Appending a newline makes the expected text end a line, not merely appear somewhere
            // inside one.
            dove = e.out.find(riga + "\n", dove);
            // ASSERT ends the test at the first missing line, so the next search never starts from
            // npos.
            ASSERT_NE(dove, std::string::npos) << riga << "\n" << e.out;
        }
        // The window's line must also end a line of standard error.
        EXPECT_TRUE(contiene(e.err, c.finestra + "\n")) << e.err;
    }
}

// The demo's stored query 1 (the chart of accounts: code, description, nature) run in the query window
// and exported through its "Esporta" in each format, each file read back; an unknown query number.
TEST(HostLavori, AStoredQueryExportedInEachFormat) {
    TempDir dir;
    const std::string home = dir.path() + "/inst", out = dir.path() + "/out";
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    // Reads the demo's chart of accounts directly to learn how many rows the query should return,
    // independently of bpx.
    bpx::tables::Table pconti(bpx::demo::Percorsi(home).lavoroDir + "PCONTI", "PCONTI.DB");
    pconti.open();
    // Converted to size_t so it compares with vector sizes without sign warnings; with zero
    // accounts every export check below would pass vacuously, hence the ASSERT.
    const size_t conti = static_cast<size_t>(pconti.recordCount());
    pconti.close();
    ASSERT_GT(conti, 0u);
    const std::string righe = "Righe della risposta: " + std::to_string(conti);
    struct Caso {
        std::string formato, file, messaggio;
    };
    // One case per export format, with the file name to write and the closing message the window
    // is expected to show for that format.
    for (const Caso &c : {Caso{"testo", "CONTI.TXT", "EXPORT SU FILE TERMINATO !!!"},
                          Caso{"paradox", "CONTI.DB", "EXPORT SU TABELLA IN FORMATO PARADOX TERMINATO !!!"},
                          Caso{"dbf", "CONTI.DBF", "EXPORT SU TABELLA IN FORMATO DBF TERMINATO !!!"},
                          Caso{"xlsx", "CONTI.XLSX", "EXPORT SU FILE EXCEL TERMINATO !!!"}}) {
        SCOPED_TRACE(c.formato);
        const std::string file = out + "/" + c.file;
        const Esito e = esegui(programma() + " query --numero 1 --formato " + c.formato + " --file " + q(file) +
                               " --home " + q(home));
        EXPECT_EQ(e.stato, 0) << e.out << e.err;
        size_t dove = 0;
        // Expected summary lines in order; with, say, 40 accounts the second reads "Righe della
        // risposta: 40".
        for (const std::string &riga : {std::string("Query 1: Piano dei conti (PCONTI.DB), ditta DEMO"), righe,
                                        std::string("Colonne della risposta: 3"),
                                        "File scritto: " + file + " (" + c.formato + ")",
                                        std::string("Esportazione terminata")}) {
            dove = e.out.find(riga + "\n", dove);
            ASSERT_NE(dove, std::string::npos) << riga << "\n" << e.out;
        }
        EXPECT_TRUE(contiene(e.err, "[message] " + c.messaggio + "\n")) << e.err;
        ASSERT_TRUE(std::filesystem::exists(file));
        if (c.formato == "testo") {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::string> linee;
            // getline splits at '\n' only and the stream is binary, so a CR ending each line stays
            // in the string, as the header check shows.
            for (std::string l; std::getline(in, l);) linee.push_back(l);
            // One header line plus one line per account.
            ASSERT_EQ(linee.size(), conti + 1);
            EXPECT_EQ(linee[0], "Codice;Descrizione;Natura;\r");
        } else if (c.formato == "paradox") {
            // The Paradox file is read back with the project's own reader; field 1 must be the
            // description column.
            const bpx::formats::TabellaLetta t = bpx::formats::LeggiParadox(file);
            EXPECT_EQ(t.righe.size(), conti);
            ASSERT_EQ(t.definizione.fields.size(), 3u);
            EXPECT_EQ(t.definizione.fields[1].name, "Descrizione");
        } else if (c.formato == "dbf") {
            // Opened with shapelib's DBF reader, which gives null when the file cannot be opened;
            // the record count is an int, hence the cast.
            DBFHandle h = DBFOpen(file.c_str(), "rb");
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(DBFGetFieldCount(h), 3);
            EXPECT_EQ(DBFGetRecordCount(h), static_cast<int>(conti));
            DBFClose(h);
        } else {
            std::string foglio;
            // An xlsx file is a zip archive; unzip -p prints the first sheet's XML into foglio,
            // and a non-zero exit stops the case.
            ASSERT_EQ(bpx::test::runCommand("unzip -p " + q(file) + " xl/worksheets/sheet1.xml", &foglio), 0);
            // Three columns A to C and a header row plus one row per account: 40 accounts would
            // give A1:C41.
            EXPECT_TRUE(contiene(foglio, "<dimension ref=\"A1:C" + std::to_string(conti + 1) + "\"/>")) << foglio;
        }
    }
    // Query 7 is not in the demo's catalogue: the run fails with status 1 and must leave no file
    // behind.
    const Esito e = esegui(programma() + " query --numero 7 --file " + q(out + "/X.TXT") + " --home " + q(home));
    EXPECT_EQ(e.stato, 1) << e.out << e.err;
    EXPECT_TRUE(contiene(e.err, "la query numero 7 non è nel catalogo delle query della ditta DEMO")) << e.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/X.TXT"));
}

// A job already running for the company (its lock held) is not started again; the refusal names who
// holds it, as the holder wrote it.
TEST(HostLavori, AJobAlreadyRunningIsNotStartedAgain) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    // The folder holding the per-job lock files, under the company's working folder.
    const std::string cartella = bpx::demo::Percorsi(home).lavoroDir + "BPXLAVORI";
    std::filesystem::create_directories(cartella);
    struct Caso {
        std::string lavoro;
        std::string argomenti;
    };
    for (const Caso &c : {Caso{"scadenze", "scadenze --linea FT1 --da 01/01/2024 --a 31/12/2024"},
                          Caso{"lettere-agenti", "lettere agenti --anno 2024 --pdf " + q(dir.path() + "/pdf")},
                          Caso{"pubblica", "pubblica"},
                          Caso{"query", "query --numero 1 --file " + q(dir.path() + "/X.TXT")}}) {
        SCOPED_TRACE(c.lavoro);
        // One lock file per job, named after it: "lettere agenti" uses lettere-agenti.lock.
        const std::string blocco = cartella + "/" + c.lavoro + ".lock";
        const int fd = open(blocco.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // An exclusive non-blocking flock held by this test process while bpx runs, so bpx finds
        // the job already taken.
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        // The holder's description is written into the lock file; the refusal must quote it word
        // for word.
        const std::string chi = "bpx " + c.lavoro + " (pid 4242, utente 2 LUCIA) dal 01/02/2025 03:00:00\n";
        ASSERT_EQ(write(fd, chi.data(), chi.size()), static_cast<ssize_t>(chi.size()));
        const Esito e = esegui(programma() + " " + c.argomenti + " --home " + q(home));
        // Closing releases the flock only after the child has finished. The lock files stay on
        // disk, so the final run after the loop succeeding shows that an unlocked file alone does
        // not block a job.
        close(fd);
        EXPECT_EQ(e.stato, 1) << e.out << e.err;
        EXPECT_TRUE(contiene(e.err, "è già in corso: la esegue bpx " + c.lavoro +
                                        " (pid 4242, utente 2 LUCIA) dal 01/02/2025 03:00:00\n"))
            << e.err;
        // No window line means the job was refused before any window opened.
        EXPECT_FALSE(contiene(e.err, "[window]")) << e.err;
    }
    // Once the holder has gone, the job runs.
    EXPECT_EQ(esegui(programma() + " scadenze --linea FT1 --da 01/01/2024 --a 31/12/2024 --home " + q(home)).stato, 0);
}

} // namespace
