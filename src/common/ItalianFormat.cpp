// Italian number texts built by hand, never through the C or Qt locale, so that the process locale or the
// host's settings cannot change what the library writes into buffers, grids and files.
#include "common/ItalianFormat.h"

#include "common/Arrotonda.h"
#include "common/Date.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bpx {

namespace {

// Puts a "." before each digit whose count of digits still to its right is a positive multiple of
// three, so "1234567" becomes "1.234.567" and "123" stays "123"; it expects digits only, with no
// sign.
std::string groupThousands(const std::string &digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += '.';
    }
    return out;
}

// Fixed decimals, optional thousands grouping, "," as decimal separator.
std::string fixed(double value, int decimals, bool thousands) {
    // Rounds with Arrotonda first and prints the magnitude, so grouping sees only digits and the
    // sign comes from the rounded value: fixed(-1234.5, 2, true) prints "1234.50", which becomes
    // "1.234,50" and then "-1.234,50".
    double r = Arrotonda(decimals, value);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(r));
    std::string s = buf;
    std::string intPart = s, frac;
    // With zero decimals printf writes no point, so the whole text stays the integer part and frac
    // stays empty.
    if (auto dot = s.find('.'); dot != std::string::npos) {
        intPart = s.substr(0, dot);
        frac = s.substr(dot + 1);
    }
    std::string out = (r < 0 ? "-" : "") + (thousands ? groupThousands(intPart) : intPart);
    if (decimals > 0) out += "," + frac;
    return out;
}

} // namespace

std::string formatNumber(double value, const std::string &pattern) {
    // Only the two "n" patterns turn an exact zero into empty text; the others print "0,00" or
    // "0", and any pattern not listed falls back to formatFloat.
    if (pattern == "%.2n") return value == 0 ? std::string() : fixed(value, 2, true);
    if (pattern == "%.0n") return value == 0 ? std::string() : fixed(value, 0, true);
    if (pattern == ",0.00") return fixed(value, 2, true);
    if (pattern == ",0") return fixed(value, 0, true);
    if (pattern == "0.00") return fixed(value, 2, false);
    if (pattern == "0") return fixed(value, 0, false);
    return formatFloat(value);
}

// Negative decimals are clamped to zero.
std::string formatAmount(double value, int decimals) { return fixed(value, std::max(decimals, 0), true); }

std::string formatFloat(double value) {
    // Zero is handled apart so that -0.0 also gives "0".
    if (value == 0) return "0";
    char buf[64];
    // %.15g keeps up to 15 significant digits and drops trailing zeros, so 12.5 gives "12.5" and
    // then "12,5"; very large or small values come out in exponent form.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    for (char &c : s)
        if (c == '.') c = ',';
    return s;
}

namespace {

bool allDigits(const std::string &s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A first group of thousands: one to three digits, not starting with 0 (unless it is the only digit
// of a whole part written as "0", which no one groups).
bool leadingGroup(const std::string &g) { return !g.empty() && g.size() <= 3 && g[0] != '0'; }

} // namespace

NumberText readNumberText(const std::string &text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    // Blank text is no number at all: ok is false and reason is empty.
    if (b == e) return {};
    std::string t = text.substr(b, e - b);
    auto refuse = [](const std::string &why) { return NumberText{"", false, why}; };
    std::string sign;
    size_t i = 0;
    if (t[0] == '-' || t[0] == '+') {
        // A "+" is accepted and dropped; only "-" reaches the decimal text.
        sign = t[0] == '-' ? "-" : "";
        i = 1;
    }
    std::string body = t.substr(i);
    // Other characters, or no digit at all, mean the text is not a number, so no reason is given.
    if (body.find_first_not_of("0123456789.,") != std::string::npos || body.find_first_of("0123456789") == std::string::npos)
        return {};
    size_t comma = body.find(',');
    if (comma != std::string::npos && body.find(',', comma + 1) != std::string::npos)
        return refuse("una sola virgola separa i decimali");
    std::string whole = comma == std::string::npos ? body : body.substr(0, comma);
    std::string fraction = comma == std::string::npos ? "" : body.substr(comma + 1);
    if (fraction.find('.') != std::string::npos)
        return refuse("dopo la virgola dei decimali non si separano le migliaia");

    // The parts of the whole number between dots.
    std::vector<std::string> groups;
    // Splits the whole part at each dot: "1.234.567" gives {"1","234","567"}, "12.50" gives
    // {"12","50"}, and a leading or doubled dot gives an empty group.
    for (size_t start = 0;;) {
        size_t dot = whole.find('.', start);
        groups.push_back(whole.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // The dots are thousands separators only when the first group has one to three digits without
    // a leading 0 and every later group has exactly three. "0.500" fails the first rule, so with
    // no comma it reads as 0.5; ".5" reads as 0.5 the same way.
    if (groups.size() > 1) {
        bool thousands = leadingGroup(groups[0]);
        for (size_t k = 1; k < groups.size(); ++k) thousands = thousands && groups[k].size() == 3;
        if (thousands) {
            whole.clear();
            for (const auto &g : groups) whole += g;
        } else if (groups.size() == 2 && comma == std::string::npos) {
            // "12.50": the dot cannot separate thousands, so it is the decimal point.
            whole = groups[0];
            fraction = groups[1];
        } else {
            return refuse("il punto separa le migliaia solo prima di gruppi di tre cifre");
        }
    }
    if (!allDigits(whole) || !allDigits(fraction) || (whole.empty() && fraction.empty()))
        return refuse("manca una cifra");
    // An empty whole part becomes "0": ",5" gives "0.5" and "-,5" gives "-0.5".
    std::string decimal = sign + (whole.empty() ? "0" : whole);
    if (!fraction.empty()) decimal += "." + fraction;
    return {decimal, true, ""};
}

std::optional<double> parseNumber(const std::string &text) {
    NumberText n = readNumberText(text);
    if (!n.ok) return std::nullopt;
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(n.decimal.c_str(), &end);
    // Text left over after the number, or ERANGE from overflow or underflow, gives nullopt.
    if (!end || *end != '\0' || errno == ERANGE) return std::nullopt;
    return v;
}

std::optional<long long> parseInteger(const std::string &text) {
    if (text.empty()) return std::nullopt;
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+') i = 1;
    // A sign with no digits is refused.
    if (i == text.size()) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    // Values outside the range of long long are refused.
    if (errno == ERANGE) return std::nullopt;
    return v;
}

std::string formatDate(const Date &date) { return date.toItalian(); }
std::optional<Date> parseDate(const std::string &text) { return Date::parseItalian(text); }

} // namespace bpx
