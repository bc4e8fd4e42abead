// Data-aware grids: a read-only Qt model over a local table cursor, and a grid view that keeps the
// cursor and its current row in step. The model keeps only the bookmarks of the rows, in the order of
// the cursor's index, read a chunk at a time as the grid scrolls (tables may hold 100,000 records), and
// reads the values of the rows on display, putting the cursor back where it was each time.
#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>

#include <string>
#include <vector>

namespace bpx::tables {
class Table;
struct Bookmark;
} // namespace bpx::tables

namespace bpx::ui {

struct GridColumn {
    std::string field;
    std::string title;   // empty: the field name
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(tables::Table *table, QObject *parent = nullptr);

    tables::Table *table() const { return m_table; }

    // The fields shown, in grid order. Resets the model.
    void setColumns(std::vector<GridColumn> columns);
    void setFields(const std::vector<std::string> &fields);
    const std::vector<GridColumn> &columns() const { return m_columns; }
    std::string fieldOfColumn(int column) const;
    int columnOfField(const std::string &field) const;    // -1 when not shown

    // Reads the rows again: after a range, an index change, a refresh or any edit of the table.
    void reload();
    // Forgets the values read for a row (after the record was edited in place).
    void refreshRow(int row);

    // Row of the cursor's record (rows are read up to it), -1 when the table is empty or closed.
    int currentRow();
    // Puts the cursor on the record of the row; false when the row does not exist.
    bool gotoRow(int row);
    tables::Bookmark bookmarkAt(int row) const;
    bool allRowsRead() const { return m_complete; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    // Where the cursor stood, so that reading other rows leaves it exactly there (end flags too).
    struct Position {
        long long rowid = 0;   // 0: the table was empty
        bool eof = false;
        bool bof = false;
    };
    bool usable() const;
    Position savePosition() const;
    void restorePosition(const Position &p) const;
    // Reads up to count more bookmarks; with notify, tells the views about the new rows.
    void readRows(long long count, bool notify);
    QStringList readValues() const;
    const QStringList &rowValues(int row) const;

    tables::Table *m_table;
    std::vector<GridColumn> m_columns;
    std::vector<long long> m_rows;   // record ids (bookmarks) in index order
    bool m_complete = false;
    mutable QHash<int, QStringList> m_cache;
};

// A read-only grid on a TableModel. Moving the grid (user, keyboard, script) moves the table cursor and
// emits recordChanged(); code that moves the cursor (a search) calls syncToCursor() and the grid follows.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setTableModel(TableModel *model);
    TableModel *tableModel() const { return m_model; }

    void syncToCursor();
    // After a range or an index change: the rows are read again and the grid goes to the cursor.
    void reloadFromTable();
    // Field of the selected column, empty when none.
    std::string currentField() const;

signals:
    void recordChanged();

private:
    TableModel *m_model = nullptr;
    bool m_syncing = false;
};

} // namespace bpx::ui
