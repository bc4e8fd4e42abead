// The comparison every query benchmark stands beside: the same SQL typed straight into SQLite on the
// table file, read-only, stepping one prepared statement and reading the first two columns of each row.
#pragma once
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace bpx::bench {

inline void EseguiSqlDiretto(benchmark::State &state, const std::string &path, const char *sql, long long records) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
    long long rows = 0;
    for (auto _ : state) {
        rows = 0;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 0) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            else
                benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
            ++rows;
        }
        if (st) sqlite3_reset(st);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * records);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace bpx::bench
