// The library's own export BrinaPXUltimoErrore: the text of the error that ended the last call, in the
// host's code page, so that the host can report it ("Errore nell'accesso alla DLL esterna per ...").
#include "boundary/BrinaPX.h"
#include "boundary/Frame.h"

#include "common/Cp1252.h"

#include <string>

extern "C" BRINAPX_EXPORT const char *BRINAPX_STDCALL BrinaPXUltimoErrore(void) {
    bpx::boundary::VerificaThreadChiamate();
    // Kept here so that the pointer stays valid after return, until the next call into the library.
    static std::string testo;
    testo = bpx::utf8ToCp1252(bpx::boundary::UltimoErrore());
    return testo.c_str();
}
