// The navigational cursor over one table: order of the current index, moves, record buffers, key
// searches, ranges, locate, master-detail link and the editing cycle. A move re-reads the record it
// lands on, so what any connection committed is seen at once; the cached order of the view is checked
// against SQLite's data_version before it is trusted.
#include "platform/tables/TableImpl.h"

#include "common/Paths.h"

#include <algorithm>

namespace bpx::tables {

using namespace detail;

namespace {

bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

// "expr = ?" with the value bound, or "expr IS NULL" for the empty value (which "=" would never meet).
std::string equalTo(const std::string &expr, const Value &v, std::vector<Value> &binds) {
    if (isNull(v)) return expr + " IS NULL";
    binds.push_back(v);
    return expr + " = ?";
}

// Condition for the records that come after (or before) the given leading key values in the order of
// the columns, the way the index orders them: empty values first, each column upwards or downwards.
std::string lexRec(const std::vector<OrderColumn> &cols, const std::vector<Value> &vals, size_t i, bool after,
                   bool strict, std::vector<Value> &binds) {
    if (i == vals.size()) return strict ? "0" : "1";
    const OrderColumn &c = cols[i];
    const Value &v = vals[i];
    bool null = isNull(v);
    bool up = after != c.desc;   // the column's value must grow
    std::vector<Value> restBinds;
    std::string rest = lexRec(cols, vals, i + 1, after, strict, restBinds);
    if (rest == "1") {
        if (up) {
            if (null) return "1";
            binds.push_back(v);
            return c.expr + " >= ?";
        }
        if (null) return c.expr + " IS NULL";
        binds.push_back(v);
        return "(" + c.expr + " <= ? OR " + c.expr + " IS NULL)";
    }
    std::string beyond;
    if (up) {
        if (null) {
            beyond = c.expr + " IS NOT NULL";
        } else {
            beyond = c.expr + " > ?";
            binds.push_back(v);
        }
    } else if (!null) {
        beyond = "(" + c.expr + " < ? OR " + c.expr + " IS NULL)";
        binds.push_back(v);
    }
    if (rest == "0") return beyond.empty() ? "0" : beyond;
    std::string same = equalTo(c.expr, v, binds);
    binds.insert(binds.end(), restBinds.begin(), restBinds.end());
    std::string both = "(" + same + " AND " + rest + ")";
    return beyond.empty() ? both : "(" + beyond + " OR " + both + ")";
}

std::string lexPredicate(const std::vector<OrderColumn> &cols, const std::vector<Value> &vals, bool after,
                         bool strict, std::vector<Value> &binds) {
    std::string body = lexRec(cols, vals, 0, after, strict, binds);
    // A plain lower bound on the first column lets SQLite start the index scan at the key.
    if (vals.size() > 1 && !isNull(vals[0]) && after != cols[0].desc) {
        binds.insert(binds.begin(), vals[0]);
        return cols[0].expr + " >= ? AND " + body;
    }
    return body;
}

std::string join(const std::vector<std::string> &parts, const std::string &sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

bool sameFieldList(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool startsWithFields(const std::vector<std::string> &index, const std::vector<std::string> &fields) {
    if (fields.size() > index.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (upper(index[i]) != upper(fields[i])) return false;
    return true;
}

} // namespace

// ---- Impl helpers -------------------------------------------------------------------------------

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

void Table::Impl::requireOrder() const {
    if (order.empty()) throw TableError("La tabella " + label() + " non ha un indice attivo per la ricerca per chiave");
}

void Table::Impl::applyIndex() {
    std::vector<std::string> fields;
    bool nocase = false, desc = false;
    if (!indexFieldNames.empty()) {
        for (const auto &name : indexFieldNames) fields.push_back(def.fields[fieldIndex(name)].name);
        // The order of an index over those fields (or starting with them) keeps its collation.
        bool found = startsWithFields(def.primaryKey, fields);
        for (const auto &ix : def.indexes) {
            if (found) break;
            if (sameFieldList(ix.fields, fields) || startsWithFields(ix.fields, fields)) {
                nocase = ix.caseInsensitive;
                desc = ix.descending;
                found = true;
            }
        }
    } else if (!indexName.empty()) {
        auto it = std::find_if(def.indexes.begin(), def.indexes.end(),
                               [&](const IndexDef &ix) { return upper(ix.name) == upper(indexName); });
        if (it == def.indexes.end())
            throw TableError("Indice " + indexName + " non trovato nella tabella " + label());
        fields = it->fields;
        nocase = it->caseInsensitive;
        desc = it->descending;
    } else {
        fields = def.primaryKey;
    }
    order.clear();
    std::vector<std::string> up, down;
    for (const auto &name : fields) {
        int i = fieldIndex(name);
        order.push_back({i, columnExpr(def.fields[i], nocase), desc});
        up.push_back(order.back().expr + (desc ? " DESC" : ""));
        down.push_back(order.back().expr + (desc ? "" : " DESC"));
    }
    // SQLite's index entries end with the rowid upwards whatever the direction of the fields, so equal
    // keys keep rowid order both ways and the index serves the whole ORDER BY.
    up.push_back("rowid");
    down.push_back("rowid DESC");
    orderBy = join(up, ", ");
    reverseOrderBy = join(down, ", ");
}

// An index by name or by fields (the other one empty). On an open table an unknown index leaves the
// order as it was; the range, kept in the old order's values, is dropped.
void Table::Impl::changeIndex(const std::string &name, const std::vector<std::string> &fields) {
    auto oldName = indexName;
    auto oldFields = indexFieldNames;
    if (self->isOpen()) browseMode();
    indexName = name;
    indexFieldNames = fields;
    if (!self->isOpen()) return;
    try {
        applyIndex();
    } catch (...) {
        indexName = oldName;
        indexFieldNames = oldFields;
        applyIndex();
        throw;
    }
    range.reset();
    buildWhere();
    invalidateRows();
}

std::optional<std::vector<Value>> Table::Impl::masterValues() const {
    if (!master || !master->isOpen() || master->d->curRowid == 0) return std::nullopt;
    std::vector<Value> out;
    for (size_t i = 0; i < masterFields.size(); ++i) {
        int mi = findField(master->d->def, masterFields[i]);
        if (mi < 0) master->d->unknownField(masterFields[i]);
        int di = fieldIndex(detailFields[i]);
        out.push_back(coerce(master->d->cur[mi], def.fields[di]));
    }
    return out;
}

void Table::Impl::buildWhere() {
    std::vector<std::string> parts;
    whereBinds.clear();
    viewEmpty = false;
    if (master) {
        masterSeen = master->d->moves;
        auto vals = masterValues();
        if (!vals) {
            viewEmpty = true;
            linkValues.clear();
        } else {
            linkValues = *vals;
            for (size_t i = 0; i < detailFields.size(); ++i)
                parts.push_back(equalTo(quoteId(def.fields[fieldIndex(detailFields[i])].name), linkValues[i],
                                        whereBinds));
        }
    }
    if (range) {
        const auto &start = range->start, &end = range->end;
        // Leading fields with the same bound at both ends become equalities, which an index serves best.
        size_t p = 0;
        while (p < start.size() && p < end.size() && sameValue(start[p], end[p])) {
            parts.push_back(equalTo(order[p].expr, start[p], whereBinds));
            ++p;
        }
        std::vector<OrderColumn> cols(order.begin() + static_cast<long>(p), order.end());
        if (start.size() > p) {
            std::vector<Value> vals(start.begin() + static_cast<long>(p), start.end());
            parts.push_back("(" + lexPredicate(cols, vals, true, false, whereBinds) + ")");
        }
        if (end.size() > p) {
            std::vector<Value> vals(end.begin() + static_cast<long>(p), end.end());
            parts.push_back("(" + lexPredicate(cols, vals, false, false, whereBinds) + ")");
        }
    }
    where = parts.empty() ? "1" : join(parts, " AND ");
}

void Table::Impl::syncMaster() {
    if (!master || state == TableState::Inactive || state == TableState::Edit || state == TableState::Insert)
        return;
    auto vals = masterValues();
    bool changed = master->d->moves != masterSeen;
    if (!changed) {
        if (!vals) {
            changed = !viewEmpty;
        } else {
            changed = viewEmpty || vals->size() != linkValues.size();
            for (size_t i = 0; !changed && i < vals->size(); ++i) changed = !sameValue((*vals)[i], linkValues[i]);
        }
    }
    if (!changed) return;
    buildWhere();
    invalidateRows();
    state = TableState::Browse;
    toFirst();
}

long long Table::Impl::readDataVersion() {
    Statement st(*db, "PRAGMA data_version");
    st.step();
    return st.int64(0);
}

void Table::Impl::syncData() {
    if (state == TableState::Inactive) return;
    long long v = readDataVersion();
    if (v == dataVersion) return;
    dataVersion = v;
    invalidateRows();
    // A record deleted meanwhile keeps its last values, so that the next move knows where it stood.
    if (state == TableState::Browse && curRowid) loadRecord(curRowid);
}

void Table::Impl::browseMode() {
    if (state == TableState::Edit || state == TableState::Insert) {
        if (anyModified)
            self->post();
        else
            self->cancel();
    } else if (state == TableState::SetKey) {
        state = TableState::Browse;
    }
}

// What every move does first: an open table, pending edits posted, and the master's and other
// connections' changes taken in.
void Table::Impl::readyToMove() {
    checkOpen();
    browseMode();
    syncMaster();
    syncData();
}

void Table::Impl::invalidateRows() {
    rowsValid = false;
    rows.clear();
    live = 0;
    rowIndex.clear();
    rowIndexValid = false;
    posKnown = false;
}

void Table::Impl::ensureRows() {
    if (rowsValid) return;
    dataVersion = readDataVersion();
    rows.clear();
    rowIndex.clear();
    rowIndexValid = false;
    posKnown = false;
    if (!viewEmpty) {
        Statement st(*db, "SELECT rowid FROM data WHERE " + where + " ORDER BY " + orderBy);
        st.bindAll(whereBinds);
        while (st.step()) {
            long long r = st.int64(0);
            if (r == curRowid) {
                pos = rows.size();
                posKnown = true;
            }
            rows.push_back(r);
        }
    }
    live = rows.size();
    rowsValid = true;
}

std::optional<size_t> Table::Impl::findIndex(long long rowid) {
    ensureRows();
    if (rowid == 0) return std::nullopt;
    if (rows.size() <= 64) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == rowid) return i;
        return std::nullopt;
    }
    if (!rowIndexValid) {
        rowIndex.clear();
        rowIndex.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]) rowIndex.emplace(rows[i], i);
        rowIndexValid = true;
    }
    auto it = rowIndex.find(rowid);
    if (it == rowIndex.end()) return std::nullopt;
    return it->second;
}

// Index of the current record in the view. When the record is no longer in it (deleted, or moved out of
// the range by someone), the cursor stands on the crack before the record that follows its last values.
size_t Table::Impl::currentIndex(bool &crack) {
    ensureRows();
    crack = false;
    if (!(posKnown && pos < rows.size() && rows[pos] == curRowid)) {
        posKnown = false;
        if (auto i = findIndex(curRowid)) {
            pos = *i;
            posKnown = true;
        }
    }
    if (posKnown) return pos;
    crack = true;
    long long r = neighbour(true);
    if (r)
        if (auto i = findIndex(r)) return *i;
    return rows.size();
}

void Table::Impl::fillCurrent(const Statement &st, int firstColumn, long long rowid) {
    for (size_t i = 0; i < def.fields.size(); ++i)
        cur[i] = st.column(firstColumn + static_cast<int>(i), def.fields[i].type);
    if (rowid != curRowid) {
        curRowid = rowid;
        posKnown = false;
        anchor.reset();
        ++moves;
    }
}

bool Table::Impl::loadRecord(long long rowid) {
    Statement st(*db, selectSql);
    st.bind(1, rowid);
    if (!st.step()) return false;
    fillCurrent(st, 0, rowid);
    return true;
}

void Table::Impl::setCurrent(long long rowid) {
    if (!loadRecord(rowid)) clearCurrent();
}

void Table::Impl::clearCurrent() {
    if (curRowid) ++moves;
    curRowid = 0;
    cur.assign(def.fields.size(), Value{});
    posKnown = false;
    anchor.reset();
}

// Lands on the first record from index start going in direction dir that still exists.
bool Table::Impl::stepTo(long long start, int dir) {
    ensureRows();
    for (long long i = start; i >= 0 && i < static_cast<long long>(rows.size()); i += dir) {
        long long r = rows[static_cast<size_t>(i)];
        if (!r) continue;
        if (loadRecord(r)) {
            pos = static_cast<size_t>(i);
            posKnown = true;
            return true;
        }
        rows[static_cast<size_t>(i)] = 0;   // deleted since the list was read
        --live;
        if (rowIndexValid) rowIndex.erase(r);
    }
    return false;
}

long long Table::Impl::firstRowid(const std::string &extraWhere, const std::vector<Value> &extraBinds,
                                  bool reverse) {
    if (viewEmpty) return 0;
    std::string sql = "SELECT rowid FROM data WHERE " + where;
    if (!extraWhere.empty()) sql += " AND " + extraWhere;
    sql += " ORDER BY " + (reverse ? reverseOrderBy : orderBy) + " LIMIT 1";
    Statement st(*db, sql);
    st.bindAll(whereBinds);
    st.bindAll(extraBinds, static_cast<int>(whereBinds.size()) + 1);
    return st.step() ? st.int64(0) : 0;
}

// The first record of the view (in the order, or reversed) that meets extraWhere, read in one statement.
bool Table::Impl::loadFirst(const std::string &extraWhere, const std::vector<Value> &extraBinds, bool reverse) {
    if (viewEmpty) return false;
    std::string sql = "SELECT rowid, " + columnList + " FROM data WHERE " + where;
    if (!extraWhere.empty()) sql += " AND " + extraWhere;
    sql += " ORDER BY " + (reverse ? reverseOrderBy : orderBy) + " LIMIT 1";
    Statement st(*db, sql);
    st.bindAll(whereBinds);
    st.bindAll(extraBinds, static_cast<int>(whereBinds.size()) + 1);
    if (!st.step()) return false;
    fillCurrent(st, 1, st.int64(0));
    return true;
}

void Table::Impl::toFirst() {
    bool found = rowsValid ? stepTo(0, 1) : loadFirst("", {}, false);
    if (!found) clearCurrent();
    bof = true;
    eof = curRowid == 0;
}

void Table::Impl::toLast() {
    bool found = rowsValid ? stepTo(static_cast<long long>(rows.size()) - 1, -1) : loadFirst("", {}, true);
    if (!found) clearCurrent();
    eof = true;
    bof = curRowid == 0;
}

bool Table::Impl::stepOne(int dir) {
    if (curRowid == 0) {
        eof = bof = true;
        return false;
    }
    bool crack = false;
    size_t idx = currentIndex(crack);
    long long start = dir > 0 ? static_cast<long long>(crack ? idx : idx + 1) : static_cast<long long>(idx) - 1;
    if (stepTo(start, dir)) {
        eof = bof = false;
        return true;
    }
    if (dir > 0) {
        eof = true;
        if (crack && !stepTo(static_cast<long long>(rows.size()) - 1, -1)) clearCurrent();
    } else {
        bof = true;
        if (crack && !stepTo(0, 1)) clearCurrent();
    }
    if (curRowid == 0) eof = bof = true;
    return false;
}

std::vector<Value> Table::Impl::currentKeyValues() const {
    std::vector<Value> vals;
    for (const auto &c : order) vals.push_back(cur[static_cast<size_t>(c.field)]);
    vals.push_back(curRowid);
    return vals;
}

// The record right after (or before) the current one in the view, found by its key values.
long long Table::Impl::neighbour(bool after) {
    std::vector<OrderColumn> cols = order;
    cols.push_back({-1, "rowid", false});
    std::vector<Value> binds;
    std::string pred = lexPredicate(cols, anchor ? *anchor : currentKeyValues(), after, true, binds);
    return firstRowid(pred, binds, !after);
}

std::vector<Value> Table::Impl::coerceKey(const std::vector<Value> &values, const char *what) const {
    requireOrder();
    if (values.size() > order.size())
        throw TableError(std::string("Troppi valori per ") + what + " sull'indice della tabella " + label());
    std::vector<Value> out;
    for (size_t i = 0; i < values.size(); ++i)
        out.push_back(coerce(values[i], def.fields[static_cast<size_t>(order[i].field)]));
    return out;
}

// The keys of gotoKey and gotoNearest: the leading fields of the index that were given a value.
std::vector<Value> Table::Impl::keyBufferValues() const {
    requireOrder();
    std::vector<Value> vals;
    for (const auto &c : order) {
        if (!keySet[static_cast<size_t>(c.field)]) break;
        vals.push_back(key[static_cast<size_t>(c.field)]);
    }
    return vals;
}

// No key values: nothing is found.
bool Table::Impl::seekEqual(const std::vector<Value> &values) {
    if (values.empty()) return false;
    std::vector<std::string> conds;
    std::vector<Value> binds;
    for (size_t i = 0; i < values.size(); ++i) conds.push_back(equalTo(order[i].expr, values[i], binds));
    if (!loadFirst(join(conds, " AND "), binds, false)) return false;
    eof = bof = false;
    return true;
}

// No key values: the first record is the nearest.
void Table::Impl::seekNearest(const std::vector<Value> &values) {
    if (values.empty()) {
        toFirst();
        return;
    }
    std::vector<Value> binds;
    std::string pred = lexPredicate(order, values, true, false, binds);
    if (loadFirst(pred, binds, false)) {
        eof = bof = false;
        return;
    }
    // Nothing at or after the key: the cursor rests on the last record, at the end.
    toLast();
}

void Table::Impl::validateBuffer() const {
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields[i];
        const Value &v = buf[i];
        if (f.required && isNull(v) && f.type != FieldType::AutoInc)
            throw TableError("Il campo " + f.name + " della tabella " + label() + " deve avere un valore");
        // Texts are never cut: a value longer than the field is refused (checked on what this edit wrote).
        if (f.type == FieldType::String && f.size > 0 && (state == TableState::Insert || modified[i]))
            if (auto s = std::get_if<std::string>(&v); s && utf8Length(*s) > static_cast<size_t>(f.size))
                throw TableError("Valore troppo lungo per il campo " + f.name + " della tabella " + label() +
                                 ": massimo " + std::to_string(f.size) + " caratteri");
    }
}

// Unique keys: SQLite's unique indexes let empty (NULL) values repeat, while here an empty key field is a
// value like any other; keys holding one are checked by hand. After SQLite refused a key, the same check
// finds which key it was, for the message.
void Table::Impl::checkUnique(long long exceptRowid, bool onlyWithEmptyValues) {
    struct Unique {
        std::vector<std::string> fields;
        bool nocase;
        std::string name;
    };
    std::vector<Unique> keys;
    if (!def.primaryKey.empty()) keys.push_back({def.primaryKey, false, ""});
    for (const auto &ix : def.indexes)
        if (ix.unique) keys.push_back({ix.fields, ix.caseInsensitive, ix.name});
    for (const auto &k : keys) {
        std::vector<int> idx;
        bool anyNull = false;
        for (const auto &name : k.fields) {
            idx.push_back(fieldIndex(name));
            anyNull = anyNull || isNull(buf[static_cast<size_t>(idx.back())]);
        }
        if (onlyWithEmptyValues && !anyNull) continue;
        std::vector<std::string> conds;
        std::vector<Value> binds;
        for (int i : idx) {
            const FieldDef &f = def.fields[static_cast<size_t>(i)];
            if (isNull(buf[static_cast<size_t>(i)])) {
                conds.push_back(quoteId(f.name) + " IS NULL");
            } else {
                conds.push_back(columnExpr(f, k.nocase) + " = ?");
                binds.push_back(buf[static_cast<size_t>(i)]);
            }
        }
        binds.push_back(exceptRowid);
        Statement st(*db, "SELECT rowid FROM data WHERE " + join(conds, " AND ") + " AND rowid <> ? LIMIT 1");
        st.bindAll(binds);
        if (!st.step()) continue;
        std::vector<std::string> shown;
        for (int i : idx) {
            const FieldDef &f = def.fields[static_cast<size_t>(i)];
            std::string text = formatValue(buf[static_cast<size_t>(i)], f.type);
            if (isStringType(f.type)) text = "\"" + text + "\"";
            shown.push_back(f.name + " = " + text);
        }
        throw TableError("Violazione di chiave nella tabella " + label() +
                         (k.name.empty() ? "" : " (indice " + k.name + ")") + ": esiste già un record con " +
                         join(shown, ", "));
    }
}

size_t Table::Impl::openFieldIndex(int index) const {
    checkOpen();
    if (index < 0 || static_cast<size_t>(index) >= def.fields.size())
        throw TableError("Campo numero " + std::to_string(index) + " non presente nella tabella " + label());
    return static_cast<size_t>(index);
}

const Value &Table::Impl::readField(int index) {
    size_t i = openFieldIndex(index);
    switch (state) {
    case TableState::Edit:
    case TableState::Insert: return buf[i];
    case TableState::SetKey: return key[i];
    default: syncMaster(); return cur[i];
    }
}

void Table::Impl::writeField(int index, const Value &v) {
    size_t i = openFieldIndex(index);
    const FieldDef &f = def.fields[i];
    if (state == TableState::Edit || state == TableState::Insert) {
        buf[i] = coerce(v, f);
        modified[i] = true;
        anyModified = true;
    } else if (state == TableState::SetKey) {
        key[i] = coerce(v, f);
        keySet[i] = true;
    } else {
        throw TableError("La tabella " + label() + " non è in modifica: impossibile assegnare il campo " + f.name);
    }
}

// ---- Table --------------------------------------------------------------------------------------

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
    d->directory = dir;
    d->fileDef.reset();
}

void Table::setFileName(const std::string &fileName) {
    if (isOpen()) throw TableError("La tabella " + d->label() + " è aperta: impossibile cambiarne il nome");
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

void Table::setIndexName(const std::string &name) { d->changeIndex(name, {}); }

void Table::setIndexFieldNames(const std::vector<std::string> &fields) { d->changeIndex({}, fields); }

std::string Table::indexName() const { return d->indexName; }

std::vector<std::string> Table::indexFields() const {
    if (isOpen()) {
        std::vector<std::string> out;
        for (const auto &c : d->order) out.push_back(d->def.fields[static_cast<size_t>(c.field)].name);
        return out;
    }
    if (!d->indexFieldNames.empty()) return d->indexFieldNames;
    const TableDef &def = definition();
    if (d->indexName.empty()) return def.primaryKey;
    for (const auto &ix : def.indexes)
        if (upper(ix.name) == upper(d->indexName)) return ix.fields;
    return {};
}

void Table::open(bool exclusive) {
    if (isOpen()) {
        if (d->exclusive == exclusive) return;
        close();
    }
    std::string dir = resolvePath(normalizePath(d->directory));
    std::string p = tablePath(dir, d->fileName);
    checkTableFile(p);
    if (!d->lock.acquire(p, exclusive)) throwBusy(p);
    try {
        d->db = std::make_unique<Connection>(p, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, d->fileName);
        configureConnection(*d->db);
        d->def = readDefinition(*d->db, p);
        d->path = p;
        d->exclusive = exclusive;
        std::vector<std::string> cols, marks;
        for (const auto &f : d->def.fields) {
            cols.push_back(quoteId(f.name));
            marks.push_back("?");
        }
        d->columnList = join(cols, ", ");
        d->selectSql = "SELECT " + d->columnList + " FROM data WHERE rowid = ?";
        d->insertSql = "INSERT INTO data (" + d->columnList + ") VALUES (" + join(marks, ", ") + ")";
        size_t n = d->def.fields.size();
        d->cur.assign(n, Value{});
        d->buf.assign(n, Value{});
        d->modified.assign(n, false);
        d->key.assign(n, Value{});
        d->keySet.assign(n, false);
        d->applyIndex();
        d->state = TableState::Browse;
        d->range.reset();
        d->curRowid = 0;
        ++d->moves;
        d->dataVersion = d->readDataVersion();
        d->invalidateRows();
        d->buildWhere();
        d->toFirst();
    } catch (...) {
        d->state = TableState::Inactive;
        d->db.reset();
        d->lock.release();
        throw;
    }
}

void Table::close() {
    if (d->state == TableState::Inactive) return;
    d->state = TableState::Inactive;
    d->invalidateRows();
    d->range.reset();
    d->db.reset();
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
    if (isOpen()) return d->def;
    if (!d->fileDef) {
        std::string dir = resolvePath(normalizePath(d->directory));
        std::string p = tablePath(dir, d->fileName);
        checkTableFile(p);
        Connection db(p, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, d->fileName);
        d->fileDef = readDefinition(db, p);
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

// ---- Navigation ---------------------------------------------------------------------------------

void Table::first() {
    d->readyToMove();
    d->toFirst();
}

void Table::last() {
    d->readyToMove();
    d->toLast();
}

void Table::next() {
    d->readyToMove();
    d->stepOne(1);
}

void Table::prior() {
    d->readyToMove();
    d->stepOne(-1);
}

int Table::moveBy(int n) {
    d->readyToMove();
    int dir = n < 0 ? -1 : 1;
    int moved = 0;
    for (int k = 0; k < std::abs(n); ++k) {
        if (!d->stepOne(dir)) break;
        ++moved;
    }
    return dir * moved;
}

bool Table::eof() const {
    if (!isOpen()) return true;
    d->syncMaster();
    return d->eof;
}

bool Table::bof() const {
    if (!isOpen()) return true;
    d->syncMaster();
    return d->bof;
}

bool Table::isEmpty() const {
    if (!isOpen()) return true;
    d->syncMaster();
    d->syncData();
    if (d->viewEmpty) return true;
    if (d->rowsValid) return d->live == 0;
    return d->firstRowid("", {}, false) == 0;
}

long long Table::recordCount() const {
    d->checkOpen();
    d->syncMaster();
    d->syncData();
    if (d->viewEmpty) return 0;
    if (d->rowsValid) return static_cast<long long>(d->live);
    Statement st(*d->db, "SELECT COUNT(*) FROM data WHERE " + d->where);
    st.bindAll(d->whereBinds);
    st.step();
    return st.int64(0);
}

long long Table::recNo() const {
    d->checkOpen();
    d->syncMaster();
    d->syncData();
    if (d->state == TableState::Insert || d->curRowid == 0) return 0;
    bool crack = false;
    size_t idx = d->currentIndex(crack);
    if (crack) return 0;
    if (d->live == d->rows.size()) return static_cast<long long>(idx) + 1;
    return std::count_if(d->rows.begin(), d->rows.begin() + static_cast<long>(idx) + 1,
                         [](long long r) { return r != 0; });
}

Bookmark Table::bookmark() const { return Bookmark{isOpen() ? d->curRowid : 0}; }

bool Table::bookmarkValid(const Bookmark &b) const {
    if (!isOpen() || !b.valid() || d->viewEmpty) return false;
    return d->firstRowid("rowid = ?", {b.rowid}, false) != 0;
}

void Table::gotoBookmark(const Bookmark &b) {
    d->readyToMove();
    if (!bookmarkValid(b) || !d->loadRecord(b.rowid))
        throw TableError("Il record cercato non è più presente nella tabella " + d->label());
    d->eof = d->bof = false;
}

void Table::refresh() {
    d->checkOpen();
    d->browseMode();
    d->syncMaster();
    d->dataVersion = d->readDataVersion();
    d->invalidateRows();
    if (d->curRowid == 0) {
        d->toFirst();
        return;
    }
    if (d->loadRecord(d->curRowid)) return;
    // The record is gone: stand on the one that followed it (or, at the end, on the one before).
    long long r = d->neighbour(true);
    if (!r) r = d->neighbour(false);
    if (!r || !d->loadRecord(r)) d->clearCurrent();
    d->eof = d->bof = d->curRowid == 0;
}

// ---- Editing ------------------------------------------------------------------------------------

void Table::append() {
    d->checkOpen();
    d->browseMode();
    d->syncMaster();
    size_t n = d->def.fields.size();
    d->buf.assign(n, Value{});
    d->modified.assign(n, false);
    d->anyModified = false;
    // A detail record belongs to the master's current record.
    if (auto vals = d->masterValues())
        for (size_t i = 0; i < d->detailFields.size(); ++i)
            d->buf[static_cast<size_t>(d->fieldIndex(d->detailFields[i]))] = (*vals)[i];
    d->state = TableState::Insert;
}

void Table::insert() { append(); }

void Table::edit() {
    d->checkOpen();
    if (d->state == TableState::Edit || d->state == TableState::Insert) return;
    d->browseMode();
    d->syncMaster();
    d->syncData();
    if (d->curRowid == 0) {
        append();
        return;
    }
    if (!d->loadRecord(d->curRowid))
        throw TableError("Il record è stato cancellato da un altro utente nella tabella " + d->label());
    d->buf = d->cur;
    d->modified.assign(d->def.fields.size(), false);
    d->anyModified = false;
    d->state = TableState::Edit;
}

void Table::post() {
    d->checkOpen();
    if (d->state == TableState::SetKey) {
        d->state = TableState::Browse;
        return;
    }
    if (d->state != TableState::Edit && d->state != TableState::Insert)
        throw TableError("La tabella " + d->label() + " non è in inserimento o modifica");
    d->validateBuffer();
    bool inserting = d->state == TableState::Insert;
    long long rowid = inserting ? 0 : d->curRowid;
    std::vector<Value> oldKey = d->currentKeyValues();
    const auto &fields = d->def.fields;
    std::vector<size_t> changed;
    {
        WriteTransaction tx(*d->db);
        d->checkUnique(rowid, true);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].type != FieldType::AutoInc || !inserting || !isNull(d->buf[i])) continue;
            Statement st(*d->db, "SELECT last FROM autoinc WHERE field = ?");
            st.bind(1, fields[i].name);
            d->buf[i] = (st.step() ? st.int64(0) : 0) + 1;
        }
        try {
            if (inserting) {
                Statement st(*d->db, d->insertSql);
                st.bindAll(d->buf);
                st.done();
                rowid = sqlite3_last_insert_rowid(d->db->handle());
                for (size_t i = 0; i < fields.size(); ++i) changed.push_back(i);
            } else {
                std::vector<std::string> sets;
                std::vector<Value> binds;
                for (size_t i = 0; i < fields.size(); ++i) {
                    if (!d->modified[i]) continue;
                    changed.push_back(i);
                    sets.push_back(quoteId(fields[i].name) + " = ?");
                    binds.push_back(d->buf[i]);
                }
                if (!sets.empty()) {
                    binds.push_back(rowid);
                    Statement st(*d->db, "UPDATE data SET " + join(sets, ", ") + " WHERE rowid = ?");
                    st.bindAll(binds);
                    st.done();
                    if (sqlite3_changes(d->db->handle()) == 0)
                        throw TableError("Il record è stato cancellato da un altro utente nella tabella " + d->label());
                }
            }
        } catch (const SqlError &e) {
            if (e.code == SQLITE_CONSTRAINT_UNIQUE || e.code == SQLITE_CONSTRAINT_PRIMARYKEY) {
                d->checkUnique(inserting ? 0 : d->curRowid, false);
                throw TableError("Violazione di chiave nella tabella " + d->label());
            }
            throw;
        }
        for (size_t i : changed) {
            if (fields[i].type != FieldType::AutoInc || isNull(d->buf[i])) continue;
            Statement st(*d->db, "INSERT INTO autoinc (field, last) VALUES (?, ?) "
                                 "ON CONFLICT(field) DO UPDATE SET last = max(last, excluded.last)");
            st.bind(1, fields[i].name);
            st.bind(2, d->buf[i]);
            st.done();
        }
        tx.commit();
    }
    // The cached order stays right unless the record may have moved in it or left the view.
    bool moved = inserting;
    for (size_t i : changed) {
        for (const auto &c : d->order) moved = moved || c.field == static_cast<int>(i);
        for (const auto &name : d->detailFields) moved = moved || findField(d->def, name) == static_cast<int>(i);
    }
    d->state = TableState::Browse;
    if (moved) d->invalidateRows();
    d->setCurrent(rowid);
    d->eof = d->bof = false;
    // An edit that took the record out of the range or the master's records: it stays in hand, and the
    // next move goes on from where it stood, so that "edit, post, next" walks the whole range.
    if (moved && !inserting && !d->viewEmpty && d->firstRowid("rowid = ?", {rowid}, false) == 0)
        d->anchor = oldKey;
}

void Table::cancel() {
    if (d->state == TableState::Edit || d->state == TableState::Insert || d->state == TableState::SetKey)
        d->state = TableState::Browse;
}

void Table::deleteRecord() {
    d->checkOpen();
    if (d->state == TableState::Insert) {
        cancel();
        return;
    }
    if (d->state != TableState::Browse) cancel();
    d->syncMaster();
    d->syncData();
    if (d->curRowid == 0) throw TableError("Operazione non possibile: la tabella " + d->label() + " è vuota");
    long long gone = d->curRowid;
    std::optional<size_t> idx;
    if (d->rowsValid) {
        bool crack = false;
        size_t i = d->currentIndex(crack);
        if (!crack) idx = i;
    }
    // Neighbours by key, for when the cached order is not there to tell them.
    long long after = idx ? 0 : d->neighbour(true);
    long long before = idx || after ? 0 : d->neighbour(false);
    {
        Statement st(*d->db, "DELETE FROM data WHERE rowid = ?");
        st.bind(1, gone);
        st.done();
    }
    if (idx) {
        d->rows[*idx] = 0;
        --d->live;
        if (d->rowIndexValid) d->rowIndex.erase(gone);
        if (!d->stepTo(static_cast<long long>(*idx) + 1, 1) && !d->stepTo(static_cast<long long>(*idx) - 1, -1))
            d->clearCurrent();
    } else {
        d->invalidateRows();
        long long r = after ? after : before;
        if (!r || !d->loadRecord(r)) d->clearCurrent();
    }
    d->eof = d->bof = d->curRowid == 0;
}

// ---- Keys, ranges, locate -----------------------------------------------------------------------

void Table::setKey() {
    d->checkOpen();
    d->browseMode();
    d->key.assign(d->def.fields.size(), Value{});
    d->keySet.assign(d->def.fields.size(), false);
    d->state = TableState::SetKey;
}

void Table::editKey() {
    d->checkOpen();
    d->browseMode();
    d->state = TableState::SetKey;
}

bool Table::gotoKey() {
    d->readyToMove();
    return d->seekEqual(d->keyBufferValues());
}

void Table::gotoNearest() {
    d->readyToMove();
    d->seekNearest(d->keyBufferValues());
}

bool Table::findKey(const std::vector<Value> &values) {
    d->readyToMove();
    return d->seekEqual(d->coerceKey(values, "la ricerca"));
}

void Table::findNearest(const std::vector<Value> &values) {
    d->readyToMove();
    d->seekNearest(d->coerceKey(values, "la ricerca"));
}

void Table::setRange(const std::vector<Value> &start, const std::vector<Value> &end) {
    d->checkOpen();
    d->browseMode();
    Impl::Range r{d->coerceKey(start, "l'intervallo"), d->coerceKey(end, "l'intervallo")};
    d->range = r;
    d->buildWhere();
    d->invalidateRows();
    d->toFirst();
}

void Table::cancelRange() {
    if (!isOpen()) return;
    d->browseMode();
    d->range.reset();
    d->buildWhere();
    d->invalidateRows();
    d->toFirst();
}

bool Table::locate(const std::string &field, const Value &value) {
    return locate(std::vector<std::string>{field}, std::vector<Value>{value});
}

bool Table::locate(const std::vector<std::string> &fields, const std::vector<Value> &values) {
    d->readyToMove();
    if (fields.size() != values.size() || fields.empty())
        throw TableError("Ricerca nella tabella " + d->label() + ": i campi e i valori non corrispondono");
    std::vector<std::string> conds;
    std::vector<Value> binds;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef &f = d->def.fields[static_cast<size_t>(d->fieldIndex(fields[i]))];
        Value v = coerce(values[i], f);
        if (isNull(v)) {
            conds.push_back(quoteId(f.name) + " IS NULL");
        } else {
            conds.push_back(columnExpr(f, false) + " = ?");
            binds.push_back(v);
        }
    }
    if (!d->loadFirst(join(conds, " AND "), binds, false)) return false;
    d->eof = d->bof = false;
    return true;
}

void Table::setMasterLink(Table *master, const std::vector<std::string> &masterFields,
                          const std::vector<std::string> &detailFields) {
    if (master && (masterFields.empty() || masterFields.size() != detailFields.size() || master == this))
        throw TableError("Collegamento non valido tra la tabella " + d->label() + " e la sua tabella principale");
    if (isOpen()) d->browseMode();
    d->master = master;
    d->masterFields = master ? masterFields : std::vector<std::string>{};
    d->detailFields = master ? detailFields : std::vector<std::string>{};
    if (!isOpen()) return;
    for (const auto &name : d->detailFields) d->fieldIndex(name);
    d->buildWhere();
    d->invalidateRows();
    d->toFirst();
}

void Table::copyView(const Table &other) {
    d->checkOpen();
    if (other.d->indexFieldNames.empty()) setIndexName(other.d->indexName);
    else setIndexFieldNames(other.d->indexFieldNames);
    setMasterLink(other.d->master, other.d->masterFields, other.d->detailFields);
    if (other.d->range) setRange(other.d->range->start, other.d->range->end);
    else cancelRange();
}

// ---- Field --------------------------------------------------------------------------------------

const std::string &Field::name() const { return m_table->definition().fields[static_cast<size_t>(m_index)].name; }
FieldType Field::type() const { return m_table->definition().fields[static_cast<size_t>(m_index)].type; }
int Field::size() const { return m_table->definition().fields[static_cast<size_t>(m_index)].size; }

bool Field::isNull() const { return std::holds_alternative<std::monostate>(m_table->d->readField(m_index)); }
Value Field::value() const { return m_table->d->readField(m_index); }

std::string Field::asString() const { return formatValue(m_table->d->readField(m_index), type()); }

long long Field::asInteger() const {
    const Value &v = m_table->d->readField(m_index);
    return toInteger(v, m_table->d->def.fields[static_cast<size_t>(m_index)]);
}

double Field::asFloat() const {
    const Value &v = m_table->d->readField(m_index);
    return toFloat(v, m_table->d->def.fields[static_cast<size_t>(m_index)]);
}

Date Field::asDate() const {
    const Value &v = m_table->d->readField(m_index);
    return toDate(v, m_table->d->def.fields[static_cast<size_t>(m_index)]);
}

bool Field::asBoolean() const {
    const Value &v = m_table->d->readField(m_index);
    if (std::holds_alternative<std::monostate>(v)) return false;
    return toBoolean(v, m_table->d->def.fields[static_cast<size_t>(m_index)]);
}

void Field::setValue(const Value &v) { m_table->d->writeField(m_index, v); }
void Field::setString(const std::string &v) { setValue(v); }
void Field::setInteger(long long v) { setValue(v); }
void Field::setFloat(double v) { setValue(v); }
void Field::setDate(const Date &v) { setValue(v); }

void Field::setBoolean(bool v) {
    if (isStringType(type()))
        setValue(std::string(v ? "True" : "False"));
    else
        setValue(static_cast<long long>(v));
}

void Field::clear() { setValue(Value{}); }

} // namespace bpx::tables
