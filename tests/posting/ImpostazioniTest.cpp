// The firm's posting settings as DITCUST.DB and DITTE.DB give them, their defaults when a table or a field
// is missing, the euro switch-over, and the document kinds of TIPIDOC with the e-invoice types.
#include "PostingFixture.h"

#include "posting/GenereFattura.h"

#include <filesystem>

namespace bpx::test {
namespace {

using ImpostazioniTest = PostingTest;

// The fixture copies the demo's own tables, so these are the demo firm's settings: no posting kind
// and so no counterpart per row, bills' checks off, codes not from the generator, and CodEsArt15
// "15", which comes from DITTE.DB (the last test loses it only when DITTE is deleted).
TEST_F(ImpostazioniTest, DittaDimostrativa) {
    const ImpostazioniContabilizzazione s = LeggiImpostazioniDitta(lavoroDir);
    EXPECT_EQ(s.TipoContabilizzazioneFt, "");
    EXPECT_FALSE(s.ContropartitaInRighe());
    EXPECT_EQ(s.EffettiNoCheckCont, 0);
    EXPECT_EQ(s.EffettiCliMultipli, 0);
    EXPECT_FALSE(s.CodiceDaGeneratore());
    EXPECT_EQ(s.CodEsArt15, "15");
}

// Every field the reader takes from DITCUST gets a value other than its default: the text
// "ContropartitaInRighe" in TipoContabilizzazioneFt is what turns ContropartitaInRighe() on, and
// PNotaCodFirebird "1" turns CodiceDaGeneratore() on.
TEST_F(ImpostazioniTest, TutteLeImpostazioniLette) {
    ScriviDitCust([](tables::Table &t) {
        t.fieldByName("TipoContabilizzazioneFt").setString("ContropartitaInRighe");
        t.fieldByName("EffettiNoCheckCont").setInteger(1);
        t.fieldByName("AbilitaDisallProtocol").setInteger(1);
        t.fieldByName("OffSetDisallProtocol").setInteger(1000);
        t.fieldByName("EffettiCliMultipli").setInteger(2);
        t.fieldByName("EffettiCliConScad").setInteger(1);
        t.fieldByName("EffettiSommaUniti").setInteger(1);
        t.fieldByName("PNotaCodFirebird").setString("1");
    });
    const ImpostazioniContabilizzazione s = LeggiImpostazioniDitta(lavoroDir);
    EXPECT_TRUE(s.ContropartitaInRighe());
    EXPECT_EQ(s.EffettiNoCheckCont, 1);
    EXPECT_EQ(s.AbilitaDisallProtocol, 1);
    EXPECT_EQ(s.OffSetDisallProtocol, 1000);
    EXPECT_EQ(s.EffettiCliMultipli, 2);
    EXPECT_EQ(s.EffettiCliConScad, 1);
    EXPECT_EQ(s.EffettiSommaUniti, 1);
    EXPECT_TRUE(s.CodiceDaGeneratore());
}

TEST_F(ImpostazioniTest, TabelleMancantiOIncompleteLascianoIValoriIniziali) {
    // An older DITCUST.DB without the bills' settings: what comes before them is read.
    const demo::TabellaLocale &ditcust = demo::TabellaLocaleDi("DITCUST");
    // The folder is emptied and made again, so the only DITCUST left is the one built below.
    const std::string cartella = joinPath(lavoroDir, ditcust.cartella);
    std::filesystem::remove_all(cartella);
    makeDirectories(cartella);
    {
        // The old layout stops at five fields: EffettiCliMultipli, EffettiCliConScad and
        // EffettiSommaUniti are absent, while PNotaCodFirebird is still there.
        tables::TableDef vecchia;
        vecchia.fields = {{"TipoContabilizzazioneFt", tables::FieldType::String, 30, false},
                          {"EffettiNoCheckCont", tables::FieldType::Integer, 0, false},
                          {"AbilitaDisallProtocol", tables::FieldType::Integer, 0, false},
                          {"OffSetDisallProtocol", tables::FieldType::Integer, 0, false},
                          {"PNotaCodFirebird", tables::FieldType::String, 1, false}};
        tables::Table t(cartella, ditcust.file);
        t.createTable(vecchia);
        t.open();
        t.append();
        t.fieldByName("EffettiNoCheckCont").setInteger(1);
        t.fieldByName("AbilitaDisallProtocol").setInteger(1);
        t.fieldByName("OffSetDisallProtocol").setInteger(500);
        t.fieldByName("PNotaCodFirebird").setString("1");
        t.post();
    }
    // Fields are read in order and reading stops at the first absent one, so PNotaCodFirebird is
    // ignored although it holds "1", and later fields keep their initial values.
    ImpostazioniContabilizzazione s = LeggiImpostazioniDitta(lavoroDir);
    EXPECT_EQ(s.EffettiNoCheckCont, 1);
    EXPECT_EQ(s.OffSetDisallProtocol, 500);
    EXPECT_EQ(s.EffettiCliMultipli, 0);
    EXPECT_FALSE(s.CodiceDaGeneratore());   // comes after the first missing field
    EXPECT_EQ(s.CodEsArt15, "15");

    // With neither DITCUST nor DITTE every setting keeps its initial value, which shows that the
    // "15" above came from DITTE and is not a default.
    std::filesystem::remove_all(cartella);
    Tabella("DITTE").deleteTable();
    s = LeggiImpostazioniDitta(lavoroDir);
    EXPECT_EQ(s.EffettiNoCheckCont, 0);
    EXPECT_EQ(s.OffSetDisallProtocol, 0);
    EXPECT_EQ(s.CodEsArt15, "");
}

// Settings built by default, with no table read: euro or lire depends only on the document's date.
TEST_F(ImpostazioniTest, EuroOLire) {
    const ImpostazioniContabilizzazione s;
    struct Caso {
        Date data;
        bool euro;
        int decimali;
        double tolleranza;
    };
    // The cases straddle the switch-over: 31/12/2001 is lire with 0 decimals and a tolerance of 1,
    // while 1/1/2002 and any later date are euro with 2 decimals and 0.01.
    const Caso casi[] = {{Date::fromYmd(2001, 12, 31), false, 0, 1.0},
                         {Date::fromYmd(2002, 1, 1), true, 2, 0.01},
                         {Date::fromYmd(2024, 3, 12), true, 2, 0.01}};
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.data.toItalian());
        EXPECT_EQ(s.DocumentoInEuro(c.data), c.euro);
        EXPECT_EQ(s.Decimali(c.data), c.decimali);
        EXPECT_EQ(s.Tolleranza(c.data), c.tolleranza);
    }
}

// Only exact codes match: "F" and the listed TD codes give Fattura and "N" gives NotaCredito,
// while lower case, a leading space, a longer string, TD01 and TD04 give Sconosciuto; SiglaGenere
// maps back, and Sconosciuto gives "".
TEST(GenereFatturaTest, FatturaNotaCreditoETipiTD) {
    for (const char *td : {"TD20", "TD02", "TD03", "TD05", "TD06", "TD16", "TD17", "TD18", "TD19", "TD21", "TD22",
                           "TD23", "TD24", "TD25", "TD26", "TD27", "F"})
        EXPECT_EQ(GenereDaTipoDocumento(td), GenereFattura::Fattura) << td;
    EXPECT_EQ(GenereDaTipoDocumento("N"), GenereFattura::NotaCredito);
    for (const char *altro : {"", "f", "n", "TD01", "TD04", "td24", " F", "FN"})
        EXPECT_EQ(GenereDaTipoDocumento(altro), GenereFattura::Sconosciuto) << altro;
    EXPECT_EQ(SiglaGenere(GenereFattura::Fattura), "F");
    EXPECT_EQ(SiglaGenere(GenereFattura::NotaCredito), "N");
    EXPECT_EQ(SiglaGenere(GenereFattura::Sconosciuto), "");
}

} // namespace
} // namespace bpx::test
