// The visible-fields dialog: the Selezione of each field, the rebuild that keeps shown and conditioned
// fields, puts a field back at its field position and leaves a table not chosen as it was.
#include "QueryFixture.h"

#include "query/CampiVisForm.h"

namespace bpx {
namespace {

using query::Definizione;
using tables::FieldType;
using query::TCampiVisForm;

class CampiVisFormTest : public test::QueryFixture {
protected:
    void SetUp() override {
        QueryFixture::SetUp();
        tables::TableDef clienti;
        clienti.fields = {campo("Codice", FieldType::String, 20), campo("Citta", FieldType::String, 20),
                          campo("Provincia", FieldType::String, 2)};
        creaTabella("ANAGRAF/CLIENTI", "CLIENTI.DB", clienti, {});
        Definizione d = righeVendite();
        d[0].mostra = 1;
        d[1].condizione = "ROSSI";
        d.push_back({7, "CLIENTI.DB = A", 9, "ANAGRAF\\CLIENTI"});
        d.push_back({8, "A.Codice", 8, "Cliente"});
        d.push_back({9, "A.Citta", 1, ""});
        d.push_back({10, "A.Provincia", 0, ""});
        motoreCon(d);
    }
    std::unique_ptr<TCampiVisForm> dialogo() {
        query::AmbienteQuery a{tempDir, lavoroDir, "PROVA", m_dir.path()};
        return std::make_unique<TCampiVisForm>(nullptr, a, vendite(), *definizione);
    }
    Definizione righe() { return query::LeggiDefinizione(*definizione); }
    static std::vector<std::pair<std::string, int>> selezioni(const TCampiVisForm &d) {
        std::vector<std::pair<std::string, int>> out;
        for (const auto &c : d.campi()) out.emplace_back(c.nome, c.selezione);
        return out;
    }
};

TEST_F(CampiVisFormTest, RicostruzioneTieneMostratiECondizionati) {
    const Definizione prima = righe();
    {
        auto d = dialogo();
        ASSERT_EQ(d->tabelle().size(), 2u);
        EXPECT_EQ(d->tabelle()[1].nome, "CLIENTI.DB");
        EXPECT_EQ(d->tabelle()[1].lettera, "A");
        copione("answer OK Selezionare\n");
        EXPECT_FALSE(d->MostraCampiClick());
        EXPECT_TRUE(haRiga("[warning] Selezionare almeno una tabella per proseguire")) << tutteLeRighe();
        d->ScambiaTabella(1);
        ASSERT_TRUE(d->MostraCampiClick());
        EXPECT_EQ(selezioni(*d), (std::vector<std::pair<std::string, int>>{
                                     {"CLIENTI.DB = A", 9}, {"A.Codice", 0}, {"A.Citta", 2}, {"A.Provincia", 1}}));
        d->ScambiaCampo(2);   // shown: stays
        d->ScambiaCampo(0);   // header: stays
        EXPECT_EQ(selezioni(*d)[2].second, 2);
        // "Annulla e chiudi": nothing changes
    }
    EXPECT_EQ(righe(), prima);
    {
        auto d = dialogo();
        d->ScambiaTabella(0);
        ASSERT_TRUE(d->MostraCampiClick());
        EXPECT_EQ(selezioni(*d), (std::vector<std::pair<std::string, int>>{{"VENDITE.DB", 9}, {"Codice", 2}, {"Cliente", 2},
                                                                            {"Zona", 1}, {"Note", 1}, {"Importo", 1}, {"Data", 1}}));
        d->RendiTutto(1, 0);
        d->AggiornaEChiudiClick();
    }
    // Only the shown and conditioned fields of the main table are left; the added table as it was.
    EXPECT_EQ(righe(), (Definizione{{1, "Codice", 1, ""}, {2, "Cliente", 0, "ROSSI"}, {3, "CLIENTI.DB = A", 9, "ANAGRAF\\CLIENTI"},
                                    {4, "A.Codice", 8, "Cliente"}, {5, "A.Citta", 1, ""}, {6, "A.Provincia", 0, ""}}));
    {
        // Importo put back, and the added table's hidden field taken out.
        auto d = dialogo();
        d->ScambiaTabella(0);
        d->ScambiaTabella(1);
        ASSERT_TRUE(d->MostraCampiClick());
        EXPECT_EQ(selezioni(*d)[5], (std::pair<std::string, int>{"Importo", 0}));
        d->ScambiaCampo(5);
        d->ScambiaCampo(10);   // A.Provincia
        d->AggiornaEChiudiClick();
    }
    EXPECT_EQ(righe(), (Definizione{{1, "Codice", 1, ""}, {2, "Cliente", 0, "ROSSI"}, {3, "Importo", 0, ""},
                                    {4, "CLIENTI.DB = A", 9, "ANAGRAF\\CLIENTI"}, {5, "A.Codice", 8, "Cliente"}, {6, "A.Citta", 1, ""}}));
    EXPECT_TRUE(tables::Table::exists(joinPath(tempDir, "ARAQSTO/INTTMP2"), "INTTMP2.DB"));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

} // namespace
} // namespace bpx
