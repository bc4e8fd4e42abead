// Layout (project) files of the report engine: the text format read here and the page model built
// from it. The format: sections "[Name]" (a section header indented by k blanks is nested k levels
// deep), "key=value" lines indented one blank deeper than their section, "{" / "}" lines that only group,
// and expressions between the quote character 168 ("¨"; Windows-1252 or UTF-8 files both read). Lines that
// start with "," are entries without a key (the columns of a table line, the lines of a text).
// Lengths are in 1/1000 mm.
#pragma once
#include "common/Errors.h"
#include "platform/report/Expression.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bpx::report {

class LayoutError : public bpx::Error {
public:
    using bpx::Error::Error;
};

// --- The file as text ---------------------------------------------------------------------------------

using Entry = std::pair<std::string, std::string>;   // key (empty for "," lines), value as written

struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::vector<int> lines;   // the file's line of each entry, so that a fault can be found there
    std::vector<Section> children;

    const std::string *find(const std::string &key) const;   // first entry with that key (case ignored)
    int lineOf(const std::string &key) const;                 // line of that entry; 0 when there is none
    std::string value(const std::string &key, const std::string &fallback = {}) const;
    const Section *child(const std::string &name) const;
};

struct ProjectText {
    std::vector<Section> sections;
    bool cp1252 = false;   // the file was not UTF-8: written back the same way

    static ProjectText parse(const std::string &utf8Text);
    std::vector<const Section *> all(const std::string &name) const;
    const Section *first(const std::string &name) const;
};

// Layouts larger than this are refused: no report comes near it, and a file is read whole.
inline constexpr long long kMaxLayoutBytes = 10LL * 1024 * 1024;

// Reads a file's bytes as UTF-8 text (Windows-1252 when it is not valid UTF-8). Only a regular file of at
// most kMaxLayoutBytes is read: a device, a pipe or a folder is refused with a message, never waited on.
std::string readLayoutText(const std::string &path, bool *wasCp1252 = nullptr);

// ",Width=1000,Text=¨a+b¨" -> {"Width","1000"}, {"Text","¨a+b¨"}: commas inside (), {} and quotes do not split.
std::vector<Entry> splitAttributes(const std::string &list);
// The text between the quote characters 168 ("¨a¨" -> "a"); a text without them is returned as it is.
std::string unquote(const std::string &text);

// --- The page model -----------------------------------------------------------------------------------

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};
// "{(r,g,b),size,-16,0,0,0,weight,italic,underline,strike,0,0,0,0,0,name}"; nullopt for "default".
std::optional<FontSpec> parseFont(const std::string &text);

struct RectScm {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

enum class Align { Left = 0, Center = 1, Right = 2 };

struct Cell {
    int width = 0;
    Align align = Align::Left;
    Expression text;
    std::optional<FontSpec> font;
    int padLeft = 1000, padTop = 500, padRight = 1000, padBottom = 500;
    bool wrap = false;
    bool separator = false;
};

struct TableLine {
    std::vector<Cell> cells;
    Expression condition;
    std::optional<FontSpec> font;
    bool framed = false;
};

struct TextLine {
    Expression text;
    Align align = Align::Left;
    std::optional<FontSpec> font;
    bool ignoreEmpty = false;
    bool wrap = true;
};

enum class ObjectKind { Text, Rectangle, Line, List };

struct LayoutObject {
    ObjectKind kind = ObjectKind::Text;
    std::string name;
    RectScm rect;
    Expression condition;
    int layerId = 0;
    FontSpec font;
    QColor foreground = Qt::black;
    QColor background = Qt::white;
    bool transparent = true;
    bool frame = false;
    int lineWidth = 0;   // 1/1000 mm; 0 is the thinnest line
    std::vector<TextLine> lines;                                 // text objects
    std::vector<TableLine> header, detail, footer;               // list objects
};

struct Layer {
    int id = 0;
    std::string name;
    Expression condition;
};

struct SumVariable {
    std::string name;        // "@Sum01"
    Expression expression;   // added for every table line printed; empty: a sum that only holds a value
    bool perPage = false;    // starts again from 0 on every page
};

struct Layout {
    std::string path;
    int pageWidth = 210000;
    int pageHeight = 296900;
    FontSpec defaultFont;
    std::vector<Layer> layers;
    std::vector<LayoutObject> objects;
    std::vector<SumVariable> sums;

    // Throws LayoutError naming the file and what could not be read.
    static Layout fromText(const std::string &utf8Text, const std::string &path = {});
    static Layout load(const std::string &path);
};

} // namespace bpx::report
