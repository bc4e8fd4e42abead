// Reading a table for a grid without disturbing the window's cursor: the rows are read through the
// model's own cursor on the same file, which takes the window cursor's view at every reload, so the
// window's own fields, which show its cursor's record, never see the grid paint. Only a table held
// exclusively (a second cursor cannot open it) is read through the window's cursor, put back after
// every read, end flags included.
#include "platform/ui/TableModel.h"

#include "common/Euro.h"
#include "common/ItalianFormat.h"
#include "platform/tables/Table.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <limits>

namespace bpx::ui {

namespace {

// Rows read per fetch. Reload reads the first 256 bookmarks and each fetchMore reads 256 more, so
// a table of 600 records fills in three reads: 256, 256 and then 88, where eof ends the reading.
constexpr long long kChunk = 256;
// Once 4096 rows' values are cached, rowValues empties the whole cache before adding the next row,
// so the cache's memory stays bounded; any row is simply read again when painted.
constexpr int kCacheLimit = 4096;

// Numeric field types are right-aligned in data(); memos, strings, dates and every other type fall
// to the left.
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

// The model keeps rows as bare rowids and rebuilds a bookmark from one for each goto; the
// Bookmark's other members keep their defaults.
tables::Bookmark mark(long long rowid) {
    tables::Bookmark b;
    b.rowid = rowid;
    return b;
}

} // namespace

// One read of the model: when it goes through the followed cursor (exclusive table), the cursor is
// put back on its record (and past the end again when it was there) once the read is over.
class TableModel::Reading {
public:
    // A restore is needed only when the model reads through the followed cursor itself. On an
    // empty table nothing is saved, so m_rowid stays 0 and the destructor sends the cursor to
    // first().
    explicit Reading(const TableModel &model) : m_table(model.reader()) {
        m_restore = m_table && m_table == model.m_table;
        if (!m_restore || m_table->isEmpty()) return;
        m_rowid = m_table->bookmark().rowid;
        m_eof = m_table->eof();
        m_bof = m_table->bof();
    }
    // A saved rowid of 0 means the table was empty when the read began. Otherwise the cursor goes
    // back to its record and steps past it again when it stood past an end. Errors are swallowed,
    // because a destructor must not throw.
    ~Reading() {
        if (!m_restore) return;
        try {
            if (m_rowid == 0) {
                m_table->first();
                return;
            }
            m_table->gotoBookmark(mark(m_rowid));
            if (m_eof) m_table->next();
            else if (m_bof) m_table->prior();
        } catch (const Error &) {
            try {
                m_table->first();   // the record is gone: where a re-read would leave the cursor
            } catch (const Error &) {
            }
        }
    }
    // A copy would put the cursor back twice.
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

    tables::Table &table() const { return *m_table; }
    // The followed cursor already stands on the record: no move at all.
    bool standsOn(long long rowid) const { return m_restore && m_rowid == rowid && !m_eof; }

private:
    tables::Table *m_table;
    bool m_restore = false;
    long long m_rowid = 0;
    bool m_eof = false, m_bof = false;
};

// The field name is captured by value. Each call reads the date of the record the table stands on,
// so it must be called with the reader on the cell's row, as readValues does.
std::function<int(tables::Table &)> decimalsOfDocumentDated(std::string dateField) {
    return [dateField = std::move(dateField)](tables::Table &record) {
        return DecimaliDocumento(record.fieldByName(dateField).asDate());
    };
}

// The followed cursor is not owned. No row is read until reload().
TableModel::TableModel(tables::Table *table, QObject *parent) : QAbstractTableModel(parent), m_table(table) {}

TableModel::~TableModel() = default;

// Cached values are laid out by column, so they are dropped with the old columns. The row
// bookmarks stay.
void TableModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    m_cache.clear();
    endResetModel();
}

// Plain fields: empty titles, so the header shows the field name, and no amount formatting.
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

// The flag is set first, so a failure is not retried before the next reload. The own cursor is
// reopened only when the followed one is on another file; otherwise it only takes the view again.
// A closed, absent or exclusive followed cursor resets it, so reader() falls back to m_table.
void TableModel::prepareReader() {
    m_readerReady = true;
    if (!m_table || !m_table->isOpen() || m_table->isExclusive()) {
        m_own.reset();
        return;
    }
    try {
        if (!m_own || m_own->path() != m_table->path()) {
            m_own = std::make_unique<tables::Table>(m_table->directory(), m_table->fileName());
            m_own->open();
        }
        m_own->copyView(*m_table);
    } catch (const Error &) {
        m_own.reset();   // read through the followed cursor, as for an exclusive table
    }
}

// May return null when no table is followed.
tables::Table *TableModel::reader() const {
    if (m_own && m_own->isOpen()) return m_own.get();
    return m_table;
}

bool TableModel::usable() const {
    tables::Table *r = reader();
    if (!r || !r->isOpen()) return false;
    // Reading through the followed cursor would post or drop the record it is editing.
    return r != m_table || m_table->state() == tables::TableState::Browse;
}

// Clearing m_readerReady makes the next read take the followed cursor's view again. The first
// chunk is read without notifications, since the reset already tells the views.
void TableModel::reload() {
    beginResetModel();
    m_rows.clear();
    m_cache.clear();
    m_complete = false;
    m_readerReady = false;
    readRows(kChunk, false);
    endResetModel();
}

// The next data() call on the row misses the cache and reads the record again.
void TableModel::refreshRow(int row) {
    m_cache.remove(row);
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Reading resumes after the last known row: goto its bookmark, then next(). An error ends the
// reading for good but keeps the rows found so far.
void TableModel::readRows(long long count, bool notify) {
    if (m_complete) return;
    if (!m_readerReady) prepareReader();
    if (!usable()) {
        m_complete = true;
        return;
    }
    std::vector<long long> found;
    {
        Reading reading(*this);
        tables::Table &t = reading.table();
        try {
            if (m_rows.empty()) {
                t.first();
            } else {
                t.gotoBookmark(mark(m_rows.back()));
                t.next();
            }
            while (!t.eof() && static_cast<long long>(found.size()) < count) {
                found.push_back(t.bookmark().rowid);
                t.next();
            }
            if (t.eof()) m_complete = true;
        } catch (const Error &) {
            m_complete = true;
        }
    }
    // Nothing to insert; beginInsertRows with last below first would be invalid.
    if (found.empty()) return;
    const int first = static_cast<int>(m_rows.size());
    if (notify) beginInsertRows(QModelIndex(), first, first + static_cast<int>(found.size()) - 1);
    m_rows.insert(m_rows.end(), found.begin(), found.end());
    if (notify) endInsertRows();
}

// A record being inserted has no row yet, and a rowid of 0 has none either.
int TableModel::currentRow() {
    if (!usable() || !m_table->isOpen() || m_table->isEmpty() ||
        m_table->state() == tables::TableState::Insert)
        return -1;
    const long long here = m_table->bookmark().rowid;
    if (here == 0) return -1;
    // The followed cursor's position in its order is the likely row; the rows are read up to it.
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

// This is the one place the model moves the followed cursor. It reads up to the row plus a chunk,
// and returns false when the row is beyond the table or its record can no longer be reached.
bool TableModel::gotoRow(int row) {
    if (row < 0 || !m_table || !m_table->isOpen() || !usable()) return false;
    if (row >= static_cast<int>(m_rows.size())) readRows(row - static_cast<long long>(m_rows.size()) + kChunk, true);
    if (row >= static_cast<int>(m_rows.size())) return false;
    try {
        m_table->gotoBookmark(mark(m_rows[row]));
    } catch (const Error &) {
        return false;
    }
    return true;
}

// An out-of-range row gives a default bookmark.
tables::Bookmark TableModel::bookmarkAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
    return mark(m_rows[row]);
}

// Values come from the reader's current record, so the caller positions it first. A null amount
// shows an empty cell. CRLF is replaced before the lone CR and LF, so each pair becomes one space,
// not two. A failing field empties only its own cell.
QStringList TableModel::readValues() const {
    QStringList values;
    tables::Table &t = *reader();
    for (const GridColumn &c : m_columns) {
        try {
            tables::Field f = t.fieldByName(c.field);
            if (c.amountDecimals) {
                values << (f.isNull() ? QString() : QString::fromStdString(formatAmount(f.asFloat(), c.amountDecimals(t))));
                continue;
            }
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

// The method is const but fills the mutable cache, and it returns a reference into that cache.
// Callers pass a row within m_rows, as data() checks.
const QStringList &TableModel::rowValues(int row) const {
    auto cached = m_cache.constFind(row);
    if (cached != m_cache.constEnd()) return *cached;
    if (m_cache.size() >= kCacheLimit) m_cache.clear();
    QStringList values;
    if (usable()) {
        try {
            Reading reading(*this);
            if (!reading.standsOn(m_rows[row])) reading.table().gotoBookmark(mark(m_rows[row]));
            values = readValues();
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
    // usable() is checked first, because reader() may be null.
    if (role == Qt::TextAlignmentRole && usable()) {
        const GridColumn &column = m_columns[index.column()];
        if (column.amountDecimals) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        const std::string &name = column.field;
        tables::Table *t = reader();
        if (t->hasField(name) && rightAligned(t->fieldByName(name).type()))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= static_cast<int>(m_columns.size())) return {};
    const GridColumn &c = m_columns[section];
    return QString::fromStdString(c.title.empty() ? c.field : c.title);
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // ItemIsEditable is never set: the grid is read-only.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Qt's views call this and fetchMore while scrolling, which reads rows a chunk at a time.
bool TableModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !m_complete; }

void TableModel::fetchMore(const QModelIndex &parent) {
    if (!parent.isValid()) readRows(kChunk, true);
}

DataGrid::DataGrid(QWidget *parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Each row is as tall as the font plus 4 pixels. Turning off Tab navigation lets Tab leave the
    // grid.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void DataGrid::setTableModel(TableModel *model) {
    QItemSelectionModel *old = selectionModel();
    m_model = model;
    setModel(model);
    // setModel gives the view a new selection model without deleting the old one, so the old one
    // is deleted here.
    if (old && old != selectionModel()) old->deleteLater();
    if (!model) return;
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                // While m_syncing is set, selection changes come from the code following the
                // cursor, so they must neither move the cursor nor emit recordChanged.
                if (m_syncing || !current.isValid() || !m_model) return;
                if (m_model->gotoRow(current.row())) emit recordChanged();
            });
    syncToCursor();
    emit rowsReloaded();
}

void DataGrid::setCurrentCell(int row, int column) {
    const QModelIndex target = m_model->index(row, column);
    // ClearAndSelect leaves the current cell as the only one selected, so a search shows the cell
    // it found.
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

void DataGrid::syncToCursor() {
    if (!m_model) return;
    QScopedValueRollback<bool> guard(m_syncing, true);
    const int row = m_model->currentRow();
    // When the cursor has no row, the grid shows no current cell at all.
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    // The current column is kept; without one, the grid uses the first column.
    setCurrentCell(row, currentIndex().isValid() ? currentIndex().column() : 0);
}

void DataGrid::setCurrentColumn(int column) {
    if (!m_model || column < 0 || column >= m_model->columnCount()) return;
    QScopedValueRollback<bool> guard(m_syncing, true);
    const int row = m_model->currentRow();
    if (row >= 0) setCurrentCell(row, column);
}

void DataGrid::reloadFromTable() {
    if (!m_model) return;
    {
        // The guard covers only the reset, so the selection changes it causes do not move the
        // cursor. syncToCursor then sets its own guard.
        QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->reload();
    }
    syncToCursor();
    emit rowsReloaded();
}

void DataGrid::refreshCurrentRow() {
    if (!m_model) return;
    // currentRow may read further rows to find the cursor's record.
    const int row = m_model->currentRow();
    if (row >= 0) m_model->refreshRow(row);
}

std::string DataGrid::currentField() const {
    if (!m_model || !currentIndex().isValid()) return {};
    return m_model->fieldOfColumn(currentIndex().column());
}

void DataGrid::keyPressEvent(QKeyEvent *event) {
    // Enter counts only with no modifier other than the keypad's. Without a current cell, the key
    // goes on to the view.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (currentIndex().isValid()) {
            event->accept();
            emit rowChosen();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    // The cell is taken before the base handler runs. rowChosen is emitted only when the cursor
    // really followed to the clicked row, which means gotoRow succeeded.
    const QModelIndex cell = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && cell.isValid() && m_model && m_model->currentRow() == cell.row())
        emit rowChosen();
}

} // namespace bpx::ui
