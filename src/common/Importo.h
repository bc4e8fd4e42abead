// An amount of a document. It knows its document's decimals (2 in euro, 0 in lire) and is held as a
// whole number of the document's smallest unit (cents, lire), so sums and differences never drift. It
// is rounded once, with Arrotonda, where it is made from a table's float, a computed value or a typed
// text; two amounts differ when they differ by the document's tolerance (one unit of the last decimal)
// or more. Tables keep floats: Valore() at the table boundary, and nowhere else.
#pragma once
#include "common/Date.h"

#include <compare>
#include <optional>
#include <string>

namespace bpx {

class Importo {
public:
    constexpr Importo() = default;
    // The value rounded to the decimals (0 to 6). A value that is no number, or too large for its units to
    // go back to a float exactly, throws ConversionError.
    Importo(double valore, int decimali);
    // The value rounded to the decimals of the document of that date (common/Euro.h).
    static Importo DelDocumento(double valore, const Date &dataDocumento);
    // A text in Italian form ("1.234,56", "12,5", "12.50"); nullopt for a text that is no number or one
    // beyond an amount's limits.
    static std::optional<Importo> Leggi(const std::string &testo, int decimali);

    // Whether a stored float holds no more decimals than these (float noise below the sixth decimal
    // aside): 100,005 does not fit in 2, 0,1 + 0,2 does.
    static bool NeiDecimali(double valore, int decimali);

    double Valore() const;
    int Decimali() const { return m_decimali; }
    long long Unita() const { return m_unita; }
    // The smallest difference that counts: 0,01 with 2 decimals, 1 with none.
    double Tolleranza() const;

    bool Nullo() const { return m_unita == 0; }
    bool Positivo() const { return m_unita > 0; }
    bool Negativo() const { return m_unita < 0; }

    // Amounts of different decimals meet at the finer of the two.
    Importo operator+(const Importo &altro) const;
    Importo operator-(const Importo &altro) const;
    Importo operator-() const;
    Importo &operator+=(const Importo &altro) { return *this = *this + altro; }
    Importo &operator-=(const Importo &altro) { return *this = *this - altro; }
    Importo Assoluto() const { return m_unita < 0 ? -*this : *this; }

    // Equal to the last decimal: their difference is below the tolerance.
    bool operator==(const Importo &altro) const;
    // Against a float as a table stores it, not rounded (an invoice's amount to be paid): equal when
    // their difference, taken to 5 decimals, is below this amount's tolerance.
    bool UgualeA(double memorizzato) const;
    std::strong_ordering operator<=>(const Importo &altro) const;

    // The grids' amount form (formatAmount): "1.234,56", "1.235" in lire, "0,00" for zero.
    std::string Italiano() const;

private:
    Importo(long long unita, int decimali, bool) : m_unita(unita), m_decimali(decimali) {}
    long long UnitaA(int decimali) const;

    long long m_unita = 0;
    int m_decimali = 2;
};

} // namespace bpx
