// Value types every other part speaks in: dates, rounding, Italian numbers, code page, INI files, paths.
#include "common/Arrotonda.h"
#include "common/Cp1252.h"
#include "common/Date.h"
#include "common/Errors.h"
#include "common/IniFile.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace bpx;

// Day 0 is 30/12/1899 and earlier days go negative. 1900 counts as a common year: 1/1/1900 is day
// 2, and adding 31 January days and 28 February days gives 61 for 1/3/1900. Each case also
// converts the number back to its year, month and day.
TEST(Date, DayNumbersFollowTheProductsEpoch) {
    struct Case { int y, m, d, days; } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1900, 3, 1, 61},
        {2002, 1, 1, 37257}, {2000, 2, 29, 36585}, {1899, 12, 29, -1},
    };
    for (auto c : cases) {
        Date d = Date::fromYmd(c.y, c.m, c.d);
        EXPECT_EQ(d.dayNumber(), c.days) << c.d << "/" << c.m << "/" << c.y;
        EXPECT_EQ(d.year(), c.y);
        EXPECT_EQ(d.month(), c.m);
        EXPECT_EQ(d.day(), c.d);
    }
    EXPECT_TRUE(Date().isEmpty());
    EXPECT_EQ(Date().toItalian(), "");
    EXPECT_EQ(Date::fromYmd(2002, 1, 1).dayOfWeek(), 2);   // a Tuesday
}

// toSqlMonthFirst writes the month before the day. Two-digit years land on either side of 2000, as
// "02" gives 2002 and "99" gives 1999. Impossible dates, wrong part counts and a three-digit day
// give an empty result, while fromYmd throws instead.
TEST(Date, ItalianAndIsoTexts) {
    EXPECT_EQ(Date::fromYmd(2026, 3, 5).toItalian(), "05/03/2026");
    EXPECT_EQ(Date::fromYmd(2026, 3, 5).toIso(), "2026-03-05");
    EXPECT_EQ(Date::fromYmd(2026, 3, 5).toSqlMonthFirst(), "03/05/2026");
    struct Case { const char *text; int y, m, d; } good[] = {
        {"05/03/2026", 2026, 3, 5}, {"5/3/2026", 2026, 3, 5}, {"29/02/2024", 2024, 2, 29}, {"01/01/02", 2002, 1, 1},
        {"31/12/99", 1999, 12, 31}};
    for (auto c : good) {
        auto d = Date::parseItalian(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(*d, Date::fromYmd(c.y, c.m, c.d)) << c.text;
    }
    for (const char *bad : {"", "31/02/2026", "29/02/2023", "12/13/2026", "aa/bb/cccc", "1/1", "1/1/1/1", "001/01/2026"})
        EXPECT_FALSE(Date::parseItalian(bad)) << bad;
    // Text after the date, such as a time, is ignored.
    EXPECT_EQ(*Date::parseIso("2026-12-13 10:00:00"), Date::fromYmd(2026, 12, 13));
    EXPECT_FALSE(Date::parseIso("2026-13-01"));
    EXPECT_THROW(Date::fromYmd(2026, 2, 30), ConversionError);
}

// When the target month is shorter, the day drops to its last day. In a leap year, 31 January plus
// one month gives 29 February. Adding months past December carries into the next year.
TEST(Date, AddMonthsClampsToTheEndOfTheMonth) {
    EXPECT_EQ(Date::fromYmd(2026, 1, 31).addMonths(1), Date::fromYmd(2026, 2, 28));
    EXPECT_EQ(Date::fromYmd(2024, 1, 31).addMonths(1), Date::fromYmd(2024, 2, 29));
    EXPECT_EQ(Date::fromYmd(2026, 11, 30).addMonths(3), Date::fromYmd(2027, 2, 28));
    EXPECT_EQ(Date::fromYmd(2026, 3, 15).addMonths(-3), Date::fromYmd(2025, 12, 15));
}

// Each case is (decimals, value, expected). Values such as 2.675 and 1.005 have no exact double
// and lie a hair below the half, yet still round up. Rounding -0.001 to two decimals gives zero.
TEST(Arrotonda, HalvesGoAwayFromZero) {
    struct Case { int c; double x, expected; } cases[] = {
        {2, 2.675, 2.68}, {2, 1.005, 1.01}, {2, -2.675, -2.68}, {2, 0.125, 0.13}, {2, 0.124, 0.12},
        {0, 2.5, 3}, {0, -2.5, -3}, {0, 33333.3333, 33333}, {2, 33.333333, 33.33}, {5, 0.000004, 0},
        {2, -0.001, 0}, {2, 100, 100}, {0, 0.5, 1},
    };
    for (auto c : cases) EXPECT_DOUBLE_EQ(Arrotonda(c.c, c.x), c.expected) << c.x << " to " << c.c;
}

// The "%.Nn" patterns write zero as empty text, while ",0.00" writes "0,00". A pattern without the
// leading comma does not group thousands, so 12.345 with "0.00" gives "12,35".
TEST(ItalianFormat, DisplayPatterns) {
    struct Case { double v; const char *pattern, *text; } cases[] = {
        {1234.5, "%.2n", "1.234,50"}, {0, "%.2n", ""}, {-1234567.891, "%.2n", "-1.234.567,89"},
        {1234.5, "%.0n", "1.235"}, {0, "%.0n", ""}, {999, "%.0n", "999"},
        {0, ",0.00", "0,00"}, {1000000, ",0.00", "1.000.000,00"}, {12.345, "0.00", "12,35"},
    };
    for (auto c : cases) EXPECT_EQ(formatNumber(c.v, c.pattern), c.text) << c.v << " " << c.pattern;
    EXPECT_EQ(formatFloat(12.5), "12,5");
    EXPECT_EQ(formatFloat(22), "22");
    EXPECT_EQ(formatFloat(-0.01), "-0,01");
    // 0.1 + 0.2 is stored as a double slightly above 0.3, but formatFloat prints "0,3" without
    // that tail.
    EXPECT_EQ(formatFloat(0.1 + 0.2), "0,3");
}

// Number texts as users write them: a dot separates thousands only before groups of three digits, a
// lone dot that cannot do so is the decimal point meant, and nothing is ever read a hundred times too
// large; what stays ambiguous or malformed is refused, saying why when it looks like a number.
TEST(ItalianFormat, ParsesNumbersTheItalianWay) {
    // The decimal column keeps the digits as written, with a dot and any trailing zeros, as in
    // "1234,50" giving "1234.50". A dot before a group of three digits separates thousands unless
    // the leading group is too long or starts with 0. So "1.000" is 1000, while "1234.567" and
    // "0.050" keep the dot as the decimal point.
    struct Accepted { const char *text; double value; const char *decimal; } accepted[] = {
        {"1.234,56", 1234.56, "1234.56"}, {" -12 ", -12, "-12"},         {"0,5", 0.5, "0.5"},
        {"1.000", 1000, "1000"},           {"1.234.567,5", 1234567.5, "1234567.5"},
        {"12.50", 12.5, "12.50"},          {"0.05", 0.05, "0.05"},       {"12.5", 12.5, "12.5"},
        {"0.050", 0.05, "0.050"},          {"1234.567", 1234.567, "1234.567"},
        {"-1.234", -1234, "-1234"},        {"+7,25", 7.25, "7.25"},      {",5", 0.5, "0.5"},
        {"1234,50", 1234.5, "1234.50"},    {"12.500,00", 12500, "12500.00"},
    };
    for (const auto &c : accepted) {
        ASSERT_TRUE(parseNumber(c.text)) << c.text;
        EXPECT_DOUBLE_EQ(*parseNumber(c.text), c.value) << c.text;
        EXPECT_EQ(readNumberText(c.text).decimal, c.decimal) << c.text;
    }
    // The reason stays empty when the text does not look like a number at all.
    struct Refused { const char *text, *reason; } refused[] = {
        {"", ""},
        {"abc", ""},
        {"--1", ""},
        {"1 2", ""},
        {"1,2,3", "una sola virgola separa i decimali"},
        {"1,000.5", "dopo la virgola dei decimali non si separano le migliaia"},
        {"1.23,5", "il punto separa le migliaia solo prima di gruppi di tre cifre"},
        {"1.234.5", "il punto separa le migliaia solo prima di gruppi di tre cifre"},
        {"12.50.00", "il punto separa le migliaia solo prima di gruppi di tre cifre"},
        {"0.050,5", "il punto separa le migliaia solo prima di gruppi di tre cifre"},
        {".", ""},
    };
    for (const auto &c : refused) {
        EXPECT_FALSE(parseNumber(c.text)) << c.text;
        EXPECT_EQ(readNumberText(c.text).reason, c.reason) << c.text;
    }
    // Leading zeros are accepted. Spaces, signs without digits, decimals and values too large to
    // fit are refused.
    EXPECT_EQ(*parseInteger("000123"), 123);
    EXPECT_EQ(*parseInteger("-7"), -7);
    for (const char *bad : {"", "12a", " 1", "1.5", "+", "99999999999999999999"}) EXPECT_FALSE(parseInteger(bad)) << bad;
}

// Every byte from 0x20 up is turned into UTF-8 and folded both ways, and the folded text must
// survive a trip through the code page. In the cases below, ÿ rises to Ÿ because the code page
// holds both letters. ß, µ and characters outside the code page stay as they are.
TEST(Cp1252, FoldsTheCaseOfEveryLetterOfTheCodePage) {
    // Folding never leaves the code page: every character folds to one the host can receive.
    for (int b = 0x20; b < 256; ++b) {
        const std::string c = cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        for (const std::string &f : {upperCp1252(c), lowerCp1252(c)})
            EXPECT_EQ(cp1252ToUtf8(utf8ToCp1252(f)), f) << b;
    }
    const struct { const char *testo, *su, *giu; } casi[] = {
        {"città nuova", "CITTÀ NUOVA", "città nuova"},
        {"SOCIETÀ PERCHÉ", "SOCIETÀ PERCHÉ", "società perché"},
        {"ìòùçñüèé", "ÌÒÙÇÑÜÈÉ", "ìòùçñüèé"},
        {"šœžÿ", "ŠŒŽŸ", "šœžÿ"},
        {"ß µ × ÷ € 日本", "ß µ × ÷ € 日本", "ß µ × ÷ € 日本"},
        {"a\xC3", "A\xC3", "a\xC3"},   // a cut sequence is kept as it is
    };
    for (const auto &c : casi) {
        EXPECT_EQ(upperCp1252(c.testo), c.su) << c.testo;
        EXPECT_EQ(lowerCp1252(c.testo), c.giu) << c.testo;
    }
}

TEST(Cp1252, RoundTripsTheCodePage) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
    EXPECT_EQ(cp1252ToUtf8("perch\xE8"), "perchè");
    EXPECT_EQ(cp1252ToUtf8("\x80"), "€");
    EXPECT_EQ(utf8ToCp1252("€ è ´"), "\x80 \xE8 \xB4");
    EXPECT_EQ(utf8ToCp1252("日本"), "??");
    EXPECT_EQ(apostrophesToAccent("Bar dell'Angolo"), "Bar dell´Angolo");
    EXPECT_EQ(accentsToApostrophe("Bar dell´Angolo"), "Bar dell'Angolo");
}

// The file uses CRLF line ends. Sections and keys match whatever their case, and a value keeps
// every "=" after the first one. A missing key returns the given default. After a rewrite,
// existing keys keep their order and a new key goes at the end.
TEST(IniFile, KeysWithBlanksSurviveARewrite) {
    bpx::test::TempDir dir;
    std::string path = dir.file("dati.ini");
    {
        std::ofstream out(path, std::ios::binary);
        out << "[CONFIG]\r\nNome Server=SRV\r\nAlias=ARCH\r\n\r\n[ALTRO]\r\nChiave=valore con = dentro\r\n";
    }
    IniFile ini(path);
    EXPECT_EQ(ini.readString("CONFIG", "Nome Server"), "SRV");
    EXPECT_EQ(ini.readString("config", "nome server"), "SRV");
    EXPECT_EQ(ini.readString("ALTRO", "Chiave"), "valore con = dentro");
    EXPECT_EQ(ini.readString("CONFIG", "PercorsoDatabase", "none"), "none");
    ini.writeString("CONFIG", "Lettera Disco Server", "C");
    ini.writeString("CONFIG", "Nome Server", "SRV2");
    ini.save();
    IniFile again(path);
    EXPECT_EQ(again.readString("CONFIG", "Nome Server"), "SRV2");
    EXPECT_EQ(again.readString("CONFIG", "Lettera Disco Server"), "C");
    EXPECT_EQ(again.keys("CONFIG"), (std::vector<std::string>{"Nome Server", "Alias", "Lettera Disco Server"}));
    // A file that does not exist reads as empty.
    IniFile missing(dir.file("nessuno.ini"));
    EXPECT_EQ(missing.readString("CONFIG", "Nome Server"), "");
}

// joinPath turns backslashes into slashes and joins the parts with a single slash. It keeps a
// trailing separator of the last part. upper changes only ASCII letters, so è and à stay
// lowercase.
TEST(Paths, BackslashesAreAccepted) {
    EXPECT_EQ(joinPath("/ditta/", "PNOTA\\PNOTAMOV"), "/ditta/PNOTA/PNOTAMOV");
    EXPECT_EQ(joinPath("/ditta", "INITAB\\CAUSALI\\"), "/ditta/INITAB/CAUSALI/");
    EXPECT_EQ(joinPath("/a\\", "b", "C.DB"), "/a/b/C.DB");
    EXPECT_EQ(withTrailingSlash("/a/b"), "/a/b/");
    EXPECT_EQ(upper("perchè àbc"), "PERCHè àBC");
}
