// The generic record search on a small table of its own: columns in grid order, the resume rule of
// "&S", types that are never searched, memo fields only in memo mode, upper-casing of a to z only, and
// the " non trovato" message.
#include "lookups/RicercaGenerica.h"

#include "LookupsFixture.h"

namespace bpx {
namespace {

using tables::FieldType;

// The grid the search works on: the fields of its columns, hidden ones, the selected column.
class GrigliaProva : public GrigliaRicerca {
public:
    explicit GrigliaProva(std::vector<std::string> campi) : m_campi(std::move(campi)) {}
    int numeroColonne() const override { return static_cast<int>(m_campi.size()); }
    std::string campoColonna(int c) const override { return m_campi[c]; }
    bool colonnaVisibile(int c) const override { return c != nascosta; }
    int colonnaSelezionata() const override { return selezionata; }
    void selezionaColonna(int c) override { selezionata = c; }
    void congela(bool c) override { congelata = c; ++congelamenti; }
    void mostraNumeroRecord(const std::string &t) override { numeroRecord = t; }
    void mostraRecordEsaminato(const std::string &t) override { recordEsaminato = t; }

    int selezionata = 0;
    int nascosta = -1;
    bool congelata = false;
    int congelamenti = 0;
    std::string numeroRecord, recordEsaminato;

private:
    std::vector<std::string> m_campi;
};

struct Riga {
    const char *codice, *nome;
    bool attivo;
    double importo;
    long long quantita;
    const char *note;
};

class RicercaGenericaTest : public test::LookupsFixture {
protected:
    bool serveInstallazione() const override { return false; }
    void SetUp() override {
        LookupsFixture::SetUp();
        tabella = std::make_unique<tables::Table>(dir.path(), "PROVA.DB");
        tables::TableDef def;
        def.fields = {{"Codice", FieldType::String, 10}, {"Nome", FieldType::String, 30},
                      {"Attivo", FieldType::Boolean},     {"Importo", FieldType::Currency},
                      {"Quantita", FieldType::Integer},   {"Note", FieldType::Memo}};
        def.primaryKey = {"Codice"};
        tabella->createTable(def);
        tabella->open();
        const Riga righe[] = {
            {"A1", "Rossi Mario", false, 10, 1, ""},
            {"A2", "Verdi Anna", true, 12.5, 2, "prima riga\nseconda riga con chiave"},
            {"A3", "Società Bianchi", false, 4711, 3, ""},
            {"A4", "Neri Paolo", false, 0, 44, "niente"},
            {"A5XYZ", "Ditta XYZ", false, 7, 5, ""},
            {"A6", "Gialli xyz", false, 8, 6, ""},
        };
        for (const Riga &r : righe) {
            tabella->append();
            tabella->fieldByName("Codice").setString(r.codice);
            tabella->fieldByName("Nome").setString(r.nome);
            tabella->fieldByName("Attivo").setBoolean(r.attivo);
            tabella->fieldByName("Importo").setFloat(r.importo);
            tabella->fieldByName("Quantita").setInteger(r.quantita);
            tabella->fieldByName("Note").setString(r.note);
            tabella->post();
        }
        tabella->first();
    }
    void TearDown() override {
        tabella.reset();
        LookupsFixture::TearDown();
    }

    std::string codice() { return tabella->fieldByName("Codice").asString(); }

    test::TempDir dir;
    std::unique_ptr<tables::Table> tabella;
    GrigliaProva griglia{{"Codice", "Nome", "Attivo", "Importo", "Quantita", "Note"}};
    StatoRicercaGenerica stato;
};

TEST_F(RicercaGenericaTest, LaSuccessivaRiprendeAllaColonnaDopoQuellaTrovata) {
    copione("input xyz\nanswer OK xyz non trovato\n");
    ASSERT_TRUE(RicercaGenerica(*tabella, griglia, stato, false, PassoRicerca::Iniziale));
    EXPECT_EQ(codice(), "A5XYZ");
    EXPECT_EQ(griglia.selezionata, 0);            // first column of record 5
    EXPECT_EQ(stato.testo, "xyz");
    EXPECT_EQ(stato.contatoreRecord, 4);
    EXPECT_EQ(griglia.recordEsaminato, "5");
    EXPECT_EQ(griglia.numeroRecord, "6");

    ASSERT_TRUE(RicercaGenerica(*tabella, griglia, stato, false, PassoRicerca::Successiva));
    EXPECT_EQ(codice(), "A5XYZ");                  // same record...
    EXPECT_EQ(griglia.selezionata, 1);            // ...second column

    ASSERT_TRUE(RicercaGenerica(*tabella, griglia, stato, false, PassoRicerca::Successiva));
    EXPECT_EQ(codice(), "A6");
    EXPECT_EQ(griglia.selezionata, 1);
    EXPECT_EQ(griglia.recordEsaminato, "6");

    EXPECT_FALSE(RicercaGenerica(*tabella, griglia, stato, false, PassoRicerca::Successiva));
    EXPECT_TRUE(tabella->eof());
    EXPECT_TRUE(haRiga("[message] xyz non trovato")) << tutteLeRighe();
    EXPECT_FALSE(griglia.congelata);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

struct CasoTesto {
    const char *cercato;
    const char *trovato;   // code of the record found, "" when not found
    int colonna;
};

TEST_F(RicercaGenericaTest, TipiCercatiEMaiuscole) {
    const CasoTesto casi[] = {
        {"mario", "A1", 1},
        {"12,5", "", 0},        // currency: never searched
        {"True", "", 0},        // boolean: never searched
        {"44", "A4", 4},        // integer: searched as text
        {"chiave", "", 0},      // memo: only in memo mode
        {"SOCIETÀ", "", 0},     // accented letters are not upper-cased: "à" is not "À"
        {"società", "A3", 1},
        {"SOCIETà", "A3", 1},   // a to z still are
    };
    for (const auto &c : casi) {
        ui::Automation::stop();
        lines.clear();
        copione(std::string("input ") + c.cercato + "\n" + (*c.trovato ? "" : "answer OK non trovato\n"));
        const bool trovato = RicercaGenerica(*tabella, griglia, stato, false, PassoRicerca::Iniziale);
        EXPECT_EQ(trovato, *c.trovato != 0) << c.cercato;
        if (trovato) {
            EXPECT_EQ(codice(), c.trovato) << c.cercato;
            EXPECT_EQ(griglia.selezionata, c.colonna) << c.cercato;
        } else {
            EXPECT_TRUE(haRiga(std::string("[message] ") + c.cercato + " non trovato")) << tutteLeRighe();
        }
    }
}

TEST_F(RicercaGenericaTest, MemoSoloInModalitaMemoRigaPerRiga) {
    copione("input CHIAVE\n");
    ASSERT_TRUE(RicercaGenerica(*tabella, griglia, stato, true, PassoRicerca::Iniziale));
    EXPECT_EQ(codice(), "A2");
    EXPECT_EQ(griglia.selezionata, 5);
    EXPECT_EQ(griglia.congelamenti, 0);   // memo mode does not freeze the grid
}

TEST_F(RicercaGenericaTest, ColonneNascosteERiordinate) {
    GrigliaProva riordinata({"Nome", "Codice", "Quantita"});
    riordinata.nascosta = 0;   // "Nome" hidden: only the code matches
    copione("input xyz\n");
    ASSERT_TRUE(RicercaGenerica(*tabella, riordinata, stato, false, PassoRicerca::Iniziale));
    EXPECT_EQ(codice(), "A5XYZ");
    EXPECT_EQ(riordinata.selezionata, 1);
}

TEST_F(RicercaGenericaTest, TestoVuotoOAnnullato) {
    // "INIZIALE" cancelled: nothing is searched, no message.
    copione("input Cancel\n");
    EXPECT_FALSE(RicercaGenerica(*tabella, griglia, stato, false, PassoRicerca::Iniziale));
    EXPECT_EQ(codice(), "A1");
    EXPECT_FALSE(haRiga("[message]  non trovato"));
    // "SUCCESSIVA" with an empty text scans to the end and says so.
    ui::Automation::stop();
    copione("answer OK non trovato\n");
    EXPECT_FALSE(RicercaGenerica(*tabella, griglia, stato, false, PassoRicerca::Successiva));
    EXPECT_TRUE(tabella->eof());
    EXPECT_TRUE(haRiga("[message]  non trovato")) << tutteLeRighe();
}

} // namespace
} // namespace bpx
