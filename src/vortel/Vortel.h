/* The exports of libVortel.so, the sibling library that offers a record-search window over a table of
   the user's company database. C linkage; on Windows they would be __stdcall. */
#pragma once
#include <stdint.h>

#if defined(_WIN32)
#  define VORTEL_STDCALL __stdcall
#  define VORTEL_EXPORT __declspec(dllexport)
#else
#  define VORTEL_STDCALL
#  define VORTEL_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Shows the search described by the request (Windows-1252 XML text, root <QMTForm>) modally over
   finestraApplicazione (the caller's QWidget, or null) for the user's company database.
   Result: 1 a record was chosen, 2 the window was closed without a choice, 0 failure (text from
   VortelUltimoErrore). On return *codice is the chosen record's first returned field as UTF-16 text,
   zero-terminated, allocated with malloc (the caller frees it with free(), also after unloading the
   library), or null when nothing was chosen. */
VORTEL_EXPORT int32_t VORTEL_STDCALL ShowQMTRicercheFormY(uint32_t utente, void *finestraApplicazione,
                                                          const char *richiesta, char16_t **codice);

/* The text of the failure of the last call (Windows-1252), empty after a call that succeeded. Valid
   until the next call into the library. */
VORTEL_EXPORT const char *VORTEL_STDCALL VortelUltimoErrore(void);

#ifdef __cplusplus
}
#endif
