// The creation of TABSCRIPT with its retries. Two programs may find it missing at the same moment, and
// a creation cut short may leave the engine's catalogue in a state where no table can be created until
// a relation number is used up: the check is repeated for a while, and the number taken when needed.
#include "settings/TabScript.h"

#include "common/Errors.h"

#include <chrono>
#include <thread>

namespace bpx {

using firebird::Database;
using firebird::Query;
using firebird::Transaction;
using firebird::TransactionParam;

const std::vector<std::string> &DdlTabScript() {
    static const std::vector<std::string> ddl = {
        "CREATE TABLE TABSCRIPT (\n"
        "  PROGETTO VARCHAR(15) NOT NULL,\n"
        "  SCRIPTFORM VARCHAR(15) NOT NULL,\n"
        "  CONTESTO SMALLINT NOT NULL,\n"
        "  UTENTE VARCHAR(15) NOT NULL,\n"
        "  DESCRIZIONESITUAZIONE BLOB,\n"
        "  SCRIPT BLOB,\n"
        "  MODIFICATODAUTENTE SMALLINT,\n"
        "  DATAULTIMAMODIFICA DATE,\n"
        "  STATUS SMALLINT,\n"
        "  CONSTRAINT ARATAB_CHIAVEPRIMARIA PRIMARY KEY (PROGETTO, SCRIPTFORM, CONTESTO, UTENTE)\n"
        ")",
    };
    return ddl;
}

void CreaTabScript(Database &db) {
    Transaction tr(db);
    Query q(db, tr);
    for (const std::string &istruzione : DdlTabScript()) {
        q.setSql(istruzione);
        q.execSql();
    }
    tr.commit();
}

namespace {

// A table creation cut short (a process killed while committing it, a full disk) leaves pages
// registered under the relation number the engine hands out next, since the engine registers them
// outside the transaction that died; every later creation of any table takes that number and fails,
// until the number is used up.
bool NumeroRelazioneOccupato(Database &db) {
    Transaction tr(db, {TransactionParam::ReadCommitted, TransactionParam::RecVersion, TransactionParam::NoWait,
                        TransactionParam::Read});
    Query q(db, tr);
    q.addLine("SELECT COUNT(*) FROM RDB$PAGES P JOIN RDB$DATABASE D");
    q.addLine("ON P.RDB$RELATION_ID = D.RDB$RELATION_ID");
    q.open();
    const bool occupato = !q.eof() && q.field(0).asInteger() > 0;
    q.close();
    tr.commit();
    return occupato;
}

constexpr const char *kSegnaposto = "BRINAPX_NUMERO_GUASTO";

// A table of no use takes the number; it is dropped once TABSCRIPT stands (the number stays used).
void UsaNumeroRelazione(Database &db) {
    Transaction tr(db);
    Query q(db, tr);
    q.setSql(std::string("CREATE TABLE ") + kSegnaposto + " (NUMERO INTEGER)");
    q.execSql();
    tr.commit();
}

void TogliSegnaposto(Database &db) noexcept {
    try {
        if (!db.relationExists(kSegnaposto)) return;
        Transaction tr(db);
        Query q(db, tr);
        q.setSql(std::string("DROP TABLE ") + kSegnaposto);
        q.execSql();
        tr.commit();
    } catch (const Error &) {
        // Left in place it harms nothing; the next check drops it.
    }
}

} // namespace

bool AssicuraTabScript(Database &db) {
    // Another program creating it at the same moment holds its catalogue rows until it commits: the
    // check is repeated for a while before giving up.
    constexpr int kTentativi = 20;
    constexpr auto kPausa = std::chrono::milliseconds(100);
    for (int tentativo = 1; tentativo <= kTentativi; ++tentativo) {
        if (tentativo > 1) std::this_thread::sleep_for(kPausa);
        try {
            if (db.relationExists("TABSCRIPT")) {
                TogliSegnaposto(db);
                return true;
            }
            CreaTabScript(db);
            TogliSegnaposto(db);
            return true;
        } catch (const Error &) {
        }
        try {
            if (db.relationExists("TABSCRIPT")) return true;
            if (NumeroRelazioneOccupato(db)) UsaNumeroRelazione(db);
        } catch (const Error &) {
        }
    }
    return false;
}

} // namespace bpx
