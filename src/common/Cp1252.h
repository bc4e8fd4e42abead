// Texts cross the library's boundary in Windows-1252; inside, all text is UTF-8.
// Characters that Windows-1252 cannot hold become '?'.
#pragma once
#include <string>
#include <string_view>

namespace bpx {

std::string cp1252ToUtf8(std::string_view text);
std::string utf8ToCp1252(std::string_view text);

// The acute accent "´" that the product stores in Firebird texts in place of an apostrophe.
inline constexpr const char *kAcuteAccentUtf8 = "\xC2\xB4";
std::string apostrophesToAccent(const std::string &utf8);   // ' -> ´
std::string accentsToApostrophe(const std::string &utf8);   // ´ -> '

// Upper and lower case of UTF-8 text for every letter Windows-1252 holds (a-z, à/À, è/È, é/É, ì, ò, ù,
// ç, ñ, ü, š/Š, œ/Œ, ž/Ž, ÿ/Ÿ ...), as the old engine's language driver folded them; every other
// character (ß, µ, letters the code page lacks, invalid bytes) is kept as it is.
std::string upperCp1252(std::string_view utf8);
std::string lowerCp1252(std::string_view utf8);

} // namespace bpx
