// The real library in host programs other than bpx: a Qt program and one without a QApplication (as a
// script through ctypes) load it for each call and unload it after. Nothing of the library may stay
// hooked into them, a window with no screen and no script fails the call instead of waiting, and the
// host still ends on SIGTERM and SIGINT as it would without the library.
#include "host/demo/DemoInstallazione.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using bpx::test::TempDir;
using bpx::test::buildDir;
using bpx::test::runCommand;
using bpx::test::Esito;
using bpx::test::esegui;
using bpx::test::q;

namespace {

bool contiene(const std::string &testo, const std::string &parte) { return testo.find(parte) != std::string::npos; }

// One demo installation for the suite: the calls only read it.
class OtherHosts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        s_home = s_dir->path() + "/inst";
        bpx::demo::CreaInstallazioneDemo(s_home);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }


    // The host with its steps, headless and with no script; ambiente holds further options of env.
    static Esito ospite(const std::string &passi, const std::string &ambiente = {},
                        const std::string &piattaforma = "QT_QPA_PLATFORM=offscreen") {
        Esito e;
        e.stato = runCommand("env -u BPX_UI_SCRIPT " + ambiente + " " + piattaforma + " BRINAPX_HOME=" + q(s_home) +
                                 " " + q(BPX_OSPITE_PROVA) + " " + q(buildDir() + "/libBrinaPX.so") + " " + passi,
                             &e.out, &e.err);
        return e;
    }

    static TempDir *s_dir;
    static std::string s_home;
};

TempDir *OtherHosts::s_dir = nullptr;
std::string OtherHosts::s_home;

constexpr const char *kNienteResta = "scaricata: messaggi=propri automazione=assente segnali=predefiniti\n";

TEST_F(OtherHosts, AQtHostCallsUnloadsCallsAgainAndShowsItsOwnWindow) {
    const Esito e = ospite("norm norm finestra");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.out, std::string("norm result=11 buffer=05001000001 error=\n") + "norm " + kNienteResta +
                         "norm result=11 buffer=05001000001 error=\n" + "norm " + kNienteResta +
                         "finestra mostrata esito=1\nfine\n");
}

// The lookup window cannot be shown: the call fails at once with its reason, the host goes on and the
// library still answers the next call.
TEST_F(OtherHosts, WithoutScreenAndScriptAWindowCallFailsAndTheHostGoesOn) {
    const std::string fallita =
        "ricerca result=0 buffer=101 error=Nessuno schermo disponibile per la finestra \"Ricerca fornitore\": "
        "senza schermo serve uno script che la guidi (BPX_UI_SCRIPT=FILE)\n";
    for (const char *qapp : {"", "--senza-qapp "}) {
        const Esito e = ospite(std::string(qapp) + "ricerca norm finestra", "-u XDG_RUNTIME_DIR");
        ASSERT_EQ(e.stato, 0) << qapp << e.out << e.err;
        EXPECT_EQ(e.out, fallita + "ricerca " + kNienteResta + "norm result=11 buffer=05001000001 error=\n" + "norm " +
                             kNienteResta + "finestra mostrata esito=1\nfine\n")
            << qapp;
        EXPECT_TRUE(contiene(e.err, "[window] Ricerca fornitore")) << e.err;
        // The application the library makes for a host without one starts without Qt's complaint
        // about the runtime folder.
        if (*qapp) EXPECT_FALSE(contiene(e.err, "XDG_RUNTIME_DIR")) << e.err;
    }
}

// An X display number nobody serves: no socket of it in the file system nor among the abstract ones.
std::string displayLibero() {
    std::ifstream in("/proc/net/unix");
    const std::string prese((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int n = 90; n < 1000; ++n) {
        const std::string presa = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(presa.c_str(), F_OK) != 0 && !contiene(prese, presa + "\n")) return ":" + std::to_string(n);
    }
    return ":999";
}

// DISPLAY names an X server that is not there: Qt would end the process while the application is made.
// The library falls back to the offscreen platform: a decode answers, a window fails its call with a
// text saying why, and the host lives on. bpx, a host made with the same code, does the same.
TEST_F(OtherHosts, ADisplayThatDoesNotAnswerFallsBackAndTheHostLivesOn) {
    const std::string display = displayLibero();
    const std::string senzaRisposta = " (il display X \"" + display + "\" non risponde)";
    const Esito e = ospite("--senza-qapp norm ricerca norm", "-u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY",
                           "-u QT_QPA_PLATFORM DISPLAY=" + display);
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.out, std::string("norm result=11 buffer=05001000001 error=\n") + "norm " + kNienteResta +
                         "ricerca result=0 buffer=101 error=Nessuno schermo disponibile" + senzaRisposta +
                         " per la finestra \"Ricerca fornitore\": senza schermo serve uno script che la guidi "
                         "(BPX_UI_SCRIPT=FILE)\n" + "ricerca " + kNienteResta +
                         "norm result=11 buffer=05001000001 error=\n" + "norm " + kNienteResta + "fine\n")
        << e.err;

    const std::string bpx = "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u BPX_UI_SCRIPT DISPLAY=" + display + " " +
                            q(buildDir() + "/bpx") + " call --home " + q(s_home) + " ";
    Esito decodifica;
    decodifica.stato = runCommand(bpx + "NormPContiE 1 buf:5.1.1", &decodifica.out, &decodifica.err);
    EXPECT_EQ(decodifica.stato, 0) << decodifica.err;
    EXPECT_EQ(decodifica.out, "result=11\nbuffer=05001000001\n") << decodifica.err;
    Esito finestra;
    finestra.stato = runCommand(bpx + "RicercaFornitoE 1 buf:101", &finestra.out, &finestra.err);
    EXPECT_EQ(finestra.stato, 2) << finestra.out << finestra.err;
    EXPECT_TRUE(contiene(finestra.err, "apre una finestra e non c'è uno schermo" + senzaRisposta)) << finestra.err;
}

// A foreign host with no BRINAPX_HOME: the program directory is the library's own folder, never the
// host's, and a folder that holds no installation gets no user database: the call fails naming
// BRINAPX_HOME, and nothing is created beside the library or the host.
TEST_F(OtherHosts, WithoutBrinapxHomeTheLibrarysFolderCountsAndNothingIsCreated) {
    TempDir altrove;
    const std::string cartella = altrove.path() + "/lib";
    std::filesystem::create_directory(cartella);
    std::filesystem::copy_file(buildDir() + "/libBrinaPX.so", cartella + "/libBrinaPX.so");
    Esito e;
    e.stato = runCommand("cd " + q(altrove.path()) + " && env -u BPX_UI_SCRIPT -u BRINAPX_HOME QT_QPA_PLATFORM=offscreen " +
                             q(BPX_OSPITE_PROVA) + " " + q(cartella + "/libBrinaPX.so") + " --senza-qapp norm",
                         &e.out, &e.err);
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(contiene(e.out, "norm result=0 buffer=5.1.1 error=La cartella " + cartella +
                                    "/ non contiene un'installazione di BrinaPX (manca la sottocartella user del "
                                    "database degli utenti): indicare la cartella dell'installazione nella variabile "
                                    "d'ambiente BRINAPX_HOME\n"))
        << e.out << e.err;
    EXPECT_FALSE(std::filesystem::exists(cartella + "/user"));
    EXPECT_FALSE(std::filesystem::exists(altrove.path() + "/user"));
    const std::string ospite = std::filesystem::path(BPX_OSPITE_PROVA).parent_path().string();
    EXPECT_FALSE(std::filesystem::exists(ospite + "/user"));

    // The same library beside an installation finds it with no BRINAPX_HOME.
    std::filesystem::copy_file(buildDir() + "/libBrinaPX.so", s_home + "/libBrinaPX.so");
    e.stato = runCommand("env -u BPX_UI_SCRIPT -u BRINAPX_HOME QT_QPA_PLATFORM=offscreen " + q(BPX_OSPITE_PROVA) + " " +
                             q(s_home + "/libBrinaPX.so") + " --senza-qapp norm",
                         &e.out, &e.err);
    std::filesystem::remove(s_home + "/libBrinaPX.so");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(contiene(e.out, "norm result=11 buffer=05001000001 error=\n")) << e.out << e.err;
}

// The sibling library of the bank search, called by a host of its own: its window is driven by the
// script through the runner of the process, and nothing of it stays hooked once it is unloaded.
TEST_F(OtherHosts, TheSiblingLibrarysSearchLeavesNothingBehind) {
    const std::string script = s_dir->path() + "/vortel.ui";
    for (const char *qapp : {"", "--senza-qapp "}) {
        std::ofstream(script) << "window Ricerca in BANCHE\ngrid GridRicerca 2\nclick ButtonRitorna\n";
        const Esito e = ospite(std::string(qapp) + "vortel norm finestra", "BPX_UI_SCRIPT=" + q(script));
        ASSERT_EQ(e.stato, 0) << qapp << e.out << e.err;
        EXPECT_EQ(e.out, std::string("vortel result=1 codice=2 error=\n") + "vortel " + kNienteResta +
                             "norm result=11 buffer=05001000001 error=\n" + "norm " + kNienteResta +
                             "finestra mostrata esito=1\nfine\n")
            << qapp << e.err;
        EXPECT_TRUE(contiene(e.err, "[window] Ricerca in BANCHE")) << e.err;
    }
}

// A process that made a call ends on the signal itself, by the signal's default action.
TEST_F(OtherHosts, SignalsEndAHostThatMadeACall) {
    struct Caso {
        const char *qapp;
        int segnale;
    };
    for (const Caso c : {Caso{"", SIGTERM}, Caso{"--senza-qapp", SIGTERM}, Caso{"--senza-qapp", SIGINT}}) {
        int tubo[2];
        ASSERT_EQ(pipe(tubo), 0);
        const std::string libreria = buildDir() + "/libBrinaPX.so";
        const pid_t figlio = fork();
        ASSERT_GE(figlio, 0);
        if (figlio == 0) {
            dup2(tubo[1], STDOUT_FILENO);
            close(tubo[0]);
            close(tubo[1]);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("BRINAPX_HOME", s_home.c_str(), 1);
            std::vector<const char *> argomenti = {BPX_OSPITE_PROVA, libreria.c_str()};
            if (*c.qapp) argomenti.push_back(c.qapp);
            argomenti.insert(argomenti.end(), {"norm", "attendi", nullptr});
            // The test program's own handling of the signals is not the child's.
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            execv(argomenti[0], const_cast<char *const *>(argomenti.data()));
            _exit(127);
        }
        close(tubo[1]);
        std::string uscita;
        char blocco[256];
        ssize_t letti;
        while (!contiene(uscita, "pronto\n") && (letti = read(tubo[0], blocco, sizeof blocco)) > 0)
            uscita.append(blocco, static_cast<size_t>(letti));
        close(tubo[0]);
        ASSERT_TRUE(contiene(uscita, "norm result=11")) << uscita;
        kill(figlio, c.segnale);
        // A child that outlives the signal is the fault under test: it is ended after a generous bound
        // rather than left behind.
        int stato = 0;
        pid_t finito = 0;
        for (int volta = 0; volta < 3000 && (finito = waitpid(figlio, &stato, WNOHANG)) == 0; ++volta) usleep(10000);
        if (finito == 0) {
            kill(figlio, SIGKILL);
            waitpid(figlio, &stato, 0);
            ADD_FAILURE() << c.qapp << " still alive after " << strsignal(c.segnale);
            continue;
        }
        ASSERT_EQ(finito, figlio);
        EXPECT_TRUE(WIFSIGNALED(stato)) << c.qapp << " " << strsignal(c.segnale) << " status " << stato;
        if (WIFSIGNALED(stato)) EXPECT_EQ(WTERMSIG(stato), c.segnale) << c.qapp;
    }
}

} // namespace
