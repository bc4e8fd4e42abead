// Speed of the local table engine on a journal-like table: append and post, key look-ups on a table of
// 100,000 records, a look-up followed by a move, a full scan in index order (alone, while another
// connection writes between moves, and while the cursor changes the index field of each record it
// passes), the floor of SQLite stepping one statement over the same index, the local SQL query that
// gives the next internal code, and a condition query and a grouped query beside the same SQL in
// SQLite. Where a benchmark writes between moves, only the moves are timed.
#include "platform/tables/Table.h"
#include "support/TempDir.h"
#include "SqliteDiretto.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <random>
#include <string>

using namespace bpx;
using namespace bpx::tables;

namespace {

constexpr int kRecords = 100000;

TableDef journalDef() {
    TableDef def;
    def.fields = {{"CodiceInterno", FieldType::Integer, 0, true},
                  {"DataRegistrazione", FieldType::Date},
                  {"NRegistrazione", FieldType::Integer},
                  {"Descrizione", FieldType::String, 40},
                  {"Importo", FieldType::Currency}};
    def.primaryKey = {"CodiceInterno"};
    def.indexes = {{"DATANUM", {"DataRegistrazione", "NRegistrazione"}, false, false, false}};
    return def;
}

void appendRecord(Table &t, int code) {
    t.append();
    t.fieldByName("CodiceInterno").setInteger(code);
    t.fieldByName("DataRegistrazione").setDate(Date::fromYmd(2024, 1, 1).addDays(code % 365));
    t.fieldByName("NRegistrazione").setInteger(code / 365 + 1);
    t.fieldByName("Descrizione").setString("Fattura n. " + std::to_string(code));
    t.fieldByName("Importo").setFloat(code * 1.25);
    t.post();
}

// The processor time of this thread: where only part of an iteration is timed by hand, the part is
// measured in the same currency as the rest of the benchmarks (processor time, not the wall clock,
// which other work on the machine stretches).
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A folder under the temporary directory, removed when the program ends.
const std::string &folder() {
    static const bpx::test::TempDir dir;
    return dir.path();
}

// The 100,000-record table, built once.
const std::string &bigTable() {
    static const std::string name = [] {
        Table t(folder(), "GRANDE.DB");
        t.createTable(journalDef());
        t.open(true);
        for (int code = 1; code <= kRecords; ++code) appendRecord(t, code);
        return std::string("GRANDE.DB");
    }();
    return name;
}

void BM_AppendPost(benchmark::State &state) {
    std::string name = "APPEND" + std::to_string(state.range(0)) + ".DB";
    Table t(folder(), name);
    if (t.exists()) t.deleteTable();
    t.createTable(journalDef());
    t.open();
    int code = 0;
    for (auto _ : state) appendRecord(t, ++code);
    state.SetItemsProcessed(state.iterations());
    t.close();
    t.deleteTable();
}
BENCHMARK(BM_AppendPost)->Arg(0);

void BM_AppendPostOnBigTable(benchmark::State &state) {
    std::string copy = "GRANDE2.DB";
    Table::copyTable(folder(), bigTable(), folder(), copy);
    Table t(folder(), copy);
    t.open();
    int code = kRecords;
    for (auto _ : state) appendRecord(t, ++code);
    state.SetItemsProcessed(state.iterations());
    t.close();
    t.deleteTable();
}
BENCHMARK(BM_AppendPostOnBigTable);

void BM_FindKey(benchmark::State &state) {
    Table t(folder(), bigTable());
    t.open();
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(1, kRecords);
    long long found = 0;
    for (auto _ : state) {
        found += t.findKey({static_cast<long long>(pick(rng))});
        benchmark::DoNotOptimize(t.fieldByName("Importo").asFloat());
    }
    if (found != static_cast<long long>(state.iterations())) state.SkipWithError("key not found");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindKey);

void BM_FindKeyOnSecondaryIndex(benchmark::State &state) {
    Table t(folder(), bigTable());
    t.setIndexName("DATANUM");
    t.open();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 364);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.findKey({Date::fromYmd(2024, 1, 1).addDays(pick(rng)), 5LL}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindKeyOnSecondaryIndex);

void BM_FindKeyThenNext(benchmark::State &state) {
    Table t(folder(), bigTable());
    t.open();
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pick(1, kRecords - 1);
    for (auto _ : state) {
        t.findKey({static_cast<long long>(pick(rng))});
        t.next();
        benchmark::DoNotOptimize(t.fieldByName("CodiceInterno").asInteger());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindKeyThenNext);

void BM_ScanInIndexOrder(benchmark::State &state) {
    Table t(folder(), bigTable());
    t.setIndexName("DATANUM");
    t.open();
    for (auto _ : state) {
        double sum = 0;
        for (t.first(); !t.eof(); t.next()) sum += t.fieldByName("Importo").asFloat();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ScanInIndexOrder)->Unit(benchmark::kMillisecond);

// Another connection edits a record (every other move) or appends one (the others) between two moves.
// Only the move and the read of a field are timed, by hand: pausing the benchmark's own clock around
// every write costs more than the move it would leave out.
void BM_ScanWhileAnotherConnectionWrites(benchmark::State &state) {
    std::string copy = "GRANDE4.DB";
    Table::copyTable(folder(), bigTable(), folder(), copy);
    Table t(folder(), copy), other(folder(), copy);
    t.setIndexName("DATANUM");
    t.open();
    other.open();
    t.first();
    int code = kRecords;
    long long n = 0;
    double sum = 0;
    for (auto _ : state) {
        if (++n % 2 == 0) {
            other.findKey({n % kRecords + 1});
            other.edit();
            other.fieldByName("Importo").setFloat(static_cast<double>(n));
            other.post();
        } else {
            appendRecord(other, ++code);
        }
        if (t.eof()) t.first();
        const double start = threadSeconds();
        t.next();
        sum += t.fieldByName("Importo").asFloat();
        state.SetIterationTime(threadSeconds() - start);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    t.close();
    other.close();
    t.deleteTable();
}
BENCHMARK(BM_ScanWhileAnotherConnectionWrites)->UseManualTime();

// Edit, post, next, where the edit changes a field of the current index (the record moves to the end
// of its day); the move after the post is timed.
void BM_EditIndexFieldWhileScanning(benchmark::State &state) {
    std::string copy = "GRANDE5.DB";
    Table::copyTable(folder(), bigTable(), folder(), copy);
    Table t(folder(), copy);
    t.setIndexName("DATANUM");
    t.open();
    t.first();
    long long next = 1000000;
    for (auto _ : state) {
        if (t.eof()) t.first();
        t.edit();
        t.fieldByName("NRegistrazione").setInteger(++next);
        t.post();
        const double start = threadSeconds();
        t.next();
        benchmark::DoNotOptimize(t.fieldByName("Importo").asFloat());
        state.SetIterationTime(threadSeconds() - start);
    }
    state.SetItemsProcessed(state.iterations());
    t.close();
    t.deleteTable();
}
BENCHMARK(BM_EditIndexFieldWhileScanning)->UseManualTime();

// The floor of a move after a commit: SQLite itself, one connection committing an edit, then a read of
// the record after a position with one prepared statement, on another connection (argument 0: what a
// scan while another connection writes cannot go below, since SQLite drops the reader's page cache after
// every commit of another connection) or on the same one (1: the floor of a move after the cursor's own
// post).
void BM_MoveAfterCommitFloor(benchmark::State &state) {
    std::string copy = "GRANDE6.DB";
    Table::copyTable(folder(), bigTable(), folder(), copy);
    const std::string path = folder() + "/" + copy;
    sqlite3 *reader = nullptr, *writer = nullptr;
    sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr);
    if (state.range(0) == 0)
        sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr);
    else
        writer = reader;
    // As the table engine writes: WAL, synced at checkpoints only.
    sqlite3_exec(writer, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt *move = nullptr, *edit = nullptr;
    sqlite3_prepare_v2(reader,
                       "SELECT rowid, CodiceInterno, DataRegistrazione, NRegistrazione, Descrizione, Importo FROM data "
                       "WHERE (DataRegistrazione, NRegistrazione, rowid) > (?, ?, ?) "
                       "ORDER BY DataRegistrazione, NRegistrazione, rowid LIMIT 1",
                       -1, &move, nullptr);
    sqlite3_prepare_v2(writer, "UPDATE data SET Importo = ? WHERE rowid = ?", -1, &edit, nullptr);
    std::string day = "0000-00-00";
    long long number = 0, rowid = 0, n = 0;
    double sum = 0;
    for (auto _ : state) {
        sqlite3_bind_double(edit, 1, static_cast<double>(++n));
        sqlite3_bind_int64(edit, 2, n % kRecords + 1);
        sqlite3_step(edit);
        sqlite3_reset(edit);
        const double start = threadSeconds();
        sqlite3_bind_text(move, 1, day.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(move, 2, number);
        sqlite3_bind_int64(move, 3, rowid);
        if (sqlite3_step(move) == SQLITE_ROW) {
            rowid = sqlite3_column_int64(move, 0);
            day = reinterpret_cast<const char *>(sqlite3_column_text(move, 2));
            number = sqlite3_column_int64(move, 3);
            benchmark::DoNotOptimize(sqlite3_column_text(move, 4));
            sum += sqlite3_column_double(move, 5);
        } else {
            day = "0000-00-00";
            number = rowid = 0;
        }
        sqlite3_reset(move);
        state.SetIterationTime(threadSeconds() - start);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(move);
    sqlite3_finalize(edit);
    if (writer != reader) sqlite3_close(writer);
    sqlite3_close(reader);
    Table(folder(), copy).deleteTable();
}
BENCHMARK(BM_MoveAfterCommitFloor)->Arg(0)->Arg(1)->UseManualTime();

// The floor: SQLite stepping one prepared statement over the same index, reading every field of each
// record as the cursor does, with nobody writing.
void BM_ScanFloor(benchmark::State &state) {
    std::string path = folder() + "/" + bigTable();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid, CodiceInterno, DataRegistrazione, NRegistrazione, Descrizione, Importo FROM data "
                       "ORDER BY DataRegistrazione, NRegistrazione, rowid",
                       -1, &st, nullptr);
    for (auto _ : state) {
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c : {0, 1, 3}) benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
            for (int c : {2, 4}) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            sum += sqlite3_column_double(st, 5);
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_ScanFloor)->Unit(benchmark::kMillisecond);

void BM_EditPostWhileScanning(benchmark::State &state) {
    std::string copy = "GRANDE3.DB";
    Table::copyTable(folder(), bigTable(), folder(), copy);
    Table t(folder(), copy);
    t.open();
    t.first();
    for (auto _ : state) {
        if (t.eof()) t.first();
        t.edit();
        t.fieldByName("Descrizione").setString("Rivista");
        t.post();
        t.next();
    }
    state.SetItemsProcessed(state.iterations());
    t.close();
    t.deleteTable();
}
BENCHMARK(BM_EditPostWhileScanning);

void BM_MaxInternalCode(benchmark::State &state) {
    LocalQuery q(folder());
    q.setSql("SELECT MAX(CodiceInterno) FROM \"" + bigTable() + "\"");
    for (auto _ : state) {
        q.open();
        benchmark::DoNotOptimize(q.value(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaxInternalCode);

// The query tool's two common shapes in the local dialect, each beside the same SQL typed directly into
// SQLite on the table file: what parsing, translating, attaching and reading the answer into memory cost.
struct DialectCase {
    const char *local;
    const char *direct;
};

const DialectCase kCondition = {
    "SELECT\n\"GRANDE.DB\".\"CodiceInterno\",\n\"GRANDE.DB\".\"Importo\"\nFROM \"GRANDE.DB\"\nWHERE\n"
    "((UPPER (CAST(Descrizione AS CHARACTER(256)) ) LIKE UPPER('%n. 12%'))) and\n((DataRegistrazione>='06/01/2024'))",
    "SELECT CodiceInterno, Importo FROM data WHERE upper(substr(CAST(Descrizione AS TEXT), 1, 256)) LIKE "
    "upper('%n. 12%') AND DataRegistrazione >= '2024-06-01'"};

const DialectCase kGrouped = {
    "SELECT\n(EXTRACT (MONTH from DataRegistrazione)) AS Mese,\n(SUM(Importo)) AS Totale\nFROM \"GRANDE.DB\"\n"
    "GROUP BY\n1",
    "SELECT CAST(strftime('%m', DataRegistrazione) AS INTEGER) AS Mese, SUM(Importo) AS Totale FROM data "
    "GROUP BY 1"};

void BM_LocalSql(benchmark::State &state, const DialectCase &c) {
    bigTable();
    LocalQuery q(folder());
    q.setSql(c.local);
    long long rows = 0;
    for (auto _ : state) {
        q.open();
        rows = q.recordCount();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK_CAPTURE(BM_LocalSql, condition, kCondition)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocalSql, grouped, kGrouped)->Unit(benchmark::kMillisecond);

void BM_DirectSql(benchmark::State &state, const DialectCase &c) {
    bench::EseguiSqlDiretto(state, folder() + "/" + bigTable(), c.direct, kRecords);
}
BENCHMARK_CAPTURE(BM_DirectSql, condition, kCondition)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSql, grouped, kGrouped)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
