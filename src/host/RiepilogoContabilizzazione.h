// What a batch posting left, read back after its window closed: the company opened as the window's
// export opens it, the list of invoices the analysis left, and the journal entries written since a code,
// each measured again for its balance (a read: the journal lock is not taken).
#pragma once
#include "posting/ListaFatture.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bpx::host {

// The user's company as the window's export opens it: the user's archive, temporary and working
// folders, the company database and the journal's folders.
class Ditta {
public:
    Ditta(const std::string &home, std::uint32_t utente);
    TTabXForm &Store() { return m_store; }
    TDataModuleBrinaPX &DataModule() { return *m_dataModule; }

private:
    TTabXForm m_store;
    std::unique_ptr<TDataModuleBrinaPX> m_dataModule;
};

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
