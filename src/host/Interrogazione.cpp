// bpx sql: one statement of the local SQL dialect over the tables of a folder, for whoever looks after
// an installation. The answer is printed as text: a line of column names, then one line per row,
// values in their Italian display form separated by "|". Line breaks inside a value (a memo) are
// written as the error= line writes them ("\n"), so that a row stays on one line.
#include "host/Comandi.h"

#include "platform/tables/Table.h"

#include <filesystem>
#include <iostream>

namespace bpx::host {

int ComandoSql(const Opzioni &opzioni) {
    if (opzioni.argomenti.size() != 3) {
        std::cerr << "Uso: bpx sql [--home DIR] CARTELLA \"ISTRUZIONE\"\n";
        return kUsoErrato;
    }
    CartellaInstallazione(std::nullopt, opzioni);
    // the folder as the user typed it, from where the user is
    const std::string cartella = std::filesystem::absolute(opzioni.argomenti[1]).lexically_normal().string();
    try {
        tables::LocalQuery query(cartella);
        query.setSql(opzioni.argomenti[2]);
        query.open();
        std::string riga;
        for (int i = 0; i < query.fieldCount(); ++i) riga += (i ? "|" : "") + UnaRiga(query.fieldName(i));
        std::cout << riga << "\n";
        for (; !query.eof(); query.next()) {
            riga.clear();
            for (int i = 0; i < query.fieldCount(); ++i) riga += (i ? "|" : "") + UnaRiga(query.asString(i));
            std::cout << riga << "\n";
        }
        return kRiuscito;
    } catch (const std::exception &e) {
        std::cout << "error=" << UnaRiga(e.what()) << std::endl;
        return kErrore;
    }
}

} // namespace bpx::host
