// The five lookups of master data (accounts, reason codes, VAT codes, payment terms, suppliers) are one
// design: this file holds what tells them apart (the family table) and the plain part they share, the
// master table opened under LavoroDir with its positioning, key searches and field decoding. The
// windows (RicercaBaseForm.h) and the decode exports both work through it.
#pragma once
#include "platform/tables/Table.h"

#include <optional>
#include <string>
#include <vector>

namespace bpx {

enum class MembroRicerca { PConti, Causali, CodIva, Pagamenti, Fornitori };

// One search by a key: its button and marker panel, the field and index it uses, and its input box.
struct RicercaPerChiave {
    std::string caption;      // "&1.Codice"
    std::string pulsante;     // objectName of the button ("ButtonCodice")
    std::string pannello;     // objectName of the yellow marker panel ("PanelCodice")
    std::string campo;        // key field
    std::string indice;       // empty: primary index
    std::string titolo;       // caption of the input box
    std::string prompt;       // prompt of the input box
};

struct FamigliaRicerca {
    MembroRicerca membro;
    std::string classe;              // "TRCausaliForm"
    std::string caption;             // "Ricerca causale"
    std::string cartella;            // under LavoroDir ("INITAB\\CAUSALI")
    std::string file;                // "CAUSALI.DB"
    std::vector<std::string> campi;  // fields shown, in grid order
    std::vector<RicercaPerChiave> ricerche;
    std::string icona;               // under the program directory
    std::string erroreApertura;
    std::string erroreRitornoQuery;
    bool soloSottoconti = false;     // key searches restrict the chart to sub-accounts (Tipo 3)
};

const FamigliaRicerca &Famiglia(MembroRicerca membro);

// Reads a typed text as a key value for a field: numbers for numeric fields, the text otherwise.
// nullopt when the text does not read as the field's type.
std::optional<tables::Value> ValoreChiave(tables::FieldType tipo, const std::string &testo);

// The master table of a lookup. Opening failures are reported with the member's message and leave the
// table closed, so that a window still opens (empty).
class ArchivioRicerca {
public:
    ArchivioRicerca(const FamigliaRicerca &famiglia, const std::string &lavoroDir);
    ArchivioRicerca(const ArchivioRicerca &) = delete;
    ArchivioRicerca &operator=(const ArchivioRicerca &) = delete;

    const FamigliaRicerca &famiglia() const { return m_famiglia; }
    tables::Table &tabella() { return m_tabella; }
    bool aperta() const { return m_tabella.isOpen(); }

    // The record whose Codice equals the text exactly; false (cursor unchanged) when there is none or
    // anything fails.
    bool Posiziona(const std::string &codice);
    // Codice of the current record; empty when the table is closed or empty.
    std::string CodiceCorrente();
    // The field's value, as text in Italian form, of the record with that Codice; empty when there is
    // none. Throws TableError for a field the table does not have, or when the table is not open.
    std::string Decodifica(const std::string &codice, const std::string &campo);
    // Selects the search's index and goes to the first record at or after the value; for the chart the
    // table is first restricted to sub-accounts.
    void CercaPerChiave(const RicercaPerChiave &ricerca, const std::string &valore);
    // Primary index, no range (the position is kept).
    void IndicePrimario();

private:
    const FamigliaRicerca &m_famiglia;
    tables::Table m_tabella;
};

} // namespace bpx
