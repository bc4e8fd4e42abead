// The state behind a Table cursor. A move goes from the key of the current record to the next one in
// the order of the current index with one index seek (a keyset query), reading a few records ahead; what
// was read ahead is dropped on this cursor's own writes and whenever SQLite's data_version says that
// another connection committed, so a move costs the same whatever the table's size and whoever writes.
// Ordinal positions (record number, record count) are counted on demand and kept until the data change.
#pragma once
#include "platform/tables/TableSupport.h"

#include <memory>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace bpx::tables {

class TableTransaction;

// One column of the current order: the field, its SQL expression (with the index's collation) and
// whether the index runs downwards. The rowid, upwards, closes every order so that equal keys keep a
// stable order.
struct OrderColumn {
    int field = -1;   // -1: rowid
    std::string expr;
    bool desc = false;
};

struct Table::Impl {
    explicit Impl(Table *owner) : self(owner) {}

    Table *self;
    std::string directory, fileName;
    std::string indexName;
    std::vector<std::string> indexFieldNames;

    // Open table.
    std::string path;
    std::shared_ptr<detail::Connection> db;   // shared with the cursors opened beside this one
    std::optional<detail::FileIdentity> opened;   // the file db was opened on; unknown: not kept at close
    detail::FileLock lock;
    bool exclusive = false;
    bool reserved = false;                     // lock held for a closed table (see Table::reserve)
    TableDef def;
    TableTransaction *transaction = nullptr;   // the transaction in progress on this cursor's connection
    mutable std::optional<TableDef> fileDef;   // read from the file while the table is closed
    TableState state = TableState::Inactive;
    std::string columnList;                    // the quoted field names, in order
    std::string selectSql;
    std::string insertSql;                     // a new record with every field bound

    // Current order.
    std::vector<OrderColumn> order;            // index fields, without the rowid
    std::string orderBy, reverseOrderBy;

    // View: range and master link.
    struct Range {
        std::vector<Value> start, end;
    };
    std::optional<Range> range;
    Table *master = nullptr;
    std::vector<std::string> masterFields, detailFields;
    unsigned long long masterSeen = 0;
    std::vector<Value> linkValues;
    bool viewEmpty = false;
    std::string where = "1";
    std::vector<Value> whereBinds;

    // Records read ahead of the current one, in the direction of travel, with their values.
    // stored: the fields whose value in the file is not what the cursor hands out (the '' another
    // program wrote where the cursor shows an empty field), as SQLite stores them: a move goes on from
    // the key as the index holds it.
    struct Row {
        long long rowid = 0;
        std::vector<Value> values;
        std::vector<std::pair<int, Value>> stored;
    };
    std::deque<Row> ahead;
    int aheadDir = 0;                          // 1 forwards, -1 backwards, 0 nothing read ahead
    bool aheadToEnd = false;                   // `ahead` runs up to the end of the view
    size_t batch = 0;                          // how many records the next read ahead asks for
    bool indexed = true;                       // an SQLite index serves the current order
    long long dataVersion = -1;
    detail::CommitWatch commits;               // tells cheaply when nobody can have committed
    unsigned long long changesSeen = 0;        // the connection's changes() when this cursor last synced
    // Ordinal positions, counted on demand: valid until the data, the order or the view change.
    std::optional<long long> ordinal;          // record number of the current record
    std::optional<long long> count;            // records in the view

    // Current record.
    long long curRowid = 0;
    std::vector<Value> cur;
    std::vector<std::pair<int, Value>> curStored;   // as Row::stored
    bool curInView = false;                    // false: deleted or moved out of the view meanwhile
    bool curStale = false;                     // someone committed since the record in hand was read
    bool eof = true, bof = true;
    // Where a record this cursor moved out of the view stood before: the next move goes on from there.
    std::optional<std::vector<Value>> anchor;
    unsigned long long moves = 0;              // changes when the cursor reaches another record

    // Edit and key buffers.
    std::vector<Value> buf;
    std::vector<bool> modified;
    bool anyModified = false;
    std::vector<Value> key;
    std::vector<bool> keySet;

    const std::string &label() const { return fileName; }

    // The file and its structure (TableStructure.cpp, TableFile.cpp).
    void checkOpen() const;
    void giveBackReservation();
    void setUp(const std::string &path, bool exclusive);   // the rest of an open, once db is there
    void abandonOpen();                                     // an open that failed half way leaves nothing held
    [[noreturn]] void unknownField(const std::string &name) const;
    int fieldIndex(const std::string &name) const;

    // Transactions (TableTransaction.cpp).
    void endTransaction();                     // the transaction is over: its guard lets go
    void afterRollback();                      // the cursor stands on what the file holds again
    void ownWrite() { changesSeen = db->changes(); }   // this cursor is in step with what it wrote
    // A read of the position from scratch (first, last, a search) takes in what cursors beside this
    // one wrote: only the count kept from before could still be stale.
    void takeChanges() {
        const unsigned long long c = db->changes();
        if (c == changesSeen) return;
        count.reset();
        changesSeen = c;
    }

    // The cursor: the record in hand and the master link (TableCursor.cpp).
    std::optional<std::vector<Value>> masterValues() const;
    void syncMaster();
    void syncData(bool forMove = false);
    void rereadCurrent();
    void browseMode();
    void readyToMove(bool stepping = false);   // stepping: next, prior, move by
    long long readDataVersion();
    bool loadRecord(long long rowid);
    void setCurrent(long long rowid);
    void setCurrentRow(Row &&row);
    void clearCurrent();
    void reload();
    void standAfterGone();

    // Reading in index order (TableReadAhead.cpp).
    bool mustRead(int dir) const;
    void forgetPositions();
    void dropAhead();
    void toFirst();
    void toLast();
    bool stepOne(int dir);
    std::string rowSelect() const;             // "SELECT rowid, <fields> FROM data WHERE <view>"
    Row readRow(const detail::Statement &st) const;
    // The fields of a record from column first on, with what the file stores where it differs.
    void readValues(const detail::Statement &st, int first, std::vector<Value> &values,
                    std::vector<std::pair<int, Value>> &stored) const;
    long long firstRowid(const std::string &extraWhere, const std::vector<Value> &extraBinds, bool reverse);
    bool loadFirst(const std::string &extraWhere, const std::vector<Value> &extraBinds, bool reverse);
    bool readBeyond(const std::vector<Value> &position, int dir, size_t limit, std::deque<Row> &out);
    std::vector<Value> position() const;
    std::vector<Value> currentKeyValues() const;
    long long neighbour(bool after);
    long long countBefore(const std::vector<Value> &position);

    // The current index, keys and the view (TableIndexes.cpp).
    void changeIndex(const std::string &name, const std::vector<std::string> &fields);
    void applyIndex();
    void buildWhere();
    void requireOrder() const;
    std::vector<Value> coerceKey(const std::vector<Value> &values, const char *what) const;
    std::vector<Value> keyBufferValues() const;
    bool seekEqual(const std::vector<Value> &values);
    void seekNearest(const std::vector<Value> &values);

    // Record buffers and the edit protocol (TableEditing.cpp).
    void validateBuffer() const;
    void checkUnique(long long exceptRowid, bool onlyWithEmptyValues);
    void numberAutoIncrements();
    long long writeBuffer(long long rowid, std::vector<size_t> &changed);
    void keepAutoIncrements(const std::vector<size_t> &changed);
    void followPosted(long long rowid, bool inserting, const std::vector<size_t> &changed,
                      const std::vector<Value> &oldKey);
    size_t openFieldIndex(int index) const;
    const Value &readField(int index);
    void writeField(int index, const Value &v);
};

namespace detail {

// Two kinds of values meet the file. A position (the key of a record read, see Row::stored) is exact:
// NULL and '' are two places in the index, NULL first. A value given by the program (a key searched, a
// range bound, a master's field) is the cursor's: its empty value stands for a field left empty, which
// the library stores as NULL and the host and other programs as ''; it meets both.

inline bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

// An empty field of the cursor: NULL or ''.
inline std::string emptyField(const std::string &expr) { return "(" + expr + " IS NULL OR " + expr + " = '')"; }

} // namespace detail

} // namespace bpx::tables
