// Lookups: the account-code normalisation on the demo chart, and decodes through the whole call frame
// (DecodificaCampoPContiE and DecodificaCampoFornitoE of the built libBrinaPX.so, loaded once with dlopen
// and called again and again, as a host decoding a list does) beside their floors in the same run: our
// table layer's open and keyed read, and SQLite alone opening the table file, running one prepared keyed
// select and closing it. A warm decode (the user database and the table kept open between the calls)
// should stay within three times SQLite alone.
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "lookups/NormConForm.h"
#include "platform/tables/Table.h"
#include "support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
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

Decodifica esportazione(const char *nome) {
    static void *libreria = [] () -> void * {
        char exe[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return nullptr;
        const fs::path percorso = fs::path(exe).parent_path().parent_path() / "libBrinaPX.so";
        return dlopen(percorso.c_str(), RTLD_NOW | RTLD_LOCAL);
    }();
    return libreria ? reinterpret_cast<Decodifica>(dlsym(libreria, nome)) : nullptr;
}

// A host's decode repeated in one process: the first call (outside the timing) opens what the next ones
// find open.
void decodificaRipetuta(benchmark::State &state, const char *nome, const char *codice, const char *campo,
                        const std::string &atteso) {
    installazione();
    Decodifica f = esportazione(nome);
    if (!f) {
        state.SkipWithError("libBrinaPX.so not found beside the bench folder");
        return;
    }
    char buffer[256];
    auto chiama = [&] {
        std::snprintf(buffer, sizeof buffer, "%s", campo);
        return f(bpx::demo::kUtenteDemo, codice, buffer);
    };
    chiama();
    for (auto _ : state) {
        chiama();
        if (buffer != atteso) state.SkipWithError((std::string("unexpected answer of ") + nome).c_str());
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_DecodificaCampoPContiE_Frame(benchmark::State &state) {
    decodificaRipetuta(state, "DecodificaCampoPContiE", "01005000023", "Descrizione", "Cassa");
}
BENCHMARK(BM_DecodificaCampoPContiE_Frame)->Unit(benchmark::kMicrosecond);

void BM_DecodificaCampoFornitoE_Frame(benchmark::State &state) {
    decodificaRipetuta(state, "DecodificaCampoFornitoE", "101", "RagSoc", "Utensilerie Bresciane S.p.A.");
}
BENCHMARK(BM_DecodificaCampoFornitoE_Frame)->Unit(benchmark::kMicrosecond);

// The least any decode can do, with SQLite alone: open the table file, run one prepared select of the
// field by the key, close the file.
void sqliteDaSolo(benchmark::State &state, const std::string &file, const char *sql, const char *codice,
                  const std::string &atteso) {
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_stmt *st = nullptr;
        std::string valore;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, codice, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW)
                valore = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (valore != atteso) state.SkipWithError("unexpected answer of SQLite alone");
        benchmark::DoNotOptimize(valore);
    }
}

void BM_DecodificaCampoPContiE_SqliteDaSolo(benchmark::State &state) {
    sqliteDaSolo(state, bpx::joinPath(installazione().percorsi.lavoroDir, "PCONTI/PCONTI.DB"),
                 "SELECT \"Descrizione\" FROM data WHERE \"Codice\" = ?", "01005000023", "Cassa");
}
BENCHMARK(BM_DecodificaCampoPContiE_SqliteDaSolo)->Unit(benchmark::kMicrosecond);

void BM_DecodificaCampoFornitoE_SqliteDaSolo(benchmark::State &state) {
    sqliteDaSolo(state, bpx::joinPath(installazione().percorsi.lavoroDir, "FORNITO/FORNITO.DB"),
                 "SELECT \"RagSoc\" FROM data WHERE \"Codice\" = ?", "101", "Utensilerie Bresciane S.p.A.");
}
BENCHMARK(BM_DecodificaCampoFornitoE_SqliteDaSolo)->Unit(benchmark::kMicrosecond);

// Our table layer's share of a decode: open the table file and read the record by its key.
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
