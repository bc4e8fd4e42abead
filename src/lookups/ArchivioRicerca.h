// The plain part the five lookups share: the master table of a member of the family, opened under
// LavoroDir, with its positioning, key searches and field decoding. The windows (RicercaBaseForm.h) and
// the decode exports both work through it.
#pragma once
#include "lookups/FamigliaRicerca.h"
#include "platform/tables/Table.h"

#include <optional>
#include <string>
#include <vector>

namespace bpx {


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
    // table is first restricted to sub-accounts. Throws ConversionError, the table unchanged, for a
    // value the key field cannot hold ("abc" for a numeric code); any other failure also leaves the
    // table on its order and record.
    void CercaPerChiave(const RicercaPerChiave &ricerca, const std::string &valore);
    // Primary index, no range (the position is kept).
    void IndicePrimario();

private:
    // The order of a key search (nullptr: primary index, whole table).
    void applicaOrdine(const RicercaPerChiave *ricerca);
    void ripristina(const RicercaPerChiave *ricerca, const tables::Bookmark &record);

    const FamigliaRicerca &m_famiglia;
    tables::Table m_tabella;
    const RicercaPerChiave *m_ricercaAttiva = nullptr;   // the order the table is in
};

} // namespace bpx
