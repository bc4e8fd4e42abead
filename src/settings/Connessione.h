// Opening a Firebird database from a folder and a file name, guided by "dati.ini" beside the database,
// and creating the database only when the file is really missing; and the attachments a process keeps
// between calls.
#pragma once
#include "platform/firebird/Firebird.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace bpx {

// What a database made by the routine must hold before anyone else sees it; runs on the new database,
// connected, and throws on failure.
using PreparaDatabase = std::function<void(firebird::Database &)>;

// Open-or-create. folder ends with a separator (backslashes accepted); an empty file means "archivio.fdb".
// user/password empty: "SYSDBA" and the deployment's administrator password.
// A local database is made under a name of its own beside the final one, given what prepara puts in it,
// and only then moved to its name: a creation cut short (a killed process, a full disk) leaves no half
// made database where the next call would find it, and of two processes creating it at once the second
// opens the first one's. A database on a server is prepared right after its creation.
bool ApriOCreaDatabase(firebird::Database &db, const std::string &cartella, const std::string &file,
                       QWidget *owner = nullptr, const std::string &utente = {},
                       const std::string &password = {}, const PreparaDatabase &prepara = {});

// An attachment kept between the calls of one process, under a key (the folder and file it was opened
// from): attaching costs far more than the reads of a call. A call reads through the attachment's
// LettureTenute and starts its own transactions only to write. On every request the kept attachment is checked: a broken one, or
// one whose local file was replaced or removed since, is opened again once through apri, without a word.
// completa runs on an attachment until it succeeds once (what is checked once per database, not per
// call). When apri fails the database returned is not connected and nothing is kept.
// The attachments are released by RilasciaDatabaseTenuti, which also runs when the library is unloaded
// or the process ends.
std::shared_ptr<firebird::Database> DatabaseTenuto(const std::string &chiave,
                                                   const std::function<bool(firebird::Database &)> &apri,
                                                   const std::function<bool(firebird::Database &)> &completa);
void RilasciaDatabaseTenuti();

// What a call only reads from a database, it reads through one read-only read-committed transaction
// and statements prepared once. Starting and committing a transaction per call made the engine write
// (synchronously, with forced writes) its header and transaction pages on every call, even one that
// only reads; this transaction writes nothing and stays open between calls, and since each statement
// sees what was committed before it started, a call still sees what other processes committed just
// before it.
class LettureTenute {
public:
    explicit LettureTenute(std::shared_ptr<firebird::Database> database);
    LettureTenute(const LettureTenute &) = delete;
    LettureTenute &operator=(const LettureTenute &) = delete;

    // The query for this statement, prepared on its first use and kept; closed, with the parameters of
    // its last use (each use sets them all).
    firebird::Query &query(const std::string &istruzione);
    firebird::Transaction &transazione() { return m_transazione; }

private:
    std::shared_ptr<firebird::Database> m_database;   // outlives the transaction and the queries
    firebird::Transaction m_transazione;
    std::map<std::string, std::unique_ptr<firebird::Query>> m_query;
};

// The reads kept with an attachment that DatabaseTenuto lent; for any other database, reads of its own.
std::shared_ptr<LettureTenute> LettureDi(const std::shared_ptr<firebird::Database> &database);

// Every database name the routine tries, in order (for diagnostics and tests). Null to stop observing.
void OsservaTentativiConnessione(std::function<void(const std::string &nome)> osservatore);

} // namespace bpx
