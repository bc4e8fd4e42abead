// The library's one rounding rule: halves go away from zero, then the value is brought back to the
// decimal number with exactly that many decimals (format and read back), so 2.675 rounds to 2.68.
#pragma once

namespace bpx {

double Arrotonda(int decimals, double value);

} // namespace bpx
