// Reading of the schedule editor's settings. The setting is an option of the firm, not a condition of the
// schedule: any failure to read it is taken as "off", and the editor opens all the same.
#include "instalments/ImpostazioniScadenzario.h"

#include "common/Paths.h"
#include "platform/tables/Table.h"

#include <exception>

namespace bpx {

ImpostazioniScadenzario ImpostazioniScadenzario::Leggi(const std::string &lavoroDir) {
    ImpostazioniScadenzario impostazioni;
    try {
        tables::Table ditcust(joinPath(lavoroDir, "INITAB/DITTE/DITCUST"), "DITCUST.DB");
        ditcust.open();
        if (ditcust.hasField("CodicePersonaAlternativo")) {
            ditcust.first();
            impostazioni.clienteAlternativo =
                !ditcust.eof() && ditcust.fieldByName("CodicePersonaAlternativo").asString() == "1";
        }
    } catch (const std::exception &) {
        impostazioni.clienteAlternativo = false;
    }
    return impostazioni;
}

} // namespace bpx
