// The grids of the letter windows: a working table's columns with titles, widths in characters and the
// amounts in the Italian form with two decimals ("1.234,50"), and (for the supplier grid of the
// statements) a background per row.
#pragma once
#include "platform/ui/TableModel.h"

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bpx {

struct ColonnaGriglia {
    std::string campo;
    std::string titolo;       // empty: the field name
    int caratteri = 0;        // display width in characters; 0: the grid's default
    bool importo = false;     // an amount of the letters (ImportiLettere.h); otherwise the field's text
};

// Paints the rows on the background chosen.
class DelegatoGriglia : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Sfondo = std::function<std::optional<QColor>(int riga)>;
    explicit DelegatoGriglia(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    void setSfondo(Sfondo sfondo) { m_sfondo = std::move(sfondo); }
    std::optional<QColor> sfondoRiga(int riga) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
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
