// Day numbers use the proleptic Gregorian calendar; day 0 is 30/12/1899 (the product's "no date").
#include "common/Date.h"

#include "common/Errors.h"

#include <cctype>
#include <cstdio>

namespace bpx {

namespace {

// Days from 1970-01-01 (H. Hinnant's civil calendar algorithms).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the previous year and the
    // leap day falls last. This lets doy come from one formula.
    y -= m <= 2;
    // Floor division, so negative years land in the right 400-year era of 146097 days.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Three numbers with their separators, the first of `larghezza` digits, the others of 2, the last of 4
// when the first is of 2: digits written by hand, since dates are formatted for every key and value a
// table reads or binds. A year outside 0..9999 goes through the format as it is.
std::string Testo(int a, int larghezza, char sep1, int b, char sep2, int c, const char *formato) {
    // The year is the first field when it is 4 wide (ISO), otherwise the last.
    const int anno = larghezza == 4 ? a : c;
    // The hand-written digits below would keep only the low digits of a larger year or lose a
    // sign. Such years take the printf path.
    if (anno < 0 || anno > 9999) {
        char buf[32];
        std::snprintf(buf, sizeof buf, formato, a, b, c);
        return buf;
    }
    std::string out;
    out.reserve(10);
    // Fills the digits right to left, zero-padded: day 5 at width 2 gives "05". The width is only
    // ever 2 or 4, which fits t.
    auto cifre = [&out](int v, int n) {
        char t[4];
        for (int i = n - 1; i >= 0; --i, v /= 10) t[i] = static_cast<char>('0' + v % 10);
        out.append(t, static_cast<size_t>(n));
    };
    cifre(a, larghezza);
    out += sep1;
    cifre(b, 2);
    out += sep2;
    cifre(c, larghezza == 4 ? 2 : 4);
    return out;
}

void civilFromDays(long long z, int &y, int &m, int &d) {
    z += 719468;
    // Floor division again, so days before 1970 fall into the earlier era.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // March-based months 11 and 12 are the civil January and February of the following year.
    y = static_cast<int>(yy + (m <= 2));
}

// This evaluates to -25569 (70 years with 17 leap days, plus 30 and 31 December). So 01/01/1970 is
// day number 25569.
const long long kEpochOffset = daysFromCivil(1899, 12, 30);   // 1970-based day of day 0

bool allDigits(const std::string &s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

} // namespace

bool Date::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int Date::daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Capping the year at 1..9999 keeps every text form at four digits. For example, 29/02/2023 fails
// because daysInMonth gives 28.
std::optional<Date> Date::tryFromYmd(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return fromDayNumber(static_cast<int>(daysFromCivil(year, month, day) - kEpochOffset));
}

Date Date::fromYmd(int year, int month, int day) {
    auto d = tryFromYmd(year, month, day);
    if (!d) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Data non valida: %02d/%02d/%04d", day, month, year);
        throw ConversionError(buf);
    }
    return *d;
}

int Date::year() const { int y, m, d; civilFromDays(m_days + kEpochOffset, y, m, d); return y; }
int Date::month() const { int y, m, d; civilFromDays(m_days + kEpochOffset, y, m, d); return m; }
int Date::day() const { int y, m, d; civilFromDays(m_days + kEpochOffset, y, m, d); return d; }

int Date::dayOfWeek() const {
    // 30/12/1899 was a Saturday (6).
    int r = ((m_days % 7) + 7) % 7;
    return (r + 5) % 7 + 1;
}

// Counts months from year 0, then clamps the day. 31/01/2024 +1 gives total = 2024*12+1, so
// February 2024, and min(31, 29) = 29. A result before year 1 or after 9999 throws through
// fromYmd.
Date Date::addMonths(int n) const {
    int y, m, d;
    civilFromDays(m_days + kEpochOffset, y, m, d);
    int total = y * 12 + (m - 1) + n;
    int ny = total / 12, nm = total % 12 + 1;
    int nd = std::min(d, daysInMonth(ny, nm));
    return fromYmd(ny, nm, nd);
}

// Every blank is dropped first, so " 5 / 3 / 2024" reads. The three separators may be mixed:
// "5-3.2024" is accepted too.
std::optional<Date> Date::parseItalian(const std::string &text) {
    std::string s;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) s += c;
    std::string parts[3];
    int n = 0;
    for (char c : s) {
        if (c == '/' || c == '-' || c == '.') {
            // A third separator is refused before it could index past parts[2].
            if (++n > 2) return std::nullopt;
        } else {
            parts[n] += c;
        }
    }
    if (n != 2 || !allDigits(parts[0]) || !allDigits(parts[1]) || !allDigits(parts[2])) return std::nullopt;
    if (parts[0].size() > 2 || parts[1].size() > 2 || (parts[2].size() != 2 && parts[2].size() != 4))
        return std::nullopt;
    int day = std::stoi(parts[0]), month = std::stoi(parts[1]), year = std::stoi(parts[2]);
    // Two-digit years pivot at 50: "49" becomes 2049 and "50" becomes 1950. A four-digit "0049"
    // stays year 49.
    if (parts[2].size() == 2) year += year < 50 ? 2000 : 1900;
    return tryFromYmd(year, month, day);
}

std::optional<Date> Date::parseIso(const std::string &text) {
    // Only the first ten characters are checked, which is what lets a trailing time part pass.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    std::string y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (!allDigits(y) || !allDigits(m) || !allDigits(d)) return std::nullopt;
    return tryFromYmd(std::stoi(y), std::stoi(m), std::stoi(d));
}

std::string Date::toItalian() const {
    // The empty date gives empty text, so day 0 is never shown as 30/12/1899.
    if (isEmpty()) return {};
    int y, m, d;
    civilFromDays(m_days + kEpochOffset, y, m, d);
    return Testo(d, 2, '/', m, '/', y, "%02d/%02d/%04d");
}

std::string Date::toIso() const {
    if (isEmpty()) return {};
    int y, m, d;
    civilFromDays(m_days + kEpochOffset, y, m, d);
    return Testo(y, 4, '-', m, '-', d, "%04d-%02d-%02d");
}

// 05/03/2024 becomes "03/05/2024".
std::string Date::toSqlMonthFirst() const {
    if (isEmpty()) return {};
    int y, m, d;
    civilFromDays(m_days + kEpochOffset, y, m, d);
    return Testo(m, 2, '/', d, '/', y, "%02d/%02d/%04d");
}

} // namespace bpx
