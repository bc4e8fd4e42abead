// The local SQL dialect, statements in and answers out, on a journal of movements (a date, a text, a
// memo and a number) and two tables of accounts and groups in a subfolder: dates against dates and
// texts, LIKE with and without UPPER and on a memo, the nested LEFT JOINs the query tool builds,
// grouping, DESCENDING, and the statements that are refused or not understood.
#include "TablesFixture.h"

#include "common/Errors.h"

#include <filesystem>

using namespace bpx;
using namespace bpx::tables;
using namespace bpx::tables::test;

namespace {

// Creates the table from def and appends each row, setting field i from whichever alternative the
// value holds. An empty Value matches no branch and leaves the field unset, and a row shorter than
// the field list leaves the remaining fields unset, as with row 2's Registrato.
void fill(const std::string &dir, const std::string &file, const TableDef &def,
          const std::vector<std::vector<Value>> &rows) {
    Table t(dir, file);
    t.createTable(def);
    t.open();
    for (const auto &row : rows) {
        t.append();
        for (size_t i = 0; i < row.size(); ++i) {
            const Value &v = row[i];
            Field f = t.field(static_cast<int>(i));
            if (auto s = std::get_if<std::string>(&v)) f.setString(*s);
            else if (auto n = std::get_if<long long>(&v)) f.setInteger(*n);
            else if (auto x = std::get_if<double>(&v)) f.setFloat(*x);
            else if (auto d = std::get_if<Date>(&v)) f.setDate(*d);
        }
        t.post();
    }
    t.close();
}

class LocalSql : public ::testing::Test {
protected:
    void SetUp() override {
        TableDef mov;
        mov.fields = {{"Numero", FieldType::Integer, 0, true}, {"Data", FieldType::Date, 0, false},
                      {"Testo", FieldType::String, 20, false}, {"Note", FieldType::Memo, 0, false},
                      {"Importo", FieldType::Float, 0, false}, {"Conto", FieldType::String, 6, false},
                      {"Registrato", FieldType::DateTime, 0, false}};
        mov.primaryKey = {"Numero"};
        // Four movements. Row 1's Testo looks like a date. Row 3 has no note. Row 4 has an empty
        // Date(), which the queries see as null (Data IS NULL finds 4), and a Conto, C9, that no
        // account has. Registrato is filled only on row 1, from "2024-12-25 10:30:00".
        fill(dir.path(), "MOVIMENTI.DB", mov,
             {{1LL, Date::fromYmd(2024, 12, 25), std::string("12/25/2024"), std::string("Pagato Rossi"), 100.5,
               std::string("C1"), std::string("2024-12-25 10:30:00")},
              {2LL, Date::fromYmd(2024, 1, 10), std::string("Rossi"), std::string("pagato rossi"), 20.0,
               std::string("C2")},
              {3LL, Date::fromYmd(2023, 6, 30), std::string("rossi mario"), Value(), 7.25, std::string("C1")},
              {4LL, Date(), std::string("Bianchi"), std::string("Nota"), 55.0, std::string("C9")}});
        // Accounts and groups live in the ANAG subfolder and are reached as "ANAG\CONTI.DB". C1
        // and C2 belong to G1, C3 to G2.
        std::filesystem::create_directories(dir.file("ANAG"));
        TableDef conti;
        conti.fields = {{"Codice", FieldType::String, 6, true}, {"Descrizione", FieldType::String, 20, false},
                        {"Gruppo", FieldType::String, 2, false}};
        conti.primaryKey = {"Codice"};
        fill(dir.file("ANAG"), "CONTI.DB", conti,
             {{std::string("C1"), std::string("Cassa"), std::string("G1")},
              {std::string("C2"), std::string("Banca"), std::string("G1")},
              {std::string("C3"), std::string("Clienti"), std::string("G2")}});
        TableDef gruppi;
        gruppi.fields = {{"Gruppo", FieldType::String, 2, true}, {"Descrizione", FieldType::String, 20, false}};
        gruppi.primaryKey = {"Gruppo"};
        fill(dir.file("ANAG"), "GRUPPI.DB", gruppi,
             {{std::string("G1"), std::string("Liquidità")}, {std::string("G2"), std::string("Crediti")}});
    }

    // Rows separated by "|", values by " ", as the answer shows them.
    std::string answer(const std::string &sql) {
        LocalQuery q(dir.path());
        q.setSql(sql);
        q.open();
        std::string out;
        for (; !q.eof(); q.next()) {
            if (!out.empty()) out += "|";
            for (int i = 0; i < q.fieldCount(); ++i) out += (i ? " " : "") + q.asString(i);
        }
        return out;
    }

    // Column names joined by commas, showing what each column is called in the answer.
    std::string columns(const std::string &sql) {
        LocalQuery q(dir.path());
        q.setSql(sql);
        q.open();
        std::string out;
        for (int i = 0; i < q.fieldCount(); ++i) out += (i ? "," : "") + q.fieldName(i);
        return out;
    }

    bpx::test::TempDir dir;
};

// The leading and trailing spaces let it sit between a select list and a WHERE without running
// words together.
const char *const kMov = R"( FROM "MOVIMENTI.DB" )";

} // namespace

TEST_F(LocalSql, DatesMeetDatesAndTextsStayTexts) {
    // A two-digit year such as '1/1/23' means 2023, and adding or subtracting a number moves by
    // days. 25/12/2024 + 30 is 24/01/2025, after 1/1/2025, while 10/01/2024 + 30 is not;
    // 25/12/2024 − 7 is 18/12/2024. Only the date-time field accepts a literal with a time (see
    // the refusals below).
    struct Case { std::string where, expected; } cases[] = {
        {"Data = '12/25/2024'", "1"},
        {"Testo = '12/25/2024'", "1"},   // a text field keeps the literal as written
        {"Data >= '1/1/2024'", "1|2"},
        {"Data BETWEEN '1/1/23' AND '12/31/2023'", "3"},
        {"Data IN ('1/10/2024', '6/30/2023')", "2|3"},
        {"'12/25/2024' = Data", "1"},
        {"Data + 30 > '1/1/2025'", "1"},
        {"Data - 7 = '12/18/2024'", "1"},
        {"Data IS NULL", "4"},
        {"EXTRACT(MONTH FROM Data) = 6", "3"},
        {"Registrato = '12/25/2024 10:30'", "1"},
        {"Registrato >= '12/25/2024' AND Registrato < '12/25/2024 10:30:01'", "1"},
    };
    // The same SELECT with only the condition changing, ordered by Numero so the expected codes
    // have a fixed order.
    for (const auto &c : cases)
        EXPECT_EQ(answer(std::string("SELECT Numero") + kMov + "WHERE " + c.where + " ORDER BY Numero"), c.expected)
            << c.where;
    // Row 1's date plus 7 crosses into 2025 as 01/01/2025, and minus 10 is 15/12/2024. Dates print
    // day first, but CAST to CHARACTER gives month first, 12/25/2024.
    EXPECT_EQ(answer(std::string("SELECT Data + 7, Data - 10, EXTRACT(YEAR FROM Data), EXTRACT(DAY FROM Data), "
                                 "CAST(Data AS CHARACTER(10))") + kMov + "WHERE Numero = 1"),
              "01/01/2025 15/12/2024 2024 25 12/25/2024");
    // Row 4's empty date takes no part: the earliest date is 30/06/2023, and one day later is
    // 01/07/2023.
    EXPECT_EQ(answer(std::string("SELECT MAX(Data), MIN(Data) + 1") + kMov), "25/12/2024 01/07/2023");
}

// A field left empty as '' by another program is as empty as the library's NULL.
TEST_F(LocalSql, EmptyTextIsBlankLikeNull) {
    // Row 4's Note and Conto become '' rather than null; row 3's Note was null already.
    sqlOn(dir.file("MOVIMENTI.DB"), "UPDATE data SET Note = '', Conto = '' WHERE Numero = 4");
    struct Case { std::string where, expected; } cases[] = {
        {"Note IS NULL", "3|4"},
        {"Note IS NOT NULL", "1|2"},
        {"Conto IS NULL OR Data IS NULL", "4"},
        {"NOT (Conto IS NOT NULL)", "4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(answer(std::string("SELECT Numero") + kMov + "WHERE " + c.where + " ORDER BY Numero"), c.expected)
            << c.where;
}

TEST_F(LocalSql, LikeIsCaseSensitiveUnlessThroughUpper) {
    // Testo holds "12/25/2024", "Rossi", "rossi mario" and "Bianchi"; Note holds "Pagato Rossi",
    // "pagato rossi", nothing and "Nota". Plain LIKE '%rossi%' matches row 3 only, and UPPER on
    // both sides adds row 2.
    struct Case { std::string where, expected; } cases[] = {
        {"Testo LIKE '%rossi%'", "3"},
        {"Testo NOT LIKE '%rossi%'", "1|2|4"},
        {"(UPPER (CAST(Testo AS CHARACTER(256)) ) LIKE UPPER('%rossi%'))", "2|3"},
        {"(Note LIKE ('%rossi%'))", "2"},                            // a memo: case-sensitive
        {"(Note LIKE ('%Rossi%'))", "1"},
        {"UPPER(Note) LIKE '%ROSSI%'", "1|2"},
        {"Note IS NULL", "3"},
        // accented letters fold too: "marioà" is found as "RIOÀ" and as "rioà"
        {"(UPPER (CAST(Testo + 'à' AS CHARACTER(256)) ) LIKE UPPER('%rioÀ%'))", "3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(answer(std::string("SELECT Numero") + kMov + "WHERE " + c.where + " ORDER BY Numero"), c.expected)
            << c.where;
}

TEST_F(LocalSql, ExpressionsAndNames) {
    // All cases use row 2: Testo "Rossi", Conto "C2", Importo 20, Numero 2. So 20 + 2 = 22, 20 × 2
    // − 1 = 39, and 2 / 4 is 0,5 rather than integer division.
    struct Case { std::string select, expected; } cases[] = {
        {"Testo + ' - ' + Conto", "Rossi - C2"},   // "+" joins texts
        {"Importo + Numero, Importo * 2 - 1, Numero / 4", "22 39 0,5"},
        {"UPPER(Testo) || Conto", "ROSSIC2"},
        // the old engine's language driver folded every letter of the code page, not only A-Z
        {"UPPER('città perché ñ'), LOWER('SOCIETÀ ÜŸ'), UPPER('ß')", "CITTÀ PERCHÉ Ñ società üÿ ß"},
        {"SUBSTRING(Note FROM 1 FOR 6), TRIM(BOTH ' ' FROM ' x ')", "pagato x"},
        {"-Importo, CAST(Importo AS INTEGER), CAST('3' AS FLOAT) + 1", "-20 20 4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(answer("SELECT " + c.select + kMov + "WHERE Numero = 2"), c.expected) << c.select;

    // A field column keeps the field's stored spelling ("numero" answers as Numero); a computed
    // column is named by its text, SUM(Importo), unless it has an alias.
    EXPECT_EQ(columns(R"(SELECT "MOVIMENTI.DB"."numero", M.Testo, SUM(Importo), EXTRACT(YEAR FROM Data) AS Anno
                         FROM "MOVIMENTI.DB" M GROUP BY 1, 2, 4)"),
              "Numero,Testo,SUM(Importo),Anno");
    // The star expands to the fields in their table's order.
    EXPECT_EQ(columns(R"(SELECT * FROM "ANAG\GRUPPI.DB")"), "Gruppo,Descrizione");

    LocalQuery q(dir.path());
    // Each column gets a type: a field keeps its own, Memo included. Date plus a number stays
    // Date, text plus text is String, a float product is Float, UPPER of a memo is String, and MAX
    // of a date is Date.
    q.setSql(R"(SELECT Numero, Data, Testo, Note, Importo, Registrato, Data + 1, Testo + 'x', Importo * 2,
                       UPPER(Note), MAX(Data) AS M FROM "MOVIMENTI.DB" WHERE Numero = 2 GROUP BY 1, 2, 3, 4, 5, 6)");
    q.open();
    std::vector<FieldType> types;
    for (int i = 0; i < q.fieldCount(); ++i) types.push_back(q.fieldType(i));
    EXPECT_EQ(types, (std::vector<FieldType>{FieldType::Integer, FieldType::Date, FieldType::String, FieldType::Memo,
                                             FieldType::Float, FieldType::DateTime, FieldType::Date, FieldType::String,
                                             FieldType::Float, FieldType::String, FieldType::Date}));
    // A forward slash and lower case reach the same file as "ANAG\GRUPPI.DB", and G.* expands to
    // G's fields only.
    EXPECT_EQ(columns(R"(SELECT G.*, C.Codice FROM "anag/gruppi.db" G, "ANAG\CONTI.DB" C WHERE C.Gruppo = G.Gruppo)"),
              "Gruppo,Descrizione,Codice");
    // Row 1 fails NOT (Importo > 50) at 100,5, and row 4's C9 fails the account test, leaving 2
    // and 3.
    EXPECT_EQ(answer(R"(SELECT Numero FROM "MOVIMENTI.DB" WHERE NOT (Importo > 50) AND (Conto = 'C1' OR Conto = 'C2')
                        ORDER BY Numero)"),
              "2|3");
}

// The shapes the query tool builds: a qualified select list, tables in a folder joined left to right
// with parentheses, predicates in parentheses joined by "and", grouping, and a sort ending in DESCENDING.
TEST_F(LocalSql, StatementsTheQueryToolBuilds) {
    // Row 4's C9 matches no account, so its three descriptions are blank: "4" followed by three
    // spaces. The bare Descrizione answers as B.Descrizione here.
    EXPECT_EQ(answer("SELECT\n\"MOVIMENTI.DB\".\"Numero\",\nB.Descrizione,\nC.Descrizione,\nDescrizione\n"
                     "FROM (\"MOVIMENTI.DB\"\nLEFT JOIN \"ANAG\\CONTI.DB\" B\nON (B.Codice=Conto))\n"
                     "LEFT JOIN \"ANAG\\GRUPPI.DB\" C\nON (C.Gruppo=B.Gruppo)\n"
                     "ORDER BY\n\"MOVIMENTI.DB\".\"Numero\"\nDESCENDING"),
              "4   |3 Cassa Liquidità Cassa|2 Banca Liquidità Banca|1 Cassa Liquidità Cassa");
    EXPECT_EQ(answer("SELECT\n\"MOVIMENTI.DB\".\"Conto\",\n(SUM(Importo)) AS Tot,\n(COUNT(*)) AS N\n"
                     "FROM \"MOVIMENTI.DB\"\nWHERE\n((UPPER (CAST(Testo AS CHARACTER(256)) ) LIKE UPPER('%i%'))) and\n"
                     "((Data>='01/01/2023'))\nGROUP BY\n\"MOVIMENTI.DB\".\"Conto\"\nORDER BY\nTot\nDESCENDING"),
              "C2 20 1|C1 7,25 1");
    // 2024 covers rows 1 and 2, 100,5 + 20 = 120,5, earliest 10/01/2024; 2023 covers row 3 only.
    EXPECT_EQ(answer("SELECT\n(EXTRACT (YEAR from Data)) AS Anno,\n(SUM(Importo)) AS Totale,\n(MIN(Data)) AS Primo\n"
                     "FROM \"MOVIMENTI.DB\"\nWHERE\n((Data IS NOT NULL))\nGROUP BY\n1\n"
                     "ORDER BY\nAnno\nDESCENDING"),
              "2024 120,5 10/01/2024|2023 7,25 30/06/2023");
    // DESCENDING applies to Importo only. Conto runs upward C1, C2, C9, and within C1 row 1
    // (100,5) comes before row 3 (7,25).
    EXPECT_EQ(answer(R"(SELECT Numero FROM "MOVIMENTI.DB" ORDER BY Conto, Importo DESCENDING)"), "1|3|2|4");
    // C9 is not an account, so rows 1 to 3 remain. C1 sums 100,5 + 7,25 = 107,75 over 2 rows; C2's
    // 20 fails HAVING.
    EXPECT_EQ(answer(R"(SELECT Conto, COUNT(*) FROM "MOVIMENTI.DB" WHERE Conto IN (SELECT Codice FROM "ANAG\CONTI.DB")
                        GROUP BY Conto HAVING SUM(Importo) > 50)"),
              "C1 2");
    // Numero 1 to 4 sums to 10, plus 10 for each of the two groups, giving 30.
    EXPECT_EQ(answer(R"(SELECT SUM(N) FROM (SELECT Numero AS N FROM "MOVIMENTI.DB" UNION ALL
                        SELECT 10 FROM "ANAG\GRUPPI.DB") T)"),
              "30");
}

TEST_F(LocalSql, RefusalsAndErrorsSayWhatAndWhere) {
    // Positions count characters from 1. "SELECT Numero FROM "MOVIMENTI.DB" WHERE Importo > "
    // takes 50 characters, so ORDER starts at 51. The literal after "WHERE Data = " starts at 48,
    // and '25/12/2024' fails because 25 is read as the month. "SELECT Conto, (" takes 15
    // characters, so Importo is at 16.
    struct Case { std::string sql, message; } cases[] = {
        {R"(SELECT * FROM "MOVIMENTI.DB"; DELETE FROM "MOVIMENTI.DB")", "una sola istruzione per volta"},
        {R"(INSERT INTO "MOVIMENTI.DB" (Numero) VALUES (9))", "sono ammesse solo istruzioni SELECT"},
        {"ATTACH DATABASE 'altro.db' AS x", "sono ammesse solo istruzioni SELECT"},
        {"PRAGMA case_sensitive_like = OFF", "sono ammesse solo istruzioni SELECT"},
        {R"(SELECT Numero FROM "MOVIMENTI.DB" WHERE Importo > ORDER BY Numero)",
         "errore di sintassi alla posizione 51, vicino a \"ORDER BY Numero\": atteso un campo o un valore"},
        {"SELECT\nFROM \"MOVIMENTI.DB\"", "errore di sintassi alla posizione 8, vicino a \"FROM \"MOVIMENTI.DB\"\": atteso un campo o un valore"},
        {R"(SELECT Numero FROM "MOVIMENTI.DB" WHERE (Testo = 'x')", "errore di sintassi alla posizione 53, alla fine "
                                                                  "dell'istruzione: atteso \")\""},
        {R"(SELECT load_extension('x') FROM "MOVIMENTI.DB")",
         "errore di sintassi alla posizione 8, vicino a \"load_extension('x')\": funzione sconosciuta load_extension"},
        {R"(SELECT Numero FROM "MOVIMENTI.DB" WHERE Testo = 'città)",
         "errore di sintassi alla posizione 49, vicino a \"'città\": testo tra apici non chiuso"},
        {R"(SELECT Numero FROM "MOVIMENTI.DB" WHERE Data = '25/12/2024')",
         "data non valida: '25/12/2024' (le date si scrivono mese/giorno/anno) (posizione 48)"},
        {R"(SELECT Cognome FROM "MOVIMENTI.DB")", "campo sconosciuto: Cognome (posizione 8)"},
        {R"(SELECT Numero FROM "MOVIMENTI.DB" WHERE Data = '12/25/2024 10:30')",
         "data non valida: '12/25/2024 10:30' (le date si scrivono mese/giorno/anno) (posizione 48)"},
        {R"(SELECT B.Testo FROM "MOVIMENTI.DB" M)", "tabella sconosciuta: B (posizione 8)"},
        {"SELECT Conto, (Importo*2) AS Doppio, SUM(Importo) FROM \"MOVIMENTI.DB\" GROUP BY Conto",
         "il campo Importo non è raggruppato: va indicato in GROUP BY o dentro SUM, COUNT, MIN, MAX o AVG "
         "(posizione 16)"},
    };
    for (const auto &c : cases) {
        LocalQuery q(dir.path());
        q.setSql(c.sql);
        EXPECT_EQ(messageOf([&] { q.open(); }), "Errore nella query \"" + c.sql + "\": " + c.message) << c.sql;
        // A refused statement leaves the query at its end.
        EXPECT_TRUE(q.eof());
    }

    // nesting deep enough to exhaust the stack is refused, not followed
    for (const std::string &open : {std::string("("), std::string("NOT "), std::string("- ")}) {
        std::string deep;
        // 100,000 opening tokens of one kind, each nesting the next.
        for (int i = 0; i < 100000; ++i) deep += open;
        LocalQuery q(dir.path());
        q.setSql("SELECT Numero FROM \"MOVIMENTI.DB\" WHERE " + deep + "1");
        EXPECT_NE(messageOf([&] { q.open(); }).find("troppi livelli di parentesi"), std::string::npos) << open;
    }
    for (const std::string &join : {std::string(" + 1"), std::string(" AND 1 = 1"), std::string(" UNION SELECT 1"),
                                    std::string(" LEFT JOIN \"MOVIMENTI.DB\" ON 1 = 1")}) {
        // join[1] skips the leading space: 'L' marks the LEFT JOIN, which needs a FROM to attach
        // to, while the other pieces grow a statement without tables.
        std::string chain = join[1] == 'L' ? "SELECT 1 FROM \"MOVIMENTI.DB\"" : "SELECT 1 WHERE 1 = 1";
        for (int i = 0; i < 100000; ++i) chain += join;
        LocalQuery q(dir.path());
        q.setSql(chain);
        EXPECT_NE(messageOf([&] { q.open(); }).find("istruzione troppo complessa"), std::string::npos) << join;
    }
    // a long condition of the query tool's kind is no problem
    std::string many = "SELECT Numero FROM \"MOVIMENTI.DB\" WHERE\n";
    // 300 conditions, each only a few parentheses deep, so length alone is not refused. Row 2 is
    // the only one with an O and a 2024 date: row 1's text has no O, and row 3's date is in 2023.
    for (int i = 0; i < 300; ++i) many += "((UPPER (CAST(Testo AS CHARACTER(256)) ) LIKE UPPER('%o%'))) and\n";
    EXPECT_EQ(answer(many + "((Data>='1/1/2024'))"), "2");
}
