// Painting and measuring of printed documents (see Document.h).
#include "platform/report/Document.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <map>

namespace bpx::report {

namespace {

// One fixed resolution for every measurement, fine enough that rounding to whole pixels stays
// small next to a page.
constexpr double kMeasureDpi = 1200;
// Thousandths of a millimetre in one inch (25.4 mm), the unit of all layout sizes.
constexpr double kScmPerInch = 25400;

QFont qfont(const FontSpec &f) {
    QFont font(f.family);
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setKerning(false);   // the same widths on every device
    return font;
}

// A 1×1 image serves only as a device whose dots per metre give Qt's font metrics 1200 dpi: 1200 /
// 0.0254 is about 47244.09, rounded to 47244. It is built once, on first use, and then shared.
const QImage &measureDevice() {
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return image;
}

QFontMetricsF metrics(const FontSpec &f) {
    return QFontMetricsF(qfont(f), &measureDevice());
}

// Example: 120 device pixels at 1200 dpi are 0.1 inch, so 2540 thousandths of a millimetre.
double toScm(double devicePixels) { return devicePixels / kMeasureDpi * kScmPerInch; }

} // namespace

double TextMeasure::lineHeight(const FontSpec &font) { return toScm(metrics(font).lineSpacing()); }

double TextMeasure::width(const FontSpec &font, const QString &text) {
    return toScm(metrics(font).horizontalAdvance(text));
}

// Returns the whole text when it fits; otherwise it searches the prefix lengths by halving for the
// longest that fits. The midpoint rounds up so that "lo = mid" always moves on: with 10 characters
// the first probe is 5, then 8 or 2. Gives an empty text when not even the first character fits.
QString TextMeasure::cut(const FontSpec &font, const QString &text, double width) {
    const QFontMetricsF fm = metrics(font);
    if (toScm(fm.horizontalAdvance(text)) <= width) return text;
    int lo = 0, hi = static_cast<int>(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (toScm(fm.horizontalAdvance(text.left(mid))) <= width) lo = mid;
        else hi = mid - 1;
    }
    return text.left(lo);
}

std::vector<QString> TextMeasure::wrap(const FontSpec &font, const QString &text, double width) {
    std::vector<QString> out;
    const QFontMetricsF fm = metrics(font);
    auto fits = [&](const QString &s) { return toScm(fm.horizontalAdvance(s)) <= width; };
    // Each '\n' starts a paragraph, and each paragraph yields at least one line, so an empty
    // paragraph gives an empty line.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // Blanks inside a line are kept as written (a number padded by Str$ keeps its width); a line
        // broken at a blank starts with the next word.
        QString line;
        bool started = false;
        // Splitting at each single blank turns a run of blanks into empty words, and joining them
        // back rebuilds the blanks: "a  b" gives "a", "", "b" and then the line "a  b".
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = started ? line + QLatin1Char(' ') + word : word;
            if (fits(candidate)) { line = candidate; started = true; continue; }
            if (word.isEmpty()) continue;   // a blank at the break is dropped
            // A line holding only blanks is not emitted at a break.
            if (!line.trimmed().isEmpty()) out.push_back(line);
            line = word;
            started = true;
            // Stops at one character even when that character is still too wide, so the loop
            // always ends.
            while (!fits(line) && line.size() > 1) {   // a word wider than the line is broken
                QString head = cut(font, line, width);
                // cut gives an empty text when even one character is too wide; taking one
                // character keeps the loop moving.
                if (head.isEmpty()) head = line.left(1);
                out.push_back(head);
                line = line.mid(head.size());
            }
        }
        // A paragraph's last line is kept even when it is empty or only blanks.
        out.push_back(line);
    }
    return out;
}

void Document::paintPage(QPainter &painter, int index, double dpi) const {
    if (index < 0 || index >= static_cast<int>(pages.size())) return;
    // k turns 1/1000 mm into device pixels: at 600 dpi a page width of 210000 becomes 210000 × 600
    // / 25400 ≈ 4960.6 pixels.
    const double k = dpi / kScmPerInch;
    auto dev = [k](const QRectF &r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    // save and restore leave the caller's pen, brush and font as they were.
    painter.save();
    for (const DrawStep &s : pages[static_cast<size_t>(index)].steps) {
        QPen pen(s.pen);
        // At least one device pixel, so a step with width 0 still draws a hairline.
        pen.setWidthF(std::max(1.0, s.penWidth * k));
        switch (s.kind) {
        case DrawStep::Kind::Box:
            // An invalid pen colour draws no outline, and an invalid fill leaves the inside empty.
            painter.setPen(s.pen.isValid() ? pen : QPen(Qt::NoPen));
            painter.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(dev(s.rect));
            break;
        case DrawStep::Kind::Line:
            painter.setPen(pen);
            painter.drawLine(QPointF(s.rect.left() * k, s.rect.top() * k), QPointF(s.rect.right() * k, s.rect.bottom() * k));
            break;
        case DrawStep::Kind::Text: {
            painter.setFont(qfont(s.font));
            painter.setPen(s.font.color);
            const int h = s.align == Align::Right ? Qt::AlignRight : (s.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
            // TextDontClip lets a text slightly wider than its rect show in full; AlignTop places
            // it from the rect's top edge.
            painter.drawText(dev(s.rect), h | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, s.text);
            break;
        }
        }
    }
    painter.restore();
}

bool Document::writePdf(const std::string &path, const QString &title, std::string &error) const {
    // The path is opened once first so that a failure carries the system's reason; this creates or
    // empties the file before QPdfWriter opens it.
    QFile probe(QString::fromStdString(path));
    if (!probe.open(QIODevice::WriteOnly)) {
        error = "Impossibile scrivere il file " + path + ": " + probe.errorString().toStdString();
        return false;
    }
    probe.close();
    QPdfWriter writer(QString::fromStdString(path));
    // paintPage converts with the writer's own resolution, so this value only sets how finely
    // coordinates are rounded.
    writer.setResolution(600);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("BrinaPX"));
    // 1/1000 mm to mm: 210000 × 296900 becomes 210 × 296.9 mm.
    writer.setPageSize(QPageSize(QSizeF(pageWidth / 1000.0, pageHeight / 1000.0), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) {
        error = "Impossibile scrivere il file " + path;
        return false;
    }
    // At least one page: an empty document still gives a PDF with one blank page, since paintPage
    // draws nothing for an index it does not have.
    const int count = std::max<int>(1, static_cast<int>(pages.size()));
    for (int i = 0; i < count; ++i) {
        // The writer starts on its first page; each further page needs newPage first.
        if (i > 0) writer.newPage();
        paintPage(painter, i, writer.resolution());
    }
    painter.end();
    return true;
}

QString Document::pageText(int index) const {
    if (index < 0 || index >= static_cast<int>(pages.size())) return {};
    // Group the texts by their top edge, then left to right.
    std::map<long, std::vector<const DrawStep *>> rows;
    for (const DrawStep &s : pages[static_cast<size_t>(index)].steps)
        if (s.kind == DrawStep::Kind::Text && !s.text.isEmpty()) rows[std::lround(s.rect.top() / 500)].push_back(&s);
    QStringList lines;
    for (auto &[top, steps] : rows) {
        std::sort(steps.begin(), steps.end(), [](auto *a, auto *b) { return a->rect.left() < b->rect.left(); });
        QStringList parts;
        for (const DrawStep *s : steps) parts << s->text;
        // The texts of one row are joined by one blank, whatever the gap between them.
        lines << parts.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace bpx::report
