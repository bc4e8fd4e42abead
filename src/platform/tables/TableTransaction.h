// A transaction on one table file: what a cursor writes between the start of the transaction and its
// commit reaches the file all at once or not at all, also when the process dies at any moment (after a
// crash the file holds either the whole commit or none of it). The guard rolls back on every path that
// does not reach commit(): an exception, an early return.
//
//     Table t(dir, "SCADCLI.DB");
//     t.open();
//     TableTransaction tx(t);     // takes the file's write lock, waiting for another writer as a post does
//     ...                         // t.deleteRecord(), t.append() ... t.post(), any number of them
//     tx.commit();                // all of them; a throw before this line leaves the file as it was
//
// - Every write of the transaction goes through this cursor or the cursors opened beside it
//   (Table::openBeside). Another cursor or process that writes the same file waits for the commit (and
//   fails as busy after 10 s): keep transactions short and never wait for the user inside one.
// - The cursor and those beside it read its writes at once; other cursors and processes read what was
//   committed before the transaction until it commits.
// - A mark (mark / rollbackToMark / releaseMark) splits a transaction into parts that can be taken back
//   one by one: rolling back to the mark drops what was written since it and keeps what came before.
// - A post refused inside (key violation, a text too long) undoes only that post, as outside a
//   transaction, and the transaction goes on: the caller decides whether to roll back.
// - A rollback drops an edit in progress and puts the cursor on its record as the file holds it (or on
//   the one that followed a record the transaction had added).
// - Closing or destroying the table rolls back; the guard then holds nothing and commit() fails.
#pragma once
#include "platform/tables/Table.h"

namespace bpx::tables {

class TableTransaction {
public:
    // Starts the transaction on the open table. Throws TableError when the table is not open, is
    // already in a transaction, or the file cannot be locked for writing.
    explicit TableTransaction(Table &table);
    ~TableTransaction();                       // rolls back unless committed
    TableTransaction(const TableTransaction &) = delete;
    TableTransaction &operator=(const TableTransaction &) = delete;

    // Makes every write durable at once. On failure (disk full, the transaction already ended by an
    // error of the engine, the table closed) it throws TableError and nothing of the transaction stays.
    void commit();
    void rollback();                           // nothing of the transaction stays; no-op once ended
    bool active() const { return m_table != nullptr; }

    // One mark at a time: mark() sets it (a mark already set is released first), rollbackToMark() drops
    // the writes since it and releases it, releaseMark() keeps them. Throws TableError when the
    // transaction has ended; after a failed rollback to the mark nothing of the transaction stays.
    void mark();
    void rollbackToMark();
    void releaseMark();
    bool marked() const { return m_marked; }

private:
    friend struct Table::Impl;
    void detach() { m_table = nullptr; }       // the table closed: SQLite rolled back with the connection
    Table *m_table;
    bool m_marked = false;
};

} // namespace bpx::tables
