// Reading in the order of the current index. A move seeks the record after (or before) the current one's
// key with one index range per statement (a keyset read, never an OFFSET), reading a few more records
// ahead in the direction of travel; what was read ahead is trusted only while nobody can have committed.
// Record numbers are counted over the same index ranges.
#include "platform/tables/TableImpl.h"

#include <algorithm>

namespace bpx::tables {

using namespace detail;

namespace {

// "expr = ?" with the value bound, or "expr IS NULL" for NULL (which "=" would never meet): exact, for
// a position (see the two kinds of values in TableImpl.h).
std::string equalTo(const std::string &expr, const Value &v, std::vector<Value> &binds) {
    if (isNull(v)) return expr + " IS NULL";
    binds.push_back(v);
    return expr + " = ?";
}

// The ranges of the index beyond a position (the index fields' values followed by the rowid) in the
// direction of travel, in the order they are met: the records with the same key and a rowid beyond,
// then those with the same leading fields and the next field beyond, level by level up to the first
// field. Empty values sort first, as SQLite's indexes keep them. Each range goes to visit as a
// condition with its binds; when visit returns true the walk stops, and returns true.
template <class Visit>
bool eachRangeBeyond(const std::vector<OrderColumn> &order, const std::vector<Value> &pos, bool after,
                     Visit &&visit) {
    const size_t n = order.size();
    std::vector<std::string> prefix;
    std::vector<Value> prefixBinds;
    for (size_t i = 0; i < n; ++i) prefix.push_back(equalTo(order[i].expr, pos[i], prefixBinds));
    // Records of the same key never share a rowid: with a unique order this range is empty.
    {
        std::vector<Value> binds = prefixBinds;
        binds.push_back(pos[n]);
        std::string cond = joinList(prefix, " AND ");
        cond += std::string(cond.empty() ? "" : " AND ") + (after ? "rowid > ?" : "rowid < ?");
        if (visit(cond, binds)) return true;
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
            std::string cond = joinList(prefix, " AND ");
            cond += (cond.empty() ? "" : " AND ") + test;
            if (visit(cond, binds)) return true;
        }
    }
    return false;
}

} // namespace

// Whether a step in direction dir must read the file: not while records read ahead are at hand and
// nobody can have committed since.
bool Table::Impl::mustRead(int dir) const {
    return commits.mayHaveChanged() || aheadDir != dir || ahead.empty() || master != nullptr;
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

// Reads up to limit records of the view that come after (dir 1) or before (dir -1) a position, in the
// order of travel, appending them to out: one statement per range of the index. True when the end of
// the view was reached.
bool Table::Impl::readBeyond(const std::vector<Value> &pos, int dir, size_t limit, std::deque<Row> &out) {
    if (viewEmpty) return true;
    const bool after = dir > 0;
    const std::string &orderText = after ? orderBy : reverseOrderBy;
    return !eachRangeBeyond(order, pos, after, [&](const std::string &cond, const std::vector<Value> &binds) {
        Statement st(*db, rowSelect() + " AND " + cond + " ORDER BY " + orderText + " LIMIT ?");
        st.bindAll(whereBinds);
        st.bindAll(binds, static_cast<int>(whereBinds.size()) + 1);
        st.bind(static_cast<int>(whereBinds.size() + binds.size()) + 1, static_cast<long long>(limit - out.size()));
        while (st.step()) out.push_back(readRow(st));
        return out.size() >= limit;
    });
}

void Table::Impl::toFirst() {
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
    long long total = 0;
    eachRangeBeyond(order, pos, false, [&](const std::string &cond, const std::vector<Value> &binds) {
        Statement st(*db, "SELECT count(*) FROM data WHERE " + where + " AND " + cond);
        st.bindAll(whereBinds);
        st.bindAll(binds, static_cast<int>(whereBinds.size()) + 1);
        st.step();
        total += st.int64(0);
        return false;
    });
    return total;
}

} // namespace bpx::tables
