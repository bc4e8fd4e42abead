// Local tables: one table per file NAME.DB (an SQLite database holding the table "data", its field
// definitions and its indexes), read through a navigational cursor in the order of the current index.
// Dates are stored as ISO text and handed out as day numbers and Italian texts. A table opened
// exclusively holds an flock() on the sidecar file NAME.DB.lck, so no other cursor (of this process or
// another) can open it, and a table open anywhere cannot be opened exclusively.
#pragma once
#include "common/Date.h"
#include "common/Errors.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bpx::tables {

enum class FieldType {
    String, SmallInt, Integer, Float, Currency, Bcd, Date, Time, DateTime, Memo, Boolean, AutoInc
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::String;
    int size = 0;             // characters for String, 0 otherwise
    bool required = false;
};

struct IndexDef {
    std::string name;         // empty for the primary index
    std::vector<std::string> fields;
    bool unique = false;      // the primary index is always unique
    bool caseInsensitive = false;
    bool descending = false;
};

struct TableDef {
    std::vector<FieldDef> fields;
    std::vector<std::string> primaryKey;    // empty: no primary index
    std::vector<IndexDef> indexes;          // named secondary indexes
};

// A field value as the cursor hands it over: empty, whole number, floating number or text.
// Dates travel as Date (day numbers); booleans as whole numbers 0/1; times and date-times as their stored
// texts "HH:MM:SS" and "YYYY-MM-DD HH:MM:SS" (asFloat gives them as days since 30/12/1899).
using Value = std::variant<std::monostate, long long, double, std::string, Date>;

class Table;
class TableTransaction;

// One field of the current record (or of the key/edit buffer while in SetKey/Edit/Insert state).
class Field {
public:
    Field(Table *table, int index) : m_table(table), m_index(index) {}
    const std::string &name() const;
    FieldType type() const;
    int size() const;
    int index() const { return m_index; }

    bool isNull() const;
    Value value() const;
    std::string asString() const;   // Italian form: floats "12,5", dates "dd/MM/yyyy", booleans "True"/"False"
    long long asInteger() const;    // empty -> 0; throws ConversionError for a text that is not a number
    double asFloat() const;         // empty -> 0
    Date asDate() const;            // empty -> Date()
    bool asBoolean() const;

    void setValue(const Value &v);
    void setString(const std::string &v);   // converted to the field's type (Italian numbers and dates)
    void setInteger(long long v);
    void setFloat(double v);
    void setDate(const Date &v);
    void setBoolean(bool v);
    void clear();

private:
    Table *m_table;
    int m_index;
};

enum class TableState { Inactive, Browse, Edit, Insert, SetKey };

// Opaque position of a record, valid while the table stays open.
struct Bookmark {
    long long rowid = 0;
    bool valid() const { return rowid != 0; }
};

class Table {
public:
    Table();
    Table(std::string directory, std::string fileName);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Location: folder (backslashes accepted) and file name with ".DB" (added when missing).
    void setDirectory(const std::string &dir);
    void setFileName(const std::string &fileName);
    const std::string &directory() const;
    const std::string &fileName() const;
    std::string path() const;                 // directory + file name
    bool exists() const;                      // the file is there
    static bool exists(const std::string &dir, const std::string &fileName);

    // Index used for ordering, keys and ranges. Empty name = primary index (or physical order).
    void setIndexName(const std::string &name);
    void setIndexFieldNames(const std::vector<std::string> &fields);   // an index on exactly those fields
    std::string indexName() const;
    std::vector<std::string> indexFields() const;

    void open(bool exclusive = false);        // throws TableError: missing folder/table, held exclusively
    void close();                             // also gives back a reservation

    // Holds the table exclusively without opening it (the file need not exist yet), so that nobody else
    // can open, reserve, create or replace it until this cursor's own open takes the hold over (keeping
    // it exclusive, or sharing it for an open that is not) or close() gives it back. createTable,
    // emptyTable and deleteTable work under it. False when someone else has the table open or reserved.
    bool reserve();
    bool isReserved() const;
    bool isOpen() const;
    bool isExclusive() const;
    TableState state() const;

    // Structure (open table, or from the file without opening).
    const TableDef &definition() const;
    int fieldCount() const;
    bool hasField(const std::string &name) const;
    Field fieldByName(const std::string &name);     // throws TableError naming the field and the table
    Field field(int index);

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int n);                        // returns how many records it really moved
    bool eof() const;                         // after next() past the last record, or empty table
    bool bof() const;
    bool isEmpty() const;
    long long recordCount() const;            // within the range and master link
    long long recNo() const;                  // 1-based position in the current order, 0 if none
    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark &b);     // throws TableError when the record is gone
    bool bookmarkValid(const Bookmark &b) const;
    void refresh();                           // re-read: sees what others posted

    // Editing. post() throws TableError on a key violation and stays in Edit/Insert; likewise for an empty
    // required field and for a text longer than its field (texts are never cut). Moving away from an
    // edited record posts it; close() drops an edit that was not posted.
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // Keys on the current index.
    void setKey();                            // fields now write the key buffer
    void editKey();
    bool gotoKey();                           // exact match of the key fields set
    void gotoNearest();                       // first record at or after the key (none: last record, eof)
    bool findKey(const std::vector<Value> &values);
    void findNearest(const std::vector<Value> &values);

    // Ranges on the current index: records whose leading key fields lie between the two lists.
    void setRange(const std::vector<Value> &start, const std::vector<Value> &end);
    void cancelRange();

    // First record (in index order) whose field equals the value exactly; the cursor stays put on failure.
    bool locate(const std::string &field, const Value &value);
    bool locate(const std::vector<std::string> &fields, const std::vector<Value> &values);

    // Master-detail: only records whose detail fields equal the master's current values; follows the
    // master as it moves. Pass nullptr to drop the link.
    void setMasterLink(Table *master, const std::vector<std::string> &masterFields,
                       const std::vector<std::string> &detailFields);

    // Takes the view of another open cursor on the same table: its index, range and master link. A
    // second cursor (a grid's) then reads the same records in the same order without moving the first.
    void copyView(const Table &other);

    // Table files.
    void createTable(const TableDef &def);    // replaces nothing: throws when the table exists
    void emptyTable();                        // needs the table closed or opened exclusively by this cursor
    void deleteTable();                       // table closed; removes the file and its sidecars
    static void copyTable(const std::string &srcDir, const std::string &srcFile,
                          const std::string &dstDir, const std::string &dstFile);  // records and structure

    struct Impl;
private:
    friend class Field;
    friend class TableTransaction;   // works on the cursor's connection and record in hand
    std::unique_ptr<Impl> d;
};

// Local SQL over the tables of one folder, in the dialect of the product's old engine: a table is named
// by its file name in double quotes ("PNOTA.DB", "dir\FILE.DB"). Only SELECT statements. Columns that are
// date fields of a table come back as Date; computed dates (MAX(Data)) as their ISO text.
class LocalQuery {
public:
    explicit LocalQuery(std::string folder);
    ~LocalQuery();
    void setSql(const std::string &statement);
    void open();                              // throws TableError with the engine's message
    void close();
    bool eof() const;
    void next();
    int fieldCount() const;
    std::string fieldName(int i) const;
    // The field's type for a column taken from a table (Currency, Memo, ...), the expression's where it
    // tells (dates, texts, counts), otherwise what the values show (Integer or Float; String when empty).
    FieldType fieldType(int i) const;
    Value value(int i) const;
    Value value(const std::string &name) const;
    std::string asString(int i) const;        // Italian form, as Field::asString
    long long recordCount();
    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

} // namespace bpx::tables
