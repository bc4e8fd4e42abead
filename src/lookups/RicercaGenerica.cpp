// Generic record search over a grid bound to a table.
// The search reads the fields through the table's cursor, so what it tests is what the grid shows
// (the fields' texts in Italian form); only a to z are upper-cased, as the product always did.
#include "lookups/RicercaGenerica.h"

#include "common/Paths.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"

#include <sstream>

namespace bpx {

// The comparison is exact and case-sensitive, so "iniziale" or " INIZIALE" gives Successiva.
PassoRicerca PassoDaTesto(const std::string &passo) {
    return passo == "INIZIALE" ? PassoRicerca::Iniziale : PassoRicerca::Successiva;
}

// An empty search text never matches, although find of an empty string would succeed at position
// 0. Example: testo "Rossi", cercato "oss" becomes "ROSSI".find("OSS") = 1, so the result is true.
bool ContieneTesto(const std::string &testo, const std::string &cercato) {
    if (cercato.empty()) return false;
    return upper(testo).find(upper(cercato)) != std::string::npos;
}

namespace {

// Types whose edit text the search reads. Memo fields only in memo mode; boolean, currency, BCD,
// auto-increment and the rest never.
bool tipoRicercabile(tables::FieldType tipo) {
    using tables::FieldType;
    switch (tipo) {
    case FieldType::String:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return true;
    default:
        return false;
    }
}

// A memo is tested line by line, so a match cannot span a line break: memo "AB\nCD" does not
// contain "BC". A trailing carriage return is stripped so that CRLF lines compare like LF lines.
bool righeMemoContengono(const std::string &memo, const std::string &cercato) {
    std::istringstream in(memo);
    std::string riga;
    while (std::getline(in, riga)) {
        if (!riga.empty() && riga.back() == '\r') riga.pop_back();
        if (ContieneTesto(riga, cercato)) return true;
    }
    return false;
}

} // namespace

bool RicercaGenerica(tables::Table &tabella, GrigliaRicerca &griglia, StatoRicercaGenerica &stato,
                     bool memo, PassoRicerca passo) {
    bool trovato = false;
    // The first step resets the counters and the text before asking. A cancelled input box leaves
    // the text empty.
    if (passo == PassoRicerca::Iniziale) {
        stato.contatoreColonne = 0;
        stato.contatoreRecord = 0;
        stato.testo.clear();
        if (auto testo = ui::inputBox("RICERCA PER DATO GENERICO", "Inserisci il dato generico:", {}))
            stato.testo = *testo;
    }
    // The labels are refreshed before the early return, so even a cancelled search shows the
    // record count.
    griglia.mostraNumeroRecord(std::to_string(tabella.recordCount()));
    griglia.mostraRecordEsaminato("    ");

    // An empty or cancelled text ends the search without moving the cursor and without the "non
    // trovato" message.
    if (passo == PassoRicerca::Iniziale && stato.testo.empty()) return false;

    griglia.prendiFuoco();
    // Only the non-memo mode freezes the grid. Both exits below, normal and exceptional, unfreeze
    // it again.
    if (!memo) griglia.congela(true);
    try {
        if (passo == PassoRicerca::Iniziale) {
            stato.contatoreRecord = 0;
            tabella.first();
        }
        bool primoPasso = true;
        while (!tabella.eof() && !trovato) {
            int inizio = 0;
            // Only the first record of a Successiva step resumes to the right of the selected
            // column. Example: selected visual column 2 starts the test at 3, and no selection
            // (-1) starts it at 0. Every later record is tested from column 0.
            if (primoPasso && passo == PassoRicerca::Successiva) inizio = griglia.colonnaSelezionata() + 1;
            stato.contatoreColonne = 0;
            primoPasso = false;
            griglia.mostraRecordEsaminato(std::to_string(stato.contatoreRecord + 1));

            const int colonne = griglia.numeroColonne();
            for (int c = std::max(inizio, 0); c < colonne && !trovato; ++c) {
                if (!griglia.colonnaVisibile(c)) continue;
                const std::string nome = griglia.campoColonna(c);
                // Columns with no field behind them, or whose field the table lacks, are skipped.
                if (nome.empty() || !tabella.hasField(nome)) continue;
                tables::Field campo = tabella.fieldByName(nome);
                // In memo mode a memo field is tested by its lines. Outside memo mode a memo field
                // is never tested, because tipoRicercabile rejects the Memo type.
                if (memo && campo.type() == tables::FieldType::Memo) {
                    const std::string testo = campo.asString();
                    griglia.mostraMemo(testo);
                    trovato = righeMemoContengono(testo, stato.testo);
                }
                if (!trovato && tipoRicercabile(campo.type())) trovato = ContieneTesto(campo.asString(), stato.testo);
                // The loop conditions stop as soon as trovato is set, so the table is not advanced
                // and stays on the matching record.
                if (trovato) griglia.selezionaColonna(c);
            }
            if (!trovato) {
                // contatoreRecord counts the records already passed, which is why the label shows
                // it plus one for the record under test.
                ++stato.contatoreRecord;
                tabella.next();
            }
        }
    } catch (...) {
        // The grid is unfrozen before the exception goes on, so a failing field read does not
        // leave it without updates.
        if (!memo) griglia.congela(false);
        throw;
    }
    if (!memo) griglia.congela(false);
    // When nothing is found, the loop has run the table to eof.
    if (!trovato) ui::showMessage(stato.testo + " non trovato");
    return trovato;
}

} // namespace bpx
