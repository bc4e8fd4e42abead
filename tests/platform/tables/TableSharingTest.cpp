// Tables shared with other connections and other files met where a table is expected: moves that stay
// right while another connection writes, a post on a record someone deleted, two writers at once, a
// definition whose column is missing, and files that are not our tables (left exactly as they were).
#include "TablesFixture.h"

#include "common/Errors.h"
#include "platform/tables/TableSupport.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace bpx;
using namespace bpx::tables;
using namespace bpx::tables::test;
namespace fs = std::filesystem;
using Codes = std::vector<long long>;

namespace {

std::string contentOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first 2048 bytes of a Paradox 7 table: record size 26, header 2048 bytes, keyed, 2 KB blocks,
// three fields.
std::string paradoxHeader() {
    std::string h(2048, '\0');
    h[0] = 0x1a;
    h[3] = 0x08;
    h[4] = 0x00;
    h[5] = 0x02;
    h[0x21] = 0x03;
    h[0x39] = 0x0c;
    return h;
}

TableDef numeriDef() {
    TableDef def;
    def.fields = {{"Codice", FieldType::Integer, 0, true}, {"Gruppo", FieldType::Integer}, {"Nota", FieldType::String, 20}};
    def.primaryKey = {"Codice"};
    def.indexes = {{"GRUPPO", {"Gruppo"}, false, false, false}, {"GRUPPODESC", {"Gruppo"}, false, false, true}};
    return def;
}

void appendNumero(Table &t, long long code, std::optional<long long> group) {
    t.append();
    t.fieldByName("Codice").setInteger(code);
    if (group) t.fieldByName("Gruppo").setInteger(*group);
    t.post();
}

} // namespace

// A cursor walks an index while another connection inserts, edits and deletes records around it: it
// meets what was added ahead, skips what was deleted ahead, and never meets a record twice.
TEST(TableSharing, MovesStayRightWhileAnotherConnectionWrites) {
    bpx::test::TempDir dir;
    struct Case {
        const char *index;
        bool forward;
        Codes expected;
    } cases[] = {
        // upwards: the empty group first, equal groups in the order written
        {"GRUPPO", true, {110, 10, 20, 25, 30, 50, 60, 70, 80, 90, 100, 115}},
        {"GRUPPO", false, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 5, 115, 110}},
        // downwards: equal groups still in the order written, the empty group last
        {"GRUPPODESC", true, {90, 100, 70, 80, 50, 60, 30, 10, 20, 25, 5, 110}},
        {"", true, {10, 20, 25, 30, 50, 60, 70, 80, 90, 100, 110, 115}},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string file = "NUMERI" + std::to_string(++n) + ".DB";
        Table t(dir.path(), file);
        t.createTable(numeriDef());
        t.open();
        // codes 10 to 100, two to a group (10 and 20 in group 1, 30 and 40 in group 2, ...), 110 in none
        for (long long code = 10; code <= 100; code += 10) appendNumero(t, code, (code - 10) / 20 + 1);
        appendNumero(t, 110, std::nullopt);
        Table other(dir.path(), file);
        other.open();

        t.setIndexName(c.index);
        Codes seen;
        if (c.forward) t.first(); else t.last();
        while (!(c.forward ? t.eof() : t.bof()) && seen.size() < 30) {
            long long here = t.fieldByName("Codice").asInteger();
            seen.push_back(here);
            // between two moves: 20 gets a twin written after it, 40 is deleted and 30 edited, and after
            // ten records two more are appended (115: group 9 going forwards, none going backwards; 5: group 0)
            if (here == 20) appendNumero(other, 25, 1);
            if (here == 30) {
                ASSERT_TRUE(other.findKey({40LL}));
                other.deleteRecord();
                ASSERT_TRUE(other.findKey({30LL}));
                other.edit();
                other.fieldByName("Nota").setString("vista");
                other.post();
            }
            if (seen.size() == 10) {
                appendNumero(other, 115, c.forward ? std::optional<long long>(9) : std::nullopt);
                appendNumero(other, 5, 0);
            }
            if (c.forward) t.next(); else t.prior();
        }
        EXPECT_EQ(seen, c.expected) << c.index << (c.forward ? " avanti" : " indietro");
        EXPECT_EQ(t.recordCount(), 13);
    }
}

// The record in hand was deleted by another connection: the post says so and writes nothing.
TEST(TableSharing, APostOnARecordAnotherConnectionDeletedIsRefused) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    Table t(dir.path(), "CLIENTI.DB"), other(dir.path(), "CLIENTI.DB");
    t.open();
    other.open();
    ASSERT_TRUE(t.findKey({3LL}));
    t.edit();
    t.fieldByName("Nome").setString("Rosa");
    ASSERT_TRUE(other.findKey({3LL}));
    other.deleteRecord();
    EXPECT_EQ(messageOf([&] { t.post(); }),
              "Il record è stato cancellato da un altro utente nella tabella CLIENTI.DB");
    t.cancel();
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_FALSE(t.findKey({3LL}));
    EXPECT_FALSE(t.locate("Nome", std::string("Rosa")));
}

// Two writers at once: one holds the table's write lock for a moment (as a post of another program
// does), the other waits for it instead of failing; two cursors appending side by side lose nothing.
TEST(TableSharing, TwoWritersAtOnceBothSucceed) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    const std::string path = dir.file("CLIENTI.DB");
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE data SET Citta = 'Pisa' WHERE Codice = 1", nullptr, nullptr, nullptr);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (!holding) std::this_thread::yield();
    Table t(dir.path(), "CLIENTI.DB");
    t.open();
    EXPECT_NO_THROW(appendCliente(t, {7, "Marroni", Date::fromYmd(2024, 5, 5), 1, "Bari"}));
    holder.join();
    ASSERT_TRUE(t.findKey({1LL}));
    EXPECT_EQ(t.fieldByName("Citta").asString(), "Pisa");
    EXPECT_EQ(t.recordCount(), 7);

    std::atomic<int> failures{0};
    auto writer = [&](long long first) {
        try {
            Table w(dir.path(), "CLIENTI.DB");
            w.open();
            for (long long code = first; code < first + 200; ++code) {
                w.append();
                w.fieldByName("Codice").setInteger(code);
                w.fieldByName("Nome").setString("N" + std::to_string(code));
                w.post();
            }
        } catch (...) {
            ++failures;
        }
    };
    std::thread a(writer, 1000), b(writer, 2000);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(t.recordCount(), 407);
}

// A field listed in the definitions whose column is missing is an error, not a field that reads as
// its own name; and in local SQL a double-quoted name that is no column is an error, not a text.
TEST(TableSharing, AMissingColumnIsAnError) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    sqlOn(dir.file("CLIENTI.DB"), "INSERT INTO fielddefs VALUES (6, 'Sconto', 'Float', 0, 0)");
    Table t(dir.path(), "CLIENTI.DB");
    EXPECT_EQ(messageOf([&] { t.open(); }), "Il file " + dir.file("CLIENTI.DB") +
                                               " non contiene una tabella valida: manca la colonna del campo Sconto");
    LocalQuery q(dir.path());
    q.setSql(R"(SELECT "Cognome" FROM "CLIENTI.DB")");
    EXPECT_EQ(messageOf([&] { q.open(); }),
              R"(Errore nella query "SELECT "Cognome" FROM "CLIENTI.DB"": campo sconosciuto: Cognome (posizione 8))");
}

// Files named like a table that are not one: another program's SQLite file is left byte for byte as it
// was, with nothing beside it; an empty or random file is said to be damaged or no table, and only a
// file with a Paradox header gets the advice to convert it.
TEST(TableSharing, FilesThatAreNotTablesAreLeftAsTheyWere) {
    bpx::test::TempDir dir;
    const std::string foreign = dir.file("ALTRO.DB");
    sqlOn(foreign, "CREATE TABLE clienti (codice INTEGER, nome TEXT); INSERT INTO clienti VALUES (1, 'Rossi')");
    const std::string before = contentOf(foreign);
    Table t(dir.path(), "ALTRO.DB");
    EXPECT_EQ(messageOf([&] { t.open(); }), "Il file " + foreign + " non contiene una tabella valida");
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(messageOf([&] { t.open(true); }), "Il file " + foreign + " non contiene una tabella valida");
    EXPECT_EQ(messageOf([&] { t.emptyTable(); }), "Il file " + foreign + " non contiene una tabella valida");
    LocalQuery q(dir.path());
    q.setSql(R"(SELECT * FROM "ALTRO.DB")");
    EXPECT_EQ(messageOf([&] { q.open(); }), "Il file " + foreign + " non contiene una tabella valida");
    EXPECT_EQ(contentOf(foreign), before);
    for (const auto &entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "ALTRO.DB") << "left behind: " << entry.path();

    std::string random(3000, '\0');
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);
    struct Case { const char *file; std::string bytes; bool paradox; } cases[] = {
        {"VUOTO.DB", "", false},
        {"CASO.DB", random, false},
        {"CORTO.DB", paradoxHeader().substr(0, 20), false},
        {"PARADOX.DB", paradoxHeader() + std::string(2048, '\0'), true},
    };
    for (const auto &c : cases) {
        writeFile(dir.file(c.file), c.bytes);
        std::string expected = c.paradox ? "Il file " + dir.file(c.file) +
                                               " non è una tabella di BrinaPX (probabilmente è una tabella Paradox): "
                                               "convertire le tabelle della cartella con \"bpx import-paradox " +
                                               dir.path() + "\""
                                         : "Il file " + dir.file(c.file) + " è danneggiato o non è una tabella";
        Table x(dir.path(), c.file);
        EXPECT_EQ(messageOf([&] { x.open(); }), expected) << c.file;
        EXPECT_EQ(contentOf(dir.file(c.file)), c.bytes) << c.file;
    }
}

// Another program's SQLite file in WAL mode, as it leaves it when it dies with its last writes only in
// the -wal: opening it where a table is expected, reading its structure or querying it checkpoints
// nothing and removes nothing; the three files stay byte for byte.
TEST(TableSharing, AForeignFileInWalModeKeepsItsLogAndIndex) {
    bpx::test::TempDir dir;
    const std::string foreign = dir.file("ALTRO.DB");
    pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open(foreign.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE data (codice INTEGER); "
                         "INSERT INTO data VALUES (1)", nullptr, nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(fs::exists(foreign + "-wal"));
    const std::string db = contentOf(foreign), wal = contentOf(foreign + "-wal"), shm = contentOf(foreign + "-shm");
    const std::string refused = "Il file " + foreign + " non contiene una tabella valida";
    Table t(dir.path(), "ALTRO.DB");
    EXPECT_EQ(messageOf([&] { t.open(); }), refused);
    EXPECT_EQ(messageOf([&] { t.definition(); }), refused);
    EXPECT_EQ(messageOf([&] { Table::copyTable(dir.path(), "ALTRO.DB", dir.path(), "COPIA.DB"); }), refused);
    LocalQuery q(dir.path());
    q.setSql(R"(SELECT * FROM "ALTRO.DB")");
    EXPECT_EQ(messageOf([&] { q.open(); }), refused);
    EXPECT_EQ(contentOf(foreign), db);
    EXPECT_EQ(contentOf(foreign + "-wal"), wal);
    EXPECT_EQ(contentOf(foreign + "-shm"), shm);
}

// Reading one of our tables leaves nothing beside it: no -wal, no -shm, once the process lets go of the
// files it keeps open between uses (as it does when it ends or unloads the library).
TEST(TableSharing, ReadingATableLeavesNoLogBehind) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    auto besides = [&] {
        detail::releaseKeptFiles();
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir.path())) {
            std::string name = entry.path().filename().string();
            if (name.find("-wal") != std::string::npos || name.find("-shm") != std::string::npos) names.push_back(name);
        }
        return names;
    };
    ASSERT_TRUE(besides().empty());
    struct Case { const char *what; std::function<void()> read; } cases[] = {
        {"definition", [&] { EXPECT_EQ(Table(dir.path(), "CLIENTI.DB").definition().fields.size(), 6u); }},
        {"query", [&] {
             LocalQuery q(dir.path());
             q.setSql(R"(SELECT COUNT(*) FROM "CLIENTI.DB")");
             q.open();
             EXPECT_EQ(q.asString(0), "6");
         }},
        {"open", [&] {
             Table t(dir.path(), "CLIENTI.DB");
             t.open();
             EXPECT_EQ(t.recordCount(), 6);
         }},
        {"copy", [&] { Table::copyTable(dir.path(), "CLIENTI.DB", dir.path(), "COPIA.DB"); }},
    };
    for (const auto &c : cases) {
        c.read();
        EXPECT_EQ(besides(), std::vector<std::string>{}) << c.what;
    }
}
