// Transactions on one table file: every write of a transaction reaches the file at its commit and not
// before, none of them after a rollback, a throw or a close, and after a process killed at any write of
// one the file holds either all of it or none of it.
#include "TablesFixture.h"

#include "platform/tables/TableTransaction.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace bpx;
using namespace bpx::tables;
using namespace bpx::tables::test;
using Codes = std::vector<long long>;

namespace {

const Codes kBefore{1, 2, 3, 4, 5, 6};
const Codes kAfter{1, 2, 4, 6, 7, 8};

// The writes of one transaction, counted: the customers of Roma go, two come, one is renamed.
// afterWrite(k) runs after the k-th write.
void rewrite(Table &t, const std::function<void(int)> &afterWrite = [](int) {}) {
    int writes = 0;
    t.first();
    while (!t.eof()) {
        if (t.fieldByName("Citta").asString() == "Roma") {
            t.deleteRecord();
            afterWrite(++writes);
        } else {
            t.next();
        }
    }
    appendCliente(t, {7, "Gialli", Date::fromYmd(2024, 6, 1), 70, "Bari"});
    afterWrite(++writes);
    appendCliente(t, {8, "Viola", Date::fromYmd(2024, 6, 2), 80, "Bari"});
    afterWrite(++writes);
    ASSERT_TRUE(t.findKey({1LL}));
    t.edit();
    t.fieldByName("Nome").setString("Bianchini");
    t.post();
    afterWrite(++writes);
}

Codes codesOnFile(const std::string &dir) {
    Table t(dir, "CLIENTI.DB");
    t.open();
    return allCodes(t);
}

std::string nameOfOne(const std::string &dir) {
    Table t(dir, "CLIENTI.DB");
    t.open();
    EXPECT_TRUE(t.findKey({1LL}));
    return t.fieldByName("Nome").asString();
}

} // namespace

// Another cursor sees nothing of a transaction until its commit, then all of it; the cursor of the
// transaction reads its own writes at once.
TEST(TableTransactions, ACommitShowsEveryWriteAtOnce) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    Table t(dir.path(), "CLIENTI.DB");
    t.open();
    Table other(dir.path(), "CLIENTI.DB");
    other.open();
    TableTransaction tx(t);
    EXPECT_TRUE(tx.active());
    rewrite(t);
    EXPECT_EQ(allCodes(t), kAfter);
    EXPECT_EQ(allCodes(other), kBefore);
    EXPECT_EQ(nameOfOne(dir.path()), "Bianchi");
    tx.commit();
    EXPECT_FALSE(tx.active());
    EXPECT_EQ(allCodes(other), kAfter);
    EXPECT_EQ(nameOfOne(dir.path()), "Bianchini");
    // The cursor writes on its own again, each post its own commit.
    appendCliente(t, {9, "Rosa", Date(), 1, nullptr});
    EXPECT_EQ(codesOnFile(dir.path()).size(), 7u);
}

// Every way of not committing leaves the file as it was, and the cursor on a record the file holds.
TEST(TableTransactions, EveryPathThatDoesNotCommitLeavesTheFileAsItWas) {
    enum class End { Rollback, Throw, GuardGone, TableClosed };
    for (End end : {End::Rollback, End::Throw, End::GuardGone, End::TableClosed}) {
        SCOPED_TRACE(static_cast<int>(end));
        bpx::test::TempDir dir;
        makeClienti(dir.path());
        Table t(dir.path(), "CLIENTI.DB");
        t.open();
        try {
            TableTransaction tx(t);
            rewrite(t);
            appendCliente(t, {10, "Lilla", Date(), 1, nullptr});   // the cursor stands on a record to go
            t.edit();
            t.fieldByName("Nome").setString("in sospeso");           // an edit left in the buffer
            switch (end) {
            case End::Rollback:
                tx.rollback();
                EXPECT_FALSE(tx.active());
                EXPECT_EQ(messageOf([&] { tx.commit(); }),
                          "Transazione già conclusa: le modifiche non sono state registrate");
                break;
            case End::Throw: throw std::runtime_error("interrotto");
            case End::GuardGone: break;
            case End::TableClosed:
                t.close();
                EXPECT_FALSE(tx.active());
                EXPECT_EQ(messageOf([&] { tx.commit(); }),
                          "Transazione già conclusa: le modifiche non sono state registrate");
                t.open();
                break;
            }
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(codesOnFile(dir.path()), kBefore);
        EXPECT_EQ(nameOfOne(dir.path()), "Bianchi");
        EXPECT_EQ(t.state(), TableState::Browse);
        EXPECT_FALSE(t.eof());
        EXPECT_EQ(allCodes(t), kBefore);
        EXPECT_EQ(t.recordCount(), 6);
        appendCliente(t, {11, "Dopo", Date(), 1, nullptr});   // writes on its own again
        EXPECT_EQ(codesOnFile(dir.path()).size(), 7u);
    }
}

// A post refused inside a transaction undoes only itself; the writes before it stay in the transaction.
// A second transaction on the same cursor is refused, and another connection's write waits for the
// commit.
TEST(TableTransactions, ARefusedPostInsideKeepsTheTransactionGoing) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    Table t(dir.path(), "CLIENTI.DB");
    t.open();
    TableTransaction tx(t);
    appendCliente(t, {7, "Gialli", Date(), 1, nullptr});
    EXPECT_EQ(messageOf([&] { appendCliente(t, {2, "Doppio", Date(), 1, nullptr}); }),
              "Violazione di chiave nella tabella CLIENTI.DB: esiste già un record con Codice = 2");
    t.cancel();
    EXPECT_EQ(messageOf([&] { TableTransaction again(t); }),
              "Una transazione è già in corso sulla tabella CLIENTI.DB");
    EXPECT_TRUE(tx.active());
    tx.commit();
    EXPECT_EQ(codesOnFile(dir.path()), (Codes{1, 2, 3, 4, 5, 6, 7}));

    Table closed(dir.path(), "CLIENTI.DB");
    EXPECT_EQ(messageOf([&] { TableTransaction none(closed); }), "La tabella CLIENTI.DB non è aperta");
}

// Cursors opened beside the transaction's read its writes at once, also when they had read ahead or
// counted before them, and what they write joins it; a rollback to the mark drops only what came after
// it, for them too. Other cursors and the file see it all at the commit.
TEST(TableTransactions, CursorsBesideReadTheTransactionAndItsMarks) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    Table t(dir.path(), "CLIENTI.DB");
    t.open();
    Table beside, other(dir.path(), "CLIENTI.DB");
    beside.openBeside(t);
    beside.setIndexName("Nome");
    other.open();
    EXPECT_EQ(beside.recordCount(), 6);
    beside.first();
    beside.next();   // read ahead

    TableTransaction tx(t);
    appendCliente(t, {7, "Gialli", Date(), 1, nullptr});
    EXPECT_EQ(beside.recordCount(), 7);
    EXPECT_TRUE(beside.locate("Codice", Value{7LL}));
    tx.mark();
    appendCliente(t, {8, "Zz", Date(), 1, nullptr});
    appendCliente(beside, {9, "Zeta", Date(), 1, nullptr});
    beside.last();
    EXPECT_EQ(beside.fieldByName("Nome").asString(), "Zz");
    EXPECT_EQ(allCodes(t), (Codes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    tx.rollbackToMark();
    EXPECT_FALSE(tx.marked());
    beside.last();
    EXPECT_EQ(beside.fieldByName("Nome").asString(), "Verdi");
    EXPECT_EQ(beside.recordCount(), 7);
    EXPECT_EQ(allCodes(t), (Codes{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(allCodes(other), kBefore);
    EXPECT_EQ(messageOf([&] { tx.rollbackToMark(); }), "Nessun punto di ripristino nella transazione");
    tx.mark();
    appendCliente(t, {10, "Dopo", Date(), 1, nullptr});
    tx.releaseMark();
    tx.commit();
    EXPECT_EQ(allCodes(other), (Codes{1, 2, 3, 4, 5, 6, 7, 10}));
    EXPECT_EQ(codesOnFile(dir.path()), (Codes{1, 2, 3, 4, 5, 6, 7, 10}));

    // The cursor that was opened beside outlives the first one, and a closed one rolls its
    // transaction back without taking the shared connection with it.
    TableTransaction tx2(beside);
    appendCliente(beside, {11, "Undici", Date(), 1, nullptr});
    beside.close();
    EXPECT_EQ(allCodes(t), (Codes{1, 2, 3, 4, 5, 6, 7, 10}));
    t.close();
    EXPECT_EQ(codesOnFile(dir.path()), (Codes{1, 2, 3, 4, 5, 6, 7, 10}));
}

// A process killed after any write of a transaction, or just before or after its commit, leaves the
// file with all of the transaction or none of it.
TEST(TableTransactions, AProcessKilledAtAnyWriteLeavesAllOrNothing) {
    constexpr int kWrites = 5;   // two deletions, two appends, one edit
    for (int killAt = 0; killAt <= kWrites + 1; ++killAt) {
        SCOPED_TRACE(killAt);
        bpx::test::TempDir dir;
        makeClienti(dir.path());
        pid_t pid = ::fork();
        if (pid == 0) {
            Table t(dir.path(), "CLIENTI.DB");
            t.open();
            TableTransaction tx(t);
            if (killAt == 0) ::raise(SIGKILL);
            rewrite(t, [&](int k) {
                if (k == killAt && k < kWrites) ::raise(SIGKILL);
            });
            if (killAt == kWrites) ::raise(SIGKILL);
            tx.commit();
            ::raise(SIGKILL);   // killed right after the commit: nothing closed in order
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        bool committed = killAt > kWrites;
        EXPECT_EQ(codesOnFile(dir.path()), committed ? kAfter : kBefore);
        EXPECT_EQ(nameOfOne(dir.path()), committed ? "Bianchini" : "Bianchi");
    }
}
