// Letter case and blanks of the texts the library compares: names of fields, tables, parameters,
// script words, INI keys. Only the ASCII letters a-z and A-Z change case; every other byte (accented
// letters, the bytes of a UTF-8 sequence) is left as it is. Nothing here reads the process locale, so
// a host that set a Turkish or a Latin-1 locale gets the same answers as any other.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace bpx {

// Space, tab, line breaks, vertical tab, form feed.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Same text but for the case of ASCII letters.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string upper(std::string_view text);   // as the product upper-cases names
std::string lower(std::string_view text);
// Without the blanks at either end.
std::string trim(std::string_view text);

} // namespace bpx
