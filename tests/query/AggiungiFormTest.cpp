// Joined tables: the add dialog's checks and the rows it writes with letters A and B, the engine's
// answer over them, and the removal refused while another table joins to the one removed.
#include "QueryFixture.h"

#include "query/AggiungiForm.h"
#include "query/EliminaForm.h"

#include <QComboBox>

namespace bpx {
namespace {

using query::Definizione;
using tables::FieldType;
using query::RigaDefinizione;
using query::TAggiungiForm;

// Fixture with a customer table keyed by the names used as Cliente in the sales, a province table
// reached through the customers' Provincia, and a decoy VENDITE.DB in another folder.
class AggiungiFormTest : public test::QueryFixture {
protected:
    void SetUp() override {
        QueryFixture::SetUp();
        tables::TableDef clienti;
        clienti.fields = {campo("Codice", FieldType::String, 20), campo("Citta", FieldType::String, 20),
                          campo("Provincia", FieldType::String, 2)};
        creaTabella("ANAGRAF/CLIENTI", "CLIENTI.DB", clienti,
                    {{std::string("ROSSI SPA"), std::string("Bergamo"), std::string("BG")},
                     {std::string("Verdi"), std::string("Milano"), std::string("MI")}});
        tables::TableDef province;
        province.fields = {campo("Sigla", FieldType::String, 2), campo("Regione", FieldType::String, 20)};
        creaTabella("PROVINCE", "PROVINCE.DB", province,
                    {{std::string("BG"), std::string("Lombardia")}, {std::string("MI"), std::string("Lombardia")}});
        // another VENDITE.DB, in another folder: not the queried table
        creaTabella("ARCHIVIO", "VENDITE.DB", province, {});
        Definizione d = righeVendite();
        // Codice and Cliente shown, so the main combo lists Cliente for the join.
        d[0].mostra = 1;
        d[1].mostra = 1;
        motoreCon(d);
    }
    // Builds a fresh dialog over the current definition, so a second call sees the rows the first
    // one wrote.
    std::unique_ptr<TAggiungiForm> dialogo() {
        query::AmbienteQuery a{tempDir, lavoroDir, "PROVA", m_dir.path()};
        return std::make_unique<TAggiungiForm>(nullptr, a, vendite(), *definizione);
    }
    // Selects a combo entry by its text; if the text is missing, findText gives -1 and the combo
    // is left with no selection.
    static void scegli(TAggiungiForm &d, const char *combo, const char *voce) {
        auto *c = d.findChild<QComboBox *>(combo);
        c->setCurrentIndex(c->findText(voce));
    }
    Definizione righe() { return query::LeggiDefinizione(*definizione); }
};

TEST_F(AggiungiFormTest, LettereAEBeIlJoinAnnidato) {
    {
        auto d = dialogo();
        // the queried table itself is refused; another VENDITE.DB elsewhere is not
        copione("answer OK principale\n");
        EXPECT_FALSE(d->ImpostaTabella(joinPath(lavoroDir, "VENDITE", "VENDITE.DB")));
        EXPECT_TRUE(haRiga("[warning] Tabella gia presente nella Query come tabella principale!")) << tutteLeRighe();
        EXPECT_TRUE(d->ImpostaTabella(joinPath(lavoroDir, "ARCHIVIO", "VENDITE.DB")));
        ASSERT_TRUE(d->ImpostaTabella(joinPath(lavoroDir, "ANAGRAF/CLIENTI", "CLIENTI.DB")));
        // nothing chosen yet
        const std::pair<const char *, const char *> rifiuti[] = {
            {"answer OK collegamento\n", "[warning] Si prega di creare almeno un collegamento!!"},
            {"answer OK campo\n", "[warning] Si prega di scegliere almeno un campo da visualizzare!!"}};
        copione(rifiuti[0].first);
        EXPECT_FALSE(d->RiportaClick());
        EXPECT_TRUE(haRiga(rifiuti[0].second)) << tutteLeRighe();
        scegli(*d, "ComboCampiPrincipale", "Cliente");
        scegli(*d, "ComboCampiCollegata", "Codice");
        d->AggiungiCollegamentoClick();
        // Adding an identical pair a second time removes it, so the next RiportaClick still finds
        // no join.
        d->AggiungiCollegamentoClick();   // the same pair twice: removed again
        copione(rifiuti[0].first);
        EXPECT_FALSE(d->RiportaClick());
        // A third click adds the pair back, moving the refusal on to the missing shown field.
        d->AggiungiCollegamentoClick();
        copione(rifiuti[1].first);
        EXPECT_FALSE(d->RiportaClick());
        EXPECT_TRUE(haRiga(rifiuti[1].second)) << tutteLeRighe();
        // Citta and Provincia, the second and third of the joined table's fields, are shown.
        d->ScambiaCampo(1);
        d->ScambiaCampo(2);
        EXPECT_TRUE(d->RiportaClick());
    }
    Definizione scritte = righe();
    ASSERT_EQ(scritte.size(), 10u);
    // The joined table gets letter A and a type-9 row with the folder using backslashes. Its join
    // field Codice is written with type 8 and the main field Cliente as condition; the shown
    // fields get type 1.
    EXPECT_EQ(Definizione(scritte.begin() + 6, scritte.end()),
              (Definizione{{7, "CLIENTI.DB = A", 9, "ANAGRAF\\CLIENTI"}, {8, "A.Codice", 8, "Cliente"},
                           {9, "A.Citta", 1, ""}, {10, "A.Provincia", 1, ""}}));
    {
        auto d = dialogo();
        copione("answer OK Query!\n");
        // A table already joined is refused with a different message from the main table's.
        EXPECT_FALSE(d->ImpostaTabella(joinPath(lavoroDir, "ANAGRAF/CLIENTI", "CLIENTI.DB")));
        EXPECT_TRUE(haRiga("[warning] Tabella gia presente nella Query!")) << tutteLeRighe();
        ASSERT_TRUE(d->ImpostaTabella(joinPath(lavoroDir, "PROVINCE", "PROVINCE.DB")));
        // Joins the new table to a field of table A, written as "A.Provincia", so B depends on A.
        scegli(*d, "ComboCampiPrincipale", "A.Provincia");
        scegli(*d, "ComboCampiCollegata", "Sigla");
        d->AggiungiCollegamentoClick();
        // Sigla comes out with type 8 as the join field whatever its shown state, Regione with
        // type 1.
        d->SelezionaTutti(1);
        d->ScambiaCampo(0);
        EXPECT_TRUE(d->RiportaClick());
    }
    scritte = righe();
    ASSERT_EQ(scritte.size(), 13u);
    EXPECT_EQ(Definizione(scritte.begin() + 10, scritte.end()),
              (Definizione{{11, "PROVINCE.DB = B", 9, "PROVINCE"}, {12, "B.Sigla", 8, "A.Provincia"}, {13, "B.Regione", 1, ""}}));
    // Runs rows 1 to 13. Sales whose customer or province has no match still appear, with an empty
    // Regione.
    ASSERT_TRUE(motore->Interroga(1, 13, vendite())) << motore->TabRispTmp().testoSql();
    EXPECT_EQ(colonna(motore->TabRispTmp(), "Regione"), (std::vector<std::string>{"Lombardia", "", "", "Lombardia", ""}));

    // A is joined by B: its removal is refused; B goes, then A.
    copione("answer OK Cancellazione\n");
    // Refused because B's join field points at A.Provincia.
    EXPECT_FALSE(query::EliminaTabellaCollegata(*definizione, "CLIENTI.DB = A"));
    // the transcript writes the message's line break as a blank
    EXPECT_TRUE(haRiga("[warning] Cancellazione Impossibile: la tabella da eliminare ha un collegamento con una tabella "
                       "presente nella query!")) << tutteLeRighe();
    // The first confirmation is cancelled, so nothing is removed; the next two confirm B then A.
    copione("answer Cancel Elimino\nanswer OK Elimino\nanswer OK Elimino\n");
    EXPECT_FALSE(query::EliminaTabellaCollegata(*definizione, "PROVINCE.DB = B"));
    EXPECT_EQ(righe().size(), 13u);
    EXPECT_TRUE(query::EliminaTabellaCollegata(*definizione, "PROVINCE.DB = B"));
    EXPECT_TRUE(query::EliminaTabellaCollegata(*definizione, "CLIENTI.DB = A"));
    EXPECT_EQ(righe().size(), 6u);
    // With both joined tables gone the next letter starts again from A.
    EXPECT_EQ(query::ProssimaLettera(righe()), 'A');
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

} // namespace
} // namespace bpx
