// The schedule editor, and the host's queries on a stored schedule. Each query builds the document's
// stored schedule as the schedule editor does before it is shown, reads its answer and releases
// everything with the frame.
#include "boundary/InterrogazioniScadenze.h"

#include "boundary/DimensioniBuffer.h"
#include "boundary/Frame.h"
#include "instalments/DocumentoScadenze.h"
#include "instalments/ScadPagForm.h"
#include "platform/ui/Dialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace bpx::boundary {

namespace {

int conScadenze(const char *soggetto, std::uint32_t utente, const char *id, const char *linea,
                const std::function<int(const std::vector<RigaScadenza> &)> &risposta) {
    return EseguiChiamata(soggetto, utente, GruppoParametri::Rate, [&](Contesto &c) {
        const DocumentoScadenze documento(*c.dataModule, TestoDaHost(linea), TestoDaHost(id));
        return risposta(documento.TabScadTmp());
    });
}

} // namespace

int ScadenzePagamenti(std::uint32_t utente, const char *id, const char *linea) {
    const std::string documento = TestoDaHost(id);
    if (documento.empty()) return 0;
    return EseguiChiamata("scadenze pagamenti", utente, GruppoParametri::Finestre, [&](Contesto &c) {
        TScadPagForm finestra(nullptr, *c.dataModule, TestoDaHost(linea), documento);
        // A text that no document can have opens no empty editor: the user learns which one is wrong.
        if (!finestra.ArgomentoTroppoLungo().empty()) {
            ui::showMessage(finestra.ArgomentoTroppoLungo());
            return 0;
        }
        return finestra.exec() == 1 ? 1 : 0;
    });
}

int RiceviNumeroRate(std::uint32_t utente, const char *id, const char *linea) {
    return conScadenze("numero rate", utente, id, linea,
                       [](const std::vector<RigaScadenza> &righe) { return static_cast<int>(righe.size()); });
}

int RiceviDataScadenza(std::uint32_t utente, const char *id, const char *linea, std::int32_t rata, char *data) {
    return conScadenze("data scadenza", utente, id, linea, [&](const std::vector<RigaScadenza> &righe) {
        return ScriviBufferIntero(data, DimensioneBufferHost("RiceviDataScadenzaE"), TestoDataScadenza(righe, rata));
    });
}

int RiceviImportoScadenza(std::uint32_t utente, const char *id, const char *linea, std::int32_t rata,
                          char *importo) {
    return conScadenze("importo scadenza", utente, id, linea, [&](const std::vector<RigaScadenza> &righe) {
        return ScriviBufferIntero(importo, DimensioneBufferHost("RiceviImportoScadenzaE"),
                                  TestoImportoScadenza(righe, rata));
    });
}

int RiceviImportoTotScadenze(std::uint32_t utente, const char *id, const char *linea, char *importo) {
    return conScadenze("totale scadenze", utente, id, linea, [&](const std::vector<RigaScadenza> &righe) {
        return ScriviBufferIntero(importo, DimensioneBufferHost("RiceviImportoTotScadenzeE"), TestoImportoTotale(righe));
    });
}

} // namespace bpx::boundary
