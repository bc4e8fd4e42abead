// The generic record search the lookup windows share: find the next record in which any visible grid
// column contains a text, and put the grid's cursor on that cell.
#pragma once
#include <string>

class QLabel;
class QPlainTextEdit;

namespace bpx {

namespace tables {
class Table;
}
namespace ui {
class DataGrid;
}

// "INIZIALE" starts from the first record and asks for the text; "SUCCESSIVA" goes on to the right of
// the cell found last time.
enum class PassoRicerca { Iniziale, Successiva };
PassoRicerca PassoDaTesto(const std::string &passo);   // "INIZIALE" -> Iniziale, anything else -> Successiva

// Kept by the calling window between two steps.
struct StatoRicercaGenerica {
    std::string testo;              // what is looked for
    int contatoreColonne = 0;       // reset by every step
    long long contatoreRecord = 0;  // records passed since the search started
};

// What the search needs of a grid: its columns in grid order, which field each shows, the selected
// column, and the two labels of the window. The window's grid over the table implements it.
class GrigliaRicerca {
public:
    virtual ~GrigliaRicerca() = default;
    virtual int numeroColonne() const = 0;
    virtual std::string campoColonna(int colonna) const = 0;   // empty: no field behind the column
    virtual bool colonnaVisibile(int colonna) const = 0;
    virtual int colonnaSelezionata() const = 0;
    // Selects the column on the table's current record (the grid follows the table's cursor).
    virtual void selezionaColonna(int colonna) = 0;
    virtual void prendiFuoco() {}
    virtual void congela(bool congelata) { (void)congelata; }
    virtual void mostraNumeroRecord(const std::string &testo) { (void)testo; }
    virtual void mostraRecordEsaminato(const std::string &testo) { (void)testo; }
    // Memo mode: the memo control is bound to the field before its lines are tested.
    virtual void mostraMemo(const std::string &testo) { (void)testo; }
};

// The generic search. Returns whether the text was found; the table stays on the record where it was
// found, or at its end. "INIZIALE" asks for the text ("RICERCA PER DATO GENERICO"); when nothing is
// found the text followed by " non trovato" is shown.
bool RicercaGenerica(tables::Table &tabella, GrigliaRicerca &griglia, StatoRicercaGenerica &stato,
                     bool memo, PassoRicerca passo);

// The same on a window's data-aware grid over tabella: its visible columns in grid order are the fields
// searched; the labels and the hidden memo control are optional.
bool RicercaGenerica(tables::Table &tabella, ui::DataGrid &griglia, StatoRicercaGenerica &stato, bool memo,
                     PassoRicerca passo, QPlainTextEdit *memoBuffer, QLabel *labelRecord,
                     QLabel *labelNumeroRecord);

// The test of one text: the search text, upper-cased, occurs in it, upper-cased (a to z only).
bool ContieneTesto(const std::string &testo, const std::string &cercato);

} // namespace bpx
