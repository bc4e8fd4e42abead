// Posting one invoice writes several files that cannot commit together: the PNOTA header, its PNOTAMOV
// lines, the Contabilizzato flags of its bills and, last, REGISTRATO in the company database. The posting
// run therefore keeps a note of the invoice it is writing, the file "ContabInCorso" beside the journal's
// lock: before each write that would have to be undone it appends what it is about to write, and once the
// invoice is finished (its write-back committed) it empties the note. A note left behind by a run that
// died is settled by the next poster, under the journal lock, before it writes anything: when the company
// database shows the write-back as committed the invoice is finished and the note goes; otherwise every
// entry and flag the note names is taken back, and the invoice is listed again by the next analysis.
#pragma once
#include "common/Date.h"

#include <string>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;

// The note of the invoice being written. Lines are appended with one write each, so a process that is
// killed leaves whole lines (a torn last line, from a cut power supply, is ignored when read).
class NotaContabilizzazione {
public:
    // Opens (creating it) the note in the journal's folder. Throws Error when it cannot be opened.
    explicit NotaContabilizzazione(const std::string &cartellaPNota);
    ~NotaContabilizzazione();
    NotaContabilizzazione(const NotaContabilizzazione &) = delete;
    NotaContabilizzazione &operator=(const NotaContabilizzazione &) = delete;

    static std::string Percorso(const std::string &cartellaPNota);

    // An invoice begins: its table (FATTURE or FATTURECAR), its ID, and whether it ends with the
    // write-back of REGISTRATO (the bills-only mode writes nothing back).
    void Fattura(const std::string &tabella, const std::string &id, bool conScrittura);
    // An entry is about to be stored under this code, date and number.
    void Registrazione(long long codice, const Date &data, long long numero);
    // The Contabilizzato flag of this instalment of SCADCLI or SCADFOR is about to be set. It is named by
    // its key (document date, number, party, instalment number): the schedule editor renumbers the
    // instalments' CodiceInterno when it saves.
    void Rata(const std::string &tabellaScadenze, const Date &dataDocumento, const std::string &numeroDocumento,
              const std::string &codicePersona, long long numeroRata);
    // The invoice is finished: the note is emptied.
    void Chiudi();

private:
    void Scrivi(const std::string &riga);
    int m_fd = -1;
    std::string m_percorso;
};

// What a note left behind said and what was done about it.
struct EsitoRipristino {
    bool NotaTrovata = false;
    bool Completata = false;                 // the write-back had been committed: nothing was undone
    std::string Tabella, IdFattura;
    std::vector<long long> Annullate;        // entries taken back (with their lines)
    long long RateRiaperte = 0;              // Contabilizzato flags put back to 0
};

// Settles a note left by a run that died. Must run under the journal lock, before anything is posted,
// with the company database of the store connected (it reads REGISTRATO and IDPNOTA of the invoice).
// Undoing is itself safe to interrupt: the note stays until everything it names is undone.
EsitoRipristino RipristinaContabilizzazione(TDataModuleBrinaPX &dataModule);

} // namespace bpx
