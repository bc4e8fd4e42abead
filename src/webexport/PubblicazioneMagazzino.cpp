// Values go to Firebird as the local table holds them (texts, numbers, dates), always as bound
// parameters; an empty value is NULL except for the article's code and extension. Texts marked for
// conversion carry "´" in place of "'", the form in which the company database keeps apostrophes.
#include "webexport/PubblicazioneMagazzino.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/Paths.h"
#include "platform/firebird/Firebird.h"
#include "platform/net/Ftp.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace bpx {

namespace {

// One column of a target row: the source field, whether its text is converted, whether it is written
// even when empty.
struct Colonna {
    const char *colonna;
    const char *campo;   // nullptr: a value of the publication (ID, warehouse, always-null columns)
    bool converti = false;
    // sempre makes an empty text bind as an empty string rather than NULL; it is set only for
    // CODICE and ESTENSIONE.
    bool sempre = false;
};

// The order here fixes the order of the INSERT's column list and parameters; campo names the local
// ANAMAG field read for each row, and CLASSIFICAZIONE5, with no source, is always bound as NULL.
const std::vector<Colonna> &ColonneAnaMag() {
    static const std::vector<Colonna> c = {
        {"CODICE", "Codice", true, true},
        {"ESTENSIONE", "EstensioneCodice", true, true},
        {"TIPOARTICOLO", "TipoArticolo", true},
        {"DESCRIZIONE1", "Descrizione", true},
        {"CLASSIFICAZIONE1", "Classificazione1", true},
        {"CLASSIFICAZIONE2", "Classificazione2", true},
        {"CLASSIFICAZIONE3", "Classificazione3", true},
        {"CLASSIFICAZIONE4", "Classificazione4", true},
        {"CLASSIFICAZIONE5", nullptr},
        {"UDM", "UDM"},
        {"CODIVA", "CodiceIva"},
        {"FORNITORE", "FornitorePrincipale"},
        {"PREZZOLISTINOFORNITORE", "PrezzoListinoFornitore"},
        {"SCONTO1", "PercSconto1"},
        {"SCONTO2", "PercSconto2"},
        {"SCONTO3", "PercSconto3"},
        {"PREZZOACQUISTONETTO", "PrezzoAcquistoNetto"},
        {"PERCONERI", "PercOneri"},
        {"NETTOPIUONERI", "NettoPiuOneri"},
        {"PERCRICARICOVENDITA", "PercRicaricoVendita"},
        {"PREZZOVENDITA", "PrezzoVendita"},
        {"CODICEPRECEDENTE", "CodicePrecedente"},
        {"ESTCODICEPRECEDENTE", "EstCodicePrecedente"},
        {"CODICESOSTITUENTE", "CodiceSostituente"},
        {"ESTCODICESOSTITUENTE", "EstCodiceSostituente"},
        {"NOTE", "Note", true},
        {"INFO1", "Info1", true},
        {"INFO2", "Info2", true},
        {"INFO3", "Info3", true},
        {"INFO4", "Info4", true},
        {"DATACREAZIONE", "DataCreazione"},
        {"DATAULTIMAMODIFICA", "DataUltimoAggiornamento"},
        {"PESO", "Peso"},
    };
    return c;
}

const std::vector<Colonna> &ColonneProgMag() {
    // MAGAZZINO takes the publication's warehouse; the other three come from the same ANAMAG
    // record, so each article gets one PROGMAG row.
    static const std::vector<Colonna> c = {
        {"MAGAZZINO", nullptr},
        {"CODICE", "Codice", true, true},
        {"ESTENSIONE", "EstensioneCodice", true, true},
        {"UBICAZIONE", "Ubicazione", true},
    };
    return c;
}

// Builds one parameter per column with the column's name, the ID drawn from the generator.
// Example: for PROGMAG, "INSERT INTO PROGMAG (ID,MAGAZZINO,CODICE,ESTENSIONE,UBICAZIONE)\nVALUES
// (GEN_ID(IDPROGMAGCOUNTER,1),:MAGAZZINO,:CODICE,:ESTENSIONE,:UBICAZIONE)".
std::string istruzioneInserimento(const char *tabella, const char *generatore, const std::vector<Colonna> &colonne) {
    std::string nomi = "ID";
    std::string valori = std::string("GEN_ID(") + generatore + ",1)";
    for (const Colonna &c : colonne) {
        nomi += std::string(",") + c.colonna;
        valori += std::string(",:") + c.colonna;
    }
    return std::string("INSERT INTO ") + tabella + " (" + nomi + ")\nVALUES (" + valori + ")";
}

// Binds by the kind held in the variant: texts, integers, reals and non-empty dates keep their
// type. An empty Date, and any kind not listed, reach the last two branches: an empty string for
// sempre columns, NULL for the others.
void lega(firebird::Query &q, const Colonna &c, const tables::Value &valore) {
    if (const auto *testo = std::get_if<std::string>(&valore)) {
        if (testo->empty() && !c.sempre)
            q.setParamNull(c.colonna);
        else
            q.setParam(c.colonna, c.converti ? apostrophesToAccent(*testo) : *testo);
    } else if (const auto *intero = std::get_if<long long>(&valore)) {
        q.setParam(c.colonna, *intero);
    } else if (const auto *reale = std::get_if<double>(&valore)) {
        q.setParam(c.colonna, *reale);
    } else if (const auto *data = std::get_if<Date>(&valore); data && !data->isEmpty()) {
        q.setParam(c.colonna, *data);
    } else if (c.sempre) {
        q.setParam(c.colonna, std::string());
    } else {
        q.setParamNull(c.colonna);
    }
}

// Joins the lines with single spaces, e.g. {"INSERT ...", "VALUES ..."} gives "INSERT ... VALUES
// ..."; empty input gives an empty text.
std::string suUnaRiga(const std::vector<std::string> &righe) {
    std::string testo;
    for (const std::string &r : righe) testo += (testo.empty() ? "" : " ") + r;
    return testo;
}

// Characters, not bytes: a UTF-8 text cut to n characters.
std::string primiCaratteri(const std::string &testo, std::size_t n) {
    // Counts only lead bytes, since continuation bytes have 10 as their top bits, and cuts just
    // before the lead byte of character n+1. Example: "città" with n = 4 cuts at byte 4, giving
    // "citt"; with n = 5 all six bytes are kept.
    std::size_t caratteri = 0;
    for (std::size_t i = 0; i < testo.size(); ++i) {
        if ((static_cast<unsigned char>(testo[i]) & 0xC0) == 0x80) continue;
        if (caratteri == n) return testo.substr(0, i);
        ++caratteri;
    }
    return testo;
}

// Cuts to larghezza characters, turns CR and LF into spaces so a value cannot split a CSV line,
// then drops trailing spaces and control bytes. Example: "ab\n" becomes "ab " and then "ab".
std::string valoreCsv(std::string testo, std::size_t larghezza) {
    testo = primiCaratteri(testo, larghezza);
    for (char &c : testo)
        if (c == '\r' || c == '\n') c = ' ';
    while (!testo.empty() && static_cast<unsigned char>(testo.back()) <= ' ') testo.pop_back();
    return testo;
}

// A whole number of a setting; nullopt when the text is not one.
std::optional<long long> interoDi(const std::string &testo) {
    const std::string t = trim(testo);
    if (t.empty()) return std::nullopt;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // A lone sign, "-" or "+", is not a number.
    if (i == t.size()) return std::nullopt;
    long long valore = 0;
    for (; i < t.size(); ++i) {
        // The check before each multiplication keeps valore from overflowing: once it exceeds
        // 100000000 any further digit is rejected, so the largest accepted magnitude is 100000000
        // * 10 + 9 = 1000000009, and "1234567890" gives nullopt.
        if (!isAsciiDigit(t[i]) || valore > 100000000) return std::nullopt;
        valore = valore * 10 + (t[i] - '0');
    }
    return t[0] == '-' ? -valore : valore;
}

// A blank text gives the default port; otherwise an integer from 1 to 65535 is needed. Example: "
// 2121 " gives 2121, while "0" or "70000" give nullopt.
std::optional<int> portaDi(const std::string &testo, int predefinita) {
    if (trim(testo).empty()) return predefinita;
    const auto n = interoDi(testo);
    if (!n || *n < 1 || *n > 65535) return std::nullopt;
    return static_cast<int>(*n);
}

} // namespace

const std::vector<std::string> &ChiaviImpostazioniWeb() {
    static const std::vector<std::string> chiavi = {"USERFTP",   "PWDFTP",     "HOSTFTP",  "DIRFTP",   "TIPOACCESSOFTP",
                                                    "FTPPASSIVO", "SCRIPTPHP", "PORTAFTP", "PORTAHTTP"};
    return chiavi;
}

// Copies each web setting from TABX, read through the data module, into the store under "TBX" with
// the user's number, then the current warehouse under "SFT", with "1" when the user's parameter is
// blank. ImpostazioniDalloStore reads them back by key.
void CaricaImpostazioniWeb(TTabXForm &store, TDataModuleBrinaPX &dataModule) {
    const std::string utente = std::to_string(store.GetNumUser());
    for (const std::string &chiave : ChiaviImpostazioniWeb())
        store.Inserisci("TBX", chiave, utente, "", "", "", "", dataModule.ValoreTabX(chiave, true), "");
    std::string magazzino = trim(store.CaricaParametro("MagazzinoCorrente"));
    store.Inserisci("SFT", "MagazzinoCorrente", utente, "", "", "", "", magazzino.empty() ? "1" : magazzino, "");
}

// Takes the values as the store holds them, with no trimming or defaults; checking is left to
// AvvisoImpostazioni and Pubblica.
ImpostazioniWeb ImpostazioniDalloStore(const TTabXForm &store) {
    ImpostazioniWeb i;
    i.UserFtp = store.GetV("USERFTP");
    i.PwdFtp = store.GetV("PWDFTP");
    i.HostFtp = store.GetV("HOSTFTP");
    i.DirFtp = store.GetV("DIRFTP");
    i.TipoAccessoFtp = store.GetV("TIPOACCESSOFTP");
    i.FtpPassivo = store.GetV("FTPPASSIVO");
    i.ScriptPhp = store.GetV("SCRIPTPHP");
    i.PortaFtp = store.GetV("PORTAFTP");
    i.PortaHttp = store.GetV("PORTAHTTP");
    return i;
}

// Returns the first problem found, empty required settings before control characters, or nullopt
// when there is none. TIPOACCESSOFTP, FTPPASSIVO and the ports are not checked here but in
// Pubblica.
std::optional<std::string> AvvisoImpostazioni(const ImpostazioniWeb &i) {
    const std::pair<const std::string *, const char *> controlli[] = {
        {&i.UserFtp, "Si prega di specificare uno user FTP in Impostazioni - Impostazioni Internet"},
        {&i.PwdFtp, "Si prega di specificare la password FTP in Impostazioni - Impostazioni Internet"},
        {&i.HostFtp, "Si prega di specificare l'host FTP in Impostazioni - Impostazioni Internet"},
        {&i.DirFtp, "Si prega di specificare la directory nell'host FTP in Impostazioni - Impostazioni Internet"},
        {&i.ScriptPhp,
         "Si prega di specificare lo script che elabora i file in Impostazioni - Impostazioni Internet"},
    };
    // Only the first empty setting is reported: with user and host both empty, the user warning is
    // returned.
    for (const auto &[valore, avviso] : controlli)
        if (valore->empty()) return std::string(avviso);
    // Every value that goes into an FTP or HTTP command: a line break in it would end the command and
    // send the rest as another one. The warning names the setting, never its value (it may be the password).
    const std::pair<const std::string *, const char *> inviate[] = {
        {&i.UserFtp, "USERFTP"}, {&i.PwdFtp, "PWDFTP"}, {&i.HostFtp, "HOSTFTP"}, {&i.DirFtp, "DIRFTP"},
        {&i.ScriptPhp, "SCRIPTPHP"},
    };
    for (const auto &[valore, chiave] : inviate)
        if (net::hasControlCharacter(*valore))
            return std::string("L'impostazione ") + chiave +
                   " contiene un carattere di controllo (un a capo, una tabulazione o simili) che non può essere "
                   "inviato al server. Si prega di correggerla in Impostazioni - Impostazioni Internet";
    return std::nullopt;
}

// Writes the articles of type F from the local ANAMAG as a pipe-separated file in Windows-1252,
// one CRLF-ended line per article with no header line; every value, the last one included, is
// followed by "|".
void ScriviAnagraficaCsv(const std::string &cartellaAnaMag, const std::string &percorsoCsv) {
    tables::LocalQuery q(cartellaAnaMag);
    q.setSql("SELECT CODICE,DESCRIZIONE FROM ANAMAG WHERE TIPOARTICOLO='F'");
    q.open();
    // A value is cut to the larger of its field's display width and the length of its name.
    std::vector<std::size_t> larghezze;
    {
        // The table is opened only to read its field sizes and is released at the end of this
        // block, before the rows are read.
        tables::Table anaMag(cartellaAnaMag, "ANAMAG.DB");
        const tables::TableDef &definizione = anaMag.definition();
        for (int i = 0; i < q.fieldCount(); ++i) {
            const std::string nome = q.fieldName(i);
            // Fields that are not text keep no limit. Example: a DESCRIZIONE text field of size 40
            // gives 40; a CODICE text field of size 4 gives 6, the length of its name.
            std::size_t larghezza = std::numeric_limits<std::size_t>::max();
            for (const tables::FieldDef &f : definizione.fields)
                if (equalsIgnoringCase(f.name, nome) && f.type == tables::FieldType::String)
                    larghezza = std::max<std::size_t>(static_cast<std::size_t>(f.size), nome.size());
            larghezze.push_back(larghezza);
        }
    }
    std::string contenuto;
    for (; !q.eof(); q.next()) {
        std::string riga;
        for (int i = 0; i < q.fieldCount(); ++i) riga += valoreCsv(q.asString(i), larghezze[static_cast<size_t>(i)]) + "|";
        contenuto += utf8ToCp1252(riga) + "\r\n";
    }
    // The whole file is built in memory and written in one go; trunc replaces any earlier file.
    std::ofstream file(percorsoCsv, std::ios::binary | std::ios::trunc);
    file << contenuto;
    file.close();
    // Checked after close, so a failure while flushing is reported too.
    if (!file) throw Error("Impossibile scrivere il file " + percorsoCsv);
}

// ---- PubblicazioneMagazzino ----

PubblicazioneMagazzino::PubblicazioneMagazzino(TDataModuleBrinaPX &dataModule, Osservatore osservatore)
    : m_dataModule(dataModule), m_osservatore(std::move(osservatore)) {}

PubblicazioneMagazzino::~PubblicazioneMagazzino() = default;

void PubblicazioneMagazzino::memo(const std::string &riga) const {
    // Without a memo callback the lines are dropped.
    if (m_osservatore.memo) m_osservatore.memo(riga);
}

// Called from the window's closeEvent while Pubblica runs: the flag is seen at the run's next
// check, and a transfer under way is abandoned through its own Interrompi.
void PubblicazioneMagazzino::Interrompi() {
    m_interrotta = true;
    if (m_trasferimento) m_trasferimento->Interrompi();
}

bool PubblicazioneMagazzino::SostituisciArticoli() {
    TTabXForm &store = m_dataModule.TabX();
    firebird::Database &db = store.IBDatabase1();
    firebird::Transaction tr(db, {firebird::TransactionParam::Concurrency, firebird::TransactionParam::NoWait,
                                  firebird::TransactionParam::Write});
    // With NoWait and both tables reserved for writing, a start while another transaction holds
    // them fails at once with a lock conflict instead of waiting; the warning says a publication
    // is under way, and nothing is deleted.
    tr.reserveForWriting({"ANAMAG", "PROGMAG"});
    try {
        tr.start();
    } catch (const firebird::LockConflictError &) {
        ui::showWarning(kPubblicazioneInCorso);
        return false;
    }
    {
        // Both tables are emptied inside the same transaction as the copy, so other transactions
        // keep seeing the old rows until the commit.
        firebird::Query cancella(db, tr);
        cancella.setSql("DELETE FROM ANAMAG");
        cancella.execSql();
        cancella.setSql("DELETE FROM PROGMAG");
        cancella.execSql();
    }

    if (m_osservatore.pulisciMemo) m_osservatore.pulisciMemo();
    if (m_osservatore.progresso) m_osservatore.progresso(0);
    tables::Table anaMag(joinPath(store.GetV("LavoroDir"), "ANAMAG"), "ANAMAG.DB");
    try {
        anaMag.open();
    } catch (const TableError &) {
        memo("La tabella ANAMAG non è stata trovata");
        // No local table: the emptied tables are committed and true is returned, so Pubblica
        // carries on with nothing copied.
        tr.commit();
        return true;
    }

    firebird::Query insAnaMag(db, tr);
    insAnaMag.setSql(istruzioneInserimento("ANAMAG", "IDANAMAGCOUNTER", ColonneAnaMag()));
    firebird::Query insProgMag(db, tr);
    insProgMag.setSql(istruzioneInserimento("PROGMAG", "IDPROGMAGCOUNTER", ColonneProgMag()));
    // A blank current warehouse is published as "1", as in CaricaImpostazioniWeb.
    const std::string magazzino = store.GetV("MagazzinoCorrente").empty() ? "1" : store.GetV("MagazzinoCorrente");

    const long long totale = anaMag.recordCount();
    long long fatti = 0;
    // Binds every column of one target row from the current ANAMAG record and runs the insert. An
    // Error on one row is logged and swallowed, so a bad article neither ends the run nor undoes
    // the other rows.
    auto inserisci = [&](firebird::Query &q, const std::vector<Colonna> &colonne) {
        try {
            for (const Colonna &c : colonne) {
                if (c.campo)
                    lega(q, c, anaMag.fieldByName(c.campo).value());
                else if (std::string(c.colonna) == "MAGAZZINO")
                    q.setParam(c.colonna, magazzino);
                else
                    q.setParamNull(c.colonna);
            }
            q.execSql();
        } catch (const Error &e) {
            // The row is reported and the copy goes on with the next one.
            memo("Errore interno: " + suUnaRiga(q.sql()));
            // The engine's reason, without the statement that the line above already shows.
            std::string motivo = e.what();
            // Keeps the text before the first "\nIstruzione"; when that marker is absent, find
            // gives npos and the whole message is kept.
            motivo = motivo.substr(0, motivo.find("\nIstruzione"));
            for (char &c : motivo)
                if (c == '\n') c = ' ';
            memo("Articolo " + anaMag.fieldByName("Codice").asString() + ": " + motivo);
        }
    };
    // Each article gives one ANAMAG row and one PROGMAG row, and the two inserts fail
    // independently.
    for (anaMag.first(); !anaMag.eof(); anaMag.next()) {
        inserisci(insAnaMag, ColonneAnaMag());
        inserisci(insProgMag, ColonneProgMag());
        ++fatti;
        if (m_osservatore.progresso)
            m_osservatore.progresso(static_cast<int>(std::lround(100.0 * static_cast<double>(fatti) / static_cast<double>(totale))));
        if (m_osservatore.tieniVivo) m_osservatore.tieniVivo();
    }
    // The deletes and every successful insert become visible together here.
    tr.commit();
    return true;
}

// Replaces the database tables before checking the settings, so a settings problem stops the run
// only after the tables have been replaced. Each early return gives its own Esito.
PubblicazioneMagazzino::Esito PubblicazioneMagazzino::Pubblica() {
    // Cleared at the start of each run, so an Interrompi from an earlier run does not stop this
    // one.
    m_interrotta = false;
    if (!SostituisciArticoli()) return Esito::InCorsoAltrove;

    TTabXForm &store = m_dataModule.TabX();
    const ImpostazioniWeb impostazioni = ImpostazioniDalloStore(store);
    if (const auto avviso = AvvisoImpostazioni(impostazioni)) {
        ui::showWarning(*avviso);
        ui::showWarning(kImpostazioniNonValide);
        return Esito::ImpostazioniNonValide;
    }

    const std::string tempDir = store.GetV("TempDir");
    // A failure writing the CSV raises to the caller, and no transfer is attempted.
    ScriviAnagraficaCsv(joinPath(store.GetV("LavoroDir"), "ANAMAG"), joinPath(tempDir, "ANAMAG.CSV"));
    memo("Creazione file CSV terminata!");

    // The client type must read as exactly 0 or 1; a blank TIPOACCESSOFTP gives nullopt and is
    // rejected.
    const auto client = interoDi(impostazioni.TipoAccessoFtp);
    if (!client || (*client != 0 && *client != 1)) {
        ui::showError("Il tipo di accesso FTP (TIPOACCESSOFTP) \"" + impostazioni.TipoAccessoFtp +
                      "\" non è valido: deve essere 0 oppure 1. Si prega di verificare in Impostazioni - "
                      "Impostazioni Internet");
        return Esito::TipoAccessoNonValido;
    }
    const auto portaFtp = portaDi(impostazioni.PortaFtp, 21);
    const auto portaHttp = portaDi(impostazioni.PortaHttp, 80);
    if (!portaFtp || !portaHttp) {
        // The FTP port is named whenever it is invalid, whatever HTTP holds; HTTP is named only
        // when the FTP port is valid.
        ui::showError(std::string("La porta ") + (portaFtp ? "HTTP (PORTAHTTP) \"" + impostazioni.PortaHttp
                                                             : "FTP (PORTAFTP) \"" + impostazioni.PortaFtp) +
                      "\" non è valida: deve essere un numero da 1 a 65535. Si prega di verificare in Impostazioni - "
                      "Impostazioni Internet");
        return Esito::TipoAccessoNonValido;
    }
    return trasferisci(impostazioni, static_cast<int>(*client), *portaFtp, *portaHttp);
}

PubblicazioneMagazzino::Esito PubblicazioneMagazzino::trasferisci(const ImpostazioniWeb &impostazioni, int client,
                                                                  int portaFtp, int portaHttp) {
    TTabXForm &store = m_dataModule.TabX();
    TAraWebForm web(m_osservatore.tieniVivo);
    web.UserName = impostazioni.UserFtp;
    web.Password = impostazioni.PwdFtp;
    web.FtpHost = impostazioni.HostFtp;
    // The HTTP host is the FTP host.
    web.HttpHost = impostazioni.HostFtp;
    web.NClient = client;
    web.PortaFtp = portaFtp;
    web.PortaHttp = portaHttp;
    // Passivo is set only for client 1 and only for "1" or "0"; any other FTPPASSIVO text leaves
    // nullopt, the client's default.
    if (client == 1) {
        if (impostazioni.FtpPassivo == "1") web.Passivo = true;
        if (impostazioni.FtpPassivo == "0") web.Passivo = false;
    }
    // Lets Interrompi reach the transfer. fine is declared after web, so its destructor clears the
    // pointer on every return before web is destroyed.
    m_trasferimento = &web;
    struct Fine {
        TAraWebForm *&t;
        ~Fine() { t = nullptr; }
    } fine{m_trasferimento};
    // An Interrompi that came before the pointer was set only raised the flag; this check catches
    // it.
    if (m_interrotta) return Esito::Interrotta;

    const auto log = [this](const std::string &riga) { memo(riga); };
    if (!web.Connetti(log)) return m_interrotta ? Esito::Interrotta : Esito::ConnessioneAssente;
    try {
        // Client 0 returns false on failure, while client 1 raises and is handled by the catch
        // below.
        if (!web.CambiaDir(impostazioni.DirFtp, log) || !web.InviaFiles(store.GetV("TempDir"), "ANAMAG.CSV", log)) {
            // Without the file in its folder the script would load nothing: it is not called.
            web.Disconnetti(log);
            return m_interrotta ? Esito::Interrotta : Esito::TrasferimentoFallito;
        }
        memo("");
        memo("Esecuzione script php di aggiornamento dati");
        memo("");
        std::string indirizzo = impostazioni.HostFtp;
        if (indirizzo.empty() || indirizzo.back() != '/') indirizzo += "/";
        web.EseguiPhp(indirizzo + impostazioni.ScriptPhp);
        web.Disconnetti(log);
    } catch (const Error &e) {
        // After an abandon, the error it caused is neither logged nor shown.
        if (m_interrotta) return Esito::Interrotta;
        memo(e.what());
        ui::showError(e.what());
        return Esito::TrasferimentoFallito;
    }
    // A run interrupted during the script call or the log-out reports Interrotta, not success.
    if (m_interrotta) return Esito::Interrotta;
    ui::showInformation(kPubblicazioneTerminata);
    return Esito::Terminata;
}

} // namespace bpx
