// Reading layout files: the sectioned text first, then the page model (objects, layers, sums).
#include "platform/report/Layout.h"

#include "common/Cp1252.h"
#include "common/Text.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bpx::report {

namespace {

// Two bytes long, so splitAttributes steps past both bytes at once and unquote offsets by
// kQuote.size() rather than by 1.
const std::string kQuote = "\xC2\xA8";   // the character 168, in UTF-8

// True when the quote's bytes begin at position i. Near the end of s, compare sees a shorter tail
// and reports no match, so a trailing lone first byte is not taken for a quote.
bool startsWithQuote(const std::string &s, size_t i) { return s.compare(i, kQuote.size(), kQuote) == 0; }

// Counts blanks and tabs alike, one level each. ProjectText::parse uses this count directly as
// nesting depth, so a tab weighs the same as a blank.
size_t indentOf(const std::string &line) {
    size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
    return n;
}

// Accepts only a whole trimmed decimal integer. For example, "12" gives 12, while "12x", "" and
// "1.5" give the fallback, because strtol must consume every character.
int toInt(const std::string &text, int fallback = 0) {
    const std::string t = trim(text);
    if (t.empty()) return fallback;
    char *end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    return (end && *end == '\0') ? static_cast<int>(v) : fallback;
}

// Only a case-insensitive "TRUE" or exactly "1" is true. "Yes", "T" and "2" all read as false.
bool toBool(const std::string &text) {
    const std::string t = trim(text);
    return equalsIgnoringCase(t, "TRUE") || t == "1";
}

// "(a,b,c,d)" -> the numbers
std::vector<int> numberTuple(const std::string &text) {
    // Strips one pair of surrounding parentheses and passes each comma-separated piece through
    // toInt. A non-number piece therefore becomes 0 rather than being dropped. Because the loop
    // runs while start <= size, an empty text yields {0}, and a trailing comma adds a final 0:
    // "(1,2,)" gives {1,2,0}.
    std::string t = trim(text);
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
    std::vector<int> out;
    size_t start = 0;
    while (start <= t.size()) {
        size_t comma = t.find(',', start);
        if (comma == std::string::npos) comma = t.size();
        out.push_back(toInt(t.substr(start, comma - start)));
        start = comma + 1;
    }
    return out;
}

QColor colourOf(const std::string &text, QColor fallback) {
    const auto n = numberTuple(text);
    // Needs exactly three numbers. Each is masked to its low 8 bits, so 256 becomes 0 and -1
    // becomes 255, which keeps every component in QColor's 0..255 range.
    if (n.size() != 3) return fallback;
    return QColor(n[0] & 0xFF, n[1] & 0xFF, n[2] & 0xFF);
}

// where: the file and the object; line: the file's line of the value (0 when the value is absent).
Expression expressionOf(const std::string &raw, const std::string &where, int line) {
    try {
        return Expression::parse(unquote(raw));
    } catch (const ExpressionError &e) {
        throw LayoutError(where + (line > 0 ? ", riga " + std::to_string(line) : std::string()) + ": " + e.what());
    }
}

Align alignOf(const std::string &text) {
    // Code 1 is centre and 2 is right. Any other number is left, and so is any non-number, since
    // toInt gives 0.
    switch (toInt(text)) {
    case 1: return Align::Center;
    case 2: return Align::Right;
    default: return Align::Left;
    }
}

// One table line definition ([Columns], [HeaderColumns1], ...).
TableLine tableLineOf(const Section &s, const std::string &where) {
    // Entries with an empty key are the ','-prefixed value lines that the parser stores without a
    // key; each becomes one cell, in file order. Keyed entries set options for the whole line. The
    // parallel lines vector gives each entry's file line for error messages, or 0 when it is
    // shorter. Unrecognised keys and attributes are ignored.
    TableLine line;
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const auto &[key, value] = s.entries[i];
        const int at = i < s.lines.size() ? s.lines[i] : 0;
        if (key.empty()) {
            Cell cell;
            for (const auto &[k, v] : splitAttributes(value)) {
                if (equalsIgnoringCase(k, "Width")) cell.width = toInt(v);
                else if (equalsIgnoringCase(k, "Align")) cell.align = alignOf(v);
                else if (equalsIgnoringCase(k, "Text")) cell.text = expressionOf(v, where, at);
                else if (equalsIgnoringCase(k, "Font")) cell.font = parseFont(v);
                else if (equalsIgnoringCase(k, "Fit")) cell.wrap = toInt(v) != 0;
                else if (equalsIgnoringCase(k, "Separator")) cell.separator = toBool(v);
                else if (equalsIgnoringCase(k, "Space")) {
                    const auto n = numberTuple(v);
                    // Padding is set only when all four numbers are given, in left, top, right,
                    // bottom order. Any other count leaves the cell's defaults untouched.
                    if (n.size() == 4) {
                        cell.padLeft = n[0]; cell.padTop = n[1]; cell.padRight = n[2]; cell.padBottom = n[3];
                    }
                }
            }
            line.cells.push_back(std::move(cell));
        } else if (startsWithIgnoringCase(key, "Frame")) {
            // Any key beginning with Frame counts. One Show attribute that reads true frames the
            // line, and nothing later resets it to false.
            for (const auto &[k, v] : splitAttributes(value))
                if (equalsIgnoringCase(k, "Show") && toBool(v)) line.framed = true;
        } else if (equalsIgnoringCase(key, "LFont")) {
            line.font = parseFont(value);
        } else if (equalsIgnoringCase(key, "LCondition")) {
            line.condition = expressionOf(value, where, at);
        }
    }
    return line;
}

// The numbered line sections of a list: base, base1, base2, ...
std::vector<TableLine> tableLines(const Section &object, const std::string &base, const std::string &where) {
    // Keeps, in file order, the children whose name is base followed only by digits, compared
    // without case. Base alone also matches, because an empty rest passes the digit test. With
    // base "Columns", [Columns] and [Columns2] are lines and [ColumnsX] is not. "HeaderColumns"
    // does not start with "Columns", so the three bases never collect each other's sections.
    std::vector<TableLine> out;
    for (const Section &child : object.children) {
        if (!startsWithIgnoringCase(child.name, base)) continue;
        const std::string rest = child.name.substr(base.size());
        bool digits = true;
        for (char c : rest) digits = digits && isAsciiDigit(c);
        if (!digits) continue;   // "ColumnsX" and the like are settings, not lines
        out.push_back(tableLineOf(child, where + " [" + child.name + "]"));
    }
    return out;
}

} // namespace

const std::string *Section::find(const std::string &key) const {
    // Returns the first entry with that key, ignoring case, so later duplicates are shadowed. The
    // pointer stays valid only while the section's entries are not changed.
    for (const auto &[k, v] : entries)
        if (equalsIgnoringCase(k, key)) return &v;
    return nullptr;
}

int Section::lineOf(const std::string &key) const {
    // Follows the same first-match rule as find and returns that key's file line. It returns 0
    // when the key is absent, which makes expressionOf leave the line out of its message.
    for (size_t i = 0; i < entries.size() && i < lines.size(); ++i)
        if (equalsIgnoringCase(entries[i].first, key)) return lines[i];
    return 0;
}

std::string Section::value(const std::string &key, const std::string &fallback) const {
    const std::string *v = find(key);
    return v ? *v : fallback;
}

const Section *Section::child(const std::string &wanted) const {
    // Returns the first child with that name, ignoring case. Grandchildren are not searched.
    for (const Section &c : children)
        if (equalsIgnoringCase(c.name, wanted)) return &c;
    return nullptr;
}

ProjectText ProjectText::parse(const std::string &text) {
    ProjectText project;
    // The open sections by depth: stack[0] is the top-level section, stack[k] nested k levels deep.
    std::vector<Section *> stack;
    // Walks the text line by line, counting from 1 for messages. A last line without a newline is
    // still read, and a final '\n' adds no empty line: "a\n" gives one line.
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Drops the CR so that CRLF files read exactly like LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t indent = indentOf(line);
        const std::string body = line.substr(indent);
        // Blank lines, lone braces and ';' comments are skipped, so braces carry no structure and
        // nesting comes only from indentation.
        if (body.empty() || body == "{" || body == "}" || body[0] == ';') continue;
        if (body[0] == '[') {
            const size_t close = body.find(']');
            if (close == std::string::npos)
                throw LayoutError("Riga " + std::to_string(lineNumber) + ": manca \"]\" nel nome della sezione");
            Section s;
            // Any text after ']' on the header line is ignored.
            s.name = body.substr(1, close - 1);
            // A header's indent is its depth, capped at the number of open sections, so it can go
            // at most one level deeper than the deepest open one. For example, with two open
            // sections a header indented 5 gets depth 2 and becomes a child of stack[1].
            size_t depth = std::min(indent, stack.size());
            if (depth == 0) {
                project.sections.push_back(std::move(s));
                // The push_back above may move earlier top-level sections. That is harmless
                // because the stack is reset to hold the new section alone.
                stack.assign(1, &project.sections.back());
            } else {
                // Pushing into parent->children can move the previous sibling and its subtree. The
                // stack is therefore cut back to depth, dropping those pointers, before the new
                // child's pointer is added. The ancestors below depth live in vectors this push
                // does not touch.
                Section *parent = stack[depth - 1];
                parent->children.push_back(std::move(s));
                stack.resize(depth);
                stack.push_back(&parent->children.back());
            }
            continue;
        }
        // A value line before the first header is an error.
        if (stack.empty())
            throw LayoutError("Riga " + std::to_string(lineNumber) + ": valore fuori da ogni sezione");
        // A value indented k blanks belongs to the section nested k - 1 levels deep (or the deepest one).
        const size_t depth = indent == 0 ? 0 : std::min(indent - 1, stack.size() - 1);
        // For example, with three open sections, indent 0 or 1 goes to stack[0], indent 2 to
        // stack[1], and indent 9 to stack[2].
        Section *owner = stack[depth];
        if (body[0] == ',') {
            // The whole line is stored under an empty key, leading comma included. splitAttributes
            // later sees that comma at depth 0 and drops the empty first item it produces.
            owner->entries.emplace_back(std::string(), body);
            owner->lines.push_back(lineNumber);
            continue;
        }
        // Splits at the first '='. The key is trimmed, while the value is kept raw so that spaces
        // and further '=' signs survive.
        const size_t eq = body.find('=');
        if (eq == std::string::npos)
            throw LayoutError("Riga " + std::to_string(lineNumber) + ": manca \"=\" in \"" + body + "\"");
        owner->entries.emplace_back(trim(body.substr(0, eq)), body.substr(eq + 1));
        owner->lines.push_back(lineNumber);
    }
    return project;
}

std::vector<const Section *> ProjectText::all(const std::string &name) const {
    // Returns every top-level section with that name, in file order, ignoring case. Nested
    // sections are not searched.
    std::vector<const Section *> out;
    for (const Section &s : sections)
        if (equalsIgnoringCase(s.name, name)) out.push_back(&s);
    return out;
}

const Section *ProjectText::first(const std::string &name) const {
    for (const Section &s : sections)
        if (equalsIgnoringCase(s.name, name)) return &s;
    return nullptr;
}

std::string readLayoutText(const std::string &path, bool *wasCp1252) {
    // Non-blocking, so that opening a pipe does not wait for a writer; what was opened is looked at
    // before a byte is read (a link to /dev/zero would otherwise be read for ever).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw LayoutError("Impossibile leggere il file " + path);
    // Closes the descriptor on every exit from here on, including each throw below.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw LayoutError("Impossibile leggere il file " + path);
    if (!S_ISREG(st.st_mode))
        throw LayoutError("Il file " + path + " non è un file normale: un report si legge solo da un file normale");
    // Builds the error rather than throwing it, so both size checks share one message. The MB
    // figure uses integer division.
    const auto tooLarge = [&] {
        return LayoutError("Il file " + path + " è troppo grande per un report (più di " +
                           std::to_string(kMaxLayoutBytes / (1024 * 1024)) + " MB)");
    };
    // Rejects a file on fstat's size alone, before any byte is read.
    if (st.st_size > kMaxLayoutBytes) throw tooLarge();
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        // Reads in 64 KiB pieces until end of file, retrying after EINTR. On a regular file,
        // O_NONBLOCK does not change what read returns.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw LayoutError("Impossibile leggere il file " + path + ": " + std::strerror(errno));
        }
        // A file that grows while it is read is held to the same size.
        if (bytes.size() + n > kMaxLayoutBytes) throw tooLarge();
        bytes.append(chunk, static_cast<qsizetype>(n));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Checks the whole buffer as UTF-8. If any sequence is invalid, the bytes are instead
    // converted from Windows-1252. When wasCp1252 is given, it reports which of the two paths was
    // taken.
    const QString decoded = utf8(bytes);
    if (!utf8.hasError()) {
        if (wasCp1252) *wasCp1252 = false;
        return decoded.toStdString();
    }
    if (wasCp1252) *wasCp1252 = true;
    return cp1252ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::vector<Entry> splitAttributes(const std::string &list) {
    // Splits only at top-level commas, so commas inside (), {} or between quote marks stay in
    // their item. For example, "A=(1,2), B" gives ("A","(1,2)") and ("B","").
    std::vector<Entry> out;
    std::string current;
    int depth = 0;
    bool quoted = false;   // inside 168 ... 168
    auto flush = [&] {
        // Blank items are dropped. An item without '=' becomes a key with an empty value, which
        // parseFont relies on. Otherwise the key is trimmed and everything after the first '=' is
        // kept untrimmed.
        const std::string item = current;
        current.clear();
        if (trim(item).empty()) return;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) out.emplace_back(trim(item), std::string());
        else out.emplace_back(trim(item.substr(0, eq)), item.substr(eq + 1));
    };
    for (size_t i = 0; i < list.size(); ++i) {
        // Both bytes of a quote are copied and skipped together. An unmatched quote leaves the
        // rest of the list quoted, so its commas no longer split.
        if (startsWithQuote(list, i)) {
            quoted = !quoted;
            current += kQuote;
            ++i;
            continue;
        }
        const char c = list[i];
        if (!quoted) {
            // Depth is counted over both bracket kinds together, and an unbalanced closer never
            // takes it below zero.
            if (c == '(' || c == '{') ++depth;
            else if ((c == ')' || c == '}') && depth > 0) --depth;
            else if (c == ',' && depth == 0) { flush(); continue; }
        }
        current += c;
    }
    flush();
    return out;
}

std::string unquote(const std::string &text) {
    // Takes the text between the first and the last quote marks and drops anything outside them;
    // quotes in between are kept. A single quote yields everything after it, and text with no
    // quote is returned trimmed.
    const std::string t = trim(text);
    const size_t open = t.find(kQuote);
    if (open == std::string::npos) return t;
    const size_t close = t.rfind(kQuote);
    if (close == open) return t.substr(open + kQuote.size());
    return t.substr(open + kQuote.size(), close - open - kQuote.size());
}

std::optional<FontSpec> parseFont(const std::string &text) {
    std::string t = trim(text);
    // An empty value or "default" means the item has no font of its own, so callers fall back to
    // an outer font.
    if (t.empty() || equalsIgnoringCase(t, "default")) return std::nullopt;
    if (t.front() == '{' && t.back() == '}') t = t.substr(1, t.size() - 2);
    const auto parts = splitAttributes(t);   // keys only: no '=' in a font
    // The font is a positional list of at least 16 items, with no '='. Only item 0 (colour tuple),
    // item 1 (size; non-positive or a non-number gives 10), item 6 (weight, bold from 600; missing
    // reads as 400), items 7-9 (italic, underline, strike-out flags) and item 15 (family) are
    // read.
    if (parts.size() < 16) return std::nullopt;
    FontSpec f;
    f.color = colourOf(parts[0].first, Qt::black);
    const int size = toInt(parts[1].first, 10);
    f.pointSize = size > 0 ? size : 10;
    f.bold = toInt(parts[6].first, 400) >= 600;
    f.italic = toInt(parts[7].first) != 0;
    f.underline = toInt(parts[8].first) != 0;
    f.strikeOut = toInt(parts[9].first) != 0;
    f.family = QString::fromStdString(trim(parts[15].first));
    return f;
}

Layout Layout::fromText(const std::string &utf8Text, const std::string &path) {
    // This name prefixes every error message the function raises.
    const std::string where = path.empty() ? std::string("report") : path;
    ProjectText project;
    try {
        project = ProjectText::parse(utf8Text);
    } catch (const LayoutError &e) {
        throw LayoutError(where + ": " + e.what());
    }
    Layout layout;
    layout.path = path;
    const Section *page = project.first("Layout");
    // A text with neither [Layout] nor [Object] is rejected. Either one alone is enough; without
    // [Layout], the page keeps Layout's default sizes and font.
    if (!page && !project.first("Object"))
        throw LayoutError(where + ": non è un report (mancano le sezioni [Layout] e [Object])");
    if (page) {
        // A missing or non-number size keeps the default. Whatever the result, it must lie within
        // 10000..2000000 in both directions.
        layout.pageWidth = toInt(page->value("xSize"), layout.pageWidth);
        layout.pageHeight = toInt(page->value("ySize"), layout.pageHeight);
        if (layout.pageWidth < 10000 || layout.pageHeight < 10000 || layout.pageWidth > 2000000 ||
            layout.pageHeight > 2000000)
            throw LayoutError(where + ": dimensioni della pagina non valide");
        if (auto f = parseFont(page->value("DefFont"))) layout.defaultFont = *f;
    }
    for (const Section *s : project.all("Layer")) {
        Layer layer;
        layer.id = toInt(s->value("LayerID"));
        layer.name = s->value("Name");
        layer.condition = expressionOf(s->value("Condition"), where + " [Layer] " + layer.name, s->lineOf("Condition"));
        layout.layers.push_back(std::move(layer));
    }
    if (const Section *sums = project.first("SumVariables")) {
        for (size_t i = 0; i < sums->entries.size(); ++i) {
            const auto &[key, value] = sums->entries[i];
            // Keyless ',' entries are skipped. The key itself appears only in error messages.
            if (key.empty()) continue;
            // name;type;expression;options  (only the name is required; "P" restarts it on every page)
            std::vector<std::string> parts;
            // Splits the same way as numberTuple, so parts always has at least one element and
            // parts[0] is always safe. For example, "Tot;1;Importo*2;P" gives four parts; the
            // second (type) field is not read.
            size_t start = 0;
            while (start <= value.size()) {
                size_t semi = value.find(';', start);
                if (semi == std::string::npos) semi = value.size();
                parts.push_back(value.substr(start, semi - start));
                start = semi + 1;
            }
            SumVariable sum;
            sum.name = trim(parts[0]);
            if (sum.name.empty()) continue;
            if (parts.size() > 2) sum.expression =
                    expressionOf(parts[2], where + " [SumVariables] " + key, i < sums->lines.size() ? sums->lines[i] : 0);
            // Any P or p anywhere in the options field marks the sum as restarting on each page.
            if (parts.size() > 3) sum.perPage = trim(parts[3]).find_first_of("Pp") != std::string::npos;
            layout.sums.push_back(std::move(sum));
        }
    }
    for (const Section *s : project.all("Object")) {
        LayoutObject o;
        o.name = s->value("ObjectName");
        const std::string here = where + " [Object] " + o.name;
        // A missing ObjectID reads as -1, so, like an unlisted kind, it skips the object instead
        // of failing.
        switch (toInt(s->value("ObjectID"), -1)) {
        case 1: o.kind = ObjectKind::Text; break;
        case 2: o.kind = ObjectKind::Rectangle; break;
        case 3: o.kind = ObjectKind::Line; break;
        case 6: o.kind = ObjectKind::List; break;
        default: continue;   // kinds this engine does not draw (pictures, bar codes) are left out
        }
        const auto r = numberTuple(s->value("Rect"));
        // Every kept object needs a Rect of exactly four numbers.
        if (r.size() != 4) throw LayoutError(here + ": Rect non valido");
        o.rect = {r[0], r[1], r[2], r[3]};
        o.condition = expressionOf(s->value("Condition"), here, s->lineOf("Condition"));
        o.layerId = toInt(s->value("LayerID"));
        o.font = parseFont(s->value("Font")).value_or(layout.defaultFont);
        o.foreground = colourOf(s->value("FgColor"), Qt::black);
        o.background = colourOf(s->value("BkColor"), Qt::white);
        // An object is transparent unless bTransparent is present and not true. An absent bFrame
        // reads as false.
        o.transparent = s->find("bTransparent") ? toBool(s->value("bTransparent")) : true;
        o.frame = toBool(s->value("bFrame"));
        o.lineWidth = toInt(s->value("LineWidth"));
        if (o.kind == ObjectKind::Text) {
            if (const Section *lines = s->child("Lines")) {
                for (size_t i = 0; i < lines->entries.size(); ++i) {
                    const auto &[key, value] = lines->entries[i];
                    // Only keyless entries of [Lines] become text lines, in file order. Keyed
                    // entries there are ignored.
                    if (!key.empty()) continue;
                    const int at = i < lines->lines.size() ? lines->lines[i] : 0;
                    TextLine line;
                    for (const auto &[k, v] : splitAttributes(value)) {
                        if (equalsIgnoringCase(k, "Text")) line.text = expressionOf(v, here, at);
                        else if (equalsIgnoringCase(k, "Align")) line.align = alignOf(v);
                        else if (equalsIgnoringCase(k, "Font")) line.font = parseFont(v);
                        else if (equalsIgnoringCase(k, "IgnoreEmpty")) line.ignoreEmpty = toInt(v) != 0 || toBool(v);
                        else if (equalsIgnoringCase(k, "bWrap")) line.wrap = toBool(v);
                    }
                    o.lines.push_back(std::move(line));
                }
            }
        } else if (o.kind == ObjectKind::List) {
            // A list collects its numbered header, detail and footer line sections. Only the
            // detail lines are required.
            o.header = tableLines(*s, "HeaderColumns", here);
            o.detail = tableLines(*s, "Columns", here);
            o.footer = tableLines(*s, "FooterColumns", here);
            if (o.detail.empty()) throw LayoutError(here + ": la tabella non ha righe di dettaglio [Columns]");
        }
        layout.objects.push_back(std::move(o));
    }
    return layout;
}

Layout Layout::load(const std::string &path) {
    // Reads the file with readLayoutText's type and size checks, ignoring the encoding flag, then
    // parses it with the path used in messages.
    return fromText(readLayoutText(path), path);
}

} // namespace bpx::report
