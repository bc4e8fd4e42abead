// Halves away from zero with the product's small bias (0.5000001), then the value is formatted with
// exactly that many decimals and read back, so the result is the nearest double of the decimal number.
#include "common/Arrotonda.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bpx {

double Arrotonda(int decimals, double value) {
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    const double f = std::pow(10.0, decimals);
    double scaled = value >= 0 ? std::trunc(value * f + 0.5000001) : std::trunc(value * f - 0.5000001);
    double r = scaled / f;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    double back = std::strtod(buf, nullptr);
    return back == 0 ? 0.0 : back;   // no negative zero
}

} // namespace bpx
