// A cursor's table file and its structure: the folder and file name it names, opening it (taking back
// a connection this process kept, or opening and checking the file) and closing it, and the field
// definitions read from it, open or not. The whole-table operations are in TableFile.cpp.
#include "platform/tables/TableImpl.h"

#include "common/Paths.h"

namespace bpx::tables {

using namespace detail;

Table::Table() : d(std::make_unique<Impl>(this)) {}

Table::Table(std::string directory, std::string fileName) : Table() {
    setDirectory(directory);
    setFileName(fileName);
}

Table::~Table() {
    try {
        close();
    } catch (...) {
    }
}

void Table::setDirectory(const std::string &dir) {
    if (isOpen()) throw TableError("La tabella " + d->label() + " è aperta: impossibile cambiarne la cartella");
    d->giveBackReservation();
    d->directory = dir;
    d->fileDef.reset();
}

void Table::setFileName(const std::string &fileName) {
    if (isOpen()) throw TableError("La tabella " + d->label() + " è aperta: impossibile cambiarne il nome");
    d->giveBackReservation();
    d->fileName = withDbExtension(fileName);
    d->fileDef.reset();
}

const std::string &Table::directory() const { return d->directory; }
const std::string &Table::fileName() const { return d->fileName; }

std::string Table::path() const {
    if (isOpen()) return d->path;
    return tablePath(resolvePath(normalizePath(d->directory)), d->fileName);
}

bool Table::exists() const { return exists(d->directory, d->fileName); }

bool Table::exists(const std::string &dir, const std::string &fileName) {
    return fileExists(tablePath(resolvePath(normalizePath(dir)), withDbExtension(fileName)));
}

void Table::open(bool exclusive) {
    if (isOpen()) {
        if (d->exclusive == exclusive) return;
        close();
    }
    std::string dir = resolvePath(normalizePath(d->directory));
    std::string p = tablePath(dir, d->fileName);
    // A file a cursor of this process closed is taken back as it was left, unless it changed since; an
    // exclusive open has the file to itself, so nothing stays kept of it.
    std::optional<KeptFile> kept;
    if (exclusive) dropKeptFiles(p);
    else kept = takeKeptFile(p);
    if (!kept) checkTableFile(p);
    if (d->reserved) {
        // The open takes over the reservation.
        d->reserved = false;
        if (!exclusive) d->lock.share();
    } else if (!d->lock.acquire(p, exclusive)) {
        throwBusy(p);
    }
    try {
        if (kept) {
            d->db = std::move(kept->db);
            d->def = std::move(kept->def);
            d->opened = kept->identity;
        } else {
            // Taken before the open: a file replaced in between is then never taken for the one opened.
            d->opened = identityOf(p);
            d->db = openTableFile(p, d->fileName, d->def);
        }
        d->setUp(p, exclusive);
    } catch (...) {
        d->abandonOpen();
        throw;
    }
}

void Table::openBeside(Table &other) {
    other.d->checkOpen();
    if (other.d->exclusive)
        throw TableError("La tabella " + other.d->label() + " è aperta in modo esclusivo");
    close();
    d->giveBackReservation();
    if (!d->lock.acquire(other.d->path, false)) throwBusy(other.d->path);
    try {
        d->directory = other.d->directory;
        d->fileName = other.d->fileName;
        d->db = other.d->db;
        d->def = other.d->def;
        d->opened = other.d->opened;
        d->setUp(other.d->path, false);
    } catch (...) {
        d->abandonOpen();
        throw;
    }
}

void Table::Impl::abandonOpen() {
    state = TableState::Inactive;
    commits.stop();
    db.reset();
    opened.reset();
    lock.release();
}

void Table::Impl::setUp(const std::string &p, bool exclusiveOpen) {
    path = p;
    exclusive = exclusiveOpen;
    std::vector<std::string> cols, marks;
    for (const auto &f : def.fields) {
        cols.push_back(quoteId(f.name));
        marks.push_back("?");
    }
    columnList = joinList(cols, ", ");
    selectSql = "SELECT " + columnList + " FROM data WHERE rowid = ?";
    insertSql = "INSERT INTO data (" + columnList + ") VALUES (" + joinList(marks, ", ") + ")";
    size_t n = def.fields.size();
    cur.assign(n, Value{});
    buf.assign(n, Value{});
    modified.assign(n, false);
    key.assign(n, Value{});
    keySet.assign(n, false);
    applyIndex();
    state = TableState::Browse;
    range.reset();
    curRowid = 0;
    ++moves;
    dataVersion = readDataVersion();
    changesSeen = db->changes();
    commits.watch(p);
    forgetPositions();
    buildWhere();
    toFirst();
}

void Table::close() {
    if (d->state == TableState::Inactive) {
        d->giveBackReservation();
        return;
    }
    // A transaction left open is rolled back: the connection may outlive this cursor, kept or read by
    // the cursors opened beside it.
    if (d->transaction && d->db && !sqlite3_get_autocommit(d->db->handle())) {
        sqlite3_exec(d->db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        d->db->undone();
    }
    d->endTransaction();
    d->state = TableState::Inactive;
    d->forgetPositions();
    d->range.reset();
    d->commits.stop();
    // Kept for the next open of the file in this process, when no other cursor reads through it.
    if (d->db && !d->exclusive && d->opened) keepFile(d->path, std::move(d->db), d->def, *d->opened);
    d->db.reset();
    d->opened.reset();
    d->lock.release();
    if (d->curRowid) ++d->moves;
    d->curRowid = 0;
    d->eof = d->bof = true;
    d->exclusive = false;
}

bool Table::isOpen() const { return d->state != TableState::Inactive; }
bool Table::isExclusive() const { return isOpen() && d->exclusive; }
TableState Table::state() const { return d->state; }

const TableDef &Table::definition() const {
    // While open() sets the cursor up its connection has read the definition already.
    if (isOpen() || d->db) return d->def;
    if (!d->fileDef) {
        std::string dir = resolvePath(normalizePath(d->directory));
        std::string p = tablePath(dir, d->fileName);
        checkTableFile(p);
        d->fileDef = readDefinition(*openForReading(p, d->fileName), p);
    }
    return *d->fileDef;
}

int Table::fieldCount() const { return static_cast<int>(definition().fields.size()); }

bool Table::hasField(const std::string &name) const { return findField(definition(), name) >= 0; }

Field Table::fieldByName(const std::string &name) { return Field(this, d->fieldIndex(name)); }

Field Table::field(int index) {
    if (index < 0 || index >= fieldCount())
        throw TableError("Campo numero " + std::to_string(index) + " non presente nella tabella " + d->label());
    return Field(this, index);
}

void Table::Impl::checkOpen() const {
    if (state == TableState::Inactive) throw TableError("La tabella " + label() + " non è aperta");
}

void Table::Impl::unknownField(const std::string &name) const {
    throw TableError("Campo " + name + " non trovato nella tabella " + label());
}

int Table::Impl::fieldIndex(const std::string &name) const {
    int i = findField(state == TableState::Inactive ? self->definition() : def, name);
    if (i < 0) unknownField(name);
    return i;
}

} // namespace bpx::tables
