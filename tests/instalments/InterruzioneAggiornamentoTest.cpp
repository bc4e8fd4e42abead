// The saving of a schedule killed at any write, as by a power cut or kill -9: the document is left with
// exactly its old schedule or exactly its new one, never part of either, and the rest of the table is
// untouched. The editor runs as the host runs it (bpx call ScadPagamenti driven by a script) on the demo
// invoice of 07/02/2024 with three instalments: one deleted, one added, the schedule saved. Every write
// from a little before the saving to the end of the call is a kill point.
#include "support/TestSupport.h"

#include "common/Paths.h"
#include "platform/tables/Table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bpx::test {
namespace {

namespace fs = std::filesystem;

std::string Preload() { return std::string("LD_PRELOAD=") + q(BPX_UCCIDI_ALLA_SCRITTURA_LIB) + " "; }

// Every row of SCADCLI, in table order.
std::string Scadenze(const std::string &casa) {
    tables::Table t(casa + "/DEMO/SCADCLI", "SCADCLI.DB");
    t.open();
    std::ostringstream s;
    for (; !t.eof(); t.next()) {
        for (const char *campo : {"DataDocumento", "NumeroDocumento", "CodicePersona", "NumeroRata", "TotaleRate",
                                  "DataScadenza", "ImportoRata", "CodiceInterno", "Contabilizzato"})
            s << t.fieldByName(campo).asString() << "|";
        s << "\n";
    }
    return s.str();
}

class InterruzioneAggiornamento : public ::testing::Test {
protected:
    void SetUp() override {
        casa = m_dir.path() + "/casa";
        originale = m_dir.path() + "/originale";
        ASSERT_EQ(runCommand(q(buildDir() + "/bpx") + " init " + q(casa) + " >/dev/null 2>&1"), 0);
        fs::copy(casa, originale, fs::copy_options::recursive);
    }
    void Ripristina() {
        fs::remove_all(casa);
        fs::copy(originale, casa, fs::copy_options::recursive);
    }
    // The editor of invoice 5 driven by the script, ended by the given steps.
    std::string Editor(const std::string &fine) {
        const std::string copione = m_dir.path() + "/copione.ui";
        std::ofstream(copione) << "window Scadenza Pagamenti\n"
                                  "click ButtonElimina\n"
                                  "answer OK Confermare eliminazione record\n"
                                  "click ButtonNuovo\n"
                                  "type DBEditDataScadenza 30/09/2024\n"
                                  "type DBEditImporto 123,45\n"
                               << fine;
        return q(buildDir() + "/bpx") + " call --home " + q(casa) + " ScadPagamenti 1 5 FT1 --ui " + q(copione);
    }
    long Scritture(const std::string &comando) {
        const std::string file = m_dir.path() + "/scritture";
        const Esito e = esegui(Preload() + "BPX_CONTA_SCRITTURE=" + q(file) + " " + comando);
        EXPECT_EQ(e.stato, 0) << e.out << e.err;
        long n = 0;
        std::ifstream(file) >> n;
        return n;
    }

    TempDir m_dir;
    std::string casa, originale;
};

TEST_F(InterruzioneAggiornamento, UccisoAOgniScritturaLasciaLeRateVecchieOQuelleNuove) {
    const std::string salva = "click ButtonChiudiCon\nanswer OK Confermare aggiornamento scadenzario clienti\n";
    const std::string vecchie = Scadenze(casa);
    const long prima = Scritture(Editor("click ButtonChiudiSenza\n"));
    Ripristina();
    const long tutte = Scritture(Editor(salva));
    const std::string nuove = Scadenze(casa);
    ASSERT_NE(nuove, vecchie);
    ASSERT_NE(nuove.find("123,45"), std::string::npos) << nuove;
    ASSERT_GT(tutte, prima);

    int uccise = 0;
    for (long punto = prima > 3 ? prima - 3 : 1; punto <= tutte; ++punto) {
        SCOPED_TRACE("ucciso alla scrittura " + std::to_string(punto) + " di " + std::to_string(tutte));
        Ripristina();
        const Esito e = esegui(Preload() + "BPX_UCCIDI_ALLA_SCRITTURA=" + std::to_string(punto) + " " + Editor(salva));
        if (e.stato == 0) continue;   // fewer writes this time: it ended before the point
        ++uccise;
        const std::string dopo = Scadenze(casa);
        EXPECT_TRUE(dopo == vecchie || dopo == nuove) << dopo;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(uccise, (tutte - prima) / 2);
}

} // namespace
} // namespace bpx::test
