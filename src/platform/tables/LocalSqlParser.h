// The statements of the old local SQL dialect as a small tree: one SELECT (with UNION, subqueries in
// FROM and IN), tables named by their quoted file names, the old engine's function spellings. Anything
// that is not one SELECT is refused before a file is touched; a syntax error names where it is.
#pragma once
#include <stdexcept>

#include <memory>
#include <string>
#include <vector>

namespace bpx::tables::sql {

// A statement refused or not understood; the text is the Italian message without the statement.
struct LocalSqlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Select;

struct Expr {
    enum class Kind {
        Column,     // qualifier (may be empty) and name
        Star,       // * or qualifier.*
        Number,     // text
        String,     // text, quotes removed
        Null,
        Boolean,    // TRUE / FALSE: text "1" or "0"
        Unary,      // op "-", "+" or "NOT"; args[0]
        Binary,     // op: + - * / || = <> < > <= >= AND OR; args[0], args[1]
        Like,       // args: value, pattern [, escape]; negated
        IsNull,     // args[0]; negated
        Between,    // args: value, low, high; negated
        In,         // args[0] and the list args[1..], or sub; negated
        Call,       // name upper-cased: UPPER LOWER SUM COUNT MIN MAX AVG; args (COUNT(*): a Star); distinct
        Cast,       // args[0]; name: the type upper-cased; size (0 when none)
        Extract,    // name: YEAR MONTH DAY HOUR MINUTE SECOND; args[0]
        Substring,  // args: value, from [, for]
        Trim,       // name: LEADING TRAILING BOTH; args: value [, characters]
        Subquery,   // sub
    };
    Kind kind;
    size_t pos = 0;              // where it starts in the statement (bytes)
    std::string op, qualifier, name, text;
    bool negated = false;
    bool distinct = false;
    int size = 0;
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Select> sub;
    int height = 1;              // levels of the tree below and including this node
};

struct SelectItem {
    std::unique_ptr<Expr> expr;
    std::string alias;           // the AS name, empty when none
    std::string text;            // the item as written, for a computed column without a name
};

struct Source {
    enum class Kind { Table, Subquery, Join };
    Kind kind = Kind::Table;
    std::string file;            // Table: the file name as written ("dir\FILE.DB")
    std::string alias;           // Table and Subquery
    std::unique_ptr<Select> sub;
    std::string join;            // Join: "LEFT", "INNER", "RIGHT", "FULL" or "CROSS"
    std::unique_ptr<Source> left, right;
    std::unique_ptr<Expr> on;
    bool parenthesized = false;
    int height = 1;
};

struct OrderItem {
    std::unique_ptr<Expr> expr;
    bool descending = false;
};

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<std::unique_ptr<Source>> from;     // separated by commas
    std::unique_ptr<Expr> where, having;
    std::vector<std::unique_ptr<Expr>> groupBy;
    std::string compoundOp;                        // "UNION" or "UNION ALL" before next
    std::unique_ptr<Select> next;
    std::vector<OrderItem> orderBy;                // of the whole compound, on its first select
    int height = 1;
};

// The one SELECT of the statement; throws LocalSqlError for anything else or a syntax error.
std::unique_ptr<Select> parse(const std::string &statement);

} // namespace bpx::tables::sql
