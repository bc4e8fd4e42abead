// The first calls on an installation whose user database the host made (its tables, no TABSCRIPT): a
// call killed at any of its writes leaves an installation the next call works on, two first calls at
// once both answer, and an unknown user is refused without touching the folder the process runs in.
#include "host/demo/DemoInstallazione.h"
#include "platform/firebird/Firebird.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using bpx::test::TempDir;
using bpx::test::buildDir;
using bpx::test::runCommand;
using bpx::test::Esito;
using bpx::test::esegui;
using bpx::test::q;

namespace {

namespace fs = std::filesystem;


const char *const kRisposta = "result=28\nbuffer=Utensilerie Bresciane S.p.A.\n";

void eseguiSql(const std::string &database, const std::string &sql) {
    bpx::firebird::Database db;
    db.setDatabaseName(database);
    db.connect();
    bpx::firebird::Transaction tr(db);
    bpx::firebird::Query query(db, tr);
    query.setSql(sql);
    query.execSql();
    tr.commit();
    db.disconnect();
}

bool tabScriptPresente(const std::string &database) {
    bpx::firebird::Database db;
    db.setDatabaseName(database);
    db.connect();
    const bool presente = db.relationExists("TABSCRIPT");
    db.disconnect();
    return presente;
}

// One demo installation; each test gets program folders of its own whose user database is the host's
// (TABSCRIPT dropped), with the parameters still pointing at the demo company.
class PrimaChiamata : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        bpx::demo::CreaInstallazioneDemo(s_dir->path() + "/demo");
        s_utentiHost = s_dir->path() + "/user-host.fdb";
        fs::copy_file(s_dir->path() + "/demo/user/user.fdb", s_utentiHost);
        eseguiSql(s_utentiHost, "DROP TABLE TABSCRIPT");
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    std::string nuovaCasa(const std::string &nome) const {
        const std::string casa = m_dir.path() + "/" + nome;
        fs::create_directories(casa + "/user");
        fs::copy_file(s_utentiHost, casa + "/user/user.fdb");
        return casa;
    }
    static std::string chiamata(const std::string &casa, const std::string &argomenti = "1 101 buf:RagSoc") {
        return q(buildDir() + "/bpx") + " call --home " + q(casa) + " DecodificaCampoFornitoE " + argomenti;
    }

    static TempDir *s_dir;
    static std::string s_utentiHost;
    TempDir m_dir;
};

TempDir *PrimaChiamata::s_dir = nullptr;
std::string PrimaChiamata::s_utentiHost;

TEST_F(PrimaChiamata, KilledAtAnyWriteTheNextCallStillWorks) {
    const std::string preload = std::string("LD_PRELOAD=") + q(BPX_UCCIDI_ALLA_SCRITTURA_LIB) + " ";
    const std::string conteggio = m_dir.path() + "/scritture";
    const Esito intera = esegui(preload + "BPX_CONTA_SCRITTURE=" + q(conteggio) + " " + chiamata(nuovaCasa("intera")));
    ASSERT_EQ(intera.stato, 0) << intera.err;
    ASSERT_EQ(intera.out, kRisposta);
    long scritture = 0;
    std::ifstream(conteggio) >> scritture;
    ASSERT_GT(scritture, 0);

    // Kill points spread over the whole call, close enough to fall several times into the commit of
    // what the first call completes in the user database.
    const long passo = std::max(1L, scritture / 24);
    int uccise = 0;
    for (long punto = 1; punto <= scritture; punto += passo) {
        const std::string casa = nuovaCasa("uccisa-" + std::to_string(punto));
        const Esito uccisa = esegui(preload + "BPX_UCCIDI_ALLA_SCRITTURA=" + std::to_string(punto) + " " + chiamata(casa));
        if (uccisa.out == kRisposta) continue;   // fewer writes this time: the call ended before the point
        ++uccise;
        const Esito dopo = esegui(chiamata(casa));
        EXPECT_EQ(dopo.stato, 0) << "ucciso alla scrittura " << punto << "\n" << dopo.err;
        EXPECT_EQ(dopo.out, kRisposta) << "ucciso alla scrittura " << punto;
        EXPECT_TRUE(tabScriptPresente(casa + "/user/user.fdb")) << "ucciso alla scrittura " << punto;
    }
    EXPECT_GT(uccise, 10);
}

TEST_F(PrimaChiamata, TwoFirstCallsAtOnceBothAnswer) {
    for (int giro = 1; giro <= 4; ++giro) {
        const std::string casa = nuovaCasa("insieme-" + std::to_string(giro));
        const std::string a = m_dir.path() + "/a", b = m_dir.path() + "/b";
        const Esito e = esegui("(" + chiamata(casa) + " >" + q(a + ".out") + " 2>" + q(a + ".err") + " & " +
                               chiamata(casa) + " >" + q(b + ".out") + " 2>" + q(b + ".err") + " & wait)");
        ASSERT_EQ(e.stato, 0);
        for (const std::string &uscita : {a, b}) {
            std::ifstream out(uscita + ".out"), err(uscita + ".err");
            const std::string testo((std::istreambuf_iterator<char>(out)), {});
            const std::string errori((std::istreambuf_iterator<char>(err)), {});
            EXPECT_EQ(testo, kRisposta) << "giro " << giro << "\n" << errori;
        }
        EXPECT_TRUE(tabScriptPresente(casa + "/user/user.fdb"));
    }
}

TEST_F(PrimaChiamata, AnUnknownUserTouchesNothing) {
    // The folder the host runs in holds a supplier table of its own: the call must not answer from it.
    const std::string corrente = m_dir.path() + "/corrente";
    fs::create_directories(corrente + "/FORNITO");
    fs::copy_file(s_dir->path() + "/demo/DEMO/FORNITO/FORNITO.DB", corrente + "/FORNITO/FORNITO.DB");
    const auto contenuto = [&] {
        std::set<std::string> nomi;
        for (const auto &voce : fs::recursive_directory_iterator(corrente)) nomi.insert(voce.path().string());
        return nomi;
    };
    const auto prima = contenuto();

    const Esito e = esegui("cd " + q(corrente) + " && " + chiamata(s_dir->path() + "/demo", "7 101 buf:RagSoc"));
    EXPECT_NE(e.stato, 0);
    EXPECT_EQ(e.out, "result=0\nbuffer=RagSoc\nerror=Utente 7 sconosciuto: non è tra gli utenti del programma\n")
        << e.err;
    EXPECT_EQ(contenuto(), prima);
}

} // namespace
