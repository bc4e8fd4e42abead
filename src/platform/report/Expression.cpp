// Expressions of the layout files: a small recursive-descent parser into a tree, evaluated per use.
#include "platform/report/Expression.h"

#include "common/Arrotonda.h"
#include "common/Date.h"
#include "common/ItalianFormat.h"
#include "common/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bpx::report {

// Numbers are turned into text by formatFloat, and booleans by the two fixed words.
std::string Value::toText() const {
    switch (kind) {
    case Kind::Text: return text;
    case Kind::Number: return formatFloat(number);
    case Kind::Boolean: return boolean ? "True" : "False";
    }
    return {};
}

double Value::toNumber() const {
    switch (kind) {
    case Kind::Number: return number;
    case Kind::Boolean: return boolean ? 1 : 0;
    // A text is read as a number after trimming; a text that does not read, such as "abc", gives
    // 0.
    case Kind::Text: return parseNumber(trim(text)).value_or(0);
    }
    return 0;
}

bool Value::toBoolean() const {
    switch (kind) {
    case Kind::Boolean: return boolean;
    case Kind::Number: return number != 0;
    case Kind::Text: {
        const std::string t = trim(text);
        // Only True, T and Si, in any letter case, and "1" are true; any other text, such as "yes"
        // or "2", is false.
        return equalsIgnoringCase(t, "True") || t == "1" || equalsIgnoringCase(t, "T") || equalsIgnoringCase(t, "Si");
    }
    }
    return false;
}

// Nodes are shared and const, so copies of an Expression share one tree.
struct Expression::Node {
    enum class Op { Literal, Name, Call, Unary, Binary };
    Op op = Op::Literal;
    Value literal;
    std::string name;           // Name, Call (lower-cased), Unary/Binary operator
    std::vector<std::shared_ptr<const Node>> args;
    int height = 1;             // levels of the tree from here down: evaluation recurses that deep
};

namespace {

using NodePtr = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

// Bytes from 0x80 up count as name characters, so names containing UTF-8 letters are read whole.
bool isNameStart(char c) { return isAsciiLetter(c) || c == '_' || c == '@' || static_cast<unsigned char>(c) >= 0x80; }
// '.' and '$' inside a name allow forms such as "table.field" and "str$".
bool isNameChar(char c) { return isNameStart(c) || isAsciiDigit(c) || c == '.' || c == '$'; }

// A layout is outside input: an expression nested without end would exhaust the stack while it is read,
// evaluated or freed. The local SQL stops at the same depth.
constexpr int kMaxNesting = 200;

// Holds a reference to the source text, so it must not outlive that string; parse uses it only as
// a temporary. m_depth counts the Levels currently open.
class Parser {
public:
    explicit Parser(const std::string &s) : m_s(s) {}

    // A blank source gives a null root, which evaluate turns into an empty text. Anything left
    // after one whole expression is an error.
    NodePtr parseAll() {
        skip();
        if (m_pos >= m_s.size()) return nullptr;
        NodePtr n = parseOr();
        skip();
        if (m_pos < m_s.size()) fail("testo inatteso");
        return n;
    }

private:
    [[noreturn]] void fail(const std::string &what) const {
        // A long expression is named by its beginning: the position says where the fault is.
        constexpr size_t kShown = 80;
        // The position in the message counts from 1.
        const std::string shown = m_s.size() > kShown ? m_s.substr(0, kShown) + "..." : m_s;
        throw ExpressionError("Espressione \"" + shown + "\": " + what + " alla posizione " + std::to_string(m_pos + 1));
    }
    [[noreturn]] void tooDeep() const {
        fail("annidamento oltre " + std::to_string(kMaxNesting) + " livelli");
    }
    // One level of the parser's own recursion (brackets, arguments, repeated "not" and "-").
    struct Level {
        // The counter goes up before the nested parse and down when that parse returns or throws.
        explicit Level(Parser &p) : parser(p) {
            if (++parser.m_depth > kMaxNesting) parser.tooDeep();
        }
        ~Level() { --parser.m_depth; }
        Parser &parser;
    };
    // A node over its operands; a chain such as 1+1+1+... deepens the tree without deepening the parser.
    NodePtr over(std::shared_ptr<Node> n) const {
        // A node's height is one more than its tallest operand: in 1+1+1 the first "+" has height
        // 2 and the second 3. A chain of 200 additions is therefore refused, though the parser
        // never nested.
        for (const NodePtr &a : n->args) n->height = std::max(n->height, a->height + 1);
        if (n->height > kMaxNesting) tooDeep();
        return n;
    }
    void skip() { while (m_pos < m_s.size() && isBlank(m_s[m_pos])) ++m_pos; }
    bool peekWord(const char *word) {
        skip();
        const std::string_view w(word);
        if (m_s.size() - m_pos < w.size()) return false;
        if (!equalsIgnoringCase(std::string_view(m_s).substr(m_pos, w.size()), w)) return false;
        const size_t end = m_pos + w.size();
        // A keyword must end at a character that cannot continue a name, so "order" is not read as
        // "or" and "android" not as "and".
        return end >= m_s.size() || !isNameChar(m_s[end]);
    }
    bool acceptWord(const char *word) {
        if (!peekWord(word)) return false;
        m_pos += std::string_view(word).size();
        return true;
    }
    bool accept(std::string_view op) {
        skip();
        // Operator symbols match exactly, with no letter case to ignore.
        if (m_s.compare(m_pos, op.size(), op) != 0) return false;
        m_pos += op.size();
        return true;
    }
    NodePtr binary(const std::string &op, NodePtr a, NodePtr b) const {
        auto n = std::make_shared<Node>();
        n->op = Node::Op::Binary;
        n->name = op;
        n->args = {std::move(a), std::move(b)};
        return over(std::move(n));
    }
    NodePtr parseOr() {
        // Every bracket and every call argument comes in here, so this Level counts how deeply
        // brackets nest.
        const Level level(*this);
        NodePtr left = parseAnd();
        while (acceptWord("or") || accept("||")) left = binary("or", left, parseAnd());
        return left;
    }
    NodePtr parseAnd() {
        NodePtr left = parseNot();
        while (acceptWord("and") || accept("&&")) left = binary("and", left, parseNot());
        return left;
    }
    NodePtr parseNot() {
        // '!' means not, unless it starts "!=". Because not binds looser than comparison, "not a =
        // b" is not (a = b).
        if (acceptWord("not") || (peekChar('!') && !peekOp("!="))) {
            // acceptWord has already consumed the word "not"; only the '!' form still needs its
            // character stepped over.
            if (m_s[m_pos] == '!') ++m_pos;
            auto n = std::make_shared<Node>();
            n->op = Node::Op::Unary;
            n->name = "not";
            const Level level(*this);
            n->args = {parseNot()};
            return over(std::move(n));
        }
        return parseComparison();
    }
    bool peekChar(char c) { skip(); return m_pos < m_s.size() && m_s[m_pos] == c; }
    bool peekOp(std::string_view op) { skip(); return m_s.compare(m_pos, op.size(), op) == 0; }
    NodePtr parseComparison() {
        NodePtr left = parseAdditive();
        // Two-character operators are tried before their one-character starts, so "<=" is not read
        // as "<" followed by "=". Only one comparison is taken: "a < b < c" leaves "< c" unread,
        // and parseAll reports it.
        for (const char *op : {"<>", "<=", ">=", "!=", "==", "=", "<", ">"}) {
            if (accept(op)) {
                std::string o = op;
                // Each alias is stored in one spelling, so eval knows only "<>" and "=".
                if (o == "!=") o = "<>";
                if (o == "==") o = "=";
                return binary(o, left, parseAdditive());
            }
        }
        return left;
    }
    // Operators of one precedence level, left to right: a - b - c is (a - b) - c.
    NodePtr parseLevel(NodePtr (Parser::*operand)(), const char *first, const char *second) {
        // The operand is parsed through a member-function pointer, so the additive level builds on
        // the multiplicative one and that one on unary minus.
        NodePtr left = (this->*operand)();
        for (;;) {
            const char *op = accept(first) ? first : (accept(second) ? second : nullptr);
            if (!op) return left;
            left = binary(op, left, (this->*operand)());
        }
    }
    NodePtr parseAdditive() { return parseLevel(&Parser::parseMultiplicative, "+", "-"); }
    NodePtr parseMultiplicative() { return parseLevel(&Parser::parseUnary, "*", "/"); }
    NodePtr parseUnary() {
        // "- -x" negates twice, and "2 - -3" reads as 2 minus (-3), since the right operand of a
        // binary minus starts here.
        if (accept("-")) {
            auto n = std::make_shared<Node>();
            n->op = Node::Op::Unary;
            n->name = "-";
            const Level level(*this);
            n->args = {parseUnary()};
            return over(std::move(n));
        }
        return parsePrimary();
    }
    NodePtr parsePrimary() {
        skip();
        if (m_pos >= m_s.size()) fail("manca un valore");
        const char c = m_s[m_pos];
        if (c == '(') {
            ++m_pos;
            NodePtr n = parseOr();
            if (!accept(")")) fail("manca \")\"");
            return n;
        }
        if (c == '"' || c == '\'') return parseString(c);
        // A number must start with a digit: ".5" is refused as an unexpected character.
        if (isAsciiDigit(c)) return parseNumberLiteral();
        if (isNameStart(c)) return parseName();
        // fail never returns, so the function needs no return after it.
        fail(std::string("carattere inatteso '") + c + "'");
    }
    NodePtr parseString(char quote) {
        ++m_pos;
        std::string text;
        for (;;) {
            if (m_pos >= m_s.size()) fail("testo tra virgolette non chiuso");
            const char c = m_s[m_pos++];
            // A backslash escapes only the closing quote or another backslash and stays before any
            // other character: "c:\dir" keeps it, and 'it\'s' and 'it''s' both give it's.
            if (c == '\\' && m_pos < m_s.size() && (m_s[m_pos] == quote || m_s[m_pos] == '\\')) {
                text += m_s[m_pos++];
            } else if (c == quote) {
                if (m_pos < m_s.size() && m_s[m_pos] == quote) { text += quote; ++m_pos; }   // doubled quote
                else break;
            } else {
                text += c;
            }
        }
        auto n = std::make_shared<Node>();
        n->literal = Value::ofText(text);
        return n;
    }
    NodePtr parseNumberLiteral() {
        const size_t start = m_pos;
        while (m_pos < m_s.size() && (isAsciiDigit(m_s[m_pos]) || m_s[m_pos] == '.')) ++m_pos;
        const std::string digits = m_s.substr(start, m_pos - start);
        double number = 0;
        // from_chars reads the point whatever the process's locale says.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // m_pos goes back to the start so that any error points at the number's first character;
        // it moves past the number only once the number has been read.
        m_pos = start;
        if (error == std::errc::result_out_of_range || (error == std::errc() && !std::isfinite(number)))
            fail("numero fuori dai limiti");
        // A second point stops from_chars early, so "1.2.3" fails here as an invalid number.
        if (error != std::errc() || end != digits.data() + digits.size()) fail("numero non valido \"" + digits + "\"");
        m_pos += digits.size();
        auto n = std::make_shared<Node>();
        n->literal = Value::ofNumber(number);
        return n;
    }
    NodePtr parseName() {
        const size_t start = m_pos;
        while (m_pos < m_s.size() && isNameChar(m_s[m_pos])) ++m_pos;
        std::string name = m_s.substr(start, m_pos - start);
        auto n = std::make_shared<Node>();
        // True and False are literals in any letter case, so neither can name a variable.
        if (equalsIgnoringCase(name, "True") || equalsIgnoringCase(name, "False")) {
            n->literal = Value::ofBoolean(equalsIgnoringCase(name, "True"));
            return n;
        }
        // accept skips blanks first, so "len (x)" is also a call.
        if (accept("(")) {
            n->op = Node::Op::Call;
            // Function names are stored lower-cased, so calls ignore letter case; variable names
            // keep their spelling for scope.lookup.
            n->name = lower(name);
            if (!accept(")")) {
                // Each argument is a whole expression, and "f()" gives an empty list.
                do n->args.push_back(parseOr());
                while (accept(","));
                if (!accept(")")) fail("manca \")\" dopo gli argomenti di " + name);
            }
            // Only calls need over here; a name or literal leaf keeps height 1.
            return over(std::move(n));
        }
        n->op = Node::Op::Name;
        n->name = name;
        return n;
    }

    const std::string &m_s;
    size_t m_pos = 0;
    int m_depth = 0;
};

// Declared ahead because call and eval use each other.
Value eval(const Node &n, const Scope &scope);

// Rounds with Arrotonda, prints right-aligned in width with the given decimals, then turns the
// point into a comma: 3.14 with width 8 and 2 decimals gives "    3,14". A number wider than width
// is not cut.
std::string strOf(double value, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, Arrotonda(decimals, value));
    std::string s = buf;
    for (char &c : s) if (c == '.') c = ',';
    return s;
}

// An empty date gives an empty text, and an empty format the Italian form. %d and %m give two
// digits, %y the last two digits of the year, %Y the full year, %e the day without padding, and %%
// one percent sign. Any other "%x" stays as written, as does a lone '%' at the end.
std::string dateText(int dayNumber, const std::string &format) {
    const Date d = Date::fromDayNumber(dayNumber);
    if (d.isEmpty()) return {};
    if (format.empty()) return d.toItalian();
    char buf[8];
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char f = format[++i];
            if (f == 'd') { std::snprintf(buf, sizeof buf, "%02d", d.day()); out += buf; }
            else if (f == 'm') { std::snprintf(buf, sizeof buf, "%02d", d.month()); out += buf; }
            else if (f == 'y') { std::snprintf(buf, sizeof buf, "%02d", d.year() % 100); out += buf; }
            else if (f == 'Y') out += std::to_string(d.year());
            else if (f == 'e') out += std::to_string(d.day());
            else if (f == '%') out += '%';
            else { out += '%'; out += f; }
        } else {
            out += format[i];
        }
    }
    return out;
}

// A date value as a day number: a number is one already, a text is read as an Italian date.
int dayNumberOf(const Value &v) {
    // A number is truncated toward zero and used as a day number; a value that does not read as an
    // Italian date gives 0.
    if (v.kind == Value::Kind::Number) return static_cast<int>(v.number);
    if (auto d = Date::parseItalian(trim(v.text))) return d->dayNumber();
    return 0;
}

// Texts and numbers compare as numbers when both sides are numbers, otherwise as texts.
int compare(const Value &a, const Value &b) {
    // Numeric only when neither side is text, so a Boolean compares as 0 or 1. When either side is
    // text, both compare as text, byte by byte: "10" < "9" is true.
    if (a.kind != Value::Kind::Text && b.kind != Value::Kind::Text) {
        const double x = a.toNumber(), y = b.toNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const std::string x = a.toText(), y = b.toText();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Cond is handled before the arguments are evaluated. Errors such as an unknown function or a
// wrong count arise only when a call is evaluated, so an unknown function in a branch that Cond
// does not take never fails.
Value call(const Node &n, const Scope &scope) {
    std::vector<Value> a;
    a.reserve(n.args.size());
    const std::string &f = n.name;
    // Cond evaluates only the branch it takes.
    if (f == "cond") {
        if (n.args.size() < 2 || n.args.size() > 3) throw ExpressionError("Cond vuole 2 o 3 argomenti");
        if (eval(*n.args[0], scope).toBoolean()) return eval(*n.args[1], scope);
        // Without a third argument, a false condition gives an empty text.
        return n.args.size() == 3 ? eval(*n.args[2], scope) : Value::ofText("");
    }
    for (const auto &arg : n.args) a.push_back(eval(*arg, scope));
    auto need = [&](size_t lo, size_t hi) {
        if (a.size() < lo || a.size() > hi)
            throw ExpressionError("Numero di argomenti errato per " + f + "()");
    };
    // The page number and today's day number come from the scope.
    if (f == "page") { need(0, 0); return Value::ofNumber(scope.page()); }
    if (f == "today") { need(0, 0); return Value::ofNumber(scope.todayDayNumber()); }
    if (f == "date$") {
        need(0, 2);
        int day = scope.todayDayNumber();
        std::string format;
        // With two arguments the first is the date and the second the format; with one it is the
        // format for today; with none, today appears in the Italian form.
        if (a.size() == 2) { day = dayNumberOf(a[0]); format = a[1].toText(); }
        else if (a.size() == 1) format = a[0].toText();
        return Value::ofText(dateText(day, format));
    }
    if (f == "fstr$") {
        need(2, 3);
        std::string s = formatPicture(a[0].toNumber(), a[1].toText());
        // The blanks that the picture pads with are trimmed from the result.
        return Value::ofText(trim(s));
    }
    if (f == "str$") {
        need(1, 3);
        // Width 0 means no padding, and 0 decimals prints a whole number.
        const int width = a.size() > 1 ? static_cast<int>(a[1].toNumber()) : 0;
        const int decimals = a.size() > 2 ? static_cast<int>(a[2].toNumber()) : 0;
        // These limits keep the printf field within width 0 to 100 and 0 to 20 decimals.
        if (width < 0 || width > 100 || decimals < 0 || decimals > 20)
            throw ExpressionError("Str$: larghezza o decimali fuori dai limiti");
        return Value::ofText(strOf(a[0].toNumber(), width, decimals));
    }
    if (f == "upper$") { need(1, 1); return Value::ofText(upper(a[0].toText())); }
    if (f == "lower$") { need(1, 1); return Value::ofText(lower(a[0].toText())); }
    if (f == "trim$" || f == "alltrim$") { need(1, 1); return Value::ofText(trim(a[0].toText())); }
    // Counts the bytes of the text, so a UTF-8 letter beyond ASCII counts as two or more.
    if (f == "len") { need(1, 1); return Value::ofNumber(static_cast<double>(a[0].toText().size())); }
    if (f == "left$" || f == "right$") {
        need(2, 2);
        const std::string s = a[0].toText();
        // A negative count works as 0 and gives an empty text, while a count at or past the length
        // gives the whole text. Fractions are truncated: left$("abc", 1.9) is "a".
        const size_t k = static_cast<size_t>(std::max(0.0, a[1].toNumber()));
        if (k >= s.size()) return Value::ofText(s);
        return Value::ofText(f == "left$" ? s.substr(0, k) : s.substr(s.size() - k));
    }
    if (f == "chr$") {
        need(1, 1);
        const int code = static_cast<int>(a[0].toNumber());
        if (code < 1 || code > 255) throw ExpressionError("Chr$: codice fuori dai limiti");
        std::string s;
        // Codes up to 0x7F take one byte, and 0x80 to 0xFF take the two-byte UTF-8 form of that
        // code point: 233 gives the bytes 0xC3 0xA9.
        if (code < 0x80) s += static_cast<char>(code);
        else { s += static_cast<char>(0xC0 | (code >> 6)); s += static_cast<char>(0x80 | (code & 0x3F)); }
        return Value::ofText(s);
    }
    if (f == "val") { need(1, 1); return Value::ofNumber(a[0].toNumber()); }
    // True for a text made only of blanks.
    if (f == "empty") { need(1, 1); return Value::ofBoolean(trim(a[0].toText()).empty()); }
    throw ExpressionError("Funzione sconosciuta: " + f + "()");
}

Value eval(const Node &n, const Scope &scope) {
    switch (n.op) {
    case Node::Op::Literal: return n.literal;
    case Node::Op::Name: {
        Value v;
        // Names are looked up in the scope at every evaluation, and an unknown name throws.
        if (!scope.lookup(n.name, v)) throw ExpressionError("Variabile o campo sconosciuto: " + n.name);
        return v;
    }
    case Node::Op::Call: return call(n, scope);
    case Node::Op::Unary: {
        const Value v = eval(*n.args[0], scope);
        if (n.name == "not") return Value::ofBoolean(!v.toBoolean());
        return Value::ofNumber(-v.toNumber());
    }
    case Node::Op::Binary: {
        const std::string &op = n.name;
        // and and or stop early: the right side is not evaluated once the left side decides, so it
        // cannot throw in that case.
        if (op == "and") return Value::ofBoolean(eval(*n.args[0], scope).toBoolean() && eval(*n.args[1], scope).toBoolean());
        if (op == "or") return Value::ofBoolean(eval(*n.args[0], scope).toBoolean() || eval(*n.args[1], scope).toBoolean());
        const Value a = eval(*n.args[0], scope);
        const Value b = eval(*n.args[1], scope);
        if (op == "+") {
            // + adds only when both sides are numbers; otherwise it joins their texts, so a
            // numeric text "2" + 3 joins as well.
            if (a.kind == Value::Kind::Number && b.kind == Value::Kind::Number) return Value::ofNumber(a.number + b.number);
            return Value::ofText(a.toText() + b.toText());
        }
        if (op == "-") return Value::ofNumber(a.toNumber() - b.toNumber());
        if (op == "*") return Value::ofNumber(a.toNumber() * b.toNumber());
        if (op == "/") {
            const double d = b.toNumber();
            // Division by zero throws rather than giving an infinity.
            if (d == 0) throw ExpressionError("Divisione per zero");
            return Value::ofNumber(a.toNumber() / d);
        }
        const int c = compare(a, b);
        if (op == "=") return Value::ofBoolean(c == 0);
        if (op == "<>") return Value::ofBoolean(c != 0);
        if (op == "<") return Value::ofBoolean(c < 0);
        if (op == ">") return Value::ofBoolean(c > 0);
        if (op == "<=") return Value::ofBoolean(c <= 0);
        if (op == ">=") return Value::ofBoolean(c >= 0);
        throw ExpressionError("Operatore sconosciuto: " + op);
    }
    }
    return {};
}

} // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
// Copies share the const tree through shared_ptr, so copying an expression does not copy its
// nodes.
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;
Expression::Expression(const Expression &) = default;
Expression &Expression::operator=(const Expression &) = default;

Expression Expression::parse(const std::string &source) {
    Expression e;
    e.m_source = source;
    // The parser's errors throw ExpressionError out of parse; the source is kept alongside the
    // tree.
    e.m_root = Parser(source).parseAll();
    return e;
}

Value Expression::evaluate(const Scope &scope) const {
    if (!m_root) return Value::ofText("");
    return eval(*m_root, scope);
}

// The picture writes '.' for the decimal point and ',' for grouping, and the result swaps them.
// '-', '&' and '#' are digit places, and any other character is copied. After the point, only the
// number of characters matters, since they set the decimals.
std::string formatPicture(double value, const std::string &picture) {
    // Split the picture at its decimal point; count the decimals it asks for.
    const size_t point = picture.find('.');
    const std::string whole = picture.substr(0, point);
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(picture.size() - point - 1);
    char buf[64];
    // The sign is handled apart from the digits, so only the absolute value is printed.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(Arrotonda(decimals, value)));
    std::string digits = buf;
    std::string fraction;
    if (const size_t dot = digits.find('.'); dot != std::string::npos) {
        fraction = digits.substr(dot + 1);
        digits.resize(dot);
    }
    // The sign is judged on the rounded text, so a value that rounds to zero, such as -0.001 with
    // 2 decimals, shows no sign.
    const bool negative = value < 0 && std::stod(buf) != 0;
    // Example: 0.5 with "---.--" gives "   ,50".
    if (digits == "0") digits.clear();   // a leading zero only where the picture has '&'
    // Fill the whole part from the right: each digit place takes the next digit, or a blank ('-') or
    // a zero ('&') when the digits have run out; a separator shows only between digits.
    std::string out;
    int next = static_cast<int>(digits.size()) - 1;
    bool signWritten = false;
    // Example: 1234.5 with "---,---.--" fills 4, 3, 2, a '.' for the separator, 1, then two
    // blanks, giving "  1.234,50".
    for (int i = static_cast<int>(whole.size()) - 1; i >= 0; --i) {
        const char p = whole[i];
        if (p == '-' || p == '&' || p == '#') {
            if (next >= 0) out.insert(out.begin(), digits[next--]);
            else if (p == '&') out.insert(out.begin(), '0');
            else if (negative && !signWritten) { out.insert(out.begin(), '-'); signWritten = true; }
            else out.insert(out.begin(), ' ');
        } else if (p == ',') {
            out.insert(out.begin(), next >= 0 ? '.' : (negative && !signWritten ? (signWritten = true, '-') : ' '));
        } else {
            out.insert(out.begin(), p);
        }
    }
    // Digits beyond the picture are not cut: a wrong amount is worse than a wide one.
    while (next >= 0) out.insert(out.begin(), digits[next--]);
    // When no place was free, the sign goes in front: -5 with "&&&" gives "-005".
    if (negative && !signWritten) out.insert(out.begin(), '-');
    if (decimals > 0) out += ',' + fraction;
    return out;
}

} // namespace bpx::report
