// The export as the host calls it: `bpx call ShowExpMagPXWebFormX` with an automation script opens the
// window, publishes the demo's warehouse to loopback FTP and HTTP servers and calls the loading script;
// the window returns at once and its store and data module go when it is closed.
#include "WebFixture.h"

#include <fstream>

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

} // namespace
} // namespace bpx
