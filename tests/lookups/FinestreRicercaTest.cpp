// The five lookup windows in-process: what each shows (caption, size, font, grid columns, buttons and
// their names), key searches with their markers and column order, the accounts window's sub-account
// search with normalisation and restriction to sub-accounts, the nature shown after the timer, the
// generic search on the grid, navigation, the two closing buttons and a table that cannot be opened.
#include "lookups/RPContiForm.h"
#include "lookups/RicercaBaseForm.h"

#include "LookupsFixture.h"
#include "platform/ui/TableModel.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace bpx {
namespace {

// The windows are built in this process. SetUp runs the base fixture's setup first and then
// apriContesto, so every test starts with both done.
class FinestreRicercaTest : public test::LookupsFixture {
protected:
    void SetUp() override {
        LookupsFixture::SetUp();
        apriContesto();
    }

    // Turns a visual position into a field name. It goes through the header's logical index and
    // then the model, so it follows the column moves a key search makes: after a search by RagSoc,
    // visual 0 is "RagSoc".
    static std::string colonna(TRicercaBaseForm &f, int visuale) {
        ui::DataGrid *g = f.griglia();
        return g->tableModel()->fieldOfColumn(g->horizontalHeader()->logicalIndex(visuale));
    }
    // A missing frame records a failure and counts as not visible. isHidden is used so the check
    // also works on windows that were never shown.
    static bool marcatoreVisibile(TRicercaBaseForm &f, const char *nome) {
        auto *p = f.findChild<QFrame *>(nome);
        EXPECT_NE(p, nullptr) << nome;
        return p && !p->isHidden();
    }
    // Looks up a button by object name, recording a failure when it is absent.
    static QPushButton *pulsante(TRicercaBaseForm &f, const char *nome) {
        auto *b = f.findChild<QPushButton *>(nome);
        EXPECT_NE(b, nullptr) << nome;
        return b;
    }
};

// Expected look of one window: title, grid fields in visual order, and its key-search buttons with
// their captions, where "&" marks the keyboard mnemonic.
struct CasoFinestra {
    MembroRicerca membro;
    const char *caption;
    std::vector<std::string> colonne;
    std::vector<std::pair<const char *, const char *>> ricerche;   // button, caption
};

// Each of the five windows is checked for size, font, read-only grid, column order, record count
// label, common and specific buttons, hidden controls, navigator and record fields.
TEST_F(FinestreRicercaTest, ComeSiPresentaOgniFinestra) {
    const CasoFinestra casi[] = {
        {MembroRicerca::PConti, "Ricerche sottoconti", {"Codice", "Mastro", "Conto", "SottoConto", "Descrizione"},
         {{"ButtonCodice", "&1.Codice"}, {"ButtonDescrizione", "&2.Descrizione"}}},
        {MembroRicerca::Causali, "Ricerca causale", {"Codice", "Descrizione"}, {{"ButtonCodice", "&1.Codice"}}},
        {MembroRicerca::CodIva, "Ricerca codice IVA", {"Codice", "Aliquota", "DescrizioneRidotta", "DescrizioneEstesa"},
         {{"ButtonCodice", "&1.Codice"}}},
        {MembroRicerca::Pagamenti, "Ricerca pagamento", {"Codice", "Descrizione"}, {{"ButtonCodice", "&1.Codice"}}},
        {MembroRicerca::Fornitori, "Ricerca fornitore", {"Codice", "Conto", "RagSoc"},
         {{"ButtonCodice", "&1.Codice"}, {"ButtonConto", "&2.Conto"}, {"ButtonRagSoc", "&3.Rag.Soc."}}},
    };
    for (const auto &c : casi) {
        auto f = CreaFinestraRicerca(c.membro, *dataModule);
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(f->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(f->size(), QSize(800, 600));
        EXPECT_EQ(f->font().family(), "Tahoma");
        EXPECT_EQ(f->font().pixelSize(), 13);
        ASSERT_NE(f->griglia(), nullptr);
        EXPECT_EQ(f->griglia()->objectName(), "DBGrid1");
        EXPECT_EQ(f->griglia()->editTriggers(), QAbstractItemView::NoEditTriggers);
        std::vector<std::string> colonne;
        // Columns are read in visual order through colonna, so the check also covers the starting
        // column arrangement.
        for (int i = 0; i < f->griglia()->tableModel()->columnCount(); ++i) colonne.push_back(colonna(*f, i));
        EXPECT_EQ(colonne, c.colonne);
        EXPECT_EQ(f->griglia()->tableModel()->rowCount() > 0, true);
        // The record-count label must match the table's own recordCount, not only the grid's rows.
        EXPECT_EQ(f->findChild<QLabel *>("LabelNumeroRecord")->text().toLongLong(), f->tabella().recordCount());
        for (const auto &[nome, caption] : c.ricerche) EXPECT_EQ(pulsante(*f, nome)->text().toStdString(), caption);
        const std::pair<const char *, const char *> comuni[] = {
            {"ButtonRicGenerica", "&G"}, {"ButtonRicSuccessiva", "&S"}, {"ButtonRitorna", "&Ritorna"},
            {"ButtonChiudi", "Ch&iudi"}};
        for (const auto &[nome, caption] : comuni) EXPECT_EQ(pulsante(*f, nome)->text().toStdString(), caption);
        // These two buttons only need to exist; their captions are not checked.
        for (const char *nome : {"ButtonRicGenericaMemo", "ButtonRicSuccessivaMemo"}) EXPECT_TRUE(pulsante(*f, nome));
        EXPECT_TRUE(pulsante(*f, "ButtonAggRete")->isHidden());
        // The query tool's two entries.
        for (const char *nome : {"ButtonQuery", "ButtonCappotta"}) {
            EXPECT_FALSE(pulsante(*f, nome)->isHidden()) << nome;
            EXPECT_TRUE(pulsante(*f, nome)->isEnabled()) << nome;
        }
        for (const char *nome : {"NavigatorFirst", "NavigatorPrior", "NavigatorNext", "NavigatorLast"})
            EXPECT_NE(f->findChild<QWidget *>(nome), nullptr) << nome;
        // The buffer widget exists in every window but stays hidden.
        auto *memo = f->findChild<QWidget *>("MemoBuffer");
        ASSERT_NE(memo, nullptr);
        EXPECT_TRUE(memo->isHidden());
        // The record fields are read-only and show the first record.
        auto *codice = f->findChild<QLineEdit *>("DBEditCodice");
        ASSERT_NE(codice, nullptr);
        EXPECT_TRUE(codice->isReadOnly());
        EXPECT_EQ(codice->text().toStdString(), f->CodiceCorrente());
    }
}

// Causal code "11" sits on grid row 3, zero-based. A failed Posiziona keeps both the record and
// the window where they were.
TEST_F(FinestreRicercaTest, PosizionamentoNavigazioneEChiusura) {
    auto f = CreaFinestraRicerca(MembroRicerca::Causali, *dataModule);
    EXPECT_TRUE(f->Posiziona("11"));
    EXPECT_EQ(f->CodiceCorrente(), "11");
    EXPECT_EQ(f->findChild<QLineEdit *>("DBEditDescrizione")->text().toStdString(), "Fattura di acquisto");
    EXPECT_EQ(f->griglia()->currentIndex().row(), 3);
    EXPECT_FALSE(f->Posiziona("999"));
    EXPECT_EQ(f->CodiceCorrente(), "11");   // a failed positioning leaves the window where it was

    // The navigator buttons are found as plain widgets and cast to buttons to be clicked. Last,
    // First and Next give "90", "1" and "2", and the code field follows.
    qobject_cast<QAbstractButton *>(f->findChild<QWidget *>("NavigatorLast"))->click();
    EXPECT_EQ(f->CodiceCorrente(), "90");
    qobject_cast<QAbstractButton *>(f->findChild<QWidget *>("NavigatorFirst"))->click();
    EXPECT_EQ(f->CodiceCorrente(), "1");
    qobject_cast<QAbstractButton *>(f->findChild<QWidget *>("NavigatorNext"))->click();
    EXPECT_EQ(f->CodiceCorrente(), "2");
    EXPECT_EQ(f->findChild<QLineEdit *>("DBEditCodice")->text(), "2");

    // The grid moves the table: the fields follow.
    f->griglia()->setCurrentIndex(f->griglia()->tableModel()->index(4, 1));
    EXPECT_EQ(f->CodiceCorrente(), "12");
    EXPECT_EQ(f->findChild<QLineEdit *>("DBEditCodice")->text(), "12");

    // The two closing buttons give different dialog results: Ritorna 1, Chiudi 2.
    pulsante(*f, "ButtonRitorna")->click();
    EXPECT_EQ(f->result(), 1);
    auto g = CreaFinestraRicerca(MembroRicerca::Pagamenti, *dataModule);
    pulsante(*g, "ButtonChiudi")->click();
    EXPECT_EQ(g->result(), 2);
}

// Each window is shown first, so that close() and Escape act on a visible window. Both ways of
// closing must give result 2, the same as Chiudi, for all five windows.
TEST_F(FinestreRicercaTest, ChiusaDallaBarraOConEscEComeChiudi) {
    for (MembroRicerca m : {MembroRicerca::PConti, MembroRicerca::Causali, MembroRicerca::CodIva,
                            MembroRicerca::Pagamenti, MembroRicerca::Fornitori}) {
        for (bool esc : {false, true}) {
            auto f = CreaFinestraRicerca(m, *dataModule);
            f->show();
            if (esc) QTest::keyClick(f.get(), Qt::Key_Escape);
            else f->close();
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(f->result(), 2) << f->windowTitle().toStdString() << (esc ? " Esc" : " chiusa");
        }
    }
}

// The scripted "input" answers the prompt that a key-search button opens. A search by name finds
// "106", moves the marker to PanelRagSoc and makes RagSoc the first visible column. The other
// columns keep their relative order.
TEST_F(FinestreRicercaTest, RicercaPerChiaveConMarcatoreEOrdineDelleColonne) {
    auto f = CreaFinestraRicerca(MembroRicerca::Fornitori, *dataModule);
    EXPECT_TRUE(marcatoreVisibile(*f, "PanelCodice"));
    copione("input Studio\n");
    pulsante(*f, "ButtonRagSoc")->click();
    EXPECT_EQ(f->CodiceCorrente(), "106");
    EXPECT_TRUE(haRiga("[input] Inserisci la ragione sociale del fornitore: -> Studio")) << tutteLeRighe();
    EXPECT_TRUE(marcatoreVisibile(*f, "PanelRagSoc"));
    EXPECT_FALSE(marcatoreVisibile(*f, "PanelCodice"));
    EXPECT_EQ(colonna(*f, 0), "RagSoc");
    EXPECT_EQ(colonna(*f, 1), "Codice");
    EXPECT_EQ(colonna(*f, 2), "Conto");

    // stop() runs before every new copione, so a new script starts with no steps left over from
    // the previous one.
    ui::Automation::stop();
    copione("input 103\n");
    pulsante(*f, "ButtonCodice")->click();
    EXPECT_EQ(f->CodiceCorrente(), "103");
    EXPECT_TRUE(marcatoreVisibile(*f, "PanelCodice"));
    EXPECT_EQ(colonna(*f, 0), "Codice");
    EXPECT_EQ(colonna(*f, 1), "Conto");
    EXPECT_EQ(colonna(*f, 2), "RagSoc");

    // Cancel leaves everything as it was.
    ui::Automation::stop();
    // Answering the prompt with Cancel changes neither the record nor the marker.
    copione("input Cancel\n");
    pulsante(*f, "ButtonConto")->click();
    EXPECT_EQ(f->CodiceCorrente(), "103");
    EXPECT_TRUE(marcatoreVisibile(*f, "PanelCodice"));

    // The nearest record when the value is not there: the first one after it.
    ui::Automation::stop();
    // Causal code 14 does not exist, and the search lands on 20, the next code after it.
    auto c = CreaFinestraRicerca(MembroRicerca::Causali, *dataModule);
    copione("input 14\n");
    pulsante(*c, "ButtonCodice")->click();
    EXPECT_EQ(c->CodiceCorrente(), "20");
    EXPECT_TRUE(haRiga("[input] Inserisci il codice causale: -> 14")) << tutteLeRighe();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// The accounts window starts on "01". The script drives the sub-account dialog: it types the short
// form, presses Enter, which only normalises, and then presses OK.
TEST_F(FinestreRicercaTest, ContiRicercaPerSottocontoNormalizzaERestringe) {
    auto f = CreaFinestraRicerca(MembroRicerca::PConti, *dataModule);
    EXPECT_EQ(f->CodiceCorrente(), "01");
    copione("window RICERCA PER SOTTOCONTO\n"
            "type Edit1 1.5.23\n"
            "key Edit1 Enter\n"
            "click OKBtn\n");
    pulsante(*f, "ButtonCodice")->click();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
    EXPECT_EQ(f->CodiceCorrente(), "01005000023");
    EXPECT_TRUE(marcatoreVisibile(*f, "PanelCodice"));
    // Only sub-accounts are left in the grid.
    tables::Table &t = f->tabella();
    long long sottoconti = 0;
    for (t.first(); !t.eof(); t.next()) {
        EXPECT_EQ(t.fieldByName("Tipo").asInteger(), 3) << t.fieldByName("Codice").asString();
        ++sottoconti;
    }
    EXPECT_GT(sottoconti, 5);
    EXPECT_EQ(f->griglia()->tableModel()->rowCount(), sottoconti);
    EXPECT_EQ(f->findChild<QLabel *>("LabelNumeroRecord")->text().toLongLong(), sottoconti);

    // The description search runs on the restricted table. "valori" finds "Valori bollati"
    // (01005000024) and moves Descrizione to the first column.
    ui::Automation::stop();
    copione("input valori\n");
    pulsante(*f, "ButtonDescrizione")->click();
    EXPECT_EQ(f->CodiceCorrente(), "01005000024");   // "Valori bollati", the index ignores case
    EXPECT_TRUE(marcatoreVisibile(*f, "PanelDescrizione"));
    EXPECT_EQ(colonna(*f, 0), "Descrizione");
    EXPECT_EQ(colonna(*f, 1), "Codice");
    EXPECT_TRUE(haRiga("[input] Inserisci la descrizione: -> valori")) << tutteLeRighe();
}

// The sub-account dialog is modal, so clicking ButtonCodice blocks inside its event loop. A 20 ms
// timer runs this check from within that loop.
TEST_F(FinestreRicercaTest, UscitaDalCampoDelSottocontoNormalizzaPrimaDellaConferma) {
    auto f = CreaFinestraRicerca(MembroRicerca::PConti, *dataModule);
    copione("window RICERCA PER SOTTOCONTO\n"
            "type Edit1 1.5.23\n"
            "key Edit1 Tab\n");
    std::string visto;
    int lunghezzaMassima = 0;
    QTimer controllo;
    // The check waits until the script has typed the code and pressed Tab and the dialog is the
    // active modal widget. It then stops the timer so it acts only once, reads the field and its
    // length limit (11), and confirms with OK.
    QObject::connect(&controllo, &QTimer::timeout, [&] {
        auto *dialogo = QApplication::activeModalWidget();
        if (!copioneFinito() || !dialogo || dialogo->windowTitle() != "RICERCA PER SOTTOCONTO") return;
        controllo.stop();
        auto *campo = dialogo->findChild<QLineEdit *>("Edit1");
        visto = campo->text().toStdString();
        lunghezzaMassima = campo->maxLength();
        EXPECT_EQ(dialogo->findChild<QLabel *>("Label1")->text(), "Inserisci il sottoconto:");
        dialogo->findChild<QPushButton *>("OKBtn")->click();
    });
    controllo.start(20);
    pulsante(*f, "ButtonCodice")->click();
    EXPECT_EQ(visto, "01005000023");
    EXPECT_EQ(lunghezzaMassima, 11);
    EXPECT_EQ(f->CodiceCorrente(), "01005000023");
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// The first Enter in the sub-account dialog shows the normalised code; confirming is the next Enter.
TEST_F(FinestreRicercaTest, InvioNelSottocontoMostraPrimaIlCodiceNormalizzato) {
    auto f = CreaFinestraRicerca(MembroRicerca::PConti, *dataModule);
    copione("window RICERCA PER SOTTOCONTO\n");
    std::string visto;
    bool ancoraAperto = false;
    QTimer controllo;
    QObject::connect(&controllo, &QTimer::timeout, [&] {
        auto *dialogo = QApplication::activeModalWidget();
        if (!copioneFinito() || !dialogo || dialogo->windowTitle() != "RICERCA PER SOTTOCONTO") return;
        controllo.stop();
        // Typed as a user types: the field is not left before Enter.
        auto *campo = dialogo->findChild<QLineEdit *>("Edit1");
        // selectAll makes the typed text replace whatever the field already holds.
        campo->selectAll();
        QTest::keyClicks(campo, "1.5.23");
        QTest::keyClick(campo, Qt::Key_Return);
        visto = campo->text().toStdString();
        // Read between the two Enters: the first only normalises the text and must leave the
        // dialog open.
        ancoraAperto = dialogo->isVisible();
        QTest::keyClick(campo, Qt::Key_Return);
    });
    controllo.start(20);
    pulsante(*f, "ButtonCodice")->click();
    EXPECT_EQ(visto, "01005000023");
    EXPECT_TRUE(ancoraAperto);
    EXPECT_EQ(f->CodiceCorrente(), "01005000023");
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// A code the key cannot hold ("abc" for a numeric code) is refused, and the window, its grid and
// "&Ritorna" stay on the record they showed.
TEST_F(FinestreRicercaTest, RicercaPerCodiceFallitaLasciaIlRecordMostrato) {
    for (MembroRicerca m : {MembroRicerca::Causali, MembroRicerca::CodIva, MembroRicerca::Pagamenti}) {
        auto f = CreaFinestraRicerca(m, *dataModule);
        SCOPED_TRACE(f->windowTitle().toStdString());
        qobject_cast<QAbstractButton *>(f->findChild<QWidget *>("NavigatorLast"))->click();
        const std::string mostrato = f->findChild<QLineEdit *>("DBEditCodice")->text().toStdString();
        const int riga = f->griglia()->currentIndex().row();
        ASSERT_GT(riga, 0);
        // The script answers the code prompt with "abc" and then the error message with OK.
        // copioneFinito confirms both steps were used.
        copione("input abc\nanswer OK non è valido per il campo Codice\n");
        pulsante(*f, "ButtonCodice")->click();
        EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
        EXPECT_EQ(f->CodiceCorrente(), mostrato);
        EXPECT_EQ(f->findChild<QLineEdit *>("DBEditCodice")->text().toStdString(), mostrato);
        EXPECT_EQ(f->griglia()->currentIndex().row(), riga);
        // The grid cell at the same row must still show the same code, which proves the model was
        // not moved to another record.
        ui::TableModel *modello = f->griglia()->tableModel();
        EXPECT_EQ(modello->data(modello->index(riga, modello->columnOfField("Codice"))).toString().toStdString(),
                  mostrato);
        // Ritorna after the refused search returns the record that was shown.
        pulsante(*f, "ButtonRitorna")->click();
        EXPECT_EQ(f->result(), 1);
        EXPECT_EQ(f->CodiceCorrente(), mostrato);
        ui::Automation::stop();
    }
    EXPECT_TRUE(haRiga("[error] Il valore \"abc\" non è valido per il campo Codice")) << tutteLeRighe();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// The grid has the focus when the window opens; Tab leaves it without changing the record; Enter or a
// double click on a row returns that row as "&Ritorna" does.
TEST_F(FinestreRicercaTest, GrigliaFuocoTabInvioEDoppioClic) {
    auto f = CreaFinestraRicerca(MembroRicerca::Causali, *dataModule);
    ASSERT_TRUE(f->Posiziona("11"));
    f->show();
    ui::DataGrid *g = f->griglia();
    ASSERT_EQ(f->focusWidget(), g);
    QTest::keyClick(f->focusWidget(), Qt::Key_Down);
    EXPECT_EQ(f->CodiceCorrente(), "12");
    for (int i = 0; i < 20; ++i) QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_EQ(f->CodiceCorrente(), "12");
    EXPECT_EQ(g->currentIndex().row(), 4);
    EXPECT_NE(f->focusWidget(), g);
    EXPECT_TRUE(f->isVisible());
    // Return on the grid closes the window with result 1, as Ritorna does.
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), 1);
    EXPECT_EQ(f->CodiceCorrente(), "12");

    auto h = CreaFinestraRicerca(MembroRicerca::Causali, *dataModule);
    h->show();
    ui::DataGrid *griglia = h->griglia();
    // Row 3 holds "11". Double-clicking the centre of its second cell returns that record.
    const QModelIndex cella = griglia->tableModel()->index(3, 1);
    QTest::mouseDClick(griglia->viewport(), Qt::LeftButton, {}, griglia->visualRect(cella).center());
    EXPECT_FALSE(h->isVisible());
    EXPECT_EQ(h->result(), 1);
    EXPECT_EQ(h->CodiceCorrente(), "11");
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// The nature description is filled in by a timer. qWaitFor polls for up to 3000 ms until the first
// record's nature appears.
TEST_F(FinestreRicercaTest, NaturaDopoIlTimer) {
    auto f = CreaFinestraRicerca(MembroRicerca::PConti, *dataModule);
    auto *conti = dynamic_cast<TRPContiForm *>(f.get());
    ASSERT_NE(conti, nullptr);
    EXPECT_EQ(f->findChild<QLabel *>("LabelNatura")->text(), "Natura:");
    EXPECT_TRUE(QTest::qWaitFor([&] { return conti->DescrizioneNatura() == "Patrimoniale attività"; }, 3000));
    f->Posiziona("10001000001");   // nature PP
    // Right after Posiziona the timer is running and the old description is still shown. The new
    // one appears only after the timer fires, and the timer then stops.
    EXPECT_TRUE(conti->timerNaturaAttivo());
    EXPECT_EQ(conti->DescrizioneNatura(), "Patrimoniale attività");   // not before the timer fires
    EXPECT_TRUE(QTest::qWaitFor([&] { return conti->DescrizioneNatura() == "Patrimoniale passività"; }, 3000));
    EXPECT_FALSE(conti->timerNaturaAttivo());
}

// The generic search answers a prompt and looks in all grid columns. "cassa" first hits the
// Descrizione of "01005", and the grid selects only that cell.
TEST_F(FinestreRicercaTest, RicercaGenericaSullaGriglia) {
    auto f = CreaFinestraRicerca(MembroRicerca::PConti, *dataModule);
    copione("input cassa\n");
    ASSERT_TRUE(f->ButtonRicGenericaClick()) << tutteLeRighe();
    EXPECT_EQ(f->CodiceCorrente(), "01005");   // "Cassa e valori"
    EXPECT_EQ(f->griglia()->currentField(), "Descrizione");
    EXPECT_EQ(f->griglia()->selectionModel()->selectedIndexes(), QModelIndexList{f->griglia()->currentIndex()});
    EXPECT_EQ(f->findChild<QLineEdit *>("DBEditCodice")->text(), "01005");
    // recNo counts from 1 while grid rows count from 0, hence the +1.
    EXPECT_EQ(f->griglia()->currentIndex().row() + 1, f->tabella().recNo());
    // ButtonRicSuccessiva continues from the last hit, reaching "01005000023". LabelRecord shows
    // the new recNo.
    ASSERT_TRUE(f->ButtonRicSuccessivaClick());
    EXPECT_EQ(f->CodiceCorrente(), "01005000023");
    EXPECT_EQ(f->findChild<QLabel *>("LabelRecord")->text().toLongLong(), f->tabella().recNo());

    // A hit in another column of the same record moves the grid's cell, which is what shows it.
    ui::Automation::stop();
    // "01" first hits the Codice of record "01". The next hit is the Mastro column of the same
    // record, so only the grid cell moves and the row stays.
    copione("input 01\n");
    ASSERT_TRUE(f->ButtonRicGenericaClick()) << tutteLeRighe();
    EXPECT_EQ(f->CodiceCorrente(), "01");
    EXPECT_EQ(f->griglia()->currentField(), "Codice");
    const int riga = f->griglia()->currentIndex().row();
    ASSERT_TRUE(f->ButtonRicSuccessivaClick());
    EXPECT_EQ(f->CodiceCorrente(), "01");
    EXPECT_EQ(f->griglia()->currentField(), "Mastro");
    EXPECT_EQ(f->griglia()->currentIndex().row(), riga);
    EXPECT_EQ(f->griglia()->selectionModel()->selectedIndexes(), QModelIndexList{f->griglia()->currentIndex()});
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// LavoroDir is pointed at an empty folder, so no table can be opened. The script holds one OK
// answer per connection error, six in all, because the accounts window reports two: accounts and
// nature.
TEST_F(FinestreRicercaTest, TabellaNonApribile) {
    test::TempDir vuota;
    store->Inserisci("SFT", "LavoroDir", "1", "", "", "", "", vuota.path(), "");
    copione("answer OK Errore durante la connessione all'archivio dei conti\n"
            "answer OK Errore durante la connessione all'archivio della natura  conti\n"
            "answer OK Errore durante la connessione all'archivio delle causali\n"
            "answer OK Errore durante la connessione all'archivio dei codici IVA\n"
            "answer OK Errore durante la connessione all'archivio dei pagamenti\n"
            "answer OK Errore durante la connessione all'archivio dei fornitori\n");
    for (MembroRicerca m : {MembroRicerca::PConti, MembroRicerca::Causali, MembroRicerca::CodIva,
                            MembroRicerca::Pagamenti, MembroRicerca::Fornitori}) {
        // Each window opens with no rows and an empty code. Positioning and the next search fail,
        // and Ritorna still gives result 1.
        auto f = CreaFinestraRicerca(m, *dataModule);
        EXPECT_EQ(f->CodiceCorrente(), "");
        EXPECT_EQ(f->griglia()->tableModel()->rowCount(), 0);
        EXPECT_FALSE(f->Posiziona("1"));
        EXPECT_FALSE(f->ButtonRicSuccessivaClick());
        pulsante(*f, "ButtonRitorna")->click();
        EXPECT_EQ(f->result(), 1);
    }
    // copioneFinito proves every error message was raised and answered.
    EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

} // namespace
} // namespace bpx
