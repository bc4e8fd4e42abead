// Italian number and date texts: decimal separator ",", thousands separator ".", dates "dd/MM/yyyy".
// These are the library-wide formatting settings; they never depend on the process locale.
#pragma once
#include <optional>
#include <string>

namespace bpx {

class Date;

// Display patterns of the product:
//   "%.2n"  two decimals with thousands separators, blank for 0      (1234.5 -> "1.234,50")
//   "%.0n"  no decimals with thousands separators, blank for 0       (1234.5 -> "1.235")
//   ",0.00" two decimals with thousands separators, "0,00" for 0
//   ",0"    no decimals with thousands separators, "0" for 0
//   "0.00"  two decimals, no thousands separators
std::string formatNumber(double value, const std::string &pattern);
// An amount as grids show it: thousands separators and exactly the document's decimals (2 in euro,
// 0 in lire), rounded as Arrotonda rounds; "0,00" (or "0") for zero.   (2146.2, 2) -> "2.146,20"
std::string formatAmount(double value, int decimals);

// The shortest text that reads back as the same double, with "," as decimal separator and no
// thousands separators ("12,5", "22", "-0,01"): how a float field reads as text.
std::string formatFloat(double value);

// A number as a user writes it, the one reading of number texts in the library. "," is the decimal
// separator and "." separates thousands, but only before groups of exactly three digits that follow a
// first group of one to three ("1.234.567,5", "1.000"). A single "." that cannot be a thousands
// separator, in a text without ",", is the decimal point the user meant ("12.50", "0.05", "1234.5"):
// a number is never read a hundred times too large. Anything else is refused with the reason.
struct NumberText {
    std::string decimal;   // plain decimal with every digit written, "." as the point: "-1234.5"
    bool ok = false;
    // For a text of digits and separators that is refused: why, in Italian ("il punto separa le migliaia
    // solo prima di gruppi di tre cifre"). Empty for a number, and for a text that is no number at all.
    std::string reason;
};
NumberText readNumberText(const std::string &text);
// The value of readNumberText; nullopt when refused (empty text included).
std::optional<double> parseNumber(const std::string &text);
// Whole number in decimal digits with an optional sign; nullopt otherwise (no blanks, no separators).
std::optional<long long> parseInteger(const std::string &text);

std::string formatDate(const Date &date);                          // "dd/MM/yyyy", empty for no date
std::optional<Date> parseDate(const std::string &text);            // Date::parseItalian

// What a range of dates whose start follows its end is told: analysed, it would silently find nothing.
inline constexpr const char *kDateInvertite =
    "La data iniziale è successiva alla data finale: per proseguire si prega di correggere le date";

} // namespace bpx
