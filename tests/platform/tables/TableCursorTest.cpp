// The cursor over a local table: order of the indexes, moves and their end markers, bookmarks, ranges,
// key searches, locate, the master-detail link, the editing cycle and the messages of its failures.
#include "TablesFixture.h"

#include "common/Errors.h"

using namespace bpx;
using namespace bpx::tables;
using namespace bpx::tables::test;
using Codes = std::vector<long long>;

namespace {

// Each test starts on a fresh CLIENTI.DB of six customers, codes 1 to 6, built by makeClienti and
// opened through setDirectory and setFileName.
class TableCursor : public ::testing::Test {
protected:
    void SetUp() override {
        makeClienti(dir.path());
        t.setDirectory(dir.path());
        t.setFileName("CLIENTI.DB");
        t.open();
    }
    bpx::test::TempDir dir;
    Table t;
};

} // namespace

TEST_F(TableCursor, RecordsComeInTheOrderOfTheCurrentIndex) {
    struct Case {
        const char *what;
        std::function<void(Table &)> choose;
        Codes expected;
    } cases[] = {
        {"primario", [](Table &x) { x.setIndexName(""); }, {1, 2, 3, 4, 5, 6}},
        // the empty name first, then without regard to case: Azzurri, Bianchi, Neri, rossi, Verdi
        {"nome senza maiuscole", [](Table &x) { x.setIndexName("NOME"); }, {6, 4, 1, 2, 3, 5}},
        {"nome per campi", [](Table &x) { x.setIndexFieldNames({"Nome"}); }, {6, 4, 1, 2, 3, 5}},
        {"data e nome", [](Table &x) { x.setIndexName("datanome"); }, {6, 2, 1, 5, 4, 3}},
        {"importo decrescente", [](Table &x) { x.setIndexName("IMPORTODESC"); }, {1, 4, 3, 5, 2, 6}},
        // fields with no index of their own are ordered binary: upper case before lower case
        {"citta senza indice", [](Table &x) { x.setIndexFieldNames({"Citta", "Nome"}); }, {6, 4, 1, 5, 3, 2}},
    };
    // All cases run on the same cursor, each choice replacing the previous index. Choosing the
    // Nome field by setIndexFieldNames gives the same order as the NOME index.
    for (const auto &c : cases) {
        c.choose(t);
        EXPECT_EQ(allCodes(t), c.expected) << c.what;
    }
}

TEST_F(TableCursor, ChangingTheIndexKeepsTheCurrentRecord) {
    // Verdi (code 5) is last by name, so after the switch next reaches the end and prior returns
    // to rossi, code 3.
    ASSERT_TRUE(t.findKey({5LL}));
    t.setIndexName("NOME");
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 5);
    t.next();
    EXPECT_TRUE(t.eof());
    t.prior();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 3);
}

TEST_F(TableCursor, MovesAndEndMarkers) {
    // bof is true as soon as first() lands, not only after a move past the start.
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 1);
    t.next();
    EXPECT_FALSE(t.bof());
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 2);
    t.prior();
    t.prior();   // already on the first record
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 1);

    // last() raises eof while the cursor still stands on record 6, and next at the end changes
    // nothing.
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 6);
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 6);

    t.first();
    // moveBy answers how many records it actually moved. From 1, +2 reaches 3; +10 stops after 3
    // moves at record 6 with eof; −4 reaches 2; −5 stops after one move at record 1 with bof; 0
    // moves nothing and leaves bof as it was.
    struct Step { int by, moved; long long code; bool eof, bof; } steps[] = {
        {2, 2, 3, false, false}, {10, 3, 6, true, false}, {-4, -4, 2, false, false}, {-5, -1, 1, false, true},
        {0, 0, 1, false, true},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(t.moveBy(s.by), s.moved) << s.by;
        EXPECT_EQ(t.fieldByName("Codice").asInteger(), s.code) << s.by;
        EXPECT_EQ(t.eof(), s.eof) << s.by;
        EXPECT_EQ(t.bof(), s.bof) << s.by;
    }
    EXPECT_EQ(t.recordCount(), 6);
    EXPECT_FALSE(t.isEmpty());
}

TEST_F(TableCursor, AnEmptyTableIsAtBothEnds) {
    // Reopened with open(true), then emptyTable removes every record.
    t.close();
    t.open(true);
    t.emptyTable();
    t.first();
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.recordCount(), 0);
    // On an empty table recNo is 0 and fields read as null, 0 and "", and a delete is refused with
    // a message naming the table.
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_TRUE(t.fieldByName("Nome").isNull());
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 0);
    EXPECT_EQ(t.fieldByName("Nome").asString(), "");
    EXPECT_EQ(messageOf([&] { t.deleteRecord(); }), "Operazione non possibile: la tabella CLIENTI.DB è vuota");
}

TEST_F(TableCursor, BookmarksBringBackARecord) {
    // In NOME order Neri (2) is followed by rossi (3).
    t.setIndexName("NOME");
    ASSERT_TRUE(t.locate("Nome", std::string("Neri")));
    Bookmark b = t.bookmark();
    t.last();
    EXPECT_TRUE(t.bookmarkValid(b));
    t.gotoBookmark(b);
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 2);
    t.next();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 3);

    t.gotoBookmark(b);
    // Deleting the bookmarked record invalidates the bookmark, and going to it afterwards throws.
    t.deleteRecord();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 3);   // the next one in the index
    EXPECT_FALSE(t.bookmarkValid(b));
    EXPECT_EQ(messageOf([&] { t.gotoBookmark(b); }), "Il record cercato non è più presente nella tabella CLIENTI.DB");
}

TEST_F(TableCursor, RangesOnLeadingIndexFields) {
    // Start and end are inclusive and are compared on the leading fields of the current index. On
    // DATANOME, a start of {15/01/2024, "C"} drops Bianchi (1) but keeps Verdi (5), and an end on
    // the date alone takes every name on 01/03/2024. On IMPORTODESC the start is the larger
    // amount: 55, 30,5 and 12,25 are codes 4, 3 and 5.
    struct Case {
        const char *index;
        std::vector<Value> start, end;
        Codes expected;
    } cases[] = {
        {"", {2LL}, {4LL}, {2, 3, 4}},
        {"", {5LL}, {100LL}, {5, 6}},
        {"", {7LL}, {9LL}, {}},
        // a range on the first of two index fields
        {"DATANOME", {Date::fromYmd(2024, 1, 15)}, {Date::fromYmd(2024, 1, 15)}, {1, 5}},
        {"DATANOME", {Date::fromYmd(2024, 1, 1)}, {Date::fromYmd(2024, 12, 31)}, {1, 5, 4, 3}},
        // both fields, and a start on both fields with an end on the first only
        {"DATANOME", {Date::fromYmd(2024, 3, 1), std::string("B")}, {Date::fromYmd(2024, 3, 1), std::string("z")}, {3}},
        {"DATANOME", {Date::fromYmd(2024, 1, 15), std::string("C")}, {Date::fromYmd(2024, 3, 1)}, {5, 4, 3}},
        // the empty name sorts first, and a case-insensitive index ranges without regard to case
        {"NOME", {Value{}}, {std::string("b")}, {6, 4}},
        {"NOME", {std::string("n")}, {std::string("S")}, {2, 3}},
        {"IMPORTODESC", {60.0}, {10.0}, {4, 3, 5}},
    };
    for (const auto &c : cases) {
        t.setIndexName(c.index);
        t.setRange(c.start, c.end);
        EXPECT_EQ(allCodes(t), c.expected) << c.index << " " << c.expected.size();
        // recordCount counts only the records in the range, and cancelRange brings back all six.
        EXPECT_EQ(t.recordCount(), static_cast<long long>(c.expected.size())) << c.index;
        t.cancelRange();
        EXPECT_EQ(t.recordCount(), 6);
    }
}

TEST_F(TableCursor, KeySearchesOnTheCurrentIndex) {
    // setKey lets the index fields be assigned without edit() to form the key, and gotoKey
    // searches the current index with it.
    t.setKey();
    t.fieldByName("Codice").setInteger(4);
    EXPECT_TRUE(t.gotoKey());
    EXPECT_EQ(t.fieldByName("Nome").asString(), "Azzurri");

    t.setKey();
    t.fieldByName("Codice").setInteger(40);
    EXPECT_FALSE(t.gotoKey());
    EXPECT_EQ(t.fieldByName("Nome").asString(), "Azzurri");   // a failed search does not move

    t.setIndexName("DATANOME");
    t.setKey();
    // The key date is given in the day-first field form, unlike SQL literals.
    t.fieldByName("Data").setString("15/01/2024");
    EXPECT_TRUE(t.gotoKey());   // leading field only
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 1);

    t.setKey();
    t.fieldByName("Data").setString("01/02/2024");
    // No record is dated 01/02/2024, so gotoNearest stops on the first record after it, code 4 on
    // 01/03/2024, and is not at the end.
    t.gotoNearest();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 4);
    EXPECT_FALSE(t.eof());

    EXPECT_TRUE(t.findKey({Date::fromYmd(2024, 1, 15), std::string("Verdi")}));
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 5);
    EXPECT_FALSE(t.findKey({Date::fromYmd(2024, 1, 15), std::string("verdi")}));   // case-sensitive index
    // Bianchi sorts before "C" on that date, so the nearest record is Verdi, code 5.
    t.findNearest({Date::fromYmd(2024, 1, 15), std::string("C")});
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 5);
    t.findNearest({Date::fromYmd(2030, 1, 1)});   // past the end: the last record, at the end
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 3);
    EXPECT_TRUE(t.eof());

    t.setIndexName("NOME");
    EXPECT_TRUE(t.findKey({std::string("ROSSI")}));   // case-insensitive index
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 3);
    // "c" lands on Neri, the first name after it without regard to case.
    t.findNearest({std::string("c")});
    EXPECT_EQ(t.fieldByName("Nome").asString(), "Neri");
    EXPECT_EQ(codesFromHere(t), (Codes{2, 3, 5}));
    // NOME has a single field, so two values are refused with a message naming the table.
    EXPECT_EQ(messageOf([&] { t.findKey({std::string("a"), 1LL}); }),
              "Troppi valori per la ricerca sull'indice della tabella CLIENTI.DB");
}

TEST_F(TableCursor, LocateIsExactAndCaseSensitive) {
    t.setIndexName("NOME");
    // locate scans in the current order (NOME) and compares exactly. A value given as text,
    // "30,5", is converted to the field's type, and an empty Value finds the record with no name.
    // A failed locate leaves the cursor where the previous success put it.
    struct Case { const char *field; Value value; bool found; long long code; } cases[] = {
        {"Citta", std::string("Milano"), true, 4},   // the first in the current order
        {"Nome", std::string("Rossi"), false, 4},   // stored as "rossi": the cursor stays
        {"Nome", std::string("rossi"), true, 3},
        {"Nome", std::string("ross"), false, 3},
        {"Importo", 12.25, true, 5},
        {"Importo", std::string("30,5"), true, 3},
        {"Data", Date::fromYmd(2023, 12, 31), true, 2},
        {"Nome", Value{}, true, 6},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(t.locate(c.field, c.value), c.found) << c.field;
        EXPECT_EQ(t.fieldByName("Codice").asInteger(), c.code) << c.field;
    }
    // All fields must match: Roma on 15/01/2024 is Verdi, code 5, while rossi is in Roma on
    // 01/03/2024.
    EXPECT_TRUE(t.locate(std::vector<std::string>{"Citta", "Data"},
                         std::vector<Value>{std::string("Roma"), Date::fromYmd(2024, 1, 15)}));
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 5);
}

TEST_F(TableCursor, FieldsReadAndWriteInItalianForm) {
    ASSERT_TRUE(t.findKey({3LL}));
    EXPECT_EQ(t.fieldByName("Importo").asString(), "30,5");
    EXPECT_EQ(t.fieldByName("Data").asString(), "01/03/2024");
    EXPECT_EQ(t.fieldByName("Attivo").asString(), "True");
    EXPECT_EQ(std::get<Date>(t.fieldByName("Data").value()), Date::fromYmd(2024, 3, 1));
    EXPECT_EQ(t.fieldByName("data").asDate(), Date::fromYmd(2024, 3, 1));   // names without regard to case
    EXPECT_EQ(t.fieldByName("Codice").asString(), "3");
    EXPECT_DOUBLE_EQ(t.fieldByName("Codice").asFloat(), 3.0);
    EXPECT_THROW(t.fieldByName("Nome").asInteger(), ConversionError);

    t.edit();
    // Here the thousands dot comes before a group of three digits.
    t.fieldByName("Importo").setString("1.234,56");
    // "5/1/2025" is read day first, as 5 January.
    t.fieldByName("Data").setString("5/1/2025");
    t.fieldByName("Attivo").setBoolean(false);
    // Codice, an integer field, accepts its value as text.
    t.fieldByName("Codice").setString("33");
    EXPECT_THROW(t.fieldByName("Importo").setString("dodici"), ConversionError);
    // a lone dot that cannot separate thousands is the decimal point; what stays ambiguous is refused
    for (auto [text, value] : std::vector<std::pair<const char *, double>>{{"12.50", 12.5}, {"0.05", 0.05}}) {
        t.fieldByName("Importo").setString(text);
        EXPECT_DOUBLE_EQ(t.fieldByName("Importo").asFloat(), value) << text;
    }
    // The dot is followed by "23,5", not a group of three digits, and a comma is also present, so
    // neither reading holds.
    EXPECT_EQ(messageOf([&] { t.fieldByName("Importo").setString("1.23,5"); }),
              "Valore non valido per il campo Importo: \"1.23,5\" (il punto separa le migliaia solo prima di "
              "gruppi di tre cifre)");
    // A valid amount is put back before posting, since the loop left 0.05.
    t.fieldByName("Importo").setString("1.234,56");
    // 31 February does not exist; the date stays 5/1/2025.
    EXPECT_THROW(t.fieldByName("Data").setString("31/02/2025"), ConversionError);
    t.post();
    t.refresh();
    EXPECT_DOUBLE_EQ(t.fieldByName("Importo").asFloat(), 1234.56);
    // The amount reads back with no thousands dot.
    EXPECT_EQ(t.fieldByName("Importo").asString(), "1234,56");
    EXPECT_EQ(t.fieldByName("Data").asString(), "05/01/2025");
    EXPECT_EQ(t.fieldByName("Attivo").asString(), "False");
    EXPECT_FALSE(t.fieldByName("Attivo").asBoolean());
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 33);
}

TEST_F(TableCursor, UnknownFieldsAndClosedTablesAreNamed) {
    // Unknown fields and indexes throw with the table named; assigning a field while the table is
    // not being edited is refused.
    EXPECT_EQ(messageOf([&] { t.fieldByName("Cognome"); }), "Campo Cognome non trovato nella tabella CLIENTI.DB");
    EXPECT_FALSE(t.hasField("Cognome"));
    EXPECT_TRUE(t.hasField("NOME"));
    EXPECT_EQ(messageOf([&] { t.setIndexName("CITTA"); }), "Indice CITTA non trovato nella tabella CLIENTI.DB");
    EXPECT_EQ(messageOf([&] { t.fieldByName("Nome").setString("x"); }),
              "La tabella CLIENTI.DB non è in modifica: impossibile assegnare il campo Nome");
    t.close();
    // The field list stays known after close, but reading a value or moving needs an open table.
    EXPECT_EQ(t.fieldCount(), 6);   // the structure is read from the file
    EXPECT_EQ(messageOf([&] { t.fieldByName("Nome").asString(); }), "La tabella CLIENTI.DB non è aperta");
    EXPECT_EQ(messageOf([&] { t.first(); }), "La tabella CLIENTI.DB non è aperta");
}

TEST_F(TableCursor, EditCancelAndDelete) {
    ASSERT_TRUE(t.findKey({2LL}));
    t.edit();
    EXPECT_EQ(t.state(), TableState::Edit);
    t.fieldByName("Nome").setString("Grigi");
    EXPECT_EQ(t.fieldByName("Nome").asString(), "Grigi");
    t.cancel();
    EXPECT_EQ(t.fieldByName("Nome").asString(), "Neri");

    // a move posts the pending change, as the product's engine did
    t.edit();
    t.fieldByName("Nome").setString("Grigi");
    t.next();
    EXPECT_EQ(t.state(), TableState::Browse);
    ASSERT_TRUE(t.findKey({2LL}));
    EXPECT_EQ(t.fieldByName("Nome").asString(), "Grigi");

    // an append that is cancelled leaves the cursor where it was
    t.append();
    // Record 99 is never posted, so the cursor returns to 2 and the count stays 6.
    t.fieldByName("Codice").setInteger(99);
    t.cancel();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 2);
    EXPECT_EQ(t.recordCount(), 6);

    // delete moves to the next record; deleting the last one moves back
    t.deleteRecord();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 3);
    t.last();
    // Code 6 is last; deleting it leaves the cursor on 5, now at the end.
    t.deleteRecord();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 5);
    EXPECT_EQ(allCodes(t), (Codes{1, 3, 4, 5}));

    // emptying a table the slow way
    t.first();
    while (!t.eof()) t.deleteRecord();
    EXPECT_TRUE(t.isEmpty());
}

TEST_F(TableCursor, APostedRecordTakesItsPlaceInTheIndex) {
    t.setIndexName("NOME");
    // NOME order is 6 (empty name), 4 Azzurri, 1 Bianchi, and so on; the insert starts with the
    // cursor on Azzurri.
    t.first();
    t.next();
    t.insert();
    t.fieldByName("Codice").setInteger(7);
    t.fieldByName("Nome").setString("Gialli");
    // Posting places Gialli between Bianchi and Neri, whichever record was current at the insert,
    // and keeps the cursor on it.
    t.post();
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 7);
    t.next();
    EXPECT_EQ(t.fieldByName("Nome").asString(), "Neri");
    t.prior();
    t.prior();
    EXPECT_EQ(t.fieldByName("Nome").asString(), "Bianchi");

    // editing the key moves the record, and the cursor with it
    ASSERT_TRUE(t.locate("Codice", 7LL));
    t.edit();
    t.fieldByName("Nome").setString("Zeta");
    t.post();
    // Zeta is last by name, so after the post the cursor stands on the seventh record.
    EXPECT_EQ(t.recNo(), 7);
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(allCodes(t), (Codes{6, 4, 1, 2, 3, 5, 7}));
}

TEST_F(TableCursor, EditingRecordsOutOfTheRangeWalksTheWholeRange) {
    t.setIndexName("DATANOME");
    // The 2024 range holds codes 1, 5, 4 and 3 in index order.
    t.setRange({Date::fromYmd(2024, 1, 1)}, {Date::fromYmd(2024, 12, 31)});
    Codes seen;
    for (t.first(); !t.eof(); t.next()) {
        seen.push_back(t.fieldByName("Codice").asInteger());
        t.edit();
        // Each post moves the record out of the range, yet the next move goes to the record that
        // followed it, so all four are visited rather than every other one.
        t.fieldByName("Data").setDate(Date::fromYmd(2025, 6, 30));
        t.post();
        EXPECT_EQ(t.fieldByName("Data").asString(), "30/06/2025");   // still in hand after the post
    }
    EXPECT_EQ(seen, (Codes{1, 5, 4, 3}));
    // All four now lie in 2025, outside the range.
    EXPECT_TRUE(t.isEmpty());
    t.cancelRange();
    EXPECT_EQ(t.recordCount(), 6);
}

TEST_F(TableCursor, KeyViolationsNameTheTableAndTheKey) {
    t.append();
    t.fieldByName("Codice").setInteger(5);
    t.fieldByName("Nome").setString("Doppio");
    // Key 5 already exists.
    EXPECT_EQ(messageOf([&] { t.post(); }),
              "Violazione di chiave nella tabella CLIENTI.DB: esiste già un record con Codice = 5");
    EXPECT_EQ(t.state(), TableState::Insert);   // the user may correct it
    // A free key lets the same insert post.
    t.fieldByName("Codice").setInteger(50);
    t.post();
    EXPECT_EQ(t.recordCount(), 7);

    // a change of key that meets another record is refused as well
    ASSERT_TRUE(t.findKey({50LL}));
    t.edit();
    // Moving record 50 onto key 1 also collides; cancel keeps it at 50.
    t.fieldByName("Codice").setInteger(1);
    EXPECT_EQ(messageOf([&] { t.post(); }),
              "Violazione di chiave nella tabella CLIENTI.DB: esiste già un record con Codice = 1");
    t.cancel();

    // an empty key field is a value: it cannot repeat in a unique index
    TableDef def;
    def.fields = {{"Serie", FieldType::String, 2, false}, {"Numero", FieldType::Integer, 0, false}};
    def.primaryKey = {"Serie", "Numero"};
    Table serie(dir.path(), "SERIE.DB");
    serie.createTable(def);
    serie.open();
    // Two records with Numero 1: the first posts with Serie left empty and the second collides
    // with it, then posts once its Serie is "A".
    for (int k = 0; k < 2; ++k) {
        serie.append();
        serie.fieldByName("Numero").setInteger(1);
        if (k == 0) {
            serie.post();
            continue;
        }
        EXPECT_EQ(messageOf([&] { serie.post(); }),
                  "Violazione di chiave nella tabella SERIE.DB: esiste già un record con Serie = \"\", Numero = 1");
        serie.fieldByName("Serie").setString("A");
        serie.post();
    }
    EXPECT_EQ(serie.recordCount(), 2);
}

TEST_F(TableCursor, ValuesThatDoNotFitAreRefused) {
    t.append();
    t.fieldByName("Codice").setInteger(8);
    t.fieldByName("Citta").setString("Reggio Emilia");
    // "Reggio Emilia" has 13 characters against a limit of 10.
    EXPECT_EQ(messageOf([&] { t.post(); }),
              "Valore troppo lungo per il campo Citta della tabella CLIENTI.DB: massimo 10 caratteri");
    t.fieldByName("Citta").setString("Forlì-Ces.");   // ten characters, eleven bytes
    t.fieldByName("Codice").clear();
    // After clear, the key field is empty and the post is refused.
    EXPECT_EQ(messageOf([&] { t.post(); }), "Il campo Codice della tabella CLIENTI.DB deve avere un valore");
    t.fieldByName("Codice").setInteger(8);
    t.post();
    // The text reads back unchanged, so the limit counts characters, not bytes.
    EXPECT_EQ(t.fieldByName("Citta").asString(), "Forlì-Ces.");
}

TEST_F(TableCursor, DetailFollowsItsMaster) {
    Table pnota(dir.path(), "PNOTA.DB"), mov(dir.path(), "PNOTAMOV.DB");
    pnota.createTable(pnotaDef());
    mov.createTable(pnotaMovDef());
    pnota.open();
    mov.open();
    // Three registrations, 10, 20 and 30; registration 30 gets no lines.
    for (int code : {10, 20, 30}) {
        pnota.append();
        pnota.fieldByName("CodiceInterno").setInteger(code);
        pnota.post();
    }
    // Lines are written out of order; within each registration the detail shows them by NRiga.
    struct Line { int reg, riga; const char *conto; } lines[] = {
        {20, 2, "0501001"}, {10, 1, "0101001"}, {20, 1, "0401001"}, {10, 2, "0201001"}, {20, 3, "0601001"}};
    for (const auto &l : lines) {
        mov.append();
        mov.fieldByName("CodiceRegistrazione").setInteger(l.reg);
        mov.fieldByName("NRiga").setInteger(l.riga);
        mov.fieldByName("Conto").setString(l.conto);
        mov.post();
    }
    // From here mov shows only the lines whose CodiceRegistrazione equals pnota's current
    // CodiceInterno, and it follows pnota's moves.
    mov.setMasterLink(&pnota, {"CodiceInterno"}, {"CodiceRegistrazione"});
    pnota.first();
    EXPECT_EQ(allCodes(mov, "NRiga"), (Codes{1, 2}));
    pnota.next();
    EXPECT_EQ(mov.fieldByName("Conto").asString(), "0401001");   // back on the first line of the new master
    EXPECT_EQ(mov.recordCount(), 3);
    EXPECT_EQ(codesFromHere(mov, "NRiga"), (Codes{1, 2, 3}));
    // Registration 30 has no lines, so the detail is empty and at its end.
    pnota.next();
    EXPECT_TRUE(mov.isEmpty());
    EXPECT_TRUE(mov.eof());

    // a line appended to the detail belongs to the master's current record
    mov.append();
    mov.fieldByName("NRiga").setInteger(1);
    mov.fieldByName("Conto").setString("0701001");
    mov.post();
    // CodiceRegistrazione was never assigned; it takes the master's 30.
    EXPECT_EQ(mov.fieldByName("CodiceRegistrazione").asInteger(), 30);
    EXPECT_EQ(mov.recordCount(), 1);

    mov.setMasterLink(nullptr, {}, {});
    // Unlinked, mov shows the five lines written first plus the new one: six.
    EXPECT_EQ(mov.recordCount(), 6);
}

TEST_F(TableCursor, WhatOneCursorPostsTheOtherReadsAtOnce) {
    Table other(dir.path(), "clienti.db");   // the same table, named in another case
    other.open();
    other.setIndexName("NOME");
    other.first();
    other.next();
    other.prior();   // records are read ahead
    // By name, code 6 with the empty name comes first.
    EXPECT_EQ(other.fieldByName("Codice").asInteger(), 6);

    // Through t: Marroni is added as code 7, Bianchi's amount becomes 101, and code 6 is deleted.
    appendCliente(t, {7, "Marroni", Date::fromYmd(2024, 5, 5), 1, "Bari"});
    ASSERT_TRUE(t.findKey({1LL}));
    t.edit();
    t.fieldByName("Importo").setFloat(101);
    t.post();
    ASSERT_TRUE(t.findKey({6LL}));
    t.deleteRecord();

    // Six original records, plus Marroni, minus code 6: still six.
    EXPECT_EQ(other.recordCount(), 6);
    // other stands on the deleted record 6: the next move lands on the record after it
    other.next();
    // The order by name is now Azzurri, Bianchi, Marroni, Neri, rossi, Verdi.
    EXPECT_EQ(other.fieldByName("Codice").asInteger(), 4);
    EXPECT_EQ(codesFromHere(other), (Codes{4, 1, 7, 2, 3, 5}));
    ASSERT_TRUE(other.findKey({std::string("Bianchi")}));
    EXPECT_DOUBLE_EQ(other.fieldByName("Importo").asFloat(), 101);

    // the record in hand is read again by refresh(), or by the next move
    ASSERT_TRUE(t.findKey({1LL}));
    t.edit();
    t.fieldByName("Importo").setFloat(102);
    t.post();
    // Without a move, other still shows the 101 it read.
    EXPECT_DOUBLE_EQ(other.fieldByName("Importo").asFloat(), 101);
    other.refresh();
    EXPECT_DOUBLE_EQ(other.fieldByName("Importo").asFloat(), 102);
    t.deleteRecord();
    other.refresh();   // gone: the cursor stands on the record that followed it
    // Bianchi (code 1) is gone, and Marroni follows it by name.
    EXPECT_EQ(other.fieldByName("Nome").asString(), "Marroni");
}

TEST(TableCursorOrder, EqualKeysAndEmptyValuesOnADescendingIndex) {
    bpx::test::TempDir dir;
    TableDef def;
    def.fields = {{"Codice", FieldType::Integer}, {"Importo", FieldType::Float}};
    def.primaryKey = {"Codice"};
    // The order checked below shows IMPORTO running from the highest amount down.
    def.indexes = {{"IMPORTO", {"Importo"}, false, false, true}};
    Table t(dir.path(), "IMPORTI.DB");
    t.createTable(def);
    t.open();
    for (auto [code, amount] : std::vector<std::pair<int, double>>{{1, 10}, {2, 0}, {3, 10}, {4, 20}, {5, 0}, {6, 10}}) {
        t.append();
        t.fieldByName("Codice").setInteger(code);
        // An amount of 0 is left unset, so codes 2 and 5 have no amount.
        if (amount != 0) t.fieldByName("Importo").setFloat(amount);
        t.post();
    }
    t.setIndexName("IMPORTO");
    // downwards; equal amounts in the order they were written; empty amounts at the end
    EXPECT_EQ(allCodes(t), (Codes{4, 1, 3, 6, 2, 5}));
    Codes back;
    // Walking back from the end gives exactly the reverse order.
    for (t.last(); !t.bof(); t.prior()) back.push_back(t.fieldByName("Codice").asInteger());
    EXPECT_EQ(back, (Codes{5, 2, 6, 3, 1, 4}));
    // An empty end value reaches the end of the index, empty amounts included: from 10 down
    // through 2 and 5.
    t.setRange({10.0}, {Value{}});
    EXPECT_EQ(allCodes(t), (Codes{1, 3, 6, 2, 5}));
    t.cancelRange();

    // another cursor deletes the record this one stands on: moves continue from where it stood
    Table other(dir.path(), "IMPORTI.DB");
    other.open();
    // Each case deletes, through other, the record t stands on, then moves t. Starting from 4, 1,
    // 3, 6, 2, 5: standing on 3, next gives 6; on 6, prior gives 1; on 2, next gives 5; on 4, next
    // gives 1. Only 1 and 5 remain.
    struct Case { long long standOn; bool forward; long long expected; } cases[] = {
        {3, true, 6}, {6, false, 1}, {2, true, 5}, {4, true, 1}};
    for (const auto &c : cases) {
        t.first();
        t.next();   // records are read ahead
        // locate finds the code by scanning in IMPORTO order.
        ASSERT_TRUE(t.locate("Codice", c.standOn));
        ASSERT_TRUE(other.findKey({c.standOn}));
        other.deleteRecord();
        if (c.forward)
            t.next();
        else
            t.prior();
        EXPECT_EQ(t.fieldByName("Codice").asInteger(), c.expected) << c.standOn;
    }
    EXPECT_EQ(allCodes(t), (Codes{1, 5}));
}
