// Instalments: a 12-instalment schedule computed as the callers compute it (count once, then due date and
// amount of each instalment), with excluded months and the month-end rule in play; and the same with the
// payment term read from a PAGAMENT table first, as a caller positioned on the term does. Then the
// due-date generation over 1,000 invoices of the demo installation without schedules: the analysis alone,
// and the analysis with the generation (half of the invoices belong to a customer who pays collection
// charges, so their totals are recomputed before their instalments are written).
#include "instalments/CalcoloRate.h"

#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "instalments/GenerazioneScadenze.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Times instalment schedules and due-date generation against fixed data. The two schedule
// benchmarks compute the same 12-instalment term, code 12, for a document of 14 March 2024, so the
// only difference between them is the term lookup inside the timing. The generation benchmarks
// share one demo installation, built on first use by installazioneGenerazione. Before each
// measured pass, Ripristina puts that installation back to its saved schedules and zero charges.
// Each pass then builds a Chiamata, a store and data module wired to the installation's folders,
// and hands its data module to GenerazioneScadenze.
bpx::Pagamento termineMensile() {
    bpx::Pagamento p;
    p.Codice = 12;
    p.Descrizione = "RB 12 rate mensili f.m. escl. agosto e dicembre";
    p.Decorrenza = 1;
    p.NumeroRate = 12;
    p.DiffGGRata1DaDecorr = 30;
    p.IntervalloMesiTraRate = 1;
    // There are three exclusion slots: the first holds the 8, 1 and 10 that the PAGAMENT record
    // below stores as MeseEscluso1, TipoEsclusione1 and GiornoPosticipo1, and the last is empty.
    p.Esclusioni = {{{8, 1, 10}, {12, 0, 0}, {0, 0, 0}}};
    p.IvaSuPrimaRata = true;
    return p;
}

void BM_Piano12Rate(benchmark::State &state) {
    // Built once outside the loop, so each iteration times only CalcolaPianoRate on the same fixed
    // inputs.
    const bpx::CalcoloRate calcolo(termineMensile(), bpx::Chiamante::GenerazioneScadenze);
    const bpx::Date documento = bpx::Date::fromYmd(2024, 3, 14);
    for (auto _ : state) {
        bpx::PianoRate piano = bpx::CalcolaPianoRate(calcolo, documento, bpx::Date(), bpx::Importo(2200, 2),
                                                         bpx::Importo(12200, 2));
        benchmark::DoNotOptimize(piano);
    }
    // Twelve items per iteration, one for each instalment that NumeroRate asks for.
    state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_Piano12Rate);

void BM_Piano12RateDaPagament(benchmark::State &state) {
    bpx::test::TempDir cartella;
    {
        // The table is written into a scratch folder under INITAB/PAGAMENT, with every field a
        // SmallInt and Codice as key; the inner block ends this Table object's life before
        // ArchivioPagamenti is built on the same folder.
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
        // One record repeating termineMensile's numbers: code 12, Decorrenza 1, 12 instalments, 30
        // days to the first, one month apart, the first exclusion, and IvaSuPrimaRata as 1.
        const std::pair<const char *, int> valori[] = {{"Codice", 12},        {"Decorrenza", 1},
                                                       {"NumeroRate", 12},    {"DiffGGRata1DaDecorr", 30},
                                                       {"IntervalloMesiTraRate", 1}, {"MeseEscluso1", 8},
                                                       {"TipoEsclusione1", 1}, {"GiornoPosticipo1", 10},
                                                       {"IvaSuPrimaRata", 1}};
        for (const auto &[campo, valore] : valori) t.fieldByName(campo).setInteger(valore);
        t.post();
    }
    // Built after the inner block, so the record has been posted and the Table object that wrote
    // it is gone.
    bpx::ArchivioPagamenti pagamenti(cartella.path());
    const bpx::Date documento = bpx::Date::fromYmd(2024, 3, 14);
    for (auto _ : state) {
        // The term is looked up on every iteration, so beside BM_Piano12Rate this adds the cost of
        // Cerca and of building CalcoloRate each time; code 12 must be present, as the record
        // above ensures.
        const auto termine = pagamenti.Cerca(12);
        const bpx::CalcoloRate calcolo(*termine, bpx::Chiamante::GenerazioneScadenze);
        bpx::PianoRate piano = bpx::CalcolaPianoRate(calcolo, documento, bpx::Date(), bpx::Importo(2200, 2),
                                                         bpx::Importo(12200, 2));
        benchmark::DoNotOptimize(piano);
    }
    state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_Piano12RateDaPagament);

// Number of invoices added to the demo installation; both generation benchmarks require the
// analysis or generation to handle exactly this many.
constexpr int kFattureDaGenerare = 1000;

// The demo installation with 1,000 more invoices on the line FT1, dated 2025 and without schedules; the
// schedules as they were before any run are kept aside to be put back between the runs.
struct InstallazioneGenerazione {
    // Root of all the installation's files; as the first member it is destroyed last.
    bpx::test::TempDir radice;
    bpx::demo::PercorsiDemo percorsi;
    // Folder holding the saved SCADCLI.DB, taken after the invoices were added and before any
    // generation.
    std::string copiaScadenze;

    InstallazioneGenerazione() {
        const std::string home = radice.file("inst");
        bpx::demo::CreaInstallazioneDemo(home);
        percorsi = bpx::demo::Percorsi(home);
        bpx::firebird::Database db;
        db.setDatabaseName(percorsi.archivio);
        db.connect();
        bpx::firebird::Transaction tr(db);
        bpx::firebird::Query testata(db, tr), riga(db, tr);
        testata.setSql("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, TIPODOCUMENTO, "
                       "PAGAMENTO, CODICEBANCA, BANCA, CODICEBANCAABI, CODICESPORTELLOCAB, SPESEBANCARIE, "
                       "TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, TOTNETTODAPAGARE, REGISTRATO) VALUES (:ID, "
                       "'FT1', :DATA, :NUMERO, :CLIENTE, 'FTV', :PAGAMENTO, 3, 'Banca', '05428', '11101', 0, "
                       ":IMPONIBILE, :IVA, :TOTALE, :TOTALE, '0')");
        riga.setSql("INSERT INTO RIGHE (ID, CODICEFATTURA, NRIGA, IMPORTO, CODIVA) VALUES (:ID, :FATTURA, 1, :IMPORTO, 22)");
        // Invoice i gets ID B<i> and a 2025 date with month 1 + i % 12 and day 1 + i % 28, so the
        // day never passes 28 and every date is valid; for i = 13 that is 14 February. The taxable
        // amount is 100 + i with VAT at 22 percent: i = 0 gives 100, 22 and 122.
        for (int i = 0; i < kFattureDaGenerare; ++i) {
            const double imponibile = 100 + i;
            const std::string id = "B" + std::to_string(i);
            testata.setParam("ID", id);
            testata.setParam("DATA", bpx::Date::fromYmd(2025, 1 + i % 12, 1 + i % 28));
            testata.setParam("NUMERO", std::to_string(i + 1));
            // Customer 1 pays collection charges on a 3-instalment bills term; customer 5 pays by transfer.
            testata.setParam("CLIENTE", std::string(i % 2 ? "5" : "1"));
            // Even i goes to customer 1 with payment 4 and odd i to customer 5 with payment 2,
            // which splits the 1,000 invoices 500 to 500.
            testata.setParam("PAGAMENTO", i % 2 ? 2 : 4);
            testata.setParam("IMPONIBILE", imponibile);
            testata.setParam("IVA", imponibile * 0.22);
            testata.setParam("TOTALE", imponibile * 1.22);
            testata.execSql();
            // Each invoice gets one row, with IDs from 900000 up, carrying the invoice's taxable
            // amount and VAT code 22.
            riga.setParam("ID", static_cast<long long>(900000 + i));
            riga.setParam("FATTURA", id);
            riga.setParam("IMPORTO", imponibile);
            riga.execSql();
        }
        tr.commit();
        db.disconnect();
        // The copy is taken after the inserts are committed, so it holds the installation's
        // schedules and none for the new invoices.
        copiaScadenze = radice.file("scadcli");
        std::filesystem::create_directories(copiaScadenze);
        bpx::tables::Table::copyTable(bpx::joinPath(percorsi.lavoroDir, "SCADCLI"), "SCADCLI.DB", copiaScadenze,
                                      "SCADCLI.DB");
    }

    // The invoices as before a run: no schedules, no bank charges.
    void Ripristina() const {
        // The live SCADCLI.DB is deleted and replaced by the saved copy, which drops every
        // schedule a generation wrote.
        const std::string cartella = bpx::joinPath(percorsi.lavoroDir, "SCADCLI");
        bpx::tables::Table(cartella, "SCADCLI.DB").deleteTable();
        bpx::tables::Table::copyTable(copiaScadenze, "SCADCLI.DB", cartella, "SCADCLI.DB");
        bpx::firebird::Database db;
        db.setDatabaseName(percorsi.archivio);
        db.connect();
        bpx::firebird::Transaction tr(db);
        bpx::firebird::Query q(db, tr);
        // Only the added invoices, whose IDs start with B, get their bank charges put back to 0,
        // since a generation sets them on some of those invoices.
        q.setSql("UPDATE FATTURE SET SPESEBANCARIE = 0 WHERE ID STARTING WITH 'B'");
        q.execSql();
        tr.commit();
        db.disconnect();
    }
};

// Built on the first call and kept until exit, so the 1,000 invoices are inserted once for both
// generation benchmarks, outside their timed loops.
InstallazioneGenerazione &installazioneGenerazione() {
    static InstallazioneGenerazione i;
    return i;
}

// The store and the data module of a call, as the frame makes them for the window.
struct Chiamata {
    std::unique_ptr<bpx::TTabXForm> store;
    std::unique_ptr<bpx::TDataModuleBrinaPX> dataModule;
    // Registers the installation's work, temp and archive folders for the demo user, then connects
    // the archive and throws if that fails, so the data module is made only on a connected store.
    explicit Chiamata(const bpx::demo::PercorsiDemo &p) {
        store = std::make_unique<bpx::TTabXForm>(bpx::TTabXForm::Modo::Database, p.home);
        store->SetUserPerNum(bpx::demo::kUtenteDemo);
        store->Inserisci("SFT", "LavoroDir", "1", "", "", "", "", p.lavoroDir, "");
        store->Inserisci("SFT", "TempDir", "1", "", "", "", "", p.tempDir, "");
        store->Inserisci("SFT", "Archivio", "1", "", "", "", "", p.archivio, "");
        if (!store->ConnettiDatabase1("Archivio")) throw std::runtime_error("archivio non connesso");
        dataModule = std::make_unique<bpx::TDataModuleBrinaPX>(*store);
    }
    // The data module, built from *store, is released before the store.
    ~Chiamata() {
        dataModule.reset();
        store.reset();
    }
};

// A 2025 period on line FT1, which covers every added invoice, since all their dates fall in 2025.
bpx::RichiestaAnalisi anno2025() {
    bpx::RichiestaAnalisi r;
    r.dataIniziale = "01/01/2025";
    r.dataFinale = "31/12/2025";
    r.linea = "FT1";
    return r;
}

void BM_Analisi1000Fatture(benchmark::State &state) {
    InstallazioneGenerazione &inst = installazioneGenerazione();
    // Restored once only: the analysis is repeated on the same data, and each iteration must list
    // all 1,000 invoices or the benchmark reports an error.
    inst.Ripristina();
    Chiamata chiamata(inst.percorsi);
    bpx::GenerazioneScadenze generazione(*chiamata.dataModule, bpx::GenereFatture::Vendite);
    for (auto _ : state) {
        generazione.AnalizzaFatture(anno2025());
        if (generazione.FattureElaborate() != kFattureDaGenerare) state.SkipWithError("fatture non elencate");
    }
    state.SetItemsProcessed(state.iterations() * kFattureDaGenerare);
}
BENCHMARK(BM_Analisi1000Fatture)->Unit(benchmark::kMillisecond);

void BM_Generazione1000Fatture(benchmark::State &state) {
    InstallazioneGenerazione &inst = installazioneGenerazione();
    for (auto _ : state) {
        // Restore and setup run with the timer paused, and the Chiamata block closes while it is
        // still paused, so only AnalizzaFatture and GeneraScadenze are measured.
        state.PauseTiming();
        // Each pass needs invoices without schedules, because the previous generation wrote them.
        inst.Ripristina();
        {
            Chiamata chiamata(inst.percorsi);
            bpx::GenerazioneScadenze generazione(*chiamata.dataModule, bpx::GenereFatture::Vendite);
            state.ResumeTiming();
            generazione.AnalizzaFatture(anno2025());
            const bpx::EsitoGenerazione esito = generazione.GeneraScadenze(false);
            state.PauseTiming();
            if (esito.fattureGenerate != kFattureDaGenerare || !esito.errori.empty())
                state.SkipWithError("generazione incompleta");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFattureDaGenerare);
}
// Two fixed iterations, each paying for a full restore outside the timing.
BENCHMARK(BM_Generazione1000Fatture)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// The benchmark library's standard main, with no setup of its own.
BENCHMARK_MAIN();
