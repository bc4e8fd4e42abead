// The engine's windows: the preview (pages, zoom, save as PDF) and the layout editor opened by design()
// (saved and read back, errors reported, changes kept only when saved), driven as a user would.
#include "platform/report/ReportJob.h"
#include "platform/report/ReportWindows.h"

#include "common/Clock.h"
#include "common/Date.h"
#include "platform/ui/UiFixture.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace bpx::report;

namespace {

// Each test gets a fresh temporary directory and a clock fixed on one day, so file names and
// proposed names repeat from run to run.
class ReportWindows : public bpx::test::UiFixture {
protected:
    bpx::test::TempDir dir;
    bpx::Clock clock = bpx::Clock::fixedOn(bpx::Date::fromYmd(2026, 3, 9));
};

// Two-page document built in code, with one text step per page at the same rectangle, so the
// preview can be tested without a layout file.
Document twoPages() {
    Document d;
    for (const char *text : {"Prima pagina", "Seconda pagina"}) {
        DrawStep s;
        s.rect = QRectF(20000, 20000, 100000, 6000);
        s.text = QString::fromUtf8(text);
        d.pages.push_back(DocumentPage{{s}});
    }
    return d;
}

TEST_F(ReportWindows, PreviewTurnsPagesZoomsAndSavesThePdf) {
    const Document document = twoPages();
    PreviewWindow window(nullptr, document, QStringLiteral("LETTRAP"));
    window.show();
    // Widgets are found by object name; the test stops if any is missing, since every later step
    // uses them.
    auto *label = window.findChild<QLabel *>(QStringLiteral("LabelPagina"));
    auto *zoom = window.findChild<QComboBox *>(QStringLiteral("ComboZoom"));
    auto *page = window.findChild<QScrollArea *>(QStringLiteral("ScrollPagina"));
    ASSERT_TRUE(label && zoom && page);
    EXPECT_EQ(window.windowTitle().toStdString(), "Anteprima di stampa - LETTRAP");
    EXPECT_EQ(label->text().toStdString(), "Pagina 1 di 2");
    // Successiva on the last page leaves it on page 2 of 2, while Prima and Ultima jump to the
    // ends.
    const struct { const char *button; const char *label; } steps[] = {
        {"ButtonSuccessiva", "Pagina 2 di 2"}, {"ButtonSuccessiva", "Pagina 2 di 2"},
        {"ButtonPrecedente", "Pagina 1 di 2"}, {"ButtonUltima", "Pagina 2 di 2"}, {"ButtonPrima", "Pagina 1 di 2"}};
    for (const auto &s : steps) {
        window.findChild<QPushButton *>(QString::fromLatin1(s.button))->click();
        EXPECT_EQ(label->text().toStdString(), s.label) << s.button;
    }
    // The width before any zoom change is the reference; choosing the 200 entry must double it,
    // within 2 pixels.
    const int width100 = page->widget()->width();
    zoom->setCurrentIndex(zoom->findData(200));
    EXPECT_NEAR(page->widget()->width(), 2 * width100, 2);

    // The zooms that fit the page, or its width, to what the window shows.
    const QSize room = page->maximumViewportSize();
    // room is measured once, before fitting, as the viewport's size without scroll bars; Adatta
    // pagina must fit both sides and fill over 90% of the height.
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("Adatta pagina")));
    EXPECT_LE(page->widget()->width(), room.width());
    EXPECT_LE(page->widget()->height(), room.height());
    EXPECT_GT(page->widget()->height(), room.height() * 9 / 10);
    // Adatta larghezza only has to fit the width and fill over 90% of it; the height is not
    // checked.
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("Adatta larghezza")));
    EXPECT_LE(page->widget()->width(), room.width());
    EXPECT_GT(page->widget()->width(), room.width() * 9 / 10);

    // "Salva PDF" proposes the report's name and the day, and says where the file went.
    EXPECT_EQ(window.proposedPdfName(QDate(2026, 3, 9)).toStdString(), "LETTRAP 2026-03-09.pdf");
    const std::string pdf = dir.file("copia.pdf");
    // The script answers the file dialog with this path, then the message box that names it.
    bpx::ui::Automation::startFromText("file " + pdf + "\nanswer OK PDF salvato in " + pdf + "\n");
    window.findChild<QPushButton *>(QStringLiteral("ButtonSalvaPdf"))->click();
    EXPECT_EQ(allFailures(), "");
    EXPECT_TRUE(hasLine("[info] PDF salvato in " + pdf)) << lines.size();
    std::string text;
    // Without -layout, pdftotext separates the two pages with a form feed, which the pattern
    // requires between the two texts.
    ASSERT_EQ(bpx::test::runCommand("pdftotext " + bpx::test::q(pdf) + " -", &text), 0);
    EXPECT_TRUE(std::regex_search(text, std::regex("Prima pagina\\s+\\f\\s*Seconda pagina"))) << text;
}

// The preview opens within the screen's free area, whatever its own size, and each key has its letter.
TEST_F(ReportWindows, PreviewFitsTheScreenAndItsKeysAreDistinct) {
    const Document document = twoPages();
    PreviewWindow window(nullptr, document, QStringLiteral("LETTRAP"));
    window.show();
    // availableGeometry() leaves out the space the desktop reserves, such as task bars, so the
    // window has to fit inside what remains.
    const QRect area = window.screen()->availableGeometry();
    EXPECT_LE(window.width(), area.width());
    EXPECT_LE(window.height(), area.height());
    EXPECT_TRUE(area.contains(window.pos())) << window.x() << "," << window.y();
    QStringList letters;
    for (QPushButton *b : window.findChildren<QPushButton *>()) {
        // Buttons without & have no key and are skipped; for the rest, the letter after & is
        // compared case-insensitively with those already seen.
        const int amp = b->text().indexOf(u'&');
        if (amp < 0) continue;
        const QString letter = b->text().mid(amp + 1, 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << b->text().toStdString();
        letters << letter;
    }
}

// The editor asks to save only after a change, and writes the file back in its own line ends and encoding.
TEST_F(ReportWindows, DesignerKeepsTheFileAsItWas) {
    // Each case writes its bytes, then either edits or just closes, and compares the file byte for
    // byte: typed LF text comes back with CR LF in a CR LF file, a typed accented letter is
    // written as one byte in a Windows-1252 file, and the UTF-8 mark stays in front.
    const struct {
        const char *name;
        std::string before;
        const char *edited;   // the text typed in the editor; null: closed unchanged
        std::string after;
    } cases[] = {
        {"CR LF, closed unchanged", "[Layout]\r\n xSize=210000\r\n", nullptr, "[Layout]\r\n xSize=210000\r\n"},
        {"CR LF, saved", "[Layout]\r\n xSize=210000\r\n", "[Layout]\n xSize=100000\n", "[Layout]\r\n xSize=100000\r\n"},
        {"LF, saved", "[Layout]\n xSize=210000\n", "[Layout]\n xSize=100000\n", "[Layout]\n xSize=100000\n"},
        {"Windows-1252, closed unchanged", "[Layout]\r\n; Societ\xe0\r\n", nullptr, "[Layout]\r\n; Societ\xe0\r\n"},
        {"Windows-1252, saved", "[Layout]\r\n; Societ\xe0\r\n", "[Layout]\n; Citt\u00e0\n", "[Layout]\r\n; Citt\xe0\r\n"},
        {"UTF-8 with its mark, closed unchanged", "\xEF\xBB\xBF[Layout]\n; Citt\u00e0\n", nullptr,
         "\xEF\xBB\xBF[Layout]\n; Citt\u00e0\n"},
        {"UTF-8 with its mark, saved", "\xEF\xBB\xBF[Layout]\n", "[Layout]\n; Citt\u00e0\n", "\xEF\xBB\xBF[Layout]\n; Citt\u00e0\n"},
    };
    // Every case uses the same path, rewritten at its start; failures and lines are cleared at its
    // end so one case's output does not leak into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = dir.file("FORNENA.lst");
        std::ofstream(project, std::ios::binary) << c.before;
        if (c.edited) {
            // The editor is driven directly, with no window shown: its text is replaced and save()
            // is called.
            LayoutEditor editor(nullptr, QStringLiteral("Design"), project);
            editor.findChild<QPlainTextEdit *>(QStringLiteral("MemoReport"))->setPlainText(QString::fromUtf8(c.edited));
            EXPECT_TRUE(editor.save());
        } else {
            // Closed without a change: no question (an unanswered one would fail the run).
            ReportJob job(clock);
            // The script only clicks Chiudi, so any question about saving would go unanswered.
            bpx::ui::Automation::startFromText("window Design\nclick Chiudi\n");
            EXPECT_EQ(job.design(ProjectType::List, nullptr, "Design", project), kOk);
            bpx::ui::Automation::stop();
        }
        EXPECT_EQ(allFailures(), "");
        EXPECT_EQ(bpx::test::fileContents(project), c.after);
        failures.clear();
        lines.clear();
    }
}

TEST_F(ReportWindows, DesignerSavesReadsBackAndReportsErrors) {
    const std::string good = "[Layout]\n xSize=210000\n ySize=296900\n";
    const struct {
        const char *name;
        std::string script;
        std::string fileAfter;
        int answer;
    } cases[] = {
        {"closed unchanged", "window Design Lists\nclick Chiudi\n", good, kOk},
        {"saved with an error",
         "window Design Lists\ntype MemoReport qualcosa\nclick Salva\nanswer OK contiene errori\nclick Chiudi\n",
         "qualcosa", kBadProject},
        {"changed, not saved", "window Design Lists\ntype MemoReport qualcosa\nclick Chiudi\nanswer No Salvare\n", good, kOk},
        {"changed, saved on closing",
         "window Design Lists\ntype MemoReport [Layout]\nclick Chiudi\nanswer Yes Salvare\n", "[Layout]", kOk},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = dir.file("STRITAC.lst");
        // Each case starts from the same valid layout, so fileAfter shows what the case left: the
        // typed text alone, with no newline, or the untouched file.
        std::ofstream(project, std::ios::binary) << good;
        ReportJob job(clock);
        int definitions = 0;
        // Both handlers add to one counter; each case expects two calls in all, whether or not the
        // file changed.
        job.setDefineVariablesHandler([&] { ++definitions; });
        job.setDefineFieldsHandler([&] { ++definitions; });
        job.setDefinitionEventsEnabled(true);
        bpx::ui::Automation::startFromText(c.script);
        // A saved layout that the engine rejects is still written, but design() answers
        // kBadProject; answering No on closing keeps the file and gives kOk.
        EXPECT_EQ(job.design(ProjectType::List, nullptr, "Design Lists", project), c.answer);
        EXPECT_EQ(allFailures(), "");
        EXPECT_EQ(bpx::test::fileContents(project), c.fileAfter);
        EXPECT_EQ(definitions, 2);
        // The window title is the given title followed by the project's file name.
        EXPECT_TRUE(hasLine("[window] Design Lists - STRITAC.lst"));
        bpx::ui::Automation::stop();
        failures.clear();
        lines.clear();
    }
    ReportJob job(clock);
    // A missing project gives kFileNotFound with no script running.
    EXPECT_EQ(job.design(ProjectType::List, nullptr, "Design Lists", dir.file("MANCA.lst")), kFileNotFound);
}

} // namespace
