// The day the library takes as today. Code that dates what it writes (the last update of an account,
// a journal entry, an instalment) asks the clock handed down by the call frame, never the system
// itself, so that a test fixes the day and every part of one call sees the same one.
// (Date is only declared here: window headers that hold a clock go through moc, which cannot read
// <compare>.)
#pragma once

namespace bpx {

class Date;

class Clock {
public:
    static Clock system();               // the machine's calendar day, in local time
    static Clock fixedOn(Date day);      // always that day
    Date today() const;

private:
    Clock(bool fixed, int dayNumber) : m_fixed(fixed), m_dayNumber(dayNumber) {}
    bool m_fixed;
    int m_dayNumber;
};

} // namespace bpx
