// Instalments: a 12-instalment schedule computed as the callers compute it (count once, then due date and
// amount of each instalment), with excluded months and the month-end rule in play; and the same with the
// payment term read from a PAGAMENT table first, as a caller positioned on the term does.
#include "instalments/CalcoloRate.h"

#include "common/Paths.h"
#include "platform/tables/Table.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

bpx::Pagamento termineMensile() {
    bpx::Pagamento p;
    p.Codice = 12;
    p.Descrizione = "RB 12 rate mensili f.m. escl. agosto e dicembre";
    p.Decorrenza = 1;
    p.NumeroRate = 12;
    p.DiffGGRata1DaDecorr = 30;
    p.IntervalloMesiTraRate = 1;
    p.Esclusioni = {{{8, 1, 10}, {12, 0, 0}, {0, 0, 0}}};
    p.IvaSuPrimaRata = true;
    return p;
}

void BM_Piano12Rate(benchmark::State &state) {
    const bpx::CalcoloRate calcolo(termineMensile(), bpx::Chiamante::GenerazioneScadenze);
    const bpx::Date documento = bpx::Date::fromYmd(2024, 3, 14);
    for (auto _ : state) {
        bpx::PianoRate piano = bpx::CalcolaPianoRate(calcolo, documento, bpx::Date(), 2200, 12200);
        benchmark::DoNotOptimize(piano);
    }
    state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_Piano12Rate);

void BM_Piano12RateDaPagament(benchmark::State &state) {
    bpx::test::TempDir cartella;
    {
        bpx::tables::Table t(bpx::joinPath(cartella.path(), "INITAB/PAGAMENT"), "PAGAMENT.DB");
        bpx::tables::TableDef def;
        for (const char *campo : {"Codice", "Decorrenza", "NumeroRate", "DiffGGRata1DaDecorr", "IntervalloMesiTraRate",
                                  "MeseEscluso1", "TipoEsclusione1", "GiornoPosticipo1", "IvaSuPrimaRata"})
            def.fields.push_back({campo, bpx::tables::FieldType::SmallInt});
        def.primaryKey = {"Codice"};
        std::filesystem::create_directories(t.directory());
        t.createTable(def);
        t.open();
        t.append();
        const std::pair<const char *, int> valori[] = {{"Codice", 12},        {"Decorrenza", 1},
                                                       {"NumeroRate", 12},    {"DiffGGRata1DaDecorr", 30},
                                                       {"IntervalloMesiTraRate", 1}, {"MeseEscluso1", 8},
                                                       {"TipoEsclusione1", 1}, {"GiornoPosticipo1", 10},
                                                       {"IvaSuPrimaRata", 1}};
        for (const auto &[campo, valore] : valori) t.fieldByName(campo).setInteger(valore);
        t.post();
    }
    bpx::ArchivioPagamenti pagamenti(cartella.path());
    const bpx::Date documento = bpx::Date::fromYmd(2024, 3, 14);
    for (auto _ : state) {
        const auto termine = pagamenti.Cerca(12);
        const bpx::CalcoloRate calcolo(*termine, bpx::Chiamante::GenerazioneScadenze);
        bpx::PianoRate piano = bpx::CalcolaPianoRate(calcolo, documento, bpx::Date(), 2200, 12200);
        benchmark::DoNotOptimize(piano);
    }
    state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_Piano12RateDaPagament);

} // namespace

BENCHMARK_MAIN();
