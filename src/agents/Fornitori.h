// The suppliers' particulars the letters print: name and address from FORNITO, personal and fiscal
// data from FORNRA (company database), and the tax payment code of a withholding reason (CAURITA.DB).
// Firebird texts keep "´" for an apostrophe; what is read here for printing has it turned back.
#pragma once
#include "agents/Definizioni.h"

#include <optional>
#include <string>

namespace bpx {

namespace firebird {
class Database;
class Transaction;
} // namespace firebird
namespace tables {
class Table;
}

struct AnagraficaFornitore {
    bool trovato = false;
    std::string ragSoc, indirizzo, cap, citta, provincia, cf, pi;
    std::optional<long long> info8;   // withholding reason; empty when NULL
};

struct DatiPersonaliFornitore {
    bool trovato = false;
    std::string dataDiNascita, indirizzoDomFisc, capDomFisc, cittaDomFisc, cittaDiNascita, provinciaFiscale,
        provinciaDiNascita;
};

// Reads a supplier by code (bound parameter); trovato false (all texts empty) when it is not there.
AnagraficaFornitore LeggiFornitore(firebird::Database &db, firebird::Transaction &tr, const std::string &codice);
DatiPersonaliFornitore LeggiDatiPersonali(firebird::Database &db, firebird::Transaction &tr,
                                          const std::string &codice);

// CodiceTributo of the reason with that Codice in an open CAURITA.DB; empty when there is none.
std::string CodiceTributoDellaCausale(tables::Table &causali, std::optional<long long> codice);

// The addressee of a yearly letter: "RagSoc" and "RagSoc1" (the list's name over two lines of 32),
// then "Indirizzo", "Cap", "Citta", "Provincia" of the supplier (empty when it is not in FORNITO).
// Returns what was read, for the letter's further variables.
AnagraficaFornitore AggiungiDestinatario(Definizioni &definizioni, firebird::Database &db, firebird::Transaction &tr,
                                         const std::string &codice, const std::string &ragSoc);

// "DataDiNascita" .. "ProvinciaDiNascita", as the letters and the statements define them.
void AggiungiDatiPersonali(Definizioni &definizioni, const DatiPersonaliFornitore &dati);

// The firm that writes: "RagSocDitta", "IndirizzoDitta", "CapDitta", "CittaDitta", "ProvinciaDitta",
// "CFDitta", "PIDitta" from the first record of DITTE.DB under lavoroDir (empty when there is none).
void AggiungiDatiDitta(Definizioni &definizioni, const std::string &lavoroDir);

} // namespace bpx
