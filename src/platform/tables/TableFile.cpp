// Tables as files: where NAME.DB is, the sidecar lock NAME.DB.lck, the stored field and index
// definitions, and the whole-table operations (create, empty, delete, copy). A new table is built under
// a temporary name and linked into place, so nobody ever opens a half-made one.
#include "platform/tables/TableImpl.h"

#include "common/Paths.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bpx::tables {

using namespace detail;

namespace detail {

namespace {

constexpr long long kApplicationId = 0x42505854;   // "BPXT"
constexpr int kFormatVersion = 1;

// Uses lstat, so a symbolic link counts as present even when its target is missing, and the link
// itself is never followed.
bool pathExists(const std::string &p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Keeps empty pieces and a trailing empty piece: "a;;b" gives three items and "a;" gives "a" and
// "", while an empty text gives no items at all; "/x" gives "" and "x", which resolvePath relies
// on for absolute paths.
std::vector<std::string> splitList(const std::string &text, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty() || !out.empty()) out.push_back(cur);
    return out;
}

// Every name must already be a field of def (validateDefinition checks this), since the index from
// findField is used without a test; one direction is applied to all columns alike.
std::string indexColumns(const TableDef &def, const std::vector<std::string> &fields, bool nocase, bool desc) {
    std::vector<std::string> cols;
    for (const auto &name : fields)
        cols.push_back(columnExpr(def.fields[static_cast<size_t>(findField(def, name))], nocase) +
                       (desc ? " DESC" : ""));
    return joinList(cols, ", ");
}

// Deletes the table file together with its SQLite write-ahead log, shared-memory and
// rollback-journal companions; unlink errors are ignored, so files that are not there cause no
// failure.
void removeTableFiles(const std::string &p) {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((p + suffix).c_str());
}

// Process id plus a per-process counter keeps concurrent processes and repeated calls apart, e.g.
// "/d/A.DB.new-4120-1", then "/d/A.DB.new-4120-2".
std::string uniqueTempName(const std::string &p) {
    static std::atomic<int> counter{0};
    return p + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Puts a finished file in place; with replace=false an existing table wins and the call fails.
void moveIntoPlace(const std::string &tmp, const std::string &p, bool replace) {
    // link fails with EEXIST when the name is taken, so creating the new name and checking for an
    // existing table happen as one step; after success the temporary name is dropped and only the
    // table name remains.
    if (!replace) {
        if (::link(tmp.c_str(), p.c_str()) == 0) {
            ::unlink(tmp.c_str());
            return;
        }
        int e = errno;
        if (e == EEXIST) throw TableError("La tabella " + p + " esiste già");
        // These errors mean the file system refuses hard links (or the names lie on different
        // devices); only then does the code fall back to an existence check followed by rename.
        if (e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != EXDEV)
            throw TableError("Impossibile creare la tabella " + p + ": " + std::strerror(e));
        if (pathExists(p)) throw TableError("La tabella " + p + " esiste già");
    }
    // rename replaces an existing file at p in one step, which is what copyTable needs with
    // replace=true.
    if (::rename(tmp.c_str(), p.c_str()) != 0)
        throw TableError("Impossibile creare la tabella " + p + ": " + std::strerror(errno));
}

} // namespace

// No separator before the first part; an empty list gives an empty string.
std::string joinList(const std::vector<std::string> &parts, const std::string &sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

// Resolves a path whose letter case may differ from the disk's: an existing path is returned
// unchanged, otherwise each missing component is looked up in its directory by comparing
// upper-cased names. For "/data/clienti.db" with the file stored as "/data/CLIENTI.DB", the last
// component is found by scanning /data and the disk spelling is returned. When several entries
// differ only in case, the first one readdir returns wins.
std::string resolvePath(const std::string &path) {
    std::string p = normalizePath(path);
    if (p.empty() || pathExists(p)) return p;
    // splitList turns a trailing slash into an empty component that the loop skips, so it is
    // remembered here and added back at the end; "/" alone is not counted.
    bool trailing = p.size() > 1 && p.back() == '/';
    std::vector<std::string> parts = splitList(p, '/');
    // For an absolute path the result starts at the root and the empty first component from
    // splitList is skipped.
    std::string cur = p[0] == '/' ? "/" : "";
    size_t i = p[0] == '/' ? 1 : 0;
    for (; i < parts.size(); ++i) {
        const std::string &comp = parts[i];
        if (comp.empty()) continue;
        // Joining avoids a doubled slash right after the root.
        std::string cand = cur.empty() ? comp : (cur.back() == '/' ? cur + comp : cur + "/" + comp);
        // "." and ".." are kept literally, and a component that already exists as written is
        // accepted without scanning the directory.
        if (comp == "." || comp == ".." || pathExists(cand)) {
            cur = cand;
            continue;
        }
        std::string found;
        // A directory that cannot be opened leaves found empty, which is handled like no match.
        if (DIR *dir = ::opendir(cur.empty() ? "." : cur.c_str())) {
            while (dirent *e = ::readdir(dir)) {
                if (upper(e->d_name) == upper(comp)) {
                    found = e->d_name;
                    break;
                }
            }
            ::closedir(dir);
        }
        if (found.empty()) {
            // Nothing matches: the rest stays as written, for the caller's "not found" message.
            for (; i < parts.size(); ++i) {
                if (parts[i].empty()) continue;
                cur += (cur.empty() || cur.back() == '/' ? "" : "/") + parts[i];
            }
            break;
        }
        cur = cur.empty() ? found : (cur.back() == '/' ? cur + found : cur + "/" + found);
    }
    // Restores the trailing slash noted at the start, e.g. "/data/sub/" stays a directory-style
    // path.
    if (trailing && !cur.empty() && cur.back() != '/') cur += '/';
    return cur;
}

// The test ignores case, so "clienti.db" is kept as is while "clienti" becomes "clienti.DB".
std::string withDbExtension(const std::string &fileName) {
    std::string u = upper(fileName);
    if (u.size() >= 3 && u.compare(u.size() - 3, 3, ".DB") == 0) return fileName;
    return fileName + ".DB";
}

std::string tablePath(const std::string &dir, const std::string &fileName) {
    return resolvePath(joinPath(dir, withDbExtension(fileName)));
}

// The lock is a separate file beside the table, e.g. "/d/A.DB" gives "/d/A.DB.lck".
std::string lockPathOf(const std::string &tablePath) { return tablePath + ".lck"; }

// A path ending in "/" gives an empty name.
std::string baseName(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A bare name gives ".", and a file directly under the root gives "/".
std::string dirName(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

// Little-endian 16-bit value from two bytes.
unsigned readLe16(const unsigned char *p) { return p[0] | (p[1] << 8); }

// The header of a Paradox data file (.DB): record and header sizes, file type 0 (keyed) or 2 (not
// keyed), block size in kilobytes, number of fields and the version of the format (3.0 to 7.x).
bool isParadoxHeader(const unsigned char *h, size_t size, long long fileSize) {
    // A read shorter than 0x58 bytes is rejected before any offset below is read, so every field
    // taken from h lies within the bytes actually read.
    if (size < 0x58) return false;
    unsigned recordSize = readLe16(h), headerSize = readLe16(h + 2);
    unsigned fileType = h[4], blockKb = h[5], fields = readLe16(h + 0x21), version = h[0x39];
    bool blockOk = blockKb == 1 || blockKb == 2 || blockKb == 3 || blockKb == 4 || blockKb == 8 || blockKb == 16 ||
                   blockKb == 32;
    // All checks must hold together; a header size larger than the whole file rejects a truncated
    // file.
    return recordSize > 0 && headerSize >= 0x58 && headerSize <= fileSize && (fileType == 0 || fileType == 2) &&
           blockOk && fields > 0 && fields <= 255 && version >= 3 && version <= 12;
}

} // namespace

// Reads at most the first 100 bytes and decides from them alone; a file that cannot be opened,
// including one without read permission, is reported as Missing.
FileKind fileKind(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return FileKind::Missing;
    // Opening with ate places the position at the end, so tellg gives the file size before
    // rewinding.
    long long fileSize = static_cast<long long>(in.tellg());
    in.seekg(0);
    unsigned char h[100] = {};
    in.read(reinterpret_cast<char *>(h), sizeof h);
    size_t got = static_cast<size_t>(in.gcount());
    // The SQLite magic is compared over 16 bytes, its terminating zero included, and only when the
    // full 100-byte header was read.
    if (got == sizeof h && std::memcmp(h, "SQLite format 3", 16) == 0) {
        // Our tables carry their own application id; a file with another one belongs to someone else.
        unsigned long long appId = (static_cast<unsigned long long>(h[68]) << 24) | (h[69] << 16) | (h[70] << 8) | h[71];
        if (appId == static_cast<unsigned long long>(kApplicationId)) return FileKind::Table;
        // The application id is stored big-endian at offset 68 of the SQLite header; 0 means no id
        // was ever set.
        return appId == 0 ? FileKind::UnmarkedSqlite : FileKind::OtherSqlite;
    }
    // Uses the number of bytes actually read, so a short file fails inside isParadoxHeader instead
    // of being judged on zero padding.
    if (isParadoxHeader(h, got, fileSize)) return FileKind::Paradox;
    return FileKind::Unknown;
}

// A Paradox file gets a message suggesting the import command for its folder; anything else is
// reported as damaged or not a table.
void throwNotATable(const std::string &path) {
    if (fileKind(path) == FileKind::Paradox)
        throw TableError("Il file " + path +
                         " non è una tabella di BrinaPX (probabilmente è una tabella Paradox): convertire le "
                         "tabelle della cartella con \"bpx import-paradox " + dirName(path) + "\"");
    throw TableError("Il file " + path + " è danneggiato o non è una tabella");
}

void throwBusy(const std::string &path) { throw TableError("Tabella " + path + " in uso da un altro utente"); }

// Checks run from the outside in (folder, file, contents) so the message names the first thing
// that is wrong; a file of another kind, or one that exists but cannot be read, ends in
// throwNotATable.
void checkTableFile(const std::string &path) {
    std::string dir = dirName(path);
    if (!directoryExists(dir)) throw TableError("Cartella non trovata: " + dir);
    if (!fileExists(path)) throw TableError("Tabella non trovata: " + path);
    switch (fileKind(path)) {
    case FileKind::Table: return;
    case FileKind::UnmarkedSqlite: {
        // An SQLite file without our mark: its structure decides, read without touching anything (a
        // connection that could write would checkpoint a WAL file of someone else's on close).
        auto db = inspectFile(path);
        // Throws unless the file holds the data, fielddefs and indexdefs tables with matching
        // columns; the result is discarded, only success matters.
        readDefinition(*db, path);
        return;
    }
    default: throwNotATable(path);
    }
}

// Builds an SQLite file URI, percent-encoding every byte except letters, digits and "/._-~", so a
// space becomes %20 and a "?" or "#" in a file name is not taken as the start of the query or
// fragment.
std::string fileUri(const std::string &path, const std::string &parameters) {
    static const char *hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return parameters.empty() ? out : out + "?" + parameters;
}

// Opens without write access; readonly_shm=1 lets SQLite read a file in WAL mode without write
// access to its -shm file, and NO_CKPT_ON_CLOSE keeps closing the connection from checkpointing.
std::unique_ptr<Connection> inspectFile(const std::string &path) {
    auto db = std::make_unique<Connection>(fileUri(path, "mode=ro&readonly_shm=1"),
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                           baseName(path));
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

// When the file and its folder are writable, the file is opened read-write but blocked by
// query_only, so SQLite can still create the WAL companions it needs; otherwise a plain read-only
// open is used.
std::unique_ptr<Connection> openForReading(const std::string &path, const std::string &what) {
    std::unique_ptr<Connection> db;
    if (::access(path.c_str(), W_OK) == 0 && ::access(dirName(path).c_str(), W_OK) == 0) {
        db = std::make_unique<Connection>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, what);
        db->exec("PRAGMA query_only = 1");
    } else {
        db = std::make_unique<Connection>(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, what);
    }
    return db;
}

// Non-blocking: returns false when another holder has a conflicting lock, true once locked. Any
// lock already held by this object is dropped first. Up to ten attempts are made before giving up
// with an error.
bool FileLock::acquire(const std::string &tablePath, bool exclusive) {
    release();
    std::string lp = lockPathOf(tablePath);
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The file is created on first use; 0666 is further limited by the process umask.
        int fd = ::open(lp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // Without write permission, or on a read-only file system, a read-only descriptor still
        // allows flock.
        if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(lp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // A table on read-only media can still be read; only the exclusive use needs the lock.
            if (!exclusive) return true;
            throw TableError("Impossibile riservare la tabella " + tablePath + ": " + std::strerror(errno));
        }
        int rc;
        do {
            // EINTR only means a signal interrupted the call, so it is retried; LOCK_NB turns a
            // conflict into EWOULDBLOCK.
            rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK) return false;
            throw TableError("Impossibile riservare la tabella " + tablePath + ": " + std::strerror(e));
        }
        // A deleteTable may have removed the lock file between our open and our lock: lock the new one.
        struct stat a, b;
        // The lock counts only if the descriptor still refers to the file now at the lock path
        // (same inode and device); otherwise the next attempt opens the new file.
        if (::fstat(fd, &a) == 0 && ::stat(lp.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    throw TableError("Impossibile riservare la tabella " + tablePath);
}

// Turns a held exclusive lock into a shared one, waiting if needed; with no lock held it does
// nothing, and errors other than EINTR are not reported.
void FileLock::share() {
    if (m_fd < 0) return;
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_SH);
    } while (rc != 0 && errno == EINTR);
}

void FileLock::release() {
    if (m_fd >= 0) {
        ::close(m_fd);   // closing the only descriptor of this open file description drops the flock
        m_fd = -1;
    }
}

// Returns an open connection and fills def from the file. After the definition has been read,
// writes are allowed again and the file is switched to WAL if it is not already.
std::unique_ptr<Connection> openTableFile(const std::string &path, const std::string &what, TableDef &def) {
    auto db = std::make_unique<Connection>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, what);
    // Nothing is written until the file has shown that it holds one of our tables.
    db->exec("PRAGMA query_only = 1");
    def = readDefinition(*db, path);
    db->exec("PRAGMA query_only = 0");
    std::string mode;
    {
        // The statement is finished inside this scope, before the journal mode is changed.
        Statement st(*db, "PRAGMA journal_mode");
        if (st.step()) mode = st.text(0);
    }
    if (upper(mode) != "WAL") {
        try {
            Statement st(*db, "PRAGMA journal_mode=WAL");
            st.done();
        } catch (const TableError &) {
            // read-only file: it is only read
        }
    }
    // No memory map of the file: SQLite drops and rebuilds the whole map at the first read after any
    // other connection's commit, which made every move after a write cost more than the move itself.
    db->exec("PRAGMA synchronous=NORMAL");
    return db;
}

// Returns the index of the first field whose name matches, ignoring case for ASCII letters only,
// or -1 when none does.
int findField(const TableDef &def, const std::string &name) {
    auto same = [](const std::string &a, const std::string &b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
            if (x != y) return false;
        }
        return true;
    };
    for (size_t i = 0; i < def.fields.size(); ++i)
        if (same(def.fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

std::string columnExpr(const FieldDef &f, bool caseInsensitive) {
    std::string e = quoteId(f.name);
    // Only string fields get an explicit collation: NOCASE for case-insensitive indexes, BINARY
    // otherwise.
    if (isStringType(f.type)) e += caseInsensitive ? " COLLATE NOCASE" : " COLLATE BINARY";
    return e;
}

// schema selects which database the rows come from, so definitions can be read from a database
// other than main; rows come in their stored position order, and an unknown type name stops the
// read with the field and file named.
std::vector<FieldDef> readFieldDefs(Connection &db, const std::string &schema, const std::string &path) {
    std::vector<FieldDef> fields;
    Statement st(db, "SELECT name, type, size, required FROM " + schema + ".fielddefs ORDER BY position");
    while (st.step()) {
        FieldDef f;
        f.name = st.text(0);
        auto type = typeFromName(st.text(1));
        if (!type) throw TableError("Tipo sconosciuto \"" + st.text(1) + "\" del campo " + f.name + " in " + path);
        f.type = *type;
        f.size = static_cast<int>(st.int64(2));
        f.required = st.int64(3) != 0;
        fields.push_back(f);
    }
    return fields;
}

// Rebuilds a TableDef from the metadata tables, throwing when the file does not look like one of
// ours. The indexdefs row with an empty name is the primary key, matching how createStatements
// writes it; field lists are stored separated by ";".
TableDef readDefinition(Connection &db, const std::string &path) {
    {
        Statement st(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                         "('data', 'fielddefs', 'indexdefs')");
        // The names in the IN list are distinct, so 3 means all three tables exist; the autoinc
        // table is not required here.
        if (!st.step() || st.int64(0) != 3)
            throw TableError("Il file " + path + " non contiene una tabella valida");
    }
    TableDef def;
    def.fields = readFieldDefs(db, "main", path);
    {
        Statement st(db, "SELECT name, fields, is_unique, case_insensitive, descending FROM indexdefs "
                         "ORDER BY position");
        while (st.step()) {
            IndexDef ix;
            ix.name = st.text(0);
            ix.fields = splitList(st.text(1), ';');
            ix.unique = st.int64(2) != 0;
            ix.caseInsensitive = st.int64(3) != 0;
            ix.descending = st.int64(4) != 0;
            if (ix.name.empty())
                def.primaryKey = ix.fields;
            else
                def.indexes.push_back(ix);
        }
    }
    // A file whose fielddefs holds no rows is refused like a foreign file.
    if (def.fields.empty()) throw TableError("Il file " + path + " non contiene una tabella valida");
    // Every field listed must have its column: a missing one would otherwise read as empty forever.
    std::vector<std::string> columns;
    {
        Statement st(db, "SELECT name FROM pragma_table_info('data')");
        while (st.step()) columns.push_back(upper(st.text(0)));
    }
    for (const auto &f : def.fields)
        if (std::find(columns.begin(), columns.end(), upper(f.name)) == columns.end())
            throw TableError("Il file " + path + " non contiene una tabella valida: manca la colonna del campo " + f.name);
    return def;
}

// Checks a definition before any file is made; the first problem found throws, naming it.
void validateDefinition(const TableDef &def, const std::string &path) {
    auto fail = [&](const std::string &why) {
        throw TableError("Definizione della tabella " + path + " non valida: " + why);
    };
    if (def.fields.empty()) fail("nessun campo");
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields[i];
        if (trim(f.name).empty()) fail("campo senza nome");
        // ";" separates field names in the stored index lists, so a name containing it could not
        // be read back.
        if (f.name.find(';') != std::string::npos) fail("il nome del campo " + f.name + " contiene \";\"");
        // findField returns the first match, so a second field whose name differs only in case
        // gets an earlier index and is reported as repeated.
        if (findField(def, f.name) != static_cast<int>(i)) fail("campo " + f.name + " ripetuto");
        if (f.type == FieldType::String && f.size <= 0) fail("il campo " + f.name + " non ha una dimensione");
    }
    // An index needs at least one field, each must exist, and none may repeat, ignoring case.
    auto checkFields = [&](const std::vector<std::string> &fields, const std::string &what) {
        if (fields.empty()) fail(what + " senza campi");
        for (size_t i = 0; i < fields.size(); ++i) {
            if (findField(def, fields[i]) < 0) fail(what + ": campo " + fields[i] + " inesistente");
            for (size_t j = 0; j < i; ++j)
                if (upper(fields[j]) == upper(fields[i])) fail(what + ": campo " + fields[i] + " ripetuto");
        }
    };
    if (!def.primaryKey.empty()) checkFields(def.primaryKey, "indice primario");
    for (size_t i = 0; i < def.indexes.size(); ++i) {
        const IndexDef &ix = def.indexes[i];
        // A blank name is refused because readDefinition treats an empty name as the primary key,
        // and names must differ ignoring case since each becomes an SQL index named ix_ plus the
        // name.
        if (trim(ix.name).empty()) fail("indice secondario senza nome");
        for (size_t j = 0; j < i; ++j)
            if (upper(def.indexes[j].name) == upper(ix.name)) fail("indice " + ix.name + " ripetuto");
        checkFields(ix.fields, "indice " + ix.name);
    }
}

// Produces the SQL that builds a new table: the data table, the three metadata tables, one
// fielddefs row per field, and one indexdefs row plus one SQL index for the key and each secondary
// index. For a key on A and an index ByB on B, descending, it writes row (0, '', 'A', 1, 0, 0), a
// unique index pk on A, row (1, 'ByB', 'B', 0, 0, 1) and an index ix_ByB on B with DESC.
std::vector<std::string> createStatements(const TableDef &def) {
    std::vector<std::string> out;
    std::vector<std::string> cols;
    for (const auto &f : def.fields) cols.push_back(quoteId(f.name) + " " + declaredType(f));
    out.push_back("CREATE TABLE data (" + joinList(cols, ", ") + ")");
    out.push_back("CREATE TABLE fielddefs (position INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, "
                  "size INTEGER NOT NULL, required INTEGER NOT NULL)");
    out.push_back("CREATE TABLE indexdefs (position INTEGER PRIMARY KEY, name TEXT NOT NULL, fields TEXT NOT NULL, "
                  "is_unique INTEGER NOT NULL, case_insensitive INTEGER NOT NULL, descending INTEGER NOT NULL)");
    out.push_back("CREATE TABLE autoinc (field TEXT PRIMARY KEY, last INTEGER NOT NULL)");
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields[i];
        // Positions start at 0 in definition order; the size is stored only for String fields, 0
        // for others.
        out.push_back("INSERT INTO fielddefs VALUES (" + std::to_string(i) + ", " + quoteText(f.name) + ", " +
                      quoteText(typeName(f.type)) + ", " + std::to_string(f.type == FieldType::String ? f.size : 0) +
                      ", " + (f.required ? "1" : "0") + ")");
    }
    if (!def.primaryKey.empty()) {
        out.push_back("INSERT INTO indexdefs VALUES (0, '', " + quoteText(joinList(def.primaryKey, ";")) +
                      ", 1, 0, 0)");
        // The primary key is always unique, case-sensitive and ascending.
        out.push_back("CREATE UNIQUE INDEX pk ON data (" + indexColumns(def, def.primaryKey, false, false) + ")");
    }
    for (size_t i = 0; i < def.indexes.size(); ++i) {
        const IndexDef &ix = def.indexes[i];
        out.push_back("INSERT INTO indexdefs VALUES (" + std::to_string(i + 1) + ", " + quoteText(ix.name) + ", " +
                      quoteText(joinList(ix.fields, ";")) + ", " + (ix.unique ? "1" : "0") + ", " +
                      (ix.caseInsensitive ? "1" : "0") + ", " + (ix.descending ? "1" : "0") + ")");
        out.push_back(std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + quoteId("ix_" + ix.name) +
                      " ON data (" + indexColumns(def, ix.fields, ix.caseInsensitive, ix.descending) + ")");
    }
    return out;
}

} // namespace detail

// ---- Whole-table operations ---------------------------------------------------------------------

void Table::createTable(const TableDef &def) {
    // An open table keeps its file in use, so creating it again is refused.
    if (isOpen()) throw TableError("La tabella " + d->label() + " è aperta: impossibile crearla di nuovo");
    std::string p = tablePath(resolvePath(normalizePath(d->directory)), d->fileName);
    // The definition is checked before anything is written to disk.
    validateDefinition(def, p);
    std::string dir = dirName(p);
    if (!directoryExists(dir)) throw TableError("Cartella non trovata: " + dir);
    // Gives a clear message early; moveIntoPlace checks again when the name is actually taken.
    if (fileExists(p)) throw TableError("La tabella " + p + " esiste già");
    // Someone else's reservation of the name (a working table being made) keeps others from creating it.
    FileLock lock;
    // A reserved table already holds the exclusive lock in d->lock; a second exclusive flock
    // through a new descriptor would conflict with it even in this process, so none is taken.
    if (!d->reserved && !lock.acquire(p, true)) throwBusy(p);
    std::string tmp = uniqueTempName(p);
    // Clears anything left under the temporary name before SQLite creates it.
    removeTableFiles(tmp);
    try {
        {
            // The inner block closes the connection, so the file is finished before it is linked
            // under the table name.
            Connection db(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, d->fileName);
            // fileKind compares this id to recognise our tables.
            db.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
            db.exec("PRAGMA user_version = " + std::to_string(kFormatVersion));
            // All statements run in one transaction, so the temporary file holds either the whole
            // structure or nothing.
            db.exec("BEGIN");
            for (const auto &sql : createStatements(def)) db.exec(sql);
            db.exec("COMMIT");
            // WAL mode is recorded in the file itself, so later opens find it already set.
            db.exec("PRAGMA journal_mode=WAL");
        }
        // replace=false: if another process created the table meanwhile, this call fails with
        // "already exists" and leaves that table alone.
        moveIntoPlace(tmp, p, false);
    } catch (...) {
        removeTableFiles(tmp);
        throw;
    }
    // Clears SQLite companion files still named after the temporary file; the temporary name
    // itself is already gone after the link or rename.
    removeTableFiles(tmp);
    d->fileDef.reset();
}

// With the table open, rows are removed through its own connection and the cursor is reset to an
// empty table; when closed, the file is checked, locked exclusively unless reserved, and emptied
// through a connection of its own.
void Table::emptyTable() {
    if (isOpen()) {
        if (!d->exclusive)
            throw TableError("La tabella " + d->path + " deve essere aperta in modo esclusivo per essere svuotata");
        // A pending edit is cancelled before the rows it refers to are deleted.
        if (d->state != TableState::Browse) cancel();
        WriteTransaction tx(*d->db);
        d->db->exec("DELETE FROM data");
        // The stored last autoincrement values are cleared together with the rows, in the same
        // transaction.
        d->db->exec("DELETE FROM autoinc");
        tx.commit();
        d->forgetPositions();
        d->clearCurrent();
        // With no rows, the position is both at the end and at the beginning.
        d->eof = d->bof = true;
        return;
    }
    std::string p = path();
    checkTableFile(p);
    FileLock lock;
    // The exclusive lock keeps others from having the table open while its rows are deleted.
    if (!d->reserved && !lock.acquire(p, true)) throwBusy(p);
    TableDef def;
    auto db = openTableFile(p, d->fileName, def);
    WriteTransaction tx(*db);
    db->exec("DELETE FROM data");
    db->exec("DELETE FROM autoinc");
    tx.commit();
}

void Table::deleteTable() {
    // The table's own connection is closed first so its lock does not block the exclusive one
    // taken below.
    if (isOpen()) close();
    std::string p = path();
    std::string dir = dirName(p);
    if (!directoryExists(dir)) throw TableError("Cartella non trovata: " + dir);
    if (!fileExists(p)) throw TableError("Tabella non trovata: " + p);
    FileLock lock;
    // A reserved table already holds the exclusive lock, so none is taken here.
    if (!d->reserved && !lock.acquire(p, true)) throwBusy(p);
    dropKeptFiles(p);
    removeTableFiles(p);
    // A reserved table keeps its lock file, still held, for the table that will take its place.
    if (!d->reserved) ::unlink(lockPathOf(p).c_str());
    d->fileDef.reset();
}

// Takes the exclusive lock on the table's lock file and keeps it in d->lock until the reservation
// is given back, so createTable and deleteTable can work without locking again; returns false when
// someone else holds the table, and calling it again while reserved does nothing.
bool Table::reserve() {
    if (isOpen()) throw TableError("La tabella " + d->label() + " è aperta: impossibile riservarla");
    if (d->reserved) return true;
    std::string p = path();
    std::string dir = dirName(p);
    if (!directoryExists(dir)) throw TableError("Cartella non trovata: " + dir);
    if (!d->lock.acquire(p, true)) return false;
    d->reserved = true;
    return true;
}

bool Table::isReserved() const { return d->reserved; }

void Table::Impl::giveBackReservation() {
    if (!reserved) return;
    reserved = false;
    // A lock file for a table that was never made is not left behind; removing it while holding it is
    // safe, as an open that locked the old file finds it gone and locks the new one.
    std::string p = self->path();
    // The check for the table file comes before the lock is released, so the lock file is removed
    // while still held.
    if (!fileExists(p)) ::unlink(lockPathOf(p).c_str());
    lock.release();
}

// Copies a table file to another folder and name, replacing any table already at the destination.
// The source is locked shared and the destination exclusively, in that order, and the copy is
// built under a temporary name and renamed into place.
void Table::copyTable(const std::string &srcDir, const std::string &srcFile, const std::string &dstDir,
                      const std::string &dstFile) {
    std::string src = tablePath(resolvePath(normalizePath(srcDir)), srcFile);
    checkTableFile(src);
    std::string dst = tablePath(resolvePath(normalizePath(dstDir)), dstFile);
    std::string dir = dirName(dst);
    if (!directoryExists(dir)) throw TableError("Cartella non trovata: " + dir);
    // Both paths are resolved first, so the same file spelled with different letter case is still
    // caught.
    if (src == dst) throw TableError("Impossibile copiare la tabella " + src + " su se stessa");
    FileLock srcLock, dstLock;
    if (!srcLock.acquire(src, false)) throwBusy(src);
    if (!dstLock.acquire(dst, true)) throwBusy(dst);
    std::string tmp = uniqueTempName(dst);
    // VACUUM INTO needs its target file absent or empty, hence the cleanup first.
    removeTableFiles(tmp);
    try {
        {
            auto db = openForReading(src, baseName(src));
            // Checked again now that the source is locked, before anything is copied.
            readDefinition(*db, src);
            db->exec("PRAGMA query_only = 0");   // VACUUM INTO writes only the copy
            Statement st(*db, "VACUUM INTO ?");
            st.bind(1, tmp);
            st.done();
        }
        {
            Connection db(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, baseName(dst));
            // Sets WAL on the copy, as createTable does for a new table.
            db.exec("PRAGMA journal_mode=WAL");
        }
        dropKeptFiles(dst);
        removeTableFiles(dst);
        // replace=true: the rename puts the copy over the name whose old files were just removed.
        moveIntoPlace(tmp, dst, true);
    } catch (...) {
        removeTableFiles(tmp);
        throw;
    }
}

} // namespace bpx::tables
