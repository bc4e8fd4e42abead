// Lookups: the account-code normalisation on the demo chart, and a decode through the whole call frame
// (DecodificaCampoPContiE of the built libBrinaPX.so, loaded once with dlopen and called again and again,
// as a host decoding a list does) beside its floor in the same run: open PCONTI.DB and read the record
// by its key. The user database stays attached between the calls; the frame should stay within ten
// times the floor.
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "lookups/NormConForm.h"
#include "platform/tables/Table.h"
#include "support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One demo installation for the whole run, removed at exit.
struct Installazione {
    bpx::test::TempDir radice;
    bpx::demo::PercorsiDemo percorsi;
    Installazione() {
        const std::string home = radice.file("inst");
        bpx::demo::CreaInstallazioneDemo(home);
        percorsi = bpx::demo::Percorsi(home);
        setenv("BRINAPX_HOME", home.c_str(), 1);
    }
};

Installazione &installazione() {
    static Installazione i;
    return i;
}

void BM_NormConto(benchmark::State &state) {
    const bpx::TNormConForm norma(installazione().percorsi.lavoroDir);
    const char *ingressi[] = {"1.5.23", "01005000023", "1.5", "9.5.23"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(norma.NormConto(ingressi[i++ % 4]));
    }
}
BENCHMARK(BM_NormConto)->Unit(benchmark::kMicrosecond);

using Decodifica = int32_t (*)(uint32_t, const char *, char *);

Decodifica decodificaPConti() {
    static Decodifica f = [] () -> Decodifica {
        char exe[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return nullptr;
        const fs::path libreria = fs::path(exe).parent_path().parent_path() / "libBrinaPX.so";
        void *h = dlopen(libreria.c_str(), RTLD_NOW | RTLD_LOCAL);
        return h ? reinterpret_cast<Decodifica>(dlsym(h, "DecodificaCampoPContiE")) : nullptr;
    }();
    return f;
}

void BM_DecodificaCampoPContiE_Frame(benchmark::State &state) {
    installazione();
    Decodifica f = decodificaPConti();
    if (!f) {
        state.SkipWithError("libBrinaPX.so not found beside the bench folder");
        return;
    }
    for (auto _ : state) {
        char buffer[31] = "Descrizione";
        const int32_t n = f(bpx::demo::kUtenteDemo, "01005000023", buffer);
        if (n != 5) state.SkipWithError("unexpected answer of DecodificaCampoPContiE");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_DecodificaCampoPContiE_Frame)->Unit(benchmark::kMicrosecond);

// What any decode has to do at the least: open the table file and read the record by its key.
void BM_DecodificaCampoPContiE_Floor(benchmark::State &state) {
    const std::string cartella = bpx::joinPath(installazione().percorsi.lavoroDir, "PCONTI");
    for (auto _ : state) {
        bpx::tables::Table pconti(cartella, "PCONTI.DB");
        pconti.open();
        std::string descrizione;
        if (pconti.findKey({std::string("01005000023")})) descrizione = pconti.fieldByName("Descrizione").asString();
        if (descrizione != "Cassa") state.SkipWithError("unexpected floor answer");
        benchmark::DoNotOptimize(descrizione);
    }
}
BENCHMARK(BM_DecodificaCampoPContiE_Floor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
