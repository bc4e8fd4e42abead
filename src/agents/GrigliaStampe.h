// The grids of the letter windows: a working table's columns with titles, widths in characters and the
// ",0.00" display of amounts, and (for the supplier grid of the statements) a background per row.
#pragma once
#include "platform/ui/TableModel.h"

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bpx {

struct ColonnaGriglia {
    std::string campo;
    std::string titolo;       // empty: the field name
    int caratteri = 0;        // display width in characters; 0: the grid's default
    std::string formato;      // number pattern of formatNumber (",0.00"); empty: the field's text
};

// Paints the cells: numbers of formatted columns in their pattern, rows on the background chosen.
class DelegatoGriglia : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Sfondo = std::function<std::optional<QColor>(int riga)>;
    explicit DelegatoGriglia(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    void setFormati(std::map<int, std::string> formati) { m_formati = std::move(formati); }
    void setSfondo(Sfondo sfondo) { m_sfondo = std::move(sfondo); }

    // The text a cell shows (for tests and the painting alike).
    QString testoCella(const QModelIndex &index) const;
    std::optional<QColor> sfondoRiga(int riga) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    std::map<int, std::string> m_formati;
    Sfondo m_sfondo;
};

// A read-only grid on a working table with those columns; model and delegate are children of the grid.
class GrigliaStampe : public ui::DataGrid {
    Q_OBJECT
public:
    explicit GrigliaStampe(QWidget *parent = nullptr);

    void collega(tables::Table *tabella);                  // the cursor the grid follows
    void impostaColonne(const std::vector<ColonnaGriglia> &colonne);
    void ricarica();                                       // after the table was rebuilt or grew
    // Lets go of the table (the model's own cursor on it), before the table is released.
    void scollega();
    DelegatoGriglia *delegato() const { return m_delegato; }
    const std::vector<ColonnaGriglia> &colonne() const { return m_colonne; }

    // Freezing while a job rebuilds the table or moves its cursor: the grid lets go of the table (its
    // model reads through a cursor of its own, which would keep the table busy for the free-table
    // rule) and takes it up again, with its columns, when unfrozen.
    void congela();
    void scongela();

private:
    tables::Table *m_tabella = nullptr;
    ui::TableModel *m_modello = nullptr;
    DelegatoGriglia *m_delegato = nullptr;
    std::vector<ColonnaGriglia> m_colonne;
};

// Freezes a grid for its lifetime: unfrozen on every path out of the job.
class GrigliaCongelata {
public:
    explicit GrigliaCongelata(GrigliaStampe *griglia) : m_griglia(griglia) { m_griglia->congela(); }
    ~GrigliaCongelata();
    GrigliaCongelata(const GrigliaCongelata &) = delete;
    GrigliaCongelata &operator=(const GrigliaCongelata &) = delete;

private:
    GrigliaStampe *m_griglia;
};

} // namespace bpx
