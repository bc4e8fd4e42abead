// Batch posting: the analysis of N sales invoices, and N sales invoices of one series (eight journal lines each: customer, reason-code
// remainder, two row accounts, bank charges, transport, two VAT rates) posted by the run the batch
// window uses, beside the floor — a bare loop doing the same Firebird reads, the same instalment and
// journal-number reads, the same journal inserts and the same UPDATE, committed in the same groups as the
// run (kFattureGruppoContabilizzazione invoices or kDurataGruppoContabilizzazione, whichever comes first).
// items_per_second is invoices per second; cpu_ms_per_invoice the processor time of the whole process
// (the embedded Firebird engine's threads included) per invoice. Each iteration starts from a copy of the
// same company.
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "host/demo/StruttureTabelle.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableTransaction.h"
#include "platform/ui/Automation.h"
#include "posting/AnalisiFatture.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/EsecuzioneContabilizzazione.h"
#include "posting/ImpostazioniDitta.h"
#include "posting/ListaFatture.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace bpx;
namespace fs = std::filesystem;

// Measures the posting run, the invoice analysis and a hand-written floor over companies built by
// Ditta, one per invoice count. DittaDi caches them, so the 1,000 and 10,000 sizes are each built
// once and shared by all three benchmarks. Every iteration copies that company into a fresh folder
// through Copia, which also opens the store, data module and invoice list, so a pass never sees an
// earlier pass's writes. Setup and teardown run with the timer paused. The timed part is bracketed
// by ProcessoreMs, and Contatori turns the summed processor time into a per-invoice figure.
constexpr int kAnno = 2024;

// One company with n invoices to post and their list, built once per size and copied per iteration.
class Ditta {
public:
    // The model is built in its own folder: user database, a structure-only archive and local
    // tables. The journal and schedule tables are then emptied so the company starts with no
    // entries, and only after that are invoices, their schedules and the list added.
    explicit Ditta(int n) {
        home = m_cartella.path() + "/modello";
        demo::CreaDatabaseUtenti(home);
        const demo::PercorsiDemo p = demo::Percorsi(home);
        demo::CreaArchivioDitta(p.archivio, demo::Contenuto::SoloStruttura);
        demo::CreaTabelleLocali(p.lavoroDir);
        for (const char *nome : {"PNOTA", "PNOTAMOV", "SCADCLI", "SCADFOR"}) {
            const demo::TabellaLocale &t = demo::TabellaLocaleDi(nome);
            tables::Table(joinPath(p.lavoroDir, t.cartella), t.file).emptyTable();
        }
        Fatture(p.archivio, n);
        Scadenze(p.lavoroDir, n);
        Lista(p.tempDir, n);
    }

    // Root of the model, which Copia copies whole.
    std::string home;

private:
    static void Fatture(const std::string &archivio, int n) {
        firebird::Database db;
        db.setDatabaseName(archivio);
        db.connect();
        firebird::Transaction tr(db);
        firebird::Query q(db, tr);
        q.setSql("INSERT INTO CLIENTI (CODICE, DESCRIZIONESINTETICA, CONTO) VALUES ('1', 'Cliente', '05001000001')");
        q.execSql();
        q.setSql("INSERT INTO LINEE (NOME, TIPO, OBBLIGOMOVMAG) VALUES ('FT1', 'FT', '0')");
        q.execSql();
        // Document type FTV, whose CAUSALECONTABILE 1 and CAUSALEGIROCASSAEFFETTI 20 are the
        // values Lista writes as Causale1 and Causale2.
        q.setSql("INSERT INTO TIPIDOC (TIPODOCUMENTO, CAUSALECONTABILE, FATTURANOTACREDITO, CAUSALEGIROCASSAEFFETTI, "
                 "SPESEBANCARIECONTO, SPESEBANCARIEDA, SPESETRASPORTOCONTO, SPESETRASPORTODA) "
                 "VALUES ('FTV', 1, 'F', 20, '25010000002', 'A', '25010000001', 'A')");
        q.execSql();
        // Every invoice carries the same figures, and they add up. Goods of 1000 plus charges of 2
        // and 10 give the 1012 taxable, split 812 and 200. Taxes of 178.64 and 20 make 198.64, and
        // 1012 plus 198.64 is the 1210.64 total.
        q.setSql("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, TIPODOCUMENTO, PAGAMENTO, "
                 "TOTALEMERCE, SPESEBANCARIE, SPESETRASPORTO, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, "
                 "TOTNETTODAPAGARE, IMPONIBILE1, CODIVA1, IMPOSTA1, IMPONIBILE2, CODIVA2, IMPOSTA2, REGISTRATO, "
                 "SCARICATO) VALUES (:ID, 'FT1', :DATA, :NUMERO, '1', 'FTV', 1, 1000, 2, 10, 1012, 198.64, 1210.64, "
                 "1210.64, 812, 22, 178.64, 200, 10, 20, '0', '1')");
        firebird::Query r(db, tr);
        r.setSql("INSERT INTO RIGHE (ID, CODICEFATTURA, NRIGA, IMPORTO, CONTO) VALUES (:ID, :FATTURA, :NRIGA, :IMPORTO, "
                 ":CONTO)");
        // Row IDs run on across all invoices, from 1 to 3n.
        long long idRiga = 0;
        // Invoice i has ID B<i>, number i and the date 1 January 2024 plus (i - 1) % 360 days.
        // From invoice 361 on the dates repeat while the numbers stay unique: invoice 362 is dated
        // 2 January, like invoice 2.
        for (int i = 1; i <= n; ++i) {
            const std::string id = "B" + std::to_string(i);
            q.setParam("ID", id);
            q.setParam("DATA", Date::fromYmd(kAnno, 1, 1).addDays((i - 1) % 360));
            q.setParam("NUMERO", std::to_string(i));
            q.execSql();
            // Three rows per invoice, summing to the 1000 of goods; the third has a null account,
            // so the floor's row query, which keeps only non-empty CONTO, skips it.
            const std::pair<const char *, double> righe[] = {{"25001000003", 300}, {"25001000004", 200}, {"", 500}};
            int nriga = 0;
            for (const auto &[conto, importo] : righe) {
                r.setParam("ID", ++idRiga);
                r.setParam("FATTURA", id);
                r.setParam("NRIGA", static_cast<long long>(++nriga));
                r.setParam("IMPORTO", importo);
                if (*conto) r.setParam("CONTO", std::string(conto)); else r.setParamNull("CONTO");
                r.execSql();
            }
        }
        tr.commit();
        db.disconnect();
    }

    // One instalment per invoice, paid directly (no bill), for the whole amount.
    static void Scadenze(const std::string &lavoroDir, int n) {
        tables::Table t(joinPath(lavoroDir, "SCADCLI"), "SCADCLI.DB");
        t.open();
        for (int i = 1; i <= n; ++i) {
            // Same date formula as Fatture, so each schedule matches its invoice on date, number
            // and customer 1; ImportoRata is the whole 1210.64 due.
            const Date data = Date::fromYmd(kAnno, 1, 1).addDays((i - 1) % 360);
            t.append();
            t.fieldByName("DataDocumento").setDate(data);
            t.fieldByName("NumeroDocumento").setString(std::to_string(i));
            t.fieldByName("CodicePersona").setString("1");
            t.fieldByName("NumeroRata").setInteger(1);
            t.fieldByName("DataScadenza").setDate(data);
            t.fieldByName("ImportoRata").setFloat(1210.64);
            t.fieldByName("TipoPagamento").setInteger(1);
            // Setting CodiceInterno to i gives every schedule a distinct value.
            t.fieldByName("CodiceInterno").setFloat(i);
            t.fieldByName("Raggruppato").setInteger(0);
            t.fieldByName("Contabilizzato").setInteger(0);
            t.post();
        }
    }

    static void Lista(const std::string &tempDir, int n) {
        tables::Table t(joinPath(tempDir, lista_fatture::Cartella(false)), lista_fatture::NomeFile(false));
        makeDirectories(t.directory());
        t.createTable(lista_fatture::Struttura(false));
        t.open();
        // One list row per invoice, with the same date, number, type and customer as in FATTURE.
        for (int i = 1; i <= n; ++i) {
            t.append();
            t.fieldByName(lista_fatture::kDataDocumento).setDate(Date::fromYmd(kAnno, 1, 1).addDays((i - 1) % 360));
            t.fieldByName(lista_fatture::kNDocumento).setString(std::to_string(i));
            t.fieldByName(lista_fatture::kTipoDocumento).setString("FTV");
            t.fieldByName(lista_fatture::kCodicePersona).setString("1");
            t.fieldByName(lista_fatture::kCausale1).setInteger(1);
            t.fieldByName(lista_fatture::kCausale2).setInteger(20);
            t.post();
        }
    }

    // Constructed before the constructor body that builds the model inside it, and removed
    // together with the Ditta.
    test::TempDir m_cartella;
};

// Processor time of the process, in milliseconds.
double ProcessoreMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // For example, 2 s and 500,000,000 ns give 2500 ms.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Rate and processor time of n invoices per iteration.
void Contatori(benchmark::State &state, int n, double processoreMs) {
    state.SetItemsProcessed(state.iterations() * n);
    // With one iteration of 1,000 invoices and 5,000 ms of processor time, this gives 5 ms per
    // invoice.
    state.counters["cpu_ms_per_invoice"] = processoreMs / static_cast<double>(state.iterations() * n);
}

const Ditta &DittaDi(int n) {
    // Kept until exit and keyed by invoice count; the returned reference stays valid as the map
    // grows, because each Ditta lives behind its own unique_ptr.
    static std::map<int, std::unique_ptr<Ditta>> ditte;
    auto &d = ditte[n];
    if (!d) d = std::make_unique<Ditta>(n);
    return *d;
}

// A copy of the company with the call's store and data module, as the window has them.
struct Copia {
    explicit Copia(const Ditta &ditta) {
        home = m_cartella.path() + "/ditta";
        // The whole model tree is copied into this Copia's own folder, so the iteration's writes
        // land only in the copy.
        fs::copy(ditta.home, home, fs::copy_options::recursive);
        const demo::PercorsiDemo p = demo::Percorsi(home);
        lavoroDir = p.lavoroDir;
        store.emplace(TTabXForm::Modo::Database, home + "/");
        store->SetUserPerNum(demo::kUtenteDemo);
        store->Inserisci("SFT", "LavoroDir", "1", "", "", "", "", p.lavoroDir, "");
        store->Inserisci("SFT", "TempDir", "1", "", "", "", "", p.tempDir, "");
        store->Inserisci("SFT", "Archivio", "1", "", "", "", "", p.archivio, "");
        // Throws if the archive can't be connected; the data module, the account paths and the
        // list are set up only on a connected store.
        if (!store->ConnettiDatabase1("Archivio")) throw Error("archivio non collegato");
        dataModule.emplace(*store);
        ImpostaPercorsiContabili(*dataModule, p.lavoroDir);
        // The list table is bound to the copied list file; BM_Analysis drops it before analysing.
        lista.emplace(joinPath(p.tempDir, lista_fatture::Cartella(false)), lista_fatture::NomeFile(false));
    }
    // Releases in reverse order of construction: list, data module, then store. m_cartella,
    // declared first, is destroyed after all three and takes the copied folder with it.
    ~Copia() {
        lista.reset();
        dataModule.reset();
        store.reset();
    }

    test::TempDir m_cartella;
    std::string home, lavoroDir;
    std::optional<TTabXForm> store;
    std::optional<TDataModuleBrinaPX> dataModule;
    std::optional<tables::Table> lista;
};

void BM_PostingRun(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const Ditta &ditta = DittaDi(n);
    double processore = 0;
    for (auto _ : state) {
        // The loop body starts timed, so the timer is paused at once to keep the copy, the
        // scripted answers and the run's setup out of the measure.
        state.PauseTiming();
        auto copia = std::make_unique<Copia>(ditta);
        // The script answers Yes to the confirmation question and OK to the closing message, so
        // the run's dialogs don't wait for a user; it is stopped after the run, while paused.
        ui::Automation::startFromText("answer Yes Confermare contabilizzazione fatture?\n"
                                      "answer OK Contabilizzazione terminata\n");
        ParametriContabilizzazione p;
        p.Linea = "FT1";
        p.Tipo = TipoContabilizzazione::FattureEdEffetti;
        EsecuzioneContabilizzazione esecuzione(*copia->dataModule, LeggiImpostazioniDitta(copia->lavoroDir), p);
        state.ResumeTiming();
        const double prima = ProcessoreMs();
        const EsitoContabilizzazione esito = esecuzione.ContabilizzaFatture(*copia->lista);
        // Processor time is summed over iterations; with Iterations(1) it is that of the single
        // run.
        processore += ProcessoreMs() - prima;
        state.PauseTiming();
        ui::Automation::stop();
        // The run must finish, register all n invoices with eight journal lines each (8000 for n =
        // 1000) and leave Squadrate empty, or the benchmark reports an error with the run's
        // message.
        if (!esito.Terminata || esito.Registrate != n || esito.Righe != 8LL * n || !esito.Squadrate.empty())
            state.SkipWithError(("run incompleta: " + esito.Errore).c_str());
        // The copy is deleted while paused, then the timer is resumed for the loop's own end.
        copia.reset();
        state.ResumeTiming();
    }
    Contatori(state, n, processore);
}
// One iteration per size, reported in wall-clock time rather than the main thread's processor
// time.
BENCHMARK(BM_PostingRun)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Analysis(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const Ditta &ditta = DittaDi(n);
    double processore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto copia = std::make_unique<Copia>(ditta);
        copia->lista.reset();   // the analysis takes the list itself
        // Only the closing OK is scripted for the analysis.
        ui::Automation::startFromText("answer OK Analisi terminata\n");
        ParametriContabilizzazione p;
        p.Linea = "FT1";
        p.Tipo = TipoContabilizzazione::FattureEdEffetti;
        FiltroFatture filtro;
        // The filter covers all of 2024, where every invoice date falls.
        filtro.DataIniziale = "01/01/2024";
        filtro.DataFinale = "31/12/2024";
        auto analisi = std::make_unique<AnalisiFatture>(*copia->dataModule, false);
        state.ResumeTiming();
        const double prima = ProcessoreMs();
        const bool fatta = analisi->Analizza(p, filtro);
        processore += ProcessoreMs() - prima;
        state.PauseTiming();
        ui::Automation::stop();
        // Passes only if all n invoices are processed and the summary is empty; otherwise the
        // error shows the summary's first 200 characters.
        if (!fatta || analisi->Elaborate() != n || !analisi->Riepilogo().empty())
            state.SkipWithError(("analisi incompleta: " + analisi->Riepilogo().substr(0, 200)).c_str());
        // Reset before the copy, since it was built on the copy's data module.
        analisi.reset();
        copia.reset();
        state.ResumeTiming();
    }
    Contatori(state, n, processore);
}
BENCHMARK(BM_Analysis)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reads and writes with nothing around them, committed in the same groups.
void BM_PostingFloor(benchmark::State &state) {
    using Orologio = std::chrono::steady_clock;
    const int n = static_cast<int>(state.range(0));
    const Ditta &ditta = DittaDi(n);
    double processore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto copia = std::make_unique<Copia>(ditta);
        // The floor uses the store's own Firebird database and transaction.
        TTabXForm &s = *copia->store;
        state.ResumeTiming();
        const double prima = ProcessoreMs();
        {
            firebird::Query fattura(s.IBDatabase1(), s.IBTransaction1()), cliente(s.IBDatabase1(), s.IBTransaction1()),
                righe(s.IBDatabase1(), s.IBTransaction1()), aggiorna(s.IBDatabase1(), s.IBTransaction1());
            fattura.setSql("SELECT * FROM FATTURE WHERE LINEA = :LINEA AND DATADOCUMENTO = :DATADOCUMENTO AND "
                           "NDOCUMENTO = :NDOCUMENTO");
            cliente.setSql("SELECT CONTO, CONTROPARTITAABITUALE FROM CLIENTI WHERE CODICE = :CODICE");
            righe.setSql("SELECT R.CONTO, SUM(R.IMPORTO) AS IMPONIBILE FROM FATTURE A JOIN RIGHE R ON A.ID = "
                         "R.CODICEFATTURA WHERE A.ID = :ID AND R.CONTO IS NOT NULL AND R.CONTO <> '' GROUP BY R.CONTO "
                         "ORDER BY R.CONTO");
            aggiorna.setSql("UPDATE FATTURE SET REGISTRATO = '1', IDPNOTA = :IDPNOTA WHERE ID = :ID");
            // A separate Table on the copied list file; copia->lista supplies only its directory
            // and file name.
            tables::Table lista(copia->lista->directory(), copia->lista->fileName());
            tables::Table testate(joinPath(copia->lavoroDir, "PNOTA"), "PNOTA.DB");
            tables::Table movimenti(joinPath(copia->lavoroDir, "PNOTA/PNOTAMOV"), "PNOTAMOV.DB");
            tables::Table scadenze(joinPath(copia->lavoroDir, "SCADCLI"), "SCADCLI.DB");
            tables::Table perData, perCodice;
            lista.open();
            testate.open();
            movimenti.open();
            scadenze.open();
            // perData keeps the journal's default index and perCodice uses the CodiceInterno
            // index, both opened beside testate.
            perData.openBeside(testate);
            perCodice.setIndexName("CodiceInterno");
            perCodice.openBeside(testate);
            // Both table transactions exist only while a group is open; nelGruppo counts the
            // group's invoices and inizioGruppo records when it opened.
            std::optional<tables::TableTransaction> trTestate, trMovimenti;
            Orologio::time_point inizioGruppo;
            int nelGruppo = 0;
            // Closes the open group: first the two table transactions, then the Firebird
            // transaction with commitRetaining, so the group's UPDATEs are committed with its
            // journal rows and the transaction stays open for the next group. It does nothing when
            // no group is open.
            auto chiudiGruppo = [&] {
                if (!trTestate) return;
                trTestate->commit();
                trMovimenti->commit();
                trTestate.reset();
                trMovimenti.reset();
                s.IBTransaction1().commitRetaining();
            };
            for (lista.first(); !lista.eof(); lista.next()) {
                fattura.setParam("LINEA", "FT1");
                fattura.setParam("DATADOCUMENTO", lista.fieldByName("DataDocumento").asDate());
                fattura.setParam("NDOCUMENTO", lista.fieldByName("NDocumento").asString());
                fattura.open();
                const std::string id = fattura.fieldByName("ID").asString();
                const Date data = fattura.fieldByName("DATADOCUMENTO").asDate();
                const std::string numero = fattura.fieldByName("NDOCUMENTO").asString();
                fattura.close();
                // The customer and row-sum reads are opened and run through only for their cost;
                // their values are not used.
                cliente.setParam("CODICE", "1");
                cliente.open();
                cliente.close();
                righe.setParam("ID", id);
                righe.open();
                while (!righe.eof()) righe.next();
                righe.close();
                // Schedules are found by date, number and customer 1, the key Scadenze gave them,
                // and each instalment amount is read.
                const std::vector<tables::Value> chiave = {tables::Value{data}, tables::Value{numero},
                                                           tables::Value{std::string("1")}};
                scadenze.setRange(chiave, chiave);
                for (; !scadenze.eof(); scadenze.next()) benchmark::DoNotOptimize(scadenze.fieldByName("ImportoRata").asFloat());

                // A group opens at the first invoice after a close, with fresh table transactions,
                // clock and count.
                if (!trTestate) {
                    trTestate.emplace(testate);
                    trMovimenti.emplace(movimenti);
                    inizioGruppo = Orologio::now();
                    nelGruppo = 0;
                }
                // The registration number is one more than the last on the invoice's date, or 1 if
                // there is none: with entries 1 and 2 on that date, the next is 3.
                perData.setRange({tables::Value{data}}, {tables::Value{data}});
                double registrazione = 1;
                if (!perData.isEmpty()) {
                    perData.last();
                    registrazione = perData.fieldByName("NRegistrazione").asFloat() + 1;
                }
                // The internal code is one more than the last in CodiceInterno order, or 1 on an
                // empty journal; it also keys the eight movement lines and the invoice's IDPNOTA.
                double codice = 1;
                if (!perCodice.isEmpty()) {
                    perCodice.last();
                    codice = perCodice.fieldByName("CodiceInterno").asFloat() + 1;
                }
                testate.append();
                testate.fieldByName("DataRegistrazione").setDate(data);
                testate.fieldByName("NRegistrazione").setFloat(registrazione);
                testate.fieldByName("CodiceInterno").setFloat(codice);
                testate.post();
                // Eight lines with a fixed account, side and amount, one for each of the eight
                // lines the run writes per invoice.
                for (int riga = 1; riga <= 8; ++riga) {
                    movimenti.append();
                    movimenti.fieldByName("CodiceRegistrazione").setFloat(codice);
                    movimenti.fieldByName("NRiga").setInteger(riga);
                    movimenti.fieldByName("Conto").setString("25001000001");
                    movimenti.fieldByName("DareAvere").setString("A");
                    movimenti.fieldByName("ImportoTotale").setFloat(100);
                    movimenti.post();
                }
                aggiorna.setParam("IDPNOTA", static_cast<long long>(codice));
                aggiorna.setParam("ID", id);
                aggiorna.execSql();
                // Checked only after each invoice, so a group always holds at least one invoice
                // and the time limit is seen only between invoices.
                if (++nelGruppo >= kFattureGruppoContabilizzazione ||
                    Orologio::now() - inizioGruppo >= kDurataGruppoContabilizzazione)
                    chiudiGruppo();
            }
            // Commits the last, partly filled group; if the loop has just closed one, this does
            // nothing.
            chiudiGruppo();
        }
        // Taken after the inner block, so closing the queries and tables counts in the processor
        // time too.
        processore += ProcessoreMs() - prima;
        state.PauseTiming();
        copia.reset();
        state.ResumeTiming();
    }
    Contatori(state, n, processore);
}
BENCHMARK(BM_PostingFloor)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    // Qt runs headless unless the caller has already chosen a platform.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bpx::ui::prepareRuntimeFolder();
    QApplication app(argc, argv);
    bpx::ui::ensureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
