// A printed document: pages of drawing steps in 1/1000 mm, laid out once and painted on any device
// (PDF file, printer, preview image) at that device's resolution.
#pragma once
#include "platform/report/Layout.h"

#include <QRectF>
#include <QString>

#include <string>
#include <vector>

class QPainter;

namespace bpx::report {

struct DrawStep {
    enum class Kind { Text, Line, Box };
    Kind kind = Kind::Text;
    QRectF rect;            // 1/1000 mm; a line runs from the top left to the bottom right corner
    QString text;           // one line of text, drawn in rect without wrapping
    FontSpec font;
    Align align = Align::Left;
    QColor pen = Qt::black;
    QColor fill;            // invalid: not filled
    double penWidth = 0;    // 1/1000 mm
};

struct DocumentPage {
    std::vector<DrawStep> steps;
};

// Text measuring in 1/1000 mm, at a fixed fine resolution so that the layout never depends on a screen.
class TextMeasure {
public:
    static double lineHeight(const FontSpec &font);
    static double width(const FontSpec &font, const QString &text);
    // Word-wrapped lines that fit in width (a word longer than the width is broken).
    static std::vector<QString> wrap(const FontSpec &font, const QString &text, double width);
    // The longest start of text that fits in width.
    static QString cut(const FontSpec &font, const QString &text, double width);
};

class Document {
public:
    int pageWidth = 210000;
    int pageHeight = 296900;
    std::vector<DocumentPage> pages;

    // Paints one page on a painter whose device has the given resolution, with origin at the page corner.
    void paintPage(QPainter &painter, int index, double dotsPerInch) const;
    // Writes every page into a PDF file; false (with the reason in error) when the file cannot be written.
    bool writePdf(const std::string &path, const QString &title, std::string &error) const;
    // Plain text of a page, line by line from the top (what a reader of the PDF would find).
    QString pageText(int index) const;
};

} // namespace bpx::report
