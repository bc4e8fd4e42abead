// Open-or-create guided by "dati.ini": the names tried for servers, aliases and network shares, the
// creation of a missing database, and an existing database that fails to open left as it is.
#include "settings/Connessione.h"
#include "settings/SettingsFixture.h"

#include "common/IniFile.h"
#include "platform/ui/InputDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bpx::test {
namespace {

// Fixture that records the name of each connection attempt. TearDown removes the observer because
// its lambda captures this, which would dangle once the fixture is destroyed.
class ConnessioneTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        OsservaTentativiConnessione([this](const std::string &nome) { tentativi.push_back(nome); });
    }
    void TearDown() override {
        OsservaTentativiConnessione(nullptr);
        SettingsTest::TearDown();
    }
    // Writes the given keys into the CONFIG section of dati.ini in the temporary folder, which
    // ApriOCreaDatabase receives as its path.
    void DatiIni(const std::vector<std::pair<std::string, std::string>> &chiavi) {
        IniFile ini(dir.file("dati.ini"));
        for (const auto &[k, v] : chiavi) ini.writeString("CONFIG", k, v);
        ini.save();
    }
    // Reads the whole file in binary, so a test can check it is unchanged byte for byte.
    static std::string Contenuto(const std::string &percorso) {
        std::ifstream in(percorso, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempDir dir;
    std::vector<std::string> tentativi;
    firebird::Database db;
};

// An empty name falls back to archivio.fdb. The single failed attempt leads to creating the file
// and showing the creation message, which is answered OK.
TEST_F(ConnessioneTest, FileMancanteVieneCreato) {
    auto &risposte = Box("answer OK Effettuata creazione data base\n");
    EXPECT_TRUE(ApriOCreaDatabase(db, dir.path() + "/", ""));
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(tentativi, std::vector<std::string>{dir.path() + "/archivio.fdb"});
    EXPECT_TRUE(fileExists(dir.file("archivio.fdb")));
    risposte.Verifica();
}

// No Box is set up, so any message shown would go unanswered. Opening an existing database must
// therefore stay silent.
TEST_F(ConnessioneTest, DatabaseEsistenteSiApreSenzaMessaggi) {
    CreaDatabase(dir.file("ditta.fdb"), {});
    EXPECT_TRUE(ApriOCreaDatabase(db, dir.path() + "/", "ditta.fdb"));
    EXPECT_EQ(tentativi, std::vector<std::string>{dir.path() + "/ditta.fdb"});
}

// "Nome Server" and "Alias" are joined as "SRV:ARCH" and tried first. After its error is answered,
// the local archivio.fdb is tried and opens, so the call still succeeds.
TEST_F(ConnessioneTest, NomeServerEAliasSonoIlPrimoTentativo) {
    CreaDatabase(dir.file("archivio.fdb"), {});
    DatiIni({{"Nome Server", "SRV"}, {"Alias", "ARCH"}});
    auto &risposte = Box("answer OK Errore apertura database SRV:ARCH\n");
    EXPECT_TRUE(ApriOCreaDatabase(db, dir.path() + "/", ""));
    EXPECT_EQ(tentativi, (std::vector<std::string>{"SRV:ARCH", dir.path() + "/archivio.fdb"}));
    risposte.Verifica();
}

// With a server and PercorsoDatabase, the only name tried is \\SRV\C:\DATI\archivio.fdb. Its
// failure ends the call, and no local file is opened or created.
TEST_F(ConnessioneTest, PercorsoDatabaseSulServer) {
    DatiIni({{"Nome Server", "SRV"}, {"PercorsoDatabase", "C:\\DATI"}});
    auto &risposte = Box("answer OK Errore apertura database \\\\SRV\\C:\\DATI\\archivio.fdb\n");
    EXPECT_FALSE(ApriOCreaDatabase(db, dir.path() + "/", ""));
    EXPECT_EQ(tentativi, std::vector<std::string>{"\\\\SRV\\C:\\DATI\\archivio.fdb"});
    risposte.Verifica();
}

// A share named by a single letter (C) becomes server SRV and disk C:. After that attempt fails,
// the server question is cancelled and the call gives up without trying anything else.
TEST_F(ConnessioneTest, CondivisioneDiUnaLetteraDiventaServerEDisco) {
    auto &risposte = Box("answer OK Errore apertura database SRV:C:\\DATI\\archivio.fdb\n"
                         "answer OK Non trovato dati.ini\n"
                         "window Non trovato dati.ini\n"
                         "click Cancel\n"
                         "answer OK Apertura / creazione del database non riuscita!\n");
    EXPECT_FALSE(ApriOCreaDatabase(db, "\\\\SRV\\C\\DATI\\", ""));
    ASSERT_FALSE(tentativi.empty());
    EXPECT_EQ(tentativi.front(), "SRV:C:\\DATI\\archivio.fdb");
    EXPECT_EQ(tentativi.size(), 1u);
    risposte.Verifica();
}

// A share named with a word (ARCHIVI) instead of a letter gives only the warning; no connection is
// attempted.
TEST_F(ConnessioneTest, CondivisioneConNomeSenzaPercorsoNelServer) {
    auto &risposte = Box(
        "answer OK \"Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - ARCHIVI - e non "
        "con la lettera che lo identifica. Si consiglia di correggere la condivisione oppure di correggere "
        "manualmente la sezione Percorso Nel Server nel file Dati.ini accanto al database\"\n");
    EXPECT_FALSE(ApriOCreaDatabase(db, "\\\\SRV\\ARCHIVI\\DITTA\\", ""));
    EXPECT_TRUE(tentativi.empty());
    risposte.Verifica();
}

// An existing file that is not a database must fail to open without being replaced. Its bytes stay
// the same and the creation message never appears.
TEST_F(ConnessioneTest, FileCheNonEUnDatabaseNonVieneSostituito) {
    const std::string percorso = dir.file("archivio.fdb");
    { std::ofstream(percorso, std::ios::binary) << "questo non è un database Firebird, ma dati da non perdere"; }
    const std::string prima = Contenuto(percorso);

    auto &risposte = Box("answer OK Errore apertura database " + percorso + "\n"
                         "answer OK Non trovato dati.ini\n"
                         "window Non trovato dati.ini\n"
                         "click Cancel\n"
                         "answer OK Apertura / creazione del database non riuscita!\n");
    EXPECT_FALSE(ApriOCreaDatabase(db, dir.path() + "/", ""));
    EXPECT_FALSE(db.connected());
    EXPECT_EQ(Contenuto(percorso), prima);
    EXPECT_FALSE(risposte.Mostrato("Effettuata creazione data base"));
    risposte.Verifica();
}

// What the server question looked like when it was shown.
class OsservaRichiestaServer : public QObject {
public:
    OsservaRichiestaServer() { qApp->installEventFilter(this); }
    ~OsservaRichiestaServer() override { qApp->removeEventFilter(this); }
    bool mostrata = false;
    std::string titolo, etichetta, primoCampo;
    QFont carattere;
    int altezzaEtichetta = 0;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override {
        if (evento->type() == QEvent::Show && !mostrata)
            if (auto *d = qobject_cast<ui::TAraIn2Form *>(oggetto)) {
                mostrata = true;
                titolo = d->caption();
                etichetta = d->labelText();
                primoCampo = d->text();
                carattere = d->label()->font();
                altezzaEtichetta = d->label()->y();
            }
        return false;
    }
};

// The user's answers, SRV and D, are written to dati.ini, and the retry puts "SRV:" in front of
// the local path. Nothing is created, and the folder standing in the file's place survives.
TEST_F(ConnessioneTest, DopoIlGuastoLaRichiestaDelServerScriveDatiIniMaNonCrea) {
    // A folder where the database file should be: it exists, it cannot be opened, it is not replaced.
    std::filesystem::create_directory(dir.file("archivio.fdb"));
    OsservaRichiestaServer richiesta;
    auto &risposte = Box("answer OK Errore apertura database " + dir.file("archivio.fdb") + "\n"
                         "answer OK Non trovato dati.ini\n"
                         "window Non trovato dati.ini\n"
                         "type Edit1 SRV\n"
                         "type Edit2 D\n"
                         "click OK\n"
                         "answer OK Errore apertura database SRV:" + dir.file("archivio.fdb") + "\n");
    EXPECT_FALSE(ApriOCreaDatabase(db, dir.path() + "/", ""));
    EXPECT_EQ(tentativi, (std::vector<std::string>{dir.file("archivio.fdb"), "SRV:" + dir.file("archivio.fdb")}));
    IniFile ini(dir.file("dati.ini"));
    EXPECT_EQ(ini.readString("CONFIG", "Nome Server"), "SRV");
    EXPECT_EQ(ini.readString("CONFIG", "Lettera Disco Server"), "D");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("archivio.fdb")));
    risposte.Verifica();

    ASSERT_TRUE(richiesta.mostrata);
    EXPECT_EQ(richiesta.titolo, "Non trovato dati.ini");
    EXPECT_EQ(richiesta.etichetta, "Inserire il nome del computer e la lettera della sua\n"
                                   "unità disco dove risulta ospitato (o sarà ospitato) il database");
    EXPECT_EQ(richiesta.primoCampo, "");
    EXPECT_EQ(richiesta.carattere.family(), "Arial");
    EXPECT_EQ(richiesta.carattere.pointSize(), 8);
    // The two-line text sits 10 pixels higher than the label of the plain dialog.
    ui::TAraIn2Form semplice;
    // activate() computes the layout of a dialog that is never shown, so its label position is
    // meaningful for the comparison.
    semplice.layout()->activate();
    EXPECT_EQ(richiesta.altezzaEtichetta, semplice.label()->y() - 10);
}

} // namespace
} // namespace bpx::test
