// Open-or-create of a Firebird database, guided by "dati.ini" beside it (server, alias, server paths);
// network folders become "server:path" names. A database is created only when its file is missing: any
// other failure (locked, damaged, refused, server down) is reported and the file is never replaced.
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
#include <filesystem>
#include <optional>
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
    Tentativi(firebird::Database &db, std::string utente, std::string password)
        : m_db(db), m_utente(std::move(utente)), m_password(std::move(password)) {}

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
        try {
            m_db.createDatabase();
        } catch (const Error &) {
            return false;
        }
        ui::showInformation("Effettuata creazione data base");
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

    firebird::Database &m_db;
    std::string m_utente;
    std::string m_password;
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
                       QWidget *owner, const std::string &utente, const std::string &password) {
    const std::string nomeFile = file.empty() ? "archivio.fdb" : file;
    const std::string percorsoIni = joinPath(cartella, "dati.ini");
    Tentativi tentativi(db, utente, password);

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

} // namespace bpx
