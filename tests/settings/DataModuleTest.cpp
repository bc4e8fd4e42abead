// The journal counter kept aligned with the local journal, TABX through the data module, and window
// positions in STOPOS1.
#include "settings/DataModuleBrinaPX.h"
#include "settings/PosizioneFinestra.h"
#include "settings/SettingsFixture.h"
#include "settings/TabXForm.h"

#include "platform/tables/Table.h"

#include <QWidget>

#include <filesystem>

namespace bpx::test {
namespace {

// Fixture giving each test a database-mode parameter store for user 1, with the work directory and
// the company archive in its in-memory table and the archive open as database 1.
class DataModuleTest : public SettingsTest {
protected:
    // The base SetUp runs first, so the empty message-box script is already active while the store
    // is built and any box it shows is recorded as a failure.
    void SetUp() override {
        SettingsTest::SetUp();
        // Built inside the optional only after the base setup, so the store reads the user
        // database that the installation copied into its program directory.
        store.emplace(TTabXForm::Modo::Database, inst.programDir());
        store->SetUserPerNum(1);
        // The first test expects the journal folder to be this value with PNOTA appended, so the
        // trailing slash matters.
        store->Inserisci("SFT", "LavoroDir", "1", "", "", "", "", inst.programDir() + "DEMO/", "");
        store->Inserisci("SFT", "Archivio", "1", "", "", "", "", inst.archivio(), "");
        // ConnettiDatabase1 looks the name up in the in-memory table, so the Archivio entry must
        // be inserted before this call; the assertion stops the test if the archive cannot be
        // opened.
        ASSERT_TRUE(store->ConnettiDatabase1("Archivio"));
    }
    void TearDown() override {
        // The store is destroyed before the base TearDown verifies the script, so it never
        // outlives the script it was built under.
        store.reset();
        SettingsTest::TearDown();
    }

    // The local journal (layout of the installation: CodiceInterno a float with its own index) holding
    // the given internal codes.
    void Giornale(const std::vector<double> &codici) {
        // A file table under DEMO/PNOTA, the folder the tests expect the data module to use;
        // callers that build it more than once remove the folder first.
        tables::Table pnota(inst.programDir() + "DEMO/PNOTA", "PNOTA.DB");
        makeDirectories(pnota.directory());
        pnota.createTable(demo::StrutturaPNota());
        pnota.open();
        // Registration numbers run 1, 2, 3 in insertion order whatever the internal codes are, so
        // only CodiceInterno bears on the expected maximum.
        int numero = 1;
        // An empty list leaves a created table with no rows, the case of a journal with no
        // maximum.
        for (double codice : codici) {
            pnota.append();
            pnota.fieldByName("CodiceInterno").setFloat(codice);
            pnota.fieldByName("DataRegistrazione").setDate(Date::fromYmd(2024, 3, 1));
            pnota.fieldByName("NRegistrazione").setFloat(numero++);
            pnota.fieldByName("DescrizioneSupplementare").setString("Fattura");
            pnota.post();
        }
        pnota.close();
    }
    void Generatore(long long valore) {
        // Set directly on the archive file, outside the store's connection, so the data module
        // meets a value it did not write itself.
        Esegui(inst.archivio(), "SET GENERATOR PNOTACODICEINTERNO TO " + std::to_string(valore));
    }
    long long ValoreGeneratore() {
        // GEN_ID with step 0 reads the generator without advancing it, so checking it does not
        // shift what later steps see.
        return std::stoll(Righe(inst.archivio(), "SELECT GEN_ID(PNOTACODICEINTERNO, 0) FROM RDB$DATABASE")[0][0]);
    }

    // Built with the fixture before SetUp, so the copied databases exist when the store opens
    // them; being declared before store, it is destroyed after it.
    Installazione inst;
    std::optional<TTabXForm> store;
};

// Generator 120 under a journal maximum of 150 gives "151", generator 200 gives "201", and an
// empty journal with generator 0 gives "1"; in each case the generator afterwards equals the
// returned code.
TEST_F(DataModuleTest, CodiceInternoDopoIlMassimoDelGiornaleODelGeneratore) {
    struct Caso { long long generatore; std::vector<double> codici; const char *atteso; };
    const Caso casi[] = {
        {120, {100, 150, 120}, "151"},
        {200, {100, 150, 120}, "201"},
        {0, {}, "1"},
    };
    for (const auto &c : casi) {
        // Labels any failure with the expected code, which differs in every case.
        SCOPED_TRACE(c.atteso);
        // Drops the previous case's journal so its codes cannot raise this case's maximum.
        std::filesystem::remove_all(inst.programDir() + "DEMO/PNOTA");
        Giornale(c.codici);
        Generatore(c.generatore);
        TDataModuleBrinaPX dm(*store);
        EXPECT_EQ(dm.CodiceInternoPNotaFirebird(), c.atteso);
        EXPECT_EQ(ValoreGeneratore(), std::stoll(c.atteso));
        EXPECT_EQ(dm.CartellaPNota, inst.programDir() + "DEMO/PNOTA");
    }
}

// A generator at 500, above the journal maximum of 20, is left alone; once lowered to 5 it is
// brought back to 20, the maximum itself and not 21.
TEST_F(DataModuleTest, AllineamentoNonAbbassaMaiIlGeneratore) {
    Giornale({10, 20});
    Generatore(500);
    TDataModuleBrinaPX dm(*store);
    dm.ControlloAllineamentoContatorePNota();
    EXPECT_EQ(ValoreGeneratore(), 500);

    Generatore(5);
    // The same data module is used again and still sees the generator changed behind it since the
    // first call.
    dm.ControlloAllineamentoContatorePNota();
    EXPECT_EQ(ValoreGeneratore(), 20);
}

// Without the generator, reading the next code throws DatabaseError out to the caller instead of
// yielding some default code.
TEST_F(DataModuleTest, GeneratoreMancanteArrivaAlChiamante) {
    Giornale({150});
    Esegui(inst.archivio(), "DROP GENERATOR PNOTACODICEINTERNO");
    TDataModuleBrinaPX dm(*store);
    EXPECT_THROW(dm.CodiceInternoPNotaFirebird(), DatabaseError);
}

TEST_F(DataModuleTest, ValoreTabXEQueryAusiliarie) {
    // One value written without a user and one for the current user; the data module then reads
    // both through the same store.
    ASSERT_TRUE(store->SettaValoreTabX("ClassificazioneControPartita", "1", false));
    ASSERT_TRUE(store->SettaValoreTabX("USERFTP", "mario", true));
    TDataModuleBrinaPX dm(*store);
    // Comparing addresses shows that the module works on the store it was given, not on a copy of
    // it.
    EXPECT_EQ(&dm.TabX(), &*store);
    EXPECT_EQ(dm.ValoreTabX("ClassificazioneControPartita", false), "1");
    EXPECT_EQ(dm.ValoreTabX("USERFTP", true), "mario");
    // A name never written yields empty text rather than an error.
    EXPECT_EQ(dm.ValoreTabX("HOSTFTP", true), "");

    // The auxiliary query runs on the archive: a count of 2 means each of the two writes above
    // made exactly one TABX row.
    dm.QueryAux2().setSql("SELECT COUNT(*) FROM TABX");
    dm.QueryAux2().open();
    EXPECT_EQ(dm.QueryAux2().field(0).asInteger(), 2);
    dm.QueryAux2().close();
}

// Positions are kept per project, situation and user; ScriviPosizione returns true when it writes
// and false when the stored geometry already matches.
TEST_F(DataModuleTest, PosizioneInvariataNonScriveNulla) {
    auto &db = store->IBDatabase1();
    const int progetto = TDataModuleBrinaPX::CodiceProgetto;
    const int situazione = static_cast<int>(TDataModuleBrinaPX::Situazione::ContabilizzaFatture);
    const Geometria g{10, 20, 640, 480};

    // Before any write there is no row, so the optional is empty.
    EXPECT_FALSE(LeggiPosizione(db, 1, situazione, progetto).has_value());
    EXPECT_TRUE(ScriviPosizione(db, 1, situazione, progetto, g));
    EXPECT_EQ(LeggiPosizione(db, 1, situazione, progetto), g);

    // A trigger counts every write to STOPOS1: an unchanged position must not fire it.
    Esegui(inst.archivio(), "CREATE GENERATOR SCRITTURESTOPOS1");
    // Created after the first write, so the counter holds only the writes that follow; it fires on
    // inserts and updates alike.
    Esegui(inst.archivio(),
           "CREATE TRIGGER CONTA_STOPOS1 FOR STOPOS1 AFTER INSERT OR UPDATE AS "
           "DECLARE N BIGINT; BEGIN N = GEN_ID(SCRITTURESTOPOS1, 1); END");
    const auto scritture = [&] {
        return Righe(inst.archivio(), "SELECT GEN_ID(SCRITTURESTOPOS1, 0) FROM RDB$DATABASE")[0][0];
    };

    // Same geometry as stored: false, and the counter stays at 0.
    EXPECT_FALSE(ScriviPosizione(db, 1, situazione, progetto, g));
    EXPECT_EQ(scritture(), "0");

    // Only the width changes, from 640 to 800: one update, so the counter reaches 1.
    EXPECT_TRUE(ScriviPosizione(db, 1, situazione, progetto, Geometria{10, 20, 800, 480}));
    EXPECT_EQ(scritture(), "1");
    EXPECT_TRUE(ScriviPosizione(db, 2, situazione, progetto, g));   // another user: its own row
    // Ordered by user: user 1 keeps the new width 800 and user 2 has the original 640, so the
    // second user's write left the first user's row untouched.
    EXPECT_EQ(Righe(inst.archivio(),
                    "SELECT CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, DIMX, DIMY FROM STOPOS1 "
                    "ORDER BY CODICEUTENTE"),
              (std::vector<std::vector<std::string>>{{"503", "1", "1", "10", "20", "800", "480"},
                                                     {"503", "1", "2", "10", "20", "640", "480"}}));
}

// SalvaPosizione stores a widget's position and size; RipristinaPosizione applies them to another
// widget, here widgets that are never shown.
TEST_F(DataModuleTest, FinestraSalvaERipristinaLaPosizione) {
    auto &db = store->IBDatabase1();
    const int situazione = static_cast<int>(TDataModuleBrinaPX::Situazione::Rappres);
    QWidget prima;
    prima.move(33, 44);
    prima.resize(500, 300);
    SalvaPosizione(&prima, 1, situazione, db, TDataModuleBrinaPX::CodiceProgetto);

    QWidget dopo;
    dopo.move(0, 0);
    dopo.resize(100, 100);
    RipristinaPosizione(&dopo, 1, situazione, db, TDataModuleBrinaPX::CodiceProgetto);
    EXPECT_EQ(dopo.x(), 33);
    EXPECT_EQ(dopo.y(), 44);
    EXPECT_EQ(dopo.width(), 500);
    EXPECT_EQ(dopo.height(), 300);

    QWidget altra;   // no row for another situation: the window keeps its own geometry
    altra.resize(120, 90);
    // Enasarc has no stored row, so the width stays at 120.
    RipristinaPosizione(&altra, 1, static_cast<int>(TDataModuleBrinaPX::Situazione::Enasarc), db,
                        TDataModuleBrinaPX::CodiceProgetto);
    EXPECT_EQ(altra.width(), 120);
}

} // namespace
} // namespace bpx::test
