// Pieces shared by the Firebird sources: the client library's master interface, status handling, and
// the private state of Database, Transaction and Query, which keep track of each other so that a
// disconnect or a transaction end closes what depends on it before the engine's handles go away.
#pragma once
#include "platform/firebird/Firebird.h"
#include "platform/firebird/NamedParameters.h"

#include <firebird/Interface.h>

#include <csignal>
#include <iterator>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace bpx::firebird::detail {

Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *dispatcher();

// The engine's message for a failed call (all lines of the status vector).
std::string statusText(const Firebird::IStatus *status);
// True when the engine reports that the database file could not be opened because it does not exist.
bool statusSaysFileMissing(const Firebird::IStatus *status);

// Keeps the process's handling of the termination signals as it was before the client library is
// used: the embedded engine, when it first attaches, installs handlers of its own for SIGINT and
// SIGTERM that only start its shutdown, so that a process using it would no longer end on them.
class SignalDispositions {
public:
    SignalDispositions();
    ~SignalDispositions();
    SignalDispositions(const SignalDispositions &) = delete;
    SignalDispositions &operator=(const SignalDispositions &) = delete;
private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction m_actions[std::size(kSignals)];
};

// A status for one group of calls; FbException is thrown by the wrapper on failure.
class Status {
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }
private:
    Firebird::IStatus *m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Ends an engine object with its closing call (rollback, detach, free, close...). When that call fails,
// as on a broken connection, the client library is told to drop the object all the same. The handle is
// null afterwards.
template <typename Handle, typename Close> void closeOrRelease(Handle *&handle, Close close) {
    if (!handle) return;
    Status st;
    try {
        close(handle, &st);
    } catch (const Firebird::FbException &) {
        handle->release();
    }
    handle = nullptr;
}

// Converts an engine failure into DatabaseError: the engine's message, then the context line.
[[noreturn]] void raise(const Firebird::FbException &e, const std::string &context);

// Days between the engine's day 0 (17/11/1858) and the library's (30/12/1899).
constexpr int kIscDateOffset = 15018;

} // namespace bpx::firebird::detail

namespace bpx::firebird {

struct Database::Impl {
    Database *self = nullptr;
    std::string name;
    std::string user = "SYSDBA";
    std::string password;
    bool passwordSet = false;
    Firebird::IAttachment *attachment = nullptr;
    std::set<Transaction::Impl *> transactions;
    std::set<Query::Impl *> queries;

    Firebird::IAttachment *requireAttachment(const std::string &context) const;
    void attach(bool create);
    void closeDependants();
};

struct Transaction::Impl {
    Transaction *self = nullptr;
    Database *database = nullptr;          // null once the database object is gone
    std::vector<TransactionParam> params;
    std::vector<std::string> reserved;     // tables reserved for protected write
    Firebird::ITransaction *handle = nullptr;
    std::set<Query::Impl *> queries;

    std::vector<unsigned char> parameterBlock() const;
    void closeQueries();
    void commitHandle();                   // the engine's commit, which ends the handle
    void rollbackHandle();                 // on the way out: nothing is reported
    void forget();                         // the engine's handle is no longer valid
};

using ParamValue = std::variant<std::monostate, std::string, long long, double, Date>;

struct Query::Impl {
    Database *database = nullptr;
    Transaction *transaction = nullptr;
    std::vector<std::string> lines;

    // What the text parsed into, and the prepared statement for it.
    std::string parsedText;
    bool parsedOnce = false;
    ParsedStatement parsed;
    std::vector<std::pair<std::string, ParamValue>> values;   // by upper-cased name
    std::string preparedText;
    Firebird::IStatement *statement = nullptr;
    Firebird::IMessageMetadata *inputMeta = nullptr;
    Firebird::IMessageMetadata *outputMeta = nullptr;
    unsigned statementType = 0;

    struct Field {
        std::string name;
        unsigned type = 0;
        int subType = 0;
        int scale = 0;
        unsigned length = 0;
        unsigned charSet = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    std::vector<Field> fields;
    unsigned messageLength = 0;

    struct Row {
        std::vector<unsigned char> data;
        std::vector<std::string> blobs;     // text of the blob fields, by field index
    };
    std::vector<Row> rows;
    size_t current = 0;
    bool open = false;
    bool fetchedAll = true;
    Firebird::IResultSet *cursor = nullptr;
    int affected = 0;

    std::string text() const;
    std::string firstLine() const;
    std::string context() const;
    void ensureParsed();
    void prepare(Firebird::ITransaction *tr);
    void releaseStatement();
    void closeCursor();
    void closeRows();                      // cursor and rows gone, the query closed
    void requireOpen() const;
    bool fetchRow();
    void readBlobs(Row &row, Firebird::ITransaction *tr);
    ParamValue &valueFor(const std::string &name);
    void run(bool wantRows);
    Firebird::ITransaction *startedTransaction();

    // Row access for QueryField.
    const Field &field(int index) const;
    const Row *currentRow() const;
};

} // namespace bpx::firebird
