// Layouts of the installation's tables: the local tables under the company's working folder (fields,
// primary and secondary indexes, folder and file name) and the Firebird statements that create the user
// database and the company database. The demo builder and the tests' fixtures create tables from here.
#pragma once
#include "platform/tables/Table.h"

#include <string>
#include <vector>

namespace bpx::demo {

// Journal, reason codes, chart of accounts and its natures.
tables::TableDef StrutturaPNota();
tables::TableDef StrutturaPNotaMov();
tables::TableDef StrutturaCausali();
tables::TableDef StrutturaPConti();
tables::TableDef StrutturaNatCont();
// VAT codes, payment terms and types.
tables::TableDef StrutturaCodIva();
tables::TableDef StrutturaPagament();
tables::TableDef StrutturaTipiPag();
// Firm settings.
tables::TableDef StrutturaDitte();
tables::TableDef StrutturaDitCust();
// The four instalment schedules share one layout.
tables::TableDef StrutturaScadenze();
// Withholding-tax invoices and reasons.
tables::TableDef StrutturaFattRa();
tables::TableDef StrutturaCauRitA();
// Suppliers and articles as the local tables hold them.
tables::TableDef StrutturaFornitoLocale();
tables::TableDef StrutturaAnaMagLocale();

// One local table of the working folder.
struct TabellaLocale {
    std::string nome;        // "PCONTI", "SCADCLI", ...
    std::string cartella;    // relative to the working folder, '/' separated: "INITAB/CAUSALI"
    std::string file;        // "CAUSALI.DB"
    tables::TableDef (*struttura)();
};

// Every local table of an installation, in creation order.
const std::vector<TabellaLocale> &TabelleLocali();
// The entry for nome ("PCONTI"); throws bpx::Error for an unknown name.
const TabellaLocale &TabellaLocaleDi(const std::string &nome);
// Creates the folder and an empty table of that layout under lavoroDir; throws when the table exists.
void CreaTabellaVuota(const std::string &lavoroDir, const std::string &nome);

// Firebird statements, one per element (tables, then generators), for an empty database.
const std::vector<std::string> &DdlDatabaseUtenti();
const std::vector<std::string> &DdlArchivioDitta();

} // namespace bpx::demo
