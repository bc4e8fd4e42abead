// Laying out text in 1/1000 mm: lines wrap at blanks within the width, a word wider than the line is
// broken, blanks inside a line stay, and nothing of the text is lost.
#include "platform/report/Document.h"

#include <gtest/gtest.h>

using namespace bpx::report;

namespace {

TEST(TextLayout, WrapKeepsEveryCharacterWithinTheWidth) {
    const FontSpec font;   // Arial 10
    const double width = 60000;   // 6 cm
    const struct {
        QString text;
        size_t minLines;
    } cases[] = {
        {QStringLiteral("Si dichiara che il destinatario della presente ha percepito da questa Ditta, nell'anno 2005, "
                        "compensi per prestazioni professionali"), 3},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 NOVECENTO"), 2},
        {QStringLiteral("breve"), 1},
        {QString(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto lines = TextMeasure::wrap(font, c.text, width);
        EXPECT_GE(lines.size(), c.minLines);
        QString joined;
        for (const QString &l : lines) {
            EXPECT_LE(TextMeasure::width(font, l), width) << l.toStdString();
            joined += l;
        }
        QString expected = c.text;
        expected.remove(QLatin1Char(' '));
        joined.remove(QLatin1Char(' '));
        EXPECT_EQ(joined.toStdString(), expected.toStdString());
    }
    EXPECT_EQ(TextMeasure::wrap(font, QStringLiteral("Pagina n\u00b0  3"), width),
              std::vector<QString>{QStringLiteral("Pagina n\u00b0  3")});
    EXPECT_EQ(TextMeasure::cut(font, QStringLiteral("CONTO FISCALE"), 1), QString());
    EXPECT_GT(TextMeasure::lineHeight(font), 3000);   // 10 points are about 3.5 mm
    EXPECT_LT(TextMeasure::lineHeight(font), 5000);
}

} // namespace
