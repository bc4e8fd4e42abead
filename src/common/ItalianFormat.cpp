// Italian number texts built by hand, never through the C or Qt locale, so that the process locale or the
// host's settings cannot change what the library writes into buffers, grids and files.
#include "common/ItalianFormat.h"

#include "common/Arrotonda.h"
#include "common/Date.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bpx {

namespace {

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
    double r = Arrotonda(decimals, value);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(r));
    std::string s = buf;
    std::string intPart = s, frac;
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
    if (pattern == "%.2n") return value == 0 ? std::string() : fixed(value, 2, true);
    if (pattern == "%.0n") return value == 0 ? std::string() : fixed(value, 0, true);
    if (pattern == ",0.00") return fixed(value, 2, true);
    if (pattern == ",0") return fixed(value, 0, true);
    if (pattern == "0.00") return fixed(value, 2, false);
    if (pattern == "0") return fixed(value, 0, false);
    return formatFloat(value);
}

std::string formatFloat(double value) {
    if (value == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    for (char &c : s)
        if (c == '.') c = ',';
    return s;
}

std::optional<double> parseNumber(const std::string &text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b == e) return std::nullopt;
    std::string s;
    bool seenComma = false, seenDigit = false;
    for (size_t i = b; i < e; ++i) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            s += c;
            seenDigit = true;
        } else if (c == '.') {
            if (seenComma) return std::nullopt;   // thousands separators only before the decimals
        } else if (c == ',') {
            if (seenComma) return std::nullopt;
            seenComma = true;
            s += '.';
        } else if ((c == '-' || c == '+') && i == b) {
            s += c;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit) return std::nullopt;
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (!end || *end != '\0') return std::nullopt;
    return v;
}

std::optional<long long> parseInteger(const std::string &text) {
    if (text.empty()) return std::nullopt;
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+') i = 1;
    if (i == text.size()) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return v;
}

std::string formatDate(const Date &date) { return date.toItalian(); }
std::optional<Date> parseDate(const std::string &text) { return Date::parseItalian(text); }

} // namespace bpx
