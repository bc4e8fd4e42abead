// The connection components of the parameter store: the user database, attached once per process and
// lent to every store (TABSCRIPT checked once per attachment), and the company database and the further
// ones, attached by name for the length of the store. An empty path is refused, never taken as
// "archivio.fdb" in the current folder.
#include "settings/TabXFormImpl.h"

#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "platform/ui/Dialogs.h"
#include "settings/TabScript.h"

namespace bpx {

using firebird::Database;
using firebird::Transaction;
using firebird::TransactionParam;

void TTabXForm::Impl::CreaComponenti() {
    for (std::size_t i = 0; i < database.size(); ++i) {
        database[i] = std::make_unique<Database>();
        transazione[i] = std::make_unique<Transaction>(
            *database[i], std::vector<TransactionParam>{TransactionParam::Concurrency, TransactionParam::NoWait});
    }
}

void TTabXForm::Impl::SenzaDatabaseUtente() {
    databaseUtente = std::make_shared<Database>();
    transazioneUtente = std::make_unique<Transaction>(*databaseUtente);
    lettureUtente = LettureDi(databaseUtente);
}

void TTabXForm::Impl::ApriDatabaseUtente() {
    const std::string cartella = joinPath(programDir, "user/");
    // The installer makes "user/"; the database in it may still be missing and is then created.
    if (!directoryExists(cartella))
        throw Error("La cartella " + programDir +
                    " non contiene un'installazione di BrinaPX (manca la sottocartella user del database degli "
                    "utenti): indicare la cartella dell'installazione nella variabile d'ambiente BRINAPX_HOME");
    auto apri = [&](Database &db) {
        try {
            return ApriOCreaDatabase(db, cartella, "user.fdb", nullptr, {}, password(), CreaTabScript);
        } catch (const std::exception &) {
            return false;
        }
    };
    // The script store is shared with the host; the installation makes it, and whichever program finds
    // it missing or half made first completes it. Checked once per attachment, not on every call.
    auto completa = [](Database &db) {
        if (AssicuraTabScript(db)) return true;
        ui::showError("Errore interno di CREATE: impossibile creare la tabella TABSCRIPT");
        return false;
    };
    databaseUtente = DatabaseTenuto(cartella + "user.fdb", apri, completa);
    transazioneUtente = std::make_unique<Transaction>(*databaseUtente);
    lettureUtente = LettureDi(databaseUtente);
    if (!databaseUtente->connected()) ui::showError("Errore inizializzazione database utenti");
}

bool TTabXForm::Impl::ConnettiDatabase(int n, const std::string &percorso) {
    // An empty path would name "archivio.fdb" in whatever folder the process runs from and create it
    // there: refuse it instead.
    bool connesso = false;
    if (!trim(percorso).empty()) {
        const auto taglio = percorso.find_last_of("\\/");
        const std::string cartella = taglio == std::string::npos ? std::string() : percorso.substr(0, taglio + 1);
        const std::string file = taglio == std::string::npos ? percorso : percorso.substr(taglio + 1);
        Database &db = *database[n - 1];
        try {
            if (transazione[n - 1]->active()) transazione[n - 1]->rollback();
            db.disconnect();
        } catch (const Error &) {
        }
        connesso = ApriOCreaDatabase(db, cartella, file, nullptr, {}, password());
    }
    if (!connesso) ui::showError("Errore apertura archivio");
    return connesso;
}

void TTabXForm::Impl::Rilascia() noexcept {
    // Queries of the call are gone; what is still pending was never confirmed and is rolled back.
    AnnullaTransazione(*transazioneUtente);
    for (auto &t : transazione) AnnullaTransazione(*t);
    for (auto &db : database) {
        try {
            db->disconnect();
        } catch (...) {
        }
    }
}

bool TTabXForm::ConnettiDatabase0(const std::string &percorso) { return d->ConnettiDatabase(1, percorso); }
bool TTabXForm::ConnettiDatabase1(const std::string &nome) { return d->ConnettiDatabase(1, GetV(nome)); }
bool TTabXForm::ConnettiDatabase2(const std::string &nome) { return d->ConnettiDatabase(2, GetV(nome)); }
bool TTabXForm::ConnettiDatabase3(const std::string &nome) { return d->ConnettiDatabase(3, GetV(nome)); }
bool TTabXForm::ConnettiDatabase4(const std::string &nome) { return d->ConnettiDatabase(4, GetV(nome)); }
bool TTabXForm::ConnettiDatabase5(const std::string &nome) { return d->ConnettiDatabase(5, GetV(nome)); }

Database &TTabXForm::IBDatabase1() { return *d->database[0]; }
Transaction &TTabXForm::IBTransaction1() { return *d->transazione[0]; }

Database &TTabXForm::IBDatabase(int n) {
    if (n < 1 || n > 5) throw Error("Componente database inesistente: " + std::to_string(n));
    return *d->database[n - 1];
}

Transaction &TTabXForm::IBTransaction(int n) {
    if (n < 1 || n > 5) throw Error("Transazione inesistente: " + std::to_string(n));
    return *d->transazione[n - 1];
}

Database &TTabXForm::IBDatabaseUser() { return *d->databaseUtente; }
Transaction &TTabXForm::IBTransactionUser() { return *d->transazioneUtente; }

} // namespace bpx
