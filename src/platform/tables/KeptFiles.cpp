// Table files kept open between the uses of one process. Opening a table file costs far more than a
// lookup's reads in it: SQLite makes the log's shared index again when the last connection closed, the
// field definitions are read and the statements prepared afresh. A cursor that closes hands its
// connection here; the next open of the same file in the process takes it back, provided the file is
// still the one it opened and unchanged since (same file, same time of last change and size); when
// another connection committed meanwhile, the field definitions are read again through it. A kept connection holds no lock of the table and no transaction, so it stops nobody from
// using, reserving, emptying or replacing the file; what it wrote is in the table file itself before it
// is kept, so a copy of the file alone misses nothing.
#include "platform/tables/TableSupport.h"

#include <iterator>
#include <list>
#include <mutex>
#include <sys/stat.h>

namespace bpx::tables::detail {

namespace {

// Enough for the tables of a posting run and the masters of the lookups; the least recently kept go
// beyond it.
constexpr size_t kMaxKept = 24;

struct Entry {
    std::string path;
    KeptFile file;
};

struct Kept {
    std::mutex mutex;
    std::list<Entry> entries;   // most recently kept first
};

Kept &kept() {
    static Kept k;
    return k;
}

// Changes whenever another connection commits to the file.
long long dataVersion(Connection &db) {
    Statement st(db, "PRAGMA data_version");
    return st.step() ? st.int64(0) : -1;
}

} // namespace

bool FileIdentity::sameFile(const FileIdentity &o) const { return device == o.device && inode == o.inode; }

bool FileIdentity::operator==(const FileIdentity &o) const {
    return sameFile(o) && size == o.size && modifiedSec == o.modifiedSec && modifiedNsec == o.modifiedNsec;
}

std::optional<FileIdentity> identityOf(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::optional<KeptFile> takeKeptFile(const std::string &path) {
    std::optional<KeptFile> taken;
    {
        Kept &k = kept();
        std::lock_guard<std::mutex> guard(k.mutex);
        for (auto it = k.entries.begin(); it != k.entries.end(); ++it) {
            if (it->path != path) continue;
            taken = std::move(it->file);
            k.entries.erase(it);
            break;
        }
    }
    if (!taken) return std::nullopt;
    // A connection found changed is closed on the way out, outside the lock.
    if (identityOf(path) != taken->identity) return std::nullopt;
    try {
        // The structure may have changed with what others committed; a file that no longer holds a
        // valid table is left to the full open, which says what is wrong with it.
        if (dataVersion(*taken->db) != taken->dataVersion) taken->def = readDefinition(*taken->db, path);
    } catch (const TableError &) {
        return std::nullopt;
    }
    return taken;
}

void keepFile(const std::string &path, std::shared_ptr<Connection> db, const TableDef &def,
              const FileIdentity &opened) {
    // A connection another cursor still reads through is not free to serve the next open.
    if (!db || db.use_count() != 1 || !db->idle()) return;
    // The file at the path must still be the one the connection opened.
    const std::optional<FileIdentity> before = identityOf(path);
    if (!before || !before->sameFile(opened)) return;
    KeptFile file;
    try {
        // What this connection wrote goes from the log into the file, as the last close would do; with
        // nothing to move it writes nothing.
        sqlite3_wal_checkpoint_v2(db->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        file.dataVersion = dataVersion(*db);
    } catch (const TableError &) {
        return;
    }
    const std::optional<FileIdentity> now = identityOf(path);
    if (!now || !now->sameFile(opened)) return;
    file.db = std::move(db);
    file.def = def;
    file.identity = *now;
    std::list<Entry> evicted;
    Kept &k = kept();
    std::lock_guard<std::mutex> guard(k.mutex);
    k.entries.push_front(Entry{path, std::move(file)});
    while (k.entries.size() > kMaxKept) evicted.splice(evicted.begin(), k.entries, std::prev(k.entries.end()));
}

void dropKeptFiles(const std::string &path) {
    std::list<Entry> dropped;
    Kept &k = kept();
    std::lock_guard<std::mutex> guard(k.mutex);
    for (auto it = k.entries.begin(); it != k.entries.end();) {
        auto next = std::next(it);
        if (it->path == path) dropped.splice(dropped.begin(), k.entries, it);
        it = next;
    }
}

void releaseKeptFiles() {
    std::list<Entry> released;
    Kept &k = kept();
    std::lock_guard<std::mutex> guard(k.mutex);
    released.splice(released.begin(), k.entries);
}

} // namespace bpx::tables::detail
