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

// The shortest text that reads back as the same double, with "," as decimal separator and no
// thousands separators ("12,5", "22", "-0,01"): how a float field reads as text.
std::string formatFloat(double value);

// Reads "1.234,56", "1234,56", "-12", " 7 "; "." is taken as thousands separator, "," as decimal one.
// nullopt for anything else (empty text included).
std::optional<double> parseNumber(const std::string &text);
// Whole number in decimal digits with an optional sign; nullopt otherwise (no blanks, no separators).
std::optional<long long> parseInteger(const std::string &text);

std::string formatDate(const Date &date);                          // "dd/MM/yyyy", empty for no date
std::optional<Date> parseDate(const std::string &text);            // Date::parseItalian

} // namespace bpx
