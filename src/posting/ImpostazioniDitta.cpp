// Reading of the firm's posting settings. A table that is not there, or an older DITCUST.DB that lacks
// the newer fields, leaves the defaults in place, as the product's forms tolerate; a table that is there
// but cannot be read (damaged, a Paradox file not yet converted) is an error naming the file, since
// posting with the defaults would silently change protocol numbers, entry codes and the bills rule.
#include "posting/ImpostazioniDitta.h"

#include "common/Errors.h"
#include "common/Paths.h"
#include "platform/tables/Table.h"

#include <functional>
#include <vector>

namespace bpx {

namespace {

// The first record of a table, read field by field until one is missing.
void LeggiPrimoRecord(const std::string &cartella, const std::string &file,
                      const std::vector<std::pair<const char *, std::function<void(tables::Field)>>> &campi) {
    if (!tables::Table::exists(cartella, file)) return;
    try {
        tables::Table tabella(cartella, file);
        tabella.open();
        tabella.first();
        if (tabella.eof()) return;
        for (const auto &[nome, leggi] : campi) {
            if (!tabella.hasField(nome)) return;
            leggi(tabella.fieldByName(nome));
        }
    } catch (const Error &e) {
        throw Error("Impossibile leggere le impostazioni di contabilizzazione della ditta da " +
                    joinPath(cartella, file) + ": " + e.what());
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
