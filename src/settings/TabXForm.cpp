// TTabXForm, the parameter store: the caller's identity and parameters (user database, or INI files in
// the old mode), the in-memory key/value table of the call, the settings table TABX and the host's window
// log. Every value travels to Firebird as a bound parameter; texts stored in TABX carry "´" for "'".
// The connection components are in TabXFormConnessioni.cpp, the script store TABSCRIPT in TabScript.cpp.
#include "settings/TabXForm.h"

#include "common/Cp1252.h"
#include "common/IniFile.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "platform/ui/Dialogs.h"
#include "settings/TabXFormImpl.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <limits>

namespace bpx {

using firebird::Query;
using firebird::Transaction;

namespace {

// The first column of the first row, or nothing when the statement gives no row.
std::optional<std::string> PrimoTesto(Query &q) {
    q.open();
    std::optional<std::string> valore;
    if (!q.eof()) valore = q.field(0).asString();
    q.close();
    return valore;
}

// Ends the transaction and starts a new one, so that the next read sees what the host committed.
void Riavvia(Transaction &t) {
    if (t.active()) t.commit();
    t.start();
}

long long LeggiIntero(const std::string &testo, const char *campo, long long minimo, long long massimo) {
    auto n = parseInteger(trim(testo));
    if (!n || *n < minimo || *n > massimo)
        throw ConversionError("Valore non valido per il campo " + std::string(campo) + ": '" + testo + "'");
    return *n;
}

std::string Decimale(std::uint32_t n) { return std::to_string(n); }

// An address inside the module that carries this code, for dladdr.
void ModuloDiQuestoCodice() {}

} // namespace

TTabXForm::TTabXForm(Modo modo, const std::string &programDir) : d(std::make_unique<Impl>()) {
    d->modo = modo;
    d->programDir = programDir.empty() ? ProgramDir() : withTrailingSlash(normalizePath(programDir));
    d->CreaComponenti();
    if (modo == Modo::Nessuna) {
        d->SenzaDatabaseUtente();
        return;
    }
    d->percorsoVerde = joinPath(d->programDir, "Grafica/Verde.bmp");
    d->percorsoRosso = joinPath(d->programDir, "Grafica/Rosso.bmp");
    d->ApriDatabaseUtente();
}

TTabXForm::~TTabXForm() { d->Rilascia(); }

// BRINAPX_HOME, else the folder of the module that carries this code (libBrinaPX.so for the library, the
// program for bpx): on the product's system the library lies in the program directory, and the folder
// of a foreign host (Python, a service) must never count as one.
std::string TTabXForm::ProgramDir() {
    if (const char *home = std::getenv("BRINAPX_HOME"); home && *home)
        return withTrailingSlash(normalizePath(home));
    std::error_code ec;
    Dl_info modulo {};
    if (::dladdr(reinterpret_cast<const void *>(&ModuloDiQuestoCodice), &modulo) != 0 && modulo.dli_fname &&
        std::string(modulo.dli_fname).find('/') != std::string::npos) {
        const auto percorso = std::filesystem::canonical(modulo.dli_fname, ec);
        if (!ec) return withTrailingSlash(percorso.parent_path().string());
    }
    // The program itself, whose name dladdr may not give with its folder.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return withTrailingSlash(std::filesystem::current_path().string());
    return withTrailingSlash(exe.parent_path().string());
}

const std::string &TTabXForm::programDir() const { return d->programDir; }
TTabXForm::Modo TTabXForm::modo() const { return d->modo; }
std::uint32_t TTabXForm::GetNumUser() const { return d->numeroUtente; }
std::string TTabXForm::GetNomeUser() const { return d->nomeUtente; }
bool TTabXForm::UtenteRegistrato() const { return d->utenteRegistrato; }
std::string TTabXForm::GetPasswordUser() const { return d->passwordUtente; }
std::string TTabXForm::GetDitta() const { return d->ditta; }
std::string TTabXForm::PercorsoVerde() const { return d->percorsoVerde; }
std::string TTabXForm::PercorsoRosso() const { return d->percorsoRosso; }

namespace {

// A user database that could not be opened yields empty values, as an unknown user does. The reads are
// read committed: each sees what the host committed up to its start.
void LeggiUtenteDalDatabase(TTabXForm::Impl &d, std::uint32_t numero) {
    try {
        LettureTenute &letture = *d.lettureUtente;
        Query &perCodice = letture.query("SELECT NOMEUTENTE FROM UTENTI WHERE CODICE = :CODICE");
        perCodice.setParam("CODICE", static_cast<long long>(numero));
        const auto nome = PrimoTesto(perCodice);
        d.utenteRegistrato = nome.has_value();
        d.nomeUtente = nome.value_or("");

        // An unknown user has no password and no company (not those of a row with an empty name).
        if (!d.nomeUtente.empty()) {
            Query &password = letture.query("SELECT PWDUTENTE FROM UTENTI WHERE NOMEUTENTE = :NOMEUTENTE");
            password.setParam("NOMEUTENTE", d.nomeUtente);
            d.passwordUtente = PrimoTesto(password).value_or("");

            Query &ditta = letture.query("SELECT DITTA FROM UTENTI WHERE NOMEUTENTE = :NOMEUTENTE");
            ditta.setParam("NOMEUTENTE", d.nomeUtente);
            d.ditta = PrimoTesto(ditta).value_or("");
        }
    } catch (const Error &) {
    }
}

// Old installations: one section per user in UTENTI.INI, the user number under "Codice"; the company is
// the last one the user worked on.
void LeggiUtenteDaIni(TTabXForm::Impl &d, std::uint32_t numero) {
    IniFile utenti(joinPath(d.programDir, "NOMIDIT/UTENTI.INI"));
    for (const auto &sezione : utenti.sections()) {
        if (trim(utenti.readString(sezione, "Codice")) == Decimale(numero)) {
            d.utenteRegistrato = true;
            d.nomeUtente = sezione;
            d.passwordUtente = utenti.readString(sezione, "Password");
            break;
        }
    }
    IniFile configurazione(d.fileConfigurazioneUtente());
    d.ditta = configurazione.readString("STATUS MACCHINA", "UltimaDitta");
}

} // namespace

void TTabXForm::SetUserPerNum(std::uint32_t numero) {
    d->numeroUtente = numero;
    d->utenteRegistrato = false;
    d->nomeUtente.clear();
    d->passwordUtente.clear();
    d->ditta.clear();
    if (d->modo == Modo::Database) LeggiUtenteDalDatabase(*d, numero);
    else if (d->modo == Modo::Ini) LeggiUtenteDaIni(*d, numero);
    CaricaCorvale();
}

std::string TTabXForm::CaricaParametro(const std::string &nome) {
    if (d->modo == Modo::Ini) return IniFile(d->fileConfigurazioneUtente()).readString(d->ditta, nome);
    if (d->modo != Modo::Database) return {};
    try {
        Query &q = d->lettureUtente->query(
            "SELECT VALORE FROM TABCORVALE\n"
            "WHERE UTENTE = :UTENTE AND INTESTAZIONE = :INTESTAZIONE AND PARAMETRO = :PARAMETRO");
        q.setParam("UTENTE", Decimale(d->numeroUtente));
        q.setParam("INTESTAZIONE", d->ditta);
        q.setParam("PARAMETRO", nome);
        return PrimoTesto(q).value_or("");
    } catch (const Error &) {
        return {};
    }
}

void TTabXForm::ScriviParametroCorvale(const std::string &ditta, const std::string &nome,
                                       const std::string &valore) {
    Transaction &tr = *d->transazioneUtente;
    const std::string utente = Decimale(d->numeroUtente);
    bool esiste = false;
    try {
        Riavvia(tr);
        Query q(*d->databaseUtente, tr);
        q.addLine("SELECT COUNT(*) FROM TABCORVALE");
        q.addLine("WHERE UTENTE = :UTENTE AND INTESTAZIONE = :INTESTAZIONE AND PARAMETRO = :PARAMETRO");
        q.setParam("UTENTE", utente);
        q.setParam("INTESTAZIONE", ditta);
        q.setParam("PARAMETRO", nome);
        q.open();
        esiste = !q.eof() && q.field(0).asInteger() > 0;
        q.close();
    } catch (const Error &) {
        // The look-up failed: the insert below reports the trouble with its own message.
    }

    try {
        Query q(*d->databaseUtente, tr);
        if (!esiste) {
            q.setSql("SELECT MAX(PROGRESSIVO) FROM TABCORVALE WHERE UTENTE = :UTENTE");
            q.setParam("UTENTE", utente);
            q.open();
            const long long progressivo = (q.eof() ? 0 : q.field(0).asInteger()) + 1;
            q.close();

            q.clearSql();
            q.addLine("INSERT INTO TABCORVALE (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO)");
            q.addLine("VALUES (:UTENTE, :INTESTAZIONE, :PARAMETRO, :VALORE, :PROGRESSIVO)");
            q.setParam("PROGRESSIVO", progressivo);
        } else {
            q.addLine("UPDATE TABCORVALE SET VALORE = :VALORE");
            q.addLine("WHERE UTENTE = :UTENTE AND INTESTAZIONE = :INTESTAZIONE AND PARAMETRO = :PARAMETRO");
        }
        q.setParam("UTENTE", utente);
        q.setParam("INTESTAZIONE", ditta);
        q.setParam("PARAMETRO", nome);
        if (valore.empty())
            q.setParamNull("VALORE");
        else
            q.setParam("VALORE", valore);
        q.execSql();
        tr.commit();
    } catch (const Error &) {
        AnnullaTransazione(tr);
        ui::showError(esiste ? "Errore interno di UPDATE: impossibile aggiornare la tabella dei parametri"
                             : "Errore interno di INSERT: impossibile aggiornare la tabella dei parametri");
    }
    ScriviCorvale(d->numeroUtente);
}

void TTabXForm::ScriviCorvale(std::uint32_t numero) {
    Transaction &tr = *d->transazioneUtente;
    try {
        Query q(*d->databaseUtente, tr);
        q.addLine("SELECT INTESTAZIONE, PARAMETRO, VALORE FROM TABCORVALE");
        q.addLine("WHERE UTENTE = :UTENTE AND INTESTAZIONE IS NOT NULL");
        q.addLine("ORDER BY INTESTAZIONE, PROGRESSIVO, UTENTE");
        q.setParam("UTENTE", Decimale(numero));
        q.open();
        // An INI image of the parameters: one section per company, one "name=value" line per parameter.
        // A row without a company belongs to no section and is left out (empty companies sort first, so
        // such rows would otherwise come before the first header).
        std::string testo;
        std::string precedente;
        for (; !q.eof(); q.next()) {
            const std::string intestazione = q.fieldByName("INTESTAZIONE").asString();
            if (intestazione.empty()) continue;
            const std::string parametro = q.fieldByName("PARAMETRO").asString();
            std::string pezzo;
            if (intestazione != precedente) {
                pezzo = "[" + intestazione + "]\n";
                precedente = intestazione;
            }
            if (!parametro.empty()) pezzo += parametro + "=" + q.fieldByName("VALORE").asString();
            testo += pezzo;
            testo += '\n';
        }
        q.close();

        q.setSql("UPDATE UTENTI SET CORVALE = :CORVALE WHERE CODICE = :CODICE");
        if (testo.empty())
            q.setParamNull("CORVALE");
        else
            q.setParam("CORVALE", testo);
        q.setParam("CODICE", static_cast<long long>(numero));
        q.execSql();
        tr.commit();
    } catch (const Error &) {
        AnnullaTransazione(tr);
        ui::showError("Errore interno di UPDATE: impossibile aggiornare i parametri corvale dell'utente");
    }
}

void TTabXForm::Inserisci(const std::string &tipo, const std::string &nome, const std::string &utente,
                          const std::string &livello2, const std::string &livello1, const std::string &memo,
                          const std::string &data, const std::string &testo, const std::string &numero) {
    constexpr long long minInt16 = std::numeric_limits<std::int16_t>::min();
    constexpr long long maxInt16 = std::numeric_limits<std::int16_t>::max();

    VoceMemTabX v;
    v.Tipo = tipo;
    v.Nome = nome;
    if (!utente.empty())
        v.Utente = static_cast<std::uint32_t>(
            LeggiIntero(utente, "Utente", 0, std::numeric_limits<std::uint32_t>::max()));
    if (!livello1.empty()) v.Livello1 = static_cast<std::int16_t>(LeggiIntero(livello1, "Livello1", minInt16, maxInt16));
    if (!livello2.empty()) v.Livello2 = static_cast<std::int16_t>(LeggiIntero(livello2, "Livello2", minInt16, maxInt16));
    if (!numero.empty())
        v.Numero = LeggiIntero(numero, "Numero", std::numeric_limits<long long>::min(),
                               std::numeric_limits<long long>::max());
    if (!data.empty()) {
        auto giorno = parseDate(trim(data));
        if (!giorno) throw ConversionError("Valore non valido per il campo Data: '" + data + "'");
        v.Data = *giorno;
    }
    v.Memo = memo;
    v.Testo = testo;

    for (auto &voce : d->memTabX) {
        if (voce.Tipo == v.Tipo && voce.Nome == v.Nome && voce.Utente == v.Utente) {
            voce.Numero = v.Numero;
            voce.Testo = v.Testo;
            voce.Data = v.Data;
            voce.Memo = v.Memo;
            voce.Livello1 = v.Livello1;
            voce.Livello2 = v.Livello2;
            return;
        }
    }
    v.Codice = d->prossimoCodice++;
    d->memTabX.push_back(std::move(v));
}

std::string TTabXForm::GetV(const std::string &nome) const {
    for (const auto &voce : d->memTabX)
        if (voce.Nome == nome) return voce.Testo;
    return {};
}

const std::vector<VoceMemTabX> &TTabXForm::MemTabX() const { return d->memTabX; }

std::string TTabXForm::ValoreTabX(const std::string &nome, bool perUtente) {
    Query q(IBDatabase1(), IBTransaction1());
    q.addLine("SELECT TESTO FROM TABX WHERE NOME = :NOME");
    if (perUtente) q.addLine("AND UTENTE = :UTENTE");
    q.setParam("NOME", nome);
    if (perUtente) q.setParam("UTENTE", Decimale(d->numeroUtente));
    return PrimoTesto(q).value_or("");
}

bool TTabXForm::SettaValoreTabX(const std::string &nome, const std::string &testo, bool perUtente) {
    const std::string utente = Decimale(d->numeroUtente);
    const std::string valore = apostrophesToAccent(testo);
    try {
        Query q(IBDatabase1(), IBTransaction1());
        q.addLine("SELECT COUNT(*) FROM TABX WHERE NOME = :NOME");
        if (perUtente) q.addLine("AND UTENTE = :UTENTE");
        q.setParam("NOME", nome);
        if (perUtente) q.setParam("UTENTE", utente);
        q.open();
        const bool esiste = !q.eof() && q.field(0).asInteger() > 0;
        q.close();

        q.clearSql();
        if (!esiste) {
            q.setSql("SELECT GEN_ID(CODICETABXCOUNTER, 1) FROM RDB$DATABASE");
            q.open();
            const long long codice = q.field(0).asInteger();
            q.close();

            q.setSql("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (:CODICE, :NOME, :TESTO, :UTENTE)");
            q.setParam("CODICE", codice);
            q.setParam("NOME", nome);
            if (valore.empty())
                q.setParamNull("TESTO");
            else
                q.setParam("TESTO", valore);
            if (perUtente)
                q.setParam("UTENTE", utente);
            else
                q.setParamNull("UTENTE");
        } else {
            q.addLine("UPDATE TABX SET TESTO = :TESTO WHERE NOME = :NOME");
            if (perUtente) q.addLine("AND UTENTE = :UTENTE");
            q.setParam("TESTO", valore);
            q.setParam("NOME", nome);
            if (perUtente) q.setParam("UTENTE", utente);
        }
        q.execSql();
        IBTransaction1().commitRetaining();
        return true;
    } catch (const Error &) {
        return false;
    }
}

bool TTabXForm::ScritturaHandleDiApertura(std::uint32_t idFinestra, long long handle) {
    Transaction &tr = *d->transazioneUtente;
    try {
        Riavvia(tr);
        Query q(*d->databaseUtente, tr);
        q.setSql("UPDATE BRINALOGFUNZ SET HANDLEFINESTRA = :HANDLE WHERE IDFINESTRA = :IDFINESTRA");
        q.setParam("HANDLE", std::to_string(handle));
        q.setParam("IDFINESTRA", Decimale(idFinestra));
        q.execSql();
        tr.commitRetaining();
        return true;
    } catch (const Error &) {
        return false;
    }
}

bool TTabXForm::VerificaPasswordUser(const std::string &nome, const std::string &password) {
    if (d->modo != Modo::Database) return true;
    std::optional<std::string> registrata;
    try {
        Query &q = d->lettureUtente->query("SELECT PWDUTENTE FROM UTENTI WHERE NOMEUTENTE = :NOMEUTENTE");
        q.setParam("NOMEUTENTE", nome);
        registrata = PrimoTesto(q);
    } catch (const Error &) {
        return false;
    }
    if (!registrata) return false;
    return registrata->empty() || *registrata == password;
}

} // namespace bpx
