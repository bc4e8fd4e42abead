// Fixture of the web export's tests: the lookups' call context on the demo installation, the web
// settings loaded into the store as the export loads them, and loopback servers (FTP, HTTP, a silent
// one) started from scripts/server-web with the system's Python on free ports. A server ends when the
// test closes its standard input, and on its own when the test process dies.
#pragma once
#include "lookups/LookupsFixture.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "webexport/PubblicazioneMagazzino.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bpx::test {

class ServerProva {
public:
    // args after the script's name; password goes in the environment, never on the command line.
    explicit ServerProva(const std::vector<std::string> &args, const std::string &password = {}) {
        // Everything the child needs is made before fork: after it only exec-safe calls are made.
        const std::string script = sourceDir() + "/scripts/server-web";
        std::vector<char *> argv{const_cast<char *>("/usr/bin/python3"), const_cast<char *>(script.c_str())};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> ambiente;
        for (char **e = environ; *e; ++e) ambiente.emplace_back(*e);
        ambiente.push_back("BPX_FTP_PASSWORD=" + password);
        std::vector<char *> envp;
        for (auto &e : ambiente) envp.push_back(e.data());
        envp.push_back(nullptr);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        fcntl(m_stdin, F_SETFD, FD_CLOEXEC);
        // First line: "port=N".
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        if (line.rfind("port=", 0) == 0) m_port = std::stoi(line.substr(5));
    }
    ~ServerProva() {
        if (m_stdin >= 0) close(m_stdin);
        if (m_pid > 0) {
            int status = 0;
            for (int i = 0; i < 100; ++i) {
                if (waitpid(m_pid, &status, WNOHANG) == m_pid) return;
                usleep(20000);
            }
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    ServerProva(const ServerProva &) = delete;
    ServerProva &operator=(const ServerProva &) = delete;
    int porta() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

inline std::string contenutoFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::vector<std::string> righeFile(const std::string &path) {
    std::vector<std::string> righe;
    std::ifstream f(path);
    for (std::string r; std::getline(f, r);) righe.push_back(r);
    return righe;
}

class WebFixture : public LookupsFixture {
protected:
    static constexpr const char *kPassword = "S3gr3t0-ftp!";

    void SetUp() override {
        LookupsFixture::SetUp();
        apriContesto();
        store->Inserisci("SFT", "TempDir", "1", "", "", "", "", store->CaricaParametro("Directory tabelle temporanee"), "");
        cartellaSito = sito.path();
        makeDirectories(joinPath(cartellaSito, "catalogo"));
        logHttp = sito.file("richieste.log");
    }

    // The user's web settings in TABX, then loaded into the store as the export does.
    void impostazioni(const std::vector<std::pair<std::string, std::string>> &valori) {
        for (const auto &[chiave, valore] : valori) ASSERT_TRUE(store->SettaValoreTabX(chiave, valore, true)) << chiave;
        CaricaImpostazioniWeb(*store, *dataModule);
    }

    // Settings pointing at the loopback servers.
    void impostazioniServer(int client, const ServerProva &ftp, const ServerProva &http) {
        impostazioni({{"USERFTP", "demo"},
                      {"PWDFTP", kPassword},
                      {"HOSTFTP", "127.0.0.1"},
                      {"DIRFTP", "catalogo"},
                      {"TIPOACCESSOFTP", std::to_string(client)},
                      {"FTPPASSIVO", ""},
                      {"SCRIPTPHP", "catalogo/carica.php?file=ANAMAG.CSV"},
                      {"PORTAFTP", std::to_string(ftp.porta())},
                      {"PORTAHTTP", std::to_string(http.porta())}});
    }

    std::vector<std::string> avviaServerFtp() { return {"ftp", cartellaSito, "demo"}; }

    PubblicazioneMagazzino::Osservatore osservatore() {
        PubblicazioneMagazzino::Osservatore o;
        o.memo = [this](const std::string &riga) { memo.push_back(riga); };
        o.pulisciMemo = [this] { memo.clear(); };
        o.progresso = [this](int p) { progressi.push_back(p); };
        o.tieniVivo = [this] {
            ++attese;
            QCoreApplication::processEvents();
        };
        return o;
    }

    std::string tuttoIlMemo() const {
        std::string t;
        for (const auto &r : memo) t += r + "\n";
        return t;
    }

    std::string percorsoCsv() const { return joinPath(store->GetV("TempDir"), "ANAMAG.CSV"); }

    TempDir sito;
    std::string cartellaSito;
    std::string logHttp;
    std::vector<std::string> memo;
    std::vector<int> progressi;
    int attese = 0;
};

} // namespace bpx::test
