// The demo installation as the library and the host find it: folders and parameters of users 1 and 2, the
// user and company databases, the local tables and their contents, a journal whose entries balance and
// invoices whose instalments add up, and a second build that refuses to touch what is there.
#include "host/demo/DemoInstallazione.h"
#include "host/demo/StruttureTabelle.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/Paths.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "support/DatabaseFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace bpx;
using bpx::test::TempDir;

namespace {

// One installation for the whole suite: building it is the slow part, and the checks only read.
class DemoInstallazione : public ::testing::Test {
protected:
    // Builds the installation once for the suite, in a subfolder of a fresh temporary folder; the
    // returned summary is kept for the summary checks, and every other test reads files and
    // databases from this same home.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        s_home = s_dir->path() + "/installazione";
        s_riepilogo = demo::CreaInstallazioneDemo(s_home);
    }
    // Releases the temporary folder object; s_home and s_riepilogo keep their values after it.
    static void TearDownTestSuite() { s_dir.reset(); }

    // Recomputed from s_home on each call, so every test sees the same paths as the build did.
    static demo::PercorsiDemo percorsi() { return demo::Percorsi(s_home); }

    // Rows of a Firebird query as texts by column.
    static std::vector<std::map<std::string, std::string>> leggi(const std::string &database, const std::string &sql,
                                                                 const std::map<std::string, std::string> &param = {}) {
        // Parameters are set before open, then each row becomes a map from column name to its
        // text; a repeated column name keeps only the last value.
        std::vector<std::map<std::string, std::string>> righe;
        test::withQuery(database, sql, [&](firebird::Query &q) {
            for (const auto &[nome, valore] : param) q.setParam(nome, valore);
            q.open();
            for (; !q.eof(); q.next()) {
                std::map<std::string, std::string> r;
                for (int i = 0; i < q.fieldCount(); ++i) r[q.field(i).name()] = q.field(i).asString();
                righe.push_back(r);
            }
            q.close();
        });
        return righe;
    }

    // Returns "<assente>" instead of throwing when the parameter has no row, so a missing one
    // fails the comparison with a readable value; if several rows match, the first one is used.
    static std::string parametro(unsigned utente, const std::string &nome) {
        const auto righe = leggi(percorsi().userDb,
                                 "SELECT VALORE FROM TABCORVALE WHERE UTENTE = :U AND INTESTAZIONE = :D AND PARAMETRO = :P",
                                 {{"U", std::to_string(utente)}, {"D", demo::kDitta}, {"P", nome}});
        return righe.empty() ? std::string("<assente>") : righe.front().at("VALORE");
    }

    // The folder and file come from the demo's list of local tables; an unknown name throws Error,
    // as DemoPezzi checks. The table comes back already open and owned by the caller.
    static std::unique_ptr<tables::Table> apri(const std::string &nome) {
        const demo::TabellaLocale &t = demo::TabellaLocaleDi(nome);
        auto tabella = std::make_unique<tables::Table>(joinPath(percorsi().lavoroDir, t.cartella), t.file);
        tabella->open();
        return tabella;
    }

    // Shared by all tests of the suite: set in SetUpTestSuite, then only read.
    static std::unique_ptr<TempDir> s_dir;
    static std::string s_home;
    static demo::RiepilogoDemo s_riepilogo;
};

std::unique_ptr<TempDir> DemoInstallazione::s_dir;
std::string DemoInstallazione::s_home;
demo::RiepilogoDemo DemoInstallazione::s_riepilogo;

// Reads numbers written the Italian way: dots are dropped as thousands separators and the comma
// becomes the decimal point, so "1.234,50" becomes "1234.50", which reads as 1234.5. An empty text
// reads as 0. A text with a dot as its decimal point, such as "12.5", would read as 125.
double numero(const std::string &testo) {
    std::string t;
    for (char c : testo)
        if (c != '.') t += (c == ',' ? '.' : c);
    return t.empty() ? 0 : std::stod(t);
}

} // namespace

TEST(DemoPercorsi, FoldersOfTheInstallationAreAbsoluteWithTheirTrailingSlash) {
    // A trailing slash is added where it is missing, and a relative home is made absolute, as the
    // last two checks show.
    const demo::PercorsiDemo p = demo::Percorsi("/opt/brina/");
    EXPECT_EQ(p.home, "/opt/brina/");
    EXPECT_EQ(p.userDb, "/opt/brina/user/user.fdb");
    EXPECT_EQ(p.grafica, "/opt/brina/Grafica/");
    EXPECT_EQ(p.report, "/opt/brina/Report/");
    EXPECT_EQ(p.lavoroDir, "/opt/brina/DEMO/");
    EXPECT_EQ(p.tempDir, "/opt/brina/DEMO/Temp/");
    EXPECT_EQ(p.tempDir2, "/opt/brina/DEMO/Temp2/");
    EXPECT_EQ(p.archivio, "/opt/brina/DEMO/archivio.fdb");
    EXPECT_EQ(demo::Percorsi("/opt/brina").home, "/opt/brina/");
    EXPECT_EQ(demo::Percorsi("relativa").home.front(), '/');
}

TEST_F(DemoInstallazione, FoldersDatabasesAndTheParametersOfEachUser) {
    const demo::PercorsiDemo p = percorsi();
    EXPECT_TRUE(demo::InstallazioneEsiste(s_home));
    for (const std::string &file : {p.userDb, p.archivio, p.grafica + "BRINADOC.ICO", p.grafica + "PCONTI.ICO",
                                    p.report + "LETTRAP.lst", p.report + "STRITAC1.lst"})
        EXPECT_TRUE(fileExists(file)) << file;
    for (const std::string &cartella : {p.report, p.tempDir, p.tempDir2}) EXPECT_TRUE(directoryExists(cartella));
    for (const demo::TabellaLocale &t : demo::TabelleLocali())
        EXPECT_TRUE(tables::Table::exists(joinPath(p.lavoroDir, t.cartella), t.file)) << t.cartella << "/" << t.file;
    EXPECT_TRUE(fileExists(p.lavoroDir + "PNOTA/PNOTAMOV/PNOTAMOV.DB"));
    EXPECT_TRUE(fileExists(p.lavoroDir + "INITAB/DITTE/DITCUST/DITCUST.DB"));

    // Each user of company DEMO reads folders of its own.
    struct Caso {
        unsigned utente;
        std::string nome, temp;
    };
    // The two users share the work folder, but user 1 gets Temp and the second user gets Temp2 for
    // both temporary-folder parameters.
    for (const Caso &c : {Caso{demo::kUtenteDemo, "demo", p.tempDir}, Caso{demo::kUtenteMario, "mario", p.tempDir2}}) {
        SCOPED_TRACE(c.nome);
        const auto utente = leggi(p.userDb, "SELECT NOMEUTENTE, PWDUTENTE, DITTA FROM UTENTI WHERE CODICE = :C",
                                  {{"C", std::to_string(c.utente)}});
        ASSERT_EQ(utente.size(), 1u);
        EXPECT_EQ(utente[0].at("NOMEUTENTE"), c.nome);
        EXPECT_EQ(utente[0].at("PWDUTENTE"), "");
        EXPECT_EQ(utente[0].at("DITTA"), "DEMO");
        EXPECT_EQ(parametro(c.utente, "Directory di lavoro"), p.lavoroDir);
        EXPECT_EQ(parametro(c.utente, "Directory file temporanei"), c.temp);
        EXPECT_EQ(parametro(c.utente, "Directory tabelle temporanee"), c.temp);
        EXPECT_EQ(parametro(c.utente, "Directory bin"), p.home);
        EXPECT_EQ(parametro(c.utente, "Archivio"), p.archivio);
    }

    // The user's parameter text is the image of its parameters.
    const auto righe = leggi(percorsi().userDb, "SELECT CORVALE FROM UTENTI WHERE CODICE = 1");
    ASSERT_EQ(righe.size(), 1u);
    const std::string corvale = righe[0].at("CORVALE");
    // rfind with start 0 only matches at position 0, so this is a prefix test: the text opens with
    // the [DEMO] section and the work folder as its first key.
    EXPECT_EQ(corvale.rfind("[DEMO]\nDirectory di lavoro=" + percorsi().lavoroDir + "\n", 0), 0u) << corvale;
    EXPECT_NE(corvale.find("\nArchivio=" + percorsi().archivio + "\n"), std::string::npos) << corvale;
    EXPECT_EQ(corvale.back(), '\n');
}

TEST_F(DemoInstallazione, ChartOfAccountsHoldsCashAndEveryCaseOfTheDeletionCheck) {
    auto conti = apri("PCONTI");
    struct Caso {
        std::string codice;
        long long tipo;
        std::string descrizione;
    };
    for (const Caso &c : {Caso{"01", 1, "Disponibilità liquide"}, Caso{"01005", 2, "Cassa e valori"},
                          Caso{"01005000023", 3, "Cassa"}, Caso{"05001", 2, "Clienti Italia"},
                          Caso{"14001", 2, "Fornitori Italia"}}) {
        ASSERT_TRUE(conti->findKey({tables::Value{c.codice}})) << c.codice;
        EXPECT_EQ(conti->fieldByName("Tipo").asInteger(), c.tipo) << c.codice;
        EXPECT_EQ(conti->fieldByName("Descrizione").asString(), c.descrizione);
    }
    ASSERT_TRUE(conti->findKey({tables::Value{std::string("05001000001")}}));
    EXPECT_EQ(conti->fieldByName("Mastro").asString(), "05");
    EXPECT_EQ(conti->fieldByName("Conto").asString(), "001");
    EXPECT_EQ(conti->fieldByName("SottoConto").asString(), "000001");
    EXPECT_EQ(conti->fieldByName("Natura").asString(), "PA");

    // The firm allows four customer accounts, one of which the chart does not have.
    auto ditte = apri("DITTE");
    ASSERT_TRUE(ditte->findKey({tables::Value{std::string("1")}}));
    int mancanti = 0;
    for (int n = 1; n <= 5; ++n) {
        const std::string mastro = ditte->fieldByName("MastroClienti" + std::to_string(n)).asString();
        if (!mastro.empty() && !conti->findKey({tables::Value{mastro}})) ++mancanti;
    }
    EXPECT_EQ(mancanti, 1);

    // Customers without account, with an account without journal lines, with journal lines.
    const auto clienti = leggi(percorsi().archivio, "SELECT CODICE, CONTO FROM CLIENTI ORDER BY CODICE");
    ASSERT_GE(clienti.size(), 10u);
    auto movimenti = apri("PNOTAMOV");
    // With the Conto index, setRange on a single account limits the journal lines to that account;
    // cancelRange clears the range before the next customer.
    movimenti->setIndexName("Conto");
    int senzaConto = 0, senzaMovimenti = 0, conMovimenti = 0;
    for (const auto &c : clienti) {
        const std::string conto = c.at("CONTO");
        if (conto.empty()) {
            ++senzaConto;
            continue;
        }
        ASSERT_TRUE(conti->findKey({tables::Value{conto}})) << conto;
        movimenti->setRange({tables::Value{conto}}, {tables::Value{conto}});
        (movimenti->isEmpty() ? senzaMovimenti : conMovimenti) += 1;
        movimenti->cancelRange();
    }
    EXPECT_GE(senzaConto, 1);
    EXPECT_GE(senzaMovimenti, 1);
    EXPECT_GE(conMovimenti, 1);
}

TEST_F(DemoInstallazione, JournalEntriesBalanceAndPostedInvoicesPointAtThem) {
    auto pnota = apri("PNOTA");
    auto righe = apri("PNOTAMOV");
    // Indexed by entry code, so the range below selects the lines of one journal entry.
    righe->setIndexFieldNames({"CodiceRegistrazione"});
    ASSERT_GE(pnota->recordCount(), 5);
    // Entry numbers restart at 1 on each new registration date and grow by one within a day: dates
    // D1, D1, D2 must carry 1, 2, 1. This relies on the journal being walked with the rows of each
    // date next to each other; the first row is compared with a default-built Date.
    Date giorno;
    long long atteso = 0;
    for (pnota->first(); !pnota->eof(); pnota->next()) {
        const Date data = pnota->fieldByName("DataRegistrazione").asDate();
        atteso = data == giorno ? atteso + 1 : 1;
        giorno = data;
        EXPECT_EQ(pnota->fieldByName("NRegistrazione").asInteger(), atteso);
        const double codice = pnota->fieldByName("CodiceInterno").asFloat();
        righe->setRange({tables::Value{codice}}, {tables::Value{codice}});
        ASSERT_GE(righe->recordCount(), 2) << codice;
        double saldo = 0;
        for (righe->first(); !righe->eof(); righe->next()) {
            // VAT lines count their tax and the other lines count their total; "D" lines add and
            // all others subtract, so a balanced entry sums to zero within 0.001.
            const bool iva = righe->fieldByName("CodiceIva").asInteger() != 0;
            const double importo = righe->fieldByName(iva ? "Imposta" : "ImportoTotale").asFloat();
            saldo += righe->fieldByName("DareAvere").asString() == "D" ? importo : -importo;
        }
        EXPECT_NEAR(saldo, 0, 0.001) << "registrazione " << codice;
    }
    // The company's counter of journal codes starts where the journal ends.
    firebird::Database db;
    db.setDatabaseName(percorsi().archivio);
    db.connect();
    // With a step of 0 the generator is read without being advanced, and its value must equal the
    // number of journal entries.
    EXPECT_EQ(db.generatorValue("PNOTACODICEINTERNO", 0), pnota->recordCount());

    // Posted invoices point at their entries; the others wait for the batch posting.
    const auto fatture = leggi(percorsi().archivio,
                               "SELECT ID, REGISTRATO, IDPNOTA, TOTALEDOCUMENTO FROM FATTURE ORDER BY DATADOCUMENTO");
    // Switching the index to CodiceInterno lets findKey look up an entry by the invoice's IDPNOTA,
    // after numero has turned that text into a number.
    pnota->setIndexName("CodiceInterno");
    int registrate = 0, daRegistrare = 0;
    for (const auto &f : fatture) {
        if (f.at("REGISTRATO") == "1") {
            ++registrate;
            ASSERT_TRUE(pnota->findKey({tables::Value{numero(f.at("IDPNOTA"))}})) << f.at("ID");
            EXPECT_NEAR(pnota->fieldByName("Importo").asFloat(), numero(f.at("TOTALEDOCUMENTO")), 0.001);
        } else {
            ++daRegistrare;
            EXPECT_EQ(f.at("IDPNOTA"), "");
        }
    }
    EXPECT_GE(registrate, 1);
    EXPECT_GE(daRegistrare, 10);
}

TEST_F(DemoInstallazione, InstalmentsAddUpToTheAmountToBePaid) {
    struct Caso {
        std::string fatture, persona, scadenze;
    };
    // The same check runs for customer invoices and their instalments and for supplier invoices
    // and theirs; only the table and column names change.
    for (const Caso &c : {Caso{"FATTURE", "CODICECLIENTE", "SCADCLI"}, Caso{"FATTURECAR", "CODICEFORNITORE", "SCADFOR"}}) {
        SCOPED_TRACE(c.fatture);
        const auto fatture = leggi(percorsi().archivio, "SELECT DATADOCUMENTO, NDOCUMENTO, " + c.persona +
                                                            " AS PERSONA, TOTNETTODAPAGARE FROM " + c.fatture);
        auto scadenze = apri(c.scadenze);
        int conRate = 0, senzaRate = 0;
        for (const auto &f : fatture) {
            // The instalment key is document date, document number and customer or supplier code;
            // the date is read in the Italian form and dereferenced as it comes.
            const std::vector<tables::Value> chiave = {tables::Value{*Date::parseItalian(f.at("DATADOCUMENTO"))},
                                                       tables::Value{f.at("NDOCUMENTO")}, tables::Value{f.at("PERSONA")}};
            scadenze->setRange(chiave, chiave);
            if (scadenze->isEmpty()) {
                ++senzaRate;
                continue;
            }
            ++conRate;
            double totale = 0;
            for (scadenze->first(); !scadenze->eof(); scadenze->next())
                totale += scadenze->fieldByName("ImportoRata").asFloat();
            // Half a cent of tolerance for the sum of the rounded instalment amounts.
            EXPECT_NEAR(totale, numero(f.at("TOTNETTODAPAGARE")), 0.005) << f.at("NDOCUMENTO");
        }
        EXPECT_GE(conRate, 10);
        EXPECT_GE(senzaRate, 1);   // left for the due-date generation
    }
}

TEST_F(DemoInstallazione, CompanyDatabaseTextsExportsAndSummary) {
    const auto righe = leggi(percorsi().archivio, "SELECT RAGSOC FROM CLIENTI WHERE CODICE = '2'");
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].at("RAGSOC"), std::string("Bar dell") + kAcuteAccentUtf8 + "Angolo di Bianchi Luca");

    // The host finds the lookup exports by identifier.
    const auto chiamate =
        leggi(percorsi().archivio, "SELECT ID, STATUS, NOMEDLL, NOMEFUNZIONE FROM CHIAMATEESTERNE ORDER BY ID");
    std::map<std::string, std::string> funzioni;
    for (const auto &r : chiamate) {
        EXPECT_EQ(r.at("STATUS"), "1");
        EXPECT_EQ(r.at("NOMEDLL"), "libBrinaPX.so");
        funzioni[r.at("ID")] = r.at("NOMEFUNZIONE");
    }
    // The map is keyed by ID, so this counts distinct identifiers: 13 exports.
    EXPECT_EQ(funzioni.size(), 13u);
    EXPECT_EQ(funzioni["1"], "RicercaFornitoE");
    EXPECT_EQ(funzioni["10"], "NormPContiE");
    EXPECT_EQ(funzioni["27"], "VerificaDelPContiE");
    EXPECT_EQ(funzioni["29"], "DecodificaCampoCausaleE");

    // The summary counts the rows written.
    EXPECT_EQ(s_riepilogo.righeDi("UTENTI"), 2);
    EXPECT_GT(s_riepilogo.righeDi("PCONTI.DB"), 50);
    EXPECT_GT(s_riepilogo.righeDi("FATTURE"), 20);
    // An unknown table name gives -1 instead of a count.
    EXPECT_EQ(s_riepilogo.righeDi("NESSUNA"), -1);
    EXPECT_NE(s_riepilogo.testo().find(percorsi().home), std::string::npos);
}

TEST_F(DemoInstallazione, SecondBuildRefusesAndChangesNothing) {
    // Modification time and size are taken before the attempt, so the checks after it show that
    // nothing was written.
    const auto prima = std::filesystem::last_write_time(percorsi().userDb);
    const auto dimensione = std::filesystem::file_size(percorsi().lavoroDir + "PCONTI/PCONTI.DB");
    try {
        demo::CreaInstallazioneDemo(s_home);
        // Reached only if the second build returns without throwing.
        FAIL() << "una seconda installazione è stata accettata";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("esiste già"), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::filesystem::last_write_time(percorsi().userDb), prima);
    EXPECT_EQ(std::filesystem::file_size(percorsi().lavoroDir + "PCONTI/PCONTI.DB"), dimensione);
}

TEST(DemoPezzi, EmptyTablesOfTheSameLayoutForFixtures) {
    TempDir dir;
    // SoloStruttura makes the table layouts and indexes without any rows.
    demo::CreaTabelleLocali(dir.path() + "/ditta/", demo::Contenuto::SoloStruttura);
    tables::Table conti(dir.path() + "/ditta/PCONTI", "PCONTI.DB");
    conti.open();
    EXPECT_TRUE(conti.isEmpty());
    EXPECT_TRUE(conti.hasField("SaldoAperturaAvere"));
    conti.setIndexName("TipoDes");
    EXPECT_EQ(conti.indexFields(), (std::vector<std::string>{"Tipo", "Descrizione"}));
    // Creating a table whose files are already there throws.
    EXPECT_THROW(demo::CreaTabellaVuota(dir.path() + "/ditta/", "PCONTI"), Error);
    EXPECT_THROW(demo::TabellaLocaleDi("NONESISTE"), Error);
}

TEST(DemoPezzi, FailedBuildLeavesNothingBehind) {
    TempDir dir;
    // A file where the pictures' folder should be: the build stops after making the other folders, and
    // removes them again; what was there before stays.
    const std::string home = dir.path() + "/";
    { std::FILE *f = std::fopen((home + "Grafica").c_str(), "w"); std::fclose(f); }
    EXPECT_THROW(demo::CreaInstallazioneDemo(home), Error);
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "Grafica"));
    for (const char *cartella : {"user", "DEMO", "Report"})
        EXPECT_FALSE(std::filesystem::exists(home + cartella)) << cartella;
    EXPECT_FALSE(demo::InstallazioneEsiste(home));
    // An empty home is refused as well.
    EXPECT_THROW(demo::CreaInstallazioneDemo(""), Error);
}
