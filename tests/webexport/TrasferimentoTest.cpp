// Real transfers against loopback servers: the whole publication through client 0 and client 1 (file
// uploaded byte for byte, script called once with its headers, the log lines of each client, the
// password never shown), a wrong password, a mask that matches nothing, a refused connection and a
// server that accepts the connection and never answers (the watchdog).
#include "WebFixture.h"

#include "webexport/AraWebForm.h"
#include "webexport/ExpMagPXWebForm.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QtTest/QTest>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace bpx {
namespace {

using test::ServerProva;
using test::WebFixture;

class TrasferimentoTest : public WebFixture {
protected:
    // The lines appear in this order, others may lie between them.
    static bool inOrdine(const std::vector<std::string> &righe, const std::vector<std::string> &attese) {
        auto it = righe.begin();
        for (const auto &a : attese) {
            it = std::find(it, righe.end(), a);
            if (it == righe.end()) return false;
            ++it;
        }
        return true;
    }

    void nessunaPassword() const {
        for (const auto &r : memo) EXPECT_EQ(r.find(kPassword), std::string::npos) << r;
        for (const auto &r : lines) EXPECT_EQ(r.find(kPassword), std::string::npos) << r;
        for (const auto &r : failures) EXPECT_EQ(r.find(kPassword), std::string::npos) << r;
    }

    std::vector<std::string> richiesteHttp() const { return test::righeFile(logHttp); }

    TAraWebForm::Memo log() {
        return [this](const std::string &riga) { memo.push_back(riga); };
    }
};

struct CasoClient {
    int client;
    const char *passivo;              // FTPPASSIVO
    std::vector<std::string> righe;   // in order
    bool intestazioniIndy;
    const char *datiClient1;          // client 1: how the data connection is asked for
};

TEST_F(TrasferimentoTest, PubblicazioneCompletaConIDueClient) {
    const CasoClient casi[] = {
        {0, "",
         {"Creazione file CSV terminata!", "Connessione in corso...", "Connesso", "Connessione effettuata",
          "Trasferimento ANAMAG.CSV", "Trasferimento ANAMAG.CSV effettuato", "",
          "Esecuzione script php di aggiornamento dati", "", "Disconnected"},
         false, nullptr},
        {1, "1",
         {"Creazione file CSV terminata!", "USER demo", "PASS ********", "Connessione effettuata", "CWD catalogo",
          "Trasferimento ANAMAG.CSV", "TYPE I", "STOR ANAMAG.CSV", "Trasferimento ANAMAG.CSV effettuato", "",
          "Esecuzione script php di aggiornamento dati", "", "QUIT"},
         true, "EPSV"},
        {1, "0",
         {"Creazione file CSV terminata!", "USER demo", "PASS ********", "Connessione effettuata", "CWD catalogo",
          "Trasferimento ANAMAG.CSV", "TYPE I", "STOR ANAMAG.CSV", "Trasferimento ANAMAG.CSV effettuato", "",
          "Esecuzione script php di aggiornamento dati", "", "QUIT"},
         true, "EPRT"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE("client " + std::to_string(c.client) + " FTPPASSIVO " + c.passivo);
        ServerProva ftp(avviaServerFtp(), kPassword);
        ServerProva http({"http", logHttp});
        ASSERT_GT(ftp.porta(), 0);
        ASSERT_GT(http.porta(), 0);
        std::remove(logHttp.c_str());
        std::remove(joinPath(cartellaSito, "catalogo/ANAMAG.CSV").c_str());
        impostazioniServer(c.client, ftp, http);
        impostazioni({{"FTPPASSIVO", c.passivo}});
        memo.clear();
        lines.clear();
        copione("answer OK Pubblicazione terminata\n");
        PubblicazioneMagazzino p(*dataModule, osservatore());
        EXPECT_EQ(p.Pubblica(), PubblicazioneMagazzino::Esito::Terminata) << tuttoIlMemo() << tutteLeRighe();
        EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
        EXPECT_TRUE(haRiga("[info] Pubblicazione terminata")) << tutteLeRighe();

        const std::string inviato = test::contenutoFile(joinPath(cartellaSito, "catalogo/ANAMAG.CSV"));
        EXPECT_FALSE(inviato.empty());
        EXPECT_EQ(inviato, test::contenutoFile(percorsoCsv()));
        EXPECT_NE(inviato.find("LAM-LED|Lampada LED da cantiere 50W  ricaricabile, con l'alimentatore|\r\n"),
                  std::string::npos);
        EXPECT_EQ(inviato.find("MONT-H"), std::string::npos);

        const auto richieste = richiesteHttp();
        ASSERT_EQ(richieste.size(), 1u);
        EXPECT_NE(richieste[0].find("\"path\": \"/catalogo/carica.php?file=ANAMAG.CSV\""), std::string::npos)
            << richieste[0];
        EXPECT_EQ(richieste[0].find("\"Accept\": \"text/html, */*\"") != std::string::npos, c.intestazioniIndy)
            << richieste[0];
        EXPECT_EQ(richieste[0].find("\"User-Agent\": \"Mozilla/3.0 (compatible; Indy Library)\"") !=
                      std::string::npos,
                  c.intestazioniIndy)
            << richieste[0];
        EXPECT_TRUE(inOrdine(memo, c.righe)) << tuttoIlMemo();
        if (c.datiClient1) {
            const std::string dati = c.datiClient1;
            EXPECT_TRUE(std::any_of(memo.begin(), memo.end(), [&](const std::string &r) { return r.rfind(dati, 0) == 0; }))
                << tuttoIlMemo();
        }
        if (c.client == 0) {
            // Client 0 logs its events, not the commands it sends.
            EXPECT_EQ(std::count_if(memo.begin(), memo.end(), [](const std::string &r) { return r.rfind("USER", 0) == 0; }), 0)
                << tuttoIlMemo();
        }
        nessunaPassword();
        ui::Automation::stop();
    }
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// Client 1 with a wrong password: the commands sent, the password command masked, no connection.
TEST_F(TrasferimentoTest, PasswordErrataClient1) {
    ServerProva ftp(avviaServerFtp(), "un'altra password");
    ServerProva http({"http", logHttp});
    impostazioniServer(1, ftp, http);
    PubblicazioneMagazzino p(*dataModule, osservatore());
    EXPECT_EQ(p.Pubblica(), PubblicazioneMagazzino::Esito::ConnessioneAssente);
    EXPECT_TRUE(inOrdine(memo, {"Creazione file CSV terminata!", "USER demo", "PASS ********", "Connessione assente"}))
        << tuttoIlMemo();
    // The line after it names the server tried and what to check.
    ASSERT_GE(memo.size(), 2u);
    EXPECT_EQ(memo[memo.size() - 2], "Connessione assente");
    EXPECT_EQ(memo.back().rfind("Server FTP 127.0.0.1 porta " + std::to_string(ftp.porta()), 0), 0u) << memo.back();
    EXPECT_NE(memo.back().find("controllare indirizzo e porta del server FTP"), std::string::npos) << memo.back();
    EXPECT_TRUE(richiesteHttp().empty());
    EXPECT_FALSE(fileExists(joinPath(cartellaSito, "catalogo/ANAMAG.CSV")));
    EXPECT_FALSE(haRiga("[info] Pubblicazione terminata")) << tutteLeRighe();
    nessunaPassword();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// A folder that is not on the server: client 0 logs the failed command, client 1 raises; in neither
// case is a file sent or the script called.
TEST_F(TrasferimentoTest, CartellaRemotaMancante) {
    for (int client : {0, 1}) {
        ServerProva ftp(avviaServerFtp(), kPassword);
        ServerProva http({"http", logHttp});
        impostazioniServer(client, ftp, http);
        impostazioni({{"DIRFTP", "non-esiste"}});
        memo.clear();
        if (client == 1) copione("answer OK Comando FTP ChangeDir non riuscito\n");
        PubblicazioneMagazzino p(*dataModule, osservatore());
        EXPECT_EQ(p.Pubblica(), PubblicazioneMagazzino::Esito::TrasferimentoFallito) << client << tuttoIlMemo();
        if (client == 0) EXPECT_TRUE(inOrdine(memo, {"Connessione effettuata", "ChangeDir failed", "Disconnected"}))
            << tuttoIlMemo();
        EXPECT_EQ(std::find(memo.begin(), memo.end(), "Trasferimento ANAMAG.CSV"), memo.end()) << tuttoIlMemo();
        EXPECT_TRUE(richiesteHttp().empty());
        if (client == 1) EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
        ui::Automation::stop();
    }
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// A mask that matches no file sends nothing and logs nothing. (The host is written with the slash that
// the script's address may follow it with.)
TEST_F(TrasferimentoTest, MascheraSenzaFile) {
    ServerProva ftp(avviaServerFtp(), kPassword);
    for (int client : {0, 1}) {
        TAraWebForm web;
        web.UserName = "demo";
        web.Password = kPassword;
        web.FtpHost = "127.0.0.1/";
        web.PortaFtp = ftp.porta();
        web.NClient = client;
        ASSERT_TRUE(web.Connetti(log())) << tuttoIlMemo();
        ASSERT_TRUE(web.CambiaDir("catalogo", log()));
        memo.clear();
        EXPECT_TRUE(web.InviaFiles(store->GetV("TempDir"), "NESSUNO*.CSV", log()));
        EXPECT_TRUE(memo.empty()) << tuttoIlMemo();
        web.Disconnetti(log());
    }
    EXPECT_TRUE(std::filesystem::is_empty(joinPath(cartellaSito, "catalogo")));
}

// Client 0 and a port where nobody listens: the client's message, then "Connessione assente".
TEST_F(TrasferimentoTest, ConnessioneRifiutataClient0) {
    int porta = 0;
    {
        ServerProva chiuso({"silent"});   // a port that was free a moment ago and is closed again
        porta = chiuso.porta();
    }
    TAraWebForm web;
    web.UserName = "demo";
    web.Password = kPassword;
    web.FtpHost = "127.0.0.1";
    web.PortaFtp = porta;
    copione(std::string("answer OK ") + TAraWebForm::kAvvisoConnessione + "\n");
    EXPECT_FALSE(web.Connetti(log()));
    ASSERT_EQ(memo.size(), 3u) << tuttoIlMemo();
    EXPECT_EQ(std::vector<std::string>(memo.begin(), memo.begin() + 2),
              (std::vector<std::string>{"Connessione in corso...", "Connessione assente"}));
    EXPECT_EQ(memo[2].rfind("Server FTP 127.0.0.1 porta " + std::to_string(porta) + " (", 0), 0u) << memo[2];
    EXPECT_NE(memo[2].find("che il server sia attivo"), std::string::npos) << memo[2];
    EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
    nessunaPassword();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// A server that accepts the connection and never answers: after the 15 seconds of the watchdog the
// attempt is dropped with its message; the caller's events were processed all along.
TEST_F(TrasferimentoTest, ServerMutoWatchdog) {
    ServerProva muto({"silent"});
    int attesa = 0;
    TAraWebForm web([&attesa] {
        ++attesa;
        QCoreApplication::processEvents();
    });
    web.UserName = "demo";
    web.Password = kPassword;
    web.FtpHost = "127.0.0.1";
    web.PortaFtp = muto.porta();
    copione(std::string("answer OK ") + TAraWebForm::kAvvisoWatchdog + "\n");
    const auto inizio = std::chrono::steady_clock::now();
    EXPECT_FALSE(web.Connetti(log()));
    const auto durata = std::chrono::steady_clock::now() - inizio;
    EXPECT_GE(durata, TAraWebForm::kWatchdog);
    ASSERT_EQ(memo.size(), 3u) << tuttoIlMemo();
    EXPECT_EQ(memo[1], "Connessione assente");
    EXPECT_EQ(memo[2].rfind("Server FTP 127.0.0.1 porta " + std::to_string(muto.porta()), 0), 0u) << memo[2];
    EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
    EXPECT_FALSE(haRiga(std::string("[error] ") + TAraWebForm::kAvvisoConnessione)) << tutteLeRighe();
    EXPECT_GT(attesa, 10);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// The window keeps processing its events while it waits for the server; closing it then abandons the
// connection at once (no watchdog message) and the window goes when the run has stopped.
TEST_F(TrasferimentoTest, FinestraChiusaDuranteLaConnessione) {
    ServerProva muto({"silent"});
    ServerProva http({"http", logHttp});
    impostazioniServer(0, muto, http);
    QPointer<TExpMagPXWebForm> finestra = new TExpMagPXWebForm(*dataModule);
    finestra->setAttribute(Qt::WA_DeleteOnClose);
    finestra->show();
    auto *memoFinestra = finestra->findChild<QPlainTextEdit *>("Memo1");
    ASSERT_NE(memoFinestra, nullptr);
    bool inAttesa = false;
    QString esc;
    QTimer sorveglia;
    QObject::connect(&sorveglia, &QTimer::timeout, [&] {
        if (!finestra || !memoFinestra->toPlainText().contains("Connessione in corso...")) return;
        inAttesa = true;
        EXPECT_FALSE(finestra->findChild<QPushButton *>("ButtonPubblica")->isEnabled());
        sorveglia.stop();
        // A stray Escape neither stops the run nor closes the window.
        QTest::keyClick(finestra.data(), Qt::Key_Escape);
        if (!finestra || !finestra->isVisible() || !finestra->InPubblicazione()) esc = "Escape stopped the run";
        finestra->close();
    });
    sorveglia.start(0);
    finestra->ButtonPubblicaClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(inAttesa);
    EXPECT_TRUE(esc.isEmpty()) << esc.toStdString();
    EXPECT_TRUE(finestra.isNull());
    EXPECT_TRUE(richiesteHttp().empty());
    EXPECT_FALSE(haRiga(std::string("[error] ") + TAraWebForm::kAvvisoWatchdog)) << tutteLeRighe();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// Idle, the window answers Escape like the others, and keeps its place for the next time, on the screen.
TEST_F(TrasferimentoTest, FinestraChiusaConEscRicordaIlPosto) {
    auto finestra = std::make_unique<TExpMagPXWebForm>(*dataModule);
    finestra->show();
    const QRect schermo = finestra->screen()->availableGeometry();
    EXPECT_LE((finestra->geometry().center() - schermo.center()).manhattanLength(), 6);   // a frame's margins apart
    finestra->move(schermo.left() + 20, schermo.top() + 30);
    finestra->resize(500, 380);
    QTest::keyClick(finestra.get(), Qt::Key_Escape);
    EXPECT_FALSE(finestra->isVisible());
    finestra.reset();
    TExpMagPXWebForm ancora(*dataModule);
    EXPECT_EQ(ancora.pos(), QPoint(schermo.left() + 20, schermo.top() + 30));
    EXPECT_EQ(ancora.size(), QSize(500, 380));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// A value that goes into an FTP or HTTP command and holds a control character is refused before any
// connection, naming the setting and never its value: the injected tail reaches no server and no line.
TEST_F(TrasferimentoTest, CaratteriDiControlloRifiutatiPrimaDiConnettersi) {
    ServerProva ftp(avviaServerFtp(), kPassword);
    ServerProva http({"http", logHttp});
    const std::string coda = "DELE catalogo";
    const struct {
        const char *chiave;
        std::string valore;
    } casi[] = {
        {"PWDFTP", std::string(kPassword) + "\r\n" + coda},
        {"PWDFTP", std::string(kPassword) + "\n" + coda},
        {"USERFTP", "demo\r\n" + coda},
        {"HOSTFTP", "127.0.0.1\t" + coda},
        {"DIRFTP", "catalogo\r" + coda},
        {"SCRIPTPHP", "carica.php\x7f" + coda},
        {"SCRIPTPHP", "carica.php?file=ANAMAG.CSV\r\nX-" + coda + ": 1"},
    };
    for (const int client : {0, 1}) {
        for (const auto &c : casi) {
            SCOPED_TRACE(std::string(c.chiave) + ", client " + std::to_string(client));
            impostazioniServer(client, ftp, http);
            impostazioni({{c.chiave, c.valore}});
            const std::string avviso = std::string("L'impostazione ") + c.chiave + " contiene un carattere di controllo";
            copione("answer OK " + avviso + "\nanswer OK Impostazioni FTP non valide\n");
            PubblicazioneMagazzino p(*dataModule, osservatore());
            EXPECT_EQ(p.Pubblica(), PubblicazioneMagazzino::Esito::ImpostazioniNonValide);
            EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
            EXPECT_EQ(std::find(memo.begin(), memo.end(), "Connessione in corso..."), memo.end()) << tuttoIlMemo();
            EXPECT_EQ(std::find(memo.begin(), memo.end(), "USER demo"), memo.end()) << tuttoIlMemo();
            for (const auto &r : memo) EXPECT_EQ(r.find(coda), std::string::npos) << r;
            for (const auto &r : lines) EXPECT_EQ(r.find(coda), std::string::npos) << r;
            EXPECT_TRUE(richiesteHttp().empty());
            EXPECT_FALSE(fileExists(joinPath(cartellaSito, "catalogo/ANAMAG.CSV")));
            ui::Automation::stop();
            memo.clear();
            lines.clear();
        }
    }
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();

    // The FTP and HTTP layer refuses such a value on its own, whoever calls it: nothing goes out.
    net::FtpSettings impostazioniFtp{"127.0.0.1", ftp.porta(), "demo", std::string(kPassword) + "\r\n" + coda};
    net::FtpSession sessione(impostazioniFtp);
    std::vector<std::string> comandi;
    sessione.setCommandLog([&](const std::string &comando) { comandi.push_back(comando); });
    const net::Outcome accesso = sessione.connect();
    EXPECT_EQ(accesso.kind, net::Outcome::Kind::Failed);
    EXPECT_EQ(accesso.message, "La password FTP contiene un carattere di controllo: comando non inviato");
    EXPECT_TRUE(comandi.empty());
    EXPECT_EQ(sessione.changeDir("catalogo\r\n" + coda).message,
              "La cartella remota contiene un carattere di controllo: comando non inviato");
    net::HttpRequest richiesta;
    richiesta.url = "http://127.0.0.1/carica.php\r\n" + coda;
    richiesta.port = http.porta();
    EXPECT_EQ(net::httpGet(richiesta, {}).message, "L'indirizzo contiene un carattere di controllo: comando non inviato");
    EXPECT_TRUE(richiesteHttp().empty());
}

// The call of the loading script is watched like client 0's connection, with client 1 as well: a server
// that takes the request and never answers ends the call after the watchdog's 15 seconds.
TEST_F(TrasferimentoTest, ScriptMutoWatchdogClient1) {
    ServerProva muto({"silent"});
    TAraWebForm web([] { QCoreApplication::processEvents(); });
    web.NClient = 1;
    web.PortaHttp = muto.porta();
    const auto inizio = std::chrono::steady_clock::now();
    const std::string errore = test::messageOf([&] { web.EseguiPhp("127.0.0.1/carica.php"); });
    EXPECT_GE(std::chrono::steady_clock::now() - inizio, TAraWebForm::kWatchdog);
    EXPECT_EQ(errore, std::string("Chiamata dello script http://127.0.0.1/carica.php non riuscita: ") +
                          TAraWebForm::kAvvisoWatchdog);
}

} // namespace
} // namespace bpx
