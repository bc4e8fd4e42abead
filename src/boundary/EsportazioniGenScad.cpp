// The due-date generation windows: sales invoice lines (ShowGenScadFormX) and purchase invoice lines
// (ShowGenScadCarFormX). Modeless: the export returns at once and the window owns the call's store
// and data module from then on. The second argument is not read.
#include "boundary/BrinaPX.h"
#include "boundary/FinestraNonModale.h"
#include "boundary/Frame.h"
#include "instalments/GenScadForm.h"
#include "instalments/GenerazioneScadenze.h"

#include <memory>
#include <optional>
#include <string>

namespace {

void apriGenerazioneScadenze(std::uint32_t utente, bpx::GenereFatture genere) {
    using namespace bpx::boundary;
    EseguiChiamata(genere == bpx::GenereFatture::Vendite ? "generazione scadenze" : "generazione scadenze acquisti",
                   utente, GruppoParametri::Finestre, [&](Contesto &contesto) {
                       const char *ultimaLinea = bpx::ParametroUltimaLinea(genere);
                       contesto.store->Inserisci("SFT", ultimaLinea, std::to_string(utente), "", "", "", "",
                                                 contesto.store->CaricaParametro(ultimaLinea), "");
                       auto finestra = std::make_unique<bpx::TGenScadForm>(*contesto.dataModule, genere);
                       ApriFinestraNonModale(contesto, std::nullopt, finestra.release());
                       return 0;
                   });
}

} // namespace

extern "C" {

BRINAPX_EXPORT void BRINAPX_STDCALL ShowGenScadFormX(uint32_t utente, uint32_t) {
    apriGenerazioneScadenze(utente, bpx::GenereFatture::Vendite);
}

BRINAPX_EXPORT void BRINAPX_STDCALL ShowGenScadCarFormX(uint32_t utente, uint32_t) {
    apriGenerazioneScadenze(utente, bpx::GenereFatture::Acquisti);
}

} // extern "C"
