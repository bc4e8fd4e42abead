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
    try {
        d.db->exec("COMMIT");
    } catch (const TableError &) {
        rollback();
        throw;
    }
    d.endTransaction();
}

void TableTransaction::rollback() {
    if (!m_table) return;
    Table::Impl &d = *m_table->d;
    d.endTransaction();
    if (!sqlite3_get_autocommit(d.db->handle())) sqlite3_exec(d.db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    d.afterRollback();
}

} // namespace bpx::tables
