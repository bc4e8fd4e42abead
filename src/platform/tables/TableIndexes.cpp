// The current index and what is found through it: the order of the cursor (an index by name or by its
// fields, with its collation and direction), key searches, ranges, locate, and the condition that keeps
// a cursor within its range and its master's records.
#include "platform/tables/TableImpl.h"

#include "common/Text.h"

#include <algorithm>

namespace bpx::tables {

using namespace detail;

namespace {

std::string filledField(const std::string &expr) { return "(" + expr + " IS NOT NULL AND " + expr + " <> '')"; }

// "expr = ?" for a value of the cursor (see the two kinds of values in TableImpl.h): the empty value
// meets NULL and ''.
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

bool startsWithFields(const std::vector<std::string> &index, const std::vector<std::string> &fields) {
    if (fields.size() > index.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (upper(index[i]) != upper(fields[i])) return false;
    return true;
}

} // namespace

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
            if (startsWithFields(ix.fields, fields)) {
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
    orderBy = joinList(up, ", ");
    reverseOrderBy = joinList(down, ", ");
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
    where = parts.empty() ? "1" : joinList(parts, " AND ");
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
    if (!loadFirst(joinList(conds, " AND "), binds, false)) return false;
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
    if (!d->loadFirst(joinList(conds, " AND "), binds, false)) return false;
    d->eof = d->bof = false;
    return true;
}

} // namespace bpx::tables
