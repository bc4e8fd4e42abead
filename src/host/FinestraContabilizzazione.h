// The batch posting window as bpx post and bpx demo drive it: opened through its export as bpx call opens
// it, with a script this command writes (the series, the dates and the kind of posting set in its
// controls, analyse, run, confirm, close). The window's transcript goes to standard error as usual.
#pragma once
#include "host/Comandi.h"
#include "posting/AnalisiFatture.h"
#include "posting/ListaFatture.h"

#include <cstdint>
#include <optional>
#include <string>

namespace bpx::host {

// What the window left: its report (its memo as it closed) and whether the script ran to its end.
struct EsitoFinestra {
    int stato = kRiuscito;
    bool mostrata = false;   // the window was shown: what lies on disk is its work, not an older run's
    std::string riepilogo;
    std::optional<std::string> errore;
};

// The window opened through its export and driven through the analysis and the run.
EsitoFinestra EseguiFinestra(const std::string &home, std::uint32_t utente, const std::string &ditta,
                             const ParametriContabilizzazione &parametri, const FiltroFatture &filtro,
                             std::optional<Libreria> &libreria);

} // namespace bpx::host
