// Firebird access over the engine's own C++ API (firebird/Interface.h). A database name without
// "host:" opens the embedded engine, which runs from a private Firebird root in SuperClassic mode so that
// several processes can use one database file at once; "host:path" goes to a server over TCP.
// Statements are lists of lines with named parameters (":NAME"), always bound, never pasted.
#pragma once
#include "common/Date.h"
#include "common/Errors.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bpx::firebird {

// The engine could not open the database because its file (or folder) is not there. Any other failure
// (locked, refused login, server down, damaged file) is a plain DatabaseError, so that the caller
// never creates a new empty database in place of one that merely failed to open.
struct MissingDatabaseError : DatabaseError {
    using DatabaseError::DatabaseError;
};

// Another transaction holds what this one needs (a row it changed, a table it reserved) and this one
// was told not to wait.
struct LockConflictError : DatabaseError {
    using DatabaseError::DatabaseError;
};

// Must run before the client library is first used in the process (sets FIREBIRD to the private root).
// Idempotent. Called by every Database constructor, so explicit calls are only needed for tools.
// The private root is /tmp/brinapx-firebird-<uid>, or the folder named by BRINAPX_FB_ROOT (owned by
// the user, not writable by others), with the lock files in its "lock" folder; every process of the
// user finds the same one, which is what lets them share a database: programs that share a database
// file must share the root. A FIREBIRD already set is kept when its firebird.conf runs a shared
// mode (SuperClassic or Classic); otherwise it is replaced, since the exclusive mode would lock
// other programs out of the files.
void prepareEnvironment();
// The private root in use (after prepareEnvironment), for tools that start the engine's utilities.
std::string environmentRoot();

// The administrator password of the deployment: BRINAPX_FB_PASSWORD, else "[Firebird] Password=" of
// brinapx.ini in programDir (when given). Empty when not configured. Never logged.
std::string administratorPassword(const std::string &programDir = {});

class Transaction;

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void setDatabaseName(const std::string &name);   // path, or "host:path", or "host/port:path"
    const std::string &databaseName() const;
    void setUser(const std::string &user);           // default "SYSDBA"
    // Default administratorPassword(). Sent only to a server: the embedded engine trusts the local user.
    void setPassword(const std::string &password);
    // A name with "host:" (or "host/port:") in front reaches a server; anything else the embedded engine.
    static bool isRemoteName(const std::string &name);

    // Throws MissingDatabaseError when the file is not there, DatabaseError with the engine's message
    // otherwise. The connection character set is UTF8: all text inside the library is UTF-8.
    void connect();
    void disconnect();                               // ends open transactions (rolled back)
    bool connected() const;
    // Asks the engine whether the attachment still works (a server restarted, a database shut down).
    // A broken attachment is dropped, with its transactions and queries, and false returned; the
    // caller may connect again.
    bool ping();
    // Creates the database (page size 4096, dialect 3, default character set UTF8) and leaves it
    // connected. The engine refuses to create over an existing file.
    void createDatabase();

    // Catalogue and generators.
    bool relationExists(const std::string &name);     // RDB$RELATIONS
    long long generatorValue(const std::string &generator, int step); // GEN_ID(g, step) FROM RDB$DATABASE

    struct Impl;
    Impl *impl() const { return d.get(); }
private:
    std::unique_ptr<Impl> d;
};

enum class TransactionParam { Concurrency, ReadCommitted, NoWait, Wait, Write, Read, RecVersion };

class Transaction {
public:
    explicit Transaction(Database &db, std::vector<TransactionParam> params = {TransactionParam::Concurrency,
                                                                              TransactionParam::NoWait});
    ~Transaction();                                  // rolls back when still active
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Tables this transaction reserves from its start for writing by itself alone (protected write):
    // others may still read them, but a second transaction that writes or reserves one of them waits
    // for this one to end or, with NoWait, fails with LockConflictError. Set before start().
    void reserveForWriting(std::vector<std::string> tables);

    void start();
    void commit();
    // Commits and stays active with a new snapshot; open queries keep the rows they had (read to the end).
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool active() const;
    Database &database() const;

    // Savepoints inside the transaction (started when it is not active): rolling back to one undoes
    // what the transaction wrote after it and keeps what came before; releasing one forgets it. A name
    // is letters, digits and '_', starting with a letter.
    void savepoint(const std::string &name);
    void rollbackToSavepoint(const std::string &name);
    void releaseSavepoint(const std::string &name);

    struct Impl;
    Impl *impl() const { return d.get(); }
private:
    std::unique_ptr<Impl> d;
};

class Query;

// One column of the current row.
class QueryField {
public:
    QueryField(const Query *q, int index) : m_query(q), m_index(index) {}
    std::string name() const;
    bool isNull() const;
    std::string asString() const;    // NULL -> ""; numbers in Italian form ("12,5"); dates "dd/MM/yyyy"
    long long asInteger() const;     // NULL -> 0
    double asFloat() const;          // NULL -> 0
    Date asDate() const;             // NULL -> empty date
private:
    const Query *m_query;
    int m_index;
};

class Query {
public:
    Query(Database &db, Transaction &tr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Statement lines, joined with line breaks.
    std::vector<std::string> &sql();
    void setSql(const std::string &statement);
    void addLine(const std::string &line);
    void clearSql();

    // Parameters by name (":NAME" in the statement, name given without the colon, case-insensitive).
    // Each value is converted to the type the engine expects at its place: texts for numeric or date
    // columns are read the Italian way ("1.234,56", "25/12/2023"), amounts are rounded half away from
    // zero to the column's decimals, an empty text for a number or a date and an empty Date are NULL,
    // a text for a BLOB becomes a blob. A parameter never set is NULL; a text that is no number where
    // a number is expected throws ConversionError naming the parameter and the statement.
    void setParam(const std::string &name, const std::string &value);
    void setParam(const std::string &name, long long value);
    void setParam(const std::string &name, int value) { setParam(name, static_cast<long long>(value)); }
    void setParam(const std::string &name, double value);
    void setParam(const std::string &name, const Date &value);
    void setParamNull(const std::string &name);

    void open();                     // SELECT; starts the transaction when it is not active
    void execSql();                  // statement without rows; starts the transaction when needed
    void close();
    bool isOpen() const;

    bool eof() const;
    void next();
    void first();                    // back to the first row (the rows read are kept)
    long long recordCount();         // fetches all the rows, then stays on the current one
    int fieldCount() const;
    QueryField field(int index) const;
    QueryField fieldByName(const std::string &name) const;  // throws DatabaseError for an unknown column
    int fieldIndex(const std::string &name) const;          // -1 for an unknown column
    int rowsAffected() const;

    struct Impl;
private:
    friend class QueryField;
    std::unique_ptr<Impl> d;
};

// A query open for the length of a scope: opened at construction, closed on every way out (a close that
// fails on the way out is not allowed to hide the error that is leaving).
class QueryGuard {
public:
    explicit QueryGuard(Query &q) : m_q(q) { m_q.open(); }
    ~QueryGuard() {
        try {
            m_q.close();
        } catch (const std::exception &) {
        }
    }
    QueryGuard(const QueryGuard &) = delete;
    QueryGuard &operator=(const QueryGuard &) = delete;

private:
    Query &m_q;
};

} // namespace bpx::firebird
