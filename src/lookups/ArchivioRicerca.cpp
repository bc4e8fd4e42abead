// The family table of the lookups and their shared master-table work. Positioning never reports a
// failure (a lookup then simply opens on its first record); decoding does, since the host must know
// that it asked for a field the table does not have.
#include "lookups/ArchivioRicerca.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "platform/ui/Dialogs.h"

namespace bpx {

namespace {

// The usual single search by code: no index name, so it runs on the primary index, with only the
// prompt varying per family.
RicercaPerChiave perCodice(const std::string &prompt) {
    return {"&1.Codice", "ButtonCodice", "PanelCodice", "Codice", "", "RICERCA PER CODICE", prompt};
}

// Famiglia indexes this vector by the numeric value of MembroRicerca, so the push order must
// follow the enum's order.
std::vector<FamigliaRicerca> costruisciFamiglie() {
    std::vector<FamigliaRicerca> f;
    // Only this family passes true for soloSottoconti: its searches use the indexes TipoCod and
    // TipoDes and are limited to records whose first index field is 3.
    f.push_back({MembroRicerca::PConti, "TRPContiForm", "Ricerche sottoconti", "PCONTI", "PCONTI.DB",
                 {"Codice", "Mastro", "Conto", "SottoConto", "Descrizione"},
                 {{"&1.Codice", "ButtonCodice", "PanelCodice", "Codice", "TipoCod", "RICERCA PER SOTTOCONTO",
                   "Inserisci il sottoconto:"},
                  {"&2.Descrizione", "ButtonDescrizione", "PanelDescrizione", "Descrizione", "TipoDes",
                   "RICERCA PER DESCRIZIONE", "Inserisci la descrizione:"}},
                 "Grafica\\PCONTI.ICO",
                 "Errore durante la connessione all'archivio dei conti",
                 "Attenzione: Mancano i campi chiave per poter ritornare il sottoconto selezionato!",
                 true});
    f.push_back({MembroRicerca::Causali, "TRCausaliForm", "Ricerca causale", "INITAB\\CAUSALI", "CAUSALI.DB",
                 {"Codice", "Descrizione"},
                 {perCodice("Inserisci il codice causale:")},
                 "Grafica\\DITTAD.ICO",
                 "Errore durante la connessione all'archivio delle causali",
                 "Attenzione: Mancano i campi chiave per poter ritornare la causale selezionata!"});
    f.push_back({MembroRicerca::CodIva, "TRCodIvaForm", "Ricerca codice IVA", "INITAB\\CODIVA", "CODIVA.DB",
                 {"Codice", "Aliquota", "DescrizioneRidotta", "DescrizioneEstesa"},
                 {perCodice("Inserisci il codice IVA:")},
                 "Grafica\\DITTAD.ICO",
                 "Errore durante la connessione all'archivio dei codici IVA",
                 "Attenzione: Mancano i campi chiave per poter ritornare il codice IVA selezionato!"});
    f.push_back({MembroRicerca::Pagamenti, "TRPagamenForm", "Ricerca pagamento", "INITAB\\PAGAMENT",
                 "PAGAMENT.DB", {"Codice", "Descrizione"},
                 {perCodice("Inserisci il codice pagamento:")},
                 "Grafica\\DITTAD.ICO",
                 "Errore durante la connessione all'archivio dei pagamenti",
                 "Attenzione: Mancano i campi chiave per poter ritornare il pagamento selezionato!"});
    f.push_back({MembroRicerca::Fornitori, "TRFornitoForm", "Ricerca fornitore", "FORNITO", "FORNITO.DB",
                 {"Codice", "Conto", "RagSoc"},
                 {perCodice("Inserisci il codice fornitore:"),
                  {"&2.Conto", "ButtonConto", "PanelConto", "Conto", "Conto", "RICERCA PER CONTO",
                   "Inserisci il conto del fornitore:"},
                  {"&3.Rag.Soc.", "ButtonRagSoc", "PanelRagSoc", "RagSoc", "RagSoc",
                   "RICERCA PER RAG.SOC. FORNITORE", "Inserisci la ragione sociale del fornitore:"}},
                 "Grafica\\ZOREDEDU.ICO",
                 "Errore durante la connessione all'archivio dei fornitori",
                 "Attenzione: Mancano i campi chiave per poter ritornare il fornitore selezionato!"});
    return f;
}

} // namespace

// The table of families is built once, on the first call; the value of membro is not range-checked
// before indexing.
const FamigliaRicerca &Famiglia(MembroRicerca membro) {
    static const std::vector<FamigliaRicerca> famiglie = costruisciFamiglie();
    return famiglie[static_cast<std::size_t>(membro)];
}

// Turns typed text into a key of the field's type, or nullopt when it does not convert; only
// integer text is trimmed first, and any other field type gets the text unchanged.
std::optional<tables::Value> ValoreChiave(tables::FieldType tipo, const std::string &testo) {
    using tables::FieldType;
    switch (tipo) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (auto n = parseInteger(trim(testo))) return tables::Value(*n);
        return std::nullopt;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        if (auto n = parseNumber(testo)) return tables::Value(*n);
        return std::nullopt;
    case FieldType::Date:
    case FieldType::DateTime:
        if (auto d = parseDate(testo)) return tables::Value(*d);
        return std::nullopt;
    default:
        return tables::Value(testo);
    }
}

// The folder is joined to the working directory and the file name is taken from the family.
ArchivioRicerca::ArchivioRicerca(const FamigliaRicerca &famiglia, const std::string &lavoroDir)
    : m_famiglia(famiglia), m_tabella(joinPath(lavoroDir, famiglia.cartella), famiglia.file) {
    // Opens on the primary index (empty name) at the first record; on any error the table is
    // closed again and the family's message is shown, so the object is still built but without an
    // open table.
    try {
        m_tabella.open();
        m_tabella.setIndexName({});
        m_tabella.first();
    } catch (const Error &) {
        if (m_tabella.isOpen()) m_tabella.close();
        ui::showError(famiglia.erroreApertura);
    }
}

// Returns false for a closed table, text that does not convert, a code that is not found or any
// table error; it never throws.
bool ArchivioRicerca::Posiziona(const std::string &codice) {
    try {
        if (!aperta()) return false;
        auto valore = ValoreChiave(m_tabella.fieldByName("Codice").type(), codice);
        if (!valore) return false;
        // Exact match, case and length included: the key value is compared as stored.
        const tables::Bookmark prima = m_tabella.bookmark();
        if (!m_tabella.locate("Codice", *valore)) return false;
        tables::Field campo = m_tabella.fieldByName("Codice");
        // A string key that locate matched but that differs from the text counts as not found, and
        // the cursor goes back to the record it was on before.
        if (campo.type() == tables::FieldType::String && campo.asString() != codice) {
            if (prima.valid()) m_tabella.gotoBookmark(prima);
            return false;
        }
        return true;
    } catch (const Error &) {
        return false;
    }
}

// Returns an empty string when the table is closed or has no records; otherwise the current code
// as text, whatever the field's type.
std::string ArchivioRicerca::CodiceCorrente() {
    if (!aperta() || m_tabella.isEmpty()) return {};
    return m_tabella.fieldByName("Codice").asString();
}

// Throws when the table is closed; an unknown field throws before any positioning; a code that is
// not found gives an empty string.
std::string ArchivioRicerca::Decodifica(const std::string &codice, const std::string &campo) {
    if (!aperta()) throw TableError("Tabella " + m_tabella.path() + " non aperta");
    tables::Field f = m_tabella.fieldByName(campo);   // an unknown field is the host's error to see
    (void)f;
    if (!Posiziona(codice)) return {};
    return m_tabella.fieldByName(campo).asString();
}

void ArchivioRicerca::CercaPerChiave(const RicercaPerChiave &ricerca, const std::string &valore) {
    if (!aperta()) return;
    // A value the key cannot hold is refused before the cursor moves: the window keeps its record.
    const auto tipo = m_tabella.fieldByName(ricerca.campo).type();
    const std::optional<tables::Value> chiave = ValoreChiave(tipo, valore);
    if (!chiave)
        throw ConversionError("Il valore \"" + valore + "\" non è valido per il campo " + ricerca.campo);
    // An empty table gives an invalid bookmark, so a restore after a failure only resets the
    // order.
    const tables::Bookmark prima = m_tabella.isEmpty() ? tables::Bookmark{} : m_tabella.bookmark();
    const RicercaPerChiave *ricercaPrima = m_ricercaAttiva;
    try {
        applicaOrdine(&ricerca);
        // For the ledger-account family the key gets the fixed leading value 3, matching the range
        // that applicaOrdine sets.
        if (m_famiglia.soloSottoconti) m_tabella.findNearest({tables::Value(3LL), *chiave});
        else m_tabella.findNearest({*chiave});
    } catch (const Error &) {
        // Puts back the previous order and record, then passes the error on to the caller.
        ripristina(ricercaPrima, prima);
        throw;
    }
}

// Records which search is active and clears any range before changing the index; a null search
// means the primary index with no range.
void ArchivioRicerca::applicaOrdine(const RicercaPerChiave *ricerca) {
    m_ricercaAttiva = ricerca;
    m_tabella.cancelRange();
    m_tabella.setIndexName(ricerca ? ricerca->indice : std::string());
    if (ricerca && m_famiglia.soloSottoconti) m_tabella.setRange({tables::Value(3LL)}, {tables::Value(3LL)});
}

// Errors here are swallowed so that the error passed on by CercaPerChiave is the one the caller
// sees.
void ArchivioRicerca::ripristina(const RicercaPerChiave *ricerca, const tables::Bookmark &record) {
    try {
        applicaOrdine(ricerca);
        if (record.valid() && m_tabella.bookmarkValid(record)) m_tabella.gotoBookmark(record);
    } catch (const Error &) {
        // The table is as the failure left it; the window re-reads it anyway.
    }
}

// Returns to the primary index while keeping the current record when its bookmark is still valid.
void ArchivioRicerca::IndicePrimario() {
    if (!aperta()) return;
    const tables::Bookmark b = m_tabella.bookmark();
    applicaOrdine(nullptr);
    if (b.valid() && m_tabella.bookmarkValid(b)) m_tabella.gotoBookmark(b);
}

} // namespace bpx
