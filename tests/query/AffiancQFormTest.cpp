// Side-by-side queries over two yearly copies of one table: the block written by the dialog, its
// refusals, the three stitches (a key present only in the second answer, answers that cannot be
// appended) and the removal of the last block.
#include "QueryFixture.h"

#include "query/AffiancQForm.h"
#include "query/RQueryForm.h"

namespace bpx {
namespace {

using query::Definizione;
using query::RigaDefinizione;
using query::TAffiancQForm;
using tables::FieldType;
using tables::Table;
using tables::Value;

// Fixture with a second-year copy of the sales table and a table that differs only in one field's
// size. The engine starts on a definition with the second and fifth rows shown and a type-7 lock
// row appended as row 7.
class AffiancQFormTest : public test::QueryFixture {
protected:
    void SetUp() override {
        QueryFixture::SetUp();
        tables::TableDef d = Table(joinPath(lavoroDir, "VENDITE"), "VENDITE.DB").definition();
        // Key 1 repeats ROSSI SPA from VENDITE with amount 100, so it stitches beside an existing
        // row. Key 9, "Nuovo", exists only in this copy, so it appears only when the stitch keeps
        // holes or appends.
        creaTabella("ARCHIVIO2003", "VENDITE.DB", d,
                    {{1LL, std::string("ROSSI SPA"), std::string("NORD"), Value(), 100.0, Date::fromYmd(2002, 5, 1)},
                     {9LL, std::string("Nuovo"), std::string("SUD"), Value(), 50.0, Date::fromYmd(2002, 6, 1)}});
        // Same definition with the second field widened to 30: this copy must be refused as
        // incompatible by SostituisciTabella.
        tables::TableDef diversa = d;
        diversa.fields[1].size = 30;
        creaTabella("DIVERSA", "VENDITE.DB", diversa, {});
        Definizione righe = righeVendite();
        righe[1].mostra = 1;
        righe[4].mostra = 1;
        // The lock row's condition is left empty here; once a block is written it is shifted to
        // the end, row 15, and carries the stitch mode.
        righe.push_back({7, "QUERY BLOCCATA", 7, ""});
        motoreCon(righe);
    }
    // Reads the definition back from its table, so each call sees what the dialog or modo last
    // wrote.
    Definizione righe() { return query::LeggiDefinizione(*definizione); }
    // Every run in these tests sets the side-by-side flag, as the window does after the dialog has
    // set affiancata.
    bool esegui() {
        query::TFunzQuerForm::Esecuzione e;
        e.affiancata = true;
        return motore->EseguiInterrogazione(e);
    }
    // Rewrites the condition of row 15 (index 14), the lock row carrying the stitch text. It needs
    // a definition that already holds one block, i.e. 15 rows.
    void modo(const char *testo) {
        Definizione r = righe();
        r[14].condizione = testo;
        query::ScriviDefinizione(*definizione, r);
    }
    // Passed to each dialog by reference; a successful AggiornaEChiudiClick sets it to true.
    bool affiancata = false;
};

TEST_F(AffiancQFormTest, DueAnniNeiTreModi) {
    {
        // The dialog lives only in this scope; the written definition is checked after it is gone.
        query::AmbienteQuery a{tempDir, lavoroDir, "PROVA", m_dir.path()};
        TAffiancQForm f(nullptr, a, vendite(), *definizione, affiancata);
        ASSERT_EQ(f.tabelle().size(), 1u);
        EXPECT_EQ(f.tabelle()[0].percorso, "VENDITE\\");
        // Queues the reply for the next message box, whose text is then looked up in the
        // transcript.
        copione("answer OK comune\n");
        EXPECT_FALSE(f.AggiornaEChiudiClick());
        EXPECT_TRUE(haRiga("[warning] Selezionare almeno un campo che sia comune per poter proseguire!")) << tutteLeRighe();
        // Toggles the first shown field, Cliente, to common; in the saved rows it then carries
        // type 6.
        f.ScambiaCampo(0);
        // Two replies queued in order, one for each refusal below.
        copione("answer OK stessa\nanswer OK compatibile\n");
        EXPECT_FALSE(f.SostituisciTabella(0, joinPath(lavoroDir, "VENDITE", "VENDITE.DB")));
        EXPECT_FALSE(f.SostituisciTabella(0, joinPath(lavoroDir, "DIVERSA", "VENDITE.DB")));
        EXPECT_TRUE(haRiga("[warning] Attenzione: La tabella selezionata è la stessa tabella presente nella query"));
        EXPECT_TRUE(haRiga("[warning] Impossibile operare: la tabella selezionata non e compatibile con la tabella da "
                           "sostituire")) << tutteLeRighe();
        // The compatible copy is accepted and becomes the second block's table, written as row 8
        // with type 9 and its folder.
        EXPECT_TRUE(f.SostituisciTabella(0, joinPath(lavoroDir, "ARCHIVIO2003", "VENDITE.DB")));
        // Mode 1 is the stitch without holes, written below as "AFFIANCA SENZA BUCHI".
        f.ScegliModo(1);
        EXPECT_TRUE(f.AggiornaEChiudiClick());
    }
    EXPECT_TRUE(affiancata);
    const Definizione scritte = righe();
    // The 7 original rows plus 8 for the block: table row, six field rows and the lock row moved
    // to 15.
    ASSERT_EQ(scritte.size(), 15u);
    EXPECT_EQ(scritte[1], (RigaDefinizione{2, "Cliente", 6, ""}));
    EXPECT_EQ(scritte[7], (RigaDefinizione{8, "VENDITE.DB", 9, "ARCHIVIO2003"}));
    EXPECT_EQ(scritte[9], (RigaDefinizione{10, "Cliente", 6, ""}));
    EXPECT_EQ(scritte[14], (RigaDefinizione{15, "QUERY BLOCCATA", 7, "AFFIANCA SENZA BUCHI"}));

    // Without holes: the first answer's rows, with the second year's amount beside them.
    ASSERT_TRUE(esegui()) << tutteLeRighe();
    // A reference to the engine's answer table, read again after each run below.
    query::RispostaQuery &r = motore->TabRispTmp();
    // Only ROSSI SPA shares the key, so only the first row gets the second year's 100; "Nuovo" is
    // dropped.
    EXPECT_EQ(colonna(r, "Cliente"), (std::vector<std::string>{"ROSSI SPA", "Bianchi", "rossini", "Verdi", "O'Brien"}));
    EXPECT_EQ(colonna(r, "Importo_1"), (std::vector<std::string>{"100", "", "", "", ""}));

    // With holes: the key found only in the second year too, its first-year columns empty.
    modo("AFFIANCA CON BUCHI");
    ASSERT_TRUE(esegui()) << tutteLeRighe();
    // Six rows: the key found only in the second year is added last, with an empty first-year
    // Importo and 50 in Importo_1.
    EXPECT_EQ(colonna(r, "Cliente"), (std::vector<std::string>{"ROSSI SPA", "Bianchi", "rossini", "Verdi", "O'Brien", "Nuovo"}));
    EXPECT_EQ(colonna(r, "Importo"), (std::vector<std::string>{"1500,5", "200", "5", "2000", "-7,5", ""}));
    EXPECT_EQ(colonna(r, "Importo_1"), (std::vector<std::string>{"100", "", "", "", "", "50"}));
    EXPECT_TRUE(Table::exists(joinPath(tempDir, "QUERY/RISPTMP/RISPTAB"), "RTMP.DB"));

    // Appended: one year under the other.
    modo("APPENDI");
    ASSERT_TRUE(esegui()) << tutteLeRighe();
    EXPECT_EQ(colonna(r, "Cliente").size(), 7u);
    EXPECT_EQ(colonna(r, "Cliente").back(), "Nuovo");

    // A second block showing one more field cannot be appended.
    Definizione piu = righe();
    // Index 13 is the second block's Data row (rows 9 to 14 are its fields), so the second answer
    // gets one more column than the first.
    piu[13].mostra = 1;   // Data
    query::ScriviDefinizione(*definizione, piu);
    copione("answer OK compatibili\n");
    EXPECT_FALSE(esegui());
    EXPECT_TRUE(haRiga("[error] Attenzione: Le tabelle di Risposta non sono compatibili per essere appese!")) << tutteLeRighe();
    // Only the append error is shown, not the generic syntax message as well.
    EXPECT_FALSE(haRiga("[error] Si prega di verificare la sintassi delle condizioni o dei collegamenti"));

    // The only extra block removed: the common field is an ordinary shown field again.
    EXPECT_FALSE(query::EliminaUltimaQueryAffiancata(*definizione));
    EXPECT_EQ(righe().size(), 7u);
    EXPECT_EQ(righe()[1], (RigaDefinizione{2, "Cliente", 1, ""}));
    EXPECT_EQ(righe().back(), (RigaDefinizione{7, "QUERY BLOCCATA", 7, ""}));
}

// A second block added over the first: the dialog keeps the first block's common fields and stitch
// mode and ignores attempts to change them.
TEST_F(AffiancQFormTest, SecondoBloccoTieneCampiEModo) {
    query::AmbienteQuery a{tempDir, lavoroDir, "PROVA", m_dir.path()};
    {
        TAffiancQForm f(nullptr, a, vendite(), *definizione, affiancata);
        f.ScambiaCampo(0);
        // Mode 2 is append, the stitch this test expects to survive the second dialog.
        f.ScegliModo(2);
        ASSERT_TRUE(f.SostituisciTabella(0, joinPath(lavoroDir, "ARCHIVIO2003", "VENDITE.DB")));
        ASSERT_TRUE(f.AggiornaEChiudiClick());
    }
    {
        TAffiancQForm f(nullptr, a, vendite(), *definizione, affiancata);
        f.ScambiaCampo(0);   // disabled: the common fields stay
        f.ScegliModo(0);     // disabled: the stitch stays
        ASSERT_TRUE(f.SostituisciTabella(0, joinPath(lavoroDir, "ARCHIVIO2003", "VENDITE.DB")));
        ASSERT_TRUE(f.AggiornaEChiudiClick());
    }
    const Definizione scritte = righe();
    // 15 + 8 rows; the lock row, now row 23, still says APPENDI although mode 0 was picked the
    // second time.
    ASSERT_EQ(scritte.size(), 23u);
    EXPECT_EQ(scritte.back(), (RigaDefinizione{23, "QUERY BLOCCATA", 7, "APPENDI"}));
    EXPECT_EQ(scritte[17], (RigaDefinizione{18, "Cliente", 6, ""}));
    ASSERT_TRUE(esegui()) << tutteLeRighe();
    // Three answers appended: 5 + 2 + 2 = 9 rows.
    EXPECT_EQ(motore->TabRispTmp().numeroRighe(), 9);
    // True because one block is left after removing the last, so the definition is back to 15
    // rows.
    EXPECT_TRUE(query::EliminaUltimaQueryAffiancata(*definizione));
    EXPECT_EQ(righe().size(), 15u);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// The second block is a saved catalogue query rather than a table: its answer is computed once,
// stored under QCOLLEG and reused until deleted.
TEST_F(AffiancQFormTest, RispostaCollegataCalcolataUnaVolta) {
    tables::TableDef catalogo;
    catalogo.fields = {campo("Codice", FieldType::Float), campo("Titolo", FieldType::String, 40),
                       campo("Tabella", FieldType::String, 12), campo("Percorso", FieldType::String, 255)};
    // Catalogue entry 12 names the query titled "Anno 2003" over ARCHIVIO2003's VENDITE.DB.
    creaTabella("ARAQSTO/STOQUER", "STOQUER.DB", catalogo,
                {{12.0, std::string("Anno 2003"), std::string("VENDITE.DB"), std::string("ARCHIVIO2003")}});
    Definizione tutte = righeVendite();
    for (auto &r : tutte) r.mostra = 1;
    {
        query::StoricoQuery storico(lavoroDir);
        // The stored definition for key {0, 12} shows every field and has no conditions.
        storico.Salva({0, 12}, tutte);
    }
    const query::VoceCatalogo voce{12, "Anno 2003", "VENDITE.DB", "ARCHIVIO2003"};
    {
        query::AmbienteQuery a{tempDir, lavoroDir, "PROVA", m_dir.path()};
        TAffiancQForm f(nullptr, a, vendite(), *definizione, affiancata);
        f.setCollegamento(motore.get(), 2);
        copione("answer OK partenza\n");
        // An entry that points at the queried table itself is refused with a warning.
        EXPECT_FALSE(f.ScegliQueryCollegata({2, "La stessa", "VENDITE.DB", "VENDITE"}));
        EXPECT_TRUE(haRiga("[warning] Attenzione: non è possibile collegare la query di partenza")) << tutteLeRighe();
        // the answer's texts are as long as their longest value: each such field is asked about
        copione("answer OK Cliente\nanswer OK Zona\n");
        ASSERT_TRUE(f.ScegliQueryCollegata(voce)) << tutteLeRighe();
        // A linked query stands in the table list under a placeholder name, with the code padded
        // to four digits plus the title as its path.
        EXPECT_EQ(f.tabelle()[0].nome, "XXXXXXXX.XXX");
        EXPECT_EQ(f.tabelle()[0].percorso, "0012 Anno 2003");
        f.ScambiaCampo(0);
        f.ScegliModo(2);
        ASSERT_TRUE(f.AggiornaEChiudiClick());
    }
    const std::string collegate = joinPath(tempDir, "QUERY/RISPTMP/QCOLLEG");
    // The linked answer is written as 0012.DB, named after the padded code.
    EXPECT_TRUE(Table::exists(collegate, "0012.DB"));
    EXPECT_EQ(righe()[7], (RigaDefinizione{8, "XXXXXXXX.XXX", 9, "0012 Anno 2003"}));
    ASSERT_TRUE(motore->TestQueryCollegate());
    ASSERT_TRUE(esegui()) << tutteLeRighe();
    // 5 rows of the first answer plus the linked query's 2 appended.
    EXPECT_EQ(motore->TabRispTmp().numeroRighe(), 7);

    // The catalogue query changes: the answer on disk is used as it is until it is deleted.
    tutte[2].condizione = "NORD";
    {
        query::StoricoQuery storico(lavoroDir);
        storico.Salva({0, 12}, tutte);
    }
    ASSERT_TRUE(motore->TestQueryCollegate());
    ASSERT_TRUE(esegui());
    // Still 7: the existing 0012.DB is used as is.
    EXPECT_EQ(motore->TabRispTmp().numeroRighe(), 7);
    Table(collegate, "0012.DB").deleteTable();
    ASSERT_TRUE(motore->TestQueryCollegate());
    ASSERT_TRUE(esegui());
    // After deletion the answer is rebuilt with the new condition: 5 + 1 = 6 rows.
    EXPECT_EQ(motore->TabRispTmp().numeroRighe(), 6);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

} // namespace
} // namespace bpx
