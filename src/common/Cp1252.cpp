// Windows-1252 <-> UTF-8. The bytes 0x80-0x9F map to the code page's own characters (€, ‚, ƒ, ...);
// the five undefined ones pass through as the C1 control of the same number.
#include "common/Cp1252.h"

#include <cstdint>
#include <utility>

namespace bpx {

namespace {

// Indexed by the byte minus 0x80. cp1252ToUtf8 reads it by index, and toCp1252Byte searches it
// linearly for a code point to get the index back. A slot that holds its own C1 value therefore
// round-trips to the same byte.
const char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178};

// Picks 1 to 4 bytes by the code point's range. For example, é (0xE9) becomes 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ASCII and U+00A0..U+00FF map to the byte of the same value. Anything else, including a C1
// control not found in kHigh, is searched in the table and falls back to '?'.
char toCp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// The letter pairs of the code page beyond ASCII and Latin-1's own block.
constexpr std::pair<char32_t, char32_t> kCoppieExtra[] = {{0x0160, 0x0161}, {0x0152, 0x0153}, {0x017D, 0x017E},
                                                          {0x0178, 0x00FF}};

// Latin-1 lower-case letters sit 32 above their capitals. 0xF7 (division sign) is skipped, and ß
// (0xDF) lies outside the range, so it stays. ÿ has no capital in that block and goes through the
// extra pairs to U+0178.
char32_t upperLetter(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    for (auto [grande, piccola] : kCoppieExtra)
        if (c == piccola) return grande;
    return c;
}

// Mirror of upperLetter. 0xD7 (multiplication sign) is skipped, and Ÿ reaches ÿ through the extra
// pairs.
char32_t lowerLetter(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    for (auto [grande, piccola] : kCoppieExtra)
        if (c == grande) return piccola;
    return c;
}

// Maps the code points of well-formed UTF-8 sequences; anything else is copied byte by byte.
template <typename Map> std::string mapLetters(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(map(b));
            ++i;
            continue;
        }
        // every letter folded here lies below U+0800: two-byte sequences only
        if ((b & 0xE0) == 0xC0 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // "é" is C3 A9, which gives (0x03<<6)|0x29 = 0xE9. The folded result is re-encoded, so
            // it may come out in a different length than it went in.
            const char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            appendUtf8(out, map(c));
            i += 2;
            continue;
        }
        // Continuation bytes (0x80..0xBF) never pass the two-byte test, so the lead and tail of a
        // 3- or 4-byte sequence are copied unchanged, one byte at a time.
        out += text[i++];
    }
    return out;
}

} // namespace

std::string upperCp1252(std::string_view utf8) { return mapLetters(utf8, upperLetter); }
std::string lowerCp1252(std::string_view utf8) { return mapLetters(utf8, lowerLetter); }

// Every byte stands for a character, so this never fails. 0xA0..0xFF become the Latin-1 code point
// of the same value.
std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        if (b < 0x80) out += static_cast<char>(b);
        else if (b < 0xA0) appendUtf8(out, kHigh[b - 0x80]);
        else appendUtf8(out, b);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c;
        int len;
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
        else { out += '?'; ++i; continue; }
        // A sequence cut off by the end of the text yields one '?' and ends the loop, so its
        // remaining bytes are not copied.
        if (i + len > text.size()) { out += '?'; break; }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (cb & 0x3F);
        }
        // Only the lead byte is consumed, so the byte that broke the sequence is read again as a
        // possible new lead.
        if (!ok) { out += '?'; ++i; continue; }
        out += toCp1252Byte(c);
        i += len;
    }
    return out;
}

// Working byte by byte is enough here: 0x27 never occurs inside a multi-byte UTF-8 sequence.
std::string apostrophesToAccent(const std::string &utf8) {
    std::string out;
    for (char c : utf8) {
        if (c == '\'') out += kAcuteAccentUtf8;
        else out += c;
    }
    return out;
}

std::string accentsToApostrophe(const std::string &utf8) {
    std::string out;
    const std::string accent = kAcuteAccentUtf8;
    for (size_t i = 0; i < utf8.size();) {
        // This is matched as a pair, so a lone 0xC2 or 0xB4 is copied unchanged. Near the end,
        // compare sees fewer bytes than the accent and fails.
        if (utf8.compare(i, accent.size(), accent) == 0) {
            out += '\'';
            i += accent.size();
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

} // namespace bpx
