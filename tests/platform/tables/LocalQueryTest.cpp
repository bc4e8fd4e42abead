// Local SQL in the old engine's dialect over the tables of a folder: the tables a statement names,
// answers read like a table (dates as dates), the journal's highest internal code, and the errors.
#include "TablesFixture.h"

#include "common/Errors.h"
#include "platform/tables/LocalSqlDialect.h"
#include "platform/tables/TableSupport.h"

#include <cstdlib>
#include <filesystem>

using namespace bpx;
using namespace bpx::tables;
using namespace bpx::tables::test;

namespace {

// Runs the statement on a fresh LocalQuery over the folder and flattens the answer: rows joined by
// "|", a row's values by one space, each value through asString. No rows gives "".
std::string answer(const std::string &folder, const std::string &sql) {
    LocalQuery q(folder);
    q.setSql(sql);
    q.open();
    std::string out;
    for (; !q.eof(); q.next()) {
        if (!out.empty()) out += "|";
        for (int i = 0; i < q.fieldCount(); ++i) out += (i ? " " : "") + q.asString(i);
    }
    return out;
}

} // namespace

TEST(LocalSqlDialect, TablesNamedOnceEach) {
    // Each table comes back once, in the order first met, the subquery's table included. "a.db"
    // and "A.DB" count as one table and the first spelling is kept; the folder part of "dir\B.DB"
    // stays as written.
    EXPECT_EQ(localSqlTables(R"(SELECT * FROM "a.db" X, "A.DB" Y, "dir\B.DB" WHERE "a.db".K IN (SELECT K FROM "C.DB"))"),
              (std::vector<std::string>{"a.db", "dir\\B.DB", "C.DB"}));
}

TEST(LocalQuery, HighestInternalCodeOfTheJournal) {
    bpx::test::TempDir dir;
    Table pnota(dir.path(), "PNOTA.DB");
    pnota.createTable(pnotaDef());
    const std::string sql = "SELECT MAX(CodiceInterno) FROM \"PNOTA.DB\"";

    LocalQuery q(dir.path());
    q.setSql(sql);
    q.open();
    // An aggregate over no rows still answers one row; its value is std::monostate and reads as
    // "".
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(q.value(0)));   // empty journal: no code yet
    EXPECT_EQ(q.asString(0), "");

    pnota.open();
    // The codes are posted out of order (7, 42, 15), so MAX must compare values rather than take
    // the last one written.
    for (int code : {7, 42, 15}) {
        pnota.append();
        pnota.fieldByName("CodiceInterno").setInteger(code);
        pnota.post();
    }
    q.open();   // the table stays open: a query sees what was posted
    // 42 comes back in the long long alternative of the value.
    EXPECT_EQ(std::get<long long>(q.value(0)), 42);
    q.next();
    // The answer has exactly one row.
    EXPECT_TRUE(q.eof());
}

TEST(LocalQuery, AnswersReadLikeATable) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    std::string f = dir.path();
    // Date literals are month/day/year ('03/01/2024' is 1 March), while asString prints dates day
    // first as 01/03/2024. Amounts print with a decimal comma and no trailing zeros (197,75, 55,
    // 100), and booleans print as True and False.
    struct Case { const char *sql, *expected; } cases[] = {
        {R"(SELECT COUNT(*) FROM "CLIENTI.DB")", "6"},
        {R"(SELECT Codice FROM "CLIENTI.DB" WHERE Citta = 'Roma' ORDER BY Codice DESCENDING)", "5|3"},
        {R"(SELECT Codice FROM "CLIENTI.DB" WHERE UPPER(CAST(Nome AS CHARACTER(256))) LIKE 'R%')", "3"},
        {R"(SELECT Codice FROM "CLIENTI.DB" WHERE Nome LIKE 'R%')", ""},   // LIKE is case-sensitive
        {R"(SELECT Nome, Data FROM "clienti.db" WHERE Data >= '03/01/2024' ORDER BY Nome)",
         "Azzurri 01/03/2024|rossi 01/03/2024"},
        {R"(SELECT C.Codice, C.Importo, C.Attivo FROM "CLIENTI.DB" C WHERE C.Importo > 50 ORDER BY 2)",
         "4 55 False|1 100 True"},
        {R"(SELECT "CLIENTI.DB".Nome FROM "CLIENTI.DB" WHERE Codice = 2)", "Neri"},
        {R"(SELECT EXTRACT(YEAR FROM Data), COUNT(*), SUM(Importo) FROM "CLIENTI.DB" WHERE Data IS NOT NULL
            GROUP BY 1 ORDER BY 1)", "2023 1 7|2024 4 197,75"},
        {R"(SELECT SUBSTRING(Nome FROM 1 FOR 3) FROM "CLIENTI.DB" WHERE Codice = 1)", "Bia"},
        {R"(SELECT Codice FROM "CLIENTI.DB" WHERE Nome IS NULL)", "6"},
        {R"(SELECT Codice, Attivo FROM "CLIENTI.DB" WHERE Attivo = TRUE ORDER BY Codice)", "1 True|3 True|5 True"},
    };
    for (const auto &c : cases) EXPECT_EQ(answer(f, c.sql), c.expected) << c.sql;

    LocalQuery q(f);
    q.setSql(R"(SELECT Codice, Data, MAX(Data) AS Ultima FROM "CLIENTI.DB" WHERE Codice = 3 GROUP BY Codice, Data)");
    q.open();
    // value() finds a column without regard to case: "data" finds Data.
    EXPECT_EQ(std::get<Date>(q.value("data")), Date::fromYmd(2024, 3, 1));
    EXPECT_EQ(std::get<Date>(q.value("Ultima")), Date::fromYmd(2024, 3, 1));   // a computed date too
    EXPECT_EQ(q.fieldName(2), "Ultima");
    // A name that is not in the answer throws, and the message names the field.
    EXPECT_EQ(messageOf([&] { q.value("Cognome"); }), "Campo Cognome non trovato nel risultato della query");
}

TEST(LocalQuery, TablesInSubfoldersAndManyTablesAtOnce) {
    bpx::test::TempDir dir;
    std::filesystem::create_directories(dir.file("PNOTA"));
    std::filesystem::create_directories(dir.file("PNOTAMOV"));
    // Each table sits in its own subfolder; the statement reaches them as "PNOTA\PNOTA.DB",
    // relative to the query's folder.
    Table pnota(dir.file("PNOTA"), "PNOTA.DB"), mov(dir.file("PNOTAMOV"), "PNOTAMOV.DB");
    pnota.createTable(pnotaDef());
    mov.createTable(pnotaMovDef());
    pnota.open();
    mov.open();
    for (int code : {1, 2}) {
        pnota.append();
        pnota.fieldByName("CodiceInterno").setInteger(code);
        pnota.post();
        // Code c gets c + 1 lines worth riga × 10.5. Code 1 has two lines, 10.5 + 21 = 31,5; code
        // 2 has three, 10.5 + 21 + 31.5 = 63.
        for (int riga = 1; riga <= code + 1; ++riga) {
            mov.append();
            mov.fieldByName("CodiceRegistrazione").setInteger(code);
            mov.fieldByName("NRiga").setInteger(riga);
            mov.fieldByName("Importo").setFloat(riga * 10.5);
            mov.post();
        }
    }
    EXPECT_EQ(answer(dir.path(), R"(SELECT P.CodiceInterno, COUNT(*), SUM(M.Importo) FROM "PNOTA\PNOTA.DB" P
                                    LEFT JOIN "PNOTAMOV\PNOTAMOV.DB" M ON M.CodiceRegistrazione = P.CodiceInterno
                                    GROUP BY P.CodiceInterno ORDER BY P.CodiceInterno)"),
              "1 2 31,5|2 3 63");

    // more tables than SQLite attaches at once
    std::string sql;
    // Twelve tables, more than SQLite's default of ten attached databases, each holding one record
    // with code i; the union sums to 1 + 2 + … + 12 = 78.
    for (int i = 1; i <= 12; ++i) {
        std::string name = "T" + std::to_string(i) + ".DB";
        Table t(dir.path(), name);
        t.createTable(pnotaDef());
        t.open();
        t.append();
        t.fieldByName("CodiceInterno").setInteger(i);
        t.post();
        sql += (i > 1 ? " UNION ALL " : "") + std::string("SELECT CodiceInterno FROM \"") + name + "\"";
    }
    EXPECT_EQ(answer(dir.path(), "SELECT SUM(CodiceInterno) FROM (" + sql + ")"), "78");
}

TEST(LocalQuery, FailuresNameWhatFailed) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    // A missing table or folder is named by its full path, and a statement other than SELECT is
    // refused. An unknown field is placed by its 1-based position: "SELECT " takes seven
    // characters, so Cognome is at 8.
    struct Case { std::string folder, sql, message; } cases[] = {
        {dir.path(), R"(SELECT * FROM "CAUSALI.DB")", "Tabella non trovata: " + dir.file("CAUSALI.DB")},
        {dir.file("NONCE"), R"(SELECT * FROM "CAUSALI.DB")", "Cartella non trovata: " + dir.file("NONCE")},
        {dir.path(), R"(DELETE FROM "CLIENTI.DB")",
         R"(Errore nella query "DELETE FROM "CLIENTI.DB"": sono ammesse solo istruzioni SELECT)"},
        {dir.path(), R"(SELECT Cognome FROM "CLIENTI.DB")",
         R"(Errore nella query "SELECT Cognome FROM "CLIENTI.DB"": campo sconosciuto: Cognome (posizione 8))"},
    };
    for (const auto &c : cases) {
        LocalQuery q(c.folder);
        q.setSql(c.sql);
        EXPECT_EQ(messageOf([&] { q.open(); }), c.message) << c.sql;
        // A failed open leaves the query at its end, so a loop on eof reads nothing.
        EXPECT_TRUE(q.eof());
    }
}

// The engine's limits reach the user in Italian, and a statement over its time limit (here a second,
// from the environment) is stopped with a message that says so.
TEST(LocalQuery, EngineLimitsInItalianAndATimeLimit) {
    ::setenv("BRINAPX_SQL_TEMPO_MASSIMO", "1", 1);
    // The destructor unsets the variable when the test ends, however it ends, so the one-second
    // limit does not reach later tests.
    struct Unset {
        ~Unset() { ::unsetenv("BRINAPX_SQL_TEMPO_MASSIMO"); }
    } unset;
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    std::string compound = R"(SELECT Codice FROM "CLIENTI.DB")";
    // 601 SELECTs joined by UNION ALL, more than SQLite's default limit of 500 terms in one
    // compound statement.
    for (int i = 0; i < 600; ++i) compound += R"( UNION ALL SELECT Codice FROM "CLIENTI.DB")";
    std::string cross = R"(SELECT COUNT(*) FROM "CLIENTI.DB" A)";
    // A plus the aliases B to P name sixteen copies of the six-record CLIENTI.DB, crossed with no
    // condition. That is 6^16, about 2.8 × 10^12 combinations, far more than a second allows.
    for (char c = 'B'; c <= 'P'; ++c) cross += std::string(R"(, "CLIENTI.DB" )") + c;
    struct Case { std::string sql, message; } cases[] = {
        {compound, "troppe SELECT unite in un'unica istruzione"},
        {cross, "istruzione fermata perché dura più del tempo massimo concesso (1 s)"},
    };
    for (const auto &c : cases) {
        LocalQuery q(dir.path());
        q.setSql(c.sql);
        EXPECT_EQ(messageOf([&] { q.open(); }), "Errore nella query \"" + c.sql + "\": " + c.message);
    }
    struct Text { const char *english, *italian; } texts[] = {
        {"no such function: PIPPO", "funzione sconosciuta: PIPPO"},
        {"Expression tree is too large (maximum depth 1000)", "espressione troppo complessa (al massimo 1000 livelli)"},
        {"3rd ORDER BY term out of range - should be between 1 and 2",
         "il termine 3 di ORDER BY indica una colonna che non c'è (da 1 a 2)"},
        {"at most 64 tables in a join", "troppe tabelle collegate (al massimo 64)"},
        {"a text not known", "errore del motore dei dati (a text not known)"},
    };
    // Known engine texts are translated with their numbers carried over; an unknown text is
    // wrapped whole in a general message.
    for (const auto &t : texts) EXPECT_EQ(detail::italianEngineMessage(t.english), t.italian);
}
