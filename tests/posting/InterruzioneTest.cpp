// A batch run killed at any write — as by a power cut or kill -9 — and run again: the journal, the
// invoices' write-back and the bills' flags end exactly as after a run never interrupted. So every entry
// is whole and balanced, no invoice is posted twice, none is lost, and the numbers are not behind the
// journal. The run is bpx post over two invoices, posted in one group: one with three bills (two
// entries, three flags, the write-back) and a plain one; every write of the posting is a kill point, the
// writes before it (start, analysis) one in ten. The points are shared out among a few test cases so that each stays short; BPX_UCCIDI_TUTTE=1
// kills at every write of the whole process.
#include "settings/SettingsFixture.h"
#include "support/TestSupport.h"

#include "common/Paths.h"
#include "platform/tables/Table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace bpx::test {
namespace {

namespace fs = std::filesystem;

constexpr int kParti = 4;
// Invoices 5 and 6 of the demo's series FT1: two invoices in one group.
constexpr const char *kDal = "07/02/2024";
constexpr const char *kAl = "15/02/2024";

std::string Bpx() { return q(buildDir() + "/bpx"); }

std::string Preload() { return std::string("LD_PRELOAD=") + q(BPX_UCCIDI_ALLA_SCRITTURA_LIB) + " "; }

std::string Post(const std::string &casa, const std::string &dal, const std::string &al) {
    return Bpx() + " post --home " + q(casa) + " --series FT1 --from " + dal + " --to " + al + " --mode 0";
}

long Scritture(const std::string &comando, const std::string &file) {
    const Esito e = esegui(Preload() + "BPX_CONTA_SCRITTURE=" + q(file) + " " + comando);
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    long n = 0;
    std::ifstream(file) >> n;
    return n;
}

// What the posting leaves: journal headers and lines, the invoices' marks, the bills' flags, the note.
std::string Stato(const std::string &casa) {
    std::ostringstream s;
    const std::string lavoro = casa + "/DEMO/";
    {
        tables::Table t(lavoro + "PNOTA", "PNOTA.DB");
        t.setIndexName("CodiceInterno");
        t.open();
        for (; !t.eof(); t.next())
            s << "PNOTA " << t.fieldByName("CodiceInterno").asString() << " " << t.fieldByName("DataRegistrazione").asString()
              << " n." << t.fieldByName("NRegistrazione").asString() << " c." << t.fieldByName("Causale").asString() << " "
              << t.fieldByName("NDocumento").asString() << " " << t.fieldByName("Importo").asString() << "\n";
    }
    {
        tables::Table t(lavoro + "PNOTA/PNOTAMOV", "PNOTAMOV.DB");
        t.open();
        for (; !t.eof(); t.next()) {
            s << "RIGA";
            for (const char *campo : {"CodiceRegistrazione", "NRiga", "Conto", "DareAvere", "Imponibile", "CodiceIva",
                                      "Imposta", "ImportoTotale", "DescrizioneSupplementare"})
                s << " " << t.fieldByName(campo).asString();
            s << "\n";
        }
    }
    {
        tables::Table t(lavoro + "SCADCLI", "SCADCLI.DB");
        t.open();
        for (; !t.eof(); t.next())
            s << "RATA " << t.fieldByName("CodiceInterno").asString() << " " << t.fieldByName("Contabilizzato").asString()
              << "\n";
    }
    for (const auto &r : Righe(lavoro + "archivio.fdb", "SELECT ID, REGISTRATO, IDPNOTA FROM FATTURE ORDER BY ID"))
        s << "FATTURA " << r[0] << " " << r[1] << " " << r[2] << "\n";
    const std::string nota = lavoro + "PNOTA/ContabInCorso";
    s << "NOTA " << (fileExists(nota) ? fs::file_size(nota) : 0) << "\n";
    return s.str();
}

// Each entry of the journal has lines and balances (VAT lines count their tax); each line has its entry.
void Quadratura(const std::string &casa) {
    std::map<long long, double> saldi;
    {
        tables::Table t(casa + "/DEMO/PNOTA", "PNOTA.DB");
        t.open();
        for (; !t.eof(); t.next()) saldi[std::llround(t.fieldByName("CodiceInterno").asFloat())];
    }
    std::map<long long, int> righe;
    tables::Table t(casa + "/DEMO/PNOTA/PNOTAMOV", "PNOTAMOV.DB");
    t.open();
    for (; !t.eof(); t.next()) {
        const long long codice = std::llround(t.fieldByName("CodiceRegistrazione").asFloat());
        ASSERT_TRUE(saldi.count(codice)) << "riga senza testata: " << codice;
        ++righe[codice];
        const double importo = t.fieldByName(t.fieldByName("CodiceIva").asInteger() != 0 ? "Imposta" : "ImportoTotale").asFloat();
        const std::string lato = t.fieldByName("DareAvere").asString();
        saldi[codice] += lato == "D" ? importo : lato == "A" ? -importo : 0;
    }
    for (const auto &[codice, saldo] : saldi) {
        EXPECT_GT(righe[codice], 0) << "registrazione " << codice << " senza righe";
        EXPECT_NEAR(saldo, 0, 1e-6) << "registrazione " << codice << " squadrata";
    }
}

class Interruzione : public ::testing::TestWithParam<int> {
protected:
    // One company per test case, in a folder of its own (its parameters name that folder, so a copy goes
    // back to the same place).
    void SetUp() override {
        casa = m_dir.path() + "/casa";
        originale = m_dir.path() + "/originale";
        ASSERT_EQ(runCommand(Bpx() + " init " + q(casa) + " >/dev/null 2>&1"), 0);
        fs::copy(casa, originale, fs::copy_options::recursive);
    }
    void Ripristina() {
        fs::remove_all(casa);
        fs::copy(originale, casa, fs::copy_options::recursive);
    }

    TempDir m_dir;
    std::string casa, originale;
};

TEST_P(Interruzione, UccisaAOgniScritturaERieseguitaFiniscePulita) {
    const std::string conteggio = m_dir.path() + "/scritture";
    // Writes of the start and of an analysis that finds nothing, then of the whole posting.
    // (The days before the first invoice of the series: a range that ran backwards would be refused.)
    const long prima = Scritture(Post(casa, "01/02/2024", "06/02/2024"), conteggio);
    Ripristina();
    const long tutte = Scritture(Post(casa, kDal, kAl), conteggio);
    ASSERT_GT(tutte, prima);
    const std::string riferimento = Stato(casa);
    ASSERT_NE(riferimento.find("FATTURA 5 1 "), std::string::npos) << riferimento;
    ASSERT_NE(riferimento.find("FATTURA 6 1 "), std::string::npos) << riferimento;
    ASSERT_NE(riferimento.find("RATA"), std::string::npos);
    Quadratura(casa);

    const bool ogni = std::getenv("BPX_UCCIDI_TUTTE") != nullptr;
    int uccise = 0;
    for (long punto = 1 + GetParam(); punto <= tutte; punto += kParti) {
        if (!ogni && punto < prima - 5 && ((punto - 1) / kParti) % 10 != 0) continue;
        SCOPED_TRACE("uccisa alla scrittura " + std::to_string(punto) + " di " + std::to_string(tutte));
        Ripristina();
        const Esito uccisa =
            esegui(Preload() + "BPX_UCCIDI_ALLA_SCRITTURA=" + std::to_string(punto) + " " + Post(casa, kDal, kAl));
        if (uccisa.stato == 0) continue;   // fewer writes this time: it ended before the point
        ++uccise;
        const Esito dopo = esegui(Post(casa, kDal, kAl));
        ASSERT_EQ(dopo.stato, 0) << dopo.out << dopo.err;
        EXPECT_EQ(Stato(casa), riferimento);
        Quadratura(casa);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(uccise, (tutte - prima) / kParti / 2);
}

INSTANTIATE_TEST_SUITE_P(Parte, Interruzione, ::testing::Range(0, kParti));

} // namespace
} // namespace bpx::test
