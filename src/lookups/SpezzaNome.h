// The two-line wrap of a person's name, shared by the account editor (description of a new account)
// and by the letters to agents, which print both lines. Width is counted in characters.
#pragma once
#include <string>
#include <utility>

namespace bpx {

// First and second line of text wrapped at larghezza characters. A space ends the line when the next
// word would not fit (the space is dropped); a line break ends it too; a word longer than the line is
// cut at the width. Whatever follows the second line is dropped.
std::pair<std::string, std::string> SpezzaNome(const std::string &testo, int larghezza);

} // namespace bpx
