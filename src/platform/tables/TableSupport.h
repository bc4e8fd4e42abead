// Internal pieces shared by the table engine's sources: the SQLite connection with its statement cache,
// value conversions between the cursor's Value, the stored columns and Italian texts, file locations
// (resolved case-insensitively, as on the product's file system) and the sidecar lock file.
#pragma once
#include "platform/tables/Table.h"

#include <sqlite3.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace bpx::tables::detail {

// ---- SQLite -------------------------------------------------------------------------------------

// A failed statement, with SQLite's extended result code so that callers can tell a key violation.
struct SqlError : TableError {
    SqlError(const std::string &message, int code) : TableError(message), code(code) {}
    int code;
};

// How long a statement waits for another connection's lock before it fails as busy.
inline constexpr int kBusyTimeoutMs = 10000;

// SQLite's English text as the user reads it: in Italian, names and numbers kept.
std::string italianEngineMessage(const std::string &message);

// One connection to one table file (or to the local query's own database in memory): double-quoted
// names are always names, and a busy file is waited for. Prepared statements are kept by their text and
// reset after each use, so that no read transaction outlives a call and every read sees what others
// have committed.
class Connection {
public:
    Connection(const std::string &path, int flags, const std::string &what);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    sqlite3_stmt *cached(const std::string &sql);
    void release() { --m_inUse; }
    // No statement in use and no transaction open: the connection may serve another cursor.
    bool idle() const { return m_inUse == 0 && sqlite3_get_autocommit(m_db) != 0; }
    void exec(const std::string &sql);
    std::string message() const { return sqlite3_errmsg(m_db); }
    // Changes whenever a write through this connection is done or undone: cursors that share the
    // connection read each other's writes at once, which the file's commit counters never show.
    unsigned long long changes() const {
        return static_cast<unsigned long long>(sqlite3_total_changes64(m_db)) + m_undone;
    }
    void undone() { ++m_undone; }
    const std::string &name() const { return m_what; }

private:
    sqlite3 *m_db = nullptr;
    std::string m_what;
    std::unordered_map<std::string, sqlite3_stmt *> m_cache;
    int m_inUse = 0;   // statements handed out and not yet reset
    unsigned long long m_undone = 0;   // rollbacks, which total_changes does not count
};

// A cached statement in use: binds, steps and resets itself when it goes out of scope.
class Statement {
public:
    Statement(Connection &db, const std::string &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, const Value &v);                 // 1-based
    void bindAll(const std::vector<Value> &values, int first = 1);
    bool step();                                      // true while a row is there; throws TableError
    void done();                                      // steps to the end
    long long int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    std::string text(int col) const {
        const unsigned char *t = sqlite3_column_text(m_stmt, col);
        return t ? std::string(reinterpret_cast<const char *>(t), sqlite3_column_bytes(m_stmt, col)) : std::string();
    }
    Value column(int col, FieldType type) const;
    // The column as SQLite stores it, by storage class: NULL, whole number, floating number or text
    // (an empty text too, which column() hands out as the empty value).
    Value stored(int col) const;
    // Whether v, bound in a statement, compares with other values as the stored column does: false for
    // the '' another program wrote where the cursor shows an empty field, or a text that column() read
    // as a number or a date of another form.
    bool storedAs(int col, const Value &v) const;
    sqlite3_stmt *raw() const { return m_stmt; }

private:
    Connection &m_db;
    sqlite3_stmt *m_stmt;
};

// One write (a post, an emptying) made whole: BEGIN IMMEDIATE ... COMMIT, rolled back unless committed.
// Inside a transaction of the cursor's owner (TableTransaction) it is a savepoint instead, so that a
// refused post undoes only itself and the owner's transaction goes on.
class WriteTransaction {
public:
    explicit WriteTransaction(Connection &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit();
private:
    Connection &m_db;
    bool m_nested = false;
    bool m_open = true;
};

// Several reads as one: the statements inside see the same snapshot and take the file's read locks once.
// Does nothing when active is false or a transaction is already open.
class ReadTransaction {
public:
    ReadTransaction(Connection &db, bool active);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;
private:
    Connection &m_db;
    bool m_open = false;
};

// What another connection's commit leaves behind in a WAL table's shared index (the "-shm" file): its
// header changes with every commit, so while it stays the same nobody has written, which is known
// without starting a read transaction (and taking the file's locks) for each move.
class CommitWatch {
public:
    CommitWatch() = default;
    ~CommitWatch();
    CommitWatch(const CommitWatch &) = delete;
    CommitWatch &operator=(const CommitWatch &) = delete;
    void watch(const std::string &tablePath);   // after the first read; quietly nothing when there is no index
    void stop();
    // False only when the header is known and unchanged since remember().
    bool mayHaveChanged() const;
    void remember();
private:
    const unsigned char *m_header = nullptr;
    size_t m_mapped = 0;
    unsigned char m_seen[48] = {};
    bool m_known = false;
};

std::string quoteId(const std::string &name);        // "name" with inner quotes doubled
std::string quoteText(const std::string &text);      // 'text' with inner quotes doubled
std::string joinList(const std::vector<std::string> &parts, const std::string &sep);

// ---- Values -------------------------------------------------------------------------------------

std::string typeName(FieldType type);
std::optional<FieldType> typeFromName(const std::string &name);
std::string declaredType(const FieldDef &f);           // column type of the "data" table
bool isStringType(FieldType t);                        // compared with a collation in indexes
// The column as an index orders it: texts binary (case-sensitive) or NOCASE, other types plain.
std::string columnExpr(const FieldDef &f, bool caseInsensitive);

// The form a field's value takes in the cursor: text (String, Memo, and Time "HH:MM:SS" and DateTime
// "YYYY-MM-DD HH:MM:SS" as stored), whole numbers (integers, booleans 0/1), doubles, Date; empty text is
// the empty value. Throws ConversionError naming the field when the value does not fit the type.
Value coerce(const Value &v, const FieldDef &f);
std::string formatValue(const Value &v, FieldType t);  // Italian text, as Field::asString
long long toInteger(const Value &v, const FieldDef &f);
double toFloat(const Value &v, const FieldDef &f);
Date toDate(const Value &v, const FieldDef &f);
bool toBoolean(const Value &v, const FieldDef &f);
size_t utf8Length(const std::string &text);
bool sameValue(const Value &a, const Value &b);

// ---- Files --------------------------------------------------------------------------------------

// The path as it is on disk: each missing component is looked up without regard to case, since the
// product names the same table "PNOTA.DB" in one place and "Pnota.db" in another.
std::string resolvePath(const std::string &path);
std::string tablePath(const std::string &dir, const std::string &fileName);  // resolved
std::string withDbExtension(const std::string &fileName);                    // "PNOTA" -> "PNOTA.DB"
std::string lockPathOf(const std::string &tablePath);
// What the first bytes of a file say it is.
enum class FileKind { Missing, Table, UnmarkedSqlite, OtherSqlite, Paradox, Unknown };
FileKind fileKind(const std::string &path);
std::string baseName(const std::string &path);
std::string dirName(const std::string &path);

// Throws the engine's errors for a table that cannot be reached: missing folder, missing file, a
// Paradox table left behind, or a file that is damaged or not a table at all.
void checkTableFile(const std::string &path);
[[noreturn]] void throwNotATable(const std::string &path);

// flock() on NAME.DB.lck: shared while a table is open, exclusive while it is open exclusively or being
// replaced. Never an fcntl lock on the SQLite file: closing any descriptor of that file would drop
// SQLite's own locks held by the process.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    // false when someone else holds a conflicting lock; throws when an exclusive lock cannot be taken
    // for another reason (a read-only folder still allows a shared open without the lock file).
    bool acquire(const std::string &tablePath, bool exclusive);
    void release();
    void share();                             // an exclusive lock becomes a shared one
    bool held() const { return m_fd >= 0; }
private:
    int m_fd = -1;
};

[[noreturn]] void throwBusy(const std::string &path);

// Field and index definitions as stored in the file (tables "fielddefs" and "indexdefs").
TableDef readDefinition(Connection &db, const std::string &path);
// The field definitions of a table file, in their order; schema names an attached file ("main" for the
// file the connection opened). path names the file in the error of an unknown type.
std::vector<FieldDef> readFieldDefs(Connection &db, const std::string &schema, const std::string &path);
void validateDefinition(const TableDef &def, const std::string &path);
std::vector<std::string> createStatements(const TableDef &def);

// A look into an SQLite file that may be someone else's: read-only, with the shared index read-only too
// and no checkpoint on close, so that nothing beside the file is created, changed or removed (a file in
// WAL mode keeps its -wal and -shm exactly as they were). What only the -wal holds may not be seen.
std::unique_ptr<Connection> inspectFile(const std::string &path);
// One of our tables (checked first) opened for reading only: read-write with query_only, so that when
// the last connection to the file closes, SQLite takes away the -wal and -shm it made (a read-only
// connection cannot and would leave them behind); read-only where the file cannot be written.
std::unique_ptr<Connection> openForReading(const std::string &path, const std::string &what);
// The URI of a file for sqlite3_open_v2 and ATTACH, with its query parameters ("mode=ro").
std::string fileUri(const std::string &path, const std::string &parameters);

// Opens a table file for use: its structure is read and checked before anything is written to it, so
// that a file that is not one of our tables is left exactly as it was; then the WAL journal and
// synchronous=NORMAL, so that a committed post survives a crash of the process.
std::unique_ptr<Connection> openTableFile(const std::string &path, const std::string &what, TableDef &def);

int findField(const TableDef &def, const std::string &name);  // case-insensitive, -1 when missing

// ---- Table files kept open between uses (KeptFiles.cpp) -------------------------------------------

// Which file a path names, and when and to what size it was last written.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSec = 0;
    long long modifiedNsec = 0;
    bool sameFile(const FileIdentity &o) const;
    bool operator==(const FileIdentity &o) const;
};
std::optional<FileIdentity> identityOf(const std::string &path);

struct KeptFile {
    std::shared_ptr<Connection> db;
    TableDef def;
    FileIdentity identity;     // the file as it was when kept
    long long dataVersion = -1;
};
// The connection a cursor of this process left on the file at path, when the file is still the one it
// left, unchanged.
std::optional<KeptFile> takeKeptFile(const std::string &path);
// Keeps the connection of a closing cursor for the next open of the file, when it is idle and the file
// at path is still the one it was opened on (opened: the file's identity then).
void keepFile(const std::string &path, std::shared_ptr<Connection> db, const TableDef &def,
              const FileIdentity &opened);
// Closes what is kept of the file: before it is deleted, replaced or held exclusively.
void dropKeptFiles(const std::string &path);
// Closes every kept file (the last close of a file takes away its -wal and -shm); the process's end
// and the library's unloading do the same.
void releaseKeptFiles();

} // namespace bpx::tables::detail
