// The parsed statement written again for SQLite. Every table gets a correlation name of our own (s0,
// s1, ...) and every field is written qualified by it, so that a field found in two joined tables means
// the first table that has it (the old engine's habit for the statements the query tool builds) instead
// of an "ambiguous column" error. Knowing each field's type, a quoted month-first date becomes the ISO
// text the tables store only where it meets a date, "+" joins texts and shifts dates by days, and the
// answer's columns keep the types of the fields or expressions they come from.
#include "platform/tables/LocalSqlDialect.h"

#include "common/Date.h"
#include "common/Paths.h"
#include "platform/tables/TableSupport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace bpx::tables {

using detail::joinList;
using detail::quoteId;
using detail::quoteText;
using namespace sql;

namespace {

// The translator's own kinds of value. Text and Memo stay apart so that a column can report its
// exact FieldType again. Unknown covers NULL, names of the select list and anything else whose
// kind the translation cannot tell.
enum class Ty { Unknown, Text, Memo, Number, Date, Time, DateTime, Boolean };

// No type gives Unknown. Every FieldType not listed here, such as Currency or Bcd, becomes Number,
// so the arithmetic and date rules below treat all numeric fields alike.
Ty tyOf(std::optional<FieldType> t) {
    if (!t) return Ty::Unknown;
    switch (*t) {
    case FieldType::String: return Ty::Text;
    case FieldType::Memo: return Ty::Memo;
    case FieldType::Date: return Ty::Date;
    case FieldType::Time: return Ty::Time;
    case FieldType::DateTime: return Ty::DateTime;
    case FieldType::Boolean: return Ty::Boolean;
    default: return Ty::Number;
    }
}

// This is the way back, for the answer's columns. Number and Unknown give no type, so the query
// takes the column's type from the values SQLite returns (Integer or Float) rather than from the
// translation.
std::optional<FieldType> fieldTypeOf(Ty t) {
    switch (t) {
    case Ty::Text: return FieldType::String;
    case Ty::Memo: return FieldType::Memo;
    case Ty::Date: return FieldType::Date;
    case Ty::Time: return FieldType::Time;
    case Ty::DateTime: return FieldType::DateTime;
    case Ty::Boolean: return FieldType::Boolean;
    default: return std::nullopt;   // numbers take the type their values show
    }
}

bool isText(Ty t) { return t == Ty::Text || t == Ty::Memo; }
// DateTime counts as a date for literal conversion and for day arithmetic; Time does not, so a
// quoted text compared with a time stays text.
bool isDate(Ty t) { return t == Ty::Date || t == Ty::DateTime; }

// 'mm/dd/yyyy' (one-digit month and day, two-digit years as Date reads them) or an ISO date, each
// optionally followed by a time "hh:mm[:ss]"; the seconds of the day in time.
std::optional<Date> monthFirstDate(const std::string &text, int &time) {
    // Worked example: "12/31/2023 14:05" splits at the blank into "12/31/2023" and "14:05". sscanf
    // fills two fields, so time is 14*3600+5*60 = 50700. The date part is then rebuilt day first
    // as "31/12/2023" for Date::parseItalian.
    std::string t = trim(text);
    time = 0;
    size_t blank = t.find(' ');
    if (blank != std::string::npos) {
        std::string clock = trim(t.substr(blank + 1));
        t = t.substr(0, blank);
        int h = 0, m = 0, sec = 0;
        char extra = 0;
        // n counts the converted fields: 2 is hours and minutes, 3 adds seconds, and 4 means
        // something follows the seconds and is refused.
        int n = std::sscanf(clock.c_str(), "%2d:%2d:%2d%c", &h, &m, &sec, &extra);
        if (n < 2 || n > 3 || h > 23 || m > 59 || sec > 59 || h < 0 || m < 0 || sec < 0) return std::nullopt;
        time = h * 3600 + m * 60 + sec;
    }
    // a and b are the two slashes. Without both, only a ten-character text is tried, as ISO
    // "yyyy-mm-dd"; anything else is no date.
    size_t a = t.find('/');
    size_t b = a == std::string::npos ? a : t.find('/', a + 1);
    if (b != std::string::npos)
        return Date::parseItalian(t.substr(a + 1, b - a - 1) + "/" + t.substr(0, a) + t.substr(b));
    if (t.size() == 10) return Date::parseIso(t);
    return std::nullopt;
}

// A column name with its type where known. It serves both a table's field definitions and the
// columns of a translated answer.
struct Field {
    std::string name;
    std::optional<FieldType> type;
};

// One FROM entry, a table or a subquery. A subquery leaves file and base empty, so matches() can
// find it only by its alias.
struct Src {
    std::string corr;        // our correlation name
    std::string file, base;  // Table: upper-cased file name as written and its last component
    std::string alias;       // upper-cased
    std::vector<Field> fields;
};

// The names visible in one SELECT. parent is the enclosing SELECT's scope, so find() and column()
// can resolve a correlated name outward; a FROM subquery gets the enclosing parent, not this
// scope.
struct Scope {
    std::vector<Src> srcs;
    std::vector<std::string> aliases;   // the select items' names, upper-cased
    const Scope *parent = nullptr;
};

// The SQL text of one translated expression and what is known of its kind. literal keeps the
// parsed quoted text so that asDate can reread it once the other operand shows it meets a date; it
// is cleared after conversion.
struct R {
    std::string sql;
    Ty ty = Ty::Unknown;
    std::optional<FieldType> field;     // a field or an aggregate of one: its exact type
    const Expr *literal = nullptr;      // a quoted text
    // A chain of one operator (a AND b AND c): its text without the outer parentheses, so that a
    // longer chain goes on flat; SQLite's parser refuses parentheses nested a few hundred deep.
    std::string chainOp, inner;
};

// "(a op b)", continuing a's chain where a is the same left-associative operation.
R chained(const R &a, const std::string &op, const R &b, Ty ty) {
    // a AND b AND c: after the first step a.chainOp is "AND" and a.inner is "x AND y", so the
    // result is "(x AND y AND z)" instead of nesting. Only the left operand is flattened, which
    // keeps left associativity. "+" and "-" may share a chain, but "*" after "+" never flattens,
    // since that would change the meaning.
    bool flat = a.chainOp == op || ((op == "+" || op == "-") && (a.chainOp == "+" || a.chainOp == "-"));
    R r;
    r.inner = (flat ? a.inner : a.sql) + " " + op + " " + b.sql;
    r.sql = "(" + r.inner + ")";
    r.ty = ty;
    r.chainOp = op;
    return r;
}

// The SQL of a whole UNION chain, with the columns of its first part, which name and type the
// united answer.
struct Answer {
    std::string sql;
    std::vector<Field> columns;
};

class Translator {
public:
    Translator(const std::string &s, const std::function<LocalSqlTable(const std::string &)> &table)
        : m_s(s), m_table(table) {}

    // Each part of the chain gets its own scope with the same parent. The first part's scope is
    // kept because an ORDER BY on a single SELECT may use its fields and select-list names. After
    // a UNION, only a column number or a bare column name is allowed, because the united answer
    // has nothing but its columns.
    Answer compound(const Select &sel, const Scope *parent) {
        Answer out;
        Scope firstScope;
        const Select *cur = &sel;
        bool first = true;
        while (cur) {
            Scope scope;
            scope.parent = parent;
            std::vector<Field> cols;
            std::string part = simple(*cur, scope, cols);
            if (first) {
                out.columns = cols;
                firstScope = std::move(scope);
            } else if (cols.size() != out.columns.size()) {
                throw LocalSqlError("le istruzioni unite da UNION hanno un numero diverso di colonne");
            }
            out.sql += part;
            if (!cur->compoundOp.empty()) out.sql += " " + cur->compoundOp + " ";
            cur = cur->next.get();
            first = false;
        }
        if (!sel.orderBy.empty()) {
            std::vector<std::string> terms;
            for (const auto &o : sel.orderBy) {
                std::string term;
                if (!sel.next) {
                    term = expr(*o.expr, firstScope).sql;
                } else if (o.expr->kind == Expr::Kind::Number) {
                    term = o.expr->text;
                } else if (o.expr->kind == Expr::Kind::Column && o.expr->qualifier.empty()) {
                    // The name is matched against the AS names simple() writes, which for a united
                    // answer come from the first part.
                    term = quoteId(o.expr->name);   // a column of the united answer
                } else {
                    throw LocalSqlError("dopo UNION si ordina per nome o numero di colonna");
                }
                terms.push_back(term + (o.descending ? " DESC" : ""));
            }
            out.sql += " ORDER BY " + joinList(terms, ", ");
        }
        return out;
    }

private:
    const std::string &m_s;
    const std::function<LocalSqlTable(const std::string &)> &m_table;
    int m_next = 0;

    // The position is reported in characters, not bytes, counting 1-based every byte that is not a
    // UTF-8 continuation byte (10xxxxxx). For "aè" followed by more text, byte offset 3 gives
    // position 3: 'a' and the lead byte of 'è' count, its second byte does not.
    std::string where(size_t pos) const {
        size_t n = 1;
        for (size_t i = 0; i < pos && i < m_s.size(); ++i)
            if ((static_cast<unsigned char>(m_s[i]) & 0xC0) != 0x80) ++n;
        return " (posizione " + std::to_string(n) + ")";
    }

    // FROM is translated first so that scope.srcs exist before any item is resolved, and the
    // aliases are gathered before the items so that WHERE, HAVING and ORDER BY can name them. A
    // star expands to every field of every matching source, each under its field name, so two
    // tables sharing a field yield two columns with the same name.
    std::string simple(const Select &sel, Scope &scope, std::vector<Field> &cols) {
        std::vector<std::string> from;
        for (const auto &src : sel.from) from.push_back(source(*src, scope, false));
        for (const auto &item : sel.items)
            if (!item.alias.empty()) scope.aliases.push_back(upper(item.alias));

        std::vector<std::string> items, itemSql;
        for (const auto &item : sel.items) {
            const Expr &e = *item.expr;
            if (e.kind == Expr::Kind::Star) {
                bool any = false;
                for (const auto &s : scope.srcs) {
                    if (!e.qualifier.empty() && !matches(s, e.qualifier)) continue;
                    any = true;
                    for (const auto &f : s.fields) {
                        items.push_back(s.corr + "." + quoteId(f.name) + " AS " + quoteId(f.name));
                        cols.push_back(f);
                    }
                }
                if (!any) throw LocalSqlError("tabella sconosciuta: " + e.qualifier + where(e.pos));
                continue;
            }
            R r = expr(e, scope);
            itemSql.push_back(r.sql);
            std::string name = item.alias;
            // An item without an alias is named after the field as the table spells it, otherwise
            // after the item's text as written, such as "MAX(Data)".
            if (name.empty()) name = e.kind == Expr::Kind::Column ? columnName(e, scope) : item.text;
            items.push_back(r.sql + " AS " + quoteId(name));
            // A field, or MIN, MAX, COUNT or a currency SUM of one, gives its exact type; anything
            // else gives what its Ty implies.
            cols.push_back({name, r.field ? r.field : fieldTypeOf(r.ty)});
        }
        std::string out = std::string("SELECT ") + (sel.distinct ? "DISTINCT " : "") + joinList(items, ", ");
        if (!from.empty()) out += " FROM " + joinList(from, ", ");
        if (sel.where) out += " WHERE " + expr(*sel.where, scope).sql;
        std::vector<std::string> g;
        for (const auto &e : sel.groupBy) g.push_back(expr(*e, scope).sql);
        if (!g.empty()) out += " GROUP BY " + joinList(g, ", ");
        // Runs after GROUP BY is translated, because it compares the translated texts.
        checkGrouping(sel, scope, itemSql, g);
        if (sel.having) out += " HAVING " + expr(*sel.having, scope).sql;
        return out;
    }

    // Any call other than UPPER and LOWER counts as a total here, so a folded field is still
    // checked as a bare field.
    static bool isAggregate(const Expr &e) {
        return e.kind == Expr::Kind::Call && e.name != "UPPER" && e.name != "LOWER";
    }

    static bool hasAggregate(const Expr &e) {
        if (isAggregate(e)) return true;
        for (const auto &a : e.args)
            if (hasAggregate(*a)) return true;
        return false;
    }

    // Collects the fields and stars standing outside any total; it does not descend into a total,
    // where any field is allowed.
    static void bareColumns(const Expr &e, std::vector<const Expr *> &out) {
        if (isAggregate(e)) return;
        if (e.kind == Expr::Kind::Column || e.kind == Expr::Kind::Star) out.push_back(&e);
        for (const auto &a : e.args) bareColumns(*a, out);
    }

    // A grouped answer shows, beside the totals, only what it is grouped by: SQLite would fill any other
    // field from some record of the group, where the old engine refused the statement.
    void checkGrouping(const Select &sel, const Scope &scope, const std::vector<std::string> &itemSql,
                       const std::vector<std::string> &groupSql) const {
        // A SELECT counts as grouped when it has GROUP BY or any item holds a total.
        bool grouped = !sel.groupBy.empty();
        for (const auto &item : sel.items) grouped = grouped || hasAggregate(*item.expr);
        if (!grouped) return;
        std::set<std::string> allowed;
        for (size_t i = 0; i < sel.groupBy.size(); ++i) {
            const Expr &g = *sel.groupBy[i];
            // A number in GROUP BY names an item of the select list. GROUP BY 2 with items s0."A",
            // s0."B" allows s0."B". Since every field is written as corr."Name" with the table's
            // own spelling, "cliente" and S0.CLIENTE produce the same allowed text.
            size_t n = g.kind == Expr::Kind::Number ? static_cast<size_t>(std::atoi(g.text.c_str())) : 0;
            allowed.insert(n >= 1 && n <= itemSql.size() ? itemSql[n - 1] : groupSql[i]);
        }
        size_t k = 0;
        for (const auto &item : sel.items) {
            // k advances only for items that are not stars, in step with itemSql. An item that is
            // itself a group term passes; otherwise every bare field inside it must be one. A
            // select-list name is not found by find() and is not checked.
            if (item.expr->kind != Expr::Kind::Star && allowed.count(itemSql[k++])) continue;
            std::vector<const Expr *> bare;
            bareColumns(*item.expr, bare);
            for (const Expr *c : bare) {
                if (c->kind == Expr::Kind::Star)
                    throw LocalSqlError("\"*\" non ammesso in una query raggruppata" + where(c->pos));
                const Src *s = nullptr;
                const Field *f = find(*c, scope, &s);
                if (f && !allowed.count(s->corr + "." + quoteId(f->name)))
                    throw LocalSqlError("il campo " + f->name + " non è raggruppato: va indicato in GROUP BY o "
                                        "dentro SUM, COUNT, MIN, MAX o AVG" + where(c->pos));
            }
        }
    }

    // Correlation names come from m_next, which counts across the whole statement, subqueries
    // included, so no two sources share one. In a join the left side is translated before the
    // right, so names and find() order follow the written order, and ON is translated once both
    // sides are in scope. INNER is written as a plain JOIN.
    std::string source(const Source &src, Scope &scope, bool rightSide) {
        switch (src.kind) {
        case Source::Kind::Table: {
            LocalSqlTable t = m_table(src.file);
            Src s;
            s.corr = "s" + std::to_string(m_next++);
            s.file = upper(normalizePath(src.file));
            s.base = upper(detail::baseName(s.file));
            s.alias = upper(src.alias);
            for (const auto &f : t.fields) s.fields.push_back({f.name, f.type});
            scope.srcs.push_back(s);
            return t.ref + " AS " + s.corr;
        }
        case Source::Kind::Subquery: {
            Answer a = compound(*src.sub, scope.parent);
            Src s;
            s.corr = "s" + std::to_string(m_next++);
            s.alias = upper(src.alias);
            s.fields = a.columns;
            scope.srcs.push_back(s);
            return "(" + a.sql + ") AS " + s.corr;
        }
        case Source::Kind::Join: break;
        }
        std::string left = source(*src.left, scope, false);
        std::string right = source(*src.right, scope, true);
        std::string out = left;
        if (src.join == "CROSS") out += " CROSS JOIN " + right;
        else out += " " + (src.join == "INNER" ? std::string() : src.join + " ") + "JOIN " + right + " ON " +
                    expr(*src.on, scope).sql;
        // A join nested on the left is what joins do anyway, left to right; only one on the right needs them.
        return rightSide && src.parenthesized ? "(" + out + ")" : out;
    }

    // The alias is tried first, then the table's full file name as normalized and its last
    // component. "clienti.db" therefore qualifies a table written "dati/clienti.db", without
    // regard to case.
    static bool matches(const Src &s, const std::string &qualifier) {
        std::string q = upper(qualifier);
        if (!s.alias.empty() && q == s.alias) return true;
        if (s.file.empty()) return false;
        std::string n = upper(normalizePath(qualifier));
        return n == s.file || n == s.base;
    }

    // The field a name means: the first table of the innermost scope that has it.
    const Field *find(const Expr &e, const Scope &scope, const Src **from) const {
        // Scopes are searched innermost first, and within one scope sources in FROM order, so the
        // first table holding the name wins. A qualifier that matches a source here while the
        // field is missing fails at once, without looking outward. An unqualified name that is
        // never found returns null, so the caller can try the select-list names.
        for (const Scope *sc = &scope; sc; sc = sc->parent) {
            bool tableFound = false;
            for (const auto &s : sc->srcs) {
                if (!e.qualifier.empty() && !matches(s, e.qualifier)) continue;
                tableFound = true;
                for (const auto &f : s.fields) {
                    if (upper(f.name) != upper(e.name)) continue;
                    *from = &s;
                    return &f;
                }
            }
            if (tableFound && !e.qualifier.empty())
                throw LocalSqlError("campo sconosciuto: " + e.qualifier + "." + e.name + where(e.pos));
        }
        if (!e.qualifier.empty()) throw LocalSqlError("tabella sconosciuta: " + e.qualifier + where(e.pos));
        return nullptr;
    }

    std::string columnName(const Expr &e, const Scope &scope) const {
        const Src *s = nullptr;
        const Field *f = find(e, scope, &s);
        return f ? f->name : e.name;
    }

    // Fields take precedence over select-list names. A select-list name is written as-is with
    // Unknown kind, since its type is that of the item.
    R column(const Expr &e, const Scope &scope) const {
        const Src *s = nullptr;
        if (const Field *f = find(e, scope, &s)) return {s->corr + "." + quoteId(f->name), tyOf(f->type), f->type};
        // a name of the select list (ORDER BY Totale)
        for (const Scope *sc = &scope; sc; sc = sc->parent)
            for (const auto &a : sc->aliases)
                if (a == upper(e.name)) return {quoteId(e.name), Ty::Unknown, std::nullopt};
        throw LocalSqlError("campo sconosciuto: " + e.name + where(e.pos));
    }

    // A quoted text that meets a date becomes the date it writes month first, as the field stores it.
    void asDate(R &r, Ty as = Ty::Date) const {
        // Only a quoted text is converted; a field or a computed value is left alone. '12/31/2023
        // 14:05' meeting a DateTime becomes '2023-12-31 14:05:00', while meeting a Date it is
        // refused because of its time.
        if (!r.literal) return;
        int time = 0;
        auto d = monthFirstDate(r.literal->text, time);
        if (!d || d->isEmpty() || (time && as != Ty::DateTime))
            throw LocalSqlError("data non valida: '" + r.literal->text + "' (le date si scrivono mese/giorno/anno)" +
                                where(r.literal->pos));
        std::string text = d->toIso();
        if (as == Ty::DateTime) {
            char clock[16];
            std::snprintf(clock, sizeof clock, " %02d:%02d:%02d", time / 3600, time / 60 % 60, time % 60);
            text += clock;
        }
        r.sql = quoteText(text);
        r.ty = as;
        r.literal = nullptr;
    }

    // Works both ways: a quoted text on either side takes the date kind of the other, so it
    // compares as the ISO text the tables store. Two quoted texts stay as written.
    void meet(R &a, R &b) const {
        if (isDate(a.ty)) asDate(b, a.ty);
        if (isDate(b.ty)) asDate(a, b.ty);
    }

    R expr(const Expr &e, const Scope &scope) {
        auto arg = [&](size_t i) { return expr(*e.args[i], scope); };
        switch (e.kind) {
        case Expr::Kind::Column: return column(e, scope);
        case Expr::Kind::Star: throw LocalSqlError("\"*\" non ammesso qui" + where(e.pos));
        // A plain number has no exact field type, so its column is typed by its values.
        case Expr::Kind::Number: return {e.text, Ty::Number};
        case Expr::Kind::String: return {quoteText(e.text), Ty::Text, std::nullopt, &e};
        case Expr::Kind::Null: return {"NULL"};
        case Expr::Kind::Boolean: return {e.text, Ty::Boolean};
        case Expr::Kind::Subquery: {
            Answer a = compound(*e.sub, &scope);
            if (a.columns.size() != 1) throw LocalSqlError("la sottoquery deve dare una sola colonna" + where(e.pos));
            return {"(" + a.sql + ")", tyOf(a.columns[0].type), a.columns[0].type};
        }
        case Expr::Kind::Unary: {
            R a = arg(0);
            // Unary minus or plus gives a number; NOT gives a boolean.
            if (e.op == "NOT") return {"(NOT " + a.sql + ")", Ty::Boolean};
            return {"(" + e.op + a.sql + ")", Ty::Number};
        }
        case Expr::Kind::Binary: return binary(e, scope);
        case Expr::Kind::Like: {
            // LIKE does not meet its operands, so a date field is matched as its stored ISO text.
            R a = arg(0), p = arg(1);
            std::string out = "(" + a.sql + (e.negated ? " NOT" : "") + " LIKE " + p.sql;
            if (e.args.size() > 2) out += " ESCAPE " + arg(2).sql;
            return {out + ")", Ty::Boolean};
        }
        case Expr::Kind::IsNull: {
            // An empty field is NULL as the library writes it and '' as the host and other programs
            // write it; the old engine knew only the blank field, which both stand for.
            const std::string a = arg(0).sql;
            // NOT NULL requires both: not NULL and not empty.
            if (e.negated) return {"(" + a + " IS NOT NULL AND " + a + " <> '')", Ty::Boolean};
            return {"(" + a + " IS NULL OR " + a + " = '')", Ty::Boolean};
        }
        case Expr::Kind::Between: {
            // Each bound meets the tested value, so both quoted dates are converted when the value
            // is a date.
            R a = arg(0), lo = arg(1), hi = arg(2);
            meet(a, lo);
            meet(a, hi);
            return {"(" + a.sql + (e.negated ? " NOT" : "") + " BETWEEN " + lo.sql + " AND " + hi.sql + ")", Ty::Boolean};
        }
        case Expr::Kind::In: {
            R a = arg(0);
            std::string list;
            // A subquery list is not met with the value, and must give exactly one column.
            if (e.sub) {
                Answer s = compound(*e.sub, &scope);
                if (s.columns.size() != 1) throw LocalSqlError("la sottoquery deve dare una sola colonna" + where(e.pos));
                list = s.sql;
            } else {
                for (size_t i = 1; i < e.args.size(); ++i) {
                    R v = arg(i);
                    meet(a, v);
                    list += (i > 1 ? ", " : "") + v.sql;
                }
            }
            return {"(" + a.sql + (e.negated ? " NOT" : "") + " IN (" + list + "))", Ty::Boolean};
        }
        case Expr::Kind::Call: {
            const std::string &f = e.name;
            if (f == "UPPER" || f == "LOWER") return {(f == "UPPER" ? "upper(" : "lower(") + arg(0).sql + ")", Ty::Text};
            if (e.args[0]->kind == Expr::Kind::Star) return {"COUNT(*)", Ty::Number};
            R a = arg(0);
            std::string out = f + "(" + (e.distinct ? "DISTINCT " : "") + a.sql + ")";
            // MIN and MAX keep their argument's kind and type, so MAX(Data) comes back as Date.
            if (f == "MIN" || f == "MAX") return {out, a.ty, a.field};
            if (f == "COUNT") return {out, Ty::Number, FieldType::Integer};
            // a sum of amounts is an amount, shown with its decimals
            if (f == "SUM" && (a.field == FieldType::Currency || a.field == FieldType::Bcd)) return {out, Ty::Number, a.field};
            // Other totals, AVG among them, leave the type to the values.
            return {out, Ty::Number};
        }
        case Expr::Kind::Cast: return cast(e, scope);
        case Expr::Kind::Extract: {
            R a = arg(0);
            // A quoted text is converted as a date and may not carry a time. A Time value is given
            // a dummy date in front so that strftime can read it, and the result is always an
            // integer.
            asDate(a);
            static const std::pair<const char *, const char *> formats[] = {
                {"YEAR", "%Y"}, {"MONTH", "%m"}, {"DAY", "%d"}, {"HOUR", "%H"}, {"MINUTE", "%M"}, {"SECOND", "%S"}};
            std::string fmt;
            for (const auto &p : formats)
                if (e.name == p.first) fmt = p.second;
            if (a.ty == Ty::Time) a.sql = "'2000-01-01 ' || " + a.sql;
            return {"CAST(strftime('" + fmt + "', " + a.sql + ") AS INTEGER)", Ty::Number, FieldType::Integer};
        }
        case Expr::Kind::Substring: {
            // Both substr and SQL SUBSTRING count from 1, so the arguments pass through unchanged.
            std::string out = "substr(" + arg(0).sql + ", " + arg(1).sql;
            if (e.args.size() > 2) out += ", " + arg(2).sql;
            return {out + ")", Ty::Text};
        }
        case Expr::Kind::Trim: {
            // LEADING maps to ltrim, TRAILING to rtrim, and anything else to trim on both sides.
            std::string fn = e.name == "LEADING" ? "ltrim(" : e.name == "TRAILING" ? "rtrim(" : "trim(";
            std::string out = fn + arg(0).sql;
            if (e.args.size() > 1) out += ", " + arg(1).sql;
            return {out + ")", Ty::Text};
        }
        }
        return {};
    }

    R binary(const Expr &e, const Scope &scope) {
        // Both operands are translated first, so each side's kind is known before the operator
        // chooses its form.
        R a = expr(*e.args[0], scope), b = expr(*e.args[1], scope);
        const std::string &op = e.op;
        if (op == "AND" || op == "OR") return chained(a, op, b, Ty::Boolean);
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            meet(a, b);
            return {"(" + a.sql + " " + op + " " + b.sql + ")", Ty::Boolean};
        }
        if (op == "+" || op == "-") {
            // a date and a number of days
            bool aDate = isDate(a.ty), bDate = isDate(b.ty);
            // Date minus date is the number of days between them, possibly with a fraction for
            // date-times.
            if (aDate && bDate && op == "-")
                return {"(julianday(" + a.sql + ") - julianday(" + b.sql + "))", Ty::Number};
            // A date plus or minus anything that is neither text nor a quoted text shifts by days.
            // A quoted text falls through instead, and with "+" it joins as text.
            if (aDate && !isText(b.ty) && !b.literal) return shifted(a, op, b);
            if (bDate && op == "+" && !isText(a.ty) && !a.literal) return shifted(b, op, a);
        }
        // "+" with a text on either side joins texts: 'A' + Nome becomes ('A' || s0."Nome").
        if (op == "||" || (op == "+" && (isText(a.ty) || isText(b.ty)))) return chained(a, "||", b, Ty::Text);
        // The left operand is cast to REAL so that 7 / 2 gives 3.5 rather than SQLite's integer 3.
        if (op == "/") return {"(CAST(" + a.sql + " AS REAL) / " + b.sql + ")", Ty::Number};
        return chained(a, op, b, Ty::Number);
    }

    // julianday and date bring back an ISO date: '2023-12-31' + 30 becomes '2024-01-30'. A
    // DateTime keeps its time through datetime(), and the result keeps the date's kind, so Data +
    // 30 stays a Date.
    static R shifted(const R &date, const std::string &op, const R &days) {
        std::string fn = date.ty == Ty::DateTime ? "datetime" : "date";
        return {fn + "(julianday(" + date.sql + ") " + op + " (" + days.sql + "))", date.ty};
    }

    // A date cast to text is written month first, so '2023-12-31' becomes '12/31/2023'. A size
    // cuts the text: CAST(x AS CHAR(5)) becomes substr(..., 1, 5).
    R cast(const Expr &e, const Scope &scope) {
        R a = expr(*e.args[0], scope);
        const std::string &t = e.name;
        if (t == "CHARACTER" || t == "CHAR" || t == "VARCHAR") {
            std::string out;
            // dates read as they are written in statements: month first
            if (a.ty == Ty::Date) out = "strftime('%m/%d/%Y', " + a.sql + ")";
            else if (a.ty == Ty::DateTime) out = "strftime('%m/%d/%Y %H:%M:%S', " + a.sql + ")";
            else out = "CAST(" + a.sql + " AS TEXT)";
            if (e.size > 0) out = "substr(" + out + ", 1, " + std::to_string(e.size) + ")";
            return {out, Ty::Text};
        }
        // A quoted text is converted and must not carry a time; a DateTime value is cut to its
        // date.
        if (t == "DATE") {
            asDate(a);
            if (a.ty == Ty::DateTime) return {"date(" + a.sql + ")", Ty::Date};
            return {a.sql, Ty::Date};
        }
        // TIME and TIMESTAMP only relabel the kind; the SQL is unchanged.
        if (t == "TIME") return {a.sql, Ty::Time};
        if (t == "TIMESTAMP") return {a.sql, Ty::DateTime};
        if (t == "INTEGER" || t == "INT" || t == "SMALLINT") return {"CAST(" + a.sql + " AS INTEGER)", Ty::Number};
        // Booleans are stored as integers.
        if (t == "BOOLEAN") return {"CAST(" + a.sql + " AS INTEGER)", Ty::Boolean};
        return {"CAST(" + a.sql + " AS REAL)", Ty::Number};
    }
};

// Declared ahead because expressions and selects contain each other.
void collectTables(const Select &sel, std::vector<std::string> &out, std::set<std::string> &seen);

void collectTables(const Expr &e, std::vector<std::string> &out, std::set<std::string> &seen) {
    for (const auto &a : e.args) collectTables(*a, out, seen);
    // Subqueries inside expressions (IN, scalar subqueries) name tables too.
    if (e.sub) collectTables(*e.sub, out, seen);
}

void collectTables(const Source &s, std::vector<std::string> &out, std::set<std::string> &seen) {
    // Duplicates are dropped by the same upper-cased, normalized key that translateLocalSql's
    // lookup uses, keeping the first spelling in order of first appearance. LocalQuery numbers its
    // attached files t0, t1, ... in this order.
    if (s.kind == Source::Kind::Table && seen.insert(upper(normalizePath(s.file))).second) out.push_back(s.file);
    if (s.sub) collectTables(*s.sub, out, seen);
    if (s.left) collectTables(*s.left, out, seen);
    if (s.right) collectTables(*s.right, out, seen);
    if (s.on) collectTables(*s.on, out, seen);
}

void collectTables(const Select &sel, std::vector<std::string> &out, std::set<std::string> &seen) {
    // Every part of a UNION chain is walked; the ORDER BY belongs to the first part only.
    for (const Select *cur = &sel; cur; cur = cur->next.get()) {
        for (const auto &s : cur->from) collectTables(*s, out, seen);
        for (const auto &i : cur->items) collectTables(*i.expr, out, seen);
        if (cur->where) collectTables(*cur->where, out, seen);
        if (cur->having) collectTables(*cur->having, out, seen);
        for (const auto &g : cur->groupBy) collectTables(*g, out, seen);
    }
    for (const auto &o : sel.orderBy) collectTables(*o.expr, out, seen);
}

} // namespace

// A quoted name is a table file if it ends in ".DB" (any case) with something before it, or
// contains a slash or backslash. "clienti.db" and "dati/x" qualify; "Clienti" and ".db" do not.
bool isTableFileName(const std::string &quotedName) {
    std::string u = upper(quotedName);
    return (u.size() > 3 && u.compare(u.size() - 3, 3, ".DB") == 0) || u.find('\\') != std::string::npos ||
           u.find('/') != std::string::npos;
}

// Only parses and walks the statement, so LocalQuery can check the statement before opening any
// file.
std::vector<std::string> localSqlTables(const std::string &statement) {
    auto sel = parse(statement);
    std::vector<std::string> out;
    std::set<std::string> seen;
    collectTables(*sel, out, seen);
    return out;
}

// Parses again and keeps the statement text for the character positions in errors. The table
// callback is called once for each table source as it is translated; columns and types come out as
// parallel lists in select-list order.
LocalSqlTranslation translateLocalSql(const std::string &statement,
                                      const std::function<LocalSqlTable(const std::string &fileName)> &table) {
    auto sel = parse(statement);
    Translator tr(statement, table);
    Answer a = tr.compound(*sel, nullptr);
    LocalSqlTranslation out;
    out.sql = a.sql;
    for (const auto &c : a.columns) {
        out.columns.push_back(c.name);
        out.types.push_back(c.type);
    }
    return out;
}

} // namespace bpx::tables
