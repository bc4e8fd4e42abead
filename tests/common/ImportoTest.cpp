// The amount type: rounded once to its document's decimals, sums without drift, compared to the last
// decimal, read and written in the Italian form, back to the tables' floats.
#include "common/Importo.h"

#include "common/Errors.h"

#include <cmath>

#include <gtest/gtest.h>

namespace bpx {
namespace {

TEST(ImportoTest, ArrotondatoUnaVoltaAiDecimaliDelDocumento) {
    struct Caso {
        double valore;
        Date data;
        double atteso;
        std::string testo;
    };
    const Date euro = Date::fromYmd(2024, 3, 1), lire = Date::fromYmd(2001, 12, 31);
    const Caso casi[] = {
        {609.995, euro, 610.00, "610,00"},   {2.675, euro, 2.68, "2,68"},   {-2.675, euro, -2.68, "-2,68"},
        {1234.5, lire, 1235, "1.235"},       {1234.4, lire, 1234, "1.234"}, {0.004, euro, 0, "0,00"},
        {1234567.891, euro, 1234567.89, "1.234.567,89"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.valore);
        const Importo i = Importo::DelDocumento(c.valore, c.data);
        EXPECT_EQ(i.Valore(), c.atteso);
        EXPECT_EQ(i.Italiano(), c.testo);
        EXPECT_EQ(i.Decimali(), c.data == lire ? 0 : 2);
    }
    // Any decimals print as the grids print amounts: grouped thousands and every decimal written.
    EXPECT_EQ(Importo(1234.5678, 3).Italiano(), "1.234,568");
    EXPECT_EQ(Importo(1, 2).Tolleranza(), 0.01);
    EXPECT_EQ(Importo(1, 0).Tolleranza(), 1.0);
}

// A damaged float read from a table is refused, never turned into some other amount.
TEST(ImportoTest, ValoriCheNonSonoImportiRifiutati) {
    for (const double valore : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e17, -9.1e13})
        EXPECT_THROW(Importo(valore, 2), ConversionError) << valore;
    EXPECT_EQ(Importo(12345678901234.56, 2).Unita(), 1234567890123456);
    EXPECT_EQ(Importo(-9e13, 0).Unita(), -90000000000000);
}

TEST(ImportoTest, DecimaliDiUnValoreMemorizzato) {
    struct Caso {
        double valore;
        int decimali;
        bool entra;
    };
    const Caso casi[] = {{100.005, 2, false}, {100.01, 2, true}, {0.1 + 0.2, 2, true}, {-22.001, 2, false},
                         {1000.5, 0, false}, {1000, 0, true},     {1e12 + 0.25, 2, true}, {0, 0, true}};
    for (const Caso &c : casi) EXPECT_EQ(Importo::NeiDecimali(c.valore, c.decimali), c.entra) << c.valore;
}

TEST(ImportoTest, SommeSenzaDerivaEConfrontoAllUltimoDecimale) {
    Importo somma(0, 2);
    for (int k = 0; k < 1000; ++k) somma += Importo(0.1, 2);
    EXPECT_EQ(somma, Importo(100, 2));
    EXPECT_EQ(somma.Valore(), 100.0);
    EXPECT_EQ(Importo(1220, 2) - Importo(1219.98, 2), Importo(0.02, 2));
    EXPECT_TRUE((Importo(1220, 2) - Importo(1220.004, 2)).Nullo());
    EXPECT_TRUE((Importo(610, 2) - Importo(612, 2)).Negativo());
    EXPECT_EQ((Importo(610, 2) - Importo(612, 2)).Assoluto(), Importo(2, 2));
    EXPECT_LT(Importo(0.01, 2), Importo(0.02, 2));
    // Amounts of other decimals meet at the finer one.
    EXPECT_EQ(Importo(1000, 0) + Importo(0.5, 2), Importo(1000.5, 2));
}

// A stored float is not rounded before the comparison: a euro sum 0,005 short of it is equal, 0,01 short
// is not; a lira's tolerance is one lira.
TEST(ImportoTest, ConfrontoConUnValoreMemorizzato) {
    const struct {
        Importo importo;
        double memorizzato;
        bool uguale;
    } casi[] = {
        {Importo(100, 2), 100.005, true},   {Importo(100, 2), 100.006, true},  {Importo(100, 2), 99.995, true},
        {Importo(100, 2), 100.01, false},   {Importo(100, 2), 100.02, false},  {Importo(100, 2), 99.99, false},
        {Importo(1000, 0), 1000.9, true},   {Importo(1000, 0), 1001, false},   {Importo(0, 2), -0.004, true},
    };
    for (const auto &c : casi)
        EXPECT_EQ(c.importo.UgualeA(c.memorizzato), c.uguale) << c.importo.Valore() << " / " << c.memorizzato;
}

TEST(ImportoTest, LettoInFormaItaliana) {
    EXPECT_EQ(Importo::Leggi("1.234,56", 2), Importo(1234.56, 2));
    EXPECT_EQ(Importo::Leggi("12.50", 2), Importo(12.5, 2));
    EXPECT_EQ(Importo::Leggi("33,333", 2), Importo(33.33, 2));
    EXPECT_EQ(Importo::Leggi("abc", 2), std::nullopt);
    EXPECT_EQ(Importo::Leggi("", 2), std::nullopt);
    EXPECT_EQ(Importo::Leggi("100000000000000000", 2), std::nullopt);
}

} // namespace
} // namespace bpx
