// Scanner that finds ":NAME" parameters outside literals, quoted identifiers and comments.
// Statements that define stored code keep their text as written: there ":NAME" is a local variable.
#include "platform/firebird/NamedParameters.h"

#include "common/Text.h"

#include <cctype>

namespace bpx::firebird {

namespace {

bool isWordStart(char c) { return isAsciiLetter(c) || c == '_'; }
bool isWordChar(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '$'; }

// Position just after the literal, quoted identifier or comment that starts at i, or i when none starts there.
size_t skipQuoted(const std::string &s, size_t i) {
    const size_t n = s.size();
    const char c = s[i];
    if (c == '\'' || c == '"') {
        size_t j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }   // doubled quote inside
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        size_t j = s.find('\n', i);
        return j == std::string::npos ? n : j;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        size_t j = s.find("*/", i + 2);
        return j == std::string::npos ? n : j + 2;
    }
    // Q'{...}' literals: the character after the quote chooses the closing one.
    if ((c == 'q' || c == 'Q') && i + 2 < n && s[i + 1] == '\'' && (i == 0 || !isWordChar(s[i - 1]))) {
        char open = s[i + 2];
        char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open;
        for (size_t j = i + 3; j + 1 < n; ++j)
            if (s[j] == close && s[j + 1] == '\'') return j + 2;
        return n;
    }
    return i;
}

// The first words of the statement, upper-cased, ignoring blanks and comments.
std::vector<std::string> leadingWords(const std::string &s, size_t count) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size() && words.size() < count) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) { ++i; continue; }
        size_t skipped = skipQuoted(s, i);
        if (skipped != i) {
            if (s[i] == '-' || s[i] == '/') { i = skipped; continue; }
            break;
        }
        if (!isWordStart(s[i])) break;
        size_t j = i;
        while (j < s.size() && isWordChar(s[j])) ++j;
        words.push_back(upper(s.substr(i, j - i)));
        i = j;
    }
    return words;
}

bool definesStoredCode(const std::vector<std::string> &w) {
    size_t k = 0;
    if (k < w.size() && (w[k] == "CREATE" || w[k] == "ALTER" || w[k] == "RECREATE")) ++k;
    else return false;
    if (k + 1 < w.size() && w[k] == "OR" && w[k + 1] == "ALTER") k += 2;
    if (k >= w.size()) return false;
    return w[k] == "PROCEDURE" || w[k] == "TRIGGER" || w[k] == "FUNCTION" || w[k] == "PACKAGE";
}

} // namespace

ParsedStatement parseNamedParameters(const std::string &s) {
    ParsedStatement out;
    const std::vector<std::string> words = leadingWords(s, 4);
    if (definesStoredCode(words)) {
        out.sql = s;
        return out;
    }
    // EXECUTE BLOCK takes its parameters in the header; the body after AS speaks of variables.
    const bool block = words.size() >= 2 && words[0] == "EXECUTE" && words[1] == "BLOCK";

    out.sql.reserve(s.size());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        size_t skipped = skipQuoted(s, i);
        if (skipped != i) {
            out.sql.append(s, i, skipped - i);
            i = skipped;
            continue;
        }
        const char c = s[i];
        if (c == ':' && i + 1 < n && isWordStart(s[i + 1])) {
            size_t j = i + 1;
            while (j < n && isWordChar(s[j])) ++j;
            out.parameters.push_back(upper(s.substr(i + 1, j - i - 1)));
            out.sql += '?';
            i = j;
            continue;
        }
        if (isWordChar(c)) {
            size_t j = i;
            while (j < n && isWordChar(s[j])) ++j;
            std::string word = s.substr(i, j - i);
            if (block && upper(word) == "AS") {
                out.sql.append(s, i, std::string::npos);
                return out;
            }
            out.sql += word;
            i = j;
            continue;
        }
        if (c == '?') out.parameters.emplace_back();   // a bare marker: no name, always NULL
        out.sql += c;
        ++i;
    }
    return out;
}

} // namespace bpx::firebird
