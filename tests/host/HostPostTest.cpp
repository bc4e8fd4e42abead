// bpx demo and bpx post as a user runs them: the demo year's sales invoices analysed and posted through
// the batch posting window with a balanced journal, a second run posting nothing new, the purchases of a
// range, a range with nothing to post, a series the window does not offer, and bad command lines.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bpx::test::Esito;
using bpx::test::TempDir;
using bpx::test::buildDir;
using bpx::test::esegui;
using bpx::test::q;

std::string programma() { return q(buildDir() + "/bpx"); }

bool contiene(const std::string &testo, const std::string &parte) { return testo.find(parte) != std::string::npos; }

TEST(HostPost, DemoPostsTheYearOnceWithBalancedEntries) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    const Esito primo = esegui(programma() + " demo " + q(home));
    ASSERT_EQ(primo.stato, 0) << primo.out << primo.err;
    EXPECT_TRUE(contiene(primo.out, "Contabilizzazione fatture della linea FT1 dal 01/01/2024 al 31/12/2024")) << primo.out;
    EXPECT_TRUE(contiene(primo.out, "Fatture elencate dall'analisi: 21 (rifiutate: 4)\n")) << primo.out;
    EXPECT_TRUE(contiene(primo.out, "  Ft. del 20/03/2024 N° 9 cliente: 6 irregolarità in conto associato al cliente\n"))
        << primo.out;
    EXPECT_TRUE(contiene(primo.out, "Fatture contabilizzate: 17\n")) << primo.out;
    EXPECT_TRUE(contiene(primo.out, "Registrazioni scritte: 23, righe: 83\n")) << primo.out;
    EXPECT_TRUE(contiene(primo.out, "Tutte le registrazioni scritte quadrano (23 controllate)")) << primo.out;
    // The window of the export did the work, and its closing note came.
    EXPECT_TRUE(contiene(primo.err, "[window] Contabilizza fatture - Ditta: DEMO\n")) << primo.err;
    EXPECT_TRUE(contiene(primo.err, "[confirm] Confermare contabilizzazione fatture? -> Yes")) << primo.err;
    EXPECT_TRUE(contiene(primo.err, "[info] Contabilizzazione terminata")) << primo.err;

    const Esito secondo = esegui(programma() + " demo " + q(home));
    ASSERT_EQ(secondo.stato, 0) << secondo.out << secondo.err;
    EXPECT_TRUE(contiene(secondo.out, "Fatture elencate dall'analisi: 4 (rifiutate: 4)\n")) << secondo.out;
    EXPECT_TRUE(contiene(secondo.out, "Fatture contabilizzate: 0\n")) << secondo.out;
    EXPECT_TRUE(contiene(secondo.out, "Registrazioni scritte: 0, righe: 0")) << secondo.out;

    const Esito acquisti = esegui(programma() + " post --home " + q(home) +
                                  " --series FTCAR --from 01/01/2024 --to 30/06/2024 --purchases --mode 1");
    ASSERT_EQ(acquisti.stato, 0) << acquisti.out << acquisti.err;
    EXPECT_TRUE(contiene(acquisti.out, "Contabilizzazione fatture di carico della linea FTCAR")) << acquisti.out;
    EXPECT_TRUE(contiene(acquisti.err, "[window] Contabilizza fatture di carico - Ditta: DEMO\n")) << acquisti.err;
    EXPECT_TRUE(contiene(acquisti.out, "Tutte le registrazioni scritte quadrano")) << acquisti.out;
    EXPECT_FALSE(contiene(acquisti.out, "Fatture contabilizzate: 0\n")) << acquisti.out;
}

// The window is driven to its end whatever it finds: a range with nothing listed is no failure, a series
// the window does not offer stops the script, writes nothing and says which step could not be done.
TEST(HostPost, RangesTheWindowCannotPost) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    struct Caso {
        std::string argomenti;
        int stato;
        std::string uscita;
        std::string errori;
    };
    for (const Caso &c : std::vector<Caso>{
             {"--series FT1 --from 01/01/2023 --to 31/12/2023", 0, "Nessuna fattura da contabilizzare\n",
              "[warning] Generare prima la lista fatture\n"},
             {"--series \"NON C'E\" --from 01/01/2024 --to 31/12/2024", 1, "Registrazioni scritte: 0, righe: 0\n",
              "l'elenco ComboLineaFatt non ha la voce \"NON C'E\""},
         }) {
        SCOPED_TRACE(c.argomenti);
        const Esito e = esegui(programma() + " post --home " + q(home) + " " + c.argomenti);
        EXPECT_EQ(e.stato, c.stato) << e.out << e.err;
        EXPECT_TRUE(contiene(e.out, c.uscita)) << e.out;
        EXPECT_TRUE(contiene(e.err, "[window] Contabilizza fatture - Ditta: DEMO\n")) << e.err;
        EXPECT_TRUE(contiene(e.err, c.errori)) << e.err;
        EXPECT_FALSE(contiene(e.err, "[confirm]")) << e.err;
    }
}

// bpx post started in the background, its standard output on a pipe and its standard error in a file.
struct Avviato {
    pid_t pid = -1;
    int uscita = -1;
};

Avviato avvia(const std::string &comando, const std::string &errori) {
    int tubo[2];
    if (pipe(tubo) != 0) return {};
    Avviato a;
    a.pid = fork();
    if (a.pid == 0) {
        dup2(tubo[1], STDOUT_FILENO);
        close(tubo[0]);
        close(tubo[1]);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        const std::string riga = "exec " + comando + " 2>" + q(errori);
        execl("/bin/sh", "sh", "-c", riga.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(tubo[1]);
    a.uscita = tubo[0];
    return a;
}

std::string leggiRiga(int fd) {
    std::string riga;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') riga += c;
    return riga;
}

std::string leggiTutto(int fd) {
    std::string testo;
    char blocco[4096];
    for (ssize_t n; (n = read(fd, blocco, sizeof blocco)) > 0;) testo.append(blocco, static_cast<size_t>(n));
    close(fd);
    return testo;
}

// SIGTERM while bpx post works: wherever it comes (before the window, during the analysis or the run),
// the command stops where the work allows, never inside an invoice, says it was interrupted and exits
// with 128 + 15; what it wrote balances. A second signal ends the process at once, by that signal.
TEST(HostPost, SignalsStopTheRunAndASecondOneEndsIt) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    ASSERT_EQ(esegui(programma() + " init " + q(home)).stato, 0);
    const std::string comando = programma() + " post --home " + q(home) + " --series FT1 --from 01/01/2024 --to 31/12/2024";
    for (const int segnali : {1, 2}) {
        SCOPED_TRACE(segnali);
        const std::string errori = dir.path() + "/errori.txt";
        const Avviato a = avvia(comando, errori);
        ASSERT_GT(a.pid, 0);
        // The first line is written before the window opens.
        EXPECT_TRUE(contiene(leggiRiga(a.uscita), "Contabilizzazione fatture della linea FT1"));
        // Two signals of one kind sent at once may arrive as one: the second is another kind.
        kill(a.pid, SIGTERM);
        if (segnali == 2) kill(a.pid, SIGINT);
        const std::string resto = leggiTutto(a.uscita);
        int stato = 0;
        ASSERT_EQ(waitpid(a.pid, &stato, 0), a.pid);
        std::ifstream in(errori);
        const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (segnali == 1) {
            ASSERT_TRUE(WIFEXITED(stato)) << resto << err;
            EXPECT_EQ(WEXITSTATUS(stato), 128 + SIGTERM) << resto << err;
            EXPECT_TRUE(contiene(resto, "Contabilizzazione interrotta dal segnale SIGTERM")) << resto;
            EXPECT_FALSE(contiene(resto, "Registrazioni squadrate")) << resto;
            EXPECT_TRUE(contiene(err, "bpx post: interrotto dal segnale SIGTERM\n")) << err;
        } else {
            ASSERT_TRUE(WIFSIGNALED(stato)) << resto << err;
            EXPECT_TRUE(WTERMSIG(stato) == SIGTERM || WTERMSIG(stato) == SIGINT) << WTERMSIG(stato);
            EXPECT_TRUE(contiene(err, "bpx: secondo segnale, uscita immediata")) << err;
        }
    }
    // Whatever the two runs left, a run to the end finds a whole journal and posts the rest.
    const Esito fine = esegui(comando);
    EXPECT_EQ(fine.stato, 0) << fine.out << fine.err;
    EXPECT_TRUE(contiene(fine.out, "Tutte le registrazioni scritte quadrano")) << fine.out;
}

TEST(HostPost, BadCommandLinesAreRefused) {
    TempDir dir;
    for (const std::string argomenti : {"post", "post --series FT1 --from 01/01/2024", "post --series FT1 --from 1/13/2024 --to 31/12/2024",
                                        "post --series FT1 --from 01/01/2024 --to 31/12/2024 --mode 3",
                                        "post --series FT1 --from 01/01/2024 --to 31/12/2024 --altro",
                                        "post --series 'FT1\nclose' --from 01/01/2024 --to 31/12/2024"}) {
        SCOPED_TRACE(argomenti);
        const Esito e = esegui(programma() + " " + argomenti + " --home " + q(dir.path()));
        EXPECT_EQ(e.stato, 2);
        EXPECT_TRUE(contiene(e.err, "Uso: bpx post --series S")) << e.err;
    }
    const Esito senza = esegui(programma() + " post --home " + q(dir.path() + "/nessuna") +
                               " --series FT1 --from 01/01/2024 --to 31/12/2024");
    EXPECT_EQ(senza.stato, 1);
    EXPECT_TRUE(contiene(senza.err, "Installazione non trovata")) << senza.err;
}

} // namespace
