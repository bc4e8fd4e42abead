// Text keys left empty in two ways: the library stores an empty field as NULL, the host and other
// programs as ''. The cursor shows both as an empty field; every record still comes exactly once in a
// scan either way, and searches, ranges, locate, the master link and the unique keys take '' for
// the empty value it shows.
#include "TablesFixture.h"

#include "common/Paths.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

using namespace bpx;
using namespace bpx::tables;
using namespace bpx::tables::test;
using Codes = std::vector<long long>;

namespace {

TableDef sigleDef() {
    TableDef def;
    def.fields = {{"Codice", FieldType::Integer, 0, true},
                  {"Sigla", FieldType::String, 10},
                  {"Gruppo", FieldType::String, 10}};
    def.primaryKey = {"Codice"};
    def.indexes = {{"SIGLA", {"Sigla"}, false, false, false},
                   {"SIGLANC", {"Sigla"}, false, true, false},
                   {"SIGLADESC", {"Sigla"}, false, false, true},
                   {"GRUPPOSIGLA", {"Gruppo", "Sigla"}, false, false, false}};
    return def;
}

// 40 records: Sigla empty as NULL (codes 3, 6, ...), as '' written by another program (1, 4, ...), or
// one of "A".."D"; Gruppo "X" or "Y", and '' for the codes that end in 5. Returns the codes in the
// order of the SIGLA index: NULLs, then ''s, then the letters, equal keys in the order written.
Codes makeSigle(const std::string &dir) {
    Table t(dir, "SIGLE.DB");
    t.createTable(sigleDef());
    t.open();
    for (long long code = 1; code <= 40; ++code) {
        t.append();
        t.fieldByName("Codice").setInteger(code);
        if (code % 3 == 2) t.fieldByName("Sigla").setString(std::string(1, static_cast<char>('A' + code % 4)));
        t.fieldByName("Gruppo").setString(code % 2 ? "X" : "Y");
        t.post();
    }
    t.close();
    sqlOn(joinPath(dir, "SIGLE.DB"), "UPDATE data SET Sigla = '' WHERE Codice % 3 = 1; "
                                      "UPDATE data SET Gruppo = '' WHERE Codice % 10 = 5");
    Codes order;
    for (int pass = 0; pass < 6; ++pass)
        for (long long code = 1; code <= 40; ++code) {
            int kind = code % 3 == 0 ? 0 : code % 3 == 1 ? 1 : 2 + static_cast<int>(code % 4);
            if (kind == pass) order.push_back(code);
        }
    return order;
}

} // namespace

// Forwards and backwards on each index over the key, from the ends and from the middle, and with
// record numbers: every record once, in the index's order.
TEST(EmptyTextKeys, EveryRecordComesOnceInAScan) {
    bpx::test::TempDir dir;
    const Codes ordered = makeSigle(dir.path());
    Codes descending = ordered;
    // downwards the letters come first, then '' and NULL last; equal keys keep their written order
    std::stable_sort(descending.begin(), descending.end(), [&](long long a, long long b) {
        auto rank = [&](long long c) { return c % 3 == 0 ? 0 : c % 3 == 1 ? 1 : 2 + static_cast<int>(c % 4); };
        return rank(a) > rank(b);
    });
    struct Case { const char *index; Codes expected; } cases[] = {
        {"SIGLA", ordered}, {"SIGLANC", ordered}, {"SIGLADESC", descending}};
    Table t(dir.path(), "SIGLE.DB");
    t.open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        t.setIndexName(c.index);
        EXPECT_EQ(allCodes(t), c.expected);
        Codes back;
        for (t.last(); !t.bof(); t.prior()) back.push_back(t.fieldByName("Codice").asInteger());
        EXPECT_EQ(back, Codes(c.expected.rbegin(), c.expected.rend()));
        // record numbers count the records before, each kind of empty key in its place
        t.first();
        for (size_t i = 0; i < c.expected.size(); i += 7) {
            t.first();
            t.moveBy(static_cast<int>(i));
            EXPECT_EQ(t.fieldByName("Codice").asInteger(), c.expected[i]);
            EXPECT_EQ(t.recNo(), static_cast<long long>(i) + 1);
        }
        // turning back in the middle of the ''s
        t.first();
        t.moveBy(16);
        t.prior();
        t.prior();
        EXPECT_EQ(t.fieldByName("Codice").asInteger(), c.expected[14]);
        EXPECT_EQ(codesFromHere(t), Codes(c.expected.begin() + 14, c.expected.end()));
        EXPECT_EQ(t.recordCount(), 40);
    }
    // an index of two fields with '' in both
    t.setIndexName("GRUPPOSIGLA");
    Codes all = allCodes(t);
    EXPECT_EQ(std::set<long long>(all.begin(), all.end()).size(), 40u);
    EXPECT_EQ(all.size(), 40u);
}

// The empty value given by the program meets both NULL and '': key searches, nearest, ranges, locate
// and the master link.
TEST(EmptyTextKeys, SearchesAndRangesTakeTheEmptyValueForBoth) {
    bpx::test::TempDir dir;
    const Codes ordered = makeSigle(dir.path());
    const Codes emptyOnes(ordered.begin(), ordered.begin() + 27);   // 13 NULLs and 14 ''s
    Table t(dir.path(), "SIGLE.DB");
    t.open();
    t.setIndexName("SIGLA");

    ASSERT_TRUE(t.findKey({Value{}}));
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 3);
    ASSERT_TRUE(t.findKey({std::string()}));
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 3);
    t.findNearest({std::string("A")});
    EXPECT_EQ(t.fieldByName("Sigla").asString(), "A");
    t.setRange({Value{}}, {Value{}});
    EXPECT_EQ(allCodes(t), emptyOnes);
    t.setRange({Value{}}, {std::string("A")});
    EXPECT_EQ(allCodes(t).size(), 27u + 3u);   // the empty ones and the three "A"
    t.setRange({std::string("B")}, {std::string("C")});
    for (long long code : allCodes(t)) EXPECT_TRUE(code % 4 == 1 || code % 4 == 2) << code;
    t.cancelRange();

    // with only '' left, a search of the empty key finds it
    Table other(dir.path(), "SIGLE.DB");
    other.open();
    other.setIndexName("SIGLA");
    while (other.findKey({Value{}}) && other.fieldByName("Codice").asInteger() % 3 == 0) other.deleteRecord();
    ASSERT_TRUE(t.findKey({Value{}}));
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 1);
    t.setIndexName("GRUPPOSIGLA");
    t.setRange({std::string("X"), Value{}}, {std::string("X"), Value{}});
    EXPECT_EQ(allCodes(t), (Codes{1, 7, 13, 19, 31, 37}));

    t.cancelRange();
    t.setIndexName("");
    EXPECT_TRUE(t.locate("Gruppo", Value{}));
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 5);
    EXPECT_TRUE(t.locate(std::vector<std::string>{"Sigla", "Gruppo"}, {Value{}, Value{}}));
    EXPECT_EQ(t.fieldByName("Codice").asInteger(), 25);

    // a master whose field holds '' (shown empty) links the details left empty either way
    Table master(dir.path(), "SIGLE.DB");
    master.open();
    ASSERT_TRUE(master.findKey({25LL}));
    Table detail(dir.path(), "SIGLE.DB");
    detail.open();
    detail.setIndexName("SIGLA");
    detail.setMasterLink(&master, {"Sigla"}, {"Sigla"});
    Codes linked = allCodes(detail);
    EXPECT_EQ(linked.size(), 14u);
    EXPECT_TRUE(std::all_of(linked.begin(), linked.end(), [](long long c) { return c % 3 == 1; }));
}

// A unique key holding '' is the empty key: the library's own empty value is refused beside it.
TEST(EmptyTextKeys, AnEmptyUniqueKeyIsTakenWhetherNullOrEmptyText) {
    bpx::test::TempDir dir;
    TableDef def;
    def.fields = {{"Sigla", FieldType::String, 10}, {"Nome", FieldType::String, 20}};
    def.primaryKey = {"Sigla"};
    Table t(dir.path(), "CODICI.DB");
    t.createTable(def);
    sqlOn(joinPath(dir.path(), "CODICI.DB"), "INSERT INTO data VALUES ('', 'dell''ospite'), ('A', 'a')");
    t.open();
    t.append();
    t.fieldByName("Nome").setString("vuoto");
    EXPECT_EQ(messageOf([&] { t.post(); }),
              "Violazione di chiave nella tabella CODICI.DB: esiste già un record con Sigla = \"\"");
    t.cancel();
    // edit a record of the range, post, next: still each once
    EXPECT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.fieldByName("Nome").asString(), "dell'ospite");
    t.edit();
    t.fieldByName("Nome").setString("modificato");
    t.post();
    t.next();
    EXPECT_EQ(t.fieldByName("Sigla").asString(), "A");
    t.next();
    EXPECT_TRUE(t.eof());
}
