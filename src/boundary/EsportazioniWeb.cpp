// The web export's window, modeless: its settings are read from TABX when the export is called and
// kept in the store for the window's life.
#include "boundary/BrinaPX.h"
#include "boundary/FinestraNonModale.h"
#include "boundary/Frame.h"
#include "webexport/ExpMagPXWebForm.h"
#include "webexport/PubblicazioneMagazzino.h"

#include <memory>
#include <optional>

extern "C" {

BRINAPX_EXPORT void BRINAPX_STDCALL ShowExpMagPXWebFormX(uint32_t utente, uint32_t /*nonUsato*/) {
    using namespace bpx;
    boundary::EseguiChiamata("export magazzino on line", utente, boundary::GruppoParametri::FinestrePosting,
                             [](boundary::Contesto &contesto) {
                                 CaricaImpostazioniWeb(*contesto.store, *contesto.dataModule);
                                 auto finestra = std::make_unique<TExpMagPXWebForm>(*contesto.dataModule);
                                 boundary::ApriFinestraNonModale(contesto, std::nullopt, finestra.get());
                                 finestra.release();
                                 return 0;
                             });
}

} // extern "C"
