// Print job of the report engine (see ReportJob.h). The layout is read at print start; every print()
// closes the page in progress (its table footer, with the sums as they stand) and opens the next one
// (its objects with the variables as they stand, the table header); table lines go below, one block
// per printFields(), while they fit above the room kept for the footer.
#include "platform/report/ReportJob.h"

#include "common/Clock.h"
#include "common/Date.h"
#include "common/ItalianFormat.h"
#include "common/Text.h"
#include "platform/report/Document.h"
#include "platform/report/Layout.h"
#include "platform/report/ReportWindows.h"
#include "platform/ui/Automation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <unistd.h>
#include <map>
#include <memory>
#include <set>

namespace bpx::report {

namespace {

std::string keyOf(const std::string &name) { return upper(name); }

// Turns a defined text into a Value by its declared type. Numeric: blank gives 0, a readable
// number gives its value, anything else stays text. Date: an Italian date text is read and written
// back through toItalian, an integer is taken as a day number, and anything else stays text.
// Boolean uses the text's own toBoolean.
Value valueOf(const std::string &text, FieldType type) {
    switch (type) {
    case FieldType::Numeric: {
        const std::string t = trim(text);
        // A blank numeric field counts as 0, so sums and arithmetic that use it still work.
        if (t.empty()) return Value::ofNumber(0);
        if (auto n = parseNumber(t)) return Value::ofNumber(*n);
        return Value::ofText(text);   // a text that is not a number stays visible as written
    }
    case FieldType::Boolean: return Value::ofBoolean(Value::ofText(text).toBoolean());
    case FieldType::Date: {
        const std::string t = trim(text);
        if (auto d = Date::parseItalian(t)) return Value::ofText(d->toItalian());
        // Reached only when the text is not an Italian date; the integer is narrowed to int before
        // it becomes a day number.
        if (auto n = parseInteger(t)) return Value::ofText(Date::fromDayNumber(static_cast<int>(*n)).toItalian());
        return Value::ofText(text);
    }
    // Text falls through to the common return below.
    case FieldType::Text: break;
    }
    return Value::ofText(text);
}

} // namespace

// The folder of headless PDFs: BPX_REPORT_PDF, else a folder of the user's own under the system's
// temporary folder (never one another user made, where the letters could be read or replaced).
std::string headlessFolder(std::string &error) {
    // A non-empty variable wins and an empty one counts as unset. The folder is created when
    // missing; a failure only sets error and the path is still returned, so callers must check
    // error.
    if (const char *dir = std::getenv("BPX_REPORT_PDF"); dir && *dir) {
        if (!QDir().mkpath(QString::fromUtf8(dir))) error = std::string("Impossibile creare la cartella ") + dir;
        return dir;
    }
    // The user id in the name keeps users' folders apart. Permissions are cut to the owner before
    // the checks below.
    const QString folder = QDir::tempPath() + QStringLiteral("/bpx-report-") + QString::number(::getuid());
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo info(folder);
    // Rejects a path that is not a folder, is a symlink, or is owned by another user. mkpath
    // accepts an existing folder of that name, and these checks catch it.
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid())
        error = "La cartella " + folder.toStdString() + " non appartiene all'utente: PDF non scritto";
    return folder.toStdString();
}

// Headless when the variable is non-empty or an automation script is running; printOptionsDialog
// uses a narrower test of its own.
bool headless() {
    const char *dir = std::getenv("BPX_REPORT_PDF");
    return (dir && *dir) || ui::Automation::instance() != nullptr;
}

// Impl is the Scope that layout expressions evaluate against, so they reach fields, variables,
// sums, the page number and today's date by name.
struct ReportJob::Impl final : Scope {
    Impl(const Clock &c, JobSettings s) : clock(c), settings(std::move(s)) {}

    Clock clock;
    JobSettings settings;
    std::function<void()> onVariables;
    std::function<void()> onFields;
    bool eventsEnabled = false;

    // All three maps are keyed through keyOf. Fields hold one table line, variables hold values
    // for the page, and sums hold the layout's sum variables.
    std::map<std::string, Value> variables, fields, sums;
    std::string error;
    std::string pdf;

    // The print in progress.
    bool printing = false;
    // table points into layout->objects. reset clears table before printWithBoxStart replaces the
    // layout, so it never outlives the layout it came from.
    std::unique_ptr<Layout> layout;
    std::string projectFile;
    std::string title;
    QWidget *parent = nullptr;
    bool offerCopies = true;
    std::unique_ptr<ProgressBox> box;
    Document document;
    bool pageOpen = false;
    int pageNumber = 0;
    // Set by openPage to the first visible List object; when it is null, printFields prints
    // nothing.
    const LayoutObject *table = nullptr;   // the page's list object
    double tableY = 0;                     // where the next table line goes
    // Counts printFields blocks on the current page, not single table lines; printFields uses it
    // to decide whether to force a block that does not fit.
    int linesOnPage = 0;
    // Keyed by the error's message, so a fault repeated on every line is written once per print;
    // reset empties it.
    std::set<std::string> reported;        // expression errors already written to the transcript

    // --- Scope ---
    bool lookup(const std::string &name, Value &out) const override {
        // Fields are searched before variables and variables before sums, so a field hides a
        // variable of the same name.
        const std::string key = keyOf(name);
        for (const auto *map : {&fields, &variables, &sums}) {
            if (auto it = map->find(key); it != map->end()) { out = it->second; return true; }
        }
        return false;
    }
    int page() const override { return pageNumber; }
    int todayDayNumber() const override { return clock.today().dayNumber(); }

    // An expression that fails prints empty; the reason goes to the transcript once.
    Value eval(const Expression &e) {
        // Returns empty text instead of throwing, so one bad expression never stops a page.
        try {
            return e.evaluate(*this);
        } catch (const ExpressionError &ex) {
            if (reported.insert(ex.what()).second) ui::transcript(std::string("[report] ") + ex.what());
            return Value::ofText("");
        }
    }
    // An empty condition always holds; otherwise the evaluated value's toBoolean decides.
    bool holds(const Expression &condition) { return condition.isEmpty() || eval(condition).toBoolean(); }

    // The first layer with a matching id decides; an id missing from the layout's layers always
    // shows.
    bool layerShows(int id) {
        for (const Layer &l : layout->layers)
            if (l.id == id) return holds(l.condition);
        return true;
    }

    // Valid only while a page exists; openPage pushes one before anything is drawn.
    DocumentPage &current() { return document.pages.back(); }

    void addText(const QRectF &rect, const QString &text, const FontSpec &font, Align align) {
        DrawStep s;
        s.kind = DrawStep::Kind::Text;
        s.rect = rect;
        s.text = text;
        s.font = font;
        s.align = align;
        current().steps.push_back(std::move(s));
    }

    void drawTextObject(const LayoutObject &o) {
        // A box is drawn only for a framed or filled object. The part not wanted (pen or fill) is
        // left as a default QColor.
        if (o.frame || !o.transparent) {
            DrawStep s;
            s.kind = DrawStep::Kind::Box;
            s.rect = QRectF(o.rect.left, o.rect.top, o.rect.width(), o.rect.height());
            s.pen = o.frame ? o.foreground : QColor();
            s.fill = o.transparent ? QColor() : o.background;
            s.penWidth = o.lineWidth;
            current().steps.push_back(s);
        }
        // Rows stack downward from the rect's top, one lineHeight each; nothing stops them at the
        // rect's bottom.
        double y = o.rect.top;
        for (const TextLine &line : o.lines) {
            const FontSpec font = line.font.value_or(o.font);
            const QString text = QString::fromStdString(eval(line.text).toText());
            // A whitespace-only result is skipped without taking height, so the lines that follow
            // move up.
            if (line.ignoreEmpty && text.trimmed().isEmpty()) continue;
            const double h = TextMeasure::lineHeight(font);
            // A line that does not wrap gives exactly one row, cut to the object's width.
            const std::vector<QString> rows = line.wrap ? TextMeasure::wrap(font, text, o.rect.width())
                                                        : std::vector<QString>{TextMeasure::cut(font, text, o.rect.width())};
            for (const QString &row : rows) {
                addText(QRectF(o.rect.left, y, o.rect.width(), h), row, font, line.align);
                y += h;
            }
        }
    }

    void drawShape(const LayoutObject &o) {
        DrawStep s;
        // A Line object runs between the rect's two corners. A Rectangle is filled only when it is
        // not transparent.
        s.kind = o.kind == ObjectKind::Line ? DrawStep::Kind::Line : DrawStep::Kind::Box;
        s.rect = QRectF(QPointF(o.rect.left, o.rect.top), QPointF(o.rect.right, o.rect.bottom));
        s.pen = o.foreground;
        s.fill = (o.kind == ObjectKind::Rectangle && !o.transparent) ? o.background : QColor();
        s.penWidth = o.lineWidth;
        current().steps.push_back(s);
    }

    // A table line laid out: the cells' texts (wrapped where allowed) and its height.
    struct LaidLine {
        const TableLine *line;
        std::vector<std::vector<QString>> cells;
        std::vector<FontSpec> fonts;
        double height = 0;
    };

    // Each cell's font is its own, else the line's, else the object's. The line's height is the
    // tallest cell's rows times its line height plus top and bottom padding: 3 rows at 4000 with
    // pads of 500 and 500 gives 13000.
    LaidLine layLine(const LayoutObject &o, const TableLine &line) {
        LaidLine laid{&line, {}, {}, 0};
        const FontSpec lineFont = line.font.value_or(o.font);
        for (const Cell &cell : line.cells) {
            const FontSpec font = cell.font.value_or(lineFont);
            // Room left for text after padding, floored at 0, so a cell narrower than its pads
            // (2000 by default) never gets a negative width.
            const double inner = std::max(0, cell.width - cell.padLeft - cell.padRight);
            const QString text = QString::fromStdString(eval(cell.text).toText());
            std::vector<QString> rows = cell.wrap ? TextMeasure::wrap(font, text, inner)
                                                  : std::vector<QString>{TextMeasure::cut(font, text, inner)};
            laid.height = std::max(laid.height, rows.size() * TextMeasure::lineHeight(font) + cell.padTop + cell.padBottom);
            laid.cells.push_back(std::move(rows));
            laid.fonts.push_back(font);
        }
        return laid;
    }

    void drawLine(const LayoutObject &o, const LaidLine &laid, double y) {
        // Cells go left to right from the table's left edge, and each moves x on by its full
        // declared width.
        double x = o.rect.left;
        for (size_t i = 0; i < laid.cells.size(); ++i) {
            const Cell &cell = laid.line->cells[i];
            if (x >= o.rect.right) break;   // columns beyond the table's right edge are left out
            // The last visible column is narrowed to the table's edge: at x = 90000 with right =
            // 100000, a 30000-wide cell gets w = 10000.
            const double w = std::min<double>(cell.width, o.rect.right - x);
            if (laid.line->framed) {
                DrawStep box;
                box.kind = DrawStep::Kind::Box;
                box.rect = QRectF(x, y, w, laid.height);
                box.pen = o.foreground;
                current().steps.push_back(box);
            }
            const double lh = TextMeasure::lineHeight(laid.fonts[i]);
            double ty = y + cell.padTop;
            for (const QString &row : laid.cells[i]) {
                addText(QRectF(x + cell.padLeft, ty, std::max(0.0, w - cell.padLeft - cell.padRight), lh), row,
                        laid.fonts[i], cell.align);
                ty += lh;
            }
            x += cell.width;
        }
    }

    // Lines whose condition fails are dropped before layout, so they take no height.
    std::vector<LaidLine> layLines(const LayoutObject &o, const std::vector<TableLine> &lines) {
        std::vector<LaidLine> out;
        for (const TableLine &line : lines)
            if (holds(line.condition)) out.push_back(layLine(o, line));
        return out;
    }

    static double heightOf(const std::vector<LaidLine> &lines) {
        double h = 0;
        for (const LaidLine &l : lines) h += l.height;
        return h;
    }

    // Per-page sums are zeroed before the page's objects are evaluated, so those objects see them
    // at 0. The header follows the objects.
    void openPage() {
        ++pageNumber;
        document.pages.emplace_back();
        pageOpen = true;
        linesOnPage = 0;
        table = nullptr;
        for (const SumVariable &s : layout->sums)
            if (s.perPage) sums[keyOf(s.name)] = Value::ofNumber(0);
        for (const LayoutObject &o : layout->objects) {
            if (!layerShows(o.layerId) || !holds(o.condition)) continue;
            switch (o.kind) {
            case ObjectKind::Text: drawTextObject(o); break;
            case ObjectKind::Rectangle:
            case ObjectKind::Line: drawShape(o); break;
            case ObjectKind::List:
                // Only the first visible List object becomes the page's table; later List objects
                // are neither drawn nor used.
                if (!table) table = &o;
                break;
            }
        }
        if (table) {
            // The header starts at the table's top, and tableY then marks where detail lines
            // continue.
            tableY = table->rect.top;
            for (const LaidLine &l : layLines(*table, table->header)) {
                drawLine(*table, l, tableY);
                tableY += l.height;
            }
        }
    }

    // The footer is evaluated now, with the sums as they stand, and placed right below the last
    // line. A second call on a closed page does nothing.
    void closePage() {
        if (!pageOpen) return;
        if (table) {
            for (const LaidLine &l : layLines(*table, table->footer)) {
                drawLine(*table, l, tableY);
                tableY += l.height;
            }
        }
        pageOpen = false;
    }

    void reset() {
        document = Document();
        pageOpen = false;
        pageNumber = 0;
        table = nullptr;
        linesOnPage = 0;
        reported.clear();
        box.reset();
    }
};

ReportJob::ReportJob(const Clock &clock, JobSettings settings)
    : m_impl(std::make_unique<Impl>(clock, std::move(settings))) {}
ReportJob::~ReportJob() = default;

void ReportJob::defineVariableStart() { m_impl->variables.clear(); }
void ReportJob::defineVariable(const std::string &name, const std::string &value, FieldType type) {
    m_impl->variables[keyOf(name)] = valueOf(value, type);
}
void ReportJob::defineFieldStart() { m_impl->fields.clear(); }
void ReportJob::defineField(const std::string &name, const std::string &value, FieldType type) {
    m_impl->fields[keyOf(name)] = valueOf(value, type);
}
void ReportJob::defineSumVariable(const std::string &name, const std::string &value) {
    // The text is read through Value's text-to-number conversion and stored as a number, so "0"
    // restarts a sum.
    m_impl->sums[keyOf(name)] = Value::ofNumber(Value::ofText(value).toNumber());
}
void ReportJob::setDefineVariablesHandler(std::function<void()> handler) { m_impl->onVariables = std::move(handler); }
void ReportJob::setDefineFieldsHandler(std::function<void()> handler) { m_impl->onFields = std::move(handler); }
void ReportJob::setDefinitionEventsEnabled(bool on) { m_impl->eventsEnabled = on; }

int ReportJob::printWithBoxStart(ProjectType, const std::string &projectFile, Destination, BoxType box,
                                 QWidget *parent, const std::string &title) {
    Impl &d = *m_impl;
    // Resetting first means a start that fails leaves no pages or progress box from an earlier
    // print. printing stays false until the layout has loaded.
    d.reset();
    d.error.clear();
    d.printing = false;
    // Checked before loading, so a missing file answers kFileNotFound rather than kBadProject.
    if (!QFileInfo::exists(QString::fromStdString(projectFile))) {
        d.error = "File " + projectFile + " non trovato";
        return kFileNotFound;
    }
    try {
        d.layout = std::make_unique<Layout>(Layout::load(projectFile));
    } catch (const std::exception &e) {
        d.error = e.what();
        return kBadProject;
    }
    d.projectFile = projectFile;
    d.title = title;
    d.parent = parent;
    d.offerCopies = true;
    d.document.pageWidth = d.layout->pageWidth;
    d.document.pageHeight = d.layout->pageHeight;
    d.sums.clear();
    // Every sum starts at 0 at each print start, whether per page or not. A value set with
    // defineSumVariable before this call is overwritten.
    for (const SumVariable &s : d.layout->sums) d.sums[keyOf(s.name)] = Value::ofNumber(0);
    d.printing = true;
    // A progress box is created only in a widget application that is not headless. Later calls
    // check box for null.
    if (box != BoxType::None && !headless() && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        d.box = std::make_unique<ProgressBox>(parent, QString::fromStdString(title), box == BoxType::WithCancel);
        d.box->show();
    }
    return kOk;
}

void ReportJob::printSetOption(PrintOption option, int value) {
    // Only the copies option is handled: kHideCopies hides copies, and any other value offers them
    // again.
    if (option == PrintOption::Copies) m_impl->offerCopies = value != kHideCopies;
}

int ReportJob::printOptionsDialog(QWidget *parent, const std::string &caption) {
    Impl &d = *m_impl;
    if (!d.printing) return kNotPrinting;
    const char *dir = std::getenv("BPX_REPORT_PDF");
    // Narrower than headless(): while an automation script runs, the dialog is still shown even
    // with the variable set.
    if (dir && *dir && !ui::Automation::instance()) return kOk;   // a headless run has nothing to ask
    PrintOptionsDialog dialog(parent ? parent : d.parent, QString::fromStdString(caption), d.offerCopies);
    if (dialog.exec() != QDialog::Accepted) {
        // Cancelling closes the progress box, but printing stays true.
        d.box.reset();
        return kUserAborted;
    }
    return kOk;
}

int ReportJob::printSetBoxText(const std::string &text, int percent) {
    Impl &d = *m_impl;
    // keepAlive runs before the box check, so it is called even when no box is shown.
    ui::Automation::keepAlive();
    if (!d.box) return kOk;
    d.box->setProgress(QString::fromStdString(text), percent);
    // Processing events lets the box's Cancel button take effect before cancelled() is read.
    QCoreApplication::processEvents();
    return d.box->cancelled() ? kUserAborted : kOk;
}

int ReportJob::print() {
    Impl &d = *m_impl;
    if (!d.printing) return kNotPrinting;
    // The variables handler runs before closePage, so the footer of the page being closed is
    // evaluated with the values it sets.
    if (d.eventsEnabled && d.onVariables) d.onVariables();
    // On the first call no page is open and closePage does nothing, so this call only opens page
    // 1.
    d.closePage();
    d.openPage();
    return kOk;
}

int ReportJob::printFields() {
    Impl &d = *m_impl;
    if (!d.printing) return kNotPrinting;
    if (d.eventsEnabled && d.onFields) d.onFields();
    // A table line that comes before any print() opens the first page itself.
    if (!d.pageOpen) d.openPage();
    if (!d.table) return kOk;   // a layout without a table takes no lines
    const LayoutObject &t = *d.table;
    const auto lines = d.layLines(t, t.detail);
    const double need = Impl::heightOf(lines);
    // Room for the footer is kept by laying it out now with the current sums. With tableY 230000,
    // need 12000, footer 10000 and bottom 250000, the total of 252000 is too much, and kRepeatData
    // is returned unless the page has no block yet.
    const double footer = Impl::heightOf(d.layLines(t, t.footer));
    // A block that does not fit waits for the next page, unless the page has no line yet: then it is
    // printed anyway (cut at the bottom) rather than asked for again for ever.
    if (d.tableY + need + footer > t.rect.bottom && d.linesOnPage > 0) return kRepeatData;
    for (const auto &l : lines) {
        d.drawLine(t, l, d.tableY);
        d.tableY += l.height;
    }
    ++d.linesOnPage;
    // Sums grow after the block is drawn, so a line's own cells see the sums without its amount.
    // Sums without an expression are left as set.
    for (const SumVariable &s : d.layout->sums) {
        if (s.expression.isEmpty()) continue;
        Value &sum = d.sums[keyOf(s.name)];
        sum = Value::ofNumber(sum.toNumber() + d.eval(s.expression).toNumber());
    }
    return kOk;
}

int ReportJob::printFieldsEnd() {
    Impl &d = *m_impl;
    if (!d.printing) return kNotPrinting;
    // Here it only makes sure a page exists; it never answers kRepeatData.
    if (!d.pageOpen) d.openPage();
    return kOk;
}

int ReportJob::printEnd() {
    Impl &d = *m_impl;
    if (!d.printing) return kNotPrinting;
    // A page already closed stays closed; only a print that made no page at all gets an empty one.
    if (!d.pageOpen && d.document.pages.empty()) d.openPage();   // an empty print is one empty page
    d.closePage();
    d.printing = false;
    // The layout and the document are kept, so previewDisplay and pageCount can still use them.
    d.box.reset();
    return kOk;
}

int ReportJob::previewDisplay(const std::string &projectFile, const std::string &, QWidget *parent) {
    Impl &d = *m_impl;
    d.pdf.clear();
    // The name is the layout's base name: completeBaseName keeps inner dots ("a.b.lst" gives
    // "a.b").
    const QString name = QFileInfo(QString::fromStdString(projectFile.empty() ? d.projectFile : projectFile)).completeBaseName();
    if (headless()) {
        d.error.clear();
        const std::string folder = headlessFolder(d.error);
        // A folder problem goes to the transcript and stays in lastError, and lastPdf stays empty.
        if (!d.error.empty()) {
            ui::transcript("[report] " + d.error);
            return kOutputFailed;
        }
        const std::string path = (QDir(QString::fromStdString(folder)).filePath(name + QStringLiteral(".pdf"))).toStdString();
        // The PDF title is the print's title, or the layout's name when no title was given.
        if (!d.document.writePdf(path, QString::fromStdString(d.title.empty() ? name.toStdString() : d.title), d.error)) {
            ui::transcript("[report] " + d.error);
            return kOutputFailed;
        }
        d.pdf = path;
        const size_t pages = d.document.pages.size();
        ui::transcript("[report] " + path + " (" + std::to_string(pages) + (pages == 1 ? " pagina)" : " pagine)"));
        return kOk;
    }
    // Not headless: the document held in memory is shown in a modal preview window.
    PreviewWindow window(parent ? parent : d.parent, d.document, name);
    window.exec();
    return kOk;
}

int ReportJob::previewDeleteFiles(const std::string &, const std::string &) {
    // The preview lives in memory only: deleting it frees the pages. The PDF written headless stays,
    // it is the run's result.
    m_impl->document.pages.clear();
    return kOk;
}

int ReportJob::design(ProjectType, QWidget *parent, const std::string &title, const std::string &projectFile) {
    Impl &d = *m_impl;
    d.error.clear();
    if (!QFileInfo::exists(QString::fromStdString(projectFile))) {
        d.error = "File " + projectFile + " non trovato";
        return kFileNotFound;
    }
    // When events are enabled, both handlers run before the editor opens, variables first.
    if (d.eventsEnabled) {
        if (d.onVariables) d.onVariables();
        if (d.onFields) d.onFields();
    }
    LayoutEditor editor(parent, QString::fromStdString(title), projectFile);
    editor.exec();
    try {
        // The saved file is read again only as a check and the result is discarded; a file that no
        // longer reads answers kBadProject.
        Layout::load(projectFile);
    } catch (const std::exception &e) {
        d.error = e.what();
        return kBadProject;
    }
    return kOk;
}

// Pages opened by the current or last print: openPage counts them up and reset sets the count back
// to 0.
int ReportJob::pageCount() const { return m_impl->pageNumber; }
const std::string &ReportJob::lastError() const { return m_impl->error; }
const std::string &ReportJob::lastPdf() const { return m_impl->pdf; }

} // namespace bpx::report
