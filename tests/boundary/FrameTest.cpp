// The call frame run in-process over a demo installation: each call reads its own user's parameters and
// nothing of an earlier call, each parameter group loads its names, an error escaping the work becomes
// the last error and the fallback result with everything released, and a modeless window keeps what it took.
#include "boundary/Frame.h"
#include "boundary/FinestraNonModale.h"

#include "common/Errors.h"
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "lookups/ArchivioRicerca.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "platform/ui/Automation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

using namespace bpx;
using namespace bpx::boundary;

namespace {

// One installation for the whole suite: the frame only reads it.
class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new test::TempDir();
        s_home = s_dir->path() + "/inst";
        setenv("BRINAPX_HOME", s_home.c_str(), 1);
        demo::CreaInstallazioneDemo(s_home);
        // The windows' temporary folder of the first user differs from his lookups' one, so that the
        // parameter each group reads it from shows.
        firebird::Database db;
        db.setDatabaseName(percorsi().userDb);
        db.setPassword(firebird::administratorPassword(s_home));
        db.connect();
        firebird::Transaction tr(db);
        firebird::Query q(db, tr);
        q.setSql("UPDATE TABCORVALE SET VALORE = :VALORE WHERE UTENTE = :UTENTE AND PARAMETRO = :PARAMETRO");
        q.setParam("VALORE", tabelleTemporanee());
        q.setParam("UTENTE", std::to_string(demo::kUtenteDemo));
        q.setParam("PARAMETRO", std::string("Directory tabelle temporanee"));
        q.execSql();
        tr.commit();
    }
    static std::string tabelleTemporanee() { return s_home + "/DEMO/TabelleTemp/"; }
    static void TearDownTestSuite() {
        unsetenv("BRINAPX_HOME");
        delete s_dir;
        s_dir = nullptr;
    }
    static demo::PercorsiDemo percorsi() { return demo::Percorsi(s_home); }

    static test::TempDir *s_dir;
    static std::string s_home;
};

test::TempDir *FrameTest::s_dir = nullptr;
std::string FrameTest::s_home;

// Folders compared as folders, whatever separators the parameters were written with.
std::string cartella(const std::string &percorso) {
    return percorso.empty() ? std::string() : withTrailingSlash(normalizePath(percorso));
}

struct Visto {
    std::string nome, ditta, lavoro, temp, bin, archivio;
    bool archivioConnesso = false;
};

Visto leggi(std::uint32_t utente, GruppoParametri gruppo) {
    Visto v;
    const int esito = EseguiChiamata("prova", utente, gruppo, [&](Contesto &c) {
        v.nome = c.store->GetNomeUser();
        v.ditta = c.store->GetDitta();
        v.lavoro = c.store->GetV("LavoroDir");
        v.temp = c.store->GetV("TempDir");
        v.bin = c.store->GetV("BinDir");
        v.archivio = c.store->GetV("Archivio");
        v.archivioConnesso = c.store->IBDatabase1().connected();
        return c.dataModule ? 1 : 2;
    });
    EXPECT_EQ(esito, 1) << UltimoErrore();
    EXPECT_EQ(UltimoErrore(), "");
    return v;
}

// Another program points the user's working folder elsewhere (nowhere: an empty folder), for the length
// of a test: the suite shares one installation, so the folder goes back whatever the test finds.
class LavoroAltrove {
public:
    LavoroAltrove(const demo::PercorsiDemo &installazione, std::uint32_t utente, const std::string &cartella)
        : m_installazione(installazione), m_utente(utente) {
        imposta(cartella);
    }
    ~LavoroAltrove() { imposta(m_installazione.lavoroDir); }
    LavoroAltrove(const LavoroAltrove &) = delete;
    LavoroAltrove &operator=(const LavoroAltrove &) = delete;

private:
    void imposta(const std::string &cartella) const {
        firebird::Database db;
        db.setDatabaseName(m_installazione.userDb);
        db.connect();
        firebird::Transaction tr(db);
        firebird::Query q(db, tr);
        q.setSql("UPDATE TABCORVALE SET VALORE = :VALORE WHERE UTENTE = :UTENTE AND PARAMETRO = 'Directory di lavoro'");
        if (cartella.empty()) q.setParamNull("VALORE");
        else q.setParam("VALORE", cartella);
        q.setParam("UTENTE", std::to_string(m_utente));
        q.execSql();
        tr.commit();
    }
    demo::PercorsiDemo m_installazione;
    std::uint32_t m_utente;
};

} // namespace

TEST_F(FrameTest, TwoUsersInARowReadTheirOwnParameters) {
    const Visto primo = leggi(demo::kUtenteDemo, GruppoParametri::Ricerche);
    const Visto secondo = leggi(demo::kUtenteMario, GruppoParametri::Ricerche);
    const Visto ancoraPrimo = leggi(demo::kUtenteDemo, GruppoParametri::Ricerche);

    EXPECT_EQ(primo.nome, "demo");
    EXPECT_EQ(secondo.nome, "mario");
    EXPECT_EQ(primo.ditta, demo::kDitta);
    EXPECT_EQ(secondo.ditta, demo::kDitta);
    EXPECT_EQ(cartella(primo.temp), percorsi().tempDir);
    EXPECT_EQ(cartella(secondo.temp), percorsi().tempDir2);
    EXPECT_EQ(cartella(primo.lavoro), percorsi().lavoroDir);
    EXPECT_EQ(cartella(ancoraPrimo.temp), percorsi().tempDir);
    EXPECT_EQ(ancoraPrimo.nome, "demo");
}

TEST_F(FrameTest, AnUnknownUserOrAMissingWorkingFolderFailsBeforeTheWork) {
    // Without them the work would open tables relative to whatever folder the process runs in.
    const LavoroAltrove nessuna(percorsi(), demo::kUtenteMario, "");
    struct Caso {
        std::uint32_t utente;
        std::string errore;
    };
    const Caso casi[] = {
        {99, "Utente 99 sconosciuto: non è tra gli utenti del programma"},
        {demo::kUtenteMario,
         "Parametro \"Directory di lavoro\" non impostato per l'utente 2 nella ditta \"DEMO\""},
    };
    for (const Caso &c : casi) {
        bool lavoroEseguito = false;
        const int esito = EseguiChiamata("prova", c.utente, GruppoParametri::SoloLavoro, [&](Contesto &) {
            lavoroEseguito = true;
            return 1;
        }, -1);
        EXPECT_EQ(esito, -1) << c.utente;
        EXPECT_FALSE(lavoroEseguito) << c.utente;
        EXPECT_EQ(UltimoErrore(), c.errore);
    }
}

namespace {

// The attachment the call's store reads the user database through.
long long attaccoDellaChiamata() {
    long long id = -1;
    EseguiChiamata("prova", demo::kUtenteDemo, GruppoParametri::Ricerche, [&](Contesto &c) {
        firebird::Query q(c.store->IBDatabaseUser(), c.store->IBTransactionUser());
        q.setSql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        q.open();
        id = q.field(0).asInteger();
        return 1;
    });
    return id;
}

// A decode as the export runs it: the frame, then the supplier table under the call's LavoroDir.
std::string ragioneSociale(const std::string &codice) {
    std::string valore;
    const int esito = EseguiChiamata("decodifica fornitore", demo::kUtenteDemo, GruppoParametri::Ricerche,
                                     [&](Contesto &c) {
                                         ArchivioRicerca archivio(Famiglia(MembroRicerca::Fornitori),
                                                                  c.store->GetV("LavoroDir"));
                                         valore = archivio.Decodifica(codice, "RagSoc");
                                         return 1;
                                     });
    EXPECT_EQ(esito, 1) << UltimoErrore();
    return valore;
}

void eseguiSuUtenti(const std::string &percorso, const std::string &sql,
                    const std::function<void(firebird::Query &)> &parametri = {}) {
    firebird::Database db;
    db.setDatabaseName(percorso);
    db.connect();
    firebird::Transaction tr(db);
    firebird::Query q(db, tr);
    q.setSql(sql);
    if (parametri) parametri(q);
    q.execSql();
    tr.commit();
}

} // namespace

TEST_F(FrameTest, TheUserDatabaseStaysAttachedAndEachCallSeesWhatOthersCommitted) {
    const long long attacco = attaccoDellaChiamata();
    ASSERT_GT(attacco, 0) << UltimoErrore();
    EXPECT_EQ(ragioneSociale("101"), "Utensilerie Bresciane S.p.A.");

    // Another program points the user at a second working folder whose supplier 101 is another firm.
    const std::string altraLavoro = s_dir->path() + "/ALTRA/";
    std::filesystem::create_directories(altraLavoro + "FORNITO");
    std::filesystem::copy_file(percorsi().lavoroDir + "FORNITO/FORNITO.DB", altraLavoro + "FORNITO/FORNITO.DB");
    {
        tables::Table fornito(altraLavoro + "FORNITO", "FORNITO.DB");
        fornito.open();
        ASSERT_TRUE(fornito.findKey({std::string("101")}));
        fornito.edit();
        fornito.fieldByName("RagSoc").setValue(std::string("Ferramenta Altra S.r.l."));
        fornito.post();
    }
    const LavoroAltrove altrove(percorsi(), demo::kUtenteDemo, altraLavoro);
    EXPECT_EQ(ragioneSociale("101"), "Ferramenta Altra S.r.l.");
    EXPECT_EQ(attaccoDellaChiamata(), attacco);
}

TEST_F(FrameTest, ADecodeRepeatedInOneProcessWritesNothingToTheUserDatabase) {
    // The engine writes every page it changes at once (forced writes): a transaction started and
    // committed per call shows as a change of the file's time, a read that writes nothing does not.
    ASSERT_EQ(ragioneSociale("101"), "Utensilerie Bresciane S.p.A.");
    const auto modificato = [] {
        struct stat st {};
        EXPECT_EQ(::stat(percorsi().userDb.c_str(), &st), 0);
        return std::make_pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto prima = modificato();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ragioneSociale("101"), "Utensilerie Bresciane S.p.A.");
    EXPECT_EQ(modificato(), prima);
}

TEST_F(FrameTest, ABrokenAttachmentIsOpenedAgainWithoutAWord) {
    std::vector<std::string> boxes;
    ui::setTranscriptSink([&](const std::string &riga) { boxes.push_back(riga); });
    const long long attacco = attaccoDellaChiamata();
    ASSERT_GT(attacco, 0) << UltimoErrore();
    // The engine ends the kept attachment, as a server restart or an administrator would.
    eseguiSuUtenti(percorsi().userDb, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID",
                   [&](firebird::Query &q) { q.setParam("ID", attacco); });

    EXPECT_EQ(ragioneSociale("101"), "Utensilerie Bresciane S.p.A.");
    const long long nuovo = attaccoDellaChiamata();
    EXPECT_GT(nuovo, 0);
    EXPECT_NE(nuovo, attacco);
    ui::setTranscriptSink({});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(FrameTest, EachGroupLoadsItsParametersAndConnectsTheCompanyDatabaseWhenItHasIt) {
    // Where TempDir comes from: nowhere, "Directory file temporanei" (lookups) or "Directory tabelle
    // temporanee" (windows).
    enum class Temp { Nessuna, File, Tabelle };
    struct Caso {
        GruppoParametri gruppo;
        const char *nome;
        Temp temp;
        bool bin, archivio;
    };
    const Caso casi[] = {
        {GruppoParametri::Ricerche, "Ricerche", Temp::File, true, false},
        {GruppoParametri::SoloLavoro, "SoloLavoro", Temp::Nessuna, false, false},
        {GruppoParametri::Conti, "Conti", Temp::Nessuna, false, true},
        {GruppoParametri::Rate, "Rate", Temp::File, true, true},
        {GruppoParametri::Finestre, "Finestre", Temp::Tabelle, true, true},
        {GruppoParametri::FinestrePosting, "FinestrePosting", Temp::Tabelle, false, true},
    };
    for (const Caso &c : casi) {
        const Visto v = leggi(demo::kUtenteDemo, c.gruppo);
        EXPECT_EQ(cartella(v.lavoro), percorsi().lavoroDir) << c.nome;
        const std::string tempAttesa = c.temp == Temp::File      ? percorsi().tempDir
                                       : c.temp == Temp::Tabelle ? tabelleTemporanee()
                                                                 : std::string();
        EXPECT_EQ(cartella(v.temp), tempAttesa) << c.nome;
        EXPECT_EQ(!v.bin.empty(), c.bin) << c.nome;
        EXPECT_EQ(!v.archivio.empty(), c.archivio) << c.nome;
        EXPECT_EQ(v.archivioConnesso, c.archivio) << c.nome;
        if (c.archivio) EXPECT_EQ(normalizePath(v.archivio), percorsi().archivio) << c.nome;
        if (c.bin) EXPECT_EQ(cartella(v.bin), cartella(percorsi().home)) << c.nome;
    }
}

TEST_F(FrameTest, AnEscapingErrorBecomesTheLastErrorAndTheFallback) {
    struct Caso {
        const char *descrizione;
        std::function<void()> lancia;
        std::string testo;
    };
    const Caso casi[] = {
        {"errore di tabella", [] { throw TableError("Tabella PCONTI.DB non trovata in /dati/DEMO/"); },
         "Tabella PCONTI.DB non trovata in /dati/DEMO/"},
        {"errore senza testo", [] { throw std::runtime_error(""); }, "Errore non descritto durante prova"},
        {"non un'eccezione standard", [] { throw 42; }, "Errore non previsto durante prova"},
        // The standard library's bare English words reach the user inside an Italian sentence.
        {"parola nuda della libreria standard", [] { (void)std::stod(std::string(400, '9')); },
         "Errore interno durante prova (stod)"},
        {"memoria esaurita", [] { throw std::bad_alloc(); }, "Memoria insufficiente durante prova"},
    };
    for (const Caso &c : casi) {
        const int esito = EseguiChiamata("prova", demo::kUtenteDemo, GruppoParametri::Ricerche,
                                         [&](Contesto &) -> int { c.lancia(); return 7; }, -1);
        EXPECT_EQ(esito, -1) << c.descrizione;
        EXPECT_EQ(UltimoErrore(), c.testo) << c.descrizione;
    }
    // The next call that succeeds starts with no error.
    EXPECT_EQ(EseguiChiamata("prova", demo::kUtenteDemo, GruppoParametri::Ricerche, [](Contesto &) { return 3; }), 3);
    EXPECT_EQ(UltimoErrore(), "");
}

// What outlives a call is touched on one thread only: a debug build stops the call that comes on another.
TEST(ThreadChiamate, ACallFromAnotherThreadStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VerificaThreadChiamate();
            std::thread([] { VerificaThreadChiamate(); }).join();
        },
        "thread diverso");
    // The thread of the calls goes on calling.
    VerificaThreadChiamate();
#endif
}

TEST_F(FrameTest, AFailedCallReleasesItsStore) {
    // The first call leaves an update of its user's row pending in the store's own transaction and then
    // fails. Were the store kept, the row would stay locked and the second call's update would fail.
    const auto aggiorna = [](firebird::Database &db, firebird::Transaction &tr) {
        firebird::Query q(db, tr);
        q.setSql("UPDATE UTENTI SET NOMEUTENTE = NOMEUTENTE WHERE CODICE = :CODICE");
        q.setParam("CODICE", static_cast<long long>(demo::kUtenteDemo));
        q.execSql();
    };
    EXPECT_EQ(EseguiChiamata("prova", demo::kUtenteDemo, GruppoParametri::Ricerche, [&](Contesto &c) -> int {
                  aggiorna(c.store->IBDatabaseUser(), c.store->IBTransactionUser());
                  throw DatabaseError("errore dopo l'aggiornamento");
              }),
              0);
    EXPECT_EQ(UltimoErrore(), "errore dopo l'aggiornamento");

    const int esito = EseguiChiamata("prova", demo::kUtenteDemo, GruppoParametri::Ricerche, [&](Contesto &c) {
        firebird::Transaction tr(c.store->IBDatabaseUser(), {firebird::TransactionParam::Concurrency,
                                                             firebird::TransactionParam::NoWait,
                                                             firebird::TransactionParam::Write});
        aggiorna(c.store->IBDatabaseUser(), tr);
        tr.commit();
        return 1;
    });
    EXPECT_EQ(esito, 1) << UltimoErrore();
    EXPECT_EQ(UltimoErrore(), "");
}

TEST_F(FrameTest, AModelessWindowKeepsTheStoreAndDataModuleItTakes) {
    // What a modeless window does: it takes the call's objects and frees them when it closes.
    struct Finestra {
        std::unique_ptr<TTabXForm> store;
        std::unique_ptr<TDataModuleBrinaPX> dataModule;
    };
    Finestra finestra;
    const int esito = EseguiChiamata("prova", demo::kUtenteMario, GruppoParametri::Finestre, [&](Contesto &c) {
        finestra.store = std::move(c.store);
        finestra.dataModule = std::move(c.dataModule);
        return 0;
    }, -1);
    EXPECT_EQ(esito, 0) << UltimoErrore();
    ASSERT_TRUE(finestra.store && finestra.dataModule);
    EXPECT_EQ(&finestra.dataModule->TabX(), finestra.store.get());
    EXPECT_EQ(cartella(finestra.store->GetV("TempDir")), percorsi().tempDir2);
    EXPECT_TRUE(finestra.store->IBDatabase1().connected());

    // A call made while the window is open has objects of its own.
    const Visto altro = leggi(demo::kUtenteDemo, GruppoParametri::Ricerche);
    EXPECT_EQ(cartella(altro.temp), percorsi().tempDir);
    EXPECT_EQ(finestra.store->GetNomeUser(), "mario");

    finestra.dataModule.reset();
    finestra.store.reset();
}

namespace {
// The handle the host's window log holds for a window identifier, "" when the row has none.
std::string handleNelRegistro(const std::string &userDb, const std::string &home, int idFinestra) {
    firebird::Database db;
    db.setDatabaseName(userDb);
    db.setPassword(firebird::administratorPassword(home));
    db.connect();
    firebird::Transaction tr(db);
    firebird::Query q(db, tr);
    q.setSql("SELECT HANDLEFINESTRA FROM BRINALOGFUNZ WHERE IDFINESTRA = :ID");
    q.setParam("ID", std::to_string(idFinestra));
    q.open();
    return q.eof() ? std::string() : q.field(0).asString();
}
} // namespace

TEST_F(FrameTest, AModelessWindowOutlivesItsCallLogsItsHandleAndFreesWhatItTookWhenClosed) {
    ui::ensureApplication();
    {
        firebird::Database db;
        db.setDatabaseName(percorsi().userDb);
        db.setPassword(firebird::administratorPassword(s_home));
        db.connect();
        firebird::Transaction tr(db);
        firebird::Query q(db, tr);
        q.setSql("INSERT INTO BRINALOGFUNZ (IDFINESTRA) VALUES ('4711')");
        q.execSql();
        tr.commit();
    }
    QPointer<QWidget> finestra;
    QPointer<QObject> possessi;
    ui::Automation::startFromText("window Finestra di prova\n");
    const int esito = EseguiChiamata("prova", demo::kUtenteMario, GruppoParametri::Finestre, [&](Contesto &c) {
        finestra = new QWidget;
        finestra->setWindowTitle("Finestra di prova");
        ApriFinestraNonModale(c, 4711u, finestra);
        EXPECT_FALSE(c.store || c.dataModule) << "the window took them";
        const QObjectList figli = finestra->children();
        if (!figli.isEmpty()) possessi = figli.back();
        return 0;
    }, -1);
    ASSERT_EQ(esito, 0) << UltimoErrore();
    ASSERT_TRUE(finestra);
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_TRUE(possessi) << "what the window took lives as long as the window";
    EXPECT_EQ(handleNelRegistro(percorsi().userDb, s_home, 4711), std::to_string(finestra->winId()));

    finestra->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(finestra);
    EXPECT_FALSE(possessi);
    ui::Automation::stop();
}
