// Transactions on one table file: the cursor's own connection holds BEGIN IMMEDIATE until the commit,
// and each post inside becomes a savepoint of it (see WriteTransaction).
#include "platform/tables/TableTransaction.h"

#include "platform/tables/TableImpl.h"

namespace bpx::tables {

using namespace detail;

void Table::Impl::endTransaction() {
    if (!transaction) return;
    transaction->detach();
    transaction = nullptr;
}

// What was read ahead, counted or held in hand may come from writes that are gone now.
void Table::Impl::afterRollback() {
    if (state == TableState::Edit || state == TableState::Insert || state == TableState::SetKey)
        state = TableState::Browse;
    anchor.reset();
    db->undone();
    ownWrite();
    reload();
}

TableTransaction::TableTransaction(Table &table) : m_table(&table) {
    Table::Impl &d = *table.d;
    d.checkOpen();
    if (d.transaction)
        throw TableError("Una transazione è già in corso sulla tabella " + d.label());
    if (!sqlite3_get_autocommit(d.db->handle()))
        throw TableError("Impossibile iniziare una transazione sulla tabella " + d.label() +
                         ": un'altra operazione è in corso");
    d.db->exec("BEGIN IMMEDIATE");
    d.transaction = this;
}

TableTransaction::~TableTransaction() {
    try {
        rollback();
    } catch (...) {
    }
}

void TableTransaction::commit() {
    if (!m_table)
        throw TableError("Transazione già conclusa: le modifiche non sono state registrate");
    Table::Impl &d = *m_table->d;
    // An edit still in the buffer belongs to the transaction, as it would to a move.
    try {
        if (d.state == TableState::Edit || d.state == TableState::Insert) d.browseMode();
    } catch (const Error &) {
        rollback();
        throw;
    }
    // The engine ends a transaction by itself on some errors (a full disk, a damaged file): then none
    // of it is there to commit.
    if (sqlite3_get_autocommit(d.db->handle())) {
        d.endTransaction();
        d.afterRollback();
        throw TableError("Transazione sulla tabella " + d.label() +
                         " annullata da un errore precedente: le modifiche non sono state registrate");
    }
    m_marked = false;
    try {
        d.db->exec("COMMIT");
    } catch (const TableError &) {
        rollback();
        throw;
    }
    d.endTransaction();
}

void TableTransaction::rollback() {
    m_marked = false;
    if (!m_table) return;
    Table::Impl &d = *m_table->d;
    d.endTransaction();
    if (!sqlite3_get_autocommit(d.db->handle())) sqlite3_exec(d.db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    d.afterRollback();
}

// The mark is a savepoint of its own name, apart from the one each post takes inside the transaction.
void TableTransaction::mark() {
    if (m_marked) releaseMark();
    if (!m_table) throw TableError("Transazione già conclusa: impossibile fissare un punto di ripristino");
    Table::Impl &d = *m_table->d;
    if (d.state == TableState::Edit || d.state == TableState::Insert) d.browseMode();
    Statement(*d.db, "SAVEPOINT bpx_mark").done();
    m_marked = true;
}

void TableTransaction::releaseMark() {
    if (!m_marked) return;
    m_marked = false;
    if (!m_table) return;
    Table::Impl &d = *m_table->d;
    if (sqlite3_get_autocommit(d.db->handle())) return;   // ended by an error: commit() will say so
    Statement(*d.db, "RELEASE bpx_mark").done();
}

void TableTransaction::rollbackToMark() {
    if (!m_marked) throw TableError("Nessun punto di ripristino nella transazione");
    m_marked = false;
    if (!m_table) throw TableError("Transazione già conclusa: impossibile tornare al punto di ripristino");
    Table::Impl &d = *m_table->d;
    // An edit still in the buffer is dropped with what came after the mark.
    if (d.state == TableState::Edit || d.state == TableState::Insert) d.state = TableState::Browse;
    if (sqlite3_get_autocommit(d.db->handle()) ||
        sqlite3_exec(d.db->handle(), "ROLLBACK TO bpx_mark; RELEASE bpx_mark", nullptr, nullptr, nullptr) != SQLITE_OK) {
        rollback();
        throw TableError("Transazione sulla tabella " + d.label() +
                         " annullata: impossibile tornare al punto di ripristino");
    }
    d.afterRollback();
}

} // namespace bpx::tables
