// The grid model over a table cursor: fields as columns, Italian texts, rows in the order of the
// current index, reading without moving the cursor, rows read a chunk at a time, and the grid and the
// cursor kept in step both ways (also from a script).
#include "UiFixture.h"

#include "platform/tables/Table.h"
#include "platform/ui/TableModel.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <sqlite3.h>
#include <QVBoxLayout>

#include <cstdio>
#include <set>

using namespace bpx;
using namespace bpx::ui;

namespace {

class GridModel : public bpx::test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        table = std::make_unique<tables::Table>(dir.path(), "CAUSALI.DB");
        tables::TableDef def;
        def.fields = {{"Codice", tables::FieldType::String, 10},
                      {"Descrizione", tables::FieldType::String, 30},
                      {"Importo", tables::FieldType::Float, 0},
                      {"Note", tables::FieldType::Memo, 0}};
        def.primaryKey = {"Codice"};
        def.indexes = {{"Descrizione", {"Descrizione"}, false, false, false}};
        table->createTable(def);
        table->open();
    }

    void fill(int count) {
        for (int i = 1; i <= count; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "%03d", i);
            table->append();
            table->fieldByName("Codice").setString(code);
            // Descriptions run backwards, so the two indexes give opposite orders.
            table->fieldByName("Descrizione").setString("Causale " + std::to_string(100000 - i));
            table->fieldByName("Importo").setFloat(i + 0.5);
            table->fieldByName("Note").setString("riga uno\nriga due");
            table->post();
        }
        table->first();
    }

    std::string code() { return table->fieldByName("Codice").asString(); }

    static std::string cell(const TableModel &m, int row, int column) {
        return m.data(m.index(row, column)).toString().toStdString();
    }

    bpx::test::TempDir dir;
    std::unique_ptr<tables::Table> table;
};

TEST_F(GridModel, FieldsAsColumnsWithItalianTexts) {
    fill(3);
    TableModel model(table.get());
    model.setColumns({{"Codice", ""}, {"Descrizione", "Descrizione causale"}, {"Importo", ""}, {"Note", ""}});
    model.reload();
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Codice");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Descrizione causale");
    EXPECT_EQ(cell(model, 0, 0), "001");
    EXPECT_EQ(cell(model, 1, 1), "Causale 99998");
    EXPECT_EQ(cell(model, 2, 2), "3,5");
    EXPECT_EQ(cell(model, 0, 3), "riga uno riga due");
    EXPECT_EQ(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.fieldOfColumn(1), "Descrizione");
    EXPECT_EQ(model.columnOfField("Importo"), 2);
    EXPECT_EQ(model.columnOfField("Mastro"), -1);
}

TEST_F(GridModel, ReadingRowsLeavesTheCursorWhereItWas) {
    fill(5);
    TableModel model(table.get());
    model.setFields({"Codice", "Descrizione"});
    model.reload();
    ASSERT_TRUE(table->locate("Codice", std::string("003")));
    for (int r = 0; r < model.rowCount(); ++r) cell(model, r, 1);
    EXPECT_EQ(code(), "003");

    // Past the end stays past the end, on the last record.
    table->last();
    table->next();
    ASSERT_TRUE(table->eof());
    model.reload();
    for (int r = 0; r < model.rowCount(); ++r) cell(model, r, 0);
    EXPECT_TRUE(table->eof());
    EXPECT_EQ(code(), "005");
}

TEST_F(GridModel, RowsFollowTheIndexAndTheRange) {
    fill(5);
    TableModel model(table.get());
    model.setFields({"Codice"});
    model.reload();
    EXPECT_EQ(cell(model, 0, 0), "001");

    table->setIndexName("Descrizione");
    model.reload();
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(cell(model, 0, 0), "005");
    EXPECT_EQ(cell(model, 4, 0), "001");

    table->setIndexName("");
    table->setRange({std::string("002")}, {std::string("004")});
    model.reload();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(model, 0, 0), "002");
    EXPECT_EQ(cell(model, 2, 0), "004");
}

// Descriptions left empty as NULL by the library and as '' by another program: each record is one row,
// and the row of the cursor's record is found either way.
TEST_F(GridModel, EmptyTextKeysGiveEachRecordOneRow) {
    fill(300);
    table->close();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("CAUSALI.DB").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE data SET Descrizione = CASE WHEN Codice % 3 = 0 THEN NULL ELSE '' END "
                               "WHERE Codice % 2 = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    table->open();
    table->setIndexName("Descrizione");
    TableModel model(table.get());
    model.setFields({"Codice", "Descrizione"});
    model.reload();
    while (model.canFetchMore({})) model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 300);
    std::set<std::string> codes;
    for (int r = 0; r < model.rowCount(); ++r) codes.insert(cell(model, r, 0));
    EXPECT_EQ(codes.size(), 300u);
    EXPECT_EQ(cell(model, 0, 1), "");
    EXPECT_EQ(cell(model, 149, 1), "");
    EXPECT_EQ(cell(model, 150, 1), "Causale 99701");
    for (int r : {0, 49, 50, 51, 149, 150, 299}) {
        ASSERT_TRUE(model.gotoRow(r));
        EXPECT_EQ(model.currentRow(), r);
        EXPECT_EQ(code(), cell(model, r, 0));
    }
}

TEST_F(GridModel, RowsAndCursorInStep) {
    fill(5);
    TableModel model(table.get());
    model.setFields({"Codice"});
    model.reload();
    ASSERT_TRUE(model.gotoRow(3));
    EXPECT_EQ(code(), "004");
    EXPECT_EQ(model.currentRow(), 3);
    ASSERT_TRUE(table->locate("Codice", std::string("002")));
    EXPECT_EQ(model.currentRow(), 1);
    EXPECT_FALSE(model.gotoRow(5));
    EXPECT_FALSE(model.gotoRow(-1));
    EXPECT_EQ(code(), "002");
}

TEST_F(GridModel, EmptyAndClosedTables) {
    TableModel model(table.get());
    model.setFields({"Codice"});
    model.reload();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.currentRow(), -1);
    table->close();
    model.reload();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
}

TEST_F(GridModel, LargeTablesAreReadAChunkAtATime) {
    fill(700);
    TableModel model(table.get());
    model.setFields({"Codice"});
    model.reload();
    EXPECT_LT(model.rowCount(), 700);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));

    // A search far ahead reads the rows up to the record found.
    ASSERT_TRUE(table->locate("Codice", std::string("650")));
    EXPECT_EQ(model.currentRow(), 649);
    EXPECT_EQ(cell(model, 649, 0), "650");
    EXPECT_EQ(code(), "650");

    while (model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 700);
    EXPECT_EQ(cell(model, 699, 0), "700");
    EXPECT_EQ(code(), "650");
}

// A window with a grid on the table, as the lookup windows build it.
class GridWindow : public QWidget {
public:
    explicit GridWindow(tables::Table *table) {
        setWindowTitle("Ricerca causale");
        auto *layout = new QVBoxLayout(this);
        grid = new DataGrid(this);
        grid->setObjectName("DBGrid1");
        model = new TableModel(table, grid);
        model->setFields({"Codice", "Descrizione"});
        model->reload();
        grid->setTableModel(model);
        layout->addWidget(grid);
    }
    DataGrid *grid;
    TableModel *model;
};

TEST_F(GridModel, GridAndCursorMoveTogether) {
    fill(10);
    ASSERT_TRUE(table->locate("Codice", std::string("004")));
    GridWindow w(table.get());
    EXPECT_EQ(w.grid->currentIndex().row(), 3);   // opens on the cursor's record

    QSignalSpy moved(w.grid, &DataGrid::recordChanged);
    w.grid->setCurrentIndex(w.model->index(6, 1));
    EXPECT_EQ(code(), "007");
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(w.grid->currentField(), "Descrizione");

    ASSERT_TRUE(table->locate("Codice", std::string("002")));
    w.grid->syncToCursor();
    EXPECT_EQ(w.grid->currentIndex().row(), 1);
    EXPECT_EQ(w.grid->currentIndex().column(), 1);   // the column stays
    EXPECT_EQ(moved.count(), 1);                       // code moved the cursor, not the user

    table->setRange({std::string("005")}, {std::string("009")});
    w.grid->reloadFromTable();
    EXPECT_EQ(w.model->rowCount(), 5);
    EXPECT_EQ(w.grid->currentIndex().row(), 0);
    EXPECT_EQ(code(), "005");
}

// The grid reads with a cursor of its own: the window's cursor may be editing a record while the grid
// paints, and what the window posts shows in the grid once its row is refreshed.
TEST_F(GridModel, PaintingLeavesTheWindowsEditAloneAndShowsWhatItPosts) {
    fill(5);
    GridWindow w(table.get());
    ASSERT_TRUE(table->locate("Codice", std::string("003")));
    w.grid->syncToCursor();
    table->edit();
    table->fieldByName("Descrizione").setString("In modifica");
    for (int r = 0; r < w.model->rowCount(); ++r) EXPECT_EQ(cell(*w.model, r, 0), "00" + std::to_string(r + 1));
    EXPECT_EQ(table->state(), tables::TableState::Edit);
    EXPECT_EQ(table->fieldByName("Descrizione").asString(), "In modifica");
    EXPECT_EQ(cell(*w.model, 2, 1), "Causale 99997");   // not posted yet
    table->post();
    w.grid->refreshCurrentRow();
    EXPECT_EQ(cell(*w.model, 2, 1), "In modifica");
    EXPECT_EQ(code(), "003");
    EXPECT_EQ(w.grid->currentIndex().row(), 2);
}

// A second cursor cannot open a table held exclusively: the grid reads through the window's cursor and
// puts it back each time.
TEST_F(GridModel, ATableHeldExclusivelyIsReadThroughTheFollowedCursor) {
    fill(5);
    table->close();
    table->open(true);
    ASSERT_TRUE(table->locate("Codice", std::string("004")));
    TableModel model(table.get());
    model.setFields({"Codice"});
    model.reload();
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(cell(model, 0, 0), "001");
    EXPECT_EQ(cell(model, 4, 0), "005");
    EXPECT_EQ(model.currentRow(), 3);
    EXPECT_EQ(code(), "004");
}

TEST_F(GridModel, ScriptMovesTheGridAndTheCursor) {
    fill(10);
    GridWindow w(table.get());
    Automation::startFromText("window Ricerca causale\ngrid DBGrid1 5\nkey DBGrid1 Down\nclose\n");
    w.show();
    ASSERT_TRUE(waitFor([&] { return !w.isVisible() || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << allFailures();
    EXPECT_EQ(code(), "006");
}

} // namespace
