// The navigational cursor over one table: the record in hand, the moves in the order of the current
// index, record numbers and bookmarks, and the master-detail link by which a detail cursor follows its
// master. What anyone else commits is seen at the next move: SQLite's data_version tells when the record
// in hand and what was read ahead must be read again (TableReadAhead.cpp reads the records themselves).
#include "platform/tables/TableImpl.h"

#include <cstdlib>

namespace bpx::tables {

using namespace detail;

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
    d->reload();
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
    if (state == TableState::Inactive || !commits.mayHaveChanged()) return;
    commits.remember();   // before reading, so that a commit from now on shows next time
    long long v = readDataVersion();
    if (v == dataVersion) return;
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

// Sees the file anew: nothing read ahead or counted is trusted, and the record in hand is read again as
// the file holds it now.
void Table::Impl::reload() {
    dataVersion = readDataVersion();
    forgetPositions();
    if (curRowid == 0) {
        toFirst();
        return;
    }
    if (loadRecord(curRowid)) {
        curInView = firstRowid("rowid = ?", {curRowid}, false) != 0;
        return;
    }
    standAfterGone();
}

// The record in hand is gone (deleted here or by someone else, or undone by a rollback): the cursor
// goes on to the record that followed it, by the gone one's key, or at the end back to the one before.
void Table::Impl::standAfterGone() {
    long long r = neighbour(true);
    if (!r) r = neighbour(false);
    if (!r || !loadRecord(r)) clearCurrent();
    eof = bof = curRowid == 0;
}

} // namespace bpx::tables
