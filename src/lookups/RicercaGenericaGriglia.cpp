// The generic search on a window's grid: the grid's columns in the order the user sees them (moved
// columns included), hidden columns skipped, and the grid put on the cell where the text was found.
#include "lookups/RicercaGenerica.h"

#include "platform/tables/Table.h"
#include "platform/ui/TableModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>

namespace bpx {

namespace {

// The search walks columns in visual (on-screen) order. This adapter turns each visual index into
// the model's logical column through the horizontal header. Example: if the user dragged logical
// column 3 to the left edge, visual 0 maps to logical 3 and is searched first.
class GrigliaDati : public GrigliaRicerca {
public:
    GrigliaDati(ui::DataGrid &griglia, QPlainTextEdit *memo, QLabel *labelRecord, QLabel *labelNumero)
        : m_griglia(griglia), m_memo(memo), m_labelRecord(labelRecord), m_labelNumero(labelNumero) {}

    // Without a model the count is 0, so the search tests no column at all.
    int numeroColonne() const override {
        return m_griglia.tableModel() ? m_griglia.tableModel()->columnCount() : 0;
    }
    std::string campoColonna(int colonna) const override {
        return m_griglia.tableModel()->fieldOfColumn(logica(colonna));
    }
    bool colonnaVisibile(int colonna) const override { return !m_griglia.isColumnHidden(logica(colonna)); }
    // The visual index is returned so that the search's "+1" moves to the column to the right on
    // screen. It returns -1 when there is no current cell.
    int colonnaSelezionata() const override {
        const QModelIndex i = m_griglia.currentIndex();
        return i.isValid() ? m_griglia.horizontalHeader()->visualIndex(i.column()) : -1;
    }
    // Updates are re-enabled before the column is set, so the grid repaints at the found cell.
    // Clearing m_congelata makes the search's later congela(false) return early, which skips
    // syncToCursor on the found path.
    void selezionaColonna(int colonna) override {
        if (m_congelata) m_griglia.setUpdatesEnabled(true);
        m_congelata = false;
        m_griglia.setCurrentColumn(logica(colonna));
    }
    void prendiFuoco() override { m_griglia.setFocus(); }
    void congela(bool congelata) override {
        // A repeated request for the same state does nothing.
        if (congelata == m_congelata) return;
        m_congelata = congelata;
        m_griglia.setUpdatesEnabled(!congelata);
        // While updates were off the table's cursor moved, so unfreezing resyncs the grid with it.
        if (!congelata) m_griglia.syncToCursor();
    }
    void mostraNumeroRecord(const std::string &testo) override { mostra(m_labelNumero, testo); }
    void mostraRecordEsaminato(const std::string &testo) override { mostra(m_labelRecord, testo); }
    void mostraMemo(const std::string &testo) override {
        if (m_memo) m_memo->setPlainText(QString::fromStdString(testo));
    }

private:
    int logica(int visuale) const { return m_griglia.horizontalHeader()->logicalIndex(visuale); }
    // repaint() paints at once, because the search loop runs without returning to the event loop
    // between records.
    static void mostra(QLabel *label, const std::string &testo) {
        if (!label) return;
        label->setText(QString::fromStdString(testo));
        label->repaint();
    }

    ui::DataGrid &m_griglia;
    QPlainTextEdit *m_memo;
    QLabel *m_labelRecord;
    QLabel *m_labelNumero;
    bool m_congelata = false;
};

} // namespace

bool RicercaGenerica(tables::Table &tabella, ui::DataGrid &griglia, StatoRicercaGenerica &stato, bool memo,
                     PassoRicerca passo, QPlainTextEdit *memoBuffer, QLabel *labelRecord,
                     QLabel *labelNumeroRecord) {
    GrigliaDati g(griglia, memoBuffer, labelRecord, labelNumeroRecord);
    const bool trovato = RicercaGenerica(tabella, g, stato, memo, passo);
    // In memo mode the grid was never frozen, so this is what brings it to the table's end. In
    // non-memo mode it repeats the sync done on unfreezing.
    if (!trovato) griglia.syncToCursor();
    return trovato;
}

} // namespace bpx
