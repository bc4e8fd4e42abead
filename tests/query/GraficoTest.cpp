// The chart window: field choices and their rules, GRAFTMP.DB in both orderings (categories numbered
// with as many digits as the answer needs), the report name of each type and orientation, and the chart
// saved as PNG headless.
#include "QueryFixture.h"

#include "query/GraficoForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <cstdlib>

namespace bpx {
namespace {

using query::TGraficoForm;
using tables::FieldType;

// Builds answers straight from SQL text and drives the chart form through the widgets found by
// their object names.
class GraficoTest : public test::QueryFixture {
protected:
    // The answer is a fixture member, so the reference handed to the form stays valid for the
    // whole test.
    query::RispostaQuery &risposta(const std::string &sql, const std::string &cartella) {
        m_risposta.database = cartella;
        m_risposta.sql = {sql};
        m_risposta.Apri();
        return m_risposta;
    }
    // Picks an entry by its text, then calls the form's handler for that combo: the X handler for
    // ComboBoxX, the Y handler for any other name.
    static void scegli(TGraficoForm &f, const char *combo, const char *voce) {
        auto *c = f.findChild<QComboBox *>(combo);
        c->setCurrentIndex(c->findText(voce));
        if (std::string(combo) == "ComboBoxX") f.ComboXChange();
        else f.ComboYChange();
    }
    // Checks the radio button with the given text in the type group, and the chosen orientation,
    // horizontal by default.
    static void tipo(TGraficoForm &f, const char *gruppo, const char *voce, const char *orientamento = "Orizzontale") {
        for (auto *r : f.findChild<QGroupBox *>(gruppo)->findChildren<QRadioButton *>())
            if (r->text() == voce) r->setChecked(true);
        for (auto *r : f.findChild<QGroupBox *>("RadioGroupOrientamento")->findChildren<QRadioButton *>())
            if (r->text() == orientamento) r->setChecked(true);
    }
    // One string per GRAFTMP.DB row: category, series and value, separated by bars.
    static std::vector<std::string> righe(tables::Table &t) {
        std::vector<std::string> v;
        for (t.first(); !t.eof(); t.next())
            v.push_back(t.fieldByName("Descrizione1").asString() + "|" + t.fieldByName("Descrizione2").asString() + "|" +
                        t.fieldByName("Valore").asString());
        return v;
    }
    query::RispostaQuery m_risposta;
};

TEST_F(GraficoTest, GraftmpNelleDueOrdinamentiEPng) {
    auto &r = risposta("SELECT Cliente, Zona, Importo, Codice FROM \"VENDITE.DB\"", joinPath(lavoroDir, "VENDITE"));
    setenv("BPX_REPORT_PDF", m_dir.file("uscita").c_str(), 1);
    TGraficoForm f(nullptr, "PROVA", m_dir.path(), tempDir, r);
    EXPECT_EQ(f.windowTitle().toStdString(), "Elaborazione grafici");
    auto *x = f.findChild<QComboBox *>("ComboBoxX");
    // X offers all four fields with none selected. Once X is chosen, Y offers only the other
    // numeric fields.
    ASSERT_EQ(x->count(), 4);
    EXPECT_EQ(x->currentIndex(), -1);
    scegli(f, "ComboBoxX", "Cliente");
    auto *y = f.findChild<QComboBox *>("ComboBoxY");
    ASSERT_EQ(y->count(), 2);   // Importo, Codice
    EXPECT_EQ(f.findChild<QLineEdit *>("EditAsseX")->text().toStdString(), "Cliente");
    scegli(f, "ComboBoxY", "Importo");
    EXPECT_EQ(f.findChild<QLineEdit *>("EditAsseY")->text().toStdString(), "Importo");

    copione("answer OK Selezionare il tipo\n");
    // Without a chart type nothing is drawn, and the script answers the warning.
    EXPECT_FALSE(f.ButtonVisualizzaClick());
    EXPECT_TRUE(haRiga("[warning] Selezionare il tipo grafico da visualizzare!")) << tutteLeRighe();

    tipo(f, "RadioGroupTipoXY", "Normale");
    r.rigaCorrente = 2;
    ASSERT_TRUE(f.ButtonVisualizzaClick());
    // Drawing leaves the answer's current row where it was.
    EXPECT_EQ(r.rigaCorrente, 2);
    EXPECT_EQ(righe(*f.graftmp()), (std::vector<std::string>{"ROSSI SPA|Importo|1500,5", "Bianchi|Importo|200",
                                                             "rossini|Importo|5", "Verdi|Importo|2000",
                                                             "O'Brien|Importo|-7,5"}));
    EXPECT_EQ(f.ultimoPng(), m_dir.file("uscita/QGr01N.png"));
    // Characters 1 to 3 of any PNG file's signature spell PNG.
    EXPECT_EQ(test::fileContents(f.ultimoPng()).substr(1, 3), "PNG");
    EXPECT_EQ(f.finestraGrafico()->windowTitle().toStdString(), "STAMPA GRAFICO");
    EXPECT_EQ(f.finestraGrafico()->geometry(), QRect(80, 100, 550, 350));

    // an additional field: the x/y/z types; "Originale" numbers the categories in each pass
    f.ButtonCampiAggiuntiClick();
    auto *lista = f.findChild<QListWidget *>("ListBoxAggiunti");
    ASSERT_EQ(lista->count(), 1);
    lista->item(0)->setSelected(true);
    f.ButtonOKAggiuntiClick();
    EXPECT_EQ(f.campiAggiunti(), std::vector<std::string>{"Codice"});
    EXPECT_FALSE(f.findChild<QGroupBox *>("RadioGroupTipoXY")->isEnabled());
    EXPECT_TRUE(f.findChild<QGroupBox *>("RadioGroupTipoXYZ")->isEnabled());
    tipo(f, "RadioGroupTipoXYZ", "In pila", "Verticale");
    for (auto *b : f.findChild<QGroupBox *>("RadioGroupOrdinamento")->findChildren<QRadioButton *>())
        if (b->text() == "Originale") b->setChecked(true);
    // The report name changes with type and orientation: XY Normale gave QGr01N, and stacked XYZ
    // vertical gives QGr13VP; the PNG takes the same name.
    EXPECT_EQ(f.FileReport(), "QGr13VP.RPT");
    ASSERT_TRUE(f.ButtonVisualizzaClick());
    const auto v = righe(*f.graftmp());
    // 5 records times 2 series gives 10 rows, Importo first and then Codice. Originale numbers the
    // records 01 to 05 again in each series.
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[0], "01.ROSSI SPA|Importo|1500,5");
    EXPECT_EQ(v[4], "05.O'Brien|Importo|-7,5");
    EXPECT_EQ(v[5], "01.ROSSI SPA|Codice|1");
    EXPECT_EQ(v[9], "05.O'Brien|Codice|5");
    EXPECT_EQ(f.ultimoPng(), m_dir.file("uscita/QGr13VP.png"));

    // changing Y drops the additional field and gives the x/y types back
    scegli(f, "ComboBoxY", "Codice");
    EXPECT_TRUE(f.campiAggiunti().empty());
    EXPECT_TRUE(f.findChild<QGroupBox *>("RadioGroupTipoXY")->isEnabled());
    EXPECT_FALSE(f.findChild<QGroupBox *>("RadioGroupTipoXYZ")->isEnabled());
    unsetenv("BPX_REPORT_PDF");
}

// With 150 records the numbering needs three digits, from 001 to 150, where five records used two.
TEST_F(GraficoTest, CentocinquantaRecordSuTreCifre) {
    tables::TableDef d;
    d.fields = {campo("Nome", FieldType::String, 10), campo("Valore", FieldType::Integer)};
    std::vector<std::vector<tables::Value>> righeTabella;
    for (int i = 1; i <= 150; ++i) righeTabella.push_back({std::string("N") + std::to_string(i), static_cast<long long>(i)});
    creaTabella("NUMERI", "NUMERI.DB", d, righeTabella);
    auto &r = risposta("SELECT * FROM \"NUMERI.DB\"", joinPath(lavoroDir, "NUMERI"));
    setenv("BPX_REPORT_PDF", m_dir.file("uscita").c_str(), 1);
    TGraficoForm f(nullptr, "PROVA", m_dir.path(), tempDir, r);
    scegli(f, "ComboBoxX", "Nome");
    scegli(f, "ComboBoxY", "Valore");
    tipo(f, "RadioGroupTipoXY", "A torta");
    for (auto *b : f.findChild<QGroupBox *>("RadioGroupOrdinamento")->findChildren<QRadioButton *>())
        if (b->text() == "Originale") b->setChecked(true);
    EXPECT_EQ(f.FileReport(), "QGr05T.RPT");
    ASSERT_TRUE(f.ButtonVisualizzaClick());
    const auto v = righe(*f.graftmp());
    ASSERT_EQ(v.size(), 150u);
    EXPECT_EQ(v.front(), "001.N1|Valore|1");
    EXPECT_EQ(v.back(), "150.N150|Valore|150");
    unsetenv("BPX_REPORT_PDF");
}

// With no numeric field, Y stays empty, drawing fails, and the additional fields button only
// warns.
TEST_F(GraficoTest, SenzaCampiNumericiMancanoIDati) {
    auto &r = risposta("SELECT Cliente, Zona FROM \"VENDITE.DB\"", joinPath(lavoroDir, "VENDITE"));
    TGraficoForm f(nullptr, "PROVA", m_dir.path(), tempDir, r);
    scegli(f, "ComboBoxX", "Cliente");
    EXPECT_EQ(f.findChild<QComboBox *>("ComboBoxY")->count(), 0);
    copione("answer OK Dati non sufficienti\nanswer OK Impostare prima\n");
    EXPECT_FALSE(f.ButtonVisualizzaClick());
    f.ButtonCampiAggiuntiClick();
    EXPECT_TRUE(haRiga("[warning] Impostare prima i Campi relativi alle coordinate X e Y")) << tutteLeRighe();
}

} // namespace
} // namespace bpx
