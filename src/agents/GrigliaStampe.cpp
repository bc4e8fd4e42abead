/*
 * Binds a read-only grid to a working table through a model it owns, lays out the columns with
 * letter-style amounts and character widths, and paints per-row backgrounds through its delegate.
 * The columns are kept on the grid because freezing deletes the model to free its cursor on the
 * table, and unfreezing must rebuild the model, reapply those columns and return to the table's
 * cursor. GrigliaCongelata pairs the two calls for one scope.
 */
#include "agents/GrigliaStampe.h"

#include "agents/ImportiLettere.h"
#include "platform/ui/GridColumns.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace bpx {

std::optional<QColor> DelegatoGriglia::sfondoRiga(int riga) const {
    // With no callback set, no row gets a background of its own.
    return m_sfondo ? m_sfondo(riga) : std::nullopt;
}

void DelegatoGriglia::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Only a chosen color changes the style; the text is then forced black so it stays readable on
    // that background.
    if (const std::optional<QColor> colore = sfondoRiga(index.row())) {
        option->backgroundBrush = *colore;
        option->palette.setColor(QPalette::Text, Qt::black);
    }
}

GrigliaStampe::GrigliaStampe(QWidget *parent) : ui::DataGrid(parent), m_delegato(new DelegatoGriglia(this)) {
    setItemDelegate(m_delegato);
}

void GrigliaStampe::collega(tables::Table *tabella) {
    // Any previous model is detached and deleted before the new one is made, so at most one model
    // reads the table.
    scollega();
    m_tabella = tabella;
    m_modello = new ui::TableModel(tabella, this);
    setTableModel(m_modello);
}

void GrigliaStampe::impostaColonne(const std::vector<ColonnaGriglia> &colonne) {
    m_colonne = colonne;
    // Without a model the columns are only remembered; scongela applies them once a model exists
    // again.
    if (!m_modello) return;
    std::vector<ui::GridColumn> campi;
    for (const ColonnaGriglia &c : colonne) {
        campi.push_back({c.campo, c.titolo});
        // Amount columns always show kDecimaliLettere decimals, whatever table they sit on.
        if (c.importo) campi.back().amountDecimals = [](tables::Table &) { return kDecimaliLettere; };
    }
    m_modello->setColumns(std::move(campi));
    // A width in characters holds, but never cuts the title; the others fit their titles and contents.
    ui::ColumnFitter *adatta = ui::ColumnFitter::of(this);
    adatta->clearRules();
    for (std::size_t i = 0; i < colonne.size(); ++i)
        if (colonne[i].caratteri > 0) adatta->setCharacters(static_cast<int>(i), colonne[i].caratteri);
    // Widths are fitted only while the grid is shown.
    if (isVisible()) adatta->fit();
}

void GrigliaStampe::ricarica() {
    if (m_modello) reloadFromTable();
}

void GrigliaStampe::scollega() {
    if (!m_modello) return;
    // The view drops the model before it is deleted, so it never points to a freed model.
    setTableModel(nullptr);
    delete m_modello;
    m_modello = nullptr;
}

void GrigliaStampe::congela() { scollega(); }

GrigliaCongelata::~GrigliaCongelata() {
    try {
        // An exception here would escape a destructor; it is swallowed instead.
        m_griglia->scongela();
    } catch (...) {
        // The table went away with the error that ended the job: the grid stays empty.
    }
}

void GrigliaStampe::scongela() {
    // Without a table, or with a model still present, there is nothing to take up again.
    if (!m_tabella || m_modello) return;
    collega(m_tabella);
    impostaColonne(std::vector<ColonnaGriglia>(m_colonne));
    syncToCursor();
}

} // namespace bpx
