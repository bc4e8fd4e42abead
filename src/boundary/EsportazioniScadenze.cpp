// The schedule editor and the host's instalment queries under their exported names (the work is in InterrogazioniScadenze.cpp).
#include "boundary/BrinaPX.h"
#include "boundary/InterrogazioniScadenze.h"

extern "C" {

// Returns 1 only when the schedule editor closes with result 1, and 0 for an empty id, an argument
// too long for any document, any other close or a caught error; so the narrowing to uint8_t loses
// nothing.
BRINAPX_EXPORT uint8_t BRINAPX_STDCALL ScadPagamenti(uint32_t utente, const char *id, const char *linea) {
    return static_cast<uint8_t>(bpx::boundary::ScadenzePagamenti(utente, id, linea));
}

// Returns how many rows the document's stored schedule has, or 0 when the frame catches an error;
// the host can tell these apart only through BrinaPXUltimoErrore().
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RiceviNumeroRateE(uint32_t utente, const char *id, const char *linea) {
    return bpx::boundary::RiceviNumeroRate(utente, id, linea);
}

// The date goes into the buffer whole or not at all: a text longer than the host's size for this
// export leaves the buffer empty and returns 0.
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RiceviDataScadenzaE(uint32_t utente, const char *id, const char *linea,
                                                            int32_t rata, char *data) {
    return bpx::boundary::RiceviDataScadenza(utente, id, linea, rata, data);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL RiceviImportoScadenzaE(uint32_t utente, const char *id, const char *linea,
                                                               int32_t rata, char *importo) {
    return bpx::boundary::RiceviImportoScadenza(utente, id, linea, rata, importo);
}

// Same all-or-nothing writing as the single amount, applied to the text from TestoImportoTotale.
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RiceviImportoTotScadenzeE(uint32_t utente, const char *id, const char *linea,
                                                                  char *importo) {
    return bpx::boundary::RiceviImportoTotScadenze(utente, id, linea, importo);
}

} // extern "C"
