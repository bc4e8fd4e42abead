// The batch posting window as the host opens it: `bpx call` of the exports in a process of their own over
// the demo installation, the window driven by a script (open, analyse, close), then what it left behind:
// the list of invoices, the window's handle in the host's log, its position and, for purchases, the
// user's settings.
#include "PostingFixture.h"

#include "posting/ListaFatture.h"

#include <fstream>

namespace bpx::test {
namespace {

class FinestraContabilizzaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_cartella = new TempDir();
        s_percorsi = new demo::PercorsiDemo(demo::Percorsi(s_cartella->path() + "/inst"));
        demo::CreaInstallazioneDemo(s_percorsi->home);
    }
    static void TearDownTestSuite() {
        delete s_percorsi;
        delete s_cartella;
    }

    Esito Chiama(const std::string &argomenti, const std::string &copione) {
        const std::string percorso = m_dir.file("copione" + std::to_string(++m_copioni) + ".txt");
        std::ofstream(percorso) << copione;
        return esegui("BPX_UI_TIMEOUT=20 " + buildDir() + "/bpx call --home " + q(s_percorsi->home) + " " + argomenti +
                      " --ui " + q(percorso));
    }

    static std::vector<std::vector<std::string>> Archivio(const std::string &sql) {
        return Righe(s_percorsi->archivio, sql);
    }

    // Number, status of the list's records in its order.
    static std::vector<std::pair<std::string, std::string>> Lista(bool acquisti) {
        tables::Table t(joinPath(s_percorsi->tempDir, lista_fatture::Cartella(acquisti)), lista_fatture::NomeFile(acquisti));
        t.open();
        std::vector<std::pair<std::string, std::string>> righe;
        for (; !t.eof(); t.next())
            righe.emplace_back(t.fieldByName(lista_fatture::kNDocumento).asString(),
                               t.fieldByName(lista_fatture::kStatus).asString());
        return righe;
    }

    static TempDir *s_cartella;
    static demo::PercorsiDemo *s_percorsi;
    TempDir m_dir;
    int m_copioni = 0;
};

TempDir *FinestraContabilizzaTest::s_cartella = nullptr;
demo::PercorsiDemo *FinestraContabilizzaTest::s_percorsi = nullptr;

TEST_F(FinestraContabilizzaTest, VenditeAnalizzaEChiudi) {
    const auto attese = Archivio("SELECT COUNT(*) FROM FATTURE WHERE LINEA = 'FT1' AND REGISTRATO = '0' "
                                 "AND DATADOCUMENTO BETWEEN '2024-01-01' AND '2024-03-31'");
    ASSERT_EQ(attese.size(), 1u);
    ASSERT_NE(attese[0][0], "0") << "la demo non ha fatture del trimestre";

    const Esito e = Chiama("ShowContabilizzaFattureFormX 1 7",
                           "window Contabilizza fatture - Ditta: DEMO\n"
                           "click ButtonHelp\n"
                           "answer OK TipoPagamentoRiba=SI\n"
                           "type EditDataIniziale 01/01/2024\n"
                           "type EditDataFInale 31/03/2024\n"
                           "click &Analizza fatture\n"
                           "answer OK Analisi terminata\n"
                           "close\n");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_NE(e.err.find("[window] Contabilizza fatture - Ditta: DEMO"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("[info] La contabilizzazione degli effetti coinvolge solo le scadenze con tipo pagamento "
                         "contenente"),
              std::string::npos)
        << e.err;

    // Every unposted invoice of the quarter is listed, the series was the user's last one.
    EXPECT_EQ(std::to_string(Lista(false).size()), attese[0][0]);
    // The host finds the window by its identifier; the window's place is kept for the next time.
    EXPECT_EQ(Righe(s_percorsi->userDb, "SELECT COUNT(*) FROM BRINALOGFUNZ WHERE IDFINESTRA = '7'")[0][0], "1");
    EXPECT_EQ(Archivio("SELECT COUNT(*) FROM STOPOS1 WHERE CODICEPROGETTO = 503 AND CODICESITUAZIONE = 1 "
                       "AND CODICEUTENTE = 1")[0][0],
              "1");
}

TEST_F(FinestraContabilizzaTest, AcquistiRicordaIlTipoDiContabilizzazione) {
    const Esito e = Chiama("ShowContabilizzaFTCarFormX 1 8",
                           "window Contabilizza fatture di carico - Ditta: DEMO\n"
                           "choose EditTipoContabilizzazione Solo Fatture car.\n"
                           "check CheckEscludiControlloTotaleRate on\n"
                           "type EditDataIniziale 01/01/2024\n"
                           "type EditDataFInale 31/12/2024\n"
                           "click &Analizza fatture car.\n"
                           "answer OK Analisi terminata\n"
                           "close\n");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_FALSE(Lista(true).empty());
    EXPECT_EQ(Archivio("SELECT TESTO FROM TABX WHERE NOME = 'ContFtTipoContabilizzazione' AND UTENTE = '1'"),
              (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(Archivio("SELECT TESTO FROM TABX WHERE NOME = 'ContFtEscludiControlloTotaleRate' AND UTENTE = '1'"),
              (std::vector<std::vector<std::string>>{{"1"}}));

    // The next opening starts from them: the check box is ticked and enabled.
    const Esito again = Chiama("ShowContabilizzaFTCarFormX 1 8",
                               "window Contabilizza fatture di carico - Ditta: DEMO\n"
                               "check CheckEscludiControlloTotaleRate off\n"
                               "choose EditTipoContabilizzazione Solo Effetti\n"
                               "close\n");
    ASSERT_EQ(again.stato, 0) << again.out << again.err;
    EXPECT_EQ(Archivio("SELECT TESTO FROM TABX WHERE NOME = 'ContFtEscludiControlloTotaleRate' AND UTENTE = '1'"),
              (std::vector<std::vector<std::string>>{{"0"}}));
}

// One invoice, modal: its date and number fill the filters, which cannot be changed.
TEST_F(FinestraContabilizzaTest, UnaFattura) {
    const auto fattura = Archivio("SELECT FIRST 1 ID, NDOCUMENTO FROM FATTURE WHERE LINEA = 'FT1' AND REGISTRATO = '0' "
                                  "ORDER BY DATADOCUMENTO, NDOCUMENTO");
    ASSERT_EQ(fattura.size(), 1u);
    const Esito e = Chiama("ShowContabilizzaFatturaFormX 1 0 " + q(fattura[0][0]),
                           "window Contabilizza fatture - Ditta: DEMO\n"
                           "click &Analizza fatture\n"
                           "answer OK Analisi terminata\n"
                           "type EditNumIniziale 999\n"
                           "close\n");
    EXPECT_NE(e.err.find("il campo EditNumIniziale è di sola lettura"), std::string::npos) << e.err;
    const auto lista = Lista(false);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].first, fattura[0][1]);
}

} // namespace
} // namespace bpx::test
