// bpx import-paradox DIR: the Paradox tables of an installation's folders converted into the local
// table engine, for whoever moves an installation of the old product. One line per table on standard
// output, the originals kept beside each table; exit status 1 when a table could not be converted.
#include "host/Comandi.h"

#include "platform/formats/FileTabella.h"

#include <filesystem>
#include <iostream>

namespace bpx::host {

int ComandoImportaParadox(const Opzioni &opzioni) {
    if (opzioni.argomenti.size() != 2) {
        std::cerr << "Uso: bpx import-paradox CARTELLA\n";
        return kUsoErrato;
    }
    const std::string cartella = std::filesystem::absolute(opzioni.argomenti[1]).lexically_normal().string();
    int convertite = 0, errori = 0;
    try {
        formats::ImportaParadox(cartella, [&](const formats::TabellaConvertita &t) {
            if (!t.errore.empty()) {
                ++errori;
                std::cout << t.percorso << ": NON convertita: " << UnaRiga(t.errore) << std::endl;
                return;
            }
            ++convertite;
            std::string chiave;
            for (const std::string &c : t.chiave) chiave += (chiave.empty() ? "" : ";") + c;
            std::cout << t.percorso << ": " << t.campi << " campi, " << t.record << " record"
                      << (chiave.empty() ? std::string(", senza chiave primaria") : ", chiave primaria " + chiave)
                      << "; originale in " << t.percorso << ".paradox" << std::endl;
        });
    } catch (const std::exception &e) {
        std::cout << "error=" << UnaRiga(e.what()) << std::endl;
        return kErrore;
    }
    std::cout << "Tabelle Paradox convertite: " << convertite << ", non convertite: " << errori << std::endl;
    return errori ? kErrore : kRiuscito;
}

} // namespace bpx::host
