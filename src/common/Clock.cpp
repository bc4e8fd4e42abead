// The system's day is read in local time: a document written just after midnight belongs to the new day
// where the user sits, not where UTC says.
#include "common/Clock.h"

#include "common/Date.h"

#include <ctime>

namespace bpx {

Clock Clock::system() { return Clock(false, 0); }

Clock Clock::fixedOn(Date day) { return Clock(true, day.dayNumber()); }

Date Clock::today() const {
    if (m_fixed) return Date::fromDayNumber(m_dayNumber);
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

} // namespace bpx
