// Translation of the old local SQL dialect into SQLite, token by token: quoted table file names become
// the attached tables, the old engine's type names, functions and keywords become SQLite's, and dates
// written month first become the ISO texts the tables store.
#include "platform/tables/LocalSqlDialect.h"

#include "common/Paths.h"
#include "platform/tables/TableSupport.h"

#include <cctype>
#include <set>

namespace bpx::tables {

using detail::quoteId;
using detail::quoteText;

namespace {

enum class Tok { Space, Word, Quoted, String, Number, Punct };

struct Token {
    Tok kind;
    std::string text;   // Quoted and String: the content without quotes
};

bool wordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool wordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

std::vector<Token> tokenize(const std::string &s) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t b = i;
        if (std::isspace(c)) {
            while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Tok::Space, s.substr(b, i - b)});
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            out.push_back({Tok::Space, " "});
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
            out.push_back({Tok::Space, " "});
        } else if (c == '"' || c == '\'') {
            char q = static_cast<char>(c);
            std::string text;
            ++i;
            while (i < n) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {
                        text += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            out.push_back({q == '"' ? Tok::Quoted : Tok::String, text});
        } else if (wordStart(c)) {
            while (i < n && wordChar(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Tok::Word, s.substr(b, i - b)});
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            out.push_back({Tok::Number, s.substr(b, i - b)});
        } else {
            static const char *pairs[] = {"||", "<=", ">=", "<>", "!="};
            std::string two = s.substr(i, 2);
            bool pair = false;
            for (const char *p : pairs) pair = pair || two == p;
            i += pair ? 2 : 1;
            out.push_back({Tok::Punct, s.substr(b, i - b)});
        }
    }
    return out;
}

const std::set<std::string> &keywords() {
    static const std::set<std::string> k = {
        "SELECT", "FROM",   "WHERE", "ORDER",  "GROUP",   "BY",        "HAVING", "UNION", "ALL",
        "LEFT",   "RIGHT",  "INNER", "OUTER",  "FULL",    "JOIN",      "CROSS",  "NATURAL", "ON",
        "USING",  "AND",    "OR",    "NOT",    "LIMIT",   "INTO",      "SET",    "VALUES", "EXCEPT",
        "INTERSECT", "WINDOW", "DISTINCT"};
    return k;
}

// 'mm/dd/yyyy' -> 'yyyy-mm-dd'; anything else stays as written.
std::string dateLiteral(const std::string &text) {
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            part[k] = part[k] * 10 + (c - '0');
            ++digits[k];
        } else if (c == '/' && k < 2) {
            ++k;
        } else {
            return quoteText(text);
        }
    }
    if (k != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4)
        return quoteText(text);
    if (part[0] < 1 || part[0] > 12 || part[1] < 1 || part[1] > 31) return quoteText(text);
    char buf[16];
    std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", part[2], part[0], part[1]);
    return buf;
}

class Translator {
public:
    Translator(const std::vector<Token> &t, const std::function<std::string(const std::string &)> &ref)
        : m_t(t), m_ref(ref) {}

    std::string run(size_t b, size_t e) {
        std::string out;
        for (size_t i = b; i < e; ++i) out += one(i, e);
        return out;
    }

private:
    const std::vector<Token> &m_t;
    const std::function<std::string(const std::string &)> &m_ref;

    size_t nextSig(size_t i, size_t e) const {
        for (size_t j = i + 1; j < e; ++j)
            if (m_t[j].kind != Tok::Space) return j;
        return e;
    }

    const Token *prevSig(size_t i) const {
        for (size_t j = i; j-- > 0;)
            if (m_t[j].kind != Tok::Space) return &m_t[j];
        return nullptr;
    }

    bool isPunct(size_t j, size_t e, const char *p) const {
        return j < e && m_t[j].kind == Tok::Punct && m_t[j].text == p;
    }

    bool isWord(size_t j, size_t e, const char *w) const {
        return j < e && m_t[j].kind == Tok::Word && upper(m_t[j].text) == w;
    }

    // Index of the ")" closing the "(" at open, or e.
    size_t closing(size_t open, size_t e) const {
        int depth = 0;
        for (size_t j = open; j < e; ++j) {
            if (isPunct(j, e, "(")) ++depth;
            if (isPunct(j, e, ")") && --depth == 0) return j;
        }
        return e;
    }

    // The first word w at depth 0 between b and e, or e.
    size_t findWord(size_t b, size_t e, const char *w) const {
        int depth = 0;
        for (size_t j = b; j < e; ++j) {
            if (isPunct(j, e, "(")) ++depth;
            if (isPunct(j, e, ")")) --depth;
            if (depth == 0 && isWord(j, e, w)) return j;
        }
        return e;
    }

    // Skips "(n)" or "(p, s)" after a type name.
    size_t skipTypeSize(size_t i, size_t e) const {
        size_t j = nextSig(i, e);
        if (isPunct(j, e, "(")) return closing(j, e);
        return i;
    }

    std::string one(size_t &i, size_t e) {
        const Token &t = m_t[i];
        switch (t.kind) {
        case Tok::Quoted: return quoted(i, e);
        case Tok::String: return dateLiteral(t.text);
        case Tok::Word: return word(i, e);
        default: return t.text;
        }
    }

    std::string quoted(size_t i, size_t e) {
        const std::string &name = m_t[i].text;
        if (!isTableFileName(name)) return quoteId(name);
        size_t j = nextSig(i, e);
        if (isPunct(j, e, ".")) return quoteId(name);   // "PNOTA.DB".Campo
        std::string ref = m_ref(name);
        bool hasAlias = j < e && m_t[j].kind == Tok::Word &&
                        (upper(m_t[j].text) == "AS" || !keywords().count(upper(m_t[j].text)));
        return hasAlias ? ref : ref + " AS " + quoteId(name);
    }

    std::string word(size_t &i, size_t e) {
        const std::string u = upper(m_t[i].text);
        const Token *prev = prevSig(i);
        bool afterAs = prev && prev->kind == Tok::Word && upper(prev->text) == "AS";
        if (u == "DESCENDING") return "DESC";
        if (u == "ASCENDING") return "ASC";
        if (afterAs) {
            if (u == "CHARACTER" || u == "CHAR" || u == "VARCHAR") {
                size_t j = nextSig(i, e);
                if (isWord(j, e, "VARYING")) i = j;
                i = skipTypeSize(i, e);
                return "TEXT";
            }
            if (u == "DATE" || u == "TIME" || u == "TIMESTAMP") return "TEXT";
            if (u == "NUMERIC" || u == "DECIMAL" || u == "FLOAT" || u == "MONEY") {
                i = skipTypeSize(i, e);
                return "REAL";
            }
        }
        size_t open = nextSig(i, e);
        if (!isPunct(open, e, "(")) return m_t[i].text;
        size_t close = closing(open, e);
        if (close == e) return m_t[i].text;
        if (u == "EXTRACT") {
            size_t part = nextSig(open, close);
            size_t from = findWord(open + 1, close, "FROM");
            if (part < close && from < close) {
                static const std::pair<const char *, const char *> formats[] = {
                    {"YEAR", "%Y"}, {"MONTH", "%m"}, {"DAY", "%d"}, {"HOUR", "%H"}, {"MINUTE", "%M"}, {"SECOND", "%S"}};
                for (const auto &f : formats) {
                    if (upper(m_t[part].text) != f.first) continue;
                    std::string arg = trim(run(from + 1, close));
                    i = close;
                    return std::string("CAST(strftime('") + f.second + "', " + arg + ") AS INTEGER)";
                }
            }
        }
        if (u == "SUBSTRING") {
            size_t from = findWord(open + 1, close, "FROM");
            if (from < close) {
                size_t forW = findWord(from + 1, close, "FOR");
                std::string out = "substr(" + trim(run(open + 1, from)) + ", " + trim(run(from + 1, forW));
                if (forW < close) out += ", " + trim(run(forW + 1, close));
                i = close;
                return out + ")";
            }
        }
        if (u == "TRIM") {
            size_t from = findWord(open + 1, close, "FROM");
            if (from < close) {
                size_t j = nextSig(open, from);
                std::string fn = "trim";
                if (isWord(j, from, "LEADING")) fn = "ltrim";
                if (isWord(j, from, "TRAILING")) fn = "rtrim";
                if (isWord(j, from, "BOTH") || isWord(j, from, "LEADING") || isWord(j, from, "TRAILING")) ++j;
                std::string chars = trim(run(j, from));
                std::string out = fn + "(" + trim(run(from + 1, close)) + (chars.empty() ? "" : ", " + chars) + ")";
                i = close;
                return out;
            }
        }
        return m_t[i].text;
    }
};

} // namespace

bool isTableFileName(const std::string &quotedName) {
    std::string u = upper(quotedName);
    return (u.size() > 3 && u.compare(u.size() - 3, 3, ".DB") == 0) || u.find('\\') != std::string::npos ||
           u.find('/') != std::string::npos;
}

std::vector<std::string> localSqlTables(const std::string &statement) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::vector<Token> tokens = tokenize(statement);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Tok::Quoted || !isTableFileName(tokens[i].text)) continue;
        size_t j = i + 1;
        while (j < tokens.size() && tokens[j].kind == Tok::Space) ++j;
        if (j < tokens.size() && tokens[j].kind == Tok::Punct && tokens[j].text == ".") continue;
        if (seen.insert(upper(normalizePath(tokens[i].text))).second) out.push_back(tokens[i].text);
    }
    return out;
}

std::string translateLocalSql(const std::string &statement,
                              const std::function<std::string(const std::string &fileName)> &tableRef) {
    std::vector<Token> tokens = tokenize(statement);
    Translator tr(tokens, tableRef);
    return tr.run(0, tokens.size());
}

} // namespace bpx::tables
