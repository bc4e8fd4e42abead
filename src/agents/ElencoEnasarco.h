// The Enasarco list behind TEnasarcForm: FORNENA.DB rebuilt with the suppliers whose withholding reason
// carries the Enasarco contribution, each with the contribution of the invoices falling due in the
// year, and the variables of each supplier's letter with the amount also written in words.
#pragma once
#include "agents/Definizioni.h"
#include "common/Importo.h"
#include "platform/tables/Table.h"

#include <string>

namespace bpx {

class TTabXForm;

// An amount of the letters (ImportiLettere.h) as the letter writes it: "1.234,50", or "0" for 0.
std::string ImportoEnasarcoInCifre(const Importo &importo);
// The amount in words, upper case, cents after "/": 1234,5 -> "MILLEDUECENTOTRENTAQUATTRO/50",
// 0,75 -> "0/75"; 0 or less -> "".
std::string ImportoEnasarcoInLettere(const Importo &importo);

class ElencoEnasarco {
public:
    ElencoEnasarco(TTabXForm &store, std::string lavoroDir, std::string tempDir);
    ~ElencoEnasarco();

    tables::Table &Tabella() { return m_fornEna; }

    // Rebuilds the list for the year; false, with the warning shown, when the year is no whole number.
    bool GeneraElenco(const std::string &anno);
    // The current row has an amount above 0: it gets a letter.
    bool ConImporto();
    // Some row has an amount above 0 (the cursor comes back to its row).
    bool HaImporti();
    // The letter of the current row.
    Definizioni Variabili(const std::string &anno);
    void Rilascia();

private:
    TTabXForm &m_store;
    std::string m_lavoroDir;
    tables::Table m_fornEna;
};

} // namespace bpx
