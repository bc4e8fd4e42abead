// Chains of successive queries in the query window, in store mode: steps created, walked back and forth,
// an earlier step changed against its successor (refused, or the successor rewritten), the last step
// deleted, and chain numbers from 1000 on.
#include "QueryFixture.h"

#include "query/AraQueryForm.h"
#include "query/ElabAvanForm.h"

#include <QLabel>
#include <QTableView>

namespace bpx {
namespace {

using query::Definizione;
using query::RigaDefinizione;
using query::TAraQueryForm;
using tables::Table;

class QuerySuccessiveTest : public test::QueryFixture {
protected:
    // Builds a window on table PROVA over the vendite() data. Store mode, the record-view key and
    // the work folder are all set before Apri is called, and the caller owns the window.
    std::unique_ptr<TAraQueryForm> finestra() {
        auto f = std::make_unique<TAraQueryForm>(nullptr, "PROVA", m_dir.path(), tempDir, vendite());
        f->setModoStorico(true);
        f->setChiave(query::kChiaveSchedaRecord);
        f->setLavoroDir(lavoroDir);
        f->Apri();
        return f;
    }
    // Takes a row numbered from 1, as the definition grid shows it, and makes it current in column
    // 3 of the model, which counts from 0: vaiRiga(f, 6) selects model row 5.
    static void vaiRiga(TAraQueryForm &f, int riga) {
        auto *g = f.findChild<QTableView *>("DBGrid1");
        g->setCurrentIndex(g->model()->index(riga - 1, 3));
    }
    // The script for the condition editor is queued before key 9 is pressed, because the editor
    // that key 9 opens reads the queued lines to type the text and confirm.
    void condizione(TAraQueryForm &f, int riga, const std::string &testo) {
        vaiRiga(f, riga);
        copione("window Editor condizione\ntype MemoCondizione " + testo + "\nclick OKBtn\n");
        f.TastoDefinizione(9);
    }
    // Key 3 on the chosen row. Every call below turns a shown field into a hidden one.
    static void scambiaMostra(TAraQueryForm &f, int riga) {
        vaiRiga(f, riga);
        f.TastoDefinizione(3);
    }
    // Reads the definition of the step now on screen from the window's own temporary table, not
    // from the store.
    static Definizione righe(TAraQueryForm &f) { return query::LeggiDefinizione(f.intTmp()); }
    // Opens a new store on the work folder for each read, so it sees only what the window has
    // already saved.
    Definizione memorizzate(const query::ChiaveQuery &k) {
        query::StoricoQuery storico(lavoroDir);
        return storico.Righe(k);
    }
    // Uses isVisibleTo the window, so the answer reflects the label's own state even when the
    // window itself is not shown.
    static bool legenda(TAraQueryForm &f, const char *nome) { return f.findChild<QLabel *>(nome)->isVisibleTo(&f); }
    // Counts the records of the answer kept for one chain level: level 0 opens RSUCC00.DB and
    // level 1 opens RSUCC01.DB.
    int righeRSucc(int livello) {
        Table t(joinPath(tempDir, "QUERY/RISPTMP/RISPSUCC"), "RSUCC0" + std::to_string(livello) + ".DB");
        t.open();
        return static_cast<int>(t.recordCount());
    }
};

// Chain numbers are written as plain digits. On reading, a dot thousands separator and surrounding
// spaces are accepted, while an empty text, a comma or words give no number.
TEST(NumeriCatena, ScrittiSenzaSeparatoreLettiInEntrambeLeForme) {
    EXPECT_EQ(query::TestoNumeroCatena(999), "999");
    EXPECT_EQ(query::TestoNumeroCatena(1000), "1000");
    EXPECT_EQ(query::TestoNumeroCatena(12345), "12345");
    const std::pair<const char *, std::optional<long long>> letti[] = {
        {"7", 7}, {"1000", 1000}, {"1.000", 1000}, {"12.345", 12345}, {" 2 ", 2}, {"", std::nullopt},
        {"1,5", std::nullopt}, {"due", std::nullopt}};
    for (const auto &[testo, atteso] : letti) EXPECT_EQ(query::LeggiNumeroCatena(testo), atteso) << testo;
}

TEST_F(QuerySuccessiveTest, CatenaDiTrePassi) {
    auto f = finestra();
    // Step 0: the queried table, every field shown.
    ASSERT_TRUE(f->PassaAQuerySuccessiva()) << tutteLeRighe();
    EXPECT_EQ(f->livello(), 1);
    EXPECT_EQ(f->numeroCatena(), 1);
    // Entering step 1 saves the first query with a closing row 7, QUERY SUCCESSIVA, whose
    // condition is the successor's chain number.
    EXPECT_EQ(memorizzate(query::kChiaveSchedaRecord).back(), (RigaDefinizione{7, "QUERY SUCCESSIVA", 4, "1"}));
    EXPECT_EQ(righe(*f), (Definizione{{1, "QUERY PRECEDENTE", 4, "2"}, {2, "Codice", 1, ""}, {3, "Cliente", 1, ""},
                                      {4, "Zona", 1, ""}, {5, "Note", 1, ""}, {6, "Importo", 1, ""}, {7, "Data", 1, ""}}));
    // The five records of the first query's answer are kept as level 0, and step 1 queries them.
    EXPECT_EQ(righeRSucc(0), 5);
    EXPECT_TRUE(f->stato().concatenata);
    EXPECT_TRUE(legenda(*f, "LabelF11"));
    EXPECT_FALSE(legenda(*f, "LabelF12"));

    // Step 1: amounts above 100, the notes hidden.
    condizione(*f, 6, "(Importo>100)");
    // In step 1's definition, row 5 is Note.
    scambiaMostra(*f, 5);
    ASSERT_TRUE(f->PassaAQuerySuccessiva()) << tutteLeRighe();
    EXPECT_EQ(f->livello(), 2);
    EXPECT_EQ(f->numeroCatena(), 2);
    EXPECT_EQ(righeRSucc(1), 3);
    // Step 2 is built from step 1's shown fields, so Note is missing and the rows after it are
    // renumbered.
    EXPECT_EQ(righe(*f), (Definizione{{1, "QUERY PRECEDENTE", 4, "1"}, {2, "Codice", 1, ""}, {3, "Cliente", 1, ""},
                                      {4, "Zona", 1, ""}, {5, "Importo", 1, ""}, {6, "Data", 1, ""}}));
    ASSERT_TRUE(f->ButtonEseguiClick()) << tutteLeRighe();
    // The executed answer of step 2 has the same three records that the level 1 table holds.
    EXPECT_EQ(f->motore().TabRispTmp().numeroRighe(), 3);

    // Step 2: its own condition; going back asks to keep it.
    f->ButtonRitornaQueryClick();
    condizione(*f, 5, "(Importo>1000)");
    // The confirmation answer is queued before the call that raises the dialog.
    copione("answer OK Aggiornare\n");
    ASSERT_TRUE(f->PassaAQueryPrecedente(true));
    EXPECT_TRUE(haRiga("[confirm] Aggiornare lo storico interrogazioni? -> OK")) << tutteLeRighe();
    EXPECT_EQ(f->livello(), 1);
    EXPECT_EQ(f->numeroCatena(), 1);
    // Going back with a kept successor appends row 8 to step 1, pointing at chain number 2.
    EXPECT_EQ(righe(*f).back(), (RigaDefinizione{8, "QUERY SUCCESSIVA", 4, "2"}));
    EXPECT_TRUE(legenda(*f, "LabelF12"));

    // F12 goes to the stored successor with its condition, over the fresh answer of step 1.
    f->TastoDefinizione(12);
    EXPECT_EQ(f->livello(), 2);
    // Index 4 is the fifth row, Importo, which now carries the condition stored for step 2.
    EXPECT_EQ(righe(*f)[4], (RigaDefinizione{5, "Importo", 1, "(Importo>1000)"}));
    ASSERT_TRUE(f->ButtonEseguiClick());
    // Of the three records above 100, only codes 1 and 4 also pass the condition above 1000.
    EXPECT_EQ(colonna(f->motore().TabRispTmp(), "Codice"), (std::vector<std::string>{"1", "4"}));
    f->ButtonRitornaQueryClick();
    // Step 2 hides Cliente, which it neither shows nor mentions any more.
    scambiaMostra(*f, 3);
    copione("answer OK Aggiornare\n");
    f->TastoDefinizione(11);
    EXPECT_EQ(f->livello(), 1);

    // Step 1 hides Importo, which step 2 uses in a condition: refused, and the stored step comes back.
    scambiaMostra(*f, 6);
    copione("answer OK Ripristino\n");
    EXPECT_FALSE(f->PassaAQuerySuccessiva());
    EXPECT_TRUE(haRiga("[confirm] Attenzione: non è possibile eseguire le modifiche apportate;Ripristino la query "
                       "iniziale cancellando tali cambiamenti? -> OK")) << tutteLeRighe();
    EXPECT_EQ(f->livello(), 1);
    // After the refusal the stored step 1 is read back, so Importo keeps its condition and is
    // shown again.
    EXPECT_EQ(righe(*f)[5], (RigaDefinizione{6, "Importo", 1, "(Importo>100)"}));

    // Step 1 hides Cliente, unused by step 2: step 2 is rewritten without asking, and step 1 saved.
    scambiaMostra(*f, 3);
    ASSERT_TRUE(f->PassaAQuerySuccessiva()) << tutteLeRighe();
    EXPECT_EQ(f->livello(), 2);
    // Cliente is dropped from step 2, and the rows after it shift up by one.
    EXPECT_EQ(righe(*f), (Definizione{{1, "QUERY PRECEDENTE", 4, "1"}, {2, "Codice", 1, ""}, {3, "Zona", 1, ""},
                                      {4, "Importo", 1, "(Importo>1000)"}, {5, "Data", 1, ""}}));
    // Stored step 1 keeps Cliente as a row with mostra 0, not removed.
    EXPECT_EQ(memorizzate(query::ChiaveSuccessiva(1))[2], (RigaDefinizione{3, "Cliente", 0, ""}));

    // A step with a successor cannot be deleted; the last one can.
    f->TastoDefinizione(11);
    copione("answer OK soltanto\n");
    EXPECT_FALSE(f->EliminaUltimaQuerySuccessiva());
    EXPECT_TRUE(haRiga("[warning] Attenzione: Si può eliminare soltanto l'ultima query successiva!")) << tutteLeRighe();
    f->TastoDefinizione(12);
    ASSERT_EQ(f->livello(), 2);
    // At level 2, step 2 is the last one, so deleting it is allowed and moves back to level 1.
    ASSERT_TRUE(f->EliminaUltimaQuerySuccessiva());
    EXPECT_EQ(f->livello(), 1);
    EXPECT_TRUE(memorizzate(query::ChiaveSuccessiva(2)).empty());
    EXPECT_NE(righe(*f).back().nome, "QUERY SUCCESSIVA");
    // Both the on-screen and the stored step 1 lose their closing QUERY SUCCESSIVA row.
    EXPECT_NE(memorizzate(query::ChiaveSuccessiva(1)).back().nome, "QUERY SUCCESSIVA");
    EXPECT_FALSE(legenda(*f, "LabelF12"));

    // F11 on a step goes back; on the first query it is the close flow.
    f->TastoDefinizione(11);
    // Level 0 shows the first query, whose rows start directly with the fields.
    EXPECT_EQ(f->livello(), 0);
    EXPECT_EQ(righe(*f).front(), (RigaDefinizione{1, "Codice", 1, ""}));
    f->TastoDefinizione(11);
    // A second F11 at level 0 closes the window, with result 2.
    EXPECT_EQ(f->result(), 2);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(QuerySuccessiveTest, NumeriDaMilleInPoi) {
    {
        // A chain of the old store: its rows wrote 999 and the next number with a thousands separator.
        query::StoricoQuery storico(lavoroDir);
        // Step 999 of the chain is stored under key {2000, 999}. The first query points on to
        // "1.000", written with a separator.
        storico.Salva({2000, 999}, {{1, "QUERY PRECEDENTE", 4, "2"}, {2, "Codice", 1, ""}});
        storico.Salva(query::kChiaveSchedaRecord, {{1, "Codice", 1, ""}, {2, "Cliente", 1, ""}, {3, "Zona", 1, ""},
                                                   {4, "Note", 1, ""}, {5, "Importo", 1, ""}, {6, "Data", 1, ""},
                                                   {7, "QUERY SUCCESSIVA", 4, "1.000"}});
        storico.Salva({2000, 1000}, {{1, "QUERY PRECEDENTE", 4, "2"}, {2, "Codice", 1, ""}, {3, "Zona", 1, "NORD"}});
        // The next free number is 1001, because the stored "1.000" is read as 1000 and is already
        // in use.
        EXPECT_EQ(storico.NumeroQuerySuccessiva(), 1001);
    }
    auto f = finestra();
    // The first pass follows the stored "1.000" to the existing step 1000 and does not create a
    // new one, so Zona keeps NORD.
    ASSERT_TRUE(f->PassaAQuerySuccessiva()) << tutteLeRighe();
    EXPECT_EQ(f->numeroCatena(), 1000);
    EXPECT_EQ(righe(*f)[2], (RigaDefinizione{3, "Zona", 1, "NORD"}));
    ASSERT_TRUE(f->PassaAQuerySuccessiva()) << tutteLeRighe();
    EXPECT_EQ(f->numeroCatena(), 1001);
    // When step 1000 is saved again, its link to 1001 is written without a separator.
    EXPECT_EQ(memorizzate({2000, 1000}).back(), (RigaDefinizione{4, "QUERY SUCCESSIVA", 4, "1001"}));
    // The new step's first row points back to 1000.
    EXPECT_EQ(righe(*f).front(), (RigaDefinizione{1, "QUERY PRECEDENTE", 4, "1000"}));
    ASSERT_TRUE(f->PassaAQueryPrecedente(false));
    EXPECT_EQ(f->numeroCatena(), 1000);
    ASSERT_TRUE(f->PassaAQueryPrecedente(false));
    EXPECT_EQ(f->livello(), 0);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(QuerySuccessiveTest, MenuAvanzatoControllaLoStato) {
    // Each case builds the menu from a four-value state and gives one command. A null message
    // means the command must be accepted.
    struct Caso {
        query::StatoElabAvan stato;
        const char *comando;
        const char *messaggio;   // nullptr: the command is given
    };
    const Caso casi[] = {
        {{true, false, false, 0}, "CampiVisibili", "la Query è bloccata!"},
        {{false, false, true, 1}, "CampiVisibili", "la Query è successiva!"},
        {{false, false, false, 0}, "CampiVisibili", nullptr},
        {{true, true, false, 0}, "BloccaQuery", "la Query è affiancata!"},
        {{true, false, false, 0}, "BloccaQuery", nullptr},
        {{false, false, false, 0}, "QueryAffiancata", "la Query deve essere bloccata!"},
        {{true, false, false, 0}, "TogliQueryAffiancata", "la Query deve avere almeno un affiancamento!"},
        {{false, false, false, 0}, "PassaPrecedente", "la Query non è successiva!"},
        {{false, false, true, 0}, "PassaPrecedente", "nessuna query precedente!"},
        {{false, false, true, 1}, "PassaPrecedente", nullptr},
        {{true, false, false, 0}, "PassaSuccessiva", nullptr},
        {{false, false, false, 1}, "EliminaSuccessiva", "nessuna query successiva presente!"},
        {{false, false, true, 0}, "EliminaSuccessiva", "query iniziale!"},
        {{true, false, true, 1}, "EliminaSuccessiva", "query bloccata!"},
        {{false, false, true, 1}, "EliminaSuccessiva", nullptr},
    };
    for (const Caso &c : casi) {
        // A new menu is built for each case, so no command chosen earlier carries over.
        query::TElabAvanForm menu(nullptr, "PROVA", c.stato);
        // An OK is queued only for refused cases, because only those show the warning dialog.
        if (c.messaggio) copione("answer OK\n");
        EXPECT_EQ(menu.Scegli(c.comando), c.messaggio == nullptr) << c.comando;
        // A refused command leaves comando() empty; an accepted one stores the command's name.
        EXPECT_EQ(menu.comando(), c.messaggio ? "" : c.comando);
        if (c.messaggio)
            EXPECT_TRUE(haRiga(std::string("[warning] Attenzione: operazione non possibile, ") + c.messaggio))
                << c.comando << tutteLeRighe();
    }
    // Outside store mode the chain commands refuse.
    auto f = std::make_unique<TAraQueryForm>(nullptr, "PROVA", m_dir.path(), tempDir, vendite());
    f->setLavoroDir(lavoroDir);
    f->Apri();
    copione("answer OK Archivio\n");
    f->EseguiComando("PassaSuccessiva");
    EXPECT_TRUE(haRiga("[warning] Operazione possibile solo in modalità Archivio Storico")) << tutteLeRighe();
    // The refused command leaves the window on the first query.
    EXPECT_EQ(f->livello(), 0);
}

} // namespace
} // namespace bpx
