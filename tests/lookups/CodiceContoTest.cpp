// The account code as a value: its segments and level read from the chart's form, bad texts refused,
// the asterisks of a normalised code built from the level the chart lacks, and the round trip with
// NormConto on the demo chart (group 01, account 01005, sub-account 01005000023 "Cassa").
#include "lookups/CodiceConto.h"

#include "LookupsFixture.h"
#include "lookups/NormConForm.h"

#include <optional>

namespace bpx {
namespace {

struct CasoLettura {
    const char *testo;
    bool valido;
    const char *mastro, *conto, *sottoconto;
    std::optional<LivelloConto> livello;
};

TEST(CodiceConto, SegmentiELivelloDalTesto) {
    const CasoLettura casi[] = {
        {"01", true, "01", "", "", LivelloConto::Mastro},
        {"01005", true, "01", "005", "", LivelloConto::Conto},
        {"01005000023", true, "01", "005", "000023", LivelloConto::Sottoconto},
        {"01A__C91___", true, "01", "A__", "C91___", LivelloConto::Sottoconto},
        {"èè005000023", true, "èè", "005", "000023", LivelloConto::Sottoconto},   // cut by characters
        // Bad input: other lengths, separators, the asterisks of a level the chart lacks.
        {"", false, "", "", "", std::nullopt},
        {"1", false, "", "", "", std::nullopt},
        {"0100", false, "", "", "", std::nullopt},
        {"0100500002", false, "", "", "", std::nullopt},
        {"010050000231", false, "", "", "", std::nullopt},
        {"01.05", false, "", "", "", std::nullopt},
        {"01 05000023", false, "", "", "", std::nullopt},
        {"01***", false, "", "", "", std::nullopt},
        {"01005******", false, "", "", "", std::nullopt},
        {"**", false, "", "", "", std::nullopt},
    };
    for (const auto &c : casi) {
        const std::optional<CodiceConto> codice = CodiceConto::Leggi(c.testo);
        ASSERT_EQ(codice.has_value(), c.valido) << c.testo;
        if (!codice) continue;
        EXPECT_EQ(codice->Mastro(), c.mastro) << c.testo;
        EXPECT_EQ(codice->Conto(), c.conto) << c.testo;
        EXPECT_EQ(codice->Sottoconto(), c.sottoconto) << c.testo;
        EXPECT_EQ(codice->Livello(), c.livello) << c.testo;
        EXPECT_EQ(codice->Testo(), c.testo);
    }
    EXPECT_TRUE(CodiceConto().Vuoto());
    EXPECT_EQ(CodiceConto().Livello(), std::nullopt);
}

// A field as a table wrote it enters posting unchanged, whatever it holds: the journal gets back exactly
// the text a raw account had, and the normalisation reads what was typed.
TEST(CodiceConto, ComeScrittoRestituisceIlTestoTaleQuale) {
    const struct {
        const char *testo, *mastro, *conto, *sottoconto;
    } casi[] = {
        {"", "", "", ""},
        {"1", "1", "", ""},
        {"01005000023", "01", "005", "000023"},
        {"1.5.23", "1.", "5.2", "3"},
        {"01005******", "01", "005", "******"},
        {"010050000231234", "01", "005", "0000231234"},
        {"èè005000023", "èè", "005", "000023"},
        {"\xe8\xe8" "005", "\xe8\xe8", "005", ""},   // not UTF-8: cut by bytes, kept as it was
    };
    for (const auto &c : casi) {
        const CodiceConto codice = CodiceConto::ComeScritto(c.testo);
        EXPECT_EQ(codice.Testo(), c.testo);
        EXPECT_EQ(codice.Mastro(), c.mastro) << c.testo;
        EXPECT_EQ(codice.Conto(), c.conto) << c.testo;
        EXPECT_EQ(codice.Sottoconto(), c.sottoconto) << c.testo;
        EXPECT_EQ(codice.Vuoto(), std::string(c.testo).empty()) << c.testo;
        // A code in the chart's form reads the same either way.
        if (const auto letto = CodiceConto::Leggi(c.testo)) EXPECT_EQ(*letto, codice) << c.testo;
    }
}

TEST(CodiceConto, LivelloDalTipoDelPiano) {
    EXPECT_EQ(LivelloDaTipo(1), LivelloConto::Mastro);
    EXPECT_EQ(LivelloDaTipo(2), LivelloConto::Conto);
    EXPECT_EQ(LivelloDaTipo(3), LivelloConto::Sottoconto);
    EXPECT_EQ(LivelloDaTipo(0), std::nullopt);
    EXPECT_EQ(LivelloDaTipo(4), std::nullopt);
}

struct CasoAsterischi {
    CodiceConto codice;
    std::optional<LivelloConto> mancante;
    const char *testo;
};

TEST(CodiceConto, AsterischiDelLivelloMancante) {
    const CasoAsterischi casi[] = {
        {CodiceConto("01", "005", "000023"), std::nullopt, "01005000023"},
        {CodiceConto("01", "005"), LivelloConto::Sottoconto, "01005******"},
        {CodiceConto("01"), LivelloConto::Conto, "01***"},
        {CodiceConto(), LivelloConto::Mastro, "**"},
        // No account: the sub-account's asterisks have nothing to follow.
        {CodiceConto("01", ""), LivelloConto::Sottoconto, "01"},
    };
    for (const auto &c : casi) {
        ContoNormalizzato esito{c.codice, c.mancante, {}};
        EXPECT_EQ(esito.Testo(), c.testo);
    }
}

class CodiceContoPianoTest : public test::LookupsFixture {};

struct CasoAndataRitorno {
    const char *digitato;
    CodiceConto codice;
    std::optional<LivelloConto> mancante;
};

TEST_F(CodiceContoPianoTest, AndataERitornoConNormConto) {
    const TNormConForm norma(percorsi.lavoroDir);
    const CasoAndataRitorno casi[] = {
        {"1.5.23", CodiceConto("01", "005", "000023"), std::nullopt},
        {"1.5", CodiceConto("01", "005"), LivelloConto::Sottoconto},
        {"1.5.99", CodiceConto("01", "005"), LivelloConto::Sottoconto},
        {"1.7.23", CodiceConto("01"), LivelloConto::Conto},
        {"9.5.23", CodiceConto(), LivelloConto::Mastro},
    };
    for (const auto &c : casi) {
        const ContoNormalizzato esito = norma.NormConto(c.digitato);
        EXPECT_EQ(esito.codice, c.codice) << c.digitato;
        EXPECT_EQ(esito.mancante, c.mancante) << c.digitato;
        // What the chart has reads back as the same code, and normalises to itself.
        if (esito.codice.Vuoto()) continue;
        const std::optional<CodiceConto> riletto = CodiceConto::Leggi(esito.codice.Testo());
        ASSERT_TRUE(riletto) << c.digitato;
        EXPECT_EQ(*riletto, esito.codice) << c.digitato;
        const ContoNormalizzato ancora = norma.NormConto(esito.codice.Testo());
        EXPECT_EQ(ancora.codice, esito.codice) << c.digitato;
        EXPECT_EQ(ancora.Testo(), esito.Testo()) << c.digitato;
    }
    // A normalised sub-account is a whole code of the chart.
    const ContoNormalizzato cassa = norma.NormConto("01005000023");
    EXPECT_EQ(cassa.codice.Livello(), LivelloConto::Sottoconto);
    EXPECT_EQ(cassa.descrizione, "Cassa");
    EXPECT_EQ(CodiceConto::Leggi(cassa.Testo()), cassa.codice);
    // The asterisks of a missing level are not a code.
    EXPECT_FALSE(CodiceConto::Leggi(norma.NormConto("1.5").Testo()));
}

} // namespace
} // namespace bpx
