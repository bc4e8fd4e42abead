// The navigational cursor over one table: order of the current index, moves, record buffers, key
// searches, ranges, locate, master-detail link and the editing cycle. A move seeks the record after (or
// before) the current one's key in the index, reading a few more ahead; what was read ahead is trusted
// only while SQLite's data_version says that no other connection committed, so what anyone posted is
// seen at the next move.
#include "platform/tables/TableImpl.h"

#include "common/Paths.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace bpx::tables {

using namespace detail;

namespace {

bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

// Two kinds of values meet the file. A position (the key of a record read, see Row::stored) is
// exact: NULL and '' are two places in the index, NULL first. A value given by the program (a key
// searched, a range bound, a master's field) is the cursor's: its empty value stands for a field
// left empty, which the library stores as NULL and the host and other programs as ''; it meets both.

// "expr = ?" with the value bound, or "expr IS NULL" for NULL (which "=" would never meet): exact.
std::string equalTo(const std::string &expr, const Value &v, std::vector<Value> &binds) {
    if (isNull(v)) return expr + " IS NULL";
    binds.push_back(v);
    return expr + " = ?";
}

std::string emptyField(const std::string &expr) { return "(" + expr + " IS NULL OR " + expr + " = '')"; }
std::string filledField(const std::string &expr) { return "(" + expr + " IS NOT NULL AND " + expr + " <> '')"; }

// The same test for a value of the cursor: the empty value meets NULL and ''.
std::string equalKey(const std::string &expr, const Value &v, std::vector<Value> &binds) {
    if (isNull(v)) return emptyField(expr);
    binds.push_back(v);
    return expr + " = ?";
}

// Condition for the records that come after (or before) the given leading key values (the cursor's: an
// empty one is NULL or '') in the order of the columns, the way the index orders them: empty values
// first, each column upwards or downwards.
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
        if (null) return emptyField(c.expr);
        binds.push_back(v);
        return "(" + c.expr + " <= ? OR " + c.expr + " IS NULL)";
    }
    std::string beyond;
    if (up) {
        if (null) {
            beyond = filledField(c.expr);
        } else {
            beyond = c.expr + " > ?";
            binds.push_back(v);
        }
    } else if (!null) {
        beyond = "(" + c.expr + " < ? OR " + c.expr + " IS NULL)";
        binds.push_back(v);
    }
    if (rest == "0") return beyond.empty() ? "0" : beyond;
    std::string same = equalKey(c.expr, v, binds);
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
    indexed = true;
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
        indexed = found;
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
    anchor.reset();   // kept in the old order's fields
    buildWhere();
    forgetPositions();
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
                parts.push_back(equalKey(quoteId(def.fields[fieldIndex(detailFields[i])].name), linkValues[i],
                                         whereBinds));
        }
    }
    if (range) {
        const auto &start = range->start, &end = range->end;
        // Leading fields with the same bound at both ends become equalities, which an index serves best.
        size_t p = 0;
        while (p < start.size() && p < end.size() && sameValue(start[p], end[p])) {
            parts.push_back(equalKey(order[p].expr, start[p], whereBinds));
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
    forgetPositions();
    state = TableState::Browse;
    toFirst();
}

long long Table::Impl::readDataVersion() {
    Statement st(*db, "PRAGMA data_version");
    st.step();
    return st.int64(0);
}

// Another connection committed: what was read ahead and counted may be stale, and the record in hand is
// read again (at once, or for a move only when the move needs it: a move goes on from the key it had).
// A record deleted or moved out of the view meanwhile keeps its last values, so that the next move knows
// where it stood.
void Table::Impl::syncData(bool forMove) {
    if (state == TableState::Inactive) return;
    // A cursor beside this one may have written through the shared connection.
    const unsigned long long changes = db->changes();
    const bool beside = changes != changesSeen;
    if (!beside && !commits.mayHaveChanged()) return;
    changesSeen = changes;
    commits.remember();   // before reading, so that a commit from now on shows next time
    long long v = readDataVersion();
    if (v == dataVersion && !beside) return;
    dataVersion = v;
    forgetPositions();
    if (state != TableState::Browse || !curRowid) return;
    if (forMove)
        curStale = true;
    else
        rereadCurrent();
}

void Table::Impl::rereadCurrent() {
    curStale = false;
    std::vector<Value> binds = whereBinds;
    binds.push_back(curRowid);
    Statement st(*db, rowSelect() + " AND rowid = ?");
    st.bindAll(binds);
    if (st.step()) {
        readValues(st, 1, cur, curStored);
        curInView = true;
    } else {
        curInView = false;
    }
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
void Table::Impl::readyToMove(bool stepping) {
    checkOpen();
    browseMode();
    syncMaster();
    syncData(stepping);
}

// Whether a step in direction dir must read the file: not while records read ahead are at hand and
// nobody can have committed since.
bool Table::Impl::mustRead(int dir) const {
    return commits.mayHaveChanged() || db->changes() != changesSeen || aheadDir != dir || ahead.empty() ||
           master != nullptr;
}

// After a write, or a change of order or view: nothing read ahead or counted holds any more.
void Table::Impl::forgetPositions() {
    dropAhead();
    ordinal.reset();
    count.reset();
}

void Table::Impl::dropAhead() {
    ahead.clear();
    aheadDir = 0;
    aheadToEnd = false;
    batch = 0;
}

std::string Table::Impl::rowSelect() const { return "SELECT rowid, " + columnList + " FROM data WHERE " + where; }

void Table::Impl::readValues(const Statement &st, int first, std::vector<Value> &values,
                             std::vector<std::pair<int, Value>> &stored) const {
    values.resize(def.fields.size());
    stored.clear();
    for (size_t i = 0; i < def.fields.size(); ++i) {
        int col = first + static_cast<int>(i);
        values[i] = st.column(col, def.fields[i].type);
        if (!st.storedAs(col, values[i])) stored.emplace_back(static_cast<int>(i), st.stored(col));
    }
}

Table::Impl::Row Table::Impl::readRow(const Statement &st) const {
    Row row;
    row.rowid = st.int64(0);
    readValues(st, 1, row.values, row.stored);
    return row;
}

void Table::Impl::setCurrentRow(Row &&row) {
    if (row.rowid != curRowid) {
        curRowid = row.rowid;
        anchor.reset();
        ++moves;
    }
    cur = std::move(row.values);
    curStored = std::move(row.stored);
    curInView = true;
    curStale = false;
}

bool Table::Impl::loadRecord(long long rowid) {
    Statement st(*db, selectSql);
    st.bind(1, rowid);
    if (!st.step()) return false;
    if (rowid != curRowid) {
        curRowid = rowid;
        anchor.reset();
        ++moves;
        dropAhead();
        ordinal.reset();
    }
    readValues(st, 0, cur, curStored);
    curInView = true;
    curStale = false;
    return true;
}

// A jump (key search, bookmark, locate): the cursor lands on a record whose place is not known.
void Table::Impl::setCurrent(long long rowid) {
    dropAhead();
    ordinal.reset();
    if (!loadRecord(rowid)) clearCurrent();
}

void Table::Impl::clearCurrent() {
    if (curRowid) ++moves;
    curRowid = 0;
    cur.assign(def.fields.size(), Value{});
    curStored.clear();
    curInView = false;
    curStale = false;
    anchor.reset();
    dropAhead();
    ordinal.reset();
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
    takeChanges();
    dropAhead();
    ordinal.reset();
    if (viewEmpty) return false;
    std::string sql = rowSelect();
    if (!extraWhere.empty()) sql += " AND " + extraWhere;
    sql += " ORDER BY " + (reverse ? reverseOrderBy : orderBy) + " LIMIT 1";
    Statement st(*db, sql);
    st.bindAll(whereBinds);
    st.bindAll(extraBinds, static_cast<int>(whereBinds.size()) + 1);
    if (!st.step()) return false;
    setCurrentRow(readRow(st));
    return true;
}

// Reads up to limit records of the view that come after (dir 1) or before (dir -1) a position (the
// index fields' values followed by the rowid), in the order of travel, appending them to out. Each
// statement is one range of the index: the records with the same key and a rowid beyond, then those
// with the same leading fields and the next field beyond, level by level up to the first field. Empty
// values sort first, as SQLite's indexes keep them. True when the end of the view was reached.
bool Table::Impl::readBeyond(const std::vector<Value> &pos, int dir, size_t limit, std::deque<Row> &out) {
    if (viewEmpty) return true;
    const bool after = dir > 0;
    const size_t n = order.size();
    const std::string &orderText = after ? orderBy : reverseOrderBy;
    auto run = [&](const std::string &cond, const std::vector<Value> &binds) {
        Statement st(*db, rowSelect() + " AND " + cond + " ORDER BY " + orderText + " LIMIT ?");
        st.bindAll(whereBinds);
        st.bindAll(binds, static_cast<int>(whereBinds.size()) + 1);
        st.bind(static_cast<int>(whereBinds.size() + binds.size()) + 1, static_cast<long long>(limit - out.size()));
        while (st.step()) out.push_back(readRow(st));
        return out.size() >= limit;
    };
    // Records of the same key never share a rowid: with a unique order that level is empty.
    std::vector<std::string> prefix;
    std::vector<Value> prefixBinds;
    for (size_t i = 0; i < n; ++i) prefix.push_back(equalTo(order[i].expr, pos[i], prefixBinds));
    {
        std::vector<Value> binds = prefixBinds;
        binds.push_back(pos[n]);
        std::string cond = join(prefix, " AND ");
        cond += std::string(cond.empty() ? "" : " AND ") + (after ? "rowid > ?" : "rowid < ?");
        if (run(cond, binds)) return false;
    }
    for (size_t level = n; level-- > 0;) {
        prefix.pop_back();
        prefixBinds.clear();
        for (size_t i = 0; i < level; ++i) equalTo(order[i].expr, pos[i], prefixBinds);
        const OrderColumn &c = order[level];
        const Value &v = pos[level];
        const bool up = after != c.desc;   // the column's value grows in the direction of travel
        std::vector<std::pair<std::string, bool>> beyond;   // condition, binds v
        if (up)
            beyond.push_back(isNull(v) ? std::make_pair(c.expr + " IS NOT NULL", false)
                                       : std::make_pair(c.expr + " > ?", true));
        else if (!isNull(v))
            beyond = {{c.expr + " < ?", true}, {c.expr + " IS NULL", false}};
        for (const auto &[test, bindsValue] : beyond) {
            std::vector<Value> binds = prefixBinds;
            if (bindsValue) binds.push_back(v);
            std::string cond = join(prefix, " AND ");
            cond += (cond.empty() ? "" : " AND ") + test;
            if (run(cond, binds)) return false;
        }
    }
    return true;
}

void Table::Impl::toFirst() {
    takeChanges();
    dropAhead();
    ordinal.reset();
    if (!viewEmpty) {
        std::deque<Row> rows;
        batch = 16;
        Statement st(*db, rowSelect() + " ORDER BY " + orderBy + " LIMIT ?");
        st.bindAll(whereBinds);
        st.bind(static_cast<int>(whereBinds.size()) + 1, static_cast<long long>(batch));
        while (st.step()) rows.push_back(readRow(st));
        if (!rows.empty()) {
            aheadToEnd = rows.size() < batch;
            setCurrentRow(std::move(rows.front()));
            rows.pop_front();
            ahead = std::move(rows);
            aheadDir = 1;
            ordinal = 1;
        }
    }
    if (ordinal != 1) clearCurrent();
    bof = true;
    eof = curRowid == 0;
}

void Table::Impl::toLast() {
    if (!loadFirst("", {}, true)) clearCurrent();
    if (curRowid && count) ordinal = count;
    eof = true;
    bof = curRowid == 0;
}

// The position moves go on from: the current record's key, or where a record this cursor moved out of
// the view stood.
std::vector<Value> Table::Impl::position() const { return anchor ? *anchor : currentKeyValues(); }

bool Table::Impl::stepOne(int dir) {
    if (curRowid == 0) {
        eof = bof = true;
        return false;
    }
    if (aheadDir != dir) {
        dropAhead();
        aheadDir = dir;
    }
    if (ahead.empty() && !aheadToEnd) {
        // Reading ahead grows while the cursor keeps going the same way; an order no index serves is
        // sorted by SQLite at each read, so it reads much further at once.
        size_t cap = indexed ? 256 : 65536;
        batch = batch == 0 ? 1 : std::min(cap, batch * 4);
        aheadToEnd = readBeyond(position(), dir, batch, ahead);
    }
    if (!ahead.empty()) {
        bool wasInView = curInView && !anchor && !curStale;
        setCurrentRow(std::move(ahead.front()));
        ahead.pop_front();
        if (ordinal && wasInView) *ordinal += dir;
        else ordinal.reset();
        eof = bof = false;
        return true;
    }
    // Nothing beyond. A cursor whose record left the view lands on the last (or first) record of it.
    if (curStale) rereadCurrent();
    bool lost = !curInView || anchor;
    if (dir > 0) {
        if (lost) toLast();
        eof = true;
    } else {
        if (lost) toFirst();
        bof = true;
    }
    if (curRowid == 0) eof = bof = true;
    return false;
}

// Exact: the key as the index holds it, so that a move goes on right after the record and never meets
// it again (a '' read as empty and sought as NULL would come once more after the NULLs).
std::vector<Value> Table::Impl::currentKeyValues() const {
    std::vector<Value> vals;
    for (const auto &c : order) {
        const Value *v = &cur[static_cast<size_t>(c.field)];
        for (const auto &[field, value] : curStored)
            if (field == c.field) v = &value;
        vals.push_back(*v);
    }
    vals.push_back(curRowid);
    return vals;
}

// The record right after (or before) the current position in the view, found by its key values.
long long Table::Impl::neighbour(bool after) {
    std::deque<Row> rows;
    readBeyond(position(), after ? 1 : -1, 1, rows);
    return rows.empty() ? 0 : rows.front().rowid;
}

// Records of the view before a position: the sum of the same index ranges a backward move reads.
long long Table::Impl::countBefore(const std::vector<Value> &pos) {
    if (viewEmpty) return 0;
    const size_t n = order.size();
    long long total = 0;
    auto add = [&](const std::string &cond, const std::vector<Value> &binds) {
        Statement st(*db, "SELECT count(*) FROM data WHERE " + where + " AND " + cond);
        st.bindAll(whereBinds);
        st.bindAll(binds, static_cast<int>(whereBinds.size()) + 1);
        st.step();
        total += st.int64(0);
    };
    std::vector<std::string> prefix;
    std::vector<Value> prefixBinds;
    for (size_t i = 0; i < n; ++i) prefix.push_back(equalTo(order[i].expr, pos[i], prefixBinds));
    {
        std::vector<Value> binds = prefixBinds;
        binds.push_back(pos[n]);
        std::string cond = join(prefix, " AND ");
        add(cond + (cond.empty() ? "" : " AND ") + "rowid < ?", binds);
    }
    for (size_t level = n; level-- > 0;) {
        prefix.pop_back();
        prefixBinds.clear();
        for (size_t i = 0; i < level; ++i) equalTo(order[i].expr, pos[i], prefixBinds);
        const OrderColumn &c = order[level];
        const Value &v = pos[level];
        std::string cond = join(prefix, " AND ");
        if (!cond.empty()) cond += " AND ";
        std::vector<Value> binds = prefixBinds;
        if (!c.desc) {
            if (isNull(v)) continue;
            binds.push_back(v);
            add(cond + "(" + c.expr + " < ? OR " + c.expr + " IS NULL)", binds);
        } else {
            if (isNull(v)) {
                add(cond + c.expr + " IS NOT NULL", binds);
            } else {
                binds.push_back(v);
                add(cond + c.expr + " > ?", binds);
            }
        }
    }
    return total;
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
    for (size_t i = 0; i < values.size(); ++i) conds.push_back(equalKey(order[i].expr, values[i], binds));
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
                conds.push_back(emptyField(quoteId(f.name)));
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

namespace {

// The state of every live cursor by its cursor, for the engine's pieces that Table.h does not show (a
// transaction on a cursor's file). Cursors live on one thread, but forks and tests may make others.
std::mutex g_cursorsLock;
std::unordered_map<const Table *, Table::Impl *> g_cursors;

} // namespace

namespace detail {

Table::Impl &stateOf(Table &table) {
    std::lock_guard lock(g_cursorsLock);
    return *g_cursors.at(&table);
}

} // namespace detail

Table::Table() : d(std::make_unique<Impl>(this)) {
    std::lock_guard lock(g_cursorsLock);
    g_cursors[this] = d.get();
}

Table::Table(std::string directory, std::string fileName) : Table() {
    setDirectory(directory);
    setFileName(fileName);
}

Table::~Table() {
    try {
        close();
    } catch (...) {
    }
    std::lock_guard lock(g_cursorsLock);
    g_cursors.erase(this);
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
        d->state = TableState::Inactive;
        d->commits.stop();
        d->db.reset();
        d->opened.reset();
        d->lock.release();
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
        d->state = TableState::Inactive;
        d->commits.stop();
        d->db.reset();
        d->opened.reset();
        d->lock.release();
        throw;
    }
}

void Table::Impl::setUp(const std::string &p, bool exclusiveOpen) {
    path = p;
    exclusive = exclusiveOpen;
    std::vector<std::string> cols, marks;
    for (const auto &f : def.fields) {
        cols.push_back(quoteId(f.name));
        marks.push_back("?");
    }
    columnList = join(cols, ", ");
    selectSql = "SELECT " + columnList + " FROM data WHERE rowid = ?";
    insertSql = "INSERT INTO data (" + columnList + ") VALUES (" + join(marks, ", ") + ")";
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
    d->checkOpen();
    d->browseMode();
    ReadTransaction reads(*d->db, d->mustRead(1));
    d->readyToMove(true);
    d->stepOne(1);
}

void Table::prior() {
    d->checkOpen();
    d->browseMode();
    ReadTransaction reads(*d->db, d->mustRead(-1));
    d->readyToMove(true);
    d->stepOne(-1);
}

int Table::moveBy(int n) {
    d->checkOpen();
    d->browseMode();
    ReadTransaction reads(*d->db, true);
    d->readyToMove(true);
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
    if (d->count) return *d->count == 0;
    return d->firstRowid("", {}, false) == 0;
}

long long Table::recordCount() const {
    d->checkOpen();
    d->syncMaster();
    d->syncData();
    if (d->viewEmpty) return 0;
    if (!d->count) {
        Statement st(*d->db, "SELECT COUNT(*) FROM data WHERE " + d->where);
        st.bindAll(d->whereBinds);
        st.step();
        d->count = st.int64(0);
    }
    return *d->count;
}

// Counted on demand (and kept while the cursor steps and nobody writes): moves never pay for it.
long long Table::recNo() const {
    d->checkOpen();
    d->syncMaster();
    d->syncData();
    if (d->state == TableState::Insert || d->curRowid == 0 || !d->curInView || d->anchor) return 0;
    if (!d->ordinal) d->ordinal = d->countBefore(d->currentKeyValues()) + 1;
    return *d->ordinal;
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
    d->forgetPositions();
    if (d->curRowid == 0) {
        d->toFirst();
        return;
    }
    if (d->loadRecord(d->curRowid)) {
        d->curInView = d->firstRowid("rowid = ?", {d->curRowid}, false) != 0;
        return;
    }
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
    // The cursor follows the record to its new place; if the edit took it out of the range or the
    // master's records, it stays in hand and the next move goes on from where it stood, so that "edit,
    // post, next" walks the whole range.
    bool moved = inserting;
    for (size_t i : changed) {
        for (const auto &c : d->order) moved = moved || c.field == static_cast<int>(i);
        for (const auto &name : d->detailFields) moved = moved || findField(d->def, name) == static_cast<int>(i);
    }
    d->state = TableState::Browse;
    d->forgetPositions();
    d->ownWrite();
    d->setCurrent(rowid);
    d->eof = d->bof = false;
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
    {
        Statement st(*d->db, "DELETE FROM data WHERE rowid = ?");
        st.bind(1, gone);
        st.done();
    }
    // The cursor goes on to the record that followed, by the deleted one's key (or back to the one
    // before it at the end).
    d->forgetPositions();
    d->ownWrite();
    d->curInView = false;
    long long r = d->neighbour(true);
    if (!r) r = d->neighbour(false);
    if (!r || !d->loadRecord(r)) d->clearCurrent();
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
    d->forgetPositions();
    d->toFirst();
}

void Table::cancelRange() {
    if (!isOpen()) return;
    d->browseMode();
    d->range.reset();
    d->buildWhere();
    d->forgetPositions();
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
            conds.push_back(emptyField(quoteId(f.name)));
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
    d->forgetPositions();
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
