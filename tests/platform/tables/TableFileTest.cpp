// Tables as files: create, empty, delete and copy, the errors for missing folders and tables and for
// Paradox files, the exclusive open within one process and across processes, and a writer killed
// mid-run leaving every posted record readable.
#include "TablesFixture.h"

#include "common/Errors.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace bpx;
using namespace bpx::tables;
using namespace bpx::tables::test;
namespace fs = std::filesystem;

namespace {

// A child process that runs body (at once, or when the parent says go) and then waits for the parent's
// word before leaving; the parent hears from it once body is done. The parent must not hold the table
// open across the fork: SQLite's connections do not survive one.
class Child {
public:
    // Two pipes link the processes: m_ready carries one byte from the child to the parent, namely
    // the body's result. m_go carries the parent's bytes to the child, the 'g' from go() and the
    // 'x' from finish(). The child exits with 96 to 99 when one of its own pipe steps or the body
    // fails, so the parent can tell where it stopped.
    explicit Child(const std::function<int()> &body, bool waitForGo = false) {
        // Both pipes must exist before the fork so that parent and child each inherit both ends
        // and can close the ends they do not use.
        if (::pipe(m_ready) != 0 || ::pipe(m_go) != 0) throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_ready[0]);
            ::close(m_go[1]);
            int rc = 0;
            char c = 0;
            // With waitForGo the body does not start until the parent calls go(). If that read
            // fails or hits end of file, the child exits with 96 before running the body.
            if (waitForGo && ::read(m_go[0], &c, 1) != 1) ::_exit(96);
            try {
                rc = body();
            } catch (...) {
                // Any exception from the body becomes 99, which the parent then sees from both
                // ready() and finish().
                rc = 99;
            }
            // The result travels as a single char, so a body returning 0 to 127 reaches ready()
            // unchanged; 0 is what every body here returns.
            c = static_cast<char>(rc);
            if (::write(m_ready[1], &c, 1) != 1) ::_exit(98);
            // The child keeps whatever the body left open, such as a held table, until the parent
            // writes its next byte or closes the pipe. Only a read error makes it exit early, with
            // 97.
            if (::read(m_go[0], &c, 1) < 0) ::_exit(97);
            ::_exit(rc);
        }
        ::close(m_ready[1]);
        ::close(m_go[0]);
    }
    // Use go() only for a child made with waitForGo. Otherwise the child's final read takes the
    // 'g' and the child exits before finish().
    void go() {
        char c = 'g';
        if (::write(m_go[1], &c, 1) != 1) throw std::runtime_error("pipe");
    }
    // Blocks until the child has run its body. It returns -1 if the child's end of the pipe closes
    // with no byte written, as when the child dies first.
    int ready() {
        char c = 0;
        if (::read(m_ready[0], &c, 1) != 1) return -1;
        return c;
    }
    // Releases the child from its final read, reaps it, then closes the parent's ends of the
    // pipes. It returns the child's exit code, or -1 if the byte could not be written or the child
    // ended by a signal.
    int finish() {
        char c = 'x';
        if (::write(m_go[1], &c, 1) != 1) return -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        ::close(m_ready[0]);
        ::close(m_go[1]);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
private:
    pid_t m_pid = -1;
    int m_ready[2] = {-1, -1};
    int m_go[2] = {-1, -1};
};

} // namespace

TEST(TableFiles, CreateKeepsTheStructureInTheFile) {
    bpx::test::TempDir dir;
    Table t(dir.path(), "CLIENTI");
    EXPECT_EQ(t.fileName(), "CLIENTI.DB");
    EXPECT_FALSE(t.exists());
    t.createTable(clientiDef());
    EXPECT_TRUE(t.exists());
    // The static form finds the same file given a folder with a trailing slash and the name in
    // lower case.
    EXPECT_TRUE(Table::exists(dir.path() + "/", "clienti.db"));
    EXPECT_EQ(messageOf([&] { t.createTable(clientiDef()); }), "La tabella " + dir.file("CLIENTI.DB") + " esiste già");

    Table again(dir.path(), "CLIENTI.DB");
    const TableDef &def = again.definition();
    ASSERT_EQ(def.fields.size(), 6u);
    EXPECT_EQ(def.fields[1].name, "Nome");
    EXPECT_EQ(def.fields[1].type, FieldType::String);
    EXPECT_EQ(def.fields[1].size, 20);
    EXPECT_TRUE(def.fields[0].required);
    EXPECT_EQ(def.primaryKey, std::vector<std::string>{"Codice"});
    ASSERT_EQ(def.indexes.size(), 3u);
    EXPECT_EQ(def.indexes[1].name, "DATANOME");
    EXPECT_EQ(def.indexes[1].fields, (std::vector<std::string>{"Data", "Nome"}));
    EXPECT_TRUE(def.indexes[0].caseInsensitive);
    EXPECT_TRUE(def.indexes[2].descending);

    // Each failed definition is reported with its reason, and neither one leaves a file behind, as
    // the check at the end shows.
    TableDef bad;
    bad.fields = {{"A", FieldType::String, 0, false}};
    Table b(dir.path(), "BAD.DB");
    EXPECT_EQ(messageOf([&] { b.createTable(bad); }),
              "Definizione della tabella " + dir.file("BAD.DB") + " non valida: il campo A non ha una dimensione");
    bad.fields = {{"A", FieldType::String, 5, false}};
    bad.primaryKey = {"B"};
    EXPECT_EQ(messageOf([&] { b.createTable(bad); }),
              "Definizione della tabella " + dir.file("BAD.DB") + " non valida: indice primario: campo B inesistente");
    EXPECT_FALSE(b.exists());
}

TEST(TableFiles, EveryFieldTypeReadsBackAsWritten) {
    bpx::test::TempDir dir;
    TableDef def;
    def.fields = {{"Id", FieldType::AutoInc}, {"S", FieldType::String, 10}, {"Si", FieldType::SmallInt},
                  {"I", FieldType::Integer}, {"F", FieldType::Float}, {"C", FieldType::Currency},
                  {"B", FieldType::Bcd}, {"D", FieldType::Date}, {"T", FieldType::Time},
                  {"Dt", FieldType::DateTime}, {"M", FieldType::Memo}, {"L", FieldType::Boolean}};
    def.primaryKey = {"Id"};
    Table t(dir.path(), "TIPI.DB");
    t.createTable(def);
    t.open();
    // The input goes in through setString and the shown text is read back after a close and
    // reopen. For example, Currency "1.234,5" loses its thousands separator and shows "1234,5",
    // and Time "8.05" shows "08:05:00".
    struct Case { const char *field, *input, *shown; } cases[] = {
        {"S", "àèìòù", "àèìòù"},   {"Si", "-12", "-12"},          {"I", "123456", "123456"},
        {"F", "0,1", "0,1"},       {"C", "1.234,5", "1234,5"},    {"B", "-3,25", "-3,25"},
        {"D", "29/02/2024", "29/02/2024"}, {"T", "8.05", "08:05:00"}, {"Dt", "31/12/2001 23:59:58", "31/12/2001 23:59:58"},
        {"M", "riga 1\nriga 2", "riga 1\nriga 2"}, {"L", "True", "True"},
    };
    t.append();
    for (const auto &c : cases) t.fieldByName(c.field).setString(c.input);
    t.post();
    t.close();
    t.open();
    for (const auto &c : cases) EXPECT_EQ(t.fieldByName(c.field).asString(), c.shown) << c.field;
    EXPECT_EQ(t.fieldByName("Id").asInteger(), 1);
    // A time is a fraction of a day: 8 hours 5 minutes is 485 minutes, and 485 / 1440 is about
    // 0.3368.
    EXPECT_DOUBLE_EQ(t.fieldByName("T").asFloat(), (8 * 60 + 5) / 1440.0);
    EXPECT_EQ(t.fieldByName("Dt").asDate(), Date::fromYmd(2001, 12, 31));
}

TEST(TableFiles, AutoIncrementNeverReusesANumberUntilEmptied) {
    bpx::test::TempDir dir;
    TableDef def;
    def.fields = {{"Codice", FieldType::AutoInc}, {"Testo", FieldType::String, 10}};
    def.primaryKey = {"Codice"};
    Table t(dir.path(), "MEM.DB");
    t.createTable(def);
    // The table is opened exclusively because emptyTable below is refused on a shared open.
    t.open(true);
    for (int i = 0; i < 3; ++i) {
        t.append();
        t.fieldByName("Testo").setString("r" + std::to_string(i));
        t.post();
        EXPECT_EQ(t.fieldByName("Codice").asInteger(), i + 1);
    }
    // Deleting the last record (code 3) does not free its number: the next append gets 4.
    t.last();
    t.deleteRecord();
    t.append();
    t.post();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 4);
    // Emptying starts the numbering again, so the next record is 1.
    t.emptyTable();
    t.append();
    t.post();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 1);
}

TEST(TableFiles, MissingFoldersTablesAndParadoxFilesAreNamed) {
    bpx::test::TempDir dir;
    fs::create_directories(dir.file("PNOTA"));
    {
        // a Paradox table's header: record size 26, header 2048 bytes, not keyed, 1 KB blocks, three
        // fields, format 7
        std::ofstream px(dir.file("PNOTA/PNOTA.DB"), std::ios::binary);
        std::string header(2048, '\0');
        header[0] = 0x1a;
        header[3] = 0x08;
        header[4] = 0x02;
        header[5] = 0x01;
        header[0x21] = 0x03;
        header[0x39] = 0x0c;
        px.write(header.data(), static_cast<std::streamsize>(header.size()));
    }
    struct Case { std::string dir, file, message; } cases[] = {
        {dir.file("NONCE"), "CAUSALI.DB", "Cartella non trovata: " + dir.file("NONCE")},
        {dir.path(), "CAUSALI.DB", "Tabella non trovata: " + dir.file("CAUSALI.DB")},
        {dir.path() + "\\PNOTA\\", "PNOTA.DB",
         "Il file " + dir.file("PNOTA/PNOTA.DB") + " non è una tabella di BrinaPX (probabilmente è una tabella "
         "Paradox): convertire le tabelle della cartella con \"bpx import-paradox " + dir.file("PNOTA") + "\""},
    };
    for (const auto &c : cases) {
        Table t(c.dir, c.file);
        EXPECT_EQ(messageOf([&] { t.open(); }), c.message);
        EXPECT_FALSE(t.isOpen());
        // emptyTable reports the same error as open for each of the three cases.
        EXPECT_EQ(messageOf([&] { t.emptyTable(); }), c.message);
    }
    Table missing(dir.path(), "CAUSALI.DB");
    EXPECT_EQ(messageOf([&] { missing.deleteTable(); }), "Tabella non trovata: " + dir.file("CAUSALI.DB"));
    EXPECT_EQ(messageOf([&] { Table::copyTable(dir.path(), "CAUSALI.DB", dir.path(), "COPIA.DB"); }),
              "Tabella non trovata: " + dir.file("CAUSALI.DB"));
    Table inMissingFolder(dir.file("NONCE"), "X.DB");
    EXPECT_EQ(messageOf([&] { inMissingFolder.createTable(pnotaDef()); }), "Cartella non trovata: " + dir.file("NONCE"));
}

TEST(TableFiles, EmptyDeleteAndCopy) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    fs::create_directories(dir.file("COPIE"));
    // The copy goes to another folder under another name and keeps the records and the NOME index,
    // whose order is checked next.
    Table::copyTable(dir.path(), "CLIENTI.DB", dir.file("COPIE"), "CLI01.DB");

    Table copy(dir.file("COPIE"), "CLI01.DB");
    copy.open();
    EXPECT_EQ(allCodes(copy), (std::vector<long long>{1, 2, 3, 4, 5, 6}));
    copy.setIndexName("NOME");
    EXPECT_EQ(allCodes(copy), (std::vector<long long>{6, 4, 1, 2, 3, 5}));
    copy.close();

    // empty: closed, or open exclusively; not while open shared
    Table t(dir.path(), "CLIENTI.DB");
    t.open();
    // An empty is refused on a shared open. Once the table is closed, the same call succeeds.
    EXPECT_EQ(messageOf([&] { t.emptyTable(); }),
              "La tabella " + dir.file("CLIENTI.DB") + " deve essere aperta in modo esclusivo per essere svuotata");
    t.close();
    t.emptyTable();
    t.open();
    EXPECT_TRUE(t.isEmpty());
    t.close();

    // a copy replaces what was there, records and structure
    Table::copyTable(dir.file("COPIE"), "CLI01.DB", dir.path(), "CLIENTI.DB");
    t.open();
    EXPECT_EQ(t.recordCount(), 6);
    t.close();

    Table victim(dir.file("COPIE"), "CLI01.DB");
    victim.open();
    victim.deleteTable();   // closes it first
    EXPECT_FALSE(victim.exists());
    // Deleting leaves no companion file in the folder.
    for (const auto &entry : fs::directory_iterator(dir.file("COPIE"))) ADD_FAILURE() << "left behind: " << entry.path();
}

TEST(TableFiles, ExclusiveOpenWithinOneProcess) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    std::string busy = "Tabella " + dir.file("CLIENTI.DB") + " in uso da un altro utente";
    // Of the four combinations, only two shared opens can coexist. Each refused second open
    // succeeds once the first table is closed.
    struct Case { bool firstExclusive, secondExclusive, secondOpens; } cases[] = {
        {false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const auto &c : cases) {
        Table a(dir.path(), "CLIENTI.DB"), b(dir.path(), "CLIENTI.DB");
        a.open(c.firstExclusive);
        if (c.secondOpens) {
            b.open(c.secondExclusive);
            EXPECT_TRUE(b.isOpen());
        } else {
            EXPECT_EQ(messageOf([&] { b.open(c.secondExclusive); }), busy);
            EXPECT_FALSE(b.isOpen());
            a.close();
            b.open(c.secondExclusive);   // free again once the first one let go
            EXPECT_EQ(b.isExclusive(), c.secondExclusive);
        }
    }
    // a table in use cannot be deleted or replaced
    Table holder(dir.path(), "CLIENTI.DB");
    holder.open();
    Table other(dir.path(), "CLIENTI.DB");
    EXPECT_EQ(messageOf([&] { other.deleteTable(); }), busy);
    EXPECT_EQ(messageOf([&] { other.emptyTable(); }), busy);
    // A copy onto itself is refused with its own message, not the busy one, even while the table
    // is held.
    EXPECT_EQ(messageOf([&] { Table::copyTable(dir.path(), "CLIENTI.DB", dir.path(), "CLIENTI.DB"); }),
              "Impossibile copiare la tabella " + dir.file("CLIENTI.DB") + " su se stessa");
}

TEST(TableFiles, ExclusiveOpenAcrossProcesses) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    std::string busy = "Tabella " + dir.file("CLIENTI.DB") + " in uso da un altro utente";
    for (bool childExclusive : {true, false}) {
        Child child([&] {
            // held open until the parent lets the child go; the process ends without closing it
            auto *held = new Table(dir.path(), "CLIENTI.DB");
            held->open(childExclusive);
            return 0;
        });
        // The child reports 0 only after its open has returned. A failed open would throw and
        // report 99.
        ASSERT_EQ(child.ready(), 0);
        Table t(dir.path(), "CLIENTI.DB");
        // An exclusive open is refused whichever way the child holds the table. A shared open is
        // refused only when the child is exclusive.
        EXPECT_EQ(messageOf([&] { t.open(true); }), busy) << childExclusive;
        if (childExclusive)
            EXPECT_EQ(messageOf([&] { t.open(false); }), busy);
        else
            EXPECT_NO_THROW(t.open(false));
        t.close();
        EXPECT_EQ(child.finish(), 0);
        t.open(true);   // the lock went with the process
        EXPECT_EQ(t.recordCount(), 6);
    }
}

TEST(TableFiles, AWriterKilledMidRunLeavesEveryPostedRecord) {
    bpx::test::TempDir dir;
    Table create(dir.path(), "PNOTA.DB");
    create.createTable(pnotaDef());
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    pid_t pid = ::fork();
    // The child posts records without end and writes each code to the pipe only after its post
    // returns.
    if (pid == 0) {
        ::close(pipefd[0]);
        Table t(dir.path(), "PNOTA.DB");
        t.open();
        for (int code = 1;; ++code) {
            t.append();
            t.fieldByName("CodiceInterno").setInteger(code);
            t.fieldByName("Descrizione").setString("Registrazione " + std::to_string(code));
            t.post();
            if (::write(pipefd[1], &code, sizeof code) != sizeof code) ::_exit(1);
        }
    }
    ::close(pipefd[1]);
    int last = 0, code = 0;
    while (last < 300 && ::read(pipefd[0], &code, sizeof code) == sizeof code) last = code;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipefd[0]);
    // This confirms that the child died from the kill, not from an exit after a failed pipe write.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 300);

    Table t(dir.path(), "PNOTA.DB");
    t.open(true);
    long long count = t.recordCount();
    EXPECT_GE(count, last);   // every post the writer reported, perhaps one more
    t.first();
    // The records must run 1..count with no gap and intact text. A post cut short by the kill may
    // add the record after last, but nothing else.
    for (long long k = 1; k <= count; ++k, t.next()) {
        ASSERT_EQ(t.fieldByName("CodiceInterno").asInteger(), k);
        ASSERT_EQ(t.fieldByName("Descrizione").asString(), "Registrazione " + std::to_string(k));
    }
}

TEST(TableFiles, APostIsSeenByAnotherProcessAtOnce) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    Child child(
        [&] {
            Table t(dir.path(), "CLIENTI.DB");
            t.open();
            appendCliente(t, {7, "Marroni", Date::fromYmd(2024, 5, 5), 1, "Bari"});
            return 0;
        },
        true);
    Table reader(dir.path(), "CLIENTI.DB");
    reader.open();
    reader.first();
    // The child's post waits for go() until after this step.
    reader.next();   // records are read ahead now
    child.go();
    // When ready() returns, the child's post has finished.
    ASSERT_EQ(child.ready(), 0);
    // The 6 records from makeClienti plus the child's record make 7.
    EXPECT_EQ(reader.recordCount(), 7);
    reader.last();
    EXPECT_EQ(reader.fieldByName("Nome").asString(), "Marroni");
    EXPECT_EQ(child.finish(), 0);
}
