// The process-wide side of Firebird: the private root the embedded engine runs from (SuperClassic, so
// that several programs share one database file), the client library's master interface, the
// administrator password of the deployment, and the reading of the engine's status vectors.
#include "platform/firebird/FirebirdInternal.h"

#include "common/IniFile.h"
#include "common/Paths.h"
#include "common/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace bpx::firebird {

namespace {

std::mutex g_mutex;
bool g_prepared = false;
std::string g_root;

// The engine reads firebird.conf from $FIREBIRD; plugins, messages and character sets come from the
// system's installation, linked into the private root.
const char *const kConfig =
    "# Firebird root of BrinaPX, written by the library (rewritten when it differs).\n"
    "# SuperClassic lets several programs open one database file through the embedded engine.\n"
    "ServerMode = SuperClassic\n"
    "Providers = Remote, Engine12\n";

std::string readWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool hasEngine(const std::string &dir) {
    return fileExists(joinPath(dir, "plugins/libEngine12.so")) || fileExists(joinPath(dir, "plugins/libEngine13.so"));
}

// The installation the client library belongs to: next to the library itself first, then the usual places.
std::string systemRoot() {
    std::vector<std::string> candidates;
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void *>(&Firebird::fb_get_master_interface), &info) && info.dli_fname) {
        std::string lib = info.dli_fname;
        std::string dir = lib.substr(0, lib.find_last_of('/'));
        candidates.push_back(joinPath(dir, "firebird/3.0"));
        candidates.push_back(joinPath(dir, ".."));   // a root of its own: ROOT/lib/libfbclient.so
    }
    candidates.insert(candidates.end(), {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                                         "/usr/lib/firebird/3.0", "/usr/lib64/firebird", "/opt/firebird"});
    for (const auto &c : candidates)
        if (hasEngine(c)) return c;
    for (const auto &c : candidates)
        if (fileExists(joinPath(c, "firebird.msg"))) return c;
    return {};
}

// ServerMode of a firebird.conf (the last setting wins); Super when none is written.
bool runsSharedMode(const std::string &root) {
    std::istringstream in(readWholeFile(joinPath(root, "firebird.conf")));
    std::string line, mode = "SUPER";
    while (std::getline(in, line)) {
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (equalsIgnoringCase(trim(line.substr(0, eq)), "SERVERMODE")) mode = upper(trim(line.substr(eq + 1)));
    }
    return mode == "SUPERCLASSIC" || mode == "CLASSIC" || mode == "THREADEDSHARED" || mode == "MULTIPROCESS";
}

// Puts a file or link in place atomically: written beside it under a temporary name, then renamed.
void placeFile(const std::string &path, const std::string &content) {
    if (fileExists(path) && readWholeFile(path) == content) return;
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) throw DatabaseError("Impossibile scrivere " + tmp);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw DatabaseError("Impossibile scrivere " + path + ": " + std::strerror(errno));
    }
}

void placeLink(const std::string &path, const std::string &target) {
    char buf[4096];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n >= 0 && std::string(buf, static_cast<size_t>(n)) == target) return;
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw DatabaseError("Impossibile preparare " + path + ": " + std::strerror(err));
    }
}

void populate(const std::string &root, const std::string &system) {
    placeFile(joinPath(root, "firebird.conf"), kConfig);
    if (!system.empty()) {
        for (const char *name : {"plugins", "intl", "firebird.msg", "plugins.conf"}) {
            const std::string target = joinPath(system, name);
            if (pathExists(target)) placeLink(joinPath(root, name), target);
        }
    }
    const std::string lock = joinPath(root, "lock");
    if (::mkdir(lock.c_str(), 0700) != 0 && errno != EEXIST)
        throw DatabaseError("Impossibile creare " + lock + ": " + std::strerror(errno));
}

void removeTree(const std::string &dir) {
    // Only our own temporary folder, built a moment ago: plain files and links.
    for (const char *name : {"firebird.conf", "plugins", "intl", "firebird.msg", "plugins.conf"})
        ::unlink(joinPath(dir, name).c_str());
    ::rmdir(joinPath(dir, "lock").c_str());
    ::rmdir(dir.c_str());
}

// Creates the root once (built in a temporary folder and renamed, so that concurrent programs see it
// complete or not at all), checks that it is ours, then repairs whatever differs.
std::string ensurePrivateRoot() {
    const std::string system = systemRoot();
    const char *chosen = std::getenv("BRINAPX_FB_ROOT");
    const std::string root = chosen && *chosen ? std::string(chosen)
                                               : "/tmp/brinapx-firebird-" + std::to_string(::geteuid());
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0) {
        std::string tmpl = root + ".XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            throw DatabaseError("Impossibile creare la cartella di Firebird " + root + ": " + std::strerror(errno));
        try {
            populate(tmpl, system);
        } catch (...) {
            removeTree(tmpl);
            throw;
        }
        if (::rename(tmpl.c_str(), root.c_str()) != 0) removeTree(tmpl);   // another program was first
        if (::lstat(root.c_str(), &st) != 0)
            throw DatabaseError("Impossibile creare la cartella di Firebird " + root + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)
        throw DatabaseError("La cartella di Firebird " + root +
                            " non è una cartella riservata all'utente: eliminarla e riprovare");
    populate(root, system);
    return root;
}

} // namespace

void prepareEnvironment() {
    std::lock_guard lock(g_mutex);
    if (g_prepared) return;
    const char *given = std::getenv("FIREBIRD");
    if (given && *given && runsSharedMode(given)) {
        g_root = given;
    } else {
        g_root = ensurePrivateRoot();
        ::setenv("FIREBIRD", g_root.c_str(), 1);
        ::setenv("FIREBIRD_LOCK", joinPath(g_root, "lock").c_str(), 1);
    }
    g_prepared = true;
}

std::string environmentRoot() {
    prepareEnvironment();
    std::lock_guard lock(g_mutex);
    return g_root;
}

std::string administratorPassword(const std::string &programDir) {
    if (const char *env = std::getenv("BRINAPX_FB_PASSWORD"); env && *env) return env;
    if (programDir.empty()) return {};
    IniFile ini(joinPath(programDir, "brinapx.ini"));
    return ini.readString("Firebird", "Password");
}

namespace detail {

SignalDispositions::SignalDispositions() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], nullptr, &m_actions[i]);
}

SignalDispositions::~SignalDispositions() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &m_actions[i], nullptr);
}

Firebird::IMaster *master() {
    static Firebird::IMaster *m = [] {
        prepareEnvironment();
        return Firebird::fb_get_master_interface();
    }();
    return m;
}

Firebird::IUtil *util() {
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider *dispatcher() {
    // Kept for the life of the process, as the client library keeps its own.
    static Firebird::IProvider *p = master()->getDispatcher();
    return p;
}

std::string statusText(const Firebird::IStatus *status) {
    char buf[4096];
    unsigned n = util()->formatStatus(buf, sizeof buf, const_cast<Firebird::IStatus *>(status));
    std::string text(buf, std::min<unsigned>(n, sizeof buf));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    return text;
}

bool statusSaysFileMissing(const Firebird::IStatus *status) {
    bool ioError = false, openFailed = false, notFound = false;
    const intptr_t *v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_cstring) { v += 3; continue; }
        const intptr_t value = v[1];
        if (kind == isc_arg_gds) {
            if (value == isc_io_error) ioError = true;
            if (value == isc_io_open_err) openFailed = true;
        } else if (kind == isc_arg_unix) {
            if (value == ENOENT) notFound = true;
        } else if (kind == isc_arg_win32) {
            if (value == 2 || value == 3) notFound = true;   // file or path not found on a Windows server
        } else if (kind == isc_arg_interpreted && value) {
            // A server sends the operating system's error as its text. Only the texts known to mean
            // "not found" count; anything else is treated as some other failure, never as missing.
            const std::string text = reinterpret_cast<const char *>(value);
            for (const char *known : {"No such file or directory", "The system cannot find the file specified",
                                      "The system cannot find the path specified",
                                      "Impossibile trovare il file specificato",
                                      "Impossibile trovare il percorso specificato"})
                if (text.rfind(known, 0) == 0) notFound = true;
        }
        v += 2;
    }
    return ioError && openFailed && notFound;
}

namespace {
bool hasError(const Firebird::IStatus *status, intptr_t code) {
    const intptr_t *v = status->getErrors();
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_cstring) { v += 3; continue; }
        if (v[0] == isc_arg_gds && v[1] == code) return true;
        v += 2;
    }
    return false;
}
} // namespace

void raise(const Firebird::FbException &e, const std::string &context) {
    std::string text = statusText(e.getStatus());
    if (!context.empty()) text += "\n" + context;
    if (hasError(e.getStatus(), isc_lock_conflict)) throw LockConflictError(text);
    throw DatabaseError(text);
}

} // namespace detail

} // namespace bpx::firebird
