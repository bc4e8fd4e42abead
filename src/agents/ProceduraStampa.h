// The print procedure the three letter windows share: a report job on a layout file, the variables and
// fields of the first row, the print options, then row by row a new letter (or statement) when the
// supplier changes and a table line per row, the end of the table and of the job, and the preview (or,
// headless, the PDF). The job is closed on every path.
#pragma once
#include "agents/Definizioni.h"
#include "common/Clock.h"

#include <functional>
#include <string>

class QWidget;

namespace bpx {

namespace tables {
class Table;
}

struct LavoroStampa {
    QWidget *finestra = nullptr;        // parent of the boxes and of the preview
    std::string progetto;               // the layout file
    tables::Table *tabella = nullptr;   // the working table, open and not empty
    std::function<Definizioni()> variabili;   // of the current row
    std::function<Definizioni()> campi;       // of the current row; empty: a letter per row, no table
    std::function<std::string()> chiave;      // the supplier of the current row: a change starts a letter
    std::function<bool()> stampaRiga;         // letters without table: whether the row gets one
    bool azzeraSomme = false;                 // "@Sum01".."@Sum07" start again with each supplier
    Clock orologio = Clock::system();         // the day the layout's Date$ prints
};

// Runs the procedure. Returns false when the user cancelled the print options.
bool EseguiStampa(const LavoroStampa &lavoro);

// The layout designer on the file, with the variables and fields of the first row defined.
void ApriDesigner(const LavoroStampa &lavoro);

} // namespace bpx
