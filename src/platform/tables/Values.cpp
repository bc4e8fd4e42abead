// Field values: the form each type takes in the cursor, conversions between types, and the Italian
// texts fields read as. Times are kept as "HH:MM:SS" and date-times as "YYYY-MM-DD HH:MM:SS", the way
// they are stored; as numbers they follow the product's convention of days since 30/12/1899.
#include "platform/tables/TableSupport.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"

#include <cmath>
#include <cstdio>

namespace bpx::tables::detail {

namespace {

// Pairs each field type with the name it is stored under; typeName and typeFromName both search
// kTypes.
struct TypeInfo {
    FieldType type;
    const char *name;
};

constexpr TypeInfo kTypes[] = {
    {FieldType::String, "String"},     {FieldType::SmallInt, "SmallInt"}, {FieldType::Integer, "Integer"},
    {FieldType::Float, "Float"},       {FieldType::Currency, "Currency"}, {FieldType::Bcd, "BCD"},
    {FieldType::Date, "Date"},         {FieldType::Time, "Time"},         {FieldType::DateTime, "DateTime"},
    {FieldType::Memo, "Memo"},         {FieldType::Boolean, "Boolean"},   {FieldType::AutoInc, "AutoInc"},
};

// Without a field name (an empty name in f) the message leaves the field out.
[[noreturn]] void badValue(const FieldDef &f, const std::string &text) {
    if (f.name.empty()) throw ConversionError("Valore non valido: \"" + text + "\"");
    throw ConversionError("Valore non valido per il campo " + f.name + ": \"" + text + "\"");
}

// A number text that cannot be read: the message says why when the text looks like a number.
[[noreturn]] void badNumber(const FieldDef &f, const std::string &text) {
    // An empty reason means the text gives no explanation, and the plain message without one is
    // thrown instead.
    std::string why = readNumberText(text).reason;
    if (why.empty()) badValue(f, text);
    if (f.name.empty()) throw ConversionError("Valore non valido: \"" + text + "\" (" + why + ")");
    throw ConversionError("Valore non valido per il campo " + f.name + ": \"" + text + "\" (" + why + ")");
}

// Seconds since midnight from "HH:MM", "HH:MM:SS" (":" or "." between the parts).
std::optional<int> parseTime(const std::string &text) {
    // Each part takes at most two digits, and a separator counts only after a digit and at most
    // twice. For example, "9.05" gives parts {9, 5, 0} and 9*3600 + 5*60 = 32700.
    int parts[3] = {0, 0, 0};
    int n = 0, digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 2) return std::nullopt;
            parts[n] = parts[n] * 10 + (c - '0');
        } else if ((c == ':' || c == '.') && digits > 0 && n < 2) {
            ++n;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    // At least one separator is required, and the last part needs a digit, so "12" and "12:" are
    // both refused.
    if (n < 1 || digits == 0) return std::nullopt;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

// Callers pass 0..86399 (parseTime caps the parts, fromDays carries a full day), so hours stay two
// digits. For example, 32700 gives "09:05:00".
std::string formatTime(int secs) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
    return buf;
}

struct DateTimeParts {
    Date date;
    int secs = 0;
};

// "YYYY-MM-DD HH:MM:SS" (or with "T"), "dd/MM/yyyy", "dd/MM/yyyy HH:MM[:SS]".
std::optional<DateTimeParts> parseDateTime(const std::string &text) {
    std::string t = trim(text);
    std::string datePart = t, timePart;
    // The text is split only at a space or "T" found at position 8 or later. A separator found
    // earlier leaves the whole text as the date, which then fails to parse.
    size_t sep = t.find_first_of(" T");
    if (sep != std::string::npos && sep >= 8) {
        datePart = t.substr(0, sep);
        timePart = trim(t.substr(sep + 1));
    }
    std::optional<Date> d = Date::parseIso(datePart);
    // An ISO reading counts only when the date part is exactly ten characters long; otherwise the
    // Italian form is tried.
    if (d && datePart.size() != 10) d.reset();
    if (!d) d = Date::parseItalian(datePart);
    if (!d) return std::nullopt;
    DateTimeParts p{*d, 0};
    if (!timePart.empty()) {
        auto s = parseTime(timePart);
        if (!s) return std::nullopt;
        p.secs = *s;
    }
    return p;
}

// The time is always written, as "00:00:00" for midnight, which keeps every stored date-time the
// same length.
std::string dateTimeText(const DateTimeParts &p) { return p.date.toIso() + " " + formatTime(p.secs); }

// The integer part is the day number and the fraction is the time of day, rounded to the second.
// For example, 0.25 gives "06:00:00".
DateTimeParts fromDays(double v) {
    double day = std::floor(v);
    int secs = static_cast<int>(std::llround((v - day) * 86400.0));
    // Rounding a fraction just under one day gives 86400 seconds, which becomes midnight of the
    // next day.
    if (secs >= 86400) {
        day += 1;
        secs -= 86400;
    }
    return {Date::fromDayNumber(static_cast<int>(day)), secs};
}

std::optional<bool> parseBoolean(const std::string &text) {
    // The text is trimmed and upper-cased first, so "si", " Yes " and "vero" all read as true. Any
    // other text gives no value.
    std::string u = upper(trim(text));
    if (u == "TRUE" || u == "T" || u == "VERO" || u == "V" || u == "S" || u == "SI" || u == "Sì" ||
        u == "Y" || u == "YES" || u == "1")
        return true;
    if (u == "FALSE" || u == "F" || u == "FALSO" || u == "N" || u == "NO" || u == "0") return false;
    return std::nullopt;
}

// SmallInt must fit 16 bits and Integer 32 bits, so 40000 into a SmallInt throws. AutoInc and
// other types pass unchecked.
long long checkedInteger(long long v, const FieldDef &f) {
    if (f.type == FieldType::SmallInt && (v < -32768 || v > 32767)) badValue(f, std::to_string(v));
    if (f.type == FieldType::Integer && (v < -2147483648LL || v > 2147483647LL)) badValue(f, std::to_string(v));
    return v;
}

// Other values give empty text.
std::string numberText(const Value &v) {
    if (auto n = std::get_if<long long>(&v)) return std::to_string(*n);
    if (auto d = std::get_if<double>(&v)) return formatFloat(*d);
    return {};
}

} // namespace

std::string typeName(FieldType type) {
    for (const auto &t : kTypes)
        if (t.type == type) return t.name;
    // A type missing from kTypes reads as "String".
    return "String";
}

std::optional<FieldType> typeFromName(const std::string &name) {
    // The name is matched without regard to case, so "bcd" gives FieldType::Bcd; an unknown name
    // gives no type.
    for (const auto &t : kTypes)
        if (upper(name) == upper(t.name)) return t.type;
    return std::nullopt;
}

std::string declaredType(const FieldDef &f) {
    switch (f.type) {
    // Only String carries its size in the declared column type; Float, Currency and BCD all share
    // REAL.
    case FieldType::String: return "VARCHAR(" + std::to_string(f.size) + ")";
    case FieldType::Memo: return "TEXT";
    case FieldType::SmallInt: return "SMALLINT";
    case FieldType::Integer: return "INTEGER";
    case FieldType::AutoInc: return "INTEGER";
    case FieldType::Boolean: return "BOOLEAN";
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd: return "REAL";
    case FieldType::Date: return "DATE";
    case FieldType::Time: return "TIME";
    case FieldType::DateTime: return "DATETIME";
    }
    return "TEXT";
}

bool isStringType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

Value coerce(const Value &v, const FieldDef &f) {
    // Empty values of every kind (none, an empty Date, empty text) become the empty value before
    // the type is looked at.
    if (std::holds_alternative<std::monostate>(v)) return {};
    const std::string *s = std::get_if<std::string>(&v);
    const Date *d = std::get_if<Date>(&v);
    if (d && d->isEmpty()) return {};
    if (s && s->empty()) return {};
    switch (f.type) {
    case FieldType::String:
    case FieldType::Memo:
        // Text is kept as given, blanks included. The numeric and date cases below trim it first,
        // so text of only blanks is empty for them.
        if (s) return *s;
        if (d) return d->toItalian();
        return numberText(v);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (auto n = std::get_if<long long>(&v)) return checkedInteger(*n, f);
        // A floating value is rounded half away from zero (2.5 gives 3) and then range-checked.
        // Infinity and NaN are refused.
        if (auto x = std::get_if<double>(&v)) {
            if (!std::isfinite(*x)) badValue(f, formatFloat(*x));
            return checkedInteger(std::llround(*x), f);
        }
        // A Date stored in an integer field becomes its day number.
        if (d) return static_cast<long long>(d->dayNumber());
        if (s) {
            std::string t = trim(*s);
            if (t.empty()) return {};
            if (auto n = parseInteger(t)) return checkedInteger(*n, f);
            badValue(f, *s);
        }
        break;
    case FieldType::Boolean:
        // Any nonzero number is stored as 1.
        if (auto n = std::get_if<long long>(&v)) return static_cast<long long>(*n != 0);
        if (auto x = std::get_if<double>(&v)) return static_cast<long long>(*x != 0);
        if (s) {
            if (trim(*s).empty()) return {};
            if (auto b = parseBoolean(*s)) return static_cast<long long>(*b);
        }
        // Here v can only be a Date (every number has returned), so the message shows it in the
        // Italian form.
        badValue(f, s ? *s : formatValue(v, FieldType::Date));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        if (auto n = std::get_if<long long>(&v)) return static_cast<double>(*n);
        if (auto x = std::get_if<double>(&v)) return *x;
        if (d) return static_cast<double>(d->dayNumber());
        if (s) {
            if (trim(*s).empty()) return {};
            if (auto x = parseNumber(*s)) return *x;
            badNumber(f, *s);
        }
        break;
    case FieldType::Date:
        if (d) return *d;
        // Numbers are read as day numbers. floor drops the time of day, and -0.5 falls on day -1.
        if (auto n = std::get_if<long long>(&v)) return Date::fromDayNumber(static_cast<int>(*n));
        if (auto x = std::get_if<double>(&v)) return Date::fromDayNumber(static_cast<int>(std::floor(*x)));
        if (s) {
            std::string t = trim(*s);
            if (t.empty()) return {};
            // Only the date part of a date-time text is kept.
            if (auto p = parseDateTime(t)) return p->date;
            badValue(f, *s);
        }
        break;
    case FieldType::Time:
        // A floating value is a fraction of a day and only its time of day is kept, so 0.75 gives
        // "18:00:00". Whole numbers and Dates fall through to the error below.
        if (auto x = std::get_if<double>(&v)) return formatTime(fromDays(*x).secs);
        if (s) {
            std::string t = trim(*s);
            if (t.empty()) return {};
            if (auto secs = parseTime(t)) return formatTime(*secs);
            // A plain time is tried first. A date-time text gives its time part, or "00:00:00"
            // when it has none.
            if (auto p = parseDateTime(t)) return formatTime(p->secs);
            badValue(f, *s);
        }
        badValue(f, numberText(v));
    case FieldType::DateTime:
        // A Date becomes midnight of that day. A number is days plus a fraction of a day, so 1.5
        // gives day number 1 at "12:00:00".
        if (d) return dateTimeText({*d, 0});
        if (auto n = std::get_if<long long>(&v)) return dateTimeText(fromDays(static_cast<double>(*n)));
        if (auto x = std::get_if<double>(&v)) return dateTimeText(fromDays(*x));
        if (s) {
            std::string t = trim(*s);
            if (t.empty()) return {};
            if (auto p = parseDateTime(t)) return dateTimeText(*p);
            badValue(f, *s);
        }
        break;
    }
    return {};
}

std::string formatValue(const Value &v, FieldType t) {
    if (auto s = std::get_if<std::string>(&v)) {
        // A stored date-time reads as an Italian date, with the time added only when it is not
        // midnight.
        if (t == FieldType::DateTime) {
            if (auto p = parseDateTime(*s)) {
                std::string out = p->date.toItalian();
                if (p->secs != 0) out += " " + formatTime(p->secs);
                return out;
            }
        }
        return *s;
    }
    if (auto n = std::get_if<long long>(&v)) {
        // A Boolean field reads as "True" or "False" for any whole number, zero being false.
        if (t == FieldType::Boolean) return *n ? "True" : "False";
        return std::to_string(*n);
    }
    if (auto x = std::get_if<double>(&v)) return formatFloat(*x);
    if (auto d = std::get_if<Date>(&v)) return d->toItalian();
    return {};
}

double toFloat(const Value &v, const FieldDef &f) {
    if (auto n = std::get_if<long long>(&v)) return static_cast<double>(*n);
    if (auto x = std::get_if<double>(&v)) return *x;
    if (auto d = std::get_if<Date>(&v)) return d->dayNumber();
    if (auto s = std::get_if<std::string>(&v)) {
        // Time text becomes a fraction of a day ("06:00:00" gives 0.25) and date-time text becomes
        // its day number plus that fraction. Unreadable text of either type reaches the error
        // below.
        if (f.type == FieldType::Time) {
            if (auto secs = parseTime(*s)) return *secs / 86400.0;
        } else if (f.type == FieldType::DateTime) {
            if (auto p = parseDateTime(*s)) return p->date.dayNumber() + p->secs / 86400.0;
        } else if (auto x = parseNumber(*s)) {
            return *x;
        } else {
            badNumber(f, *s);
        }
        badValue(f, *s);
    }
    // The empty value reads as 0.
    return 0;
}

long long toInteger(const Value &v, const FieldDef &f) {
    if (auto n = std::get_if<long long>(&v)) return *n;
    if (auto s = std::get_if<std::string>(&v)) {
        // Time and date-time texts are floored, so a time of day gives 0 and a date-time gives its
        // day number.
        if (f.type == FieldType::Time || f.type == FieldType::DateTime)
            return static_cast<long long>(std::floor(toFloat(v, f)));
        // Whole-number text is tried before a general number, which is then rounded to the nearest
        // integer.
        if (auto n = parseInteger(trim(*s))) return *n;
        if (auto x = parseNumber(*s)) return std::llround(*x);
        badNumber(f, *s);
    }
    return std::llround(toFloat(v, f));
}

Date toDate(const Value &v, const FieldDef &f) {
    if (auto d = std::get_if<Date>(&v)) return *d;
    if (auto s = std::get_if<std::string>(&v)) {
        if (auto p = parseDateTime(*s)) return p->date;
        badValue(f, *s);
    }
    // The empty value gives an empty Date rather than day 0.
    if (std::holds_alternative<std::monostate>(v)) return Date();
    // Numbers are floored, so the time of day is dropped.
    return Date::fromDayNumber(static_cast<int>(std::floor(toFloat(v, f))));
}

bool toBoolean(const Value &v, const FieldDef &f) {
    if (auto s = std::get_if<std::string>(&v)) {
        if (auto b = parseBoolean(*s)) return *b;
        badValue(f, *s);
    }
    // A Date is true when it is not empty. Numbers are true when nonzero, and the empty value is
    // false through toFloat's 0.
    if (auto d = std::get_if<Date>(&v)) return !d->isEmpty();
    return toFloat(v, f) != 0;
}

size_t utf8Length(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool sameValue(const Value &a, const Value &b) {
    auto num = [](const Value &v) -> std::optional<double> {
        if (auto n = std::get_if<long long>(&v)) return static_cast<double>(*n);
        if (auto x = std::get_if<double>(&v)) return *x;
        return std::nullopt;
    };
    auto x = num(a), y = num(b);
    // Whole and floating numbers compare by value, so 3 and 3.0 are the same. Any other pair must
    // be the same alternative, so the text "3" differs from 3.
    if (x && y) return *x == *y;
    return a == b;
}

} // namespace bpx::tables::detail
