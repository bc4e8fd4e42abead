// Speed of the query tool's engine on a sales table of 100,000 records: a condition query (a plain value
// searched in a text field and a date range) and a grouped query (a total per zone), each built from
// definition rows and run into the answer in memory, beside the same SQL typed directly into SQLite
// on the table file.
#include "common/Paths.h"
#include "platform/tables/Table.h"
#include "query/DefinizioneQuery.h"
#include "query/FunzQuerForm.h"
#include "support/TempDir.h"
#include "SqliteDiretto.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

using namespace bpx;
using namespace bpx::tables;

namespace {

// The table holds codes 1 to kRecords, and each run reads all of them, so the items rate below
// counts kRecords per iteration in both the engine and the direct SQLite benchmarks.
constexpr int kRecords = 100000;
// Code c gets kZone[c % 5], so each of the five zones gets 20,000 records; for example, code 7
// gives "EST".
const char *const kZone[] = {"NORD", "SUD", "EST", "OVEST", "CENTRO"};

// A function-local static, so one temporary folder serves the whole run and holds both the data
// and the engine's temp folders.
const bpx::test::TempDir &cartella() {
    static const bpx::test::TempDir dir;
    return dir;
}

// VENDITE.DB under the data folder, built once.
const std::string &datiVendite() {
    // The lambda runs only on the first call, so building the 100,000 records costs nothing inside
    // any timed loop.
    static const std::string dir = [] {
        const std::string d = joinPath(cartella().path(), "dati/VENDITE");
        makeDirectories(d);
        Table t(d, "VENDITE.DB");
        TableDef def;
        def.fields = {{"Codice", FieldType::Integer, 0, true},
                      {"Cliente", FieldType::String, 30},
                      {"Zona", FieldType::String, 10},
                      {"Importo", FieldType::Float},
                      {"Data", FieldType::Date}};
        def.primaryKey = {"Codice"};
        t.createTable(def);
        t.open(true);
        for (int codice = 1; codice <= kRecords; ++codice) {
            t.append();
            t.fieldByName("Codice").setInteger(codice);
            // The client number repeats every 5000 codes, and several numbers contain the searched
            // "n. 12": code 12 gives "Cliente n. 12" and code 1234 gives "Cliente n. 1234".
            t.fieldByName("Cliente").setString("Cliente n. " + std::to_string(codice % 5000));
            t.fieldByName("Zona").setString(kZone[codice % 5]);
            // Code 4 gives an Importo of 5.0.
            t.fieldByName("Importo").setFloat(codice * 1.25);
            // Dates run over the 365 days from 2024-01-01, and code 365 wraps back to the first
            // day.
            t.fieldByName("Data").setDate(Date::fromYmd(2024, 1, 1).addDays(codice % 365));
            t.post();
        }
        return d;
    }();
    return dir;
}

// The same question as kDirettoCondizione: Codice and Importo, with Cliente containing "n. 12" and
// Data from 01/06/2024.
query::Definizione righeCondizione() {
    return {{1, "Codice", 1, ""}, {2, "Cliente", 0, "n. 12"}, {3, "Zona", 0, ""}, {4, "Importo", 1, ""},
            {5, "Data", 0, "(Data>='01/06/2024')"}};
}

// The same question as kDirettoRaggruppata: a SUM(Importo) named Totale per Zona.
query::Definizione righeRaggruppate() {
    return {{1, "Codice", 0, ""}, {2, "Cliente", 0, ""}, {3, "Zona", 1, ""},
            {4, "Importo", 0, "(CALC (SUM(Importo)) AS Totale)"}, {5, "Data", 0, ""}};
}

void BM_Motore(benchmark::State &state, query::Definizione (*righe)()) {
    const std::string dati = datiVendite();
    const std::string temp = joinPath(cartella().path(), "temp/QUERY/INTTMP");
    makeDirectories(temp);
    // The shape is told apart by comparing the function pointer, and each shape gets its own
    // definition file.
    Table definizione(temp, righe == &righeCondizione ? "INTTMP.DB" : "INTTM01.DB");
    // The file is created only on the first run, and later runs write their rows into the existing
    // file.
    if (!definizione.exists()) definizione.createTable(query::DefinizioneIntTmp());
    definizione.open();
    query::ScriviDefinizione(definizione, righe());
    // The engine is built once, outside the loop, so only Interroga is timed.
    query::TFunzQuerForm motore({joinPath(cartella().path(), "temp"), joinPath(cartella().path(), "dati"), "BENCH", {}},
                                definizione, {dati, "VENDITE.DB"});
    long long rows = 0;
    for (auto _ : state) {
        // A false result marks the benchmark as errored instead of reporting a time.
        if (!motore.Interroga(1, 5, {dati, "VENDITE.DB"})) state.SkipWithError("the query failed");
        // The answer size of the last run is kept for the "rows" counter; for example, the grouped
        // shape gives one row per zone.
        rows = motore.TabRispTmp().numeroRighe();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK_CAPTURE(BM_Motore, condizione, &righeCondizione)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Motore, raggruppata, &righeRaggruppate)->Unit(benchmark::kMillisecond);

const char *const kDirettoCondizione =
    "SELECT Codice, Importo FROM data WHERE upper(CAST(Cliente AS TEXT)) LIKE upper('%n. 12%') "
    "AND Data >= '2024-06-01'";
const char *const kDirettoRaggruppata = "SELECT Zona, SUM(Importo) AS Totale FROM data GROUP BY Zona";

void BM_SqliteDiretto(benchmark::State &state, const char *sql) {
    // datiVendite() builds the file before SQLite opens it.
    bench::EseguiSqlDiretto(state, joinPath(datiVendite(), "VENDITE.DB"), sql, kRecords);
}
BENCHMARK_CAPTURE(BM_SqliteDiretto, condizione, kDirettoCondizione)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteDiretto, raggruppata, kDirettoRaggruppata)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
