// The batch posting run: every invoice of the list whose status is empty, in the list's order, through
// one posting engine — the invoice entry with its expense, withholding, discount, VAT and Art. 15 lines,
// its balance check, its bills in transfer entries (one per reason code), and the write-back of
// REGISTRATO, committed together with the journal for a group of invoices at a time. A plain class: the
// batch window (or a headless caller) hands it the list, the window's settings and a progress callback;
// messages go through the box service.
#pragma once
#include "posting/ImpostazioniDitta.h"
#include "posting/ListaFatture.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bpx {

// The invoices posted within this span, or this many of them, whichever comes first, share one commit
// of the journal and one of the company database: a durable commit costs milliseconds on an office
// disk, far more than posting an invoice.
inline constexpr std::chrono::milliseconds kDurataGruppoContabilizzazione{250};
inline constexpr int kFattureGruppoContabilizzazione = 200;

class TDataModuleBrinaPX;

struct EsitoContabilizzazione {
    // False when the run did not start (journal in use, empty list, not confirmed) or stopped on an error.
    bool Terminata = false;
    bool Avviata = false;                   // past the confirmation
    long long Elencate = 0;                 // records of the list
    long long Rifiutate = 0;                // records with status "Errore", left alone
    long long Registrate = 0;               // invoices posted (bills only: invoices with a transfer entry)
    long long GiaRegistrate = 0;            // found posted when re-read: skipped
    long long Segnate = 0;                  // entry already in the journal: marked, not posted again
    long long NonRegistrate = 0;            // an incomplete entry already there: left for a check by hand
    long long Respinte = 0;                 // refused by the run (bills that cannot be posted balanced, a
                                            // protocol taken since the analysis, an entry that did not balance)
    long long Registrazioni = 0;            // journal entries written
    long long Righe = 0;                    // journal lines written
    std::vector<long long> Squadrate;       // entries that did not balance, taken back with their invoice
    std::string Riepilogo;                  // report lines, each starting with "\r\n"
    std::string Errore;                     // the error that stopped the run
};

class EsecuzioneContabilizzazione {
public:
    // avanzamento(examined, total) follows every list record, so that a window can show the count and
    // keep answering.
    using Avanzamento = std::function<void(long long esaminate, long long totale)>;

    EsecuzioneContabilizzazione(TDataModuleBrinaPX &dataModule, ImpostazioniContabilizzazione impostazioni,
                                ParametriContabilizzazione parametri);

    // The run over the list (open or closed; it is only read). Boxes: the journal in use, the empty
    // list, the confirmation, the errors that stop the run, the balance warnings, "Contabilizzazione
    // terminata". Database and table errors end the run with an error box as well; the journal lock is
    // given back on every path.
    EsitoContabilizzazione ContabilizzaFatture(tables::Table &lista, const Avanzamento &avanzamento = {});

private:
    TDataModuleBrinaPX &m_dataModule;
    ImpostazioniContabilizzazione m_impostazioni;
    ParametriContabilizzazione m_parametri;
};

} // namespace bpx
