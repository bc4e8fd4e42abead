// The three letter windows driven as a user drives them: the grids and their formats, the new-row
// dialogs, the supplier selection of the statements with its colours, the date check's messages, and
// the window position kept when they close.
#include "AgentsFixture.h"

#include "agents/EnasarcForm.h"
#include "agents/GrigliaStampe.h"
#include "agents/RappresForm.h"
#include "agents/StRitAcForm.h"
#include "common/ItalianFormat.h"
#include "settings/PosizioneFinestra.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>

#include <memory>

namespace bpx::test {
namespace {

// Each test starts from the same three invoices: 105 and 106 with both dates in the first quarter
// of 2005, and 107 with its first date left empty. Suppliers 105 and 106 carry tax codes 1038 and
// 1040, which the grids below show.
class FinestreTest : public AgentsFixture {
protected:
    // The base set-up runs first, then the context is opened, and only then are the invoices
    // loaded. Every test in this fixture reads that data.
    void SetUp() override {
        AgentsFixture::SetUp();
        apriContesto();
        fatture({
            {"105", "15/02/2005", "01/02/2005", "F1", 1234.5, 283.94, 12.5, "20/08/2005", "16/03/2005"},
            {"106", "31/03/2005", "10/03/2005", "N1", 300, 60},
            {"107", "", "05/03/2005", "B1", 80, 18.4},
        });
    }

    // The texts the grid shows: column titles, then one line per row of cells joined by " | ".
    static std::vector<std::string> Mostra(GrigliaStampe *g) {
        std::vector<std::string> righe;
        // A model may load its rows in batches. Fetching until canFetchMore is false makes
        // rowCount cover every row, so a comparison cannot pass on a partial grid.
        QAbstractItemModel *m = g->model();
        while (m->canFetchMore({})) m->fetchMore({});
        std::string titoli;
        // The separator goes before every column but the first, giving "A | B | C" with no leading
        // bar.
        for (int c = 0; c < m->columnCount(); ++c)
            titoli += (c ? " | " : "") + m->headerData(c, Qt::Horizontal).toString().toStdString();
        righe.push_back(titoli);
        for (int r = 0; r < m->rowCount(); ++r) {
            std::string riga;
            for (int c = 0; c < m->columnCount(); ++c)
                riga += (c ? " | " : "") + m->index(r, c).data().toString().toStdString();
            righe.push_back(riga);
        }
        return righe;
    }

    // A missing child is a non-fatal failure naming the object. The pointer is returned as found,
    // null included, so the test carries on to its other checks.
    template <typename F>
    F *trova(QWidget *w, const char *nome) {
        F *c = w->findChild<F *>(nome);
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }
};

// The clock is fixed on 20 January 2006, so the results do not depend on the day the test runs.
// Amounts show in Italian format: 1234.5 becomes "1.234,50". Year 2005 lists only 105 and 106.
TEST_F(FinestreTest, AgentsWindowListsFormatsAndAddsRowsByHand) {
    auto finestra = std::make_unique<TRappresForm>(nullptr, *dataModule, Clock::fixedOn(Date::fromYmd(2006, 1, 20)));
    finestra->show();
    EXPECT_EQ(finestra->windowTitle().toStdString(), "Lettera riepilogativa Rappresentanti - Ditta: DEMO");
    trova<QLineEdit>(finestra.get(), "EditAnno")->setText("2005");
    finestra->ButtonGeneraElencoClick();
    EXPECT_EQ(Mostra(finestra->Griglia()),
              (std::vector<std::string>{"Fornitore | RagSoc | ImponibileIRPEF | ImportoRitenuta | Tributo",
                                        "105 | Ferri Paolo - Agente di commercio | 1.234,50 | 283,94 | 1038",
                                        "106 | Studio Neri Dott. Luigi - Commercialista | 300,00 | 60,00 | 1040"}));

    // The script drives the modal new-row dialog by its title, typed fields and button. "1.000,5",
    // typed in Italian format, comes back in the grid as "1.000,50". Supplier 107's name is filled
    // in from its code.
    copione("window Nuovo record lettera riepilogativa Rappresentanti - Ditta: DEMO\n"
            "type EditFornitore 107\n"
            "type EditImponibileIrpef 1.000,5\n"
            "type EditImportoRitenuta 230\n"
            "type EditTributo 1038\n"
            "click OK\n");
    finestra->ButtonNuovoClick();
    EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
    EXPECT_EQ(Mostra(finestra->Griglia()).back(), "107 | Bonetti Carla - Agente di commercio | 1.000,50 | 230,00 | 1038");

    // A non-numeric amount makes the assignment fail. The error box is answered OK and logged, and
    // the record count stays at the three rows already present.
    copione("window Nuovo record\n"
            "type EditFornitore 108\n"
            "type EditImponibileIrpef mille\n"
            "click OK\n"
            "answer OK Errore assegnazione dati\n");
    finestra->ButtonNuovoClick();
    EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
    EXPECT_TRUE(haRiga("[error] Errore assegnazione dati: rieseguire l'operazione di inserimento nuova riga!"))
        << tutteLeRighe();
    EXPECT_EQ(finestra->Elenco().Tabella().recordCount(), 3);

    // Cancel closes the dialog without a new row, so the count is unchanged.
    copione("window Nuovo record\nclick Cancel\n");
    finestra->ButtonNuovoClick();
    EXPECT_EQ(finestra->Elenco().Tabella().recordCount(), 3);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(FinestreTest, ClosingKeepsThePositionOfEachWindow) {
    // Each case pairs the situation number under which the window's position is stored with a
    // factory for the window.
    struct Caso {
        TDataModuleBrinaPX::Situazione situazione;
        std::function<QWidget *()> crea;
        QSize dimensioni;   // before any position was kept
    };
    const Clock orologio = Clock::fixedOn(Date::fromYmd(2006, 1, 20));
    // The statements window opens at 1009x619 and the two letter windows at 640x480 while no
    // position is stored yet.
    const Caso casi[] = {
        {TDataModuleBrinaPX::Situazione::Rappres, [&] { return new TRappresForm(nullptr, *dataModule, orologio); },
         {640, 480}},
        {TDataModuleBrinaPX::Situazione::Enasarc, [&] { return new TEnasarcForm(nullptr, *dataModule, orologio); },
         {640, 480}},
        {TDataModuleBrinaPX::Situazione::StRitAc, [&] { return new TStRitAcForm(nullptr, *dataModule, orologio); },
         {1009, 619}},
    };
    // The x offset grows by 10 per window (50, 60, 70). This gives each window a different stored
    // geometry, so one window's record cannot pass for another's.
    int spostamento = 0;
    for (const Caso &c : casi) {
        std::unique_ptr<QWidget> finestra(c.crea());
        finestra->show();
        // Its own size, within what the screen has free, in the middle of it.
        const QRect schermo = finestra->screen()->availableGeometry();
        // On a screen smaller than the default size, the expected size is the free area. For
        // example, 1009x619 on a 1000x600 free area expects 1000x600.
        EXPECT_EQ(finestra->size(), c.dimensioni.boundedTo(schermo.size()));
        // The centres may differ by up to 6 pixels in x plus y, which allows for a window frame's
        // margins.
        EXPECT_LE((finestra->geometry().center() - schermo.center()).manhattanLength(), 6);   // a frame's margins apart
        spostamento += 10;
        finestra->setGeometry(40 + spostamento, 50, 700, 500);
        finestra->close();
        // Closing stores the geometry. It is read back by user, situation number and project code,
        // so an absent record means the close did not save it.
        const std::optional<Geometria> g = LeggiPosizione(store->IBDatabase1(), demo::kUtenteDemo,
                                                          static_cast<int>(c.situazione),
                                                          TDataModuleBrinaPX::CodiceProgetto);
        ASSERT_TRUE(g.has_value()) << static_cast<int>(c.situazione);
        EXPECT_EQ(g->larghezza, 700);
        EXPECT_EQ(g->altezza, 500);

        // Opened again, it comes back where it was left.
        std::unique_ptr<QWidget> ancora(c.crea());
        // The new window is never shown. The stored 700x500 is therefore already applied when it
        // is constructed.
        EXPECT_EQ(ancora->size(), QSize(700, 500));
    }
}

TEST_F(FinestreTest, StatementsWindowTogglesSuppliersAndPaintsTheSelection) {
    auto finestra = std::make_unique<TStRitAcForm>(nullptr, *dataModule, Clock::fixedOn(Date::fromYmd(2006, 1, 20)));
    finestra->show();

    // The date check: error boxes for the suppliers, plain boxes for the generation.
    copione("answer OK\nanswer OK\nanswer OK\n");
    // The supplier check runs with both dates empty. Generation then runs with only the start date
    // filled.
    finestra->ButtonFornitoriClick();
    trova<QLineEdit>(finestra.get(), "EditDataIniziale")->setText("01/01/2005");
    finestra->ButtonGeneraClick();
    EXPECT_TRUE(haRiga("[error] Errore impostazione data iniziale elaborazione!")) << tutteLeRighe();
    EXPECT_TRUE(haRiga("[message] Errore impostazione data finale elaborazione!")) << tutteLeRighe();
    // A period that runs backwards is told, and the start is the field to correct.
    trova<QLineEdit>(finestra.get(), "EditDataFinale")->setText("31/12/2004");
    // The end date 31/12/2004 falls before the start date 01/01/2005. The check rejects it and
    // puts the focus on the start field.
    finestra->ButtonFornitoriClick();
    EXPECT_TRUE(haRiga(std::string("[error] ") + kDateInvertite)) << tutteLeRighe();
    EXPECT_EQ(finestra->focusWidget(), trova<QLineEdit>(finestra.get(), "EditDataIniziale"));

    trova<QLineEdit>(finestra.get(), "EditDataFinale")->setText("31/03/2005");
    // With a valid period, suppliers 105 and 106 are listed and both start selected. Selected rows
    // are painted with the palette's Window colour and unselected ones with Base.
    finestra->ButtonFornitoriClick();
    GrigliaStampe *fornitori = finestra->GrigliaFornitori();
    const QColor selezionato = fornitori->palette().color(QPalette::Window);
    const QColor libero = fornitori->palette().color(QPalette::Base);
    EXPECT_EQ(fornitori->delegato()->sfondoRiga(0), selezionato);
    EXPECT_EQ(fornitori->delegato()->sfondoRiga(1), selezionato);

    // Double click on the second supplier takes it out; F3 puts it back and takes the first out.
    fornitori->setCurrentIndex(fornitori->model()->index(1, 0));
    // The row is made current and clicked once before the double click. This way the double click
    // toggles row 1 (supplier 106) and not whatever row was current.
    const QRect cella = fornitori->visualRect(fornitori->model()->index(1, 0));
    QTest::mouseClick(fornitori->viewport(), Qt::LeftButton, {}, cella.center());
    QTest::mouseDClick(fornitori->viewport(), Qt::LeftButton, {}, cella.center());
    EXPECT_EQ(finestra->Situazione().Selezione(), std::vector<std::string>{"105"});
    EXPECT_EQ(fornitori->delegato()->sfondoRiga(1), libero);
    finestra->ButtonGeneraClick();
    // Only 105 is left, so the statement has one row. ImportoDaPagare is Compensi less
    // ImportoRitenuta: 2,469.00 − 283.94 = 2,185.06.
    EXPECT_EQ(Mostra(finestra->GrigliaSituazione()),
              (std::vector<std::string>{
                  "Fornitore | DataPagamento | DataFattura | NumeroFattura | Compensi | Rimborsi | Iva | TotaleFattura | "
                  "ImponibileIrpef | PercRitenuta | ImportoRitenuta | ImportoDaPagare | Tributo | EstremiVers",
                  "105 | 15/02/2005 | 01/02/2005 | F1 | 2.469,00 |  |  |  | 1.234,50 |  | 283,94 | 2.185,06 | 1038 | "
                  "CONTO FISCALE"}));

    // Row 1 is still current, so the first F3 puts 106 back. Moving to row 0 and pressing F3 again
    // takes 105 out, which leaves only 106.
    QTest::keyClick(fornitori, Qt::Key_F3);
    fornitori->setCurrentIndex(fornitori->model()->index(0, 0));
    QTest::keyClick(fornitori, Qt::Key_F3);
    EXPECT_EQ(finestra->Situazione().Selezione(), std::vector<std::string>{"106"});
    EXPECT_EQ(fornitori->delegato()->sfondoRiga(0), libero);
    EXPECT_EQ(fornitori->delegato()->sfondoRiga(1), selezionato);

    // With nothing selected, generation takes every supplier: an empty selection means all, so
    // both rows return.
    finestra->ButtonDeselezionaTuttiClick();
    finestra->ButtonGeneraClick();
    EXPECT_EQ(finestra->Situazione().Situazione().recordCount(), 2);
    // Select all restores both suppliers in their listed order.
    finestra->ButtonSelezionaTuttiClick();
    EXPECT_EQ(finestra->Situazione().Selezione(), (std::vector<std::string>{"105", "106"}));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(FinestreTest, StatementRowAddedByHandWithADuplicateKeyIsRefused) {
    auto finestra = std::make_unique<TStRitAcForm>(nullptr, *dataModule, Clock::fixedOn(Date::fromYmd(2006, 1, 20)));
    finestra->show();
    trova<QLineEdit>(finestra.get(), "EditDataIniziale")->setText("01/01/2005");
    trova<QLineEdit>(finestra.get(), "EditDataFinale")->setText("31/03/2005");
    finestra->ButtonGeneraClick();
    // The first dialog repeats the key of the existing F1 row (105, 15/02/2005, F1). It is refused
    // with an error box answered OK. The second dialog differs only by number F2 and is added.
    copione("window Nuovo record lettera riepilogativa Rappresentanti - Ditta: DEMO\n"
            "type EditFornitore 105\n"
            "type EditDataPagamento 15/02/2005\n"
            "type EditDataFattura 01/02/2005\n"
            "type EditNumeroFattura F1\n"
            "click OK\n"
            "answer OK Errore assegnazione dati\n"
            "window Nuovo record\n"
            "type EditFornitore 105\n"
            "type EditDataPagamento 15/02/2005\n"
            "type EditDataFattura 01/02/2005\n"
            "type EditNumeroFattura F2\n"
            "type EditOnorari 100\n"
            "click OK\n");
    finestra->ButtonNuovoClick();
    finestra->ButtonNuovoClick();
    EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
    // The refused row left F1's 2469 untouched. F2 holds the 100 typed, and 106's row follows both
    // rows of 105.
    EXPECT_EQ(Righe(finestra->Situazione().Situazione(), {"Fornitore", "NumeroFattura", "Compensi"}),
              (std::vector<std::string>{"105 | F1 | 2469", "105 | F2 | 100", "106 | N1 | 600"}));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(FinestreTest, StatementYearFollowsTheStartOfThePeriod) {
    auto finestra = std::make_unique<TStRitAcForm>(nullptr, *dataModule, Clock::fixedOn(Date::fromYmd(2006, 1, 20)));
    finestra->show();
    // The period spans two years. Only 105's F1, paid on 15/02/2005, falls inside it.
    trova<QLineEdit>(finestra.get(), "EditDataIniziale")->setText("15/12/2004");
    trova<QLineEdit>(finestra.get(), "EditDataFinale")->setText("15/02/2005");
    finestra->ButtonGeneraClick();
    ASSERT_EQ(finestra->Situazione().Situazione().recordCount(), 1);
    finestra->Situazione().Situazione().first();
    // Anno is 2004, taken from the period's start, and not 2005 from the row's payment date.
    EXPECT_EQ(ValoreDi(finestra->VariabiliCorrenti(), "Anno"), "2004");
}

// The year windows open with the focus in the year, so that a year typed at once is taken; the grid's
// titles read whole and Escape closes the window.
TEST_F(FinestreTest, YearWindowsTakeTheYearAtOnce) {
    const Clock orologio = Clock::fixedOn(Date::fromYmd(2006, 1, 20));
    const std::function<std::unique_ptr<FinestraElencoAnnuale>()> crea[] = {
        [&] { return std::make_unique<TRappresForm>(nullptr, *dataModule, orologio); },
        [&] { return std::make_unique<TEnasarcForm>(nullptr, *dataModule, orologio); },
    };
    for (const auto &c : crea) {
        auto finestra = c();
        finestra->show();
        // Events are processed so that the focus set when the window is shown has taken effect
        // before focusWidget is checked.
        QCoreApplication::processEvents();
        SCOPED_TRACE(finestra->objectName().toStdString());
        auto *anno = trova<QLineEdit>(finestra.get(), "EditAnno");
        ASSERT_EQ(finestra->focusWidget(), anno);
        // The keys go to whatever holds the focus. The year field receives them only if it really
        // has it.
        QTest::keyClicks(finestra->focusWidget(), "2005");
        EXPECT_EQ(anno->text(), "2005");
        trova<QPushButton>(finestra.get(), "ButtonGeneraElenco")->click();
        // Events are processed twice, so that work posted by the click has run before the grid is
        // read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        GrigliaStampe *g = finestra->Griglia();
        ASSERT_GT(g->model()->rowCount(), 0);
        // Every column must be at least as wide as its header's size hint. Otherwise a title would
        // be cut.
        for (int c = 0; c < g->model()->columnCount(); ++c)
            EXPECT_GE(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c))
                << g->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        // Escape must hide the window. A visible window after the key fails the check.
        QTest::keyClick(finestra.get(), Qt::Key_Escape);
        EXPECT_FALSE(finestra->isVisible());
    }
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(FinestreTest, EnasarcoWindowGridAndPrintMessages) {
    auto finestra = std::make_unique<TEnasarcForm>(nullptr, *dataModule, Clock::fixedOn(Date::fromYmd(2006, 1, 20)));
    finestra->show();
    EXPECT_EQ(finestra->windowTitle().toStdString(), "Lettera riepilogativa ENASARCO - Ditta: DEMO");
    trova<QLineEdit>(finestra.get(), "EditAnno")->setText("2005");
    finestra->ButtonGeneraElencoClick();
    // Year 2005 lists 105 and 107, both at 8,5. Supplier 107 shows an Enasarco amount of 0,00.
    EXPECT_EQ(Mostra(finestra->Griglia()),
              (std::vector<std::string>{"Cod.Fornitore | RagSoc | Imp.Enasarco | % Enasarco",
                                        "105 | Ferri Paolo - Agente di commercio | 12,50 | 8,5",
                                        "107 | Bonetti Carla - Agente di commercio | 0,00 | 8,5"}));
    // The fixture holds no invoices dated in 2004. The print therefore finds no letter above zero
    // and shows the scripted message.
    trova<QLineEdit>(finestra.get(), "EditAnno")->setText("2004");
    finestra->ButtonGeneraElencoClick();
    copione("answer OK Nessuna Lettera con un importo >0!\n");
    finestra->ButtonStampaClick();
    EXPECT_TRUE(haRiga("[message] Nessuna Lettera con un importo >0!")) << tutteLeRighe();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

} // namespace
} // namespace bpx::test
