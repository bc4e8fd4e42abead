// The host's instalment queries run through the call frame in-process over a demo installation, as the
// exports run them: stored rows renumbered 1, 2, 3 in table order, the number forms of dates and amounts,
// the host's buffer sizes (an amount that would not fit is refused, never cut), the empty schedule; and
// the four exports once through `bpx call`, as the host loads them.
#include "boundary/Frame.h"
#include "boundary/InterrogazioniScadenze.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "instalments/DocumentoScadenze.h"
#include "platform/tables/Table.h"
#include "support/DatabaseFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace bpx;
using namespace bpx::boundary;

namespace {

struct RataMemorizzata {
    int numero;
    const char *scadenza;
    double importo;
};

class InterrogazioniScadenze : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new test::TempDir();
        s_home = s_dir->path() + "/inst";
        setenv("BRINAPX_HOME", s_home.c_str(), 1);
        demo::CreaInstallazioneDemo(s_home);
        documento("FATTURE", "CODICECLIENTE", "Q1", "FT1", "Q/1", "SCADCLI",
                  {{2, "15/04/2024", 33.34}, {5, "15/05/2024", 1234.5}, {9, "15/06/2024", 33.333}});
        documento("FATTURE", "CODICECLIENTE", "Q2", "FT1", "Q/2", "SCADCLI",
                  {{1, "15/04/2024", 12345678901.23}, {2, "15/05/2024", 1234567890.12}});
        documento("FATTURE", "CODICECLIENTE", "Q3", "FT1", "Q/3", "SCADCLI", {});
        // An order is read from the customers' order schedules, not the invoices' ones.
        documento("ORDC", "CODICECLIENTE", "Q4", "ORDC", "Q/4", "SCADCLIO", {{1, "30/04/2024", 100}, {2, "31/05/2024", 100}});
        documento("FATTURE", "CODICECLIENTE", "Q5", "FT1", "Q/4", "SCADCLI", {{1, "30/04/2024", 7}});
    }
    static void TearDownTestSuite() {
        unsetenv("BRINAPX_HOME");
        delete s_dir;
        s_dir = nullptr;
    }

    // A document of customer 1 dated 15/03/2024 with its stored instalments.
    static void documento(const char *tabella, const char *colonnaPersona, const std::string &id, const char *linea,
                          const std::string &numero, const char *scadenze, const std::vector<RataMemorizzata> &rate) {
        const demo::PercorsiDemo p = demo::Percorsi(s_home);
        test::withQuery(p.archivio,
                        std::string("INSERT INTO ") + tabella + " (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, " +
                            colonnaPersona + ") VALUES (:ID, :LINEA, '2024-03-15', :NUMERO, '1')",
                        [&](firebird::Query &q) {
                            q.setParam("ID", id);
                            q.setParam("LINEA", std::string(linea));
                            q.setParam("NUMERO", numero);
                            q.execSql();
                        });
        tables::Table t(joinPath(p.lavoroDir, scadenze), std::string(scadenze) + ".DB");
        t.open();
        for (const RataMemorizzata &r : rate) {
            t.append();
            t.fieldByName("DataDocumento").setDate(Date::fromYmd(2024, 3, 15));
            t.fieldByName("NumeroDocumento").setString(numero);
            t.fieldByName("CodicePersona").setString("1");
            t.fieldByName("NumeroRata").setInteger(r.numero);
            t.fieldByName("DataScadenza").setDate(*Date::parseItalian(r.scadenza));
            t.fieldByName("ImportoRata").setFloat(r.importo);
            t.post();
        }
    }

    static test::TempDir *s_dir;
    static std::string s_home;
};

test::TempDir *InterrogazioniScadenze::s_dir = nullptr;
std::string InterrogazioniScadenze::s_home;

// The host's buffer, preset as the host presets it, with a guard after its size.
struct BufferHost {
    BufferHost(std::size_t size, const char *preset) : size(size) {
        std::memset(bytes, '#', sizeof bytes);
        std::memcpy(bytes, preset, std::strlen(preset) + 1);
    }
    std::string testo() const { return std::string(bytes); }
    bool guardiaIntatta() const {
        for (std::size_t i = size; i < sizeof bytes; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
    std::size_t size;
    char bytes[64];
};

struct Risposta {
    int risultato;
    std::string testo;
};

Risposta data(const char *id, const char *linea, int rata) {
    BufferHost b(11, "01/01/1900");
    const int r = RiceviDataScadenza(demo::kUtenteDemo, id, linea, rata, b.bytes);
    EXPECT_TRUE(b.guardiaIntatta()) << id << " " << rata;
    return {r, b.testo()};
}

Risposta importo(const char *id, const char *linea, int rata) {
    BufferHost b(14, "0");
    const int r = RiceviImportoScadenza(demo::kUtenteDemo, id, linea, rata, b.bytes);
    EXPECT_TRUE(b.guardiaIntatta()) << id << " " << rata;
    return {r, b.testo()};
}

Risposta totale(const char *id, const char *linea) {
    BufferHost b(14, "0");
    const int r = RiceviImportoTotScadenze(demo::kUtenteDemo, id, linea, b.bytes);
    EXPECT_TRUE(b.guardiaIntatta()) << id;
    return {r, b.testo()};
}

} // namespace

TEST_F(InterrogazioniScadenze, AnswersOverTheStoredRowsNumberedInTableOrder) {
    // Stored as instalments 2, 5 and 9: the host sees 1, 2 and 3.
    EXPECT_EQ(RiceviNumeroRate(demo::kUtenteDemo, "Q1", "FT1"), 3);
    EXPECT_EQ(UltimoErrore(), "");
    struct Caso {
        const char *id, *linea;
        int rata;
        int risultatoData;
        const char *data;
        int risultatoImporto;
        const char *importo;
    };
    const Caso casi[] = {
        {"Q1", "FT1", 1, 10, "15/04/2024", 5, "33,34"},
        {"Q1", "FT1", 2, 10, "15/05/2024", 6, "1234,5"},
        {"Q1", "FT1", 3, 10, "15/06/2024", 6, "33,333"},
        {"Q1", "FT1", 4, 0, "", 0, ""},     // no such instalment: empty text
        {"Q1", "FT1", 0, 0, "", 0, ""},
        {"Q1", "FT1", -1, 0, "", 0, ""},
        // 14 characters do not fit the host's 14-character buffer: refused, not cut into another number.
        {"Q2", "FT1", 1, 10, "15/04/2024", 0, ""},
        {"Q2", "FT1", 2, 10, "15/05/2024", 13, "1234567890,12"},
        // The line decides the kind: the order's schedule, not the invoice with the same date and number.
        {"Q4", "ORDC", 2, 10, "31/05/2024", 3, "100"},
        {"Q5", "FT1", 1, 10, "30/04/2024", 1, "7"},
        {"NONCE", "FT1", 1, 0, "", 0, ""},
    };
    for (const Caso &c : casi) {
        const Risposta d = data(c.id, c.linea, c.rata);
        EXPECT_EQ(d.risultato, c.risultatoData) << c.id << " " << c.rata;
        EXPECT_EQ(d.testo, c.data) << c.id << " " << c.rata;
        const Risposta i = importo(c.id, c.linea, c.rata);
        EXPECT_EQ(i.risultato, c.risultatoImporto) << c.id << " " << c.rata;
        EXPECT_EQ(i.testo, c.importo) << c.id << " " << c.rata;
        EXPECT_EQ(UltimoErrore(), "");
    }
}

TEST_F(InterrogazioniScadenze, CountsAndTotals) {
    struct Caso {
        const char *id, *linea;
        int numero;
        int risultato;
        const char *totale;
    };
    const Caso casi[] = {
        {"Q1", "FT1", 3, 8, "1301,173"},
        {"Q2", "FT1", 2, 0, ""},          // 13580246791,35 does not fit
        {"Q3", "FT1", 0, 1, "0"},         // no instalments
        {"Q4", "ORDC", 2, 3, "200"},
        {"Q5", "FT1", 1, 1, "7"},
        {"NONCE", "FT1", 0, 1, "0"},      // no such document: the empty schedule
        {"", "", 0, 1, "0"},
    };
    for (const Caso &c : casi) {
        EXPECT_EQ(RiceviNumeroRate(demo::kUtenteDemo, c.id, c.linea), c.numero) << c.id;
        const Risposta t = totale(c.id, c.linea);
        EXPECT_EQ(t.risultato, c.risultato) << c.id;
        EXPECT_EQ(t.testo, c.totale) << c.id;
    }
    // Null texts from a host are read as empty ones.
    EXPECT_EQ(RiceviNumeroRate(demo::kUtenteDemo, nullptr, nullptr), 0);
    EXPECT_EQ(UltimoErrore(), "");
}

TEST_F(InterrogazioniScadenze, TheDemoInvoicesAnswerWithTheirOwnSchedule) {
    // The first invoices with a stored schedule: the instalments add up to the amount to be paid.
    std::vector<std::pair<std::string, double>> fatture;
    test::withQuery(demo::Percorsi(s_home).archivio,
                    "SELECT ID, TOTNETTODAPAGARE FROM FATTURE WHERE LINEA = 'FT1' AND ID NOT STARTING WITH 'Q'",
                    [&](firebird::Query &q) {
                        q.open();
                        for (; !q.eof(); q.next()) fatture.push_back({q.field(0).asString(), q.field(1).asFloat()});
                        q.close();
                    });
    ASSERT_FALSE(fatture.empty());
    int conRate = 0;
    for (const auto &[id, daPagare] : fatture) {
        if (conRate == 5) break;
        const int n = RiceviNumeroRate(demo::kUtenteDemo, id.c_str(), "FT1");
        if (n == 0) continue;
        ++conRate;
        const Risposta t = totale(id.c_str(), "FT1");
        EXPECT_EQ(t.testo, formatFloat(daPagare)) << id;
        EXPECT_EQ(data(id.c_str(), "FT1", n).risultato, 10) << id;
    }
    EXPECT_GT(conRate, 0);
}

// An ID longer than the column (20) or a line longer than its column (15) cannot name a document: the
// four queries answer as for an unknown document, with no error for the host. Lengths are counted in
// characters, not in the bytes of UTF-8; blanks at the end count as well.
TEST_F(InterrogazioniScadenze, TextsLongerThanTheirColumnsNameNoDocument) {
    const std::string id21 = "Q1" + std::string(19, 'X');
    const std::string linea16 = "FT1" + std::string(13, 'X');
    const std::string accentate(20, '\xE8');   // 20 characters, 40 bytes once in UTF-8
    const struct {
        std::string id, linea;
    } casi[] = {
        {id21, "FT1"},
        {"Q1", linea16},
        {id21, linea16},
        {std::string(20, 'X'), "FT1"},             // fits, and is no document
        {"Q1", "FT1" + std::string(12, 'X')},     // fits, and is no line: a sales invoice, as for any line name
        {accentate, "FT1"},
        {std::string(300, '9'), std::string(300, 'L')},
    };
    for (const auto &c : casi) {
        const char *id = c.id.c_str(), *linea = c.linea.c_str();
        const bool lineaCheNonEsiste = c.linea.size() == 15;
        EXPECT_EQ(RiceviNumeroRate(demo::kUtenteDemo, id, linea), lineaCheNonEsiste ? 3 : 0) << c.id << " " << c.linea;
        EXPECT_EQ(UltimoErrore(), "") << c.id << " " << c.linea;
        if (lineaCheNonEsiste) continue;
        const Risposta d = data(id, linea, 1), i = importo(id, linea, 1), t = totale(id, linea);
        EXPECT_EQ(d.risultato, 0);
        EXPECT_EQ(d.testo, "");
        EXPECT_EQ(i.risultato, 0);
        EXPECT_EQ(i.testo, "");
        EXPECT_EQ(t.risultato, 1);
        EXPECT_EQ(t.testo, "0");
        EXPECT_EQ(UltimoErrore(), "") << c.id << " " << c.linea;
    }
    // Through the host as well: no English text of the engine, no error.
    std::string out, err;
    EXPECT_EQ(test::runCommand(test::buildDir() + "/bpx call --home '" + s_home + "' RiceviImportoTotScadenzeE 1 " +
                                   id21 + " FT1 buf:0",
                               &out, &err),
              0)
        << err;
    EXPECT_EQ(out, "result=1\nbuffer=0\n") << err;
}

TEST_F(InterrogazioniScadenze, TheExportsThroughBpxCall) {
    struct Caso {
        std::string argomenti, attesa;
    };
    const Caso casi[] = {
        {"RiceviNumeroRateE 1 Q1 FT1", "result=3\n"},
        {"RiceviDataScadenzaE 1 Q1 FT1 2 buf:01/01/1900", "result=10\nbuffer=15/05/2024\n"},
        {"RiceviImportoScadenzaE 1 Q1 FT1 1 buf:0", "result=5\nbuffer=33,34\n"},
        {"RiceviImportoScadenzaE 1 Q2 FT1 1 buf:0", "result=0\nbuffer=\n"},
        {"RiceviImportoTotScadenzeE 1 Q4 ORDC buf:0", "result=3\nbuffer=200\n"},
    };
    for (const Caso &c : casi) {
        std::string out, err;
        const int uscita =
            test::runCommand(test::buildDir() + "/bpx call --home '" + s_home + "' " + c.argomenti, &out, &err);
        EXPECT_EQ(uscita, 0) << c.argomenti << "\n" << err;
        EXPECT_EQ(out, c.attesa) << c.argomenti << "\n" << err;
    }
}

TEST(TestiScadenze, NumberFormsOfTheAnswers) {
    std::vector<RigaScadenza> righe(3);
    righe[0] = {1, Date::fromYmd(2024, 4, 15), 33.34};
    righe[1] = {2, Date(), 1220.5};       // a row without due date
    righe[2] = {3, Date::fromYmd(2024, 6, 15), 33333};
    EXPECT_EQ(TestoDataScadenza(righe, 1), "15/04/2024");
    EXPECT_EQ(TestoDataScadenza(righe, 2), "");
    EXPECT_EQ(TestoImportoScadenza(righe, 2), "1220,5");
    EXPECT_EQ(TestoImportoScadenza(righe, 3), "33333");
    EXPECT_EQ(TestoImportoTotale(righe), "34586,84");
    // Float noise of a computed amount does not show.
    righe = {{1, Date(), 100.0 - 2 * 33.33}, {2, Date(), 33.33}, {3, Date(), 33.33}};
    EXPECT_EQ(TestoImportoScadenza(righe, 1), "33,34");
    EXPECT_EQ(TestoImportoTotale(righe), "100");
    EXPECT_EQ(TestoImportoTotale({}), "0");
}
