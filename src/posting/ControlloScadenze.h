// The batch instalment check: for every invoice of the window's filter, the schedule its payment term
// gives today (the shared instalment calculation, batch-analysis variant) against the stored one of
// SCADCLI or SCADFOR, instalment by instalment. Writes nothing; the result is a list of anomaly lines.
// A plain class: the batch window shows the lines (TMemoScadForm).
#pragma once
#include "posting/AnalisiFatture.h"
#include "posting/ListaFatture.h"

#include <optional>
#include <string>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;

// One computed instalment (the rows of the window's TabAnalisiTmp).
struct RataAnalisi {
    Date DataDocumento;
    std::string NumeroDocumento;
    std::string CodicePersona;
    int NumeroRata = 0;
    Date DataScadenza;
    double ImportoRata = 0;
};

class ControlloScadenze {
public:
    ControlloScadenze(TDataModuleBrinaPX &dataModule, bool acquisti);

    // The warning a filter error gives, or nullopt.
    static std::optional<std::string> VerificaFiltro(const FiltroFatture &filtro);

    // The anomalies, in the order of the invoices and of their instalments. A due date the calculation
    // cannot build throws (ErroreDataRata, naming the term), and nothing is shown of what was found.
    std::vector<std::string> Controlla(const ParametriContabilizzazione &parametri, const FiltroFatture &filtro);

    // The instalments computed by the last Controlla.
    const std::vector<RataAnalisi> &TabAnalisiTmp() const { return m_rate; }

private:
    TDataModuleBrinaPX &m_dataModule;
    bool m_acquisti;
    std::vector<RataAnalisi> m_rate;
};

} // namespace bpx
