// Column fitting (see GridColumns.h). A fit runs from the event loop once the layout has sized the grid:
// every cause (shown, resized, new model, new rows at the top) only asks for one.
#include "platform/ui/GridColumns.h"

#include "platform/ui/TableModel.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace bpx::ui {

namespace {
constexpr const char *kFitterName = "bpxColumnFitter";
constexpr int kCellMargin = 8;
} // namespace

ColumnFitter::ColumnFitter(QTableView *grid) : QObject(grid), m_grid(grid) {
    setObjectName(QLatin1String(kFitterName));
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    QHeaderView *header = grid->horizontalHeader();
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { schedule(); });
    // A data-aware grid says when its rows were read again and it stands on its record: a grid on
    // screen is fitted then and there, so that nothing (a picture, a script's next step) sees the old
    // widths.
    if (auto *data = qobject_cast<DataGrid *>(grid))
        connect(data, &DataGrid::rowsReloaded, this, [this] { fitNowOrLater(); });
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting && property("dragging").toBool()) m_userSized = true;
    });
    watchModel();
}

ColumnFitter *ColumnFitter::of(QTableView *grid) {
    if (auto *found = grid->findChild<ColumnFitter *>(QLatin1String(kFitterName), Qt::FindDirectChildrenOnly))
        return found;
    auto *fitter = new ColumnFitter(grid);
    fitter->schedule();
    return fitter;
}

void ColumnFitter::setRule(int column, Rule width) {
    m_rules[column] = std::move(width);
    schedule();
}

void ColumnFitter::setCharacters(int column, int characters) {
    setRule(column, [characters](const QTableView &grid) {
        return characters * std::max(grid.fontMetrics().averageCharWidth(), 1) + kCellMargin;
    });
}

void ColumnFitter::clearRules() {
    m_rules.clear();
    schedule();
}

void ColumnFitter::watchModel() {
    QAbstractItemModel *model = m_grid->model();
    if (model == m_watchedModel) return;
    if (m_watchedModel) disconnect(m_watchedModel, nullptr, this, nullptr);
    m_watchedModel = model;
    if (!model) return;
    // The header resets its sections on these signals too, maybe after this object heard them: the fit
    // comes from the event loop, after both.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { schedule(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { schedule(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) {
        if (first == 0) schedule();   // the first rows, not the ones read while scrolling
    });
    connect(model, &QObject::destroyed, this, [this] { m_watchedModel = nullptr; });
}

void ColumnFitter::schedule() {
    if (m_pending) return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        if (m_grid->isVisible()) fit();
    });
}

void ColumnFitter::fitNowOrLater() {
    if (m_grid->isVisible()) fit();
    schedule();
}

bool ColumnFitter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid->horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) setProperty("dragging", true);
        else if (event->type() == QEvent::MouseButtonRelease) setProperty("dragging", false);
        return false;
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) schedule();
    return false;
}

std::map<int, int> ColumnFitter::widths() const {
    std::map<int, int> out;
    const QAbstractItemModel *model = m_grid->model();
    if (!model) return out;
    QHeaderView *header = m_grid->horizontalHeader();
    const int columns = model->columnCount();
    // The viewport: a vertical scroll bar that comes or goes resizes it, and that asks for a new fit.
    const int available = m_grid->viewport()->width();
    std::map<int, int> wanted, least;
    int fixed = 0;
    for (int c = 0; c < columns; ++c) {
        if (m_grid->isColumnHidden(c)) continue;
        const int title = std::max(header->sectionSizeHint(c), 0);
        if (auto rule = m_rules.find(c); rule != m_rules.end()) {
            out[c] = std::max(rule->second(*m_grid), title);
            fixed += out[c];
            continue;
        }
        // (QTableView keeps its override protected; the base class offers it.)
        const int content = std::max(static_cast<const QAbstractItemView *>(m_grid)->sizeHintForColumn(c), 0);
        wanted[c] = std::max(title, content) + 2;
        least[c] = title;
    }
    int sumWanted = 0, sumLeast = 0;
    for (const auto &[c, w] : wanted) sumWanted += w;
    for (const auto &[c, w] : least) sumLeast += w;
    const int room = available - fixed;
    if (sumWanted <= room || sumWanted == sumLeast) {
        for (const auto &[c, w] : wanted) out[c] = w;
        return out;
    }
    // Too wide: every column keeps its title; what is left goes to the wider contents in proportion.
    const int spare = std::max(room - sumLeast, 0);
    const int extra = sumWanted - sumLeast;
    for (const auto &[c, w] : wanted) {
        const int over = w - least[c];
        out[c] = least[c] + static_cast<int>(static_cast<long long>(over) * spare / extra);
    }
    return out;
}

void ColumnFitter::fit() {
    watchModel();
    if (m_userSized || !m_grid->model()) return;
    // Between a new model and the header's new sections: the fit that follows will do.
    if (m_grid->horizontalHeader()->count() != m_grid->model()->columnCount()) return;
    m_fitting = true;
    for (const auto &[c, w] : widths()) m_grid->setColumnWidth(c, w);
    m_fitting = false;
}

} // namespace bpx::ui
