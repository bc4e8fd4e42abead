// The exports of libVortel.so. No exception leaves them: its text is kept for VortelUltimoErrore().
// Nothing of the library stays hooked into the caller's application once a call returns (event filter,
// message handler, runner): once unloaded, none of its code may be left for Qt to call.
#include "vortel/Vortel.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "platform/ui/Automation.h"
#include "vortel/QMTRicercheForm.h"

#include <QString>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

std::string &ultimoErrore() {
    static std::string testo;
    return testo;
}

char16_t *copiaUtf16(const std::string &utf8) {
    const QString testo = QString::fromStdString(utf8);
    const std::size_t byte = (static_cast<std::size_t>(testo.size()) + 1) * sizeof(char16_t);
    auto *copia = static_cast<char16_t *>(std::malloc(byte));
    if (!copia) throw bpx::Error("Memoria insufficiente per il codice scelto");
    std::memcpy(copia, testo.utf16(), byte - sizeof(char16_t));
    copia[testo.size()] = u'\0';
    return copia;
}

// When the caller unloads the library, whatever of it is still hooked into the application (a runner the
// last call installed and gave back, waiting for deletion) goes while its code is still there.
__attribute__((destructor)) void alloScaricamento() { bpx::ui::releaseHooks(); }

} // namespace

extern "C" {

VORTEL_EXPORT int32_t VORTEL_STDCALL ShowQMTRicercheFormY(uint32_t utente, void *finestraApplicazione,
                                                          const char *richiesta, char16_t **codice) {
    ultimoErrore().clear();
    if (codice) *codice = nullptr;
    try {
        // The call's scope, as the main library's calls have: a program without Qt gets an application of
        // ours; the automation runner of the process (the host's, or the main library's when it calls us)
        // drives the window and answers its boxes; a runner this call had to install goes with the call.
        bpx::ui::CallScope chiamata;
        const bpx::vortel::EsitoRicerca esito = bpx::vortel::RicercaQMT(
            utente, static_cast<QWidget *>(finestraApplicazione), bpx::cp1252ToUtf8(richiesta ? richiesta : ""));
        // Inside another call a failed script step is that call's failure, reported when it ends.
        if (chiamata.outermost())
            if (const std::optional<std::string> guasto = chiamata.failure()) {
                ultimoErrore() = *guasto;
                return 0;
            }
        if (esito.risultato == 1 && codice) *codice = copiaUtf16(esito.codice);
        return esito.risultato;
    } catch (const std::exception &e) {
        ultimoErrore() = *e.what() ? e.what() : "Errore non descritto nella ricerca";
    } catch (...) {
        ultimoErrore() = "Errore non previsto nella ricerca";
    }
    return 0;
}

VORTEL_EXPORT const char *VORTEL_STDCALL VortelUltimoErrore(void) {
    static std::string testo;
    testo = bpx::utf8ToCp1252(ultimoErrore());
    return testo.c_str();
}

} // extern "C"
