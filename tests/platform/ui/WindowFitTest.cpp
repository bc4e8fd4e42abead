// What makes a window usable on a real screen: grid columns sized once the layout has run (titles whole,
// contents within the window, width rules kept), Escape on modeless windows, windows kept on the screen,
// and Qt's own dialogs in Italian.
#include "UiFixture.h"

#include "platform/ui/GridColumns.h"
#include "platform/ui/Keys.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/WindowPlace.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTranslator>
#include <QVBoxLayout>

#include <memory>
#include <numeric>

using namespace bpx;

namespace {

class WindowFit : public bpx::test::UiFixture {
protected:
    // A window of the given width holding a grid with the due-date list's long titles.
    std::unique_ptr<QWidget> windowWithGrid(int width, QTableView *&grid) {
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        grid = new QTableView(window.get());
        layout->addWidget(grid);
        auto *model = new QStandardItemModel(3, 4, grid);
        model->setHorizontalHeaderLabels({"CodicePagamento", "DescrizionePagamento", "N", "Banca"});
        for (int r = 0; r < 3; ++r) {
            model->setItem(r, 0, new QStandardItem("12"));
            model->setItem(r, 1, new QStandardItem("Rimessa diretta a 30 giorni fine mese data fattura"));
            model->setItem(r, 2, new QStandardItem(QString::number(r)));
            model->setItem(r, 3, new QStandardItem("Banca Popolare di Sondrio - agenzia di Tirano"));
        }
        grid->setModel(model);
        // Fitted as a window does it: from the start, before the layout has given the grid its size.
        ui::ColumnFitter::of(grid);
        window->resize(width, 300);
        return window;
    }

    void showAndSettle(QWidget &window) {
        window.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static int total(QTableView &grid) {
        int sum = 0;
        for (int c = 0; c < grid.model()->columnCount(); ++c) sum += grid.columnWidth(c);
        return sum;
    }
};

TEST_F(WindowFit, ColumnsTakeTitleAndContentsWithinTheGrid) {
    const struct {
        int windowWidth;
        bool contentsWhole;   // the window is wide enough for every text
    } cases[] = {{1400, true}, {700, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windowWidth);
        QTableView *grid = nullptr;
        auto window = windowWithGrid(c.windowWidth, grid);
        showAndSettle(*window);
        QHeaderView *header = grid->horizontalHeader();
        for (int col = 0; col < 4; ++col) {
            // No title is cut ("odicePagament"), whatever the width.
            EXPECT_GE(grid->columnWidth(col), header->sectionSizeHint(col)) << col;
            if (c.contentsWhole) EXPECT_GE(grid->columnWidth(col), static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(col)) << col;
        }
        if (!c.contentsWhole) EXPECT_LE(total(*grid), grid->viewport()->width());
        // The long texts get what is left, not the short ones.
        EXPECT_GT(grid->columnWidth(1), grid->columnWidth(0));
    }
}

TEST_F(WindowFit, WidthRulesHoldAndFollowTheLaidOutGrid) {
    QTableView *grid = nullptr;
    auto window = windowWithGrid(900, grid);
    ui::ColumnFitter *fitter = ui::ColumnFitter::of(grid);
    // A share of the grid, as the query window's "Condizione" column: right only once the grid is laid out.
    fitter->setRule(3, [](const QTableView &g) { return g.width() / 2; });
    fitter->setCharacters(2, 1);   // narrower than its title: the title wins
    showAndSettle(*window);
    EXPECT_EQ(grid->columnWidth(3), grid->width() / 2);
    EXPECT_EQ(grid->columnWidth(2), grid->horizontalHeader()->sectionSizeHint(2));
    window->resize(1200, 300);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(3), grid->width() / 2);

    // A column the user sized by hand is left to the user.
    QTest::mousePress(grid->horizontalHeader()->viewport(), Qt::LeftButton);
    grid->setColumnWidth(0, 222);
    QTest::mouseRelease(grid->horizontalHeader()->viewport(), Qt::LeftButton);
    window->resize(1000, 300);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(0), 222);
}

TEST_F(WindowFit, EscapeClosesAModelessWindowOnlyWhenIdle) {
    for (bool busy : {true, false}) {
        SCOPED_TRACE(busy);
        QWidget window;
        ui::closeOnEscape(&window, [busy] { return busy; });
        window.show();
        QCoreApplication::processEvents();
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_EQ(window.isVisible(), busy);
    }
}

TEST_F(WindowFit, WindowsOpenCentredAndStayOnTheScreen) {
    const QRect area = ui::availableArea(nullptr);
    ASSERT_FALSE(area.isEmpty());
    QWidget big;
    big.resize(area.width() + 300, area.height() + 200);
    ui::centreOnScreen(&big);
    EXPECT_EQ(big.size(), area.size());
    EXPECT_EQ(big.pos(), area.topLeft());

    QWidget small;
    small.resize(200, 100);
    ui::centreOnScreen(&small);
    EXPECT_LE((small.geometry().center() - area.center()).manhattanLength(), 2);

    // Left on a larger screen, or past the edge: it comes back whole.
    small.move(area.right() + 500, area.bottom() - 20);
    ui::keepOnScreen(&small);
    EXPECT_TRUE(area.contains(small.geometry())) << small.x() << "," << small.y();
    // Inside already: not moved.
    small.move(area.left() + 10, area.top() + 10);
    ui::keepOnScreen(&small);
    EXPECT_EQ(small.pos(), area.topLeft() + QPoint(10, 10));
}

// Qt's own button in its file dialog: "Annulla" once the library has found the application (the test
// program's, which loaded no translation); a host that chose another language keeps it.
TEST_F(WindowFit, QtOwnTextsInItalianUnlessTheHostChoseATranslation) {
    const auto cancelText = [] {
        QFileDialog dialog(nullptr, "Salva come PDF");
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        QCoreApplication::processEvents();
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        return buttons && buttons->button(QDialogButtonBox::Cancel)
                   ? buttons->button(QDialogButtonBox::Cancel)->text().toStdString()
                   : std::string("(no button)");
    };
    EXPECT_TRUE(ui::qtTextsTranslated());
    EXPECT_EQ(cancelText(), "Annulla");

    // Without the library's translator, a host that loaded German keeps German.
    for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>("bpxQtItaliano")) delete t;
    ASSERT_FALSE(ui::qtTextsTranslated());
    EXPECT_EQ(cancelText(), "Cancel");
    QTranslator german;
    ASSERT_TRUE(german.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&german);
    QObject owner;
    EXPECT_FALSE(ui::installItalianQtTexts(&owner));
    EXPECT_EQ(cancelText(), "Abbrechen");
    QCoreApplication::removeTranslator(&german);

    // With none, the library's own goes in, and goes with its owner.
    {
        QObject library;
        EXPECT_TRUE(ui::installItalianQtTexts(&library));
        EXPECT_EQ(cancelText(), "Annulla");
    }
    EXPECT_FALSE(ui::qtTextsTranslated());
    bpx::ui::ensureApplication();   // the library's call puts it back for the tests that follow
    EXPECT_TRUE(ui::qtTextsTranslated());
}

} // namespace
