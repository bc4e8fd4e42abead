// The query window driven in-process: working tables under the free-table rule, the editing keys of the
// definition grid, the answer with its digit grouping and keys, the record view with the extended-memo
// setting, and the store's question when the window closes.
#include "QueryFixture.h"

#include "common/IniFile.h"
#include "query/AraQueryForm.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace bpx {
namespace {

using query::TAraQueryForm;
using tables::Table;

// Fixture driving the query window directly, with the transcript standing in for its dialogs and
// message boxes.
class AraQueryFormTest : public test::QueryFixture {
protected:
    std::unique_ptr<TAraQueryForm> finestra() {
        return std::make_unique<TAraQueryForm>(nullptr, "PROVA", m_dir.path(), tempDir, vendite());
    }
    // Opened on the record view of the sale with code 3, as the lookup windows open it.
    std::unique_ptr<TAraQueryForm> schedaDelCodice3() {
        auto f = finestra();
        // Presets row 1's condition so that opening runs the query straight into the record view
        // of code 3.
        f->setRigaPreimpostata(1, "(Codice=3)");
        f->setEseguiApertura(true);
        f->setSchedaApertura(true);
        f->Apri();
        return f;
    }
    static QTableView *griglia(TAraQueryForm &f, const char *nome) { return f.findChild<QTableView *>(nome); }
    // Converts a 1-based definition row to the model's 0-based index; column 3 is the one the
    // condition keys act on by default.
    static void vaiRiga(TAraQueryForm &f, int riga, int colonna = 3) {
        QTableView *g = griglia(f, "DBGrid1");
        g->setCurrentIndex(g->model()->index(riga - 1, colonna));
    }
    static std::string cella(QTableView *g, int riga, int colonna, int ruolo = Qt::DisplayRole) {
        return g->model()->index(riga, colonna).data(ruolo).toString().toStdString();
    }
    // Written into corvale.ini under the PROVA section before each window is built, so each window
    // reads the current value.
    void impostaMemoEstesi(const char *valore) {
        IniFile ini(m_dir.file("corvale.ini"));
        ini.writeString("PROVA", "StampaMemoEstesi", valore);
        ini.save();
    }
};

TEST_F(AraQueryFormTest, SecondaFinestraSuCopieNumerate) {
    auto prima = finestra();
    auto seconda = finestra();
    EXPECT_EQ(prima->intTmp().fileName(), "INTTMP.DB");
    // A second open window gets numbered copies of its working tables, ending in 01, instead of
    // the first window's names.
    EXPECT_EQ(seconda->intTmp().fileName(), "INTTM01.DB");
    EXPECT_EQ(seconda->aspRTmp().fileName(), "ASPRT01.DB");
    EXPECT_EQ(seconda->recTmp().fileName(), "RECTM01.DB");
    // Built from the queried table's fields: all shown, no conditions.
    EXPECT_EQ(query::LeggiDefinizione(seconda->intTmp()),
              (query::Definizione{{1, "Codice", 1, ""}, {2, "Cliente", 1, ""}, {3, "Zona", 1, ""},
                                  {4, "Note", 1, ""}, {5, "Importo", 1, ""}, {6, "Data", 1, ""}}));
    const std::string cartella = joinPath(tempDir, "QUERY/INTTMP");
    // Closing the second window deletes its numbered copy, while the first window's INTTMP.DB
    // stays on disk after it closes.
    seconda.reset();
    EXPECT_FALSE(Table::exists(cartella, "INTTM01.DB"));
    prima.reset();
    EXPECT_TRUE(Table::exists(cartella, "INTTMP.DB"));
}

TEST_F(AraQueryFormTest, TastiDellaDefinizione) {
    auto f = finestra();
    f->Apri();
    auto riga = [&](int n) { return query::LeggiDefinizione(f->intTmp())[static_cast<size_t>(n - 1)]; };

    vaiRiga(*f, 1);
    // Key 3 toggles the row's shown flag between 1 and 0.
    f->TastoDefinizione(3);
    EXPECT_EQ(riga(1).mostra, 0);
    f->TastoDefinizione(3);
    EXPECT_EQ(riga(1).mostra, 1);

    vaiRiga(*f, 2);
    // Key 5 writes the field name; key 4 then adds "(" and, pressed again, ")".
    f->TastoDefinizione(5);
    EXPECT_EQ(riga(2).condizione, "Cliente");
    f->TastoDefinizione(4);
    EXPECT_EQ(riga(2).condizione, "(Cliente");
    f->TastoDefinizione(4);
    EXPECT_EQ(riga(2).condizione, "(Cliente)");

    const struct {
        int riga;
        const char *finestra;
        const char *valore;
        const char *condizione;
    } valori[] = {
        {2, "Inserisci il valore", "O'Brien", "(Cliente='O''Brien')"},
        {5, "Inserisci il valore", "1.500,5", "(Importo=1500.5)"},
        {6, "Inserisci la data", "01/02/2003", "(Data='01/02/2003')"},
    };
    for (const auto &v : valori) {
        vaiRiga(*f, v.riga);
        // The script waits for the window with that title, types into Edit1 and clicks OK.
        copione(std::string("window ") + v.finestra + "\ntype Edit1 " + v.valore + "\nclick OKBtn\n");
        f->TastoDefinizione(10);
        EXPECT_EQ(riga(v.riga).condizione, v.condizione) << tutteLeRighe();
    }

    vaiRiga(*f, 4);
    copione("window Editor condizione\ntype MemoCondizione (Note IS NULL)\nclick OKBtn\n");
    // Key 9 opens the free condition editor, whose text is stored as typed.
    f->TastoDefinizione(9);
    EXPECT_EQ(riga(4).condizione, "(Note IS NULL)") << tutteLeRighe();

    f->ButtonDeselezTuttoClick();
    for (const auto &r : query::LeggiDefinizione(f->intTmp())) EXPECT_EQ(r.mostra, 0);
    f->ButtonSelezionaTuttoClick();
    for (const auto &r : query::LeggiDefinizione(f->intTmp())) EXPECT_EQ(r.mostra, 1);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// A stored query with a type-7 row opens locked: the editing keys and select-all are refused and
// the definition stays as stored.
TEST_F(AraQueryFormTest, BloccataRifiutaEGliAltriTipiNonSiModificano) {
    {
        query::StoricoQuery storico(lavoroDir);
        storico.Salva({1, 1}, {{1, "Codice", 1, ""}, {2, "Cliente", 1, ""}, {3, "QUERY BLOCCATA", 7, ""}});
    }
    auto f = finestra();
    f->setModoStorico(true);
    f->setLavoroDir(lavoroDir);
    f->setChiave({1, 1});
    f->Apri();
    EXPECT_TRUE(f->stato().bloccata);
    vaiRiga(*f, 1);
    f->TastoDefinizione(3);     // refused on a locked query
    vaiRiga(*f, 3);
    // Row 3 is the lock row, not a field, so key 5 leaves it unchanged even apart from the lock.
    f->TastoDefinizione(5);     // not a field row
    EXPECT_EQ(query::LeggiDefinizione(f->intTmp()),
              (query::Definizione{{1, "Codice", 1, ""}, {2, "Cliente", 1, ""}, {3, "QUERY BLOCCATA", 7, ""}}));
    copione("answer OK bloccata\n");
    f->ButtonSelezionaTuttoClick();
    EXPECT_TRUE(haRiga("[warning] Attenzione: operazione non possibile, la Query è bloccata!")) << tutteLeRighe();
    f->ButtonChiudiClick();   // nothing changed: no question
    EXPECT_FALSE(haRiga("[confirm] Aggiornare lo storico interrogazioni? -> OK"));
}

// Filters Zona on NORD, then cycles the answer's number format with key 5.
TEST_F(AraQueryFormTest, RispostaConRaggruppamentoCifre) {
    auto f = finestra();
    f->Apri();
    copione("window Inserisci il valore\ntype Edit1 NORD\nclick OKBtn\n");
    vaiRiga(*f, 3);
    f->TastoDefinizione(10);
    ASSERT_TRUE(f->ButtonEseguiClick()) << tutteLeRighe();
    EXPECT_TRUE(f->inRisposta());
    EXPECT_EQ(f->findChild<QLabel *>("StaticTotaleRecord")->text().toStdString(), "2");
    QTableView *g = griglia(*f, "DBGrid2");
    g->setCurrentIndex(g->model()->index(0, 4));
    EXPECT_EQ(cella(g, 0, 4), "1500,5");
    // The raw "1500,5" becomes grouped with two decimals and right-aligned, then grouped and
    // rounded to "1.501", then raw again: three presses return to the start.
    f->TastoRisposta(5);
    EXPECT_EQ(cella(g, 0, 4), "1.500,50");
    EXPECT_EQ(g->model()->index(0, 4).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    f->TastoRisposta(5);
    EXPECT_EQ(cella(g, 0, 4), "1.501");
    f->TastoRisposta(5);
    EXPECT_EQ(cella(g, 0, 4), "1500,5");

    // Through the record view and back, the grid's row is still the one a lookup would return.
    f->TastoRisposta(7);
    EXPECT_TRUE(f->inScheda());
    f->TastoRisposta(7);
    EXPECT_FALSE(f->inScheda());
    g->setCurrentIndex(g->model()->index(1, 0));
    // Reads the value from the grid's current row, here the second one.
    EXPECT_EQ(f->CampoRispostaCorrente("Codice"), "3");

    // F3 hides columns while more than one is visible.
    for (int c = 0; c < 6; ++c) {
        g->setCurrentIndex(g->model()->index(0, c));
        f->TastoRisposta(3);
    }
    int visibili = 0;
    for (int c = 0; c < 6; ++c) visibili += g->isColumnHidden(c) ? 0 : 1;
    EXPECT_EQ(visibili, 1);
    f->TastoRisposta(4);   // the base look again
    for (int c = 0; c < 6; ++c) EXPECT_FALSE(g->isColumnHidden(c));

    f->ButtonRitornaQueryClick();
    EXPECT_FALSE(f->inRisposta());
}

TEST_F(AraQueryFormTest, SchedaRecordConMemoEstesi) {
    // Split into 100-character lines: 100, 100 and 50 with "Si"; only the first 100 with "No".
    const std::string memo = std::string(120, 'a') + std::string(130, 'b');   // 250 characters, no blanks
    {
        Table t(joinPath(lavoroDir, "VENDITE"), "VENDITE.DB");
        t.open();
        ASSERT_TRUE(t.findKey({tables::Value(3LL)}));
        t.edit();
        t.fieldByName("Note").setString(memo);
        t.post();
    }
    const struct {
        const char *impostazione;
        std::vector<std::string> righeNote;
    } casi[] = {
        {"Si", {memo.substr(0, 100), memo.substr(100, 100), memo.substr(200)}},
        {"No", {memo.substr(0, 100)}},
    };
    for (const auto &c : casi) {
        impostaMemoEstesi(c.impostazione);
        auto f = schedaDelCodice3();
        ASSERT_TRUE(f->inScheda()) << tutteLeRighe();
        std::vector<std::string> note;
        for (const auto &[nome, dato] : f->righeScheda())
            if (nome == "Note") note.push_back(dato);
        EXPECT_EQ(note, c.righeNote) << c.impostazione;
        // One working record per line shown, so a split memo adds records.
        EXPECT_EQ(f->recTmp().recordCount(), static_cast<long long>(f->righeScheda().size()));
        EXPECT_EQ(f->righeScheda().front(), (std::pair<std::string, std::string>{"Codice", "3"}));
        EXPECT_EQ(f->lunghezzaMassimaDato(), 100);

        // Opened on the record view, its button goes back to the definition and comes back after the run.
        f->ButtonRecordClick();
        EXPECT_FALSE(f->inRisposta());
        ASSERT_TRUE(f->ButtonEseguiClick());
        EXPECT_TRUE(f->inScheda());
    }
}

// "Condizione" and the record view's "Dato" take the grid's width as laid out on screen, from the first
// opening (not only after "Ritorna a Query"); the other columns read their titles whole.
TEST_F(AraQueryFormTest, ColonneDallaLarghezzaDellaGrigliaSulloSchermo) {
    auto f = schedaDelCodice3();
    ASSERT_TRUE(f->inScheda()) << tutteLeRighe();
    f->resize(1100, 700);
    f->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QTableView *risposta = griglia(*f, "DBGrid2");
    // Clamped to 1 so the expected width is never zero.
    const int carattere = std::max(risposta->fontMetrics().averageCharWidth(), 1);
    // The column is (grid width − 270) / 8 + 1 characters wide; a 1000-pixel grid gives 730 / 8 +
    // 1 = 92 characters.
    EXPECT_EQ(risposta->columnWidth(1), ((risposta->width() - 270) / 8 + 1) * carattere);
    // Over 60 characters is only reached from the laid-out width, not the default size before
    // showing.
    EXPECT_GT(risposta->columnWidth(1), 60 * carattere);

    f->ButtonRecordClick();   // back to the definition
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QTableView *definizione = griglia(*f, "DBGrid1");
    ASSERT_TRUE(definizione->isVisible());
    const int carattereDef = std::max(definizione->fontMetrics().averageCharWidth(), 1);
    // Same rule with 230 pixels reserved and a floor of 4 characters.
    EXPECT_EQ(definizione->columnWidth(3), std::max((definizione->width() - 230) / 8 + 1, 4) * carattereDef);
    EXPECT_GT(definizione->columnWidth(3), 60 * carattereDef);
    for (int c = 0; c < definizione->model()->columnCount(); ++c)
        EXPECT_GE(definizione->columnWidth(c), definizione->horizontalHeader()->sectionSizeHint(c)) << c;
}

TEST_F(AraQueryFormTest, CopiaSqlNelClipboard) {
    auto f = finestra();
    f->setLavoroDir(lavoroDir);
    f->Apri();
    // Hides every row but Cliente, so the script selects a single field.
    for (int r : {1, 3, 4, 5, 6}) {
        vaiRiga(*f, r);
        f->TastoDefinizione(3);
    }
    // The helper window is confirmed first, then the "Script" message is answered.
    copione("window Form di appoggio per funzioni query\nclick ButtonOK\nanswer OK Script\n");
    f->CopiaSqlNelClipboard();
    EXPECT_TRUE(haRiga("[message] Script SQL copiato!")) << tutteLeRighe();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "SELECT\n\"VENDITE\\VENDITE.DB\".\"Cliente\"\nFROM \n\"VENDITE\\VENDITE.DB\"\n");
    // The copy was one build only: the next run answers.
    EXPECT_FALSE(f->inRisposta());
    EXPECT_TRUE(f->ButtonEseguiClick()) << tutteLeRighe();
    EXPECT_EQ(colonna(f->motore().TabRispTmp(), "Cliente").size(), 5u);
}

TEST_F(AraQueryFormTest, ChiusuraInModoStorico) {
    // A key with no stored query: the window starts from the table's fields and saves under this
    // key when closed.
    const query::ChiaveQuery chiave{1000, 2};
    {
        auto f = finestra();
        f->setModoStorico(true);
        f->setLavoroDir(lavoroDir);
        f->setChiave(chiave);
        f->Apri();
        vaiRiga(*f, 2);
        // Hides Cliente, the change that makes closing ask about the store.
        f->TastoDefinizione(3);
        copione("answer OK Aggiornare\n");
        f->ButtonChiudiClick();
        EXPECT_TRUE(haRiga("[confirm] Aggiornare lo storico interrogazioni? -> OK")) << tutteLeRighe();
    }
    lines.clear();
    auto f = finestra();
    f->setModoStorico(true);
    f->setLavoroDir(lavoroDir);
    f->setChiave(chiave);
    f->Apri();
    // Reopened under the same key, the saved definition keeps Cliente hidden.
    EXPECT_EQ(query::LeggiDefinizione(f->intTmp())[1].mostra, 0);
    f->ButtonChiudiClick();   // unchanged: no question
    // With no change, closing asks nothing and writes nothing to the transcript.
    EXPECT_TRUE(lines.empty()) << tutteLeRighe();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

} // namespace
} // namespace bpx
