// Lookups: the account-code normalisation on the demo chart, and a decode through the whole call frame
// (DecodificaCampoPContiE of the built libBrinaPX.so, loaded with dlopen as the host loads it) beside
// its floor in the same run: attach the user database, one parameter select, open PCONTI.DB, one keyed
// read. The frame should stay within twice the floor.
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "lookups/NormConForm.h"
#include "platform/firebird/Firebird.h"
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
BENCHMARK(BM_DecodificaCampoPContiE_Frame)->Unit(benchmark::kMillisecond);

// What any decode has to do at the least.
void BM_DecodificaCampoPContiE_Floor(benchmark::State &state) {
    const auto &p = installazione().percorsi;
    for (auto _ : state) {
        bpx::firebird::Database utenti;
        utenti.setDatabaseName(p.userDb);
        utenti.connect();
        std::string lavoro;
        {
            bpx::firebird::Transaction tr(utenti);
            bpx::firebird::Query q(utenti, tr);
            q.addLine("SELECT VALORE FROM TABCORVALE");
            q.addLine("WHERE UTENTE = :UTENTE AND INTESTAZIONE = :DITTA AND PARAMETRO = :PARAMETRO");
            q.setParam("UTENTE", std::to_string(bpx::demo::kUtenteDemo));
            q.setParam("DITTA", std::string(bpx::demo::kDitta));
            q.setParam("PARAMETRO", std::string("Directory di lavoro"));
            q.open();
            if (!q.eof()) lavoro = q.field(0).asString();
            q.close();
            tr.commit();
        }
        utenti.disconnect();
        bpx::tables::Table pconti(bpx::joinPath(lavoro, "PCONTI"), "PCONTI.DB");
        pconti.open();
        std::string descrizione;
        if (pconti.findKey({std::string("01005000023")})) descrizione = pconti.fieldByName("Descrizione").asString();
        if (descrizione != "Cassa") state.SkipWithError("unexpected floor answer");
        benchmark::DoNotOptimize(descrizione);
    }
}
BENCHMARK(BM_DecodificaCampoPContiE_Floor)->Unit(benchmark::kMillisecond);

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
