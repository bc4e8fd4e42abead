// Amount in Italian words, as written on the agents' letters: 21 -> "ventiuno", 1234 ->
// "milleduecentotrentaquattro".
#pragma once
#include <string>

namespace bpx {

// Fractions are cut level by level; 0 gives the empty text; a negative amount (or not a number) "???".
std::string ImportoInLettere(double importo);

} // namespace bpx
