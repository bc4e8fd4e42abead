// Expressions of the layout files: what a text line, a table cell, a condition or a sum computes.
// Names are variables and fields ("RagSoc", "Totale.Importo", "@Sum01"); literals are numbers and texts
// in double or single quotes; operators + - * / (+ joins texts), comparisons = <> < > <= >=, and, or,
// not; functions (names without regard to case): Fstr$(n, format[, flags]), Str$(n[, width[, decimals]]),
// Page(), Date$([format]), Today(), Cond(test, a[, b]), Upper$, Lower$, Trim$, Left$, Right$, Len, Chr$,
// Val, Empty. Numbers read and print in the library's Italian form.
#pragma once
#include "common/Errors.h"

#include <memory>
#include <string>
#include <variant>

namespace bpx::report {

struct Value {
    enum class Kind { Text, Number, Boolean };
    Kind kind = Kind::Text;
    std::string text;
    double number = 0;
    bool boolean = false;

    static Value ofText(std::string t) { Value v; v.text = std::move(t); return v; }
    static Value ofNumber(double n) { Value v; v.kind = Kind::Number; v.number = n; return v; }
    static Value ofBoolean(bool b) { Value v; v.kind = Kind::Boolean; v.boolean = b; return v; }

    std::string toText() const;   // numbers in the shortest Italian form ("12,5"), truth as "True"/"False"
    double toNumber() const;      // texts read as Italian numbers; 0 when not a number
    bool toBoolean() const;       // numbers: not 0; texts: "True"/"1"/"T"/"Si"
};

// What an expression may ask of its surroundings.
class Scope {
public:
    virtual ~Scope() = default;
    // The value of a variable, field or sum; false when the name is unknown.
    virtual bool lookup(const std::string &name, Value &out) const = 0;
    virtual int page() const = 0;
    virtual int todayDayNumber() const = 0;   // the job's clock
};

class ExpressionError : public bpx::Error {
public:
    using bpx::Error::Error;
};

class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;
    Expression(const Expression &);
    Expression &operator=(const Expression &);

    // Throws ExpressionError naming the place of a syntax error.
    static Expression parse(const std::string &source);
    // Throws ExpressionError for an unknown name, a wrong function call or a type that does not fit.
    Value evaluate(const Scope &scope) const;
    const std::string &source() const { return m_source; }
    bool isEmpty() const { return !m_root; }

    struct Node;

private:
    std::string m_source;
    std::shared_ptr<const Node> m_root;
};

// The Fstr$ picture: '-' a digit or a blank, '&' a digit always shown, '#' a decimal digit,
// ',' the thousands separator ("."), '.' the decimal point (","). Longer numbers are not cut.
std::string formatPicture(double value, const std::string &picture);

} // namespace bpx::report
