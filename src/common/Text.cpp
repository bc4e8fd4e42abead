// Case folding and trimming by byte, with no call into the C library's locale-aware character classes.
#include "common/Text.h"

namespace bpx {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = upperAscii(c);
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = lowerAscii(c);
    return out;
}

std::string trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

} // namespace bpx
