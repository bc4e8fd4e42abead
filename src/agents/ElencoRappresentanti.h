// The agents' yearly list behind TRappresForm: LETTRAP.DB rebuilt from the invoices with withholding
// paid in the year (FATTRA.DB), one row per supplier with the sums of taxable amount and tax withheld,
// rows added by hand, and the variables and fields of each supplier's letter.
#pragma once
#include "agents/Definizioni.h"
#include "platform/tables/Table.h"

#include <memory>
#include <string>

namespace bpx {

class TTabXForm;

struct RigaRappresentante {
    std::string fornitore, imponibileIrpef, importoRitenuta, tributo;   // as typed: amounts in Italian form
};

class ElencoRappresentanti {
public:
    // lavoroDir: the company's tables; tempDir: the user's temporary folder (LETTRAP.DB under TMP/STAMPE).
    ElencoRappresentanti(TTabXForm &store, std::string lavoroDir, std::string tempDir);
    ~ElencoRappresentanti();

    tables::Table &Tabella() { return m_lettRap; }

    // Rebuilds the list for the year. False, with the warning shown, when the year is no whole number;
    // the previous list then stays.
    bool GeneraElenco(const std::string &anno);
    // Appends a row typed by the user; throws bpx::Error (and leaves no row) when a value does not fit
    // its field.
    void NuovaRiga(const RigaRappresentante &riga);

    // Letter of the current row: variables and fields as the layout "LETTRAP.lst" reads them.
    Definizioni Variabili(const std::string &anno);
    Definizioni Campi();

    // Closes the working table; a numbered copy taken because LETTRAP.DB was busy is deleted.
    void Rilascia();

private:
    TTabXForm &m_store;
    std::string m_lavoroDir;
    tables::Table m_lettRap;
};

} // namespace bpx
