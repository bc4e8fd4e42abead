// The query tool as a user reaches it from a lookup window of the demo installation, through `bpx call`
// and an automation script: a code found with the query comes back to the lookup, and the record view's
// query, changed and saved once, is found again the next time.
#include "lookups/LookupsFixture.h"
#include "common/Paths.h"
#include "query/BloccaQForm.h"
#include "query/StoricoQuery.h"
#include "support/TempDir.h"

#include <fstream>

namespace bpx {
namespace {

// Runs the installed bpx binary as a separate process on the shared demo installation and drives
// its windows with a script file. Stdout carries the returned buffer, and stderr carries the
// window, confirm, warning and error lines.
class RicercaQueryTest : public test::LookupsFixture {
protected:
    // The installation is shared by the tests of this program: each starts with an empty query store.
    void SetUp() override {
        // The base set-up runs before the store is emptied. On the way out, the store is emptied
        // before the base tear-down.
        LookupsFixture::SetUp();
        SvuotaStorico();
    }
    void TearDown() override {
        SvuotaStorico();
        LookupsFixture::TearDown();
    }
    // Deletes the two store tables, STOINT.DB and STOASP.DB, under ARAQSTO in the work folder.
    // Only tables that exist are deleted.
    void SvuotaStorico() {
        for (const auto &[cartella, file] : {std::pair{"ARAQSTO/STOINT", "STOINT.DB"}, std::pair{"ARAQSTO/STOASP", "STOASP.DB"}}) {
            tables::Table t(joinPath(percorsi.lavoroDir, cartella), file);
            if (t.exists()) t.deleteTable();
        }
    }

    // Each call writes its script to a new numbered file in m_dir (copione1.txt, then
    // copione2.txt), so the runs within one test do not share a file. The UI timeout is set in the
    // command's environment.
    test::Esito chiama(const std::string &argomenti, const std::string &copione) {
        const std::string percorso = m_dir.file("copione" + std::to_string(++m_copioni) + ".txt");
        // The temporary stream is flushed and closed at the end of this statement, before the
        // process is started.
        std::ofstream(percorso) << copione;
        return test::esegui("BPX_UI_TIMEOUT=5 " + test::buildDir() + "/bpx call --home " + test::q(percorsi.home) +
                            " " + argomenti + " --ui " + test::q(percorso));
    }

    // Matches only whole lines. A leading newline is added so that the first line can match, and
    // the trailing newline is required in the output. In "a\nbuffer=1\n", the line "buffer=1"
    // matches as "\nbuffer=1\n".
    static bool haRigaIn(const std::string &testo, const std::string &riga) {
        return ("\n" + testo).find("\n" + riga + "\n") != std::string::npos;
    }

    test::TempDir m_dir;
    int m_copioni = 0;
};

TEST_F(RicercaQueryTest, RitornaDallaQueryPosizionaLaRicerca) {
    // Starts with an empty buffer. In the query window, F10 on row 6 inserts the value "Valori
    // bollati", the query is run, the first answer row is picked, and both windows return.
    const test::Esito e = chiama("RicercaPContiE 1 buf:", "window Ricerche sottoconti\n"
                                                          "click ButtonQuery\n"
                                                          "window Query - Ditta\n"
                                                          "grid DBGrid1 6\n"
                                                          "key DBGrid1 F10\n"
                                                          "window Inserisci il valore\n"
                                                          "type Edit1 Valori bollati\n"
                                                          "click OKBtn\n"
                                                          "window Query - Ditta\n"
                                                          "click ButtonEsegui\n"
                                                          "grid DBGrid2 1\n"
                                                          "click ButtonRitorna\n"
                                                          "window Ricerche sottoconti\n"
                                                          "click ButtonRitorna\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    // The code picked in the answer comes back to the lookup and is printed as the buffer line on
    // stdout.
    EXPECT_TRUE(haRigaIn(e.out, "buffer=01005000024")) << e.out << e.err;
    EXPECT_TRUE(haRigaIn(e.err, "[window] Query - Ditta: DEMO")) << e.err;
    // Store mode off: closing asks nothing and writes no store.
    EXPECT_EQ(e.err.find("[confirm]"), std::string::npos) << e.err;
}

TEST_F(RicercaQueryTest, RispostaSenzaCodiceNonRitorna) {
    // Codice hidden: the answer has no code to give back; the warning, and the query window stays open.
    const test::Esito e = chiama("RicercaPContiE 1 buf:01005000023", "window Ricerche sottoconti\n"
                                                                     "click ButtonQuery\n"
                                                                     "window Query - Ditta\n"
                                                                     "grid DBGrid1 1\n"
                                                                     "key DBGrid1 F3\n"
                                                                     "click ButtonEsegui\n"
                                                                     "click ButtonRitorna\n"
                                                                     "answer OK Mancano\n"
                                                                     "window Query - Ditta\n"
                                                                     "click S&trutt.\n"
                                                                     "click ButtonChiudi\n"
                                                                     "window Ricerche sottoconti\n"
                                                                     "click ButtonRitorna\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(haRigaIn(e.err, "[warning] Attenzione: Mancano i campi chiave per poter ritornare il sottoconto "
                                "selezionato!")) << e.err;
    // The buffer is still the one passed in, because nothing came back from the query.
    EXPECT_TRUE(haRigaIn(e.out, "buffer=01005000023")) << e.out << e.err;
}

TEST_F(RicercaQueryTest, SchedaRecordRitrovataLaVoltaDopo) {
    // Every run opens the lookup's record-view query through ButtonCappotta.
    const std::string apri = "window Ricerche sottoconti\n"
                             "click ButtonCappotta\n"
                             "window Query - Ditta\n";
    // First time: nothing stored; the user hides Mastro, runs again and keeps the query.
    test::Esito e = chiama("RicercaPContiE 1 buf:01005000024", apri +
                                                                   "click ButtonRecord\n"
                                                                   "grid DBGrid1 2\n"
                                                                   "key DBGrid1 F3\n"
                                                                   "click ButtonEsegui\n"
                                                                   "click ButtonChiudi2\n"
                                                                   "answer OK Aggiornare lo storico\n"
                                                                   "window Ricerche sottoconti\n"
                                                                   "click ButtonChiudi\n");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(haRigaIn(e.err, "[confirm] Aggiornare lo storico interrogazioni? -> OK")) << e.err;
    {
        query::StoricoQuery storico(percorsi.lavoroDir);
        const query::Definizione righe = storico.Righe(query::kChiaveSchedaRecord);
        ASSERT_GE(righe.size(), 2u);
        // The stored first row carries a condition on the code passed in the buffer.
        EXPECT_EQ(righe[0], (query::RigaDefinizione{1, "Codice", 1, "(Codice = '01005000024')"}));
        EXPECT_EQ(righe[1], (query::RigaDefinizione{2, "Mastro", 0, ""}));
    }
    // Next time the stored query comes back as it was: closing finds nothing changed and asks nothing.
    e = chiama("RicercaPContiE 1 buf:01005000024", apri +
                                                       "click ButtonChiudi2\n"
                                                       "window Ricerche sottoconti\n"
                                                       "click ButtonChiudi\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.err.find("[confirm]"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find("[error]"), std::string::npos) << e.err;

    // Every lookup's record view shares that key; on the reason codes the stored definition names the
    // accounts' fields, so this run starts from the reason codes' own fields, and the stored definition
    // stays the accounts' unless the user saves.
    e = chiama("RicercaCausaleE 1 buf:11", "window Ricerca causale\n"
                                           "click ButtonCappotta\n"
                                           "window Query - Ditta\n"
                                           "click ButtonChiudi2\n"
                                           "answer Cancel Aggiornare\n"
                                           "window Ricerca causale\n"
                                           "click ButtonChiudi\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.err.find("[error]"), std::string::npos) << e.err;
    EXPECT_TRUE(haRigaIn(e.err, "[confirm] Aggiornare lo storico interrogazioni? -> Cancel")) << e.err;
    {
        query::StoricoQuery storico(percorsi.lavoroDir);
        // Row 2 is still the accounts' Mastro, hidden, as saved by the first run.
        EXPECT_EQ(storico.Righe(query::kChiaveSchedaRecord)[1], (query::RigaDefinizione{2, "Mastro", 0, ""}));
    }
}

// The record view's query in steps through the advanced-operations menu: a successive query, locked
// with a key; deleting it is refused while locked; back to the first query with the change kept.
TEST_F(RicercaQueryTest, QuerySuccessivaBloccataConChiave) {
    // The script enters a successive step from the advanced menu and locks it with key abc123,
    // then confirms the accepted key. Deleting the step is refused, and F11 goes back to the first
    // query with the update confirmed.
    const test::Esito e = chiama("RicercaPContiE 1 buf:01005000024", "window Ricerche sottoconti\n"
                                                                      "click ButtonCappotta\n"
                                                                      "window Query - Ditta\n"
                                                                      "click ButtonRecord\n"
                                                                      "click ButtonElabAvanzate\n"
                                                                      "window Elaborazioni avanzate\n"
                                                                      "click ButtonPassaSuccessiva\n"
                                                                      "window Query - Ditta\n"
                                                                      "click ButtonElabAvanzate\n"
                                                                      "window Elaborazioni avanzate\n"
                                                                      "click ButtonBloccaQuery\n"
                                                                      "window Elaborazione Blocco/Sblocco query\n"
                                                                      "check CheckBoxBloccata on\n"
                                                                      "check CheckBoxChiave on\n"
                                                                      "type EditChiave abc123\n"
                                                                      "click ButtonAccetta\n"
                                                                      "answer OK Nuova chiave corretta\n"
                                                                      "click OKBtn\n"
                                                                      "window Query - Ditta\n"
                                                                      "click ButtonElabAvanzate\n"
                                                                      "window Elaborazioni avanzate\n"
                                                                      "click ButtonEliminaSuccessiva\n"
                                                                      "answer OK query bloccata\n"
                                                                      "click ButtonChiudi\n"
                                                                      "window Query - Ditta\n"
                                                                      "key DBGrid1 F11\n"
                                                                      "answer OK Aggiornare\n"
                                                                      "click ButtonChiudi\n"
                                                                      "window Ricerche sottoconti\n"
                                                                      "click ButtonChiudi\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(haRigaIn(e.err, "[warning] Attenzione: operazione non possibile, query bloccata!")) << e.err;
    EXPECT_EQ(e.err.find("[error]"), std::string::npos) << e.err;
    query::StoricoQuery storico(percorsi.lavoroDir);
    const query::Definizione primo = storico.Righe(query::kChiaveSchedaRecord);
    ASSERT_FALSE(primo.empty());
    // The first query ends by pointing at chain step 1.
    EXPECT_EQ(primo.back().nome, "QUERY SUCCESSIVA");
    EXPECT_EQ(primo.back().condizione, "1");
    const query::Definizione passo = storico.Righe(query::ChiaveSuccessiva(1));
    ASSERT_GE(passo.size(), 3u);
    // The stored step 1 begins with its back link, followed by the fields, starting with Codice.
    EXPECT_EQ(passo.front(), (query::RigaDefinizione{1, "QUERY PRECEDENTE", 4, "2"}));
    EXPECT_EQ(passo[1].nome, "Codice");
    // The row number is taken from the row itself, so only the name, the value 7 and the stored
    // text of the key are checked. The key is compared through ChiaveCriptata, not as the typed
    // text.
    EXPECT_EQ(passo.back(), (query::RigaDefinizione{passo.back().numero, "QUERY BLOCCATA", 7, query::ChiaveCriptata("abc123")}));
}

// A joined table, the visible fields rebuilt, a range on a field and the statement copied through the
// definition grid's context menu.
TEST_F(RicercaQueryTest, TabellaCollegataECampiVisibili) {
    const std::string natura = joinPath(percorsi.lavoroDir, "INITAB/NATCONT/NATCONT.DB");
    // The script hides row 3 and joins NATCONT on Natura equal to Codice, marking field 2 of the
    // joined table. Through the visible-fields window it makes all of table 1 invisible. It then
    // sets a range from 1 to 2 on Tipo, copies the SQL, runs the query and saves on close.
    const test::Esito e = chiama("RicercaPContiE 1 buf:01005000024",
                                 "window Ricerche sottoconti\n"
                                 "click ButtonCappotta\n"
                                 "window Query - Ditta\n"
                                 "click ButtonRecord\n"
                                 "grid DBGrid1 3\n"
                                 "key DBGrid1 F3\n"
                                 "click ButtonAggiungi\n"
                                 "window Aggiungi tabella\n"
                                 "click ButtonTabella\n"
                                 "file " + natura + "\n"
                                 "choose ComboCampiPrincipale Natura\n"
                                 "choose ComboCampiCollegata Codice\n"
                                 "click ButtonAggiungiCollegamento\n"
                                 "grid DBGridCampi 2\n"
                                 "key DBGridCampi F3\n"
                                 "click ButtonRiporta\n"
                                 "window Query - Ditta\n"
                                 "click ButtonElabAvanzate\n"
                                 "window Elaborazioni avanzate\n"
                                 "click ButtonCampiVisibili\n"
                                 "window Elaborazione Campi Visibili\n"
                                 "grid DBGridTabelle 1\n"
                                 "key DBGridTabelle F3\n"
                                 "click ButtonMostraCampi\n"
                                 "click ButtonTuttoInvisibile\n"
                                 "click ButtonAggiorna\n"
                                 "window Query - Ditta\n"
                                 "grid DBGrid1 4\n"   // Tipo, now that Conto is gone
                                 "key DBGrid1 F6\n"
                                 "window Range Valori\n"
                                 "type Edit1 1\n"
                                 "type Edit2 2\n"
                                 "click OKBtn\n"
                                 "window Query - Ditta\n"
                                 "popup DBGrid1 Copia SQL nel Clipboard\n"
                                 "window Form di appoggio\n"
                                 "click ButtonOK\n"
                                 "answer OK Script SQL copiato!\n"
                                 "window Query - Ditta\n"
                                 "click ButtonEsegui\n"
                                 "click ButtonRecord\n"
                                 "click ButtonChiudi\n"
                                 "answer OK Aggiornare\n"
                                 "window Ricerche sottoconti\n"
                                 "click ButtonChiudi\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.err.find("[error]"), std::string::npos) << e.err;
    query::StoricoQuery storico(percorsi.lavoroDir);
    const query::Definizione righe = storico.Righe(query::kChiaveSchedaRecord);
    // Looks a row up by name. A missing name yields numero 0 and a name ending in " assente", so a
    // failing check shows which row was absent.
    auto riga = [&](const std::string &nome) {
        for (const query::RigaDefinizione &r : righe)
            if (r.nome == nome) return r;
        return query::RigaDefinizione{0, nome + " assente", 0, ""};
    };
    EXPECT_EQ(riga("Conto").numero, 0);                       // hidden, then taken out of the definition
    EXPECT_EQ(riga("Tipo").condizione, "(Tipo>=1)AND(Tipo<=2)");
    // The joined table appears as its own row named after the file and alias, with its folder as
    // the condition.
    EXPECT_EQ(riga("NATCONT.DB = A").condizione, "INITAB\\NATCONT");
    EXPECT_EQ(riga("A.Codice").mostra, 8);
    // The joined field's condition names the main table's field it is linked on.
    EXPECT_EQ(riga("A.Codice").condizione, "Natura");
    EXPECT_EQ(riga("A.Descrizione").mostra, 1);
}

// Formula, sort and totals and the sum of a column, on the lookup's plain query.
TEST_F(RicercaQueryTest, FormulaOrdinamentoESomma) {
    // The script adds formula ProgrDare*2 as Doppio on row 9 and runs the query. It sorts by
    // Descrizione descending with a total on Doppio, then sums Doppio. The first answer row is
    // returned.
    const test::Esito e = chiama("RicercaPContiE 1 buf:01005000024", "window Ricerche sottoconti\n"
                                                                      "click ButtonQuery\n"
                                                                      "window Query - Ditta\n"
                                                                      "grid DBGrid1 9\n"
                                                                      "key DBGrid1 F7\n"
                                                                      "window Inserisci Formule\n"
                                                                      "type EditFormula ProgrDare*2\n"
                                                                      "type EditNome Doppio\n"
                                                                      "click OKBtn\n"
                                                                      "window Query - Ditta\n"
                                                                      "click ButtonEsegui\n"
                                                                      "click ButtonOrdTot\n"
                                                                      "window Ordinamento e Totali\n"
                                                                      "choose ListDisponibili Descrizione\n"
                                                                      "key ListDisponibili Enter\n"
                                                                      "choose RadioGroupCriterio Decrescente\n"
                                                                      "choose ListNumerici Doppio\n"
                                                                      "key ListNumerici Enter\n"
                                                                      "click ButtonAggiorna\n"
                                                                      "window Query - Ditta\n"
                                                                      "click ButtonSomma\n"
                                                                      "window Calcolo somma\n"
                                                                      "choose ComboCampi Doppio\n"
                                                                      "click ButtonCalcola\n"
                                                                      "answer OK\n"
                                                                      "click ButtonChiudi\n"
                                                                      "window Query - Ditta\n"
                                                                      "grid DBGrid2 1\n"
                                                                      "click ButtonRitorna\n"
                                                                      "window Ricerche sottoconti\n"
                                                                      "click ButtonRitorna\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.err.find("[error]"), std::string::npos) << e.err;
    EXPECT_TRUE(haRigaIn(e.err, "[window] Calcolo somma - Ditta: DEMO")) << e.err;
    // sorted by description, descending: the first row is the last description of the chart of accounts
    const std::string primo = e.out.substr(e.out.find("buffer=") + 7, 11);
    tables::Table conti(joinPath(percorsi.lavoroDir, "PCONTI"), "PCONTI.DB");
    conti.open();
    std::string ultima, codice;
    // Scans the whole chart of accounts for the greatest description. Because the test is >=, a
    // tie goes to the record met last.
    for (conti.first(); !conti.eof(); conti.next())
        if (conti.fieldByName("Descrizione").asString() >= ultima) {
            ultima = conti.fieldByName("Descrizione").asString();
            codice = conti.fieldByName("Codice").asString();
        }
    // The first row of a descending sort on Descrizione must carry the code of that greatest
    // description.
    EXPECT_EQ(primo, codice) << e.out;
}

// A side-by-side query over a second copy of the chart of accounts, stitched with holes.
TEST_F(RicercaQueryTest, QueryAffiancataSuUnaCopia) {
    // The copy in PCONTI2003 is made only when it is missing, because the installation is shared
    // and an earlier run may have left it.
    const std::string copia = joinPath(percorsi.lavoroDir, "PCONTI2003");
    makeDirectories(copia);
    if (!tables::Table::exists(copia, "PCONTI.DB"))
        tables::Table::copyTable(joinPath(percorsi.lavoroDir, "PCONTI"), "PCONTI.DB", copia, "PCONTI.DB");
    // The first side-by-side request is refused because the query is not locked. The script then
    // locks the query without a key and joins the copy's table on field 1 in the with-holes mode,
    // runs it and saves on close.
    const test::Esito e = chiama("RicercaPContiE 1 buf:01005000024", "window Ricerche sottoconti\n"
                                                                      "click ButtonCappotta\n"
                                                                      "window Query - Ditta\n"
                                                                      "click ButtonRecord\n"
                                                                      "click ButtonElabAvanzate\n"
                                                                      "window Elaborazioni avanzate\n"
                                                                      "click ButtonQueryAffiancata\n"
                                                                      "answer OK deve essere bloccata\n"
                                                                      "click ButtonBloccaQuery\n"
                                                                      "window Elaborazione Blocco/Sblocco query\n"
                                                                      "check CheckBoxBloccata on\n"
                                                                      "click OKBtn\n"
                                                                      "window Query - Ditta\n"
                                                                      "click ButtonElabAvanzate\n"
                                                                      "window Elaborazioni avanzate\n"
                                                                      "click ButtonQueryAffiancata\n"
                                                                      "window Elaborazione Affiancamento Query\n"
                                                                      "grid DBGridTabelle 1\n"
                                                                      "key DBGridTabelle F4\n"
                                                                      "file " + joinPath(copia, "PCONTI.DB") + "\n"
                                                                      "grid DBGridCampi 1\n"
                                                                      "key DBGridCampi F3\n"
                                                                      "choose RadioGroupModo Cuci con buchi\n"
                                                                      "click ButtonAggiorna\n"
                                                                      "window Query - Ditta\n"
                                                                      "click ButtonEsegui\n"
                                                                      "click ButtonRecord\n"
                                                                      "click ButtonChiudi\n"
                                                                      "answer OK Aggiornare\n"
                                                                      "window Ricerche sottoconti\n"
                                                                      "click ButtonChiudi\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(haRigaIn(e.err, "[warning] Attenzione: operazione non possibile, la Query deve essere bloccata!")) << e.err;
    EXPECT_EQ(e.err.find("[error]"), std::string::npos) << e.err;
    query::StoricoQuery storico(percorsi.lavoroDir);
    const query::Definizione righe = storico.Righe(query::kChiaveSchedaRecord);
    ASSERT_FALSE(righe.empty());
    EXPECT_EQ(righe.front().mostra, 6);   // Codice, the common field
    // The last stored row records the join mode.
    EXPECT_EQ(righe.back().condizione, "AFFIANCA CON BUCHI");
    bool testata = false;
    // Looks for the header row that names the joined table and the folder of the copy.
    for (const query::RigaDefinizione &r : righe) testata = testata || (r.nome == "PCONTI.DB" && r.condizione == "PCONTI2003");
    EXPECT_TRUE(testata);
}

} // namespace
} // namespace bpx
