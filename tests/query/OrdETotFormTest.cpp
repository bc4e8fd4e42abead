// The dialogs that write conditions (range, formula, year/month extraction) and shape the answer (sort
// and totals, sum), driven in the query window as a user drives them.
#include "QueryFixture.h"

#include "query/AraQueryForm.h"
#include "query/RangeForm.h"

#include <QTableView>

namespace bpx {
namespace {

using query::TAraQueryForm;

// finestra opens the query window over VENDITE. vaiRiga moves the grid cursor to a definition row
// counted from 1. condizione reads that row back from the window's definition table.
class OrdETotFormTest : public test::QueryFixture {
protected:
    // The window is opened before it is returned.
    std::unique_ptr<TAraQueryForm> finestra() {
        auto f = std::make_unique<TAraQueryForm>(nullptr, "PROVA", m_dir.path(), tempDir, vendite());
        f->Apri();
        return f;
    }
    static void vaiRiga(TAraQueryForm &f, int riga) {
        auto *g = f.findChild<QTableView *>("DBGrid1");
        g->setCurrentIndex(g->model()->index(riga - 1, 3));
    }
    static std::string condizione(TAraQueryForm &f, int riga) {
        return query::LeggiDefinizione(f.intTmp())[static_cast<size_t>(riga - 1)].condizione;
    }
};

// Numeric bounds are written bare and text bounds in quotes; a missing bound drops its comparison,
// and with no bounds the result is empty.
TEST(TestoRange, MezziEValori) {
    EXPECT_EQ(query::TestoRange("Importo", "10", "20.5", true), "(Importo>=10)AND(Importo<=20.5)");
    EXPECT_EQ(query::TestoRange("Data", "", "31/12/2003", false), "(Data<='31/12/2003')");
    EXPECT_EQ(query::TestoRange("Cliente", "A", "", false), "(Cliente>='A')");
    EXPECT_EQ(query::TestoRange("Cliente", "", "", false), "");
}

TEST_F(OrdETotFormTest, RangeFormulaEdEstrazione) {
    auto f = finestra();
    struct Caso {
        int riga;
        std::string copione;
        std::string atteso;   // the condition afterwards
    };
    // A refused entry leaves the previous condition in place, as the second date case shows by
    // expecting the date set just before it.
    const Caso casi[] = {
        // plain bounds compared as texts: 9 to 10 is refused, 09 to 10 accepted; numbers in SQL form
        {5, "window Range Valori\ntype Edit1 9\ntype Edit2 10\nclick OKBtn\nanswer OK Impostare correttamente\n", ""},
        {5, "window Range Valori\ntype Edit1 09\ntype Edit2 10\nclick OKBtn\n", "(Importo>=09)AND(Importo<=10)"},
        {5, "window Range Valori\ntype Edit1 1.000\ntype Edit2 2000,5\nclick OKBtn\n", "(Importo>=1000)AND(Importo<=2000.5)"},
        {2, "window Range Valori\ntype Edit1 O'B\nclick OKBtn\n", "(Cliente>='O''B')"},
        // dates are written dd/MM/yyyy; a bad one is refused
        {6, "window Range Valori\ntype Edit2 1/2/2003\nclick OKBtn\n", "(Data<='01/02/2003')"},
        {6, "window Range Valori\ntype Edit1 31/02/2003\nclick OKBtn\nanswer OK Impostare correttamente\n", "(Data<='01/02/2003')"},
    };
    for (const Caso &c : casi) {
        vaiRiga(*f, c.riga);
        copione(c.copione);
        // Button 6 opens the range dialog, 7 the formula dialog and 8 the year and month
        // extraction.
        f->TastoDefinizione(6);
        EXPECT_EQ(condizione(*f, c.riga), c.atteso) << c.copione << tutteLeRighe();
    }
    vaiRiga(*f, 5);
    copione("window Inserisci Formule\ntype EditFormula Importo*2\ntype EditNome Doppio\nclick OKBtn\n");
    f->TastoDefinizione(7);
    EXPECT_EQ(condizione(*f, 5), "(CALC (Importo*2) AS Doppio)");
    // Adding the current field with no name gives (CALC (Importo)) with no AS; an empty formula is
    // refused and leaves that condition.
    copione("window Inserisci Formule\nclick ButtonAggiungiCampo\nclick OKBtn\n");
    f->TastoDefinizione(7);
    EXPECT_EQ(condizione(*f, 5), "(CALC (Importo))");
    copione("window Inserisci Formule\nclick OKBtn\nanswer OK Formula non impostata!\n");
    f->TastoDefinizione(7);
    EXPECT_EQ(condizione(*f, 5), "(CALC (Importo))");

    vaiRiga(*f, 1);
    copione("window Estrazione anni e mesi\nchoose RadioGroupDato Anno\nclick OKBtn\n");
    f->TastoDefinizione(8);
    // The year extraction on Data is written into row 1's condition.
    EXPECT_EQ(condizione(*f, 1), "(EXTRACT (YEAR from Data)) AS Anno");
    copione("window Estrazione anni e mesi\nclick OKBtn\nanswer OK Selezionare il dato da estrarre!\n");
    f->TastoDefinizione(8);
    EXPECT_EQ(condizione(*f, 1), "(EXTRACT (YEAR from Data)) AS Anno");
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(OrdETotFormTest, OrdinamentoTotaliESomma) {
    auto f = finestra();
    ASSERT_TRUE(f->ButtonEseguiClick()) << tutteLeRighe();
    query::RispostaQuery &r = f->motore().TabRispTmp();
    // The value is set by hand before the dialog, to show that the dialog keeps it.
    f->motore().AggTipoRaggruppamento(4, 1);   // Importo grouped "%.2n": kept by the dialog
    copione("window Ordinamento e Totali\n"
            "choose ListDisponibili Cliente\nkey ListDisponibili Enter\n"
            "choose ListDisponibili Codice\nkey ListDisponibili Enter\n"
            "choose RadioGroupCriterio Decrescente\n"
            "choose ListNumerici Importo\nkey ListNumerici Enter\n"
            "click ButtonAggiorna\n");
    f->ButtonOrdTotClick();
    EXPECT_EQ(f->motore().raggruppa()[1], 10100);
    EXPECT_EQ(f->motore().raggruppa()[0], 10200);
    EXPECT_EQ(f->motore().raggruppa()[4], 11);
    EXPECT_EQ(std::vector<std::string>(r.sql.end() - 3, r.sql.end()),
              (std::vector<std::string>{"ORDER BY", "Cliente DESCENDING, ", "Codice DESCENDING"}));
    // The sort follows character codes, descending: lowercase rossini (r) comes before Verdi (V),
    // then ROSSI SPA, O'Brien and Bianchi.
    EXPECT_EQ(colonna(r, "Cliente"), (std::vector<std::string>{"rossini", "Verdi", "ROSSI SPA", "O'Brien", "Bianchi"}));
    EXPECT_TRUE(f->motore().ordinamentoApplicato);

    // The key emptied: the ORDER BY goes.
    copione("window Ordinamento e Totali\n"
            "choose ListChiave Cliente\nkey ListChiave Enter\n"
            "choose ListChiave Codice\nkey ListChiave Enter\n"
            "click ButtonAggiorna\n");
    // Moving both keys back empties the sort: the ORDER BY lines go and the answer returns to
    // Codice order.
    f->ButtonOrdTotClick();
    EXPECT_EQ(f->motore().raggruppa()[1], 0);
    EXPECT_EQ(f->motore().raggruppa()[4], 11);
    for (const std::string &riga : r.sql) EXPECT_EQ(riga.find("ORDER BY"), std::string::npos) << r.testoSql();
    EXPECT_FALSE(f->motore().ordinamentoApplicato);
    EXPECT_EQ(colonna(r, "Codice"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));

    // The sum of Importo is 1500.5 + 200 + 5 + 2000 - 7.5 = 3698, and the script expects it shown
    // as 3.698,00.
    copione("window Calcolo somma\nchoose ComboCampi Importo\nclick ButtonCalcola\nanswer OK 3.698,00\nclick ButtonChiudi\n");
    f->ButtonSommaClick();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

} // namespace
} // namespace bpx
