// bpx sql as someone who looks after an installation runs it: a folder named from where they are, the
// answer as a header and one line per row in the Italian display form, and errors as error=TEXT.
#include "platform/tables/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using bpx::test::TempDir;
using bpx::test::buildDir;
using bpx::test::runCommand;
using bpx::test::Esito;
using bpx::test::esegui;
using bpx::test::q;
using namespace bpx;
using namespace bpx::tables;

namespace {


// Runs bpx sql from the folder dir with the given arguments.
Esito sql(const std::string &dir, const std::string &cartella, const std::string &istruzione) {
    Esito e;
    e.stato = runCommand("cd " + q(dir) + " && " + q(buildDir() + "/bpx") + " sql --home " + q(dir) + " " +
                             q(cartella) + " " + q(istruzione),
                         &e.out, &e.err);
    return e;
}

} // namespace

TEST(HostSql, PrintsTheAnswerOfOneStatement) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("DATI"));
    {
        TableDef def;
        def.fields = {{"Codice", FieldType::Integer, 0, true}, {"Data", FieldType::Date, 0, false},
                      {"Importo", FieldType::Float, 0, false}, {"Note", FieldType::Memo, 0, false}};
        def.primaryKey = {"Codice"};
        Table t(dir.file("DATI"), "MOV.DB");
        t.createTable(def);
        t.open();
        struct { long long codice; Date data; double importo; const char *note; } righe[] = {
            {1, Date::fromYmd(2024, 12, 25), 1234.5, "prima\nseconda"}, {2, Date(), 7, nullptr}};
        for (const auto &r : righe) {
            t.append();
            t.fieldByName("Codice").setInteger(r.codice);
            t.fieldByName("Data").setDate(r.data);
            t.fieldByName("Importo").setFloat(r.importo);
            if (r.note) t.fieldByName("Note").setString(r.note);
            t.post();
        }
    }
    Esito e = sql(dir.path(), "DATI", R"(SELECT Codice, Data, Importo, Note, Data + 7 AS Dopo FROM "MOV.DB"
                                         ORDER BY Codice)");
    EXPECT_EQ(e.stato, 0) << e.err;
    EXPECT_EQ(e.out, "Codice|Data|Importo|Note|Dopo\n1|25/12/2024|1234,5|prima\\nseconda|01/01/2025\n2||7||\n");

    struct Caso { std::string cartella, istruzione, errore; } casi[] = {
        {"DATI", R"(DELETE FROM "MOV.DB")",
         "error=Errore nella query \"DELETE FROM \"MOV.DB\"\": sono ammesse solo istruzioni SELECT\n"},
        {"ALTRO", R"(SELECT * FROM "MOV.DB")", "error=Cartella non trovata: " + dir.file("ALTRO") + "\n"},
    };
    for (const auto &c : casi) {
        Esito f = sql(dir.path(), c.cartella, c.istruzione);
        EXPECT_NE(f.stato, 0) << c.istruzione;
        EXPECT_EQ(f.out, c.errore);
    }
}

namespace {

// A file of another program in WAL mode, left as that program left it when it died: its last writes
// only in the -wal beside it.
void fileWalAltrui(const std::string &percorso) {
    pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open(percorso.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE clienti (codice INTEGER, nome TEXT); "
                         "INSERT INTO clienti VALUES (1, 'Rossi')", nullptr, nullptr, nullptr);
        ::_exit(0);   // no close: nothing checkpointed
    }
    int stato = 0;
    ::waitpid(pid, &stato, 0);
}

std::vector<std::string> fileDi(const std::string &cartella) {
    std::vector<std::string> nomi;
    for (const auto &f : std::filesystem::directory_iterator(cartella)) nomi.push_back(f.path().filename().string());
    std::sort(nomi.begin(), nomi.end());
    return nomi;
}

} // namespace

// Reading leaves the folder as it was: nothing beside our tables, and a file of another program in WAL
// mode (named like a table) neither checkpointed nor stripped of its -wal and -shm.
TEST(HostSql, ReadingLeavesEveryFileAsItWas) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("DATI"));
    {
        TableDef def;
        def.fields = {{"Codice", FieldType::Integer, 0, true}};
        Table t(dir.file("DATI"), "MOV.DB");
        t.createTable(def);
    }
    const std::string altro = dir.file("DATI/ALTRO.DB");
    fileWalAltrui(altro);
    const std::vector<std::string> prima = fileDi(dir.file("DATI"));
    ASSERT_TRUE(std::filesystem::exists(altro + "-wal"));
    ASSERT_FALSE(std::filesystem::exists(dir.file("DATI/MOV.DB-wal")));
    const std::string db = bpx::test::fileContents(altro), wal = bpx::test::fileContents(altro + "-wal"), shm = bpx::test::fileContents(altro + "-shm");

    Esito e = sql(dir.path(), "DATI", R"(SELECT COUNT(*) FROM "MOV.DB")");
    EXPECT_EQ(e.out, "COUNT(*)\n0\n") << e.err;
    Esito f = sql(dir.path(), "DATI", R"(SELECT * FROM "ALTRO.DB")");
    EXPECT_EQ(f.out, "error=Il file " + altro + " non contiene una tabella valida\n");
    EXPECT_EQ(fileDi(dir.file("DATI")), prima);
    EXPECT_EQ(bpx::test::fileContents(altro), db);
    EXPECT_EQ(bpx::test::fileContents(altro + "-wal"), wal);
    EXPECT_EQ(bpx::test::fileContents(altro + "-shm"), shm);
}

// A statement that runs too long is stopped after the time set for the installation (a minute unless
// set otherwise), and the engine's limits are told in Italian.
TEST(HostSql, LongStatementsAreStoppedAndLimitsToldInItalian) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("DATI"));
    {
        TableDef def;
        def.fields = {{"Codice", FieldType::Integer, 0, true}};
        Table t(dir.file("DATI"), "NUMERI.DB");
        t.createTable(def);
        t.open();
        for (long long i = 1; i <= 50; ++i) {
            t.append();
            t.fieldByName("Codice").setInteger(i);
            t.post();
        }
    }
    std::string incrocio = R"(SELECT COUNT(*) FROM "NUMERI.DB" A)";
    for (char c = 'B'; c <= 'H'; ++c) incrocio += std::string(R"(, "NUMERI.DB" )") + c;
    std::string unione = R"(SELECT Codice FROM "NUMERI.DB")";
    for (int i = 0; i < 600; ++i) unione += R"( UNION ALL SELECT Codice FROM "NUMERI.DB")";

    std::ofstream(dir.file("brinapx.ini")) << "[Interrogazioni]\nTempoMassimo=1\n";
    Esito e = sql(dir.path(), "DATI", incrocio);
    EXPECT_NE(e.stato, 0);
    EXPECT_EQ(e.out, "error=Errore nella query \"" + incrocio +
                         "\": istruzione fermata perché dura più del tempo massimo concesso (1 s)\n");
    Esito u = sql(dir.path(), "DATI", unione);
    EXPECT_EQ(u.out, "error=Errore nella query \"" + unione + "\": troppe SELECT unite in un'unica istruzione\n");

    std::ofstream(dir.file("brinapx.ini")) << "[Interrogazioni]\nTempoMassimo=un minuto\n";
    Esito g = sql(dir.path(), "DATI", R"(SELECT COUNT(*) FROM "NUMERI.DB")");
    EXPECT_EQ(g.out, "error=Tempo massimo delle istruzioni non valido ([Interrogazioni] TempoMassimo in " +
                         dir.file("brinapx.ini") + "): indicare un numero intero di secondi da 1 in su\n");
}
