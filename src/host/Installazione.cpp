// The installation side of the host: the command line options, where the installation lies, the
// commands that create the demo installation (init, demo) and the host's window log in the user
// database.
#include "host/Comandi.h"

#include "common/Errors.h"
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "platform/firebird/Firebird.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace bpx::host {

// argv[0] is skipped, and the command name ends up as argomenti[0]. --home, --ui and --utente take
// the next word as their value. --home and --ui also accept the "=" form, but "--utente=5" becomes
// a positional argument. An option at the very end with no value also becomes positional, and a
// later option overwrites an earlier one. Example: "bpx init --home x d" gives home x and
// argomenti {init, d}.
Opzioni LeggiOpzioni(int argc, char **argv) {
    Opzioni o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--home" || a == "--ui" || a == "--utente") && i + 1 < argc) {
            (a == "--home" ? o.home : a == "--ui" ? o.ui : o.utente) = argv[++i];
        } else if (a.rfind("--home=", 0) == 0) {
            o.home = a.substr(7);
        } else if (a.rfind("--ui=", 0) == 0) {
            o.ui = a.substr(5);
        } else {
            o.argomenti.push_back(a);
        }
    }
    return o;
}

// The order of preference is: the positional folder, then --home, then BRINAPX_HOME, then
// "demo-data". The result is made absolute and normal, and trailing slashes are removed except for
// "/" itself. It is then exported as BRINAPX_HOME, so the rest of the process sees the same
// folder.
std::string CartellaInstallazione(const std::optional<std::string> &dir, const Opzioni &opzioni) {
    std::string scelta;
    if (dir && !dir->empty()) scelta = *dir;
    else if (opzioni.home && !opzioni.home->empty()) scelta = *opzioni.home;
    else if (const char *env = std::getenv("BRINAPX_HOME"); env && *env) scelta = env;
    else scelta = "demo-data";
    std::string home = std::filesystem::absolute(scelta).lexically_normal().string();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    setenv("BRINAPX_HOME", home.c_str(), 1);
    return home;
}

// Only the user database file is checked.
bool VerificaInstallazione(const std::string &home) {
    if (fileExists(demo::Percorsi(home).userDb)) return true;
    std::cerr << "Installazione non trovata in " << home << " (manca " << demo::Percorsi(home).userDb
              << "): crearla con \"bpx init " << home << "\"\n";
    return false;
}

namespace {

// argomenti[1] is the optional DIR that follows the command name.
std::optional<std::string> cartellaPosizionale(const Opzioni &o) {
    if (o.argomenti.size() > 1) return o.argomenti[1];
    return std::nullopt;
}

// The first run's long step says on standard error what it is doing and then how long it took, in the
// words of the scripts that install and build before it; standard output stays the summary's.
class PassoLungo {
public:
    // On a terminal the text is left with no newline, so that fine() can overwrite the line with
    // "\r\033[K". When output is not a terminal, the line is ended at once so each log line stays
    // whole.
    explicit PassoLungo(const char *testo) : m_testo(testo), m_terminale(::isatty(STDERR_FILENO) == 1) {
        std::cerr << m_testo << (m_terminale ? "" : "\n") << std::flush;
    }
    // If fine() was never reached, for example because of an exception, the line is ended here.
    // The next message then starts on a fresh line.
    ~PassoLungo() {
        if (!m_finito && m_terminale) std::cerr << "\n" << std::flush;
    }
    void fine() {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - m_inizio).count();
        char durata[32];
        // Under a minute the time is shown in seconds with one decimal: 12345 ms becomes "12,3 s".
        // From a minute on, 125000 ms becomes "2 min 05 s".
        if (ms < 60000) std::snprintf(durata, sizeof durata, "%lld,%lld s", ms / 1000LL, ms % 1000LL / 100LL);
        else std::snprintf(durata, sizeof durata, "%lld min %02lld s", ms / 60000LL, ms % 60000LL / 1000LL);
        std::cerr << (m_terminale ? "\r\033[K" : "") << m_testo << " " << durata << "\n" << std::flush;
        m_finito = true;
    }

private:
    const char *m_testo;
    bool m_terminale;
    bool m_finito = false;
    std::chrono::steady_clock::time_point m_inizio = std::chrono::steady_clock::now();
};

// Creates the installation unless one is there. Returns false (message printed) on failure.
bool creaSeManca(const std::string &home, bool &giaPresente) {
    // giaPresente is set before anything is created, so the caller can tell a new installation
    // from an existing one even on success.
    giaPresente = demo::InstallazioneEsiste(home);
    if (giaPresente) return true;
    try {
        PassoLungo passo("Creazione installazione…");
        const demo::RiepilogoDemo riepilogo = demo::CreaInstallazioneDemo(home);
        passo.fine();
        std::cout << riepilogo.testo();
        // The summary always ends with a newline.
        if (!riepilogo.testo().empty() && riepilogo.testo().back() != '\n') std::cout << "\n";
        return true;
    } catch (const std::exception &e) {
        std::cerr << "Creazione dell'installazione in " << home << " non riuscita: " << e.what() << "\n";
        return false;
    }
}

} // namespace

int ComandoInit(const Opzioni &opzioni) {
    if (opzioni.argomenti.size() != 2) {
        std::cerr << "Uso: bpx init DIR\n";
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(cartellaPosizionale(opzioni), opzioni);
    bool giaPresente = false;
    if (!creaSeManca(home, giaPresente)) return kErrore;
    if (giaPresente) std::cout << "Installazione già presente in " << home << ": nulla è stato modificato\n";
    return kRiuscito;
}

// When the installation already exists, only where it lies is printed. The posting demo then runs
// in both cases, and its status is this command's status.
int ComandoDemo(const Opzioni &opzioni, std::optional<Libreria> &libreria) {
    if (opzioni.argomenti.size() > 2) {
        std::cerr << "Uso: bpx demo [DIR]\n";
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(cartellaPosizionale(opzioni), opzioni);
    bool giaPresente = false;
    if (!creaSeManca(home, giaPresente)) return kErrore;
    if (giaPresente) {
        std::cout << "Installazione già presente in " << home << "\n";
        const demo::PercorsiDemo p = demo::Percorsi(home);
        std::cout << "Database utenti: " << p.userDb << "\n"
                  << "Ditta " << demo::kDitta << ": cartella di lavoro " << p.lavoroDir << ", archivio "
                  << p.archivio << "\n";
    }
    return ContabilizzaDemo(home, libreria);
}

namespace {

// The connection is opened in the constructor with the administrator password. A failure throws,
// and the callers catch it.
struct LogFinestre {
    explicit LogFinestre(const std::string &home) {
        db.setDatabaseName(demo::Percorsi(home).userDb);
        db.setPassword(firebird::administratorPassword(home));
        db.connect();
    }
    firebird::Database db;
};

} // namespace

// Every identifier is read as text, and only those that are wholly decimal are counted. The answer
// is the largest plus one, so the identifiers "3", "12" and "x" give 13. An empty log gives 1, and
// so do any error and a largest value of 0xFFFFFFFF or more.
unsigned ProssimaFinestra(const std::string &home) {
    try {
        LogFinestre log(home);
        firebird::Transaction tr(log.db);
        firebird::Query q(log.db, tr);
        q.setSql("SELECT IDFINESTRA FROM BRINALOGFUNZ");
        q.open();
        unsigned long long massimo = 0;
        for (; !q.eof(); q.next()) {
            const std::string id = trim(q.field(0).asString());
            char *fine = nullptr;
            const unsigned long long n = std::strtoull(id.c_str(), &fine, 10);
            if (!id.empty() && fine && *fine == '\0' && n > massimo) massimo = n;
        }
        tr.commit();
        return massimo < 0xFFFFFFFFull ? static_cast<unsigned>(massimo + 1) : 1;
    } catch (const std::exception &) {
        return 1;
    }
}

// The count and the insert share one transaction, so an identifier already present is not inserted
// again. On success the identifier is returned; on failure the error goes to standard error and 0
// is returned.
unsigned RegistraFinestra(const std::string &home, unsigned idFinestra) {
    try {
        LogFinestre log(home);
        firebird::Transaction tr(log.db);
        firebird::Query q(log.db, tr);
        q.setSql("SELECT COUNT(*) FROM BRINALOGFUNZ WHERE IDFINESTRA = :ID");
        q.setParam("ID", std::to_string(idFinestra));
        q.open();
        const bool presente = !q.eof() && q.field(0).asInteger() > 0;
        q.close();
        if (!presente) {
            q.setSql("INSERT INTO BRINALOGFUNZ (IDFINESTRA) VALUES (:ID)");
            q.setParam("ID", std::to_string(idFinestra));
            q.execSql();
        }
        tr.commit();
        return idFinestra;
    } catch (const std::exception &e) {
        std::cerr << "Registro finestre non aggiornato per la finestra " << idFinestra << ": " << e.what() << "\n";
        return 0;
    }
}

} // namespace bpx::host
