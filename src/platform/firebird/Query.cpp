// Statements: named parameters bound by converting each value to the type the engine expects (Italian
// number and date texts are read as an Italian user writes them), rows fetched into memory as the
// engine's messages, and fields decoded on demand as text, integer, float or date.
#include "platform/firebird/FirebirdInternal.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace bpx::firebird {

using detail::Status;
using Firebird::FbException;

namespace {

constexpr unsigned kUtf8 = 4;     // character set numbers of the engine
constexpr unsigned kOctets = 1;
constexpr unsigned kMaxVarchar = 32765;

// ---- decimal texts ----

// The shortest decimal text that reads back as the same double, without exponent ("0.285").
std::string shortestDecimal(double v) {
    // The buffer is larger than any fixed-notation double can need, and to_chars without a
    // precision gives the shortest text that reads back exactly, so 0.285 comes out as "0.285" and
    // not as its full binary expansion.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// "-12.345" scaled by 10^digits and rounded half away from zero (as amounts are rounded); nullopt when
// the text is not a plain decimal or the result does not fit.
std::optional<long long> scaledFromDecimal(const std::string &text, int digits) {
    // A single leading sign is allowed. The digits themselves are scaled as a positive number and
    // the sign is applied at the end, so rounding on the magnitude is what makes halves go away
    // from zero.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string whole, fraction;
    bool dot = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            // A second dot makes the text invalid. Any other character, such as a comma, an
            // exponent or a blank, also returns nullopt, so callers must hand over a text already
            // in this plain form.
            if (dot) return std::nullopt;
            dot = true;
        } else if (c >= '0' && c <= '9') {
            (dot ? fraction : whole) += c;
        } else {
            return std::nullopt;
        }
    }
    // Rejects a bare sign or a lone "."; "5." and ".5" are both accepted.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // A negative digit count keeps no fraction digits at all. The kept text is the whole part
    // followed by exactly d fraction digits, padded with zeros: "12.3" with 2 digits becomes
    // "1230".
    const size_t d = static_cast<size_t>(std::max(digits, 0));
    std::string kept = whole + fraction.substr(0, std::min(fraction.size(), d));
    if (fraction.size() < d) kept.append(d - fraction.size(), '0');
    // Only the first dropped digit decides. "-12.345" with 2 digits keeps "1234"; the dropped '5'
    // rounds up to 1235, returned as -1235.
    const bool roundUp = fraction.size() > d && fraction[d] >= '5';
    long long v = 0;
    for (char c : kept) {
        const int digit = c - '0';
        // Checked before each multiply-and-add so the value never passes LLONG_MAX; a text with
        // too many digits gives nullopt instead of wrapping.
        if (v > (LLONG_MAX - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    if (roundUp) {
        // Rounding up LLONG_MAX would overflow, so that case is refused too.
        if (v == LLONG_MAX) return std::nullopt;
        ++v;
    }
    return negative ? -v : v;
}

// "1250" with scale -2 -> "12,5": exact, without passing through a double.
std::string scaledToText(long long value, int scale) {
    // A zero or positive scale means the stored integer counts units of 10^scale: 12 with scale 2
    // gives "1200", while 0 stays "0".
    if (scale >= 0) {
        std::string s = std::to_string(value);
        if (value != 0) s.append(static_cast<size_t>(scale), '0');
        return s;
    }
    const bool negative = value < 0;
    // Negating through unsigned arithmetic keeps LLONG_MIN representable.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    std::string digits = std::to_string(magnitude);
    const size_t d = static_cast<size_t>(-scale);
    // The digits are padded so at least one digit stays before the comma: 5 with scale -2 gives
    // "005", that is whole "0" and fraction "05", printed "0,05".
    if (digits.size() <= d) digits.insert(0, d - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - d), fraction = digits.substr(digits.size() - d);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Trailing fraction zeros are dropped ("12,50" becomes "12,5"), and a fraction that becomes
    // empty drops the comma as well. The comma is the decimal separator, as Italian texts write
    // it.
    std::string out = (negative && magnitude != 0 ? "-" : "") + whole;
    if (!fraction.empty()) out += "," + fraction;
    return out;
}

// Gives 1 for n <= 0 and has no overflow check, so callers pass only scales of a few digits.
long long pow10(int n) {
    long long p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// ---- dates and times in the engine's form ----

std::string twoDigits(unsigned v) {
    // Only the last two decimal digits of v are printed, with a leading zero: 7 gives "07".
    return std::string(1, static_cast<char>('0' + v / 10 % 10)) + static_cast<char>('0' + v % 10);
}

std::string timeText(ISC_TIME t) {
    // ISC_TIME counts fractions of a second, so fractions are dropped here. For example 45296
    // seconds prints as "12:34:56".
    const unsigned seconds = t / ISC_TIME_SECONDS_PRECISION;
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

// The engine's day numbers and Date's day numbers differ by the fixed offset kIscDateOffset;
// iscFromDate below is the exact inverse.
Date dateFromIsc(ISC_DATE d) { return Date::fromDayNumber(d - detail::kIscDateOffset); }
ISC_DATE iscFromDate(const Date &d) { return d.dayNumber() + detail::kIscDateOffset; }

std::optional<Date> parseAnyDate(const std::string &text) {
    // The Italian form is tried first, then ISO, so a text readable both ways takes the Italian
    // meaning.
    if (auto d = Date::parseItalian(text)) return d;
    return Date::parseIso(text);
}

// "dd/MM/yyyy", optionally followed by "hh:mm" or "hh:mm:ss" (also with dots).
std::optional<ISC_TIMESTAMP> parseTimestamp(const std::string &text) {
    const std::string t = trim(text);
    // The date ends at the first blank or 'T', so both "dd/MM/yyyy hh:mm" and the ISO form with
    // 'T' are split here.
    const auto space = t.find_first_of(" T");
    const auto date = parseAnyDate(t.substr(0, space));
    if (!date) return std::nullopt;
    ISC_TIMESTAMP ts{iscFromDate(*date), 0};
    // A bare date gives midnight.
    if (space == std::string::npos) return ts;
    unsigned parts[3] = {0, 0, 0};
    int count = 0;
    std::string rest = trim(t.substr(space + 1));
    size_t i = 0;
    // At most three groups of one or two digits, each followed by ':' or '.', or by the end:
    // "8.30" gives hours 8, minutes 30 and seconds 0.
    while (i < rest.size() && count < 3) {
        size_t j = i;
        while (j < rest.size() && std::isdigit(static_cast<unsigned char>(rest[j]))) ++j;
        // An empty group or one with three or more digits makes the whole text invalid.
        if (j == i || j - i > 2) return std::nullopt;
        parts[count++] = static_cast<unsigned>(std::stoi(rest.substr(i, j - i)));
        if (j < rest.size() && rest[j] != ':' && rest[j] != '.') return std::nullopt;
        i = j + 1;
    }
    // Hours and minutes are required and each part is range-checked. The time is stored in the
    // engine's sub-second units: 8:30 becomes (8*60+30)*60 multiplied by
    // ISC_TIME_SECONDS_PRECISION.
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    ts.timestamp_time = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * ISC_TIME_SECONDS_PRECISION;
    return ts;
}

// ---- parameters ----

struct Encoded {
    // Set for NULL; the other fields are then unused and run keeps the engine's own type for the
    // position.
    bool isNull = false;
    // The type, scale and length that run writes into the input metadata for this position,
    // replacing what the engine described.
    unsigned type = 0;
    int scale = 0;
    unsigned length = 0;
    // A text value is sent in the UTF8 character set.
    bool text = false;
    // A blob value is only its text here. run writes the text to a new blob in the transaction and
    // stores the blob id in the message.
    bool blob = false;
    // The value's bytes exactly as they are copied into the message buffer at the field's offset.
    std::vector<unsigned char> bytes;
    std::string blobText;
};

// Copies the value's native bytes, so T must be the in-memory type the engine expects for this
// type code.
template <typename T> Encoded fixed(unsigned type, T value, int scale = 0) {
    Encoded e;
    e.type = type;
    e.scale = scale;
    e.length = sizeof(T);
    e.bytes.resize(sizeof(T));
    std::memcpy(e.bytes.data(), &value, sizeof(T));
    return e;
}

// An empty Encoded with only the null flag set; run marks the position NULL and copies no bytes.
Encoded nullValue() {
    Encoded e;
    e.isNull = true;
    return e;
}

// Text used only in error messages; strings are quoted so blanks in them stay visible.
std::string describe(const ParamValue &v) {
    if (auto s = std::get_if<std::string>(&v)) return "'" + *s + "'";
    if (auto i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto f = std::get_if<double>(&v)) return formatFloat(*f);
    if (auto d = std::get_if<Date>(&v)) return d->toItalian();
    return "NULL";
}

// The text a value takes when the target column is text or blob. Numbers go through to_string or
// formatFloat, dates become Italian dates, and NULL gives an empty text.
std::string asText(const ParamValue &v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto f = std::get_if<double>(&v)) return formatFloat(*f);
    if (auto d = std::get_if<Date>(&v)) return d->toItalian();
    return {};
}

Encoded textValue(const std::string &s, const std::string &name) {
    // The limit is in bytes of the UTF-8 text, not characters; a longer text throws instead of
    // being cut.
    if (s.size() > kMaxVarchar)
        throw ConversionError("Testo troppo lungo per il parametro " + name + " (" + std::to_string(s.size()) + " byte)");
    Encoded e;
    e.type = SQL_VARYING;
    e.text = true;
    // A VARCHAR message is a two-byte length followed by the bytes. The declared length never
    // falls below 1, even for an empty text.
    e.length = static_cast<unsigned>(std::max<size_t>(s.size(), 1));
    const auto n = static_cast<unsigned short>(s.size());
    e.bytes.resize(sizeof n + s.size());
    std::memcpy(e.bytes.data(), &n, sizeof n);
    std::memcpy(e.bytes.data() + sizeof n, s.data(), s.size());
    return e;
}

Encoded dateValue(const Date &d) { return d.isEmpty() ? nullValue() : fixed<ISC_DATE>(SQL_TYPE_DATE, iscFromDate(d)); }

// Turns a bound value into what the engine expects at that position. Numbers and dates given as text are
// read the Italian way; an empty text is NULL where a number or a date is expected.
Encoded encodeParam(const ParamValue &v, unsigned target, int targetScale, const std::string &name) {
    // A NULL value is NULL whatever the target, so the branches below never see monostate.
    if (std::holds_alternative<std::monostate>(v)) return nullValue();
    const auto *str = std::get_if<std::string>(&v);
    const auto *integer = std::get_if<long long>(&v);
    const auto *real = std::get_if<double>(&v);
    const auto *date = std::get_if<Date>(&v);
    // Built only when a conversion fails, so readNumberText's reason is worked out only for texts
    // that are actually refused.
    auto invalid = [&]() -> ConversionError {
        std::string why;
        // A text that looks like a number says why it was refused.
        if (str)
            if (std::string reason = readNumberText(*str).reason; !reason.empty()) why = " (" + reason + ")";
        return ConversionError("Valore non valido per il parametro " + name + ": " + describe(v) + why);
    };
    // A text of only blanks counts as empty, so it becomes NULL for number and date targets.
    const bool blankText = str && trim(*str).empty();

    switch (target) {
    case SQL_TEXT:
    case SQL_VARYING:
        // Every kind of value becomes text for a text column, using asText.
        return textValue(asText(v), name);
    case SQL_BLOB: {
        Encoded e;
        e.type = SQL_BLOB;
        e.length = sizeof(ISC_QUAD);
        e.blob = true;
        e.blobText = asText(v);
        return e;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // Every integer target is sent as a 64-bit integer. A bound integer goes at scale 0, while
        // a double or text is scaled here to the column's scale.
        if (integer) return fixed<ISC_INT64>(SQL_INT64, *integer);
        if (blankText) return nullValue();
        std::optional<std::string> decimal;
        // A NaN or infinite double gives no decimal and is refused.
        if (real && std::isfinite(*real)) decimal = shortestDecimal(*real);
        if (str) {
            NumberText n = readNumberText(*str);
            if (n.ok) decimal = n.decimal;
        }
        if (!decimal) throw invalid();
        // The column scale is negative for decimals, so -targetScale is the number of kept
        // fraction digits. A double 12.345 into a scale -2 column becomes the text "12.345", then
        // 1235, sent with scale -2.
        const auto scaled = scaledFromDecimal(*decimal, -targetScale);
        if (!scaled) throw invalid();
        return fixed<ISC_INT64>(SQL_INT64, *scaled, targetScale);
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        // An integer is sent as an integer even for a floating column, so large values reach the
        // engine without passing through a double.
        if (integer) return fixed<ISC_INT64>(SQL_INT64, *integer);
        if (real) return fixed<double>(SQL_DOUBLE, *real);
        if (blankText) return nullValue();
        if (str)
            if (auto parsed = parseNumber(*str)) return fixed<double>(SQL_DOUBLE, *parsed);
        throw invalid();
    }
    case SQL_TYPE_DATE:
        if (date) return dateValue(*date);
        if (blankText) return nullValue();
        if (str) {
            // The time part of a parsed timestamp is dropped for a DATE column.
            if (auto ts = parseTimestamp(*str)) return fixed<ISC_DATE>(SQL_TYPE_DATE, ts->timestamp_date);
            return textValue(*str, name);   // the engine's own words: 'TODAY', '2024-01-31'
        }
        throw invalid();
    case SQL_TIMESTAMP:
        // An empty Date is NULL; otherwise the timestamp is the date at midnight.
        if (date) return date->isEmpty() ? nullValue() : fixed<ISC_TIMESTAMP>(SQL_TIMESTAMP, ISC_TIMESTAMP{iscFromDate(*date), 0});
        if (blankText) return nullValue();
        if (str) {
            if (auto ts = parseTimestamp(*str)) return fixed<ISC_TIMESTAMP>(SQL_TIMESTAMP, *ts);
            // A text that is not a recognised date is passed on as text for the engine to
            // interpret.
            return textValue(*str, name);
        }
        throw invalid();
    case SQL_TYPE_TIME:
        if (blankText) return nullValue();
        // Times are never parsed here: any non-blank text is sent as text.
        if (str) return textValue(*str, name);
        throw invalid();
    case SQL_BOOLEAN:
        // Any nonzero number is true.
        if (integer) return fixed<FB_BOOLEAN>(SQL_BOOLEAN, *integer != 0 ? FB_TRUE : FB_FALSE);
        if (real) return fixed<FB_BOOLEAN>(SQL_BOOLEAN, *real != 0 ? FB_TRUE : FB_FALSE);
        if (blankText) return nullValue();
        if (str) return textValue(*str, name);
        throw invalid();
    default:
        // For other column types, each kind of value is sent in its own natural type. Only a Date
        // can reach the last line, because NULL was handled at the top.
        if (str) return textValue(*str, name);
        if (integer) return fixed<ISC_INT64>(SQL_INT64, *integer);
        if (real) return fixed<double>(SQL_DOUBLE, *real);
        return dateValue(*date);
    }
}

// Owns the metadata built for one execution and releases it when run ends, whether normally or by
// an exception. Copying is deleted so the release happens exactly once.
struct InputMessage {
    Firebird::IMessageMetadata *meta = nullptr;
    std::vector<unsigned char> buffer;
    InputMessage() = default;
    InputMessage(const InputMessage &) = delete;
    InputMessage &operator=(const InputMessage &) = delete;
    ~InputMessage() {
        if (meta) meta->release();
    }
};

ISC_QUAD writeBlob(Firebird::IAttachment *attachment, Firebird::ITransaction *tr, const std::string &text) {
    Status st;
    ISC_QUAD id{};
    // Errors in these calls surface as exceptions.
    Firebird::IBlob *blob = attachment->createBlob(&st, tr, &id, 0, nullptr);
    try {
        constexpr size_t chunk = 32768;
        // The text is written in segments of at most 32 KiB each; an empty text creates an empty
        // blob.
        for (size_t pos = 0; pos < text.size(); pos += chunk) {
            const size_t n = std::min(chunk, text.size() - pos);
            blob->putSegment(&st, static_cast<unsigned>(n), text.data() + pos);
        }
        blob->close(&st);   // releases the blob on success
    } catch (...) {
        // On failure the interface is released without closing, and the exception goes on to the
        // caller.
        blob->release();
        throw;
    }
    return id;
}

std::string readBlob(Firebird::IAttachment *attachment, Firebird::ITransaction *tr, ISC_QUAD id) {
    Status st;
    Firebird::IBlob *blob = attachment->openBlob(&st, tr, &id, 0, nullptr);
    std::string text;
    try {
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            // RESULT_SEGMENT means the buffer held only part of a segment, so the loop goes on.
            // Any other result, such as the end of data, stops reading.
            const int r = blob->getSegment(&st, sizeof buf, buf, &got);
            if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT) break;
            text.append(buf, got);
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return text;
}

std::vector<std::string> splitLines(const std::string &statement) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        // Splits on '\n' and drops a trailing '\r', so CRLF texts give the same lines. A final
        // newline leaves a last empty line, and an empty statement gives one empty line.
        size_t end = statement.find('\n', start);
        std::string line = statement.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

} // namespace

// ---- Query::Impl ----

std::string Query::Impl::text() const {
    // Lines are joined with '\n', which is the text that gets parsed and prepared.
    std::string t;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) t += '\n';
        t += lines[i];
    }
    return t;
}

std::string Query::Impl::firstLine() const {
    for (const auto &line : lines) {
        // The first non-blank line, trimmed; context() puts it in error messages to point out
        // which statement failed.
        std::string t = trim(line);
        if (!t.empty()) return t;
    }
    return {};
}

std::string Query::Impl::context() const { return "Istruzione: " + firstLine(); }

void Query::Impl::ensureParsed() {
    // sql() hands out the lines for direct editing, so the joined text is compared on every call
    // rather than trusting a change flag.
    std::string t = text();
    if (parsedOnce && t == parsedText) return;
    parsedOnce = true;
    parsed = parseNamedParameters(t);
    parsedText = std::move(t);
    // Values of names that are still in the statement are kept.
    std::erase_if(values, [&](const auto &entry) {
        return std::find(parsed.parameters.begin(), parsed.parameters.end(), entry.first) == parsed.parameters.end();
    });
}

ParamValue &Query::Impl::valueFor(const std::string &name) {
    ensureParsed();
    // Names match after trimming, upper-casing and dropping one leading colon, so " :id" and "ID"
    // are the same parameter.
    std::string key = upper(trim(name));
    if (!key.empty() && key[0] == ':') key.erase(0, 1);
    if (std::find(parsed.parameters.begin(), parsed.parameters.end(), key) == parsed.parameters.end())
        throw DatabaseError("Parametro " + name + " non presente nell'istruzione\n" + context());
    // The values are a small list searched in order. A name bound for the first time starts as
    // NULL and is then assigned by the caller.
    for (auto &entry : values)
        if (entry.first == key) return entry.second;
    values.emplace_back(key, ParamValue{});
    return values.back().second;
}

void Query::Impl::releaseStatement() {
    // Clearing preparedText and the field list makes the next prepare start over. The metadata
    // pointers are set to null so they are never released twice.
    if (inputMeta) inputMeta->release();
    if (outputMeta) outputMeta->release();
    inputMeta = outputMeta = nullptr;
    detail::closeOrRelease(statement, [](auto *s, auto *st) { s->free(st); });
    preparedText.clear();
    fields.clear();
    messageLength = 0;
}

void Query::Impl::closeCursor() {
    detail::closeOrRelease(cursor, [](auto *c, auto *st) { c->close(st); });
}

// fetchedAll is set so next() and recordCount() fetch nothing from a closed query.
void Query::Impl::closeRows() {
    closeCursor();
    rows.clear();
    current = 0;
    open = false;
    fetchedAll = true;
}

void Query::Impl::requireOpen() const {
    if (!open) throw DatabaseError("Query non aperta\n" + context());
}

void Query::Impl::prepare(Firebird::ITransaction *tr) {
    ensureParsed();
    // The prepared statement is reused while the text is unchanged; otherwise the old one is freed
    // first.
    if (statement && preparedText == parsedText) return;
    releaseStatement();
    if (trim(parsed.sql).empty()) throw DatabaseError("Istruzione vuota");
    auto *attachment = database->impl()->requireAttachment(context());
    Status st;
    try {
        // Prepared in dialect 3 with the metadata fetched at once, since the field layout and
        // parameter types are read straight away.
        statement = attachment->prepare(&st, tr, 0, parsed.sql.c_str(), SQL_DIALECT_V6,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        statementType = statement->getType(&st);
        inputMeta = statement->getInputMetadata(&st);
        outputMeta = statement->getOutputMetadata(&st);
        const unsigned count = outputMeta->getCount(&st);
        fields.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Field &f = fields[i];
            const char *alias = outputMeta->getAlias(&st, i);
            f.name = alias && *alias ? alias : outputMeta->getField(&st, i);
            // The low bit of a type only marks the column nullable, so it is cleared to give a
            // type that matches the SQL_ constants.
            f.type = outputMeta->getType(&st, i) & ~1u;
            f.subType = outputMeta->getSubType(&st, i);
            f.scale = outputMeta->getScale(&st, i);
            f.length = outputMeta->getLength(&st, i);
            f.charSet = outputMeta->getCharSet(&st, i);
            // Offsets into the engine's output message. Row data is a copy of that message, and
            // cells are read at these offsets.
            f.offset = outputMeta->getOffset(&st, i);
            f.nullOffset = outputMeta->getNullOffset(&st, i);
        }
        messageLength = outputMeta->getMessageLength(&st);
        // The engine's count of markers must equal the names found by parseNamedParameters;
        // otherwise values could bind to the wrong positions.
        if (inputMeta->getCount(&st) != parsed.parameters.size()) {
            releaseStatement();
            throw DatabaseError("Parametri dell'istruzione non riconosciuti\n" + context());
        }
    } catch (const FbException &e) {
        releaseStatement();
        detail::raise(e, context());
    }
    // Set only after everything above succeeded, so a failed prepare is retried on the next run.
    preparedText = parsedText;
}

Firebird::ITransaction *Query::Impl::startedTransaction() {
    if (!database || !transaction) throw DatabaseError("Query senza database o transazione\n" + context());
    if (&transaction->database() != database)
        throw DatabaseError("La transazione appartiene a un altro database\n" + context());
    database->impl()->requireAttachment(context());
    // The transaction is started on first use, so a query can run without an explicit start.
    if (!transaction->active()) transaction->start();
    return transaction->impl()->handle;
}

void Query::Impl::readBlobs(Row &row, Firebird::ITransaction *tr) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field &f = fields[i];
        if (f.type != SQL_BLOB) continue;
        short nullFlag;
        // A nonzero null flag means NULL, and no blob is read for it.
        std::memcpy(&nullFlag, row.data.data() + f.nullOffset, sizeof nullFlag);
        if (nullFlag) continue;
        // The blob list is allocated only when some blob is non-NULL, with one slot per field;
        // cellOf treats an empty list as having no blob texts.
        if (row.blobs.empty()) row.blobs.resize(fields.size());
        ISC_QUAD id;
        std::memcpy(&id, row.data.data() + f.offset, sizeof id);
        // Blob contents are read into the row at fetch time, so cells can later be decoded from
        // memory alone.
        row.blobs[i] = readBlob(database->impl()->attachment, tr, id);
    }
}

bool Query::Impl::fetchRow() {
    // With no cursor left there is nothing more to fetch.
    if (!cursor) {
        fetchedAll = true;
        return false;
    }
    Row row;
    row.data.resize(messageLength);
    Status st;
    try {
        // Any result other than RESULT_OK, and any failure, ends fetching: the cursor is closed
        // and fetchedAll is set, so later calls return false at once.
        if (cursor->fetchNext(&st, row.data.data()) == Firebird::IStatus::RESULT_OK) {
            readBlobs(row, transaction->impl()->handle);
            rows.push_back(std::move(row));
            return true;
        }
    } catch (const FbException &e) {
        closeCursor();
        fetchedAll = true;
        detail::raise(e, context());
    }
    closeCursor();
    fetchedAll = true;
    return false;
}

void Query::Impl::run(bool wantRows) {
    // Rows and the count from a previous run are discarded first, even if this run fails.
    closeRows();
    affected = 0;

    Firebird::ITransaction *tr = startedTransaction();
    prepare(tr);
    // Only SELECT statements open a cursor. Other statements with output fields, such as procedure
    // calls, return a single row through execute.
    const bool returnsRows = statementType == isc_info_sql_stmt_select || statementType == isc_info_sql_stmt_select_for_upd;
    if (wantRows && fields.empty()) throw DatabaseError("L'istruzione non restituisce righe\n" + context());

    auto *attachment = database->impl()->attachment;
    InputMessage input;
    Status st;
    try {
        const size_t count = parsed.parameters.size();
        if (count > 0) {
            // All values are converted before any metadata is built or any blob is written, so a
            // ConversionError leaves nothing behind in the database.
            std::vector<Encoded> encoded(count);
            for (unsigned i = 0; i < count; ++i) {
                const std::string &name = parsed.parameters[i];
                ParamValue value;
                // A name that was never bound keeps monostate and so goes as NULL.
                for (const auto &entry : values)
                    if (entry.first == name) value = entry.second;
                encoded[i] = encodeParam(value, inputMeta->getType(&st, i) & ~1u, inputMeta->getScale(&st, i),
                                         name.empty() ? "?" : name);
            }
            Firebird::IMetadataBuilder *builder = inputMeta->getBuilder(&st);
            try {
                for (unsigned i = 0; i < count; ++i) {
                    const Encoded &e = encoded[i];
                    if (e.isNull || e.blob) {
                        // NULL and blob positions keep the engine's own type. The nullable bit is
                        // set on every position so the null flag in the message is honoured.
                        builder->setType(&st, i, inputMeta->getType(&st, i) | 1u);
                        continue;
                    }
                    builder->setType(&st, i, e.type | 1u);
                    builder->setLength(&st, i, e.length);
                    builder->setScale(&st, i, e.scale);
                    // Only text values get a character set, so the engine reads their bytes as
                    // UTF-8.
                    if (e.text) builder->setCharSet(&st, i, kUtf8);
                }
                input.meta = builder->getMetadata(&st);
            } catch (...) {
                builder->release();
                throw;
            }
            builder->release();
            // The message is sized for the overriding metadata and zero-filled before the values
            // are copied in.
            input.buffer.assign(input.meta->getMessageLength(&st), 0);
            for (unsigned i = 0; i < count; ++i) {
                const Encoded &e = encoded[i];
                unsigned char *base = input.buffer.data();
                // -1 marks NULL and 0 marks a value. A NULL position needs nothing more.
                const short nullFlag = e.isNull ? -1 : 0;
                std::memcpy(base + input.meta->getNullOffset(&st, i), &nullFlag, sizeof nullFlag);
                if (e.isNull) continue;
                if (e.blob) {
                    // The blob is created in the same transaction, and its id takes the blob's
                    // place in the message.
                    const ISC_QUAD id = writeBlob(attachment, tr, e.blobText);
                    std::memcpy(base + input.meta->getOffset(&st, i), &id, sizeof id);
                } else {
                    std::memcpy(base + input.meta->getOffset(&st, i), e.bytes.data(), e.bytes.size());
                }
            }
        }
        // With no parameters, neither metadata nor a buffer is passed.
        void *inBuffer = input.meta ? input.buffer.data() : nullptr;
        if (returnsRows) {
            cursor = statement->openCursor(&st, tr, input.meta, inBuffer, outputMeta, 0);
            fetchedAll = false;
            open = true;
        } else {
            Row row;
            row.data.resize(messageLength);
            // The output message is passed only when the statement has fields, and the single
            // result row is then kept like a fetched row.
            statement->execute(&st, tr, input.meta, inBuffer, fields.empty() ? nullptr : outputMeta,
                               fields.empty() ? nullptr : row.data.data());
            affected = static_cast<int>(statement->getAffectedRecords(&st));
            if (!fields.empty()) {
                readBlobs(row, tr);
                rows.push_back(std::move(row));
                open = true;
            }
        }
    } catch (const FbException &e) {
        closeCursor();
        open = false;
        detail::raise(e, context());
    } catch (const ConversionError &e) {
        // A conversion error gets the statement's first line appended, as the engine's errors do
        // through detail::raise.
        throw ConversionError(std::string(e.what()) + "\n" + context());
    }
    // The first row is fetched at once, so eof() is true right after opening an empty result.
    if (returnsRows) fetchRow();
}

const Query::Impl::Field &Query::Impl::field(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= fields.size())
        throw DatabaseError("Campo numero " + std::to_string(index) + " inesistente\n" + context());
    return fields[static_cast<size_t>(index)];
}

const Query::Impl::Row *Query::Impl::currentRow() const {
    requireOpen();
    // Past the last buffered row there is no current row, and cells then read as NULL.
    return current < rows.size() ? &rows[current] : nullptr;
}

// ---- Query ----

Query::Query(Database &db, Transaction &tr) : d(std::make_unique<Impl>()) {
    d->database = &db;
    d->transaction = &tr;
    // The implementation is registered with both the database and the transaction, and the
    // destructor removes it again.
    db.impl()->queries.insert(d.get());
    tr.impl()->queries.insert(d.get());
}

Query::~Query() {
    close();
    d->releaseStatement();
    // Unregistering happens only while the pointers are still set.
    if (d->database) d->database->impl()->queries.erase(d.get());
    if (d->transaction) d->transaction->impl()->queries.erase(d.get());
}

// The lines can be edited directly. That does not close the query, but the next bind or run parses
// the text again.
std::vector<std::string> &Query::sql() { return d->lines; }

void Query::setSql(const std::string &statement) {
    close();
    // Closing first drops rows that belonged to the old text.
    d->lines = splitLines(statement);
}

void Query::addLine(const std::string &line) {
    close();
    d->lines.push_back(line);
}

void Query::clearSql() {
    close();
    d->lines.clear();
}

// valueFor throws when the name is not in the current statement, so text must be set before
// parameters are bound.
void Query::setParam(const std::string &name, const std::string &value) { d->valueFor(name) = value; }
void Query::setParam(const std::string &name, long long value) { d->valueFor(name) = value; }
void Query::setParam(const std::string &name, double value) { d->valueFor(name) = value; }
void Query::setParam(const std::string &name, const Date &value) { d->valueFor(name) = value; }
void Query::setParamNull(const std::string &name) { d->valueFor(name) = std::monostate{}; }

// open requires a statement with output fields; execSql also runs a SELECT, opening its cursor.
void Query::open() { d->run(true); }
void Query::execSql() { d->run(false); }

void Query::close() { d->closeRows(); }

bool Query::isOpen() const { return d->open; }
// A closed query, or a position past the last row, counts as end of data.
bool Query::eof() const { return !d->open || d->current >= d->rows.size(); }

void Query::next() {
    d->requireOpen();
    if (d->current >= d->rows.size()) return;
    ++d->current;
    // Rows are fetched one at a time as the cursor reaches the end of those already read. Stepping
    // past the last row leaves current equal to the row count, which is eof.
    if (d->current == d->rows.size() && !d->fetchedAll) d->fetchRow();
}

void Query::first() {
    d->requireOpen();
    // All fetched rows stay in memory, so rewinding needs no new fetch.
    d->current = 0;
}

long long Query::recordCount() {
    d->requireOpen();
    while (!d->fetchedAll) d->fetchRow();
    return static_cast<long long>(d->rows.size());
}

int Query::fieldCount() const { return static_cast<int>(d->fields.size()); }

QueryField Query::field(int index) const {
    // Called only for its bounds check, which throws for a bad index.
    d->field(index);
    return QueryField(this, index);
}

int Query::fieldIndex(const std::string &name) const {
    const std::string key = trim(name);
    for (size_t i = 0; i < d->fields.size(); ++i)
        if (equalsIgnoringCase(d->fields[i].name, key)) return static_cast<int>(i);
    return -1;
}

QueryField Query::fieldByName(const std::string &name) const {
    const int index = fieldIndex(name);
    if (index < 0) throw DatabaseError("Campo " + name + " non presente nella query\n" + d->context());
    return QueryField(this, index);
}

int Query::rowsAffected() const { return d->affected; }

// ---- QueryField ----

namespace {

struct Cell {
    // data is null both for a NULL value and when there is no current row, so every accessor
    // treats the two alike.
    const Query::Impl::Field *field = nullptr;
    const unsigned char *data = nullptr;   // null for NULL (or no current row)
    const std::string *blob = nullptr;
};

template <typename T> T load(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

ConversionError badField(const Cell &c, const std::string &what, const std::string &value) {
    return ConversionError("Il campo " + c.field->name + " non contiene " + what + ": '" + value + "'");
}

bool isScaledInteger(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }

long long rawInteger(const Cell &c) {
    switch (c.field->type) {
    case SQL_SHORT: return load<short>(c.data);
    case SQL_LONG: return load<ISC_LONG>(c.data);
    // Only SQL_SHORT and SQL_LONG have their own width, so any other type reaching this function
    // is read as 64-bit.
    default: return load<ISC_INT64>(c.data);
    }
}

std::string cellText(const Cell &c) {
    const auto *f = c.field;
    switch (f->type) {
    case SQL_TEXT: {
        std::string s(reinterpret_cast<const char *>(c.data), f->length);
        // CHAR values are padded with blanks to the full length. Binary OCTETS values keep those
        // trailing bytes.
        if (f->charSet != kOctets)
            while (!s.empty() && s.back() == ' ') s.pop_back();   // CHAR pads with blanks
        return s;
    }
    case SQL_VARYING: {
        // A two-byte length prefix comes before the bytes.
        const auto n = load<unsigned short>(c.data);
        return std::string(reinterpret_cast<const char *>(c.data) + 2, n);
    }
    // A blob without read text gives an empty string.
    case SQL_BLOB: return c.blob ? *c.blob : std::string();
    default: return {};
    }
}

} // namespace

static Cell cellOf(int index, const Query::Impl &impl) {
    Cell c;
    c.field = &impl.field(index);
    const auto *row = impl.currentRow();
    if (!row) return c;
    // A nonzero null flag leaves data null, so the cell reads as NULL.
    if (load<short>(row->data.data() + c.field->nullOffset) != 0) return c;
    c.data = row->data.data() + c.field->offset;
    // Blob texts sit at the same index as the field, and the list is empty when the row has no
    // non-NULL blob.
    if (!row->blobs.empty()) c.blob = &row->blobs[static_cast<size_t>(index)];
    return c;
}

std::string QueryField::name() const { return m_query->d->field(m_index).name; }

bool QueryField::isNull() const { return cellOf(m_index, *m_query->d).data == nullptr; }

std::string QueryField::asString() const {
    const Cell c = cellOf(m_index, *m_query->d);
    if (!c.data) return {};
    const auto *f = c.field;
    switch (f->type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: return cellText(c);
    case SQL_SHORT:
    case SQL_LONG:
    // Exact decimal text with a comma: 1250 at scale -2 gives "12,5", without passing through a
    // double.
    case SQL_INT64: return scaledToText(rawInteger(c), f->scale);
    case SQL_FLOAT: {
        char buf[64];
        // The float's own shortest text is read back as a double, so 0.1f prints as 0.1 and not
        // with the extra digits a float carries when widened.
        auto r = std::to_chars(buf, buf + sizeof buf, load<float>(c.data));
        return formatFloat(std::strtod(std::string(buf, r.ptr).c_str(), nullptr));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return formatFloat(load<double>(c.data));
    case SQL_TYPE_DATE: return dateFromIsc(load<ISC_DATE>(c.data)).toItalian();
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(c.data);
        std::string s = dateFromIsc(ts.timestamp_date).toItalian();
        // A midnight time is left out, so a pure date prints without "00:00:00".
        if (ts.timestamp_time != 0) s += " " + timeText(ts.timestamp_time);
        return s;
    }
    case SQL_TYPE_TIME: return timeText(load<ISC_TIME>(c.data));
    // Printed as the English words True and False.
    case SQL_BOOLEAN: return load<FB_BOOLEAN>(c.data) ? "True" : "False";
    default: throw DatabaseError("Tipo di dato non gestito nel campo " + f->name);
    }
}

long long QueryField::asInteger() const {
    const Cell c = cellOf(m_index, *m_query->d);
    // NULL, or no current row, gives 0.
    if (!c.data) return 0;
    const auto *f = c.field;
    if (isScaledInteger(f->type)) {
        const long long v = rawInteger(c);
        // Rounds to a whole number with halves away from zero. 1250 at scale -2 gives q 12 and r
        // 50, and 2*50 >= 100 gives 13; -1250 gives q -12 and r -50, which gives -13.
        if (f->scale >= 0) return v * pow10(f->scale);
        const long long p = pow10(-f->scale);
        const long long q = v / p, r = v % p;
        if (r * 2 >= p) return q + 1;   // halves away from zero
        if (r * 2 <= -p) return q - 1;
        return q;
    }
    switch (f->type) {
    case SQL_FLOAT: return std::llround(load<float>(c.data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return std::llround(load<double>(c.data));
    // Dates give their day number, the same number asDate turns back into a date for an integer
    // field.
    case SQL_TYPE_DATE: return dateFromIsc(load<ISC_DATE>(c.data)).dayNumber();
    case SQL_TIMESTAMP: return dateFromIsc(load<ISC_TIMESTAMP>(c.data).timestamp_date).dayNumber();
    case SQL_BOOLEAN: return load<FB_BOOLEAN>(c.data) ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: {
        const std::string t = trim(cellText(c));
        if (t.empty()) return 0;
        // An integer text is read exactly, and a decimal text is rounded with llround.
        if (auto v = parseInteger(t)) return *v;
        if (auto v = parseNumber(t)) return std::llround(*v);
        throw badField(c, "un numero intero", t);
    }
    default: throw DatabaseError("Il campo " + f->name + " non si legge come numero intero");
    }
}

double QueryField::asFloat() const {
    const Cell c = cellOf(m_index, *m_query->d);
    if (!c.data) return 0;
    const auto *f = c.field;
    if (isScaledInteger(f->type)) {
        const double v = static_cast<double>(rawInteger(c));
        // Scaled integers are converted through a double, so very large values can lose their last
        // digits.
        return f->scale >= 0 ? v * static_cast<double>(pow10(f->scale)) : v / static_cast<double>(pow10(-f->scale));
    }
    switch (f->type) {
    case SQL_FLOAT: return load<float>(c.data);
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return load<double>(c.data);
    case SQL_TYPE_DATE: return dateFromIsc(load<ISC_DATE>(c.data)).dayNumber();
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(c.data);
        // The time is added as a fraction of a day: 12:00 adds 0.5.
        return dateFromIsc(ts.timestamp_date).dayNumber() +
               static_cast<double>(ts.timestamp_time) / (86400.0 * ISC_TIME_SECONDS_PRECISION);
    }
    case SQL_TYPE_TIME: return static_cast<double>(load<ISC_TIME>(c.data)) / (86400.0 * ISC_TIME_SECONDS_PRECISION);
    case SQL_BOOLEAN: return load<FB_BOOLEAN>(c.data) ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: {
        const std::string t = trim(cellText(c));
        // A blank text reads as 0, like NULL.
        if (t.empty()) return 0;
        if (auto v = parseNumber(t)) return *v;
        throw badField(c, "un numero", t);
    }
    default: throw DatabaseError("Il campo " + f->name + " non si legge come numero");
    }
}

Date QueryField::asDate() const {
    const Cell c = cellOf(m_index, *m_query->d);
    // NULL gives an empty Date.
    if (!c.data) return {};
    const auto *f = c.field;
    switch (f->type) {
    case SQL_TYPE_DATE: return dateFromIsc(load<ISC_DATE>(c.data));
    case SQL_TIMESTAMP: return dateFromIsc(load<ISC_TIMESTAMP>(c.data).timestamp_date);
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: {
        const std::string t = trim(cellText(c));
        if (t.empty()) return {};
        // Texts accept the same forms as parameters, and any time part is ignored.
        if (auto ts = parseTimestamp(t)) return dateFromIsc(ts->timestamp_date);
        throw badField(c, "una data", t);
    }
    default:
        // Only whole integers are accepted, taken as Date day numbers; a scaled integer column
        // throws.
        if (isScaledInteger(f->type) && f->scale == 0) return Date::fromDayNumber(static_cast<int>(rawInteger(c)));
        throw DatabaseError("Il campo " + f->name + " non si legge come data");
    }
}

} // namespace bpx::firebird
