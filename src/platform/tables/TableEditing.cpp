// The edit protocol: the record and key buffers that fields read and write, append, edit, post, cancel
// and delete. A post is one write (a savepoint inside a TableTransaction), so a post refused for an
// empty required field, a text too long or a key already there leaves the file as it was.
#include "platform/tables/TableImpl.h"

namespace bpx::tables {

using namespace detail;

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
    std::vector<size_t> changed;
    {
        WriteTransaction tx(*d->db);
        d->checkUnique(rowid, true);
        if (inserting) d->numberAutoIncrements();
        rowid = d->writeBuffer(rowid, changed);
        d->keepAutoIncrements(changed);
        tx.commit();
    }
    d->followPosted(rowid, inserting, changed, oldKey);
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
    d->forgetPositions();
    d->curInView = false;
    d->standAfterGone();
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
        Statement st(*db, "SELECT rowid FROM data WHERE " + joinList(conds, " AND ") + " AND rowid <> ? LIMIT 1");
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
                         joinList(shown, ", "));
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

// A new record's empty auto-increment fields take the next number of their field.
void Table::Impl::numberAutoIncrements() {
    for (size_t i = 0; i < def.fields.size(); ++i) {
        if (def.fields[i].type != FieldType::AutoInc || !isNull(buf[i])) continue;
        Statement st(*db, "SELECT last FROM autoinc WHERE field = ?");
        st.bind(1, def.fields[i].name);
        buf[i] = (st.step() ? st.int64(0) : 0) + 1;
    }
}

// Writes the buffer: a new record with every field, or the fields this edit changed (listed in
// changed). Returns the record's rowid; a key SQLite refused is named in the error.
long long Table::Impl::writeBuffer(long long rowid, std::vector<size_t> &changed) {
    const auto &fields = def.fields;
    bool inserting = state == TableState::Insert;
    try {
        if (inserting) {
            Statement st(*db, insertSql);
            st.bindAll(buf);
            st.done();
            rowid = sqlite3_last_insert_rowid(db->handle());
            for (size_t i = 0; i < fields.size(); ++i) changed.push_back(i);
        } else {
            std::vector<std::string> sets;
            std::vector<Value> binds;
            for (size_t i = 0; i < fields.size(); ++i) {
                if (!modified[i]) continue;
                changed.push_back(i);
                sets.push_back(quoteId(fields[i].name) + " = ?");
                binds.push_back(buf[i]);
            }
            if (!sets.empty()) {
                binds.push_back(rowid);
                Statement st(*db, "UPDATE data SET " + joinList(sets, ", ") + " WHERE rowid = ?");
                st.bindAll(binds);
                st.done();
                if (sqlite3_changes(db->handle()) == 0)
                    throw TableError("Il record è stato cancellato da un altro utente nella tabella " + label());
            }
        }
    } catch (const SqlError &e) {
        if (e.code == SQLITE_CONSTRAINT_UNIQUE || e.code == SQLITE_CONSTRAINT_PRIMARYKEY) {
            checkUnique(inserting ? 0 : curRowid, false);
            throw TableError("Violazione di chiave nella tabella " + label());
        }
        throw;
    }
    return rowid;
}

// The highest number an auto-increment field was given, so that a number is never handed out twice
// (also after the record holding it was deleted).
void Table::Impl::keepAutoIncrements(const std::vector<size_t> &changed) {
    for (size_t i : changed) {
        if (def.fields[i].type != FieldType::AutoInc || isNull(buf[i])) continue;
        Statement st(*db, "INSERT INTO autoinc (field, last) VALUES (?, ?) "
                          "ON CONFLICT(field) DO UPDATE SET last = max(last, excluded.last)");
        st.bind(1, def.fields[i].name);
        st.bind(2, buf[i]);
        st.done();
    }
}

// The cursor follows the record to its new place; if the edit took it out of the range or the master's
// records, it stays in hand and the next move goes on from where it stood (oldKey), so that "edit, post,
// next" walks the whole range.
void Table::Impl::followPosted(long long rowid, bool inserting, const std::vector<size_t> &changed,
                               const std::vector<Value> &oldKey) {
    bool moved = inserting;
    for (size_t i : changed) {
        for (const auto &c : order) moved = moved || c.field == static_cast<int>(i);
        for (const auto &name : detailFields) moved = moved || findField(def, name) == static_cast<int>(i);
    }
    state = TableState::Browse;
    forgetPositions();
    setCurrent(rowid);
    eof = bof = false;
    if (moved && !inserting && !viewEmpty && firstRowid("rowid = ?", {rowid}, false) == 0) anchor = oldKey;
}

} // namespace bpx::tables
