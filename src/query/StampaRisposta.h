// The print of the query window's answer (or of its record view): the source as the print sees it,
// the text lines of the simple prints, and the runs on the report engine: the advanced run (a column
// per answer column with running totals) and the simple run (the ready-made lines of TESTATT.DB /
// RIGHET.DB, page by page). Headless runs write the PDF as the report engine does.
#pragma once
#include "platform/tables/Table.h"
#include "query/CreaFileLST.h"
#include "query/FunzQuerForm.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace bpx {
class Clock;
}

namespace bpx::query {

class TGenTabStForm;

struct ColonnaStampa {
    std::string nome, etichetta;
    tables::FieldType tipo = tables::FieldType::String;
    int dim = 10;
    bool visibile = true;
    int raggruppamento = 0;
    bool totale = false;
};

// What is printed: every column in grid order (hidden ones flagged) and the rows.
struct SorgenteStampa {
    std::vector<ColonnaStampa> colonne;
    std::vector<std::vector<tables::Value>> righe;
    bool scheda = false;

    std::vector<int> Visibili() const;
    bool ConTotali() const;    // a visible column marked for totals (never in the record view)
    std::vector<ColonnaLST> ColonneLST() const;
};

SorgenteStampa SorgenteDaRisposta(const TFunzQuerForm &motore);
// The record view: NomeCampo and Dato, the value column `larghezzaDato` wide.
SorgenteStampa SorgenteDaScheda(const std::vector<std::pair<std::string, std::string>> &righe, int larghezzaDato);

// The five heading lines of the text layout: title, notes, empty line, column line, "-" line.
std::array<std::string, 5> IntestazioniTesto(const SorgenteStampa &s, const std::string &titolo, const std::string &note);
// Adds the lines of every record (wrapped memos, running totals, the totals line) and closes the last page.
void CostruisciTesto(TGenTabStForm &testo, const SorgenteStampa &s, bool memoEstesi);

struct OpzioniStampa {
    std::string titolo, note;
    bool numeraPagine = true;
    bool memoEstesi = false;
};

// The advanced run on a project file; messages of the engine's failures shown. False when nothing printed.
bool StampaAvanzata(const Clock &orologio, const SorgenteStampa &s, const OpzioniStampa &o, const std::string &progetto,
                    QWidget *parent);
// The simple run over the text layout on a project file.
bool StampaSemplice(const Clock &orologio, TGenTabStForm &testo, const std::string &progetto, QWidget *parent);
// The designer on a project file, with the advanced run's definitions.
void DisegnaAvanzata(const Clock &orologio, const SorgenteStampa &s, const OpzioniStampa &o, const std::string &progetto,
                     QWidget *parent);
// The layout of the text print (kind 2): the lines in a monospaced font on landscape pages.
void CreaFileLSTTesto(const std::string &percorso);

} // namespace bpx::query
