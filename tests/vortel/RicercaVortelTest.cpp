// The search window over a small table of banks in a company database, driven by scripts, and the
// loading of libVortel.so by the schedule editor's side.
#include "instalments/RicercaVortel.h"
#include "settings/SettingsFixture.h"
#include "vortel/ErroreRichiesta.h"
#include "vortel/QMTRicercheForm.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace bpx::test {
namespace {

// Each test starts from the settings fixture's company database with four banks added. The two
// environment variables set here last for the whole process, so TearDown must unset them.
class VortelRicercaTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        m_inst.Utente(1, "MARIO", "", "DEMO");
        m_inst.Parametro("1", "DEMO", "Archivio", m_inst.archivio(), 1);
        setenv("BRINAPX_HOME", m_inst.programDir().c_str(), 1);
        setenv("BPX_UI_TIMEOUT", "3", 1);
        // Bank 2 is the only one with NSBANCA 0, so the request's filter COALESCE(NSBANCA,0)>0
        // leaves it out; bank 4, with 2, stays in.
        const struct {
            int codice;
            const char *descrizione, *conto, *abi, *cab;
            int nsBanca;
        } banche[] = {
            {1, "Banca Alfa", "1801001", "01005", "03200", 1},
            {2, "Banca Beta (non nostra)", "1801002", "02008", "01600", 0},
            {3, "Cassa Gamma", "1801003", "06230", "12700", 1},
            {4, "Banca Delta", "1801004", "03069", "09400", 2},
        };
        for (const auto &b : banche) {
            Esegui(m_inst.archivio(),
                   "INSERT INTO BANCHE (CODICE, DESCRIZIONE, DESCRIZIONEESTESA, CONTO, CODICEBANCAABI, "
                   "CODICESPORTELLOCAB, NSBANCA) VALUES (:C, :D, :D, :CONTO, :ABI, :CAB, :NS)",
                   [&](firebird::Query &q) {
                       q.setParam("C", b.codice);
                       // The same :D value fills both DESCRIZIONE and DESCRIZIONEESTESA, the
                       // column that the searches by Descr. Est. look in.
                       q.setParam("D", std::string(b.descrizione));
                       q.setParam("CONTO", std::string(b.conto));
                       q.setParam("ABI", std::string(b.abi));
                       q.setParam("CAB", std::string(b.cab));
                       q.setParam("NS", b.nsBanca);
                   });
        }
    }
    void TearDown() override {
        SettingsTest::TearDown();
        unsetenv("BRINAPX_HOME");
        unsetenv("BPX_UI_TIMEOUT");
    }

    Installazione m_inst;
};

// Each case gives the code in the box, the script that drives the window, the result expected (1
// with a code returned, 2 with none) and the code expected.
TEST_F(VortelRicercaTest, LaFinestraGuidataDalloScriptRestituisceIlCodiceScelto) {
    const struct {
        const char *posizione;
        const char *script;
        int risultato;
        const char *codice;
    } casi[] = {
        // opened on the bank of the box
        {"3", "window Ricerca in BANCHE\nclick ButtonRitorna\n", 1, "3"},
        // an empty box or a code the filter leaves out: the first of our banks
        {"", "window Ricerca in BANCHE\nclick &Ritorna\n", 1, "1"},
        {"2", "window Ricerca in BANCHE\nclick ButtonRitorna\n", 1, "1"},
        {"1", "window Ricerca in BANCHE\ngrid GridRicerca 3\nclick ButtonRitorna\n", 1, "4"},
        {"1",
         "window Ricerca in BANCHE\nchoose ComboCampoRicerca Descr. Est.\ntype EditRicerca gamma\n"
         "click ButtonRitorna\n",
         1, "3"},
        {"1", "window Ricerca in BANCHE\nchoose ComboCampoRicerca Cod. Banca ABI\ntype EditRicerca 0306\n"
              "key GridRicerca Enter\n",
         1, "4"},
        // the bank that is not ours cannot be found
        {"1", "window Ricerca in BANCHE\nchoose ComboCampoRicerca Descr. Est.\ntype EditRicerca Beta\n"
              "click ButtonRitorna\n",
         2, ""},
        {"3", "window Ricerca in BANCHE\nclick Ch&iudi\n", 2, ""},
        {"3", "window Ricerca in BANCHE\nclose\n", 2, ""},
    };
    // Traces: the filtered grid holds banks 1, 3 and 4, so its third row gives 4; box 2 is
    // filtered out, so the window falls back to bank 1; the ABI text 0306 matches only 03069, bank
    // 4; Beta is filtered out, so nothing is found.
    for (const auto &c : casi) {
        RisposteBox &box = Box(c.script);
        const vortel::EsitoRicerca esito = vortel::RicercaQMT(1, nullptr, RichiestaRicercaBanche(c.posizione));
        EXPECT_EQ(esito.risultato, c.risultato) << c.script;
        EXPECT_EQ(esito.codice, c.codice) << c.script;
        box.Verifica();
        EXPECT_TRUE(box.Mostrato("[window] Ricerca in BANCHE"));
    }
}

TEST_F(VortelRicercaTest, NomiCheLArchivioNonHaSonoRifiutatiPrimaDiAprireLaFinestra) {
    const struct {
        std::string da, a, messaggio;
    } casi[] = {
        {"BANCHE", "BANCHE_X", "La tabella BANCHE_X non esiste nell'archivio"},
        {"<Nome>CONTO<", "<Nome>CONTO; DROP TABLE BANCHE<",
         "Il campo CONTO; DROP TABLE BANCHE non esiste nella tabella BANCHE"},
        {"<CampoFiltro>CODICE<", "<CampoFiltro>NSBANCA2<", "Il campo NSBANCA2 non esiste nella tabella BANCHE"},
    };
    for (const auto &c : casi) {
        // BANCHE is replaced everywhere in the request, including the filter's FROM BANCHE.
        std::string richiesta = RichiestaRicercaBanche("1");
        // The search restarts past the inserted text, so a replacement that contains the searched
        // text is not found again; BANCHE to BANCHE_X would otherwise loop forever.
        for (auto p = richiesta.find(c.da); p != std::string::npos; p = richiesta.find(c.da, p + c.a.size()))
            richiesta.replace(p, c.da.size(), c.a);
        EXPECT_EQ(messageOf([&] { vortel::RicercaQMT(1, nullptr, richiesta); }), c.messaggio);
    }
    // Still four rows: the name holding DROP TABLE was refused before any statement ran with it.
    EXPECT_EQ(Righe(m_inst.archivio(), "SELECT COUNT(*) FROM BANCHE"), (std::vector<std::vector<std::string>>{{"4"}}));
}

TEST_F(VortelRicercaTest, SenzaSchermoNeScriptLaRicercaFallisceSubito) {
    // With automation stopped and no script, nothing can drive the window, so the search must fail
    // with this message instead of opening it.
    ui::Automation::stop();
    EXPECT_EQ(messageOf([] { vortel::RicercaQMT(1, nullptr, RichiestaRicercaBanche("1")); }),
              "Nessuno schermo per la finestra di ricerca e nessuno script che la guidi (BPX_UI_SCRIPT)");
    Box("");
}

TEST_F(VortelRicercaTest, LaLibreriaCaricataPerNomeSenzaLibreriaOFunzioneNonFaNulla) {
    const std::string casi[] = {
        m_inst.file("libVortel.so"),          // not there
        buildDir() + "/libBrinaPX.so",        // a library without the export
    };
    for (const std::string &libreria : casi) {
        // Both cases return an empty code, and the empty transcript shows that no box was raised
        // for either.
        EXPECT_EQ(CercaConVortel(1, nullptr, RichiestaRicercaBanche("1"), libreria), "") << libreria;
    }
    EXPECT_TRUE(box().trascrizione().empty());
}

TEST_F(VortelRicercaTest, UnErroreDellaLibreriaDaIlMessaggioDelProdotto) {
    RisposteBox &box = Box("answer OK Errore nell'accesso alla DLL Vortel\n");
    // This library answers with an error; the scripted box must show the product's own message,
    // and the call still returns an empty code.
    EXPECT_EQ(CercaConVortel(1, nullptr, "<QMTForm>", buildDir() + "/libVortel.so"), "");
    box.Verifica();
    EXPECT_TRUE(box.Mostrato("[error] Errore nell'accesso alla DLL Vortel"));
}

} // namespace
} // namespace bpx::test
