// The three modeless letter windows: the agents' yearly letter, the Enasarco letter and the withholding
// statements. Each keeps the paths of its layouts in the store (type "LST") before the window opens.
#include "agents/EnasarcForm.h"
#include "agents/RappresForm.h"
#include "agents/StRitAcForm.h"
#include "boundary/BrinaPX.h"
#include "boundary/FinestraNonModale.h"
#include "boundary/Frame.h"
#include "common/Paths.h"

#include <initializer_list>
#include <utility>

namespace bpx::boundary {

namespace {

// For each pair, adds an "LST" entry named after the key, filed under the user number as text,
// whose value is joinPath(BinDir, "Report", file). For example, user 7 and "STRITAC.lst" are
// stored under "7" for that key. The blank arguments are passed unchanged.
void ImpostaLayout(TTabXForm &store, std::uint32_t utente,
                   std::initializer_list<std::pair<const char *, const char *>> layout) {
    const std::string binDir = store.GetV("BinDir");
    for (const auto &[nome, file] : layout)
        store.Inserisci("LST", nome, std::to_string(utente), "", "", "", "", joinPath(binDir, "Report", file), "");
}

template <typename Finestra>
void ApriFinestraLettere(const char *soggetto, std::uint32_t utente, std::uint32_t idFinestra,
                         std::initializer_list<std::pair<const char *, const char *>> layout) {
    // Runs under the window parameter group; the layouts are stored before the window is built, so
    // its report lookups find them.
    EseguiChiamata(soggetto, utente, GruppoParametri::Finestre, [&](Contesto &contesto) {
        ImpostaLayout(*contesto.store, utente, layout);
        // The window is created without a parent and handed to ApriFinestraNonModale together with
        // the host's window-log row.
        auto *finestra = new Finestra(nullptr, *contesto.dataModule, contesto.clock);
        ApriFinestraNonModale(contesto, idFinestra, finestra);
        return 0;
    });
}

} // namespace

} // namespace bpx::boundary

extern "C" {

// Two layouts, matching the window's Report 1 and Report 2 choice.
BRINAPX_EXPORT void BRINAPX_STDCALL ShowStRitAcFormX(uint32_t utente, uint32_t idFinestra) {
    bpx::boundary::ApriFinestraLettere<bpx::TStRitAcForm>(
        "stampa situazione fornitori con ritenuta", utente, idFinestra,
        {{"StRitAcLST", "STRITAC.lst"}, {"StRitAc1LST", "STRITAC1.lst"}});
}

// One layout for the Enasarco letter.
BRINAPX_EXPORT void BRINAPX_STDCALL ShowEnasarcFormX(uint32_t utente, uint32_t idFinestra) {
    bpx::boundary::ApriFinestraLettere<bpx::TEnasarcForm>("lettera ENASARCO", utente, idFinestra,
                                                          {{"StFornEnaLST", "FORNENA.lst"}});
}

// One layout for the agents' letter.
BRINAPX_EXPORT void BRINAPX_STDCALL ShowRappresFormX(uint32_t utente, uint32_t idFinestra) {
    bpx::boundary::ApriFinestraLettere<bpx::TRappresForm>("lettera rappresentanti", utente, idFinestra,
                                                          {{"StLettRapLST", "LETTRAP.lst"}});
}

} // extern "C"
