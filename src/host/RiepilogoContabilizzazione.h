// What a batch posting left, read back after its window closed: the list of invoices the analysis left,
// and the journal entries written since a code, each measured again for its balance (a read: the journal
// lock is not taken).
#pragma once
#include "host/LavoroFinestra.h"
#include "posting/ListaFatture.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bpx::host {

// The journal's highest CodiceInterno, 0 for an empty journal.
long long CodiceMassimo(TDataModuleBrinaPX &dm);

// The list the analysis left: every invoice listed, the refused ones, the listed ones now posted.
struct ListaAnalizzata {
    long long elencate = 0, rifiutate = 0, registrate = 0;
};
ListaAnalizzata LeggiListaAnalizzata(Ditta &ditta, const ParametriContabilizzazione &parametri);

// The entries from a CodiceInterno on: how many, their lines, those that do not balance.
struct RegistrazioniScritte {
    long long registrazioni = 0, righe = 0;
    std::vector<long long> squadrate;
};
RegistrazioniScritte LeggiRegistrazioni(TDataModuleBrinaPX &dm, long long primoCodice);

} // namespace bpx::host
