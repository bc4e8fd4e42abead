// The Firebird layer on the embedded engine: creating and opening databases, statements with named
// parameters, values of every column type read back as the library reads them, transactions, generators,
// the catalogue, and two programs working on one database file at the same time.
#include "platform/firebird/Firebird.h"

#include "common/Errors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace bpx;
using namespace bpx::firebird;

namespace {

// Each test gets a new database file created in its own temporary directory, and db is left
// connected by createDatabase, as the first test checks.
class FirebirdTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setDatabaseName(dir.file("test.fdb"));
        db.createDatabase();
    }

    // Runs one statement in its own committed transaction.
    void exec(const std::string &statement) {
        // Committing before returning makes tables and rows created here visible to every later
        // transaction, including those on other connections.
        Transaction tr(db);
        Query q(db, tr);
        q.setSql(statement);
        q.execSql();
        tr.commit();
    }

    long long count(Database &on, const std::string &table) {
        // Read-committed with record versions, so the count includes rows committed by any
        // connection up to that moment but never another transaction's uncommitted rows. The later
        // tests rely on this to tell committed from pending work.
        Transaction tr(on, {TransactionParam::ReadCommitted, TransactionParam::RecVersion});
        Query q(on, tr);
        q.setSql("SELECT COUNT(*) FROM " + table);
        q.open();
        return q.field(0).asInteger();
    }

    // dir is declared before db, so db is destroyed first and the connection closes before the
    // temporary directory goes away.
    test::TempDir dir;
    Database db;
};

TEST_F(FirebirdTest, CreatedDatabaseReopensWithItsTables) {
    EXPECT_TRUE(db.connected());
    exec("CREATE TABLE CLIENTI (CODICE INTEGER NOT NULL PRIMARY KEY, RAGSOC VARCHAR(60))");
    db.disconnect();
    EXPECT_FALSE(db.connected());

    Database again;
    again.setDatabaseName(dir.file("test.fdb"));
    again.connect();
    EXPECT_TRUE(again.relationExists("CLIENTI"));
    // The lookup ignores case: "clienti" finds the table created as CLIENTI.
    EXPECT_TRUE(again.relationExists("clienti"));
    EXPECT_FALSE(again.relationExists("FORNITORI"));
}

// A missing file is reported as MissingDatabaseError both when only the file is missing and when
// its directory is missing too, and the message names the file.
TEST_F(FirebirdTest, MissingFileIsToldApartFromOtherFailures) {
    Database missing;
    missing.setDatabaseName(dir.file("nessuno.fdb"));
    EXPECT_THROW(missing.connect(), MissingDatabaseError);
    missing.setDatabaseName(dir.file("cartella/nessuno.fdb"));
    EXPECT_THROW(missing.connect(), MissingDatabaseError);
    EXPECT_NE(test::messageOf([&] { missing.connect(); }).find("nessuno.fdb"), std::string::npos);

    // A file that is there but is no database must never look missing: creating over it would lose it.
    std::ofstream(dir.file("rovinato.fdb")) << std::string(8192, 'x');
    // 8192 bytes of 'x' make a file that exists but is no database; connecting must raise
    // DatabaseError, never MissingDatabaseError.
    Database damaged;
    damaged.setDatabaseName(dir.file("rovinato.fdb"));
    // The MissingDatabaseError handler comes first, so a missing-file report is caught there and
    // fails the test instead of passing as an ordinary DatabaseError.
    try {
        damaged.connect();
        FAIL() << "a damaged file opened";
    } catch (const MissingDatabaseError &) {
        FAIL() << "a damaged file was reported as missing";
    } catch (const DatabaseError &) {
    }
}

TEST_F(FirebirdTest, CreatingOverAnExistingDatabaseIsRefusedAndKeepsItsData) {
    exec("CREATE TABLE T (A INTEGER)");
    exec("INSERT INTO T VALUES (7)");
    db.disconnect();
    Database other;
    other.setDatabaseName(dir.file("test.fdb"));
    // The file already holds table T with one row. createDatabase must throw, and the count of 1
    // afterwards shows the row survived.
    EXPECT_THROW(other.createDatabase(), DatabaseError);
    other.connect();
    EXPECT_EQ(count(other, "T"), 1);
}

TEST_F(FirebirdTest, NamedParametersAreBoundEvenWhenRepeatedAndNeverInsideLiterals) {
    exec("CREATE TABLE TABX (NOME VARCHAR(40), VALORE VARCHAR(100))");
    {
        Transaction tr(db);
        Query q(db, tr);
        // The statement is given as a list of lines. :NOME occurs twice and one setParam call
        // fills both places, while ':VALORE' inside quotes is literal text, so the stored value is
        // "Ora" followed by ":VALORE".
        q.sql() = {"INSERT INTO TABX (NOME, VALORE)", "VALUES (:NOME, :NOME || ':VALORE')"};
        // The parameter name is matched regardless of case: "nome" binds :NOME.
        q.setParam("nome", std::string("Ora"));
        q.execSql();
        EXPECT_EQ(q.rowsAffected(), 1);
        tr.commit();
    }
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT VALORE FROM TABX WHERE NOME = :NOME AND VALORE <> ':NOME'");
    q.setParam("NOME", std::string("Ora"));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("VALORE").asString(), "Ora:VALORE");

    // VALORE appears only inside a quoted literal in this statement, so it is not a parameter and
    // binding it throws.
    EXPECT_THROW(q.setParam("VALORE", std::string("x")), DatabaseError);
}

TEST_F(FirebirdTest, ValuesAreBoundNeverPasted) {
    exec("CREATE TABLE TABX (NOME VARCHAR(40), VALORE VARCHAR(100))");
    const std::string hostile = "x'); DELETE FROM TABX; --";
    Transaction tr(db);
    Query q(db, tr);
    // The text with a quote, a semicolon and a comment marker is sent as a parameter value. It is
    // stored character for character, and the SELECT finds it, showing the DELETE in it never ran.
    q.setSql("INSERT INTO TABX (NOME, VALORE) VALUES (:NOME, 'fisso')");
    q.setParam("NOME", hostile);
    q.execSql();
    // The SELECT runs in the same uncommitted transaction and sees the row just inserted.
    q.setSql("SELECT NOME FROM TABX");
    q.open();
    EXPECT_EQ(q.field(0).asString(), hostile);
}

TEST_F(FirebirdTest, NullReadsAsEmptyOrZero) {
    exec("CREATE TABLE T (S VARCHAR(10), I INTEGER, N NUMERIC(15,2), D DATE, B BLOB SUB_TYPE TEXT)");
    {
        Transaction tr(db);
        Query q(db, tr);
        q.setSql("INSERT INTO T (S, I, N, D, B) VALUES (:S, :I, :N, :D, :B)");
        // Every parameter is bound to NULL, one per column type: text, integer, numeric, date and
        // blob.
        for (const char *p : {"S", "I", "N", "D", "B"}) q.setParamNull(p);
        q.execSql();
        tr.commit();
    }
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT S, I, N, D, B FROM T");
    q.open();
    // For each column, a NULL reads as an empty string, 0, 0.0 and an empty date, whatever the
    // column type.
    for (int i = 0; i < q.fieldCount(); ++i) {
        SCOPED_TRACE(q.field(i).name());
        EXPECT_TRUE(q.field(i).isNull());
        EXPECT_EQ(q.field(i).asString(), "");
        EXPECT_EQ(q.field(i).asInteger(), 0);
        EXPECT_EQ(q.field(i).asFloat(), 0.0);
        EXPECT_TRUE(q.field(i).asDate().isEmpty());
    }
}

TEST_F(FirebirdTest, EveryColumnTypeComesBackAsWritten) {
    exec("CREATE TABLE TIPI (V VARCHAR(40), C CHAR(6), S SMALLINT, I INTEGER, G BIGINT, F FLOAT, "
         "X DOUBLE PRECISION, N NUMERIC(15,2), M NUMERIC(18,4), D DATE, TS TIMESTAMP, H TIME, "
         "B BLOB SUB_TYPE TEXT, L BOOLEAN)");
    const Date christmas = Date::fromYmd(2023, 12, 25);
    {
        Transaction tr(db);
        Query q(db, tr);
        q.setSql("INSERT INTO TIPI VALUES (:V, :C, :S, :I, :G, :F, :X, :N, :M, :D, :TS, :H, :B, :L)");
        q.setParam("V", std::string("Però città €"));
        q.setParam("C", std::string("AB"));
        q.setParam("S", -12);
        q.setParam("I", 2147483647LL);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Reading it back
        // unchanged shows BIGINT values never pass through a double.
        q.setParam("G", 9007199254740993LL);
        q.setParam("F", 0.1);
        q.setParam("X", 12.5);
        q.setParam("N", 1234.56);
        // A numeric given as text with a decimal comma. The text form read back uses the comma
        // too, as do F, X and N.
        q.setParam("M", std::string("-0,0001"));
        q.setParam("D", christmas);
        q.setParam("TS", std::string("25/12/2023 08:05:09"));
        q.setParam("H", std::string("23:59:58"));
        q.setParam("B", std::string("riga 1\nriga 2"));
        // The integer 1 in a BOOLEAN reads back as "True" and as 1.
        q.setParam("L", 1);
        q.execSql();
        tr.commit();
    }
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT * FROM TIPI");
    q.open();
    ASSERT_FALSE(q.eof());

    struct Expected { const char *field; const char *text; };
    const Expected expected[] = {
        {"V", "Però città €"}, {"C", "AB"}, {"S", "-12"}, {"I", "2147483647"}, {"G", "9007199254740993"},
        {"F", "0,1"}, {"X", "12,5"}, {"N", "1234,56"}, {"M", "-0,0001"}, {"D", "25/12/2023"},
        {"TS", "25/12/2023 08:05:09"}, {"H", "23:59:58"}, {"B", "riga 1\nriga 2"}, {"L", "True"}};
    // The CHAR(6) column is padded to six characters in the engine but reads back as "AB", so the
    // text form has no trailing spaces.
    for (const auto &e : expected) EXPECT_EQ(q.fieldByName(e.field).asString(), e.text) << e.field;

    EXPECT_EQ(q.fieldByName("G").asInteger(), 9007199254740993LL);
    EXPECT_EQ(q.fieldByName("S").asInteger(), -12);
    EXPECT_DOUBLE_EQ(q.fieldByName("N").asFloat(), 1234.56);
    // 1234.56 read as an integer gives 1235: the value is rounded, not cut to 1234.
    EXPECT_EQ(q.fieldByName("N").asInteger(), 1235);
    EXPECT_DOUBLE_EQ(q.fieldByName("X").asFloat(), 12.5);
    EXPECT_EQ(q.fieldByName("D").asDate(), christmas);
    // A TIMESTAMP read as a date keeps only the day: 25/12/2023 08:05:09 compares equal to
    // christmas.
    EXPECT_EQ(q.fieldByName("TS").asDate(), christmas);
    EXPECT_EQ(q.fieldByName("L").asInteger(), 1);
    // fieldByName finds "v", but name() returns the column's own spelling, "V".
    EXPECT_EQ(q.fieldByName("v").name(), "V");
}

TEST_F(FirebirdTest, DatesMatchTheEnginesCalendar) {
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT EXTRACT(DAY FROM CAST(:D AS DATE)), EXTRACT(MONTH FROM CAST(:D AS DATE)), "
             "EXTRACT(YEAR FROM CAST(:D AS DATE)), CAST('2002-01-01' AS DATE) FROM RDB$DATABASE");
    // The 29th of February of a leap year is bound as a Date. The engine's own EXTRACT must return
    // 29, 2 and 2024, so both sides agree on day numbering.
    q.setParam("D", Date::fromYmd(2024, 2, 29));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 29);
    EXPECT_EQ(q.field(1).asInteger(), 2);
    EXPECT_EQ(q.field(2).asInteger(), 2024);
    // The other direction: a date the engine builds from a literal must read back as the same
    // Date.
    EXPECT_EQ(q.field(3).asDate(), Date::fromYmd(2002, 1, 1));
}

TEST_F(FirebirdTest, ItalianTextsAreReadAsNumbersAndDates) {
    exec("CREATE TABLE T (K INTEGER, N NUMERIC(15,2), X DOUBLE PRECISION, D DATE, I INTEGER)");
    struct Row { int key; const char *n; const char *x; const char *d; const char *i; const char *nRead; };
    // Each row binds Italian-style texts to numeric, double, date and integer columns. nRead
    // repeats the expected NUMERIC text, which the expected table below also lists.
    const Row rows[] = {
        {1, "1.234,56", "12,5", "25/12/2023", "42", "1234,56"},
        {2, "0,285", "-0,01", "1/2/2024", "", "0,29"},        // halves away from zero; empty text is NULL
        {3, "-0,285", "1.000", "2024-03-01", "-7", "-0,29"},
        {4, "12.50", "0.05", "2/1/2024", "", "12,5"},           // a lone dot that cannot group thousands
    };
    for (const auto &r : rows) {
        Transaction tr(db);
        Query q(db, tr);
        q.setSql("INSERT INTO T (K, N, X, D, I) VALUES (:K, :N, :X, :D, :I)");
        q.setParam("K", r.key);
        q.setParam("N", std::string(r.n));
        q.setParam("X", std::string(r.x));
        q.setParam("D", std::string(r.d));
        q.setParam("I", std::string(r.i));
        q.execSql();
        tr.commit();
    }
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT N, X, D, I FROM T ORDER BY K");
    q.open();
    // Rows come back in key order. Here "0,285" in NUMERIC(15,2) gives "0,29" and "-0,285" gives
    // "-0,29". "1.000" in DOUBLE is one thousand, "12.50" is twelve and a half, and "1/2/2024" is
    // day first, read back as "01/02/2024". The ISO form "2024-03-01" is accepted as well.
    const char *expected[][4] = {{"1234,56", "12,5", "25/12/2023", "42"},
                                 {"0,29", "-0,01", "01/02/2024", ""},
                                 {"-0,29", "1000", "01/03/2024", "-7"},
                                 {"12,5", "0,05", "02/01/2024", ""}};
    for (const auto &e : expected) {
        ASSERT_FALSE(q.eof());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(q.field(i).asString(), e[i]);
        q.next();
    }
    // Exactly four rows: after the last next() the query is at its end.
    EXPECT_TRUE(q.eof());
}

TEST_F(FirebirdTest, TextThatIsNoNumberIsRefusedNamingParameterAndStatement) {
    exec("CREATE TABLE T (N NUMERIC(15,2))");
    Transaction tr(db);
    Query q(db, tr);
    q.sql() = {"INSERT INTO T (N)", "VALUES (:IMPORTO)"};
    q.setParam("IMPORTO", std::string("dieci"));
    // A text that is no number fails when the statement runs. The message names the parameter,
    // quotes the value and shows the statement's first line.
    const std::string text = test::messageOf([&] { q.execSql(); });
    EXPECT_NE(text.find("IMPORTO"), std::string::npos) << text;
    EXPECT_NE(text.find("'dieci'"), std::string::npos) << text;
    EXPECT_NE(text.find("INSERT INTO T (N)"), std::string::npos) << text;
    // The same failure has the type ConversionError, so callers can catch it apart from other
    // errors.
    EXPECT_THROW(q.execSql(), ConversionError);
    // a number written ambiguously is refused, saying why, rather than read a hundred times too large
    q.setParam("IMPORTO", std::string("1.23,5"));
    const std::string ambiguous = test::messageOf([&] { q.execSql(); });
    EXPECT_NE(ambiguous.find("'1.23,5' (il punto separa le migliaia solo prima di gruppi di tre cifre)"),
              std::string::npos)
        << ambiguous;
}

TEST_F(FirebirdTest, EngineErrorsCarryTheMessageAndTheFirstLine) {
    Transaction tr(db);
    Query q(db, tr);
    q.sql() = {"SELECT CODICE", "FROM NONESISTE"};
    const std::string text = test::messageOf([&] { q.open(); });
    EXPECT_NE(text.find("Table unknown"), std::string::npos) << text;
    EXPECT_NE(text.find("NONESISTE"), std::string::npos) << text;
    // The statement was given as two lines, and the message carries the first one after
    // "Istruzione: ".
    EXPECT_NE(text.find("Istruzione: SELECT CODICE"), std::string::npos) << text;

    q.setSql("SELECT 1 AS UNO FROM RDB$DATABASE");
    q.open();
    // fieldIndex reports an unknown column as -1, while fieldByName throws DatabaseError with the
    // name in its message.
    EXPECT_EQ(q.fieldIndex("DUE"), -1);
    const std::string unknown = test::messageOf([&] { q.fieldByName("DUE"); });
    EXPECT_NE(unknown.find("DUE"), std::string::npos) << unknown;
    EXPECT_THROW(q.fieldByName("DUE"), DatabaseError);
}

// The statement fails on its second row, and the first row's change is undone with it: 'a' stays
// 'a'. The transaction stays active and can go on and commit.
TEST_F(FirebirdTest, AFailedStatementLeavesTheDataAsBefore) {
    exec("CREATE TABLE T (K INTEGER, S VARCHAR(5))");
    exec("INSERT INTO T VALUES (1, 'a')");
    exec("INSERT INTO T VALUES (2, 'bbbbb')");
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("UPDATE T SET S = S || :SUFFISSO");   // the second row would grow past its size
    q.setParam("SUFFISSO", std::string("x"));
    const std::string text = test::messageOf([&] { q.execSql(); });
    EXPECT_NE(text.find("truncation"), std::string::npos) << text;
    EXPECT_TRUE(tr.active());
    q.setSql("SELECT S FROM T ORDER BY K");
    q.open();
    EXPECT_EQ(q.field(0).asString(), "a");
    q.next();
    EXPECT_EQ(q.field(0).asString(), "bbbbb");
    tr.commit();
}

TEST_F(FirebirdTest, RowsAreReadOneWayAndCounted) {
    exec("CREATE TABLE T (K INTEGER)");
    {
        Transaction tr(db);
        Query q(db, tr);
        q.setSql("INSERT INTO T VALUES (:K)");
        // One prepared insert is run five times with only the parameter changed, adding keys 1 to
        // 5.
        for (int k = 1; k <= 5; ++k) {
            q.setParam("K", k);
            q.execSql();
        }
        tr.commit();
    }
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT K FROM T ORDER BY K");
    // Creating the Transaction does not start it. The first open() does.
    EXPECT_FALSE(tr.active());
    q.open();
    EXPECT_TRUE(tr.active());   // opening starts the transaction
    EXPECT_EQ(q.field(0).asInteger(), 1);
    q.next();
    // recordCount counts all 5 rows but leaves the cursor on the second row, where next() had put
    // it.
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_EQ(q.field(0).asInteger(), 2);   // counting leaves the current row where it was
    int seen = 0;
    // first() goes back to row 1, so the loop visits all five rows.
    for (q.first(); !q.eof(); q.next()) ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(q.field(0).asString(), "");    // past the end every field reads as empty

    // Replacing the SQL and reopening on the same object works. With no matching rows, eof is true
    // at once, the count is 0 and fields read as empty.
    q.setSql("SELECT K FROM T WHERE K > 100");
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_EQ(q.field(0).asString(), "");
}

TEST_F(FirebirdTest, LongTextBlobsRoundTrip) {
    exec("CREATE TABLE TABSCRIPT (NOME VARCHAR(20), TESTO BLOB SUB_TYPE TEXT)");
    std::string text;
    // 5000 lines make a text larger than 64 KiB, checked on the next line, so the blob must be
    // written and read in full at that size.
    for (int i = 0; i < 5000; ++i) text += "Riga " + std::to_string(i) + " però\n";
    ASSERT_GT(text.size(), 65536u);
    {
        Transaction tr(db);
        Query q(db, tr);
        q.setSql("INSERT INTO TABSCRIPT VALUES (:NOME, :TESTO)");
        q.setParam("NOME", std::string("lungo"));
        q.setParam("TESTO", text);
        q.execSql();
        tr.commit();
    }
    Transaction tr(db);
    Query q(db, tr);
    // LIKE with a prefix pattern works on the text blob column.
    q.setSql("SELECT TESTO FROM TABSCRIPT WHERE TESTO LIKE :INIZIO");
    q.setParam("INIZIO", std::string("Riga 0%"));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asString(), text);
}

// A commit ends the transaction, and running a statement on the ended transaction starts it again,
// as the second half of this test does.
TEST_F(FirebirdTest, CommitKeepsAndRollbackUndoes) {
    exec("CREATE TABLE T (K INTEGER)");
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("INSERT INTO T VALUES (1)");
    q.execSql();
    tr.commit();
    EXPECT_FALSE(tr.active());
    EXPECT_EQ(count(db, "T"), 1);

    q.setSql("INSERT INTO T VALUES (2)");
    q.execSql();
    q.setSql("DELETE FROM T WHERE K = 1");
    q.execSql();
    // The rollback undoes both the insert of 2 and the delete of 1, so the count stays 1 and the
    // surviving row is 1.
    tr.rollback();
    EXPECT_FALSE(tr.active());
    EXPECT_EQ(count(db, "T"), 1);

    Transaction check(db);
    Query c(db, check);
    c.setSql("SELECT K FROM T");
    c.open();
    EXPECT_EQ(c.field(0).asInteger(), 1);
    // After a commit or rollback, a further commit finds no active transaction and throws.
    EXPECT_THROW(tr.commit(), DatabaseError);   // nothing to commit
}

// tr inserts 1 while another connection commits 2. commitRetaining must publish row 1 and keep tr
// active, with a new view that includes row 2, without closing the query already open on U.
TEST_F(FirebirdTest, CommitRetainingStaysOpenWithANewSnapshot) {
    exec("CREATE TABLE T (K INTEGER)");
    exec("CREATE TABLE U (K INTEGER)");
    exec("INSERT INTO U VALUES (10)");
    exec("INSERT INTO U VALUES (11)");
    Transaction tr(db);   // concurrency, nowait
    Query reader(db, tr);
    reader.setSql("SELECT K FROM U ORDER BY K");
    reader.open();
    Query q(db, tr);
    q.setSql("INSERT INTO T VALUES (1)");
    q.execSql();

    Database other;
    other.setDatabaseName(dir.file("test.fdb"));
    other.connect();
    {
        Transaction w(other);
        Query insert(other, w);
        insert.setSql("INSERT INTO T VALUES (2)");
        insert.execSql();
        w.commit();
    }

    tr.commitRetaining();
    EXPECT_TRUE(tr.active());
    EXPECT_EQ(count(other, "T"), 2);              // our row is committed for everybody
    // The reader opened before the retaining commit still sits on its first row, 10, and still
    // counts both rows of U.
    EXPECT_EQ(reader.field(0).asInteger(), 10);   // the open query still reads its rows
    EXPECT_EQ(reader.recordCount(), 2);
    q.setSql("SELECT COUNT(*) FROM T");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);         // and the transaction sees the other program's row

    q.setSql("INSERT INTO T VALUES (3)");
    q.execSql();
    // rollbackRetaining undoes only the insert of 3 made since the retaining commit and keeps the
    // transaction active, so the committed count stays 2.
    tr.rollbackRetaining();
    EXPECT_TRUE(tr.active());
    EXPECT_EQ(count(db, "T"), 2);
}

// A rollback to a savepoint undoes only what came after it; the transaction goes on and commits the
// rest. Names that are not identifiers never reach the engine.
TEST_F(FirebirdTest, SavepointTakesBackOnlyWhatFollowedIt) {
    exec("CREATE TABLE T (K INTEGER)");
    Transaction tr(db);
    Query q(db, tr);
    // The savepoint call starts the transaction by itself, with no statement run yet.
    tr.savepoint("PRIMA");   // starts the transaction
    EXPECT_TRUE(tr.active());
    q.setSql("INSERT INTO T VALUES (1)");
    q.execSql();
    tr.releaseSavepoint("PRIMA");
    tr.savepoint("SECONDA");
    q.setSql("INSERT INTO T VALUES (2)");
    q.execSql();
    q.setSql("SELECT COUNT(*) FROM T");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
    q.close();
    // Rolling back to SECONDA removes only the insert of 2. The row inserted after PRIMA stays, so
    // the count inside tr drops from 2 to 1.
    tr.rollbackToSavepoint("SECONDA");
    tr.releaseSavepoint("SECONDA");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    q.close();
    // Another transaction still sees 0 rows, because nothing is committed until the commit on the
    // next line.
    EXPECT_EQ(count(db, "T"), 0);
    tr.commit();
    EXPECT_EQ(count(db, "T"), 1);
    // An empty name, a leading digit, a semicolon or a space makes the name invalid, and each is
    // refused with DatabaseError.
    for (const char *nome : {"", "1A", "A; DELETE FROM T", "A B"})
        EXPECT_THROW(tr.savepoint(nome), DatabaseError) << nome;
    // The count stays 1 after the refused calls, so none of them changed the data.
    EXPECT_THROW(tr.rollbackToSavepoint("NESSUNO"), DatabaseError);   // not active
    EXPECT_EQ(count(db, "T"), 1);
}

TEST_F(FirebirdTest, SnapshotSeesLaterCommitsOnlyAfterRestart) {
    exec("CREATE TABLE T (K INTEGER)");
    // A concurrency, no-wait transaction keeps the view it had when it started.
    Transaction snapshot(db, {TransactionParam::Concurrency, TransactionParam::NoWait});
    Query q(db, snapshot);
    q.setSql("SELECT COUNT(*) FROM T");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);

    Database other;
    other.setDatabaseName(dir.file("test.fdb"));
    other.connect();
    {
        Transaction tr(other);
        Query w(other, tr);
        w.setSql("INSERT INTO T VALUES (1)");
        w.execSql();
        tr.commit();
    }
    // Reopening the query inside the same snapshot still gives 0, even though the other connection
    // has committed a row.
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
    // Only after commit and an explicit start() does a new view begin that includes the other
    // connection's row.
    snapshot.commit();
    snapshot.start();
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

TEST_F(FirebirdTest, NoWaitReportsAConflictAtOnce) {
    exec("CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    exec("INSERT INTO T VALUES (1, 0)");
    // first updates row 1 and leaves the change uncommitted.
    Transaction first(db, {TransactionParam::Concurrency, TransactionParam::NoWait});
    Query a(db, first);
    a.setSql("UPDATE T SET V = 1 WHERE K = 1");
    a.execSql();

    Database other;
    other.setDatabaseName(dir.file("test.fdb"));
    other.connect();
    Transaction second(other, {TransactionParam::Concurrency, TransactionParam::NoWait});
    Query b(other, second);
    b.setSql("UPDATE T SET V = 2 WHERE K = 1");
    // second updates the same row with NoWait, so it fails at once with a conflict instead of
    // waiting for first to end.
    const std::string text = test::messageOf([&] { b.execSql(); });
    EXPECT_NE(text.find("conflict"), std::string::npos) << text;
    second.rollback();
    first.commit();
}

TEST_F(FirebirdTest, GeneratorsDrawAndReadValues) {
    exec("CREATE GENERATOR PNOTACODICEINTERNO");
    // The second argument is added before the value is returned: steps 0, 1, 1, 0 give 0, 1, 2, 2.
    EXPECT_EQ(db.generatorValue("PNOTACODICEINTERNO", 0), 0);
    EXPECT_EQ(db.generatorValue("PNOTACODICEINTERNO", 1), 1);
    EXPECT_EQ(db.generatorValue("PNOTACODICEINTERNO", 1), 2);
    EXPECT_EQ(db.generatorValue("PNOTACODICEINTERNO", 0), 2);
    // After the generator is set to 150, the engine's own GEN_ID with step 1 returns 151, so the
    // library and the engine share one generator.
    exec("SET GENERATOR PNOTACODICEINTERNO TO 150");
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT GEN_ID(PNOTACODICEINTERNO,1) FROM RDB$DATABASE");
    q.open();
    EXPECT_EQ(q.field(0).asString(), "151");
    // A name that is no identifier, and a generator that does not exist, both throw DatabaseError.
    EXPECT_THROW(db.generatorValue("X; DROP TABLE T", 1), DatabaseError);
    EXPECT_THROW(db.generatorValue("NESSUNO", 1), DatabaseError);
}

TEST_F(FirebirdTest, ObjectsOutlivingTheirDatabaseStaySafe) {
    exec("CREATE TABLE T (K INTEGER)");
    auto owner = std::make_unique<Database>();
    owner->setDatabaseName(dir.file("test.fdb"));
    owner->connect();
    auto tr = std::make_unique<Transaction>(*owner);
    auto q = std::make_unique<Query>(*owner, *tr);
    q->setSql("SELECT K FROM T");
    q->open();
    // The database goes first while the transaction is active and the query open. Afterwards the
    // query reports closed, the transaction inactive, and a new open() throws.
    owner.reset();
    EXPECT_FALSE(q->isOpen());
    EXPECT_FALSE(tr->active());
    EXPECT_THROW(q->open(), DatabaseError);
    // The query and then the transaction are destroyed after their database, and destroying them
    // must not fail.
    q.reset();
    tr.reset();
}

TEST(FirebirdNames, RemoteOrEmbedded) {
    struct Case { const char *name; bool remote; };
    const Case cases[] = {
        {"/srv/dati/archivio.fdb", false}, {"archivio.fdb", false}, {"./dati/user.fdb", false},
        {"SRV:C:\\DATI\\archivio.fdb", true}, {"SRV:ARCH", true}, {"127.0.0.1/3051:/tmp/x.fdb", true},
        {"server.ditta.it:/dati/a.fdb", true}, {"inet://srv/dati", true}, {"/tmp/a:b.fdb", false}};
    for (const auto &c : cases) EXPECT_EQ(Database::isRemoteName(c.name), c.remote) << c.name;
}

TEST(FirebirdEnvironment, PrivateRootRunsSharedMode) {
    prepareEnvironment();
    // The second call must leave the environment as the first one set it up.
    prepareEnvironment();
    const std::string root = environmentRoot();
    ASSERT_NE(std::getenv("FIREBIRD"), nullptr);
    EXPECT_EQ(root, std::getenv("FIREBIRD"));
    std::ifstream conf(root + "/firebird.conf");
    std::string all((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("ServerMode = SuperClassic"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(root.c_str(), &st), 0);
    // The mask 022 covers the group-write and other-write bits, so the root must be writable by
    // its owner only.
    EXPECT_EQ(st.st_mode & 022, 0u);
}

TEST(FirebirdEnvironment, AdministratorPasswordFromEnvironmentOrIni) {
    test::TempDir dir;
    const char *saved = std::getenv("BRINAPX_FB_PASSWORD");
    const std::string keep = saved ? saved : "";
    ::unsetenv("BRINAPX_FB_PASSWORD");
    // With the variable unset and no brinapx.ini in the directory, the password is empty.
    EXPECT_EQ(administratorPassword(dir.path()), "");
    // The ini file is written with CRLF line ends, and the Password key under [Firebird] is still
    // read.
    std::ofstream(dir.file("brinapx.ini")) << "[Firebird]\r\nPassword=dal-file\r\n";
    EXPECT_EQ(administratorPassword(dir.path()), "dal-file");
    // Called without a directory, the ini file written above is not consulted and the result is
    // empty.
    EXPECT_EQ(administratorPassword(), "");
    ::setenv("BRINAPX_FB_PASSWORD", "da-ambiente", 1);
    // The environment variable takes precedence over the ini file.
    EXPECT_EQ(administratorPassword(dir.path()), "da-ambiente");
    // The variable is put back as it was before the test, or removed if it was unset.
    if (saved) ::setenv("BRINAPX_FB_PASSWORD", keep.c_str(), 1);
    else ::unsetenv("BRINAPX_FB_PASSWORD");
}

// ---- two programs on one embedded database ----

std::string selfExecutable() {
    char buf[4096];
    // readlink does not add a terminating zero, so the string is built from the returned length.
    // One byte less than the buffer is requested.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // On failure, or when nothing is read, the result is an empty string.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Run by the test below in a second process: writes into the database the first one holds open.
TEST(FirebirdSecondProgram, DISABLED_WritesIntoSharedDatabase) {
    const char *path = std::getenv("BPX_FB_SHARED_DB");
    // Without the variable the test skips. It runs only when the parent test below sets the
    // variable and asks gtest to run disabled tests.
    if (!path) GTEST_SKIP();
    Database db;
    db.setDatabaseName(path);
    db.connect();
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT COUNT(*) FROM T WHERE K = 1");
    q.open();
    // The parent's committed row 1 is visible. Its pending insert of 3 is not counted, since only
    // K = 1 is queried and the view is this program's own.
    ASSERT_EQ(q.field(0).asInteger(), 1);   // the first program's committed row
    q.setSql("INSERT INTO T VALUES (:K)");
    q.setParam("K", 2);
    q.execSql();
    tr.commit();
}

// Run by the test below in several processes at once, each on a root that does not exist yet.
TEST(FirebirdFreshRoot, DISABLED_PreparesRootAndOpensDatabase) {
    const char *root = std::getenv("BRINAPX_FB_ROOT");
    const char *path = std::getenv("BPX_FB_OWN_DB");
    if (!root || !path) GTEST_SKIP();
    Database db;
    // The root must come from BRINAPX_FB_ROOT, since the parent removes FIREBIRD and FIREBIRD_LOCK
    // from each child's environment.
    ASSERT_EQ(environmentRoot(), root);
    db.setDatabaseName(path);
    db.createDatabase();
    Transaction tr(db);
    Query q(db, tr);
    q.setSql("SELECT COUNT(*) FROM RDB$RELATIONS");
    q.open();
    EXPECT_GT(q.field(0).asInteger(), 0);
}

TEST(FirebirdEnvironment, ConcurrentProgramsBuildOneRoot) {
    test::TempDir dir;
    const std::string exe = selfExecutable();
    std::string script = "fail=0; pids=";
    // Six copies of this executable start in the background, all on the same new root but each
    // with its own database file and output file. Each pid is kept for waiting.
    for (int i = 0; i < 6; ++i)
        script += "; env -u FIREBIRD -u FIREBIRD_LOCK BRINAPX_FB_ROOT='" + dir.file("root") + "' BPX_FB_OWN_DB='" +
                  dir.file("db" + std::to_string(i) + ".fdb") + "' '" + exe +
                  "' --gtest_also_run_disabled_tests --gtest_filter=FirebirdFreshRoot.* >'" +
                  dir.file("out" + std::to_string(i)) + "' 2>&1 & pids=\"$pids $!\"";
    // The script waits for every child, and any nonzero exit makes the whole script exit with 1.
    script += "; for p in $pids; do wait $p || fail=1; done; exit $fail";
    std::string out, err;
    EXPECT_EQ(test::runCommand(script, &out, &err), 0) << out << err;
    for (int i = 0; i < 6; ++i) {
        std::ifstream in(dir.file("out" + std::to_string(i)));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("[  PASSED  ] 1 test."), std::string::npos) << text;
        // A skipped run would also end without failures, so each output must show one passed test
        // and no SKIPPED line.
        EXPECT_EQ(text.find("SKIPPED"), std::string::npos) << text;
    }
    // After the concurrent start the root must hold the configuration, the plugins, the message
    // file and the lock entry.
    for (const char *name : {"firebird.conf", "plugins", "firebird.msg", "lock"})
        EXPECT_EQ(::access((dir.file("root") + "/" + name).c_str(), F_OK), 0) << name;
}

TEST_F(FirebirdTest, TwoProgramsUseOneDatabaseAtOnce) {
    exec("CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY)");
    exec("INSERT INTO T VALUES (1)");
    // Row 3 is inserted and left uncommitted while the child process connects to the same file and
    // adds row 2.
    Transaction open(db);
    Query q(db, open);
    q.setSql("INSERT INTO T VALUES (3)");
    q.execSql();   // still uncommitted while the other program works

    std::string out, err;
    // The child is this same executable, filtered to the disabled second-program test and told the
    // database path through the environment.
    const int rc = test::runCommand("BPX_FB_SHARED_DB='" + dir.file("test.fdb") + "' '" + selfExecutable() +
                                        "' --gtest_also_run_disabled_tests"
                                        " --gtest_filter=FirebirdSecondProgram.DISABLED_WritesIntoSharedDatabase",
                                    &out, &err);
    ASSERT_EQ(rc, 0) << out << err;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    open.commit();
    // After the commit, rows 1, 2 and 3 from both processes are all there.
    EXPECT_EQ(count(db, "T"), 3);
}

// A table reserved for protected write by one transaction: others still read it (as it was before), a
// writer or a second reservation that does not wait is refused with a lock conflict, and once the
// first transaction ends the second reservation is granted.
TEST_F(FirebirdTest, ReservedTableRefusesOtherWritersButNotReaders) {
    exec("CREATE TABLE T (ID INTEGER)");
    exec("INSERT INTO T (ID) VALUES (1)");
    Database other;
    other.setDatabaseName(db.databaseName());
    other.connect();

    Transaction first(db, {TransactionParam::Concurrency, TransactionParam::NoWait, TransactionParam::Write});
    // The reservation is set before start(). start() takes it, and the insert of 2 then runs under
    // it.
    first.reserveForWriting({"T"});
    first.start();
    {
        Query q(db, first);
        q.setSql("INSERT INTO T (ID) VALUES (2)");
        q.execSql();
    }
    // The other connection still reads the table: it counts 1, without first's uncommitted row.
    EXPECT_EQ(count(other, "T"), 1);

    Transaction second(other, {TransactionParam::Concurrency, TransactionParam::NoWait, TransactionParam::Write});
    second.reserveForWriting({"T"});
    // A second reservation of T with NoWait fails at start with LockConflictError, not later.
    EXPECT_THROW(second.start(), LockConflictError);
    {
        // A plain no-wait writer on the other connection cannot insert into the reserved table
        // either.
        Transaction writer(other, {TransactionParam::ReadCommitted, TransactionParam::RecVersion,
                                   TransactionParam::NoWait, TransactionParam::Write});
        Query q(other, writer);
        q.setSql("INSERT INTO T (ID) VALUES (3)");
        EXPECT_THROW(q.execSql(), DatabaseError);
    }

    // Once first commits, the second reservation is granted. The count of 2 shows first's row
    // committed and the refused insert of 3 absent.
    first.commit();
    second.start();
    EXPECT_TRUE(second.active());
    second.rollback();
    EXPECT_EQ(count(other, "T"), 2);
}

} // namespace
