// Calendar date as a day number, counted as the product counts it: day 0 is 30/12/1899 and stands for
// "no date" (an empty date field reads as 0). Italian text is "dd/MM/yyyy"; storage text is ISO "YYYY-MM-DD".
#pragma once
#include <compare>
#include <optional>
#include <string>

namespace bpx {

class Date {
public:
    constexpr Date() = default;
    static constexpr Date fromDayNumber(int days) { Date d; d.m_days = days; return d; }
    static Date fromYmd(int year, int month, int day);          // throws ConversionError on an impossible date
    static std::optional<Date> tryFromYmd(int year, int month, int day);

    // "dd/MM/yyyy", also "d/M/yyyy" and two-digit years (00-49 -> 20xx, 50-99 -> 19xx); nullopt when not a date.
    static std::optional<Date> parseItalian(const std::string &text);
    // "YYYY-MM-DD" (a time part after it is ignored); nullopt when not a date.
    static std::optional<Date> parseIso(const std::string &text);

    constexpr int dayNumber() const { return m_days; }
    constexpr bool isEmpty() const { return m_days == 0; }
    int year() const;
    int month() const;
    int day() const;
    int dayOfWeek() const;                 // 1 = Monday .. 7 = Sunday
    Date addDays(int n) const { return fromDayNumber(m_days + n); }
    Date addMonths(int n) const;           // day clamped to the end of the month
    static int daysInMonth(int year, int month);
    static bool isLeapYear(int year);

    std::string toItalian() const;         // "dd/MM/yyyy"; empty text for the empty date
    std::string toIso() const;             // "YYYY-MM-DD"; empty text for the empty date
    std::string toSqlMonthFirst() const;   // "mm/dd/yyyy", the form dates take inside statements

    constexpr auto operator<=>(const Date &) const = default;

private:
    int m_days = 0;
};

} // namespace bpx
