// Column widths of the grids, set once the layout has given the grid its size: a width computed when the
// window is built reads the grid's default size and is wrong on screen. Columns take the width of their
// header and of the rows in view, within the grid's visible width; a column with a width rule of its own
// (a number of characters, a share of the grid) keeps it.
#pragma once
#include <QObject>

#include <functional>
#include <map>

class QTableView;

namespace bpx::ui {

class ColumnFitter : public QObject {
public:
    // The grid's fitter, made on first use (a child of the grid). It fits the columns whenever the grid
    // is shown, resized, or given new rows or a new model, until the user drags a column's edge.
    static ColumnFitter *of(QTableView *grid);

    // A rule of its own for a model column: its width in pixels, asked at every fit (the grid is laid
    // out by then). The column is never narrower than its header, so the title reads whole.
    using Rule = std::function<int(const QTableView &grid)>;
    void setRule(int column, Rule width);
    // A rule in characters of the grid's font (plus the cell's margins).
    void setCharacters(int column, int characters);
    void clearRules();

    // Fits now (tests call it after showing the window; windows rely on the automatic fits).
    void fit();
    // The widths a fit would give, for the grid's current size.
    std::map<int, int> widths() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ColumnFitter(QTableView *grid);
    void schedule();
    void fitNowOrLater();
    void watchModel();

    QTableView *m_grid;
    std::map<int, Rule> m_rules;
    bool m_pending = false;
    bool m_fitting = false;
    bool m_userSized = false;
    QObject *m_watchedModel = nullptr;
};

} // namespace bpx::ui
