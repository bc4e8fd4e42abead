// Open-or-create of a Firebird database, guided by "dati.ini" beside it (server, alias, server paths);
// network folders become "server:path" names. A database is created only when its file is missing: any
// other failure (locked, damaged, refused, server down) is reported and the file is never replaced.
// Also the attachments kept between calls, released when the library is unloaded or the process ends.
#include "settings/Connessione.h"

#include "common/IniFile.h"
#include "common/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputDialogs.h"

#include <QFont>
#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace bpx {

namespace {

std::function<void(const std::string &)> &Osservatore() {
    static std::function<void(const std::string &)> osservatore;
    return osservatore;
}

bool FiniscePerSeparatore(const std::string &s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

bool IniziaPerDoppioSeparatore(const std::string &s) {
    return s.size() >= 2 && (s[0] == '\\' || s[0] == '/') && (s[1] == '\\' || s[1] == '/');
}

bool HaLetteraDisco(const std::string &s) {
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// How a name tried by the routine reaches the engine: "\\server\path" asks that server for its own
// path, "server:path" stays as written, anything else is a local file.
std::string NomePerMotore(const std::string &nome) {
    if (IniziaPerDoppioSeparatore(nome)) {
        const std::string resto = nome.substr(2);
        const auto sep = resto.find_first_of("\\/");
        if (sep == std::string::npos) return resto;
        return resto.substr(0, sep) + ":" + resto.substr(sep + 1);
    }
    if (firebird::Database::isRemoteName(nome)) return nome;
    return normalizePath(nome);
}

struct PercorsoDiRete {
    std::string computer;
    std::string condivisione;
    std::string resto;   // from the separator after the share, backslashes kept
};

std::optional<PercorsoDiRete> LeggiPercorsoDiRete(const std::string &cartella) {
    if (!IniziaPerDoppioSeparatore(cartella)) return std::nullopt;
    const std::string s = cartella.substr(2);
    const auto fineComputer = s.find_first_of("\\/");
    if (fineComputer == std::string::npos) return std::nullopt;
    PercorsoDiRete p;
    p.computer = s.substr(0, fineComputer);
    const auto fineCondivisione = s.find_first_of("\\/", fineComputer + 1);
    p.condivisione = s.substr(fineComputer + 1, fineCondivisione == std::string::npos
                                                    ? std::string::npos
                                                    : fineCondivisione - fineComputer - 1);
    p.resto = fineCondivisione == std::string::npos ? "\\" : s.substr(fineCondivisione);
    for (char &c : p.resto)
        if (c == '/') c = '\\';
    if (p.computer.empty() || p.condivisione.empty()) return std::nullopt;
    return p;
}

// The attempts of one run of the routine. After a failure that is not a missing file, nothing is
// created any more: the database that is there must be mended, not replaced.
class Tentativi {
public:
    Tentativi(firebird::Database &db, std::string utente, std::string password, const PreparaDatabase &prepara)
        : m_db(db), m_utente(std::move(utente)), m_password(std::move(password)), m_prepara(prepara) {}

    bool prova(const std::string &nome) {
        if (auto &osservatore = Osservatore()) osservatore(nome);
        try {
            m_db.disconnect();
        } catch (const Error &) {
        }
        m_db.setUser(m_utente.empty() ? "SYSDBA" : m_utente);
        m_db.setPassword(m_password.empty() ? firebird::administratorPassword() : m_password);
        const std::string motore = NomePerMotore(nome);
        m_db.setDatabaseName(motore);
        try {
            m_db.connect();
            return true;
        } catch (const firebird::MissingDatabaseError &e) {
            if (m_creazioneVietata || FileLocalePresente(motore)) return Guasto(nome, e);
        } catch (const DatabaseError &e) {
            return Guasto(nome, e);
        }
        bool creato = false;
        try {
            creato = Crea(motore);
        } catch (const std::exception &) {
            try {
                m_db.disconnect();
            } catch (const Error &) {
            }
            return false;
        }
        if (creato) ui::showInformation("Effettuata creazione data base");
        return true;
    }

    bool connesso() const { return m_db.connected(); }

private:
    bool Guasto(const std::string &nome, const DatabaseError &e) {
        m_creazioneVietata = true;
        ui::showError("Errore apertura database " + nome + ": " + e.what());
        return false;
    }

    // Belt and braces for local files: whatever the engine said, a file that is there is not replaced.
    static bool FileLocalePresente(const std::string &motore) {
        if (firebird::Database::isRemoteName(motore)) return false;
        std::error_code ec;
        return std::filesystem::exists(motore, ec);
    }

    // True when this call made the database; false when another process made it meanwhile.
    bool Crea(const std::string &motore) {
        if (firebird::Database::isRemoteName(motore)) {
            m_db.createDatabase();
            if (m_prepara) m_prepara(m_db);
            return true;
        }
        RimuoviCopieAbbandonate(motore);
        static int progressivo = 0;
        const std::string aParte = motore + kSuffissoInCreazione + std::to_string(::getpid()) + "-" +
                                   std::to_string(++progressivo);
        std::error_code ec;
        try {
            m_db.setDatabaseName(aParte);
            m_db.createDatabase();
            if (m_prepara) m_prepara(m_db);
            m_db.disconnect();
        } catch (...) {
            m_db.disconnect();
            std::filesystem::remove(aParte, ec);
            throw;
        }
        // A hard link gives the file its name only when no other process gave it first, in one step.
        bool mio = ::link(aParte.c_str(), motore.c_str()) == 0;
        const int errore = errno;
        if (!mio && errore != EEXIST) {
            // A file system without hard links: a rename, when the name is still free.
            if (!std::filesystem::exists(motore, ec)) {
                std::filesystem::rename(aParte, motore, ec);
                mio = !ec;
            }
            if (!mio && !std::filesystem::exists(motore, ec)) {
                std::filesystem::remove(aParte, ec);
                throw Error("Impossibile dare il nome " + motore + " al database creato: " + std::strerror(errore));
            }
        }
        std::filesystem::remove(aParte, ec);
        m_db.setDatabaseName(motore);
        m_db.connect();
        return mio;
    }

    // Databases left half made by a process that ended while creating them.
    static void RimuoviCopieAbbandonate(const std::string &motore) {
        const std::filesystem::path finale(motore);
        const std::string prefisso = finale.filename().string() + kSuffissoInCreazione;
        std::error_code ec;
        for (const auto &voce : std::filesystem::directory_iterator(finale.parent_path(), ec)) {
            const std::string nome = voce.path().filename().string();
            if (nome.rfind(prefisso, 0) != 0) continue;
            const long pid = std::strtol(nome.c_str() + prefisso.size(), nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove(voce.path(), ec);
        }
    }

    static constexpr const char *kSuffissoInCreazione = ".in-creazione-";

    firebird::Database &m_db;
    std::string m_utente;
    std::string m_password;
    const PreparaDatabase &m_prepara;
    bool m_creazioneVietata = false;
};

// Asks for the server and the drive letter when "dati.ini" does not name them.
std::optional<std::pair<std::string, std::string>> ChiediServer(QWidget *owner) {
    ui::TAraIn2Form dialogo(owner);
    dialogo.setCaption("Non trovato dati.ini");
    dialogo.setLabelText("Inserire il nome del computer e la lettera della sua\n"
                         "unità disco dove risulta ospitato (o sarà ospitato) il database");
    dialogo.label()->setFont(QFont("Arial", 8));
    // The two-line text needs the room: the label sits 10 pixels higher than in the plain dialog.
    if (QLayout *layout = dialogo.layout()) {
        QMargins margini = layout->contentsMargins();
        margini.setTop(std::max(0, margini.top() - 10));
        layout->setContentsMargins(margini);
    }
    dialogo.setText("");
    if (dialogo.exec() != 1) return std::nullopt;
    return std::make_pair(dialogo.text(), dialogo.text2());
}

} // namespace

void OsservaTentativiConnessione(std::function<void(const std::string &nome)> osservatore) {
    Osservatore() = std::move(osservatore);
}

bool ApriOCreaDatabase(firebird::Database &db, const std::string &cartella, const std::string &file,
                       QWidget *owner, const std::string &utente, const std::string &password,
                       const PreparaDatabase &prepara) {
    const std::string nomeFile = file.empty() ? "archivio.fdb" : file;
    const std::string percorsoIni = joinPath(cartella, "dati.ini");
    Tentativi tentativi(db, utente, password, prepara);

    std::string server, alias, percorsoDatabase;
    {
        const IniFile ini(percorsoIni);
        server = ini.readString("CONFIG", "Nome Server");
        alias = ini.readString("CONFIG", "Alias");
        percorsoDatabase = ini.readString("CONFIG", "PercorsoDatabase");
    }

    if (!server.empty() && !alias.empty()) tentativi.prova(server + ":" + alias);

    if (!tentativi.connesso() && !percorsoDatabase.empty()) {
        std::string nome = "\\\\" + server + "\\" + percorsoDatabase;
        if (!FiniscePerSeparatore(percorsoDatabase)) nome += "\\";
        tentativi.prova(nome + nomeFile);
    }

    if (!tentativi.connesso() && percorsoDatabase.empty()) {
        std::string nome = cartella;
        bool condivisioneNominata = false;
        if (auto rete = LeggiPercorsoDiRete(cartella)) {
            if (rete->condivisione.size() == 1) {
                nome = rete->computer + ":" + rete->condivisione + ":" + rete->resto;
            } else {
                condivisioneNominata = true;
                const std::string percorsoNelServer =
                    IniFile(percorsoIni).readString("CONFIG", "Percorso Nel Server");
                if (percorsoNelServer.empty()) {
                    ui::showWarning("Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - " +
                                    rete->condivisione +
                                    " - e non con la lettera che lo identifica. Si consiglia di correggere la "
                                    "condivisione oppure di correggere manualmente la sezione Percorso Nel "
                                    "Server nel file Dati.ini accanto al database");
                    return false;
                }
                nome = rete->computer + ":" + percorsoNelServer;
                if (!FiniscePerSeparatore(nome)) nome += "\\";
            }
        }
        nome += nomeFile;
        tentativi.prova(nome);

        if (condivisioneNominata && !tentativi.connesso()) {
            ui::showError("Errore: nonostante le configurazioni, il particolare percorso di rete sta rendendo "
                          "impossibile l'attivazione del database");
            return false;
        }

        if (!tentativi.connesso()) {
            IniFile ini(percorsoIni);
            server = ini.readString("CONFIG", "Nome Server");
            std::string lettera = ini.readString("CONFIG", "Lettera Disco Server");
            if (server.empty()) {
                ui::showWarning("Non trovato dati.ini");
                if (auto risposta = ChiediServer(owner)) {
                    server = trim(risposta->first);
                    lettera = trim(risposta->second);
                    if (!server.empty()) {
                        ini.writeString("CONFIG", "Nome Server", server);
                        if (!lettera.empty()) ini.writeString("CONFIG", "Lettera Disco Server", lettera);
                        try {
                            ini.save();
                        } catch (const Error &) {
                            // A folder that cannot be written still lets this attempt go ahead.
                        }
                    }
                }
            }
            if (!server.empty()) {
                // The local drive letter becomes the server's; a path without a drive letter is the
                // server's path already.
                if (!lettera.empty() && HaLetteraDisco(nome)) nome[0] = lettera[0];
                tentativi.prova(server + ":" + nome);
            } else {
                ui::showError("Apertura / creazione del database non riuscita!");
            }
        }
    }
    return tentativi.connesso();
}

// ---- Attachments kept between calls ----

namespace {

// Which file a local attachment opened, so that a file replaced under the same name is noticed.
struct IdentitaFile {
    dev_t dispositivo = 0;
    ino_t inode = 0;
    bool operator==(const IdentitaFile &) const = default;
};

std::optional<IdentitaFile> Identita(const std::string &nomeMotore) {
    if (firebird::Database::isRemoteName(nomeMotore)) return std::nullopt;
    struct stat st {};
    if (::stat(nomeMotore.c_str(), &st) != 0) return IdentitaFile{};   // gone: never equal to a real one
    return IdentitaFile{st.st_dev, st.st_ino};
}

struct Tenuto {
    std::shared_ptr<firebird::Database> database;
    std::shared_ptr<LettureTenute> letture;   // made on the first request
    std::optional<IdentitaFile> identita;
    bool completo = false;
};

// Created with the first attachment kept and freed by RilasciaDatabaseTenuti: a plain static would be
// destroyed at exit after the Firebird engine's own statics, which were set up later than it.
// All calls run on the host's user-interface thread: no lock.
std::map<std::string, Tenuto> *g_tenuti = nullptr;
bool g_rilascioRegistrato = false;

void RilascioAllaFine() { RilasciaDatabaseTenuti(); }

bool AncoraBuono(Tenuto &t) {
    if (!t.database->connected()) return false;
    const auto ora = Identita(t.database->databaseName());
    if (ora != t.identita) return false;
    return t.database->ping();
}

} // namespace

std::shared_ptr<firebird::Database> DatabaseTenuto(const std::string &chiave,
                                                   const std::function<bool(firebird::Database &)> &apri,
                                                   const std::function<bool(firebird::Database &)> &completa) {
    if (!g_tenuti) g_tenuti = new std::map<std::string, Tenuto>();
    auto trovato = g_tenuti->find(chiave);
    if (trovato != g_tenuti->end() && !AncoraBuono(trovato->second)) {
        // Whoever still holds the old object (a window of an earlier call) keeps it; it is no longer lent.
        g_tenuti->erase(trovato);
        trovato = g_tenuti->end();
    }
    if (trovato == g_tenuti->end()) {
        auto database = std::make_shared<firebird::Database>();
        if (!apri(*database) || !database->connected()) return database;
        Tenuto nuovo;
        nuovo.identita = Identita(database->databaseName());
        nuovo.database = std::move(database);
        trovato = g_tenuti->emplace(chiave, std::move(nuovo)).first;
        // Registered after the engine is loaded and running, so that at exit this runs before the
        // engine's own clean-up; registered from the library, it also runs when the library is unloaded.
        if (!g_rilascioRegistrato) g_rilascioRegistrato = std::atexit(RilascioAllaFine) == 0;
    }
    Tenuto &t = trovato->second;
    if (!t.completo) t.completo = completa(*t.database);
    return t.database;
}

LettureTenute::LettureTenute(std::shared_ptr<firebird::Database> database)
    : m_database(std::move(database)),
      m_transazione(*m_database, {firebird::TransactionParam::ReadCommitted, firebird::TransactionParam::RecVersion,
                         firebird::TransactionParam::NoWait, firebird::TransactionParam::Read}) {}

firebird::Query &LettureTenute::query(const std::string &istruzione) {
    auto &q = m_query[istruzione];
    if (!q) {
        q = std::make_unique<firebird::Query>(*m_database, m_transazione);
        q->setSql(istruzione);
    }
    q->close();
    return *q;
}

std::shared_ptr<LettureTenute> LettureDi(const std::shared_ptr<firebird::Database> &database) {
    if (g_tenuti)
        for (auto &[chiave, t] : *g_tenuti) {
            if (t.database != database) continue;
            if (!t.letture) t.letture = std::make_shared<LettureTenute>(t.database);
            return t.letture;
        }
    return std::make_shared<LettureTenute>(database);
}

void RilasciaDatabaseTenuti() {
    std::map<std::string, Tenuto> *tenuti = std::exchange(g_tenuti, nullptr);
    if (!tenuti) return;
    for (auto &[chiave, t] : *tenuti) {
        try {
            t.database->disconnect();
        } catch (...) {
        }
    }
    delete tenuti;
}

} // namespace bpx
