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

// Must run before the client library is first used in the process (sets FIREBIRD to the private root).
// Idempotent. Called by every Database constructor, so explicit calls are only needed for tools.
void prepareEnvironment();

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
    void setPassword(const std::string &password);   // default administratorPassword()

    void connect();                                  // throws DatabaseError with the engine's message
    void disconnect();                               // ends open transactions (rolled back)
    bool connected() const;
    // Creates the database (page size 4096, dialect 3) and leaves it connected.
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

    void start();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool active() const;
    Database &database() const;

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
    long long recordCount();         // fetches all the rows, then stays on the current one
    int fieldCount() const;
    QueryField field(int index) const;
    QueryField fieldByName(const std::string &name) const;  // throws DatabaseError for an unknown column
    int rowsAffected() const;

    struct Impl;
private:
    friend class QueryField;
    std::unique_ptr<Impl> d;
};

} // namespace bpx::firebird
