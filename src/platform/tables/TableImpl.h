// The state behind a Table cursor. Records are read in the order of the current index from a cached
// list of rowids (the "view": the whole table, or the records inside the range and the master link).
// The list is only a cache: it is dropped on this cursor's own writes that move records and whenever
// SQLite's data_version says that another connection committed, and rebuilt on the next move that needs
// it. Key searches, locate and the first move after opening go straight to SQL and need no list.
#pragma once
#include "platform/tables/TableSupport.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace bpx::tables {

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
    std::unique_ptr<detail::Connection> db;
    detail::FileLock lock;
    bool exclusive = false;
    TableDef def;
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

    // Cached order of the view; 0 marks a record this cursor deleted since the list was read.
    std::vector<long long> rows;
    size_t live = 0;
    bool rowsValid = false;
    std::unordered_map<long long, size_t> rowIndex;
    bool rowIndexValid = false;
    long long dataVersion = -1;

    // Current record.
    long long curRowid = 0;
    std::vector<Value> cur;
    bool posKnown = false;
    size_t pos = 0;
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

    // Helpers (Table.cpp).
    const std::string &label() const { return fileName; }
    void checkOpen() const;
    [[noreturn]] void unknownField(const std::string &name) const;
    int fieldIndex(const std::string &name) const;
    void changeIndex(const std::string &name, const std::vector<std::string> &fields);
    void applyIndex();
    void buildWhere();
    std::optional<std::vector<Value>> masterValues() const;
    void syncMaster();
    void syncData();
    void browseMode();
    void readyToMove();
    long long readDataVersion();
    void invalidateRows();
    void ensureRows();
    std::optional<size_t> findIndex(long long rowid);
    size_t currentIndex(bool &crack);
    bool loadRecord(long long rowid);
    void setCurrent(long long rowid);
    void clearCurrent();
    bool stepTo(long long start, int dir);
    void toFirst();
    void toLast();
    bool stepOne(int dir);
    long long firstRowid(const std::string &extraWhere, const std::vector<Value> &extraBinds, bool reverse);
    bool loadFirst(const std::string &extraWhere, const std::vector<Value> &extraBinds, bool reverse);
    void fillCurrent(const detail::Statement &st, int firstColumn, long long rowid);
    long long neighbour(bool after);
    std::vector<Value> currentKeyValues() const;
    bool seekEqual(const std::vector<Value> &values);
    void seekNearest(const std::vector<Value> &values);
    std::vector<Value> coerceKey(const std::vector<Value> &values, const char *what) const;
    std::vector<Value> keyBufferValues() const;
    void requireOrder() const;
    void validateBuffer() const;
    void checkUnique(long long exceptRowid, bool onlyWithEmptyValues);
    size_t openFieldIndex(int index) const;
    const Value &readField(int index);
    void writeField(int index, const Value &v);
};

} // namespace bpx::tables
