// bpx sql: one statement of the local SQL dialect over the tables of a folder, for whoever looks after
// an installation. The answer is printed as text: a line of column names, then one line per row,
// values in their Italian display form separated by "|". Line breaks inside a value (a memo) are
// written as the error= line writes them ("\n"), so that a row stays on one line.
#include "host/Comandi.h"

#include "common/IniFile.h"
#include "common/Paths.h"
#include "platform/tables/Table.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace bpx::host {

namespace {

constexpr int kTempoMassimoPredefinito = 60;

// How long one statement may run, in seconds: BRINAPX_SQL_TEMPO_MASSIMO, else [Interrogazioni]
// TempoMassimo= in brinapx.ini of the installation, else a minute. A value that is not a whole number
// of seconds from 1 on is refused, naming where it was read.
int TempoMassimo(const std::string &home) {
    std::string valore, dove;
    if (const char *env = std::getenv("BRINAPX_SQL_TEMPO_MASSIMO"); env && *env) {
        valore = env;
        dove = "BRINAPX_SQL_TEMPO_MASSIMO";
    } else {
        IniFile ini(joinPath(home, "brinapx.ini"));
        valore = ini.readString("Interrogazioni", "TempoMassimo");
        dove = "[Interrogazioni] TempoMassimo in " + ini.path();
    }
    valore = trim(valore);
    if (valore.empty()) return kTempoMassimoPredefinito;
    bool cifre = valore.size() <= 6 && valore.find_first_not_of("0123456789") == std::string::npos;
    int secondi = cifre ? std::stoi(valore) : 0;
    if (secondi < 1)
        throw std::runtime_error("Tempo massimo delle istruzioni non valido (" + dove +
                                 "): indicare un numero intero di secondi da 1 in su");
    return secondi;
}

} // namespace

int ComandoSql(const Opzioni &opzioni) {
    if (opzioni.argomenti.size() != 3) {
        std::cerr << "Uso: bpx sql [--home DIR] CARTELLA \"ISTRUZIONE\"\n";
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(std::nullopt, opzioni);
    // the folder as the user typed it, from where the user is
    const std::string cartella = std::filesystem::absolute(opzioni.argomenti[1]).lexically_normal().string();
    try {
        tables::LocalQuery query(cartella);
        query.setSql(opzioni.argomenti[2]);
        query.setTimeLimit(TempoMassimo(home));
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
