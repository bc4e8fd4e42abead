// The export as the host calls it: `bpx call ShowExpMagPXWebFormX` with an automation script opens the
// window, publishes the demo's warehouse to loopback FTP and HTTP servers and calls the loading script;
// the window returns at once and its store and data module go when it is closed.
#include "WebFixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bpx {
namespace {

using test::ServerProva;
using test::WebFixture;

class EsportazioneWebTest : public WebFixture {};

TEST_F(EsportazioneWebTest, BpxCallPubblicaIlMagazzinoDellaDemo) {
    ServerProva ftp({"ftp", cartellaSito, "demo"}, "demo-ftp");
    ServerProva http({"http", logHttp});
    ASSERT_GT(ftp.porta(), 0);
    ASSERT_GT(http.porta(), 0);
    // The demo's settings, with the ports of this run's servers.
    ASSERT_TRUE(store->SettaValoreTabX("PORTAFTP", std::to_string(ftp.porta()), true));
    ASSERT_TRUE(store->SettaValoreTabX("PORTAHTTP", std::to_string(http.porta()), true));
    store->IBTransaction1().commit();

    const std::string script = sito.file("pubblica.ui");
    std::ofstream(script) << "window Export OnLine Magazzino - Ditta: DEMO\n"
                             "click Verifica configurazioni FTP\n"
                             "answer OK Impostazioni valide!\n"
                             "click Pubblica dati magazzino\n"
                             "answer OK Pubblicazione terminata\n"
                             "close\n";
    const test::Esito e = test::esegui("env -u BPX_UI_SCRIPT '" + test::buildDir() + "/bpx' call --home " +
                                       test::q(percorsi.home) + " ShowExpMagPXWebFormX 1 0 --ui " + test::q(script));
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.out, "result=0\n") << e.err;
    EXPECT_NE(e.err.find("[window] Export OnLine Magazzino - Ditta: DEMO"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("[info] Pubblicazione terminata"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find("demo-ftp"), std::string::npos) << e.err;

    const std::string inviato = test::contenutoFile(joinPath(cartellaSito, "catalogo/ANAMAG.CSV"));
    EXPECT_EQ(inviato, test::contenutoFile(joinPath(percorsi.tempDir, "ANAMAG.CSV")));
    EXPECT_NE(inviato.find("TR-0150|Trapano avvitatore 18V con due batterie|\r\n"), std::string::npos) << inviato;
    const auto richieste = test::righeFile(logHttp);
    ASSERT_EQ(richieste.size(), 1u);
    EXPECT_NE(richieste[0].find("\"path\": \"/catalogo/carica.php?file=ANAMAG.CSV\""), std::string::npos)
        << richieste[0];
}

// bpx pubblica, the nightly publication as a timer runs it: the same window through its export, driven
// by the command's own script, with the user's settings; the summary one fact per line, the window's
// log on standard error, the password nowhere. Without a site the publication fails with status 1.
TEST_F(EsportazioneWebTest, BpxPubblicaPubblicaERiassume) {
    ServerProva ftp({"ftp", cartellaSito, "demo"}, "demo-ftp");
    ServerProva http({"http", logHttp});
    ASSERT_GT(ftp.porta(), 0);
    ASSERT_GT(http.porta(), 0);
    // A port where nobody listens any more: the connection is refused.
    int portaChiusa = 0;
    {
        ServerProva chiuso({"silent"});
        portaChiusa = chiuso.porta();
    }
    struct Caso {
        int portaFtp;
        int stato;
        std::vector<std::string> righe;   // lines of standard output, in this order
    };
    const std::string script = "Script di caricamento http://127.0.0.1:" + std::to_string(http.porta()) +
                               "/catalogo/carica.php?file=ANAMAG.CSV: risposta ricevuta";
    const Caso casi[] = {
        {ftp.porta(), 0,
         {"Pubblicazione del magazzino della ditta DEMO (utente 1)", "Articoli nell'archivio della ditta: 25",
          "File ANAMAG.CSV scritto: 18 articoli", "File inviato: ANAMAG.CSV", script, "Pubblicazione terminata"}},
        // No site: the connection fails, nothing is sent, no closing box comes.
        {portaChiusa, 1, {"File ANAMAG.CSV scritto: 18 articoli", "File non inviato", "Connessione al sito non riuscita",
          "Pubblicazione non riuscita: "}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.portaFtp);
        ASSERT_TRUE(store->SettaValoreTabX("PORTAFTP", std::to_string(c.portaFtp), true));
        ASSERT_TRUE(store->SettaValoreTabX("PORTAHTTP", std::to_string(http.porta()), true));
        store->IBTransaction1().commit();
        std::filesystem::remove(joinPath(cartellaSito, "catalogo/ANAMAG.CSV"));
        // The steps wait for the closing box only briefly: the window keeps them alive while it works.
        const test::Esito e = test::esegui("env -u BPX_UI_SCRIPT BPX_UI_TIMEOUT=3 '" + test::buildDir() +
                                           "/bpx' pubblica --home " + test::q(percorsi.home));
        EXPECT_EQ(e.stato, c.stato) << e.out << e.err;
        size_t dove = 0;
        for (const std::string &riga : c.righe) {
            dove = e.out.find(riga, dove);
            ASSERT_NE(dove, std::string::npos) << riga << "\n" << e.out;
        }
        EXPECT_NE(e.err.find("[window] Export OnLine Magazzino - Ditta: DEMO"), std::string::npos) << e.err;
        EXPECT_EQ(e.out.find("demo-ftp"), std::string::npos) << e.out;
        EXPECT_EQ(e.err.find("demo-ftp"), std::string::npos) << e.err;
        EXPECT_EQ(fileExists(joinPath(cartellaSito, "catalogo/ANAMAG.CSV")), c.stato == 0);
    }
    EXPECT_NE(test::contenutoFile(joinPath(percorsi.tempDir, "ANAMAG.CSV")).find("TR-0150|"), std::string::npos);
    const auto richieste = test::righeFile(logHttp);
    ASSERT_EQ(richieste.size(), 1u);
}

} // namespace
} // namespace bpx
