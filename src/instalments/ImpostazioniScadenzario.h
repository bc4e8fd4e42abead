// The firm's settings for the schedule editor, read from the first record of DITCUST.DB (folder
// INITAB/DITTE/DITCUST under the working folder).
#pragma once
#include <string>

namespace bpx {

struct ImpostazioniScadenzario {
    // CodicePersonaAlternativo = "1": the saving writes the customer's alternative code with every row.
    bool clienteAlternativo = false;

    // A table that is not there, cannot be read or lacks the field leaves every setting off.
    static ImpostazioniScadenzario Leggi(const std::string &lavoroDir);
};

} // namespace bpx
