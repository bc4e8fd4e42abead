// Reading of the firm's posting settings. Each table is read on its own, and a failure in one stops only
// the settings of that table that were not yet read, as the product's forms tolerate an older DITCUST.DB
// that lacks the newer fields.
#include "posting/ImpostazioniDitta.h"

#include "common/Errors.h"
#include "common/Paths.h"
#include "platform/tables/Table.h"

#include <functional>
#include <vector>

namespace bpx {

namespace {

// The first record of a table, read field by field until one is missing or cannot be read.
void LeggiPrimoRecord(const std::string &cartella, const std::string &file,
                      const std::vector<std::pair<const char *, std::function<void(tables::Field)>>> &campi) {
    try {
        tables::Table tabella(cartella, file);
        tabella.open();
        tabella.first();
        if (tabella.eof()) return;
        for (const auto &[nome, leggi] : campi) {
            if (!tabella.hasField(nome)) return;
            leggi(tabella.fieldByName(nome));
        }
    } catch (const Error &) {
        // A firm without the table, or with an older layout, posts with the defaults.
    }
}

} // namespace

ImpostazioniContabilizzazione LeggiImpostazioniDitta(const std::string &lavoroDir) {
    ImpostazioniContabilizzazione s;
    auto intero = [](long long &destinazione) {
        return [&destinazione](tables::Field f) { destinazione = f.asInteger(); };
    };
    auto testo = [](std::string &destinazione) {
        return [&destinazione](tables::Field f) { destinazione = trim(f.asString()); };
    };
    LeggiPrimoRecord(joinPath(lavoroDir, "INITAB/DITTE/DITCUST"), "DITCUST.DB",
                     {{"TipoContabilizzazioneFt", testo(s.TipoContabilizzazioneFt)},
                      {"EffettiNoCheckCont", intero(s.EffettiNoCheckCont)},
                      {"AbilitaDisallProtocol", intero(s.AbilitaDisallProtocol)},
                      {"OffSetDisallProtocol", intero(s.OffSetDisallProtocol)},
                      {"EffettiCliMultipli", intero(s.EffettiCliMultipli)},
                      {"EffettiCliConScad", intero(s.EffettiCliConScad)},
                      {"EffettiSommaUniti", intero(s.EffettiSommaUniti)},
                      {"PNotaCodFirebird", testo(s.PNotaCodFirebird)}});
    LeggiPrimoRecord(joinPath(lavoroDir, "INITAB/DITTE"), "DITTE.DB", {{"CodEsArt15", testo(s.CodEsArt15)}});
    return s;
}

} // namespace bpx
