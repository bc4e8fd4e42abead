// The call frame of the exports and the copying of answers into the host's buffers. The frame owns the
// store and the data module of a synchronous call and releases them, data module first, on every path,
// including an escaping error; a modeless window moves them out of the Contesto and frees them itself.
#include "boundary/Frame.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/Paths.h"
#include "platform/ui/Automation.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace bpx::boundary {

namespace {

// The text of the last error, read back by the host through BrinaPXUltimoErrore() right after the call
// that failed (with the rest that outlives a call, in Frame.h).
std::string &ultimoErrore() {
    static std::string testo;
    return testo;
}

struct Parametro {
    const char *nomeUtente;   // name in the user's parameters (TABCORVALE.PARAMETRO)
    const char *nomeTenuto;   // name kept in the store
};

constexpr Parametro kLavoro{"Directory di lavoro", "LavoroDir"};
constexpr Parametro kTemp{"Directory file temporanei", "TempDir"};
constexpr Parametro kBin{"Directory bin", "BinDir"};
constexpr Parametro kArchivio{"Archivio", "Archivio"};
// The windows take their temporary folder from a parameter of their own.
constexpr Parametro kTempTabelle{"Directory tabelle temporanee", "TempDir"};

struct Gruppo {
    Parametro parametri[4];
    int quanti;
    bool connetteArchivio;
};

Gruppo gruppo(GruppoParametri g) {
    switch (g) {
    case GruppoParametri::Ricerche: return {{kLavoro, kTemp, kBin}, 3, false};
    case GruppoParametri::SoloLavoro: return {{kLavoro}, 1, false};
    case GruppoParametri::Conti: return {{kLavoro, kArchivio}, 2, true};
    case GruppoParametri::Rate: return {{kLavoro, kTemp, kBin, kArchivio}, 4, true};
    case GruppoParametri::Finestre: return {{kArchivio, kTempTabelle, kLavoro, kBin}, 4, true};
    case GruppoParametri::FinestrePosting: return {{kArchivio, kTempTabelle, kLavoro}, 3, true};
    }
    return {{}, 0, false};
}

void caricaParametri(TTabXForm &store, std::uint32_t utente, GruppoParametri g) {
    const std::string numero = std::to_string(utente);
    const Gruppo daCaricare = gruppo(g);
    for (int i = 0; i < daCaricare.quanti; ++i) {
        const Parametro &p = daCaricare.parametri[i];
        store.Inserisci("SFT", p.nomeTenuto, numero, "", "", "", "", store.CaricaParametro(p.nomeUtente), "");
    }
}

} // namespace

void VerificaThreadChiamate() {
#ifndef NDEBUG
    static const std::thread::id threadChiamate = std::this_thread::get_id();
    assert(std::this_thread::get_id() == threadChiamate &&
           "BrinaPX: chiamata da un thread diverso da quello dell'interfaccia dell'ospite");
#endif
}

int EseguiChiamata(const char *subject, std::uint32_t utente, GruppoParametri gruppoParametri,
                   const std::function<int(Contesto &)> &work, int fallback) {
    VerificaThreadChiamate();
    ImpostaUltimoErrore({});
    // Declared before the work so that it ends last: at the end of the call nothing of the library stays
    // hooked into the host's application unless a window of the call is still open.
    std::optional<ui::CallScope> chiamata;
    try {
        // Formats: the library writes and reads numbers and dates only through common/ItalianFormat.h,
        // which uses "," and "." and "dd/MM/yyyy" whatever the process locale says; so the library's
        // formatting settings are always in force and the host's own are never touched.
        chiamata.emplace();

        // Declared before the work runs so that unwinding releases the data module, then the store.
        Contesto contesto;
        contesto.store = std::make_unique<TTabXForm>(TTabXForm::Modo::Database);
        contesto.store->SetUserPerNum(utente);
        // Without its user a call has no folders: it would work on whatever the current folder holds.
        if (!contesto.store->UtenteRegistrato())
            throw Error("Utente " + std::to_string(utente) + " sconosciuto: non è tra gli utenti del programma");
        caricaParametri(*contesto.store, utente, gruppoParametri);
        if (trim(contesto.store->GetV(kLavoro.nomeTenuto)).empty())
            throw Error(std::string("Parametro \"") + kLavoro.nomeUtente + "\" non impostato per l'utente " +
                        std::to_string(utente) + " nella ditta \"" + contesto.store->GetDitta() + "\"");
        if (gruppo(gruppoParametri).connetteArchivio) {
            contesto.store->IBDatabase1().disconnect();
            contesto.store->ConnettiDatabase1("Archivio");   // reports its own failure and goes on
        }
        contesto.dataModule = std::make_unique<TDataModuleBrinaPX>(*contesto.store);

        const int risultato = work(contesto);
        contesto.dataModule.reset();
        contesto.store.reset();
        // A window or box that could not be shown or answered (no screen and no script, a script that
        // failed) was closed to let the call end; the call reports it instead of its result.
        if (const std::optional<std::string> guasto = chiamata->failure()) {
            ImpostaUltimoErrore(*guasto);
            return fallback;
        }
        return risultato;
    } catch (const std::bad_alloc &) {
        ImpostaUltimoErrore(std::string("Memoria insufficiente durante ") + subject);
    } catch (const std::filesystem::filesystem_error &e) {
        ImpostaUltimoErrore(std::string("Errore sul file ") + e.path1().string() + " durante " + subject + ": " +
                            e.code().message());
    } catch (const std::logic_error &e) {
        // The standard library's own texts are bare English words ("stod", "basic_string::substr"): the
        // user is told in Italian what failed, the word kept for whoever looks into it.
        ImpostaUltimoErrore(std::string("Errore interno durante ") + subject + " (" + e.what() + ")");
    } catch (const std::exception &e) {
        std::string testo = e.what();
        ImpostaUltimoErrore(testo.empty() ? std::string("Errore non descritto durante ") + subject : testo);
    } catch (...) {
        ImpostaUltimoErrore(std::string("Errore non previsto durante ") + subject);
    }
    return fallback;
}

std::string TestoDaHost(const char *text) {
    return text ? cp1252ToUtf8(text) : std::string();
}

namespace {
int scrivi(char *buffer, const std::string &testo) {
    std::memcpy(buffer, testo.data(), testo.size());
    buffer[testo.size()] = '\0';
    return static_cast<int>(testo.size());
}
} // namespace

int ScriviBuffer(char *buffer, std::size_t size, const std::string &value) {
    if (!buffer || size == 0) return 0;
    std::string testo = utf8ToCp1252(value);
    if (testo.size() > size - 1) testo.resize(size - 1);
    return scrivi(buffer, testo);
}

int ScriviBufferIntero(char *buffer, std::size_t size, const std::string &value) {
    if (!buffer || size == 0) return 0;
    const std::string testo = utf8ToCp1252(value);
    if (testo.size() > size - 1) {
        buffer[0] = '\0';
        return 0;
    }
    return scrivi(buffer, testo);
}

void ImpostaUltimoErrore(const std::string &text) { ultimoErrore() = text; }

const std::string &UltimoErrore() { return ultimoErrore(); }

} // namespace bpx::boundary
