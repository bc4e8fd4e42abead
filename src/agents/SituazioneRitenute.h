// The withholding statements behind TStRitAcForm: the period of payment dates, the suppliers of the
// period (LISFOR.DB) and the user's selection among them, the invoices of the statement (STRITAC.DB),
// rows added by hand, and the variables and fields each statement line prints with.
#pragma once
#include "agents/Definizioni.h"
#include "common/Date.h"
#include "platform/tables/Table.h"

#include <optional>
#include <string>
#include <vector>

namespace bpx {

class TTabXForm;

// The day a payment is really due: a Saturday or a Sunday moves to the next Monday.
Date DataUtileScadenza(const Date &scadenza);

struct PeriodoPagamenti {
    Date dal, al;
    bool ancheSenzaDataPagamento = false;
    bool comprende(const Date &dataPagamento) const;
};

struct RigaSituazione {
    // As typed: dates "dd/MM/yyyy", amounts in Italian form.
    std::string fornitore, dataPagamento, dataFattura, tributo, numeroFattura, onorari, rimborsi, iva,
        totaleFattura, imponibileIrpef, percRitenuta, importoRitenuta, totalePagato, estremiVers;
};

class SituazioneRitenute {
public:
    SituazioneRitenute(TTabXForm &store, std::string lavoroDir, std::string tempDir);
    ~SituazioneRitenute();

    tables::Table &Fornitori() { return m_lisFor; }
    tables::Table &Situazione() { return m_stRitAc; }

    // The selection: supplier codes; empty means every supplier.
    const std::vector<std::string> &Selezione() const { return m_selezione; }
    bool Selezionato(const std::string &codice) const;
    // Adds the code when absent, removes it when present.
    void InvertiSelezione(const std::string &codice);
    void SelezionaTutti();     // every supplier of LISFOR.DB (nothing when it is closed or empty)
    void DeselezionaTutti();

    // LISFOR.DB with the suppliers paid in the period; they all become selected.
    void GeneraFornitori(const PeriodoPagamenti &periodo);
    // STRITAC.DB with the invoices of the period and of the selection; false when there is none.
    bool GeneraSituazione(const PeriodoPagamenti &periodo);
    // Appends a row typed by the user; throws bpx::Error (no row left) on a value that does not fit or
    // a key that is already there.
    void NuovaRiga(const RigaSituazione &riga);

    // The statement of the current row. anno: the year of the period's start (0: none, "Anno" empty).
    Definizioni Variabili(int anno);
    Definizioni Campi();

    void Rilascia();

private:
    TTabXForm &m_store;
    std::string m_lavoroDir;
    tables::Table m_lisFor;
    tables::Table m_stRitAc;
    std::vector<std::string> m_selezione;
};

} // namespace bpx
