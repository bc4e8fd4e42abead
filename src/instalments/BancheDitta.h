// The firm's own banks (BANCHE in the company database), as the schedule editor checks the bank of an
// instalment and shows its description.
#pragma once
#include <optional>
#include <string>

namespace bpx {

class TDataModuleBrinaPX;

// The description of the bank with that code (typed text, spaces around allowed), apostrophes for accents;
// nullopt when the text is no code or no bank has it.
std::optional<std::string> DescrizioneBanca(TDataModuleBrinaPX &dataModule, const std::string &codice);

} // namespace bpx
