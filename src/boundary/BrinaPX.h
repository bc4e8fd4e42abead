// The exports of libBrinaPX.so, with C linkage, under the names and in the argument order the host
// knows them by. Every export takes the host's user number first; texts come in Windows-1252, buffers
// are the host's own arrays (sizes in DimensioniBuffer.h). BrinaPXUltimoErrore is our own addition.
#pragma once
#include <stdint.h>

#if defined(_WIN32)
#  define BRINAPX_STDCALL __stdcall
#  if defined(BRINAPX_BUILD)
#    define BRINAPX_EXPORT __declspec(dllexport)
#  else
#    define BRINAPX_EXPORT __declspec(dllimport)
#  endif
#else
#  define BRINAPX_STDCALL
#  define BRINAPX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Lookups: the buffer holds the code to start from and, on return, the chosen code. Result: its length. */
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaFornitoE(uint32_t utente, char *codice);
/* Decodes: the buffer holds a field name and, on return, that field's value. Result: its length. */
BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoFornitoE(uint32_t utente, const char *codice, char *campo);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaCodIvaE(uint32_t utente, char *codice);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoCodIvaE(uint32_t utente, const char *codice, char *campo);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaPagamentE(uint32_t utente, char *codice);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoPagamentE(uint32_t utente, const char *codice, char *campo);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaPContiE(uint32_t utente, char *codice);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoPContiE(uint32_t utente, const char *codice, char *campo);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL NormPContiE(uint32_t utente, char *codice);
/* tipo "C" selects the customer side, any other text the supplier side. */
BRINAPX_EXPORT int32_t BRINAPX_STDCALL ImpostaPContiE(uint32_t utente, char *codice, const char *codiceCliFor,
                                                       const char *tipo);

/* Modeless windows: idFinestra is the row of the host's window log that receives the window's handle. */
BRINAPX_EXPORT void BRINAPX_STDCALL ShowContabilizzaFattureFormX(uint32_t utente, uint32_t idFinestra);
BRINAPX_EXPORT void BRINAPX_STDCALL ShowContabilizzaFTCarFormX(uint32_t utente, uint32_t idFinestra);

/* id and linea are the host's counted strings, read as zero-terminated texts. Result: 1 when closed with OK. */
BRINAPX_EXPORT uint8_t BRINAPX_STDCALL ScadPagamenti(uint32_t utente, const char *id, const char *linea);

/* The second argument is not read. */
BRINAPX_EXPORT void BRINAPX_STDCALL ShowGenScadFormX(uint32_t utente, uint32_t nonUsato);
BRINAPX_EXPORT void BRINAPX_STDCALL ShowGenScadCarFormX(uint32_t utente, uint32_t nonUsato);

/* modo: 0 sales invoice, 1 purchase invoice; id is a counted string. */
BRINAPX_EXPORT void BRINAPX_STDCALL ShowContabilizzaFatturaFormX(uint32_t utente, uint8_t modo, const char *id);

BRINAPX_EXPORT void BRINAPX_STDCALL ShowExpMagPXWebFormX(uint32_t utente, uint32_t nonUsato);

/* Instalment queries of a document. */
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RiceviNumeroRateE(uint32_t utente, const char *id, const char *linea);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RiceviDataScadenzaE(uint32_t utente, const char *id, const char *linea,
                                                            int32_t rata, char *data);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL RiceviImportoScadenzaE(uint32_t utente, const char *id, const char *linea,
                                                               int32_t rata, char *importo);

/* 1 when the customer ("C") or supplier may be deleted, 0 when not. */
BRINAPX_EXPORT int32_t BRINAPX_STDCALL VerificaDelPContiE(uint32_t utente, const char *codiceCliFor,
                                                           const char *tipo);

BRINAPX_EXPORT void BRINAPX_STDCALL ShowStRitAcFormX(uint32_t utente, uint32_t idFinestra);
BRINAPX_EXPORT void BRINAPX_STDCALL ShowEnasarcFormX(uint32_t utente, uint32_t idFinestra);
BRINAPX_EXPORT void BRINAPX_STDCALL ShowRappresFormX(uint32_t utente, uint32_t idFinestra);

BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaCausaleE(uint32_t utente, char *codice);
BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoCausaleE(uint32_t utente, const char *codice, char *campo);

/* data is a counted string "dd/MM/yyyy"; the buffer receives the last registration number of that day. */
BRINAPX_EXPORT int32_t BRINAPX_STDCALL CercaUtltimaOperE(uint32_t utente, const char *data, char *numero);

BRINAPX_EXPORT int32_t BRINAPX_STDCALL RiceviImportoTotScadenzeE(uint32_t utente, const char *id, const char *linea,
                                                                  char *importo);

/* The text of the error that ended the last call (Windows-1252), empty when the last call succeeded.
   Valid until the next call into the library. */
BRINAPX_EXPORT const char *BRINAPX_STDCALL BrinaPXUltimoErrore(void);

#ifdef __cplusplus
}
#endif
