// Amount in words, the two-line name wrap and the segment filling of account codes: pure functions,
// checked on tables of cases.
#include "lookups/ImportoInLettere.h"
#include "lookups/NormConForm.h"
#include "lookups/SpezzaNome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace bpx {
namespace {

// One amount and the exact words ImportoInLettere must return for it.
struct CasoImporto {
    // A double, so the table can hold fractional amounts as well as the negative and non-finite
    // values checked in the next test.
    double importo;
    // Expected words, run together with no spaces; empty for any amount below one, so 0 and 0.99
    // both map to "".
    const char *parole;
};

// The cases show that the fractional part is dropped, not rounded: 99.5 gives "novantanove" and
// 19.99 gives "diciannove".
TEST(ImportoInLettere, TabellaDelleParole) {
    const CasoImporto casi[] = {
        {0, ""},
        {1, "uno"},
        {9, "nove"},
        {10, "dieci"},
        {17, "diciasette"},
        {19, "diciannove"},
        {21, "ventiuno"},
        {28, "ventiotto"},
        {99.5, "novantanove"},
        {100, "cento"},
        {101, "centouno"},
        {199.5, "centonovantanove"},
        {200, "duecento"},
        {1000, "mille"},
        {1234, "milleduecentotrentaquattro"},
        {2000, "duemila"},
        {17017, "diciasettemiladiciasette"},
        {1000000, "unmilione"},
        {1000017, "unmilionediciasette"},
        {2500000, "duemilionicinquecentomila"},
        {1000000000, "unmiliardo"},
        {1000000001, "unmiliardouno"},
        {2000000000, "duemiliardi"},
        {19.99, "diciannove"},
        {0.99, ""},
    };
    // Streaming the amount makes a failing row report which case it was.
    for (const auto &c : casi) EXPECT_EQ(ImportoInLettere(c.importo), c.parole) << c.importo;
}

TEST(ImportoInLettere, ImportiFuoriDallaTabellaDannoTrePuntiInterrogativi) {
    EXPECT_EQ(ImportoInLettere(-1), "???");
    EXPECT_EQ(ImportoInLettere(std::nan("")), "???");
    EXPECT_EQ(ImportoInLettere(std::numeric_limits<double>::infinity()), "???");
}

struct CasoSegmento {
    const char *segmento;
    int larghezza;
    const char *riempito;
};

// An all-digit segment is padded with zeros on the left, anything else with underscores on the
// right. An empty segment stays empty, and one longer than the width is returned whole, as
// "1234567" at width 6 shows.
TEST(RiempiSegmento, CifreAZeriASinistraAltroATrattiniADestra) {
    const CasoSegmento casi[] = {
        {"5", 3, "005"},       {"23", 6, "000023"}, {"A", 2, "A_"},   {"1A", 3, "1A_"},
        {"", 6, ""},           {"123456", 6, "123456"}, {"01", 2, "01"}, {"è", 2, "è_"},
        {"1234567", 6, "1234567"},
    };
    // The "è" case at width 2 expects one underscore, so the accented letter takes one position.
    for (const auto &c : casi) EXPECT_EQ(RiempiSegmento(c.segmento, c.larghezza), c.riempito) << c.segmento;
}

struct CasoDivisione {
    const char *codice;
    const char *mastro, *conto, *sottoconto;
};

// A code with dots or spaces is split at the separators. A code without them is split by position
// as 2, 3 and 6 characters, so "01005000023" becomes "01", "005", "000023".
TEST(DividiCodiceConto, SeparatoriEPosizioni) {
    // In "1.5.1234567" the sub-account keeps only six characters. The input is 11 characters long,
    // so the 13-character cut does not apply and this is the segment limit at work.
    const CasoDivisione casi[] = {
        {"1.5.23", "1", "5", "23"},
        {"01005000023", "01", "005", "000023"},
        {"1 5 23", "1", "5", "23"},
        {".5.23", "", "5", "23"},           // a leading dot empties the group
        {"1..23", "1", "", "23"},
        {"01005000023999", "01", "005", "000023"},  // cut at 13 characters, then by position
        {"1.5.1234567", "1", "5", "123456"},
        {"AB.CDE.FGHIJK", "AB", "CDE", "FGHIJK"},
    };
    for (const auto &c : casi) {
        SegmentiConto s = DividiCodiceConto(c.codice);
        EXPECT_EQ(s.mastro, c.mastro) << c.codice;
        EXPECT_EQ(s.conto, c.conto) << c.codice;
        EXPECT_EQ(s.sottoconto, c.sottoconto) << c.codice;
    }
}

struct CasoNome {
    const char *nome;
    int larghezza;
    const char *prima, *seconda;
};

// The first line may run up to the given width and the second line takes the rest. Only the first
// line of a multi-line name is wrapped, so "Riga tre" is dropped.
TEST(SpezzaNome, DueRigheAllaLarghezzaData) {
    const CasoNome casi[] = {
        {"", 32, "", ""},
        {"Rossi Mario", 32, "Rossi Mario", ""},
        // "Ferramenta Bianchi" is 18 characters: "di" (2) still fits below 20, "Giovanni" not.
        {"Ferramenta Bianchi di Giovanni Bianchi", 24, "Ferramenta Bianchi di", "Giovanni Bianchi"},
        {"Alfa Beta", 9, "Alfa Beta", ""},                    // 4 + 4 is below 9: the space stays
        {"Alfa Betax", 9, "Alfa", "Betax"},                   // 4 + 5 is not: the line ends
        {"Alfa Betagamma", 9, "Alfa", "Betagamma"},
        {"Supercalifragilistico", 8, "Supercal", "ifragili"},  // a word longer than the line is cut
        {"Riga uno\r\nRiga due\r\nRiga tre", 32, "Riga uno", "Riga due"},
        {"Società Cooperativa Agricola Valle dell'Adige", 32, "Società Cooperativa Agricola", "Valle dell'Adige"},
    };
    for (const auto &c : casi) {
        // The pair is unpacked by position: the first line, then the second.
        auto [prima, seconda] = SpezzaNome(c.nome, c.larghezza);
        EXPECT_EQ(prima, c.prima) << c.nome;
        EXPECT_EQ(seconda, c.seconda) << c.nome;
    }
}

} // namespace
} // namespace bpx
