// Reading a table cursor for a grid without disturbing it: every read that moves the cursor puts it
// back on its record (and past the end again when it was there), so a window's own fields, which show
// the cursor's record, never see the grid paint.
#include "platform/ui/TableModel.h"

#include "platform/tables/Table.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

#include <limits>

namespace bpx::ui {

namespace {

constexpr long long kChunk = 256;
constexpr int kCacheLimit = 4096;

bool rightAligned(tables::FieldType type) {
    using tables::FieldType;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
    case FieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

tables::Bookmark mark(long long rowid) {
    tables::Bookmark b;
    b.rowid = rowid;
    return b;
}

} // namespace

TableModel::TableModel(tables::Table *table, QObject *parent) : QAbstractTableModel(parent), m_table(table) {}

void TableModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    m_cache.clear();
    endResetModel();
}

void TableModel::setFields(const std::vector<std::string> &fields) {
    std::vector<GridColumn> columns;
    for (const std::string &f : fields) columns.push_back({f, {}});
    setColumns(std::move(columns));
}

std::string TableModel::fieldOfColumn(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return {};
    return m_columns[column].field;
}

int TableModel::columnOfField(const std::string &field) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field == field) return static_cast<int>(i);
    }
    return -1;
}

bool TableModel::usable() const {
    return m_table && m_table->isOpen() && m_table->state() == tables::TableState::Browse;
}

TableModel::Position TableModel::savePosition() const {
    Position p;
    if (m_table->isEmpty()) return p;
    p.rowid = m_table->bookmark().rowid;
    p.eof = m_table->eof();
    p.bof = m_table->bof();
    return p;
}

void TableModel::restorePosition(const Position &p) const {
    if (p.rowid == 0) {
        m_table->first();
        return;
    }
    try {
        m_table->gotoBookmark(mark(p.rowid));
        if (p.eof) m_table->next();
        else if (p.bof) m_table->prior();
    } catch (const Error &) {
        m_table->first();   // the record is gone: where a re-read would leave the cursor
    }
}

void TableModel::reload() {
    beginResetModel();
    m_rows.clear();
    m_cache.clear();
    m_complete = false;
    readRows(kChunk, false);
    endResetModel();
}

void TableModel::refreshRow(int row) {
    m_cache.remove(row);
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TableModel::readRows(long long count, bool notify) {
    if (m_complete) return;
    if (!usable()) {
        m_complete = true;
        return;
    }
    std::vector<long long> found;
    const Position saved = savePosition();
    try {
        if (m_rows.empty()) {
            m_table->first();
        } else {
            m_table->gotoBookmark(mark(m_rows.back()));
            m_table->next();
        }
        while (!m_table->eof() && static_cast<long long>(found.size()) < count) {
            found.push_back(m_table->bookmark().rowid);
            m_table->next();
        }
        if (m_table->eof()) m_complete = true;
    } catch (const Error &) {
        m_complete = true;
    }
    restorePosition(saved);
    if (found.empty()) return;
    const int first = static_cast<int>(m_rows.size());
    if (notify) beginInsertRows(QModelIndex(), first, first + static_cast<int>(found.size()) - 1);
    m_rows.insert(m_rows.end(), found.begin(), found.end());
    if (notify) endInsertRows();
}

int TableModel::currentRow() {
    if (!usable() || m_table->isEmpty()) return -1;
    const long long here = m_table->bookmark().rowid;
    const long long recNo = m_table->recNo();
    if (recNo > static_cast<long long>(m_rows.size()))
        readRows(recNo - static_cast<long long>(m_rows.size()) + kChunk, true);
    if (recNo > 0 && recNo <= static_cast<long long>(m_rows.size()) && m_rows[recNo - 1] == here)
        return static_cast<int>(recNo - 1);
    for (;;) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i] == here) return static_cast<int>(i);
        }
        if (m_complete) return -1;
        readRows(std::numeric_limits<long long>::max(), true);
    }
}

bool TableModel::gotoRow(int row) {
    if (row < 0 || !usable()) return false;
    if (row >= static_cast<int>(m_rows.size())) readRows(row - static_cast<long long>(m_rows.size()) + kChunk, true);
    if (row >= static_cast<int>(m_rows.size())) return false;
    try {
        m_table->gotoBookmark(mark(m_rows[row]));
    } catch (const Error &) {
        return false;
    }
    return true;
}

tables::Bookmark TableModel::bookmarkAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
    return mark(m_rows[row]);
}

QStringList TableModel::readValues() const {
    QStringList values;
    for (const GridColumn &c : m_columns) {
        try {
            tables::Field f = m_table->fieldByName(c.field);
            QString text = QString::fromStdString(f.asString());
            if (f.type() == tables::FieldType::Memo) {
                text.replace(QLatin1String("\r\n"), QLatin1String(" "));
                text.replace(u'\n', u' ').replace(u'\r', u' ');
            }
            values << text;
        } catch (const Error &) {
            values << QString();
        }
    }
    return values;
}

const QStringList &TableModel::rowValues(int row) const {
    auto cached = m_cache.constFind(row);
    if (cached != m_cache.constEnd()) return *cached;
    if (m_cache.size() >= kCacheLimit) m_cache.clear();
    QStringList values;
    if (usable()) {
        try {
            const Position saved = savePosition();
            if (saved.rowid != 0 && !saved.eof && saved.rowid == m_rows[row]) {
                values = readValues();
            } else {
                m_table->gotoBookmark(mark(m_rows[row]));
                values = readValues();
                restorePosition(saved);
            }
        } catch (const Error &) {
            values.clear();
        }
    }
    while (values.size() < static_cast<int>(m_columns.size())) values << QString();
    return *m_cache.insert(row, values);
}

int TableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()) ||
        index.column() >= static_cast<int>(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return rowValues(index.row()).at(index.column());
    if (role == Qt::TextAlignmentRole && usable()) {
        const std::string &name = m_columns[index.column()].field;
        if (m_table->hasField(name) && rightAligned(m_table->fieldByName(name).type()))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= static_cast<int>(m_columns.size())) return {};
    const GridColumn &c = m_columns[section];
    return QString::fromStdString(c.title.empty() ? c.field : c.title);
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TableModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !m_complete; }

void TableModel::fetchMore(const QModelIndex &parent) {
    if (!parent.isValid()) readRows(kChunk, true);
}

DataGrid::DataGrid(QWidget *parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void DataGrid::setTableModel(TableModel *model) {
    QItemSelectionModel *old = selectionModel();
    m_model = model;
    setModel(model);
    if (old && old != selectionModel()) old->deleteLater();
    if (!model) return;
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (m_syncing || !current.isValid() || !m_model) return;
                if (m_model->gotoRow(current.row())) emit recordChanged();
            });
    syncToCursor();
}

void DataGrid::syncToCursor() {
    if (!m_model) return;
    QScopedValueRollback<bool> guard(m_syncing, true);
    const int row = m_model->currentRow();
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = m_model->index(row, column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
}

void DataGrid::reloadFromTable() {
    if (!m_model) return;
    {
        QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->reload();
    }
    syncToCursor();
}

std::string DataGrid::currentField() const {
    if (!m_model || !currentIndex().isValid()) return {};
    return m_model->fieldOfColumn(currentIndex().column());
}

} // namespace bpx::ui
