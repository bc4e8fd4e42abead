// The report project files the query window writes for its answer just before printing or designing:
// the standard layout (one text column fed with ready-made lines) and the advanced one (a column per
// visible answer column, a totals line, a header line with the names, title, notes and page number).
// The report engine of platform/report reads and renders both.
#pragma once
#include "platform/tables/Table.h"

#include <string>
#include <vector>

namespace bpx::query {

// The print font of the query window.
struct FontStampa {
    std::string nome = "Arial";
    int dimensione = 8;
    int rosso = 0, verde = 0, blu = 0;
    bool grassetto = false, corsivo = false, sottolineato = false, barrato = false;
};

// One answer column (or record-view column), in grid order.
struct ColonnaLST {
    std::string nome;
    tables::FieldType tipo = tables::FieldType::String;
    int dim = 10;               // display width in characters
    bool visibile = true;
    int raggruppamento = 0;     // digit grouping: 0 none, 1 "%.2n", 2 "%.0n"
    bool totale = false;        // marked for totals
};

struct DatiLST {
    FontStampa font;
    bool orizzontale = false;   // landscape (advanced layout)
    bool numeraPagine = true;
    bool memoEstesi = false;
    bool scheda = false;        // the record view is shown: no totals line
    std::vector<ColonnaLST> colonne;
};

// " Font={(r,g,b),size,-16,0,0,0,weight,italic,underline,strike,0,0,0,0,0,name}"
std::string RigaFont(const FontStampa &font);
// The cell expression of a column: its field name, or "Totale." + name for the totals line, wrapped in
// Fstr$ by the digit grouping for numeric columns.
std::string FormattazioneCampoReportLSTAvanzato(const ColonnaLST &colonna, bool totale);

// Both write the file from scratch (its folder created when missing); bpx::Error when it cannot be written.
void CreaFileLSTStandard(const std::string &percorso, const FontStampa &font);
void CreaFileLSTAvanzato(const std::string &percorso, const DatiLST &dati);

} // namespace bpx::query
