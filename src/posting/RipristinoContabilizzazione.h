// Posting writes several files that cannot commit together: the PNOTA headers, their PNOTAMOV lines,
// the Contabilizzato flags of the bills and, last, REGISTRATO in the company database. The posting run
// commits them for a group of invoices at a time, and keeps a note of the group it is writing, the file
// "ContabInCorso" beside the journal's lock: before each write that would have to be undone it appends
// what it is about to write, invoice by invoice, and once the group is committed (its write-back too) it
// empties the note; an invoice taken back inside the group is cut from the note's end. A note left
// behind by a run that died is settled by the next poster, under the journal lock, before it writes
// anything: an invoice whose write-back the company database shows as committed is finished and stays;
// every entry and flag of the others is taken back, and they are listed again by the next analysis.
#pragma once
#include "common/Date.h"

#include <string>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;

// The note of the group being written. Lines are appended with one write each, so a process that is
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
    // The invoice begun last is taken back: what the note says of it goes, the group before it stays.
    void AnnullaFattura();
    // An entry is about to be stored under this code, date and number.
    void Registrazione(long long codice, const Date &data, long long numero);
    // The Contabilizzato flag of this instalment of SCADCLI or SCADFOR is about to be set. It is named by
    // its key (document date, number, party, instalment number): the schedule editor renumbers the
    // instalments' CodiceInterno when it saves.
    void Rata(const std::string &tabellaScadenze, const Date &dataDocumento, const std::string &numeroDocumento,
              const std::string &codicePersona, long long numeroRata);
    // The group is committed: the note is emptied.
    void Chiudi();

private:
    void Scrivi(const std::string &riga);
    int m_fd = -1;
    long long m_inizioFattura = -1;   // the note's size before the last invoice began
    std::string m_percorso;
};

// What a note left behind said and what was done about it.
struct EsitoRipristino {
    bool NotaTrovata = false;
    long long Fatture = 0;                   // invoices the note names
    long long Completate = 0;                // of them, with their write-back committed: kept as they are
    std::vector<long long> Annullate;        // entries taken back (with their lines)
    long long RateRiaperte = 0;              // Contabilizzato flags put back to 0
};

// Settles a note left by a run that died. Must run under the journal lock, before anything is posted,
// with the company database of the store connected (it reads REGISTRATO and IDPNOTA of the invoices).
// Undoing is itself safe to interrupt: the note stays until everything it names is undone.
EsitoRipristino RipristinaContabilizzazione(TDataModuleBrinaPX &dataModule);

} // namespace bpx
