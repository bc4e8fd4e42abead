// Recursive descent over the tokens of one statement. Keywords are recognised without regard to case;
// a double-quoted name is a table where a table may stand and a field everywhere else.
#include "platform/tables/LocalSqlParser.h"

#include "common/Paths.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace bpx::tables::sql {

namespace {

// Token kinds: Word holds identifiers and keywords alike, Quoted a double-quoted name, String a
// single-quoted text, Punct an operator or separator, and End is a sentinel placed after the last
// real token.
enum class Tok { Word, Quoted, String, Number, Punct, End };

// One lexical unit; pos is the byte offset where it starts (the opening quote for Quoted and
// String), used both for error positions and to slice the source text of select items.
struct Token {
    Tok kind;
    std::string text;   // Quoted and String: without quotes; Word: as written
    size_t pos;
};

// Bytes from 0x80 up count as letters so UTF-8 names stay whole; a word cannot start with a digit
// or '$' but may contain them after its first character.
bool wordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool wordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Position as the user counts it: characters from 1, not bytes.
size_t charPosition(const std::string &s, size_t byte) {
    // Counts each byte before the offset that is not a UTF-8 continuation byte (10xxxxxx),
    // starting from 1; e.g. for the bytes C3 A9 3D ("é="), offset 2 counts only C3 and gives
    // position 2.
    size_t n = 1;
    for (size_t i = 0; i < byte && i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
    return n;
}

// Always throws: the message carries the character position and up to 20 bytes of text from that
// point, stopping at a line end, plus the optional reason.
[[noreturn]] void syntaxError(const std::string &s, size_t byte, const std::string &why = {}) {
    std::string near;
    size_t i = byte;
    while (i < s.size() && near.size() < 20 && s[i] != '\n' && s[i] != '\r') near += s[i++];
    // never cut a character in two
    while (!near.empty() && (static_cast<unsigned char>(near.back()) & 0xC0) == 0xC0) near.pop_back();
    std::string msg = "errore di sintassi alla posizione " + std::to_string(charPosition(s, byte));
    // An empty excerpt, as for the End token whose position is the statement's length, is reported
    // as the end of the statement instead of quoting text.
    msg += near.empty() ? ", alla fine dell'istruzione" : ", vicino a \"" + trim(near) + "\"";
    if (!why.empty()) msg += ": " + why;
    throw LocalSqlError(msg);
}

// Splits the statement in one pass, skipping whitespace, "--" line comments and block comments;
// each token keeps its starting byte, and the list always ends with an End token at the
// statement's length.
std::vector<Token> tokenize(const std::string &s) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t b = i;
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            if (e == std::string::npos) syntaxError(s, b, "commento non chiuso");
            i = e + 2;
        } else if (c == '"' || c == '\'') {
            // Both quote kinds share one rule: a doubled quote inside stands for one, so 'l''anno'
            // yields the text l'anno; a missing closing quote is an error at the opening one.
            char q = static_cast<char>(c);
            std::string text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {
                        text += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += s[i++];
            }
            if (!closed) syntaxError(s, b, q == '"' ? "nome tra virgolette non chiuso" : "testo tra apici non chiuso");
            // A quoted name keeps only its inner text; whether it names a table or a field is
            // decided by where the parser meets it.
            out.push_back({q == '"' ? Tok::Quoted : Tok::String, text, b});
        } else if (wordStart(c)) {
            while (i < n && wordChar(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Tok::Word, s.substr(b, i - b), b});
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            // The exponent is consumed only when a digit follows the optional sign; for "1e" the
            // index stays on 'e', which the next check then refuses as a word character.
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                size_t j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    i = j;
                    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            // A number running straight into a word character, as in 12ab, is refused instead of
            // being split into a number and a word.
            if (i < n && wordChar(static_cast<unsigned char>(s[i]))) syntaxError(s, b, "numero non valido");
            out.push_back({Tok::Number, s.substr(b, i - b), b});
        } else {
            // Two-character operators are tried first so "<=" is not read as "<" then "="; at the
            // last byte substr gives one character, which matches no pair.
            static const char *pairs[] = {"||", "<=", ">=", "<>", "!="};
            std::string two = s.substr(i, 2);
            bool pair = false;
            for (const char *p : pairs) pair = pair || two == p;
            static const std::string single = "(),.;*+-/=<>";
            // Any character outside both sets, such as '[' or '?', ends parsing with an error at
            // that character.
            if (!pair && single.find(static_cast<char>(c)) == std::string::npos)
                syntaxError(s, b, "carattere non ammesso");
            i += pair ? 2 : 1;
            out.push_back({Tok::Punct, s.substr(b, i - b), b});
        }
    }
    out.push_back({Tok::End, "", n});
    return out;
}

// Words that end an expression or a name, so they cannot stand for a field or an alias unquoted.
const std::set<std::string> &reserved() {
    // Compared with the uppercased word; words missing here, such as CAST, COUNT or TRUE, can
    // still be unquoted field names or aliases and are told apart by what follows them.
    static const std::set<std::string> k = {
        "SELECT", "FROM",  "WHERE",  "GROUP",   "ORDER",   "BY",         "HAVING", "UNION", "ALL",
        "LEFT",   "RIGHT", "INNER",  "OUTER",   "FULL",    "JOIN",       "CROSS",  "ON",    "AND",
        "OR",     "NOT",   "LIKE",   "IS",      "NULL",    "BETWEEN",    "IN",     "AS",    "ASC",
        "DESC",   "ASCENDING", "DESCENDING", "DISTINCT", "ESCAPE"};
    return k;
}

// Holds the statement by reference because item texts and error excerpts are sliced from it, so
// the string must outlive the parser; construction tokenizes at once, so lexical errors already
// throw from the constructor, and m_i is the cursor into the tokens.
class Parser {
public:
    Parser(const std::string &s) : m_s(s), m_t(tokenize(s)) {}

    // Only SELECT is accepted; one trailing semicolon is allowed, any token after it is refused as
    // a second statement, and any other leftover token is a syntax error at that token.
    std::unique_ptr<Select> statement() {
        if (!isWord("SELECT")) throw LocalSqlError("sono ammesse solo istruzioni SELECT");
        auto sel = compound();
        if (isPunct(";")) {
            ++m_i;
            if (peek().kind != Tok::End) throw LocalSqlError("una sola istruzione per volta");
        }
        if (peek().kind != Tok::End) fail();
        return sel;
    }

private:
    const std::string &m_s;
    std::vector<Token> m_t;
    size_t m_i = 0;
    // Counts open recursions through expr, source, NOT and unary signs; past kMaxDepth parsing
    // stops with an error before the stack can run out.
    int m_depth = 0;
    static constexpr int kMaxDepth = 200;

    // Lookahead past the end clamps to the final End token, so peek(1) is always a valid token.
    const Token &peek(size_t ahead = 0) const { return m_t[std::min(m_i + ahead, m_t.size() - 1)]; }
    [[noreturn]] void fail(const std::string &why = {}) const { syntaxError(m_s, peek().pos, why); }

    bool isWord(const char *w, size_t ahead = 0) const {
        const Token &t = peek(ahead);
        // The word is compared uppercased, so the expected keyword w must be passed in uppercase.
        return t.kind == Tok::Word && upper(t.text) == w;
    }
    bool isPunct(const char *p, size_t ahead = 0) const {
        const Token &t = peek(ahead);
        return t.kind == Tok::Punct && t.text == p;
    }
    bool acceptWord(const char *w) {
        if (!isWord(w)) return false;
        ++m_i;
        return true;
    }
    bool acceptPunct(const char *p) {
        if (!isPunct(p)) return false;
        ++m_i;
        return true;
    }
    void expectWord(const char *w) {
        if (!acceptWord(w)) fail(std::string("atteso ") + w);
    }
    void expectPunct(const char *p) {
        if (!acceptPunct(p)) fail(std::string("atteso \"") + p + "\"");
    }
    bool isName(size_t ahead = 0) const {
        const Token &t = peek(ahead);
        // A quoted token is always a name, even "SELECT"; an unquoted word is one only when it is
        // not reserved.
        return t.kind == Tok::Quoted || (t.kind == Tok::Word && !reserved().count(upper(t.text)));
    }
    std::string name() {
        if (!isName()) fail("atteso un nome");
        return m_t[m_i++].text;
    }

    std::unique_ptr<Select> compound() {
        // The UNION operator is stored on the left-hand select of each pair and next links to the
        // right one, forming a chain headed by first.
        auto first = simple();
        Select *last = first.get();
        while (isWord("UNION")) {
            ++m_i;
            last->compoundOp = acceptWord("ALL") ? "UNION ALL" : "UNION";
            if (!isWord("SELECT")) fail("atteso SELECT");
            last->next = simple();
            last = last->next.get();
        }
        // the chain of UNIONs, from its end, so that each select's height covers those after it
        std::vector<Select *> chain;
        for (Select *c = first.get(); c; c = c->next.get()) chain.push_back(c);
        // simple sealed each select before its next was linked, so sealing again from the last one
        // back lets each height include the rest; three one-item selects of height 2 become 2, 3
        // and 4 from last to first.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) seal(**it);
        // ORDER BY after the whole chain is stored on the first select; first is sealed again so
        // its height covers the sort expressions.
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                OrderItem item;
                item.expr = expr();
                // ASC and ASCENDING are only consumed; without DESC or DESCENDING the item stays
                // ascending.
                if (acceptWord("DESC") || acceptWord("DESCENDING")) item.descending = true;
                else if (!acceptWord("ASC")) acceptWord("ASCENDING");
                first->orderBy.push_back(std::move(item));
            } while (acceptPunct(","));
            seal(*first);
        }
        return first;
    }

    std::unique_ptr<Select> simple() {
        expectWord("SELECT");
        auto sel = std::make_unique<Select>();
        if (acceptWord("DISTINCT")) sel->distinct = true;
        else acceptWord("ALL");
        do {
            SelectItem item;
            size_t from = peek().pos;
            item.expr = expr();
            // The item's source text runs from its first token to the next token's start, trimmed;
            // for "SELECT a + 1 AS x" it is "a + 1".
            item.text = trim(m_s.substr(from, peek().pos - from));
            if (acceptWord("AS")) {
                // After AS a single-quoted text is accepted as alias too; without AS only a name
                // is taken, so "SELECT a b" aliases a as b.
                if (peek().kind == Tok::String) item.alias = m_t[m_i++].text;
                else item.alias = name();
            } else if (isName()) {
                item.alias = name();
            }
            sel->items.push_back(std::move(item));
        } while (acceptPunct(","));
        if (acceptWord("FROM")) {
            // Each comma-separated FROM entry is its own join chain.
            do sel->from.push_back(joined());
            while (acceptPunct(","));
        }
        if (acceptWord("WHERE")) sel->where = expr();
        if (acceptWord("GROUP")) {
            expectWord("BY");
            do sel->groupBy.push_back(expr());
            while (acceptPunct(","));
        }
        if (acceptWord("HAVING")) sel->having = expr();
        seal(*sel);
        return sel;
    }

    // Builds a left-deep tree: A JOIN B JOIN C becomes (A JOIN B) JOIN C; a bare JOIN is INNER,
    // OUTER is optional after LEFT, RIGHT or FULL, and every kind but CROSS requires ON.
    std::unique_ptr<Source> joined() {
        auto left = source();
        for (;;) {
            std::string kind;
            if (acceptWord("LEFT") || acceptWord("RIGHT") || acceptWord("FULL")) {
                // The keyword just accepted, uppercased, names the join kind.
                kind = upper(m_t[m_i - 1].text);
                acceptWord("OUTER");
            } else if (acceptWord("INNER")) {
                kind = "INNER";
            } else if (acceptWord("CROSS")) {
                kind = "CROSS";
            } else if (isWord("JOIN")) {
                kind = "INNER";
            } else {
                return left;
            }
            expectWord("JOIN");
            auto j = std::make_unique<Source>();
            j->kind = Source::Kind::Join;
            j->join = kind;
            j->left = std::move(left);
            j->right = source();
            if (kind != "CROSS") {
                expectWord("ON");
                j->on = expr();
            }
            seal(*j);
            left = std::move(j);
        }
    }

    void alias(Source &s) {
        if (acceptWord("AS")) s.alias = name();
        else if (isName()) s.alias = name();
    }

    std::unique_ptr<Source> source() {
        // Each nested source counts toward the same depth limit as expressions.
        if (++m_depth > kMaxDepth) fail("troppi livelli di parentesi");
        auto s = sourceInside();
        --m_depth;
        return s;
    }

    std::unique_ptr<Source> sourceInside() {
        auto s = std::make_unique<Source>();
        // The quoted case must come first because isName also accepts quoted names and only an
        // unquoted name gets the default extension; a blank quoted name is refused.
        if (peek().kind == Tok::Quoted) {
            s->file = m_t[m_i++].text;
            if (trim(s->file).empty()) fail("nome di tabella vuoto");
            alias(*s);
            return s;
        }
        if (isName()) {   // PNOTA for "PNOTA.DB"
            s->file = m_t[m_i++].text;
            if (s->file.find('.') == std::string::npos) s->file += ".DB";
            alias(*s);
            return s;
        }
        // Inside parentheses, a subquery becomes a Subquery source that may take an alias;
        // anything else is a nested join chain returned as is, marked parenthesized, with no alias
        // of its own.
        if (!acceptPunct("(")) fail("attesa una tabella");
        if (isWord("SELECT")) {
            s->kind = Source::Kind::Subquery;
            s->sub = compound();
            expectPunct(")");
            alias(*s);
            seal(*s);
            return s;
        }
        auto inner = joined();
        expectPunct(")");
        inner->parenthesized = true;
        return inner;
    }

    // The tree is kept shallow enough for the translation (and the tree's own destruction) to walk it
    // without exhausting the stack, whatever the statement.
    static constexpr int kMaxHeight = 1000;

    // Depth alone cannot bound the tree: a OR b OR c ... is parsed in a loop with no nesting, yet
    // each operator adds one level of height, so a chain longer than kMaxHeight is refused here.
    void bound(int height) const {
        if (height > kMaxHeight) fail("istruzione troppo complessa");
    }

    // A node's height is one more than the tallest of its subquery and arguments, a leaf being 1;
    // a + b has height 2 and (a + b) * c height 3.
    std::unique_ptr<Expr> seal(std::unique_ptr<Expr> e) const {
        int h = e->sub ? e->sub->height : 0;
        for (const auto &a : e->args) h = std::max(h, a->height);
        e->height = h + 1;
        bound(e->height);
        return e;
    }

    // A source's height covers both join sides, its ON condition and its subquery.
    void seal(Source &s) const {
        int h = 0;
        for (const Source *c : {s.left.get(), s.right.get()})
            if (c) h = std::max(h, c->height);
        if (s.on) h = std::max(h, s.on->height);
        if (s.sub) h = std::max(h, s.sub->height);
        s.height = h + 1;
        bound(s.height);
    }

    // A select's height covers all its clauses and the selects chained after it by UNION.
    void seal(Select &sel) const {
        int h = 0;
        for (const auto &i : sel.items) h = std::max(h, i.expr->height);
        for (const auto &f : sel.from) h = std::max(h, f->height);
        for (const Expr *e : {sel.where.get(), sel.having.get()})
            if (e) h = std::max(h, e->height);
        for (const auto &g : sel.groupBy) h = std::max(h, g->height);
        for (const auto &o : sel.orderBy) h = std::max(h, o.expr->height);
        if (sel.next) h = std::max(h, sel.next->height);
        sel.height = h + 1;
        bound(sel.height);
    }

    std::unique_ptr<Expr> make(Expr::Kind k, size_t pos) {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->pos = pos;
        return e;
    }

    std::unique_ptr<Expr> binary(const std::string &op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
        // The node takes the position of its left operand.
        auto e = make(Expr::Kind::Binary, a->pos);
        e->op = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return seal(std::move(e));
    }

    // Nesting is bounded, so that no statement can exhaust the stack.
    std::unique_ptr<Expr> expr() {
        if (++m_depth > kMaxDepth) fail("troppi livelli di parentesi");
        auto e = orExpr();
        --m_depth;
        return e;
    }

    // Precedence climbs from OR through AND, NOT, predicates, + - ||, * / and signs to primaries;
    // each binary level loops, so operators are left-associative.
    std::unique_ptr<Expr> orExpr() {
        auto e = andExpr();
        while (acceptWord("OR")) e = binary("OR", std::move(e), andExpr());
        return e;
    }

    std::unique_ptr<Expr> andExpr() {
        auto e = notExpr();
        while (acceptWord("AND")) e = binary("AND", std::move(e), notExpr());
        return e;
    }

    std::unique_ptr<Expr> notExpr() {
        // Stacked NOTs recurse, so each one counts toward the depth limit.
        if (isWord("NOT")) {
            if (++m_depth > kMaxDepth) fail("troppi livelli di parentesi");
            auto e = make(Expr::Kind::Unary, peek().pos);
            ++m_i;
            e->op = "NOT";
            e->args.push_back(notExpr());
            --m_depth;
            return seal(std::move(e));
        }
        return predicate();
    }

    // Sealing here gives height to the IS, LIKE, BETWEEN and IN nodes built unsealed below;
    // comparisons already sealed by binary just get the same height recomputed.
    std::unique_ptr<Expr> predicate() { return seal(predicateInside()); }

    std::unique_ptr<Expr> predicateInside() {
        auto e = additive();
        // At most one comparison per predicate: in a = b = c the second "=" is left over and fails
        // at the end of the statement; "!=" is stored as "<>".
        static const char *comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        for (const char *op : comparisons) {
            if (acceptPunct(op)) return binary(std::string(op) == "!=" ? "<>" : op, std::move(e), additive());
        }
        if (acceptWord("IS")) {
            auto r = make(Expr::Kind::IsNull, e->pos);
            r->negated = acceptWord("NOT");
            expectWord("NULL");
            r->args.push_back(std::move(e));
            return r;
        }
        bool negated = false;
        // NOT is taken here only when LIKE, BETWEEN or IN is the next token, using a two-token
        // lookahead.
        if (isWord("NOT") && (isWord("LIKE", 1) || isWord("BETWEEN", 1) || isWord("IN", 1))) {
            ++m_i;
            negated = true;
        }
        if (acceptWord("LIKE")) {
            auto r = make(Expr::Kind::Like, e->pos);
            r->negated = negated;
            r->args.push_back(std::move(e));
            r->args.push_back(additive());
            // An ESCAPE operand, when present, becomes the third argument.
            if (acceptWord("ESCAPE")) r->args.push_back(additive());
            return r;
        }
        if (acceptWord("BETWEEN")) {
            auto r = make(Expr::Kind::Between, e->pos);
            r->negated = negated;
            r->args.push_back(std::move(e));
            // Bounds are parsed at the additive level so the next AND separates them instead of
            // joining conditions: x BETWEEN 1 AND 5 AND y = 2 is (x BETWEEN 1 AND 5) AND (y = 2).
            r->args.push_back(additive());
            expectWord("AND");
            r->args.push_back(additive());
            return r;
        }
        if (acceptWord("IN")) {
            auto r = make(Expr::Kind::In, e->pos);
            r->negated = negated;
            r->args.push_back(std::move(e));
            expectPunct("(");
            // With a subquery, args holds only the tested value and sub the query; with a list,
            // args[0] is the tested value and the rest are the listed values.
            if (isWord("SELECT")) {
                r->sub = compound();
            } else {
                do r->args.push_back(additive());
                while (acceptPunct(","));
            }
            expectPunct(")");
            return r;
        }
        if (negated) fail();
        return e;
    }

    std::unique_ptr<Expr> additive() {
        auto e = multiplicative();
        for (;;) {
            if (isPunct("+") || isPunct("-") || isPunct("||")) {
                // "+" and "||" are kept as written; nothing here decides whether a "+" adds
                // numbers or joins texts.
                std::string op = m_t[m_i++].text;
                e = binary(op, std::move(e), multiplicative());
            } else {
                return e;
            }
        }
    }

    std::unique_ptr<Expr> multiplicative() {
        auto e = unary();
        while (isPunct("*") || isPunct("/")) {
            std::string op = m_t[m_i++].text;
            e = binary(op, std::move(e), unary());
        }
        return e;
    }

    std::unique_ptr<Expr> unary() {
        if (isPunct("-") || isPunct("+")) {
            if (++m_depth > kMaxDepth) fail("troppi livelli di parentesi");
            auto e = make(Expr::Kind::Unary, peek().pos);
            e->op = m_t[m_i++].text;
            e->args.push_back(unary());
            --m_depth;
            return seal(std::move(e));
        }
        return primary();
    }

    std::unique_ptr<Expr> primary() { return seal(primaryInside()); }

    std::unique_ptr<Expr> primaryInside() {
        const Token &t = peek();
        size_t pos = t.pos;
        switch (t.kind) {
        case Tok::Number: {
            auto e = make(Expr::Kind::Number, pos);
            e->text = m_t[m_i++].text;
            return e;
        }
        case Tok::String: {
            auto e = make(Expr::Kind::String, pos);
            e->text = m_t[m_i++].text;
            return e;
        }
        case Tok::Quoted: return column();
        case Tok::Word: break;
        case Tok::Punct:
            if (isPunct("*")) {
                ++m_i;
                return make(Expr::Kind::Star, pos);
            }
            // Parentheses leave no node of their own: the inner expression is returned and sealed
            // again by primary.
            if (acceptPunct("(")) {
                if (isWord("SELECT")) {
                    auto e = make(Expr::Kind::Subquery, pos);
                    e->sub = compound();
                    expectPunct(")");
                    return e;
                }
                auto e = expr();
                expectPunct(")");
                return e;
            }
            fail();
        case Tok::End: fail();
        }
        const std::string w = upper(t.text);
        if (w == "NULL") {
            ++m_i;
            return make(Expr::Kind::Null, pos);
        }
        if (w == "TRUE" || w == "FALSE") {
            ++m_i;
            auto e = make(Expr::Kind::Boolean, pos);
            e->text = w == "TRUE" ? "1" : "0";
            return e;
        }
        // A word not followed by "(" is a column, so a field may be called COUNT or TRIM;
        // otherwise both the word and "(" are skipped.
        if (!isPunct("(", 1)) return column();
        m_i += 2;
        if (w == "CAST") {
            auto e = make(Expr::Kind::Cast, pos);
            e->args.push_back(expr());
            expectWord("AS");
            if (peek().kind != Tok::Word) fail("atteso un tipo");
            e->name = upper(m_t[m_i++].text);
            // CHARACTER VARYING and CHAR VARYING become VARCHAR; only the first size is kept, so
            // NUMERIC(10,2) keeps 10 and reads the scale without storing it.
            if ((e->name == "CHARACTER" || e->name == "CHAR") && acceptWord("VARYING")) e->name = "VARCHAR";
            if (acceptPunct("(")) {
                if (peek().kind != Tok::Number) fail("attesa una dimensione");
                e->size = std::atoi(m_t[m_i++].text.c_str());
                if (acceptPunct(",")) {
                    if (peek().kind != Tok::Number) fail("attesa una dimensione");
                    ++m_i;
                }
                expectPunct(")");
            }
            static const std::set<std::string> types = {"CHARACTER", "CHAR", "VARCHAR", "DATE", "TIME", "TIMESTAMP",
                                                        "INTEGER", "INT", "SMALLINT", "NUMERIC", "DECIMAL", "FLOAT",
                                                        "MONEY", "BOOLEAN"};
            // The type is checked only after any size is read, so the error points at the last
            // token consumed.
            if (!types.count(e->name)) syntaxError(m_s, m_t[m_i - 1].pos, "tipo sconosciuto " + e->name);
            expectPunct(")");
            return e;
        }
        if (w == "EXTRACT") {
            auto e = make(Expr::Kind::Extract, pos);
            static const std::set<std::string> parts = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
            // The part must be one of the six words in the set.
            if (peek().kind != Tok::Word || !parts.count(upper(peek().text))) fail("atteso YEAR, MONTH o DAY");
            e->name = upper(m_t[m_i++].text);
            expectWord("FROM");
            e->args.push_back(expr());
            expectPunct(")");
            return e;
        }
        if (w == "SUBSTRING") {
            auto e = make(Expr::Kind::Substring, pos);
            // Arguments are the text, the start and, when FOR is given, the length.
            e->args.push_back(expr());
            expectWord("FROM");
            e->args.push_back(expr());
            if (acceptWord("FOR")) e->args.push_back(expr());
            expectPunct(")");
            return e;
        }
        if (w == "TRIM") {
            auto e = make(Expr::Kind::Trim, pos);
            e->name = "BOTH";
            // Without LEADING, TRAILING or BOTH the side stays BOTH.
            if (isWord("LEADING") || isWord("TRAILING") || isWord("BOTH")) e->name = upper(m_t[m_i++].text);
            std::unique_ptr<Expr> chars;
            if (!isWord("FROM")) chars = expr();
            // args[0] is always the text being trimmed and args[1], when present, the characters
            // to remove; TRIM(' ' FROM x) gives x then ' ', while TRIM(x) gives just x.
            if (acceptWord("FROM")) {
                e->args.push_back(expr());
                if (chars) e->args.push_back(std::move(chars));
            } else {
                if (!chars) fail();
                e->args.push_back(std::move(chars));   // TRIM(x)
            }
            expectPunct(")");
            return e;
        }
        static const std::set<std::string> functions = {"UPPER", "LOWER", "SUM", "COUNT", "MIN", "MAX", "AVG"};
        if (!functions.count(w)) syntaxError(m_s, pos, "funzione sconosciuta " + t.text);
        auto e = make(Expr::Kind::Call, pos);
        e->name = w;
        // DISTINCT or ALL is read only for aggregates; UPPER and LOWER take a plain argument.
        bool aggregate = w != "UPPER" && w != "LOWER";
        if (aggregate && acceptWord("DISTINCT")) e->distinct = true;
        else if (aggregate) acceptWord("ALL");
        e->args.push_back(expr());
        // "*" is allowed only as COUNT(*): SUM(*), COUNT(t.*) and COUNT(DISTINCT *) are refused at
        // the star's position.
        if (e->args[0]->kind == Expr::Kind::Star && (w != "COUNT" || !e->args[0]->qualifier.empty() || e->distinct))
            syntaxError(m_s, e->args[0]->pos, "\"*\" ammesso solo in COUNT(*)");
        expectPunct(")");
        return e;
    }

    // A name followed by "." is a qualifier; qualifier.* gives a qualified Star, used for all
    // fields of one table.
    std::unique_ptr<Expr> column() {
        size_t pos = peek().pos;
        if (!isName()) fail("atteso un campo o un valore");
        std::string first = m_t[m_i++].text;
        if (acceptPunct(".")) {
            if (isPunct("*")) {
                ++m_i;
                auto e = make(Expr::Kind::Star, pos);
                e->qualifier = first;
                return e;
            }
            auto e = make(Expr::Kind::Column, pos);
            e->qualifier = first;
            e->name = name();
            return e;
        }
        auto e = make(Expr::Kind::Column, pos);
        e->name = first;
        return e;
    }
};

} // namespace

// Returns the whole tree with every height set, or throws LocalSqlError for any lexical or syntax
// error.
std::unique_ptr<Select> parse(const std::string &statement) { return Parser(statement).statement(); }

} // namespace bpx::tables::sql
