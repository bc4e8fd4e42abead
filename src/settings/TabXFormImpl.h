// The inside of TTabXForm, shared by its two halves: the parameter store (TabXForm.cpp) and its
// connection components (TabXFormConnessioni.cpp). Not meant for the rest of the library.
#pragma once
#include "common/Paths.h"
#include "settings/Connessione.h"
#include "settings/TabXForm.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bpx {

struct TTabXForm::Impl {
    Modo modo = Modo::Database;
    std::string programDir;

    std::uint32_t numeroUtente = 0;
    bool utenteRegistrato = false;
    std::string nomeUtente;
    std::string passwordUtente;
    std::string ditta;
    std::string percorsoVerde;
    std::string percorsoRosso;

    std::vector<VoceMemTabX> memTabX;
    long long prossimoCodice = 1;

    // Connection components: [0] is IBDatabase1 (the company database), [1]..[4] the further ones.
    std::array<std::unique_ptr<firebird::Database>, 5> database;
    std::array<std::unique_ptr<firebird::Transaction>, 5> transazione;
    // Kept attached between calls (DatabaseTenuto), with the reads kept on it; the transaction, for
    // what the store writes, is this store's own.
    std::shared_ptr<firebird::Database> databaseUtente;
    std::unique_ptr<firebird::Transaction> transazioneUtente;
    std::shared_ptr<LettureTenute> lettureUtente;

    // ----- connections (TabXFormConnessioni.cpp) -----
    std::string password() const { return firebird::administratorPassword(programDir); }
    // The company database and the further ones, not attached yet.
    void CreaComponenti();
    // A store of no user database (Modo::Nessuna): an unattached one, so that the accessors still work.
    void SenzaDatabaseUtente();
    // The user database of the installation, kept attached between calls; reports its own failure.
    void ApriDatabaseUtente();
    bool ConnettiDatabase(int n, const std::string &percorso);
    // What the call left pending is rolled back; the company databases are detached, the user database
    // stays attached for the next call.
    void Rilascia() noexcept;

    std::string fileConfigurazioneUtente() const {
        return joinPath(programDir, "NOMIDIT/USERCFG/" + std::to_string(numeroUtente) + " " + nomeUtente + ".INI");
    }
};

// A transaction given up without a word: a rollback that fails leaves nothing more to undo.
inline void AnnullaTransazione(firebird::Transaction &t) noexcept {
    try {
        if (t.active()) t.rollback();
    } catch (...) {
    }
}

} // namespace bpx
