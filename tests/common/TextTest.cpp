// Case and blanks of names: only ASCII letters change case, every other byte is kept, and the answers
// are the same under any locale the process sets (a host may set a Turkish or a Latin-1 one, where the
// C library's own case and space classes would fold "i" or take a byte of "à" for a blank).
#include "common/Clock.h"
#include "common/Date.h"
#include "common/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace bpx;

namespace {

// Worked out by the compiler: no locale is there to be read.
static_assert(equalsIgnoringCase("RagSoc", "RAGSOC"));
static_assert(!equalsIgnoringCase("è", "È"));
static_assert(startsWithIgnoringCase("Localhost:/db/ditta.fdb", "LOCALHOST:"));

struct CasoConfronto {
    const char *a, *b;
    bool uguali;
};

const CasoConfronto kConfronti[] = {
    {"RagSoc", "RAGSOC", true},
    {"ragsoc", "RagSoc", true},
    {"", "", true},
    {"insert", "INSERT", true},        // the dotless and dotted i of a Turkish locale are not ours
    {"Perchè", "PERCHè", true},        // the accented letter is compared as it is
    {"perchè", "PERCHÈ", false},       // ... and never folded
    {"città", "CITTA", false},
    {"ß", "SS", false},
    {"Codice", "Codice ", false},
    {"Codice", "Codic", false},
    {"A_1", "a_1", true},
    {"[", "{", false},                 // the bytes beside the letters differ by the same bit as the case
    {"@", "`", false},
};

struct CasoTesto {
    const char *testo, *maiuscolo, *minuscolo, *senzaSpazi;
};

const CasoTesto kTesti[] = {
    {"perchè àbc", "PERCHè àBC", "perchè àbc", "perchè àbc"},
    {"ÀÈ Abc", "ÀÈ ABC", "ÀÈ abc", "ÀÈ Abc"},
    {" \t Nome Server\r\n", " \t NOME SERVER\r\n", " \t nome server\r\n", "Nome Server"},
    // "à" ends with the byte 0xA0, a blank in Latin-1: it stays.
    {"città", "CITTà", "città", "città"},
    {"\xC2\xA0x", "\xC2\xA0X", "\xC2\xA0x", "\xC2\xA0x"},
    {"", "", "", ""},
    {"\v\f", "\v\f", "\v\f", ""},
};

void controllaTutto(const std::string &locale) {
    for (const auto &c : kConfronti) {
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.uguali) << locale << ": " << c.a << " / " << c.b;
        EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.uguali) << locale << ": " << c.b << " / " << c.a;
    }
    for (const auto &c : kTesti) {
        EXPECT_EQ(upper(c.testo), c.maiuscolo) << locale << ": " << c.testo;
        EXPECT_EQ(lower(c.testo), c.minuscolo) << locale << ": " << c.testo;
        EXPECT_EQ(trim(c.testo), c.senzaSpazi) << locale << ": " << c.testo;
    }
    EXPECT_TRUE(startsWithIgnoringCase("firebird:/db", "FIREBIRD:")) << locale;
    EXPECT_FALSE(startsWithIgnoringCase("fb", "FIREBIRD:")) << locale;
}

} // namespace

TEST(Testo, SoloLeLettereAsciiCambianoMaiuscole) { controllaTutto("locale del processo"); }

TEST(Testo, StesseRisposteInOgniLocale) {
    const std::string prima = std::setlocale(LC_ALL, nullptr);
    // Whichever of these the machine has; "C" is always there.
    for (const char *nome : {"C", "C.UTF-8", "tr_TR.ISO-8859-9", "tr_TR.UTF-8", "it_IT.ISO-8859-1", "de_DE.ISO-8859-1",
                             "en_US.ISO-8859-1"}) {
        if (!std::setlocale(LC_ALL, nome)) continue;
        controllaTutto(nome);
    }
    std::setlocale(LC_ALL, prima.c_str());
}

TEST(Clock, UnGiornoFissoRestaQuello) {
    const Clock orologio = Clock::fixedOn(Date::fromYmd(2024, 2, 29));
    EXPECT_EQ(orologio.today(), Date::fromYmd(2024, 2, 29));
    EXPECT_EQ(orologio.today().toItalian(), "29/02/2024");
    const Clock copia = orologio;
    EXPECT_EQ(copia.today(), orologio.today());
    EXPECT_FALSE(Clock::system().today().isEmpty());
}
