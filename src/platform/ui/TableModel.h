// Data-aware grids: a read-only Qt model over a local table cursor, and a grid view that keeps the
// cursor and its current row in step. The model reads through a cursor of its own on the same table
// file, with the view (index, range, master link) of the cursor it follows, so painting never moves
// the window's cursor. It keeps only the bookmarks of the rows, in index order, read a chunk at a time
// as the grid scrolls (tables may hold 100,000 records), and the values of the rows on display.
#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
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
    // Set for an amount: the decimals the record's document allows (2 in euro, 0 in lire), read from the
    // record the cell belongs to. The cell shows the Italian form ("1.234,50"), right-aligned.
    std::function<int(tables::Table &record)> amountDecimals = {};
};

// The decimals of an amount column whose record holds its document's date (common/Euro.h: 2 in euro,
// 0 in lire).
std::function<int(tables::Table &record)> decimalsOfDocumentDated(std::string dateField);

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // table: the cursor the grid follows (the window's); the model never moves it but to follow the
    // user's choice of a row (gotoRow).
    explicit TableModel(tables::Table *table, QObject *parent = nullptr);
    ~TableModel() override;

    tables::Table *table() const { return m_table; }

    // The fields shown, in grid order. Resets the model.
    void setColumns(std::vector<GridColumn> columns);
    void setFields(const std::vector<std::string> &fields);
    const std::vector<GridColumn> &columns() const { return m_columns; }
    std::string fieldOfColumn(int column) const;
    int columnOfField(const std::string &field) const;    // -1 when not shown

    // Takes the followed cursor's view again and reads the rows again: after a range, an index change,
    // a refresh, a record appended or deleted.
    void reload();
    // Reads a row's values again (after its record was edited in place and posted).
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
    class Reading;
    // Opens the model's own cursor (when the followed one is open and not held exclusively) and gives
    // it the followed cursor's view.
    void prepareReader();
    // The cursor rows are read with: the model's own, or the followed one when that holds the table
    // exclusively (a second cursor cannot open it then; reads put it back where it was).
    tables::Table *reader() const;
    bool usable() const;
    // Reads up to count more bookmarks; with notify, tells the views about the new rows.
    void readRows(long long count, bool notify);
    QStringList readValues() const;
    const QStringList &rowValues(int row) const;

    tables::Table *m_table;
    std::unique_ptr<tables::Table> m_own;
    bool m_readerReady = false;   // the own cursor was prepared since the last reload
    std::vector<GridColumn> m_columns;
    std::vector<long long> m_rows;   // record ids (bookmarks) in index order
    bool m_complete = false;
    mutable QHash<int, QStringList> m_cache;
};

// A read-only grid on a TableModel. Moving the grid (user, keyboard, script) moves the table cursor and
// emits recordChanged(); code that moves the cursor (a search) calls syncToCursor() and the grid follows.
// The current cell is the one selected, so a search can show the cell it found. Tab leaves the grid
// instead of walking its cells; Enter or a double click on a row emits rowChosen().
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setTableModel(TableModel *model);
    TableModel *tableModel() const { return m_model; }

    void syncToCursor();
    // After a range or an index change: the rows are read again and the grid goes to the cursor.
    void reloadFromTable();
    // After the cursor's record was edited and posted: its row shows the new values.
    void refreshCurrentRow();
    // Makes the cell of the cursor's row in that (model) column the current, selected one.
    void setCurrentColumn(int column);
    // Field of the selected column, empty when none.
    std::string currentField() const;

signals:
    void recordChanged();
    void rowChosen();
    // The rows were read again (a new model, a reload) and the grid follows the cursor again.
    void rowsReloaded();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setCurrentCell(int row, int column);

    TableModel *m_model = nullptr;
    bool m_syncing = false;
};

} // namespace bpx::ui
