// The SQLite connection of one table file, its cache of prepared statements and the write transaction.
// Every statement is reset when its user is done, so no snapshot is held between two calls.
#include "platform/tables/TableSupport.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bpx::tables::detail {

namespace {

// What the user reads for the failures SQLite can meet on a shared folder.
std::string explain(int code, const std::string &sqliteMessage) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "tabella occupata da un altro utente, riprovare (" + sqliteMessage + ")";
    case SQLITE_READONLY: return "tabella in sola lettura (" + sqliteMessage + ")";
    case SQLITE_FULL: return "disco pieno (" + sqliteMessage + ")";
    case SQLITE_IOERR: return "errore di lettura o scrittura sul disco (" + sqliteMessage + ")";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "file danneggiato (" + sqliteMessage + ")";
    case SQLITE_CANTOPEN: return "impossibile aprire il file (" + sqliteMessage + ")";
    default: return italianEngineMessage(sqliteMessage);
    }
}

// The text between quote marks, a quote mark inside it doubled: SQL's one escape for names and texts.
std::string quoted(const std::string &text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        if (c == quote) out += quote;
        out += c;
    }
    return out + quote;
}

} // namespace

Connection::Connection(const std::string &path, int flags, const std::string &what) : m_what(what) {
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = explain(rc, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw TableError("Impossibile aprire la tabella " + what + ": " + msg);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A name in double quotes is a column, never a text: a field whose column is missing is an error
    // instead of reading as its own name.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Readers and writers of other processes hold their locks for a moment only: wait, do not fail.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

Connection::~Connection() {
    for (auto &entry : m_cache) sqlite3_finalize(entry.second);
    if (m_db) sqlite3_close_v2(m_db);
}

sqlite3_stmt *Connection::cached(const std::string &sql) {
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        ++m_inUse;
        return it->second;
    }
    // Ranges and searches on many shapes of key would grow the cache without end: start it afresh
    // when it is large and no statement is in use.
    if (m_cache.size() >= 200 && m_inUse == 0) {
        for (auto &entry : m_cache) sqlite3_finalize(entry.second);
        m_cache.clear();
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK)
        throw TableError("Errore nella tabella " + m_what + ": " + explain(sqlite3_extended_errcode(m_db), message()));
    m_cache.emplace(sql, stmt);
    ++m_inUse;
    return stmt;
}

void Connection::exec(const std::string &sql) {
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : message();
        sqlite3_free(err);
        int code = sqlite3_extended_errcode(m_db);
        throw SqlError("Errore nella tabella " + m_what + ": " + explain(code, msg), code);
    }
}

Statement::Statement(Connection &db, const std::string &sql) : m_db(db), m_stmt(db.cached(sql)) {}

Statement::~Statement() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_db.release();
}

void Statement::bind(int i, const Value &v) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(v)) {
        rc = sqlite3_bind_null(m_stmt, i);
    } else if (auto n = std::get_if<long long>(&v)) {
        rc = sqlite3_bind_int64(m_stmt, i, *n);
    } else if (auto d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(m_stmt, i, *d);
    } else if (auto s = std::get_if<std::string>(&v)) {
        rc = sqlite3_bind_text(m_stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else if (auto dt = std::get_if<Date>(&v)) {
        if (dt->isEmpty()) {
            rc = sqlite3_bind_null(m_stmt, i);
        } else {
            std::string iso = dt->toIso();
            rc = sqlite3_bind_text(m_stmt, i, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
        }
    }
    if (rc != SQLITE_OK) throw TableError("Errore nel passaggio di un valore: " + m_db.message());
}

void Statement::bindAll(const std::vector<Value> &values, int first) {
    for (size_t i = 0; i < values.size(); ++i) bind(first + static_cast<int>(i), values[i]);
}

bool Statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    int code = sqlite3_extended_errcode(m_db.handle());
    throw SqlError("Errore nella tabella " + m_db.name() + ": " + explain(code, m_db.message()), code);
}

void Statement::done() {
    while (step()) {
    }
}

Value Statement::column(int col, FieldType type) const {
    int ct = sqlite3_column_type(m_stmt, col);
    if (ct == SQLITE_NULL) return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Boolean:
        if (ct == SQLITE_INTEGER) return sqlite3_column_int64(m_stmt, col);
        if (ct == SQLITE_FLOAT) return static_cast<long long>(std::llround(sqlite3_column_double(m_stmt, col)));
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        if (ct == SQLITE_INTEGER || ct == SQLITE_FLOAT) return sqlite3_column_double(m_stmt, col);
        break;
    case FieldType::Date: {
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        if (auto d = Date::parseIso(t ? t : "")) return *d;
        return {};
    }
    default:
        break;
    }
    const unsigned char *t = sqlite3_column_text(m_stmt, col);
    std::string text(t ? reinterpret_cast<const char *>(t) : "", sqlite3_column_bytes(m_stmt, col));
    if (text.empty()) return {};
    // A value written in another form (through SQL, or by an older copy of the file) is read the way
    // the field's type reads a text.
    FieldDef f{"", type, 0, false};
    try {
        return coerce(text, f);
    } catch (const ConversionError &) {
        return {};
    }
}

Value Statement::stored(int col) const {
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return sqlite3_column_int64(m_stmt, col);
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, col);
    default: return text(col);
    }
}

bool Statement::storedAs(int col, const Value &v) const {
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL: return std::holds_alternative<std::monostate>(v);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // SQLite compares whole and floating numbers by value.
        if (auto n = std::get_if<long long>(&v)) return sqlite3_column_type(m_stmt, col) == SQLITE_INTEGER
                                                             ? *n == sqlite3_column_int64(m_stmt, col)
                                                             : static_cast<double>(*n) == sqlite3_column_double(m_stmt, col);
        if (auto x = std::get_if<double>(&v)) return *x == sqlite3_column_double(m_stmt, col);
        return false;
    case SQLITE_TEXT: {
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(m_stmt, col));
        if (auto s = std::get_if<std::string>(&v)) return s->size() == n && std::memcmp(s->data(), t, n) == 0;
        if (auto d = std::get_if<Date>(&v)) return !d->isEmpty() && d->toIso() == std::string(t, n);
        return false;
    }
    default: return false;   // a blob: bound as its bytes' text, the nearest this cursor can give
    }
}

// The statements that open and close a write are prepared once per connection: a post inside a long
// transaction would otherwise spend more on parsing them than on its record.
WriteTransaction::WriteTransaction(Connection &db) : m_db(db), m_nested(!sqlite3_get_autocommit(db.handle())) {
    Statement(m_db, m_nested ? "SAVEPOINT bpx_write" : "BEGIN IMMEDIATE").done();
}

WriteTransaction::~WriteTransaction() {
    if (!m_open) return;
    if (!m_nested) {
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (!sqlite3_get_autocommit(m_db.handle())) {
        // An error may already have ended the whole transaction; then there is nothing left to undo.
        sqlite3_exec(m_db.handle(), "ROLLBACK TO bpx_write; RELEASE bpx_write", nullptr, nullptr, nullptr);
    }
}

void WriteTransaction::commit() {
    Statement(m_db, m_nested ? "RELEASE bpx_write" : "COMMIT").done();
    m_open = false;
}

ReadTransaction::ReadTransaction(Connection &db, bool active) : m_db(db) {
    if (!active || !sqlite3_get_autocommit(db.handle())) return;
    Statement st(db, "BEGIN");
    st.done();
    m_open = true;
}

ReadTransaction::~ReadTransaction() {
    if (!m_open) return;
    if (sqlite3_get_autocommit(m_db.handle())) return;   // ended by an error meanwhile
    sqlite3_stmt *st = m_db.cached("COMMIT");
    sqlite3_step(st);
    sqlite3_reset(st);
    m_db.release();
}

// The WAL index starts with two copies of a 48-byte header that the writer rewrites at each commit
// (and at each restart of the log); readers compare the copies, so a torn read shows as a change.
constexpr size_t kWalIndexHeader = 48;

CommitWatch::~CommitWatch() { stop(); }

void CommitWatch::watch(const std::string &tablePath) {
    stop();
    int fd = ::open((tablePath + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= 2 * kWalIndexHeader) {
        void *p = ::mmap(nullptr, 2 * kWalIndexHeader, PROT_READ, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            m_header = static_cast<const unsigned char *>(p);
            m_mapped = 2 * kWalIndexHeader;
        }
    }
    ::close(fd);
    m_known = false;
}

void CommitWatch::stop() {
    if (m_header) ::munmap(const_cast<unsigned char *>(m_header), m_mapped);
    m_header = nullptr;
    m_known = false;
}

bool CommitWatch::mayHaveChanged() const {
    if (!m_header || !m_known) return true;
    return std::memcmp(m_header, m_seen, kWalIndexHeader) != 0 ||
           std::memcmp(m_header + kWalIndexHeader, m_seen, kWalIndexHeader) != 0;
}

void CommitWatch::remember() {
    if (!m_header) return;
    std::memcpy(m_seen, m_header, kWalIndexHeader);
    m_known = std::memcmp(m_header + kWalIndexHeader, m_seen, kWalIndexHeader) == 0;
}

std::string quoteId(const std::string &name) { return quoted(name, '"'); }
std::string quoteText(const std::string &text) { return quoted(text, '\''); }

} // namespace bpx::tables::detail
