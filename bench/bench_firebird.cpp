// Reading one row by key from an embedded Firebird database of 10,000 articles, the way the library's
// lookups and decodes do it: a new query prepared for every call, and, for comparison, one query kept
// prepared and run again with a new parameter value.
#include "platform/firebird/Firebird.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace bpx::firebird;

namespace {

constexpr int kRows = 10000;

struct Archive {
    bpx::test::TempDir dir;   // first in, last out: removed once the database is closed
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

Archive *g_archive = nullptr;

std::string codeOf(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ART%06d", i);
    return buf;
}

void buildArchive(Archive &a) {
    a.db = std::make_unique<Database>();
    a.db->setDatabaseName(a.dir.file("archivio.fdb"));
    a.db->createDatabase();
    Transaction tr(*a.db);
    Query q(*a.db, tr);
    q.setSql("CREATE TABLE ANAMAG (CODICE VARCHAR(20) NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(60), "
             "PREZZO NUMERIC(15,2), ESISTENZA INTEGER)");
    q.execSql();
    tr.commit();
    q.setSql("INSERT INTO ANAMAG (CODICE, DESCRIZIONE, PREZZO, ESISTENZA) VALUES (:CODICE, :DESCRIZIONE, :PREZZO, :ESISTENZA)");
    for (int i = 0; i < kRows; ++i) {
        q.setParam("CODICE", codeOf(i));
        q.setParam("DESCRIZIONE", "Articolo numero " + std::to_string(i));
        q.setParam("PREZZO", 1.5 * i);
        q.setParam("ESISTENZA", i % 100);
        q.execSql();
    }
    tr.commit();
    a.tr = std::make_unique<Transaction>(*a.db);
}

// The key sequence jumps around the table so that no two calls in a row read neighbouring pages.
int keyFor(long long n) { return static_cast<int>((n * 7919) % kRows); }

const std::vector<std::string> kSelectByKey = {"SELECT DESCRIZIONE, PREZZO", "FROM ANAMAG", "WHERE CODICE = :CODICE"};

// One look-up on a query holding kSelectByKey: the two ways below differ only in where the query is made.
void readArticle(Query &q, long long n) {
    q.setParam("CODICE", codeOf(keyFor(n)));
    q.open();
    benchmark::DoNotOptimize(q.fieldByName("PREZZO").asFloat());
    benchmark::DoNotOptimize(q.fieldByName("DESCRIZIONE").asString());
}

void BM_SelectByKey_QueryPerCall(benchmark::State &state) {
    Archive &a = *g_archive;
    long long n = 0;
    for (auto _ : state) {
        Query q(*a.db, *a.tr);
        q.sql() = kSelectByKey;
        readArticle(q, n++);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectByKey_QueryPerCall);

void BM_SelectByKey_ReusedQuery(benchmark::State &state) {
    Archive &a = *g_archive;
    Query q(*a.db, *a.tr);
    q.sql() = kSelectByKey;
    long long n = 0;
    for (auto _ : state) readArticle(q, n++);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectByKey_ReusedQuery);

// A full scan read as the query tool's grids read it, for scale: every row, every field as text.
void BM_ReadAllRowsAsText(benchmark::State &state) {
    Archive &a = *g_archive;
    for (auto _ : state) {
        Query q(*a.db, *a.tr);
        q.setSql("SELECT CODICE, DESCRIZIONE, PREZZO, ESISTENZA FROM ANAMAG");
        q.open();
        size_t bytes = 0;
        for (; !q.eof(); q.next())
            for (int i = 0; i < q.fieldCount(); ++i) bytes += q.field(i).asString().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadAllRowsAsText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Archive archive;
    buildArchive(archive);
    g_archive = &archive;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed here rather than at exit, while the client library is certainly still up.
    archive.tr.reset();
    archive.db.reset();
    return 0;
}
