// The library is opened with dlopen and closed with dlclose around each search, as the product loads its
// sibling library for one call; the code it hands back is copied and freed before the library goes.
#include "instalments/RicercaVortel.h"

#include "common/Cp1252.h"
#include "common/Paths.h"
#include "platform/ui/Dialogs.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <filesystem>

namespace bpx {

namespace {

using ShowQMTRicercheFormY = std::int32_t (*)(std::uint32_t, void *, const char *, char16_t **);
using VortelUltimoErrore = const char *(*)();

// The file name looked for beside this module; when it is not found there, the same bare name goes
// to dlopen, so the loader's own search path decides.
constexpr const char *kNomeLibreria = "libVortel.so";
constexpr const char *kMessaggioErrore = "Errore nell'accesso alla DLL Vortel";

// Characters that would change the request's structure are written as XML entities.
std::string testoXml(const std::string &testo) {
    // Each character is looked at on its own and all bytes other than the three below are copied
    // unchanged, so multibyte UTF-8 text passes through; for example "A&B<1>" becomes
    // "A&amp;B&lt;1&gt;".
    std::string out;
    for (char c : testo) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Owns one dlopen handle: it is null when loading failed, and simbolo then returns null too, so a
// missing library and a missing export look the same to the caller. Copying is deleted so the
// handle is closed exactly once.
class Libreria {
public:
    // RTLD_NOW resolves every symbol at load, so a library with unresolved references fails here
    // rather than during the call. RTLD_LOCAL keeps its symbols out of the process-wide namespace.
    explicit Libreria(const std::string &percorso) : m_handle(dlopen(percorso.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Libreria() {
        if (m_handle) dlclose(m_handle);
    }
    Libreria(const Libreria &) = delete;
    Libreria &operator=(const Libreria &) = delete;
    bool caricata() const { return m_handle != nullptr; }
    void *simbolo(const char *nome) const { return m_handle ? dlsym(m_handle, nome) : nullptr; }

private:
    void *m_handle;
};

} // namespace

std::string RichiestaRicercaBanche(const std::string &codiceBanca) {
    // Only the positioning value depends on the caller; it goes through testoXml so that a box
    // text such as "<" cannot change the request's structure.
    return std::string("<QMTForm><NomeTabella>BANCHE</NomeTabella><IBDatabase>1</IBDatabase>") +
           "<CodiceProgettoForm>202</CodiceProgettoForm><SituazioneForm>41</SituazioneForm>"
           "<CodiceProgetto>202</CodiceProgetto><SituazioneQMTGrid>42</SituazioneQMTGrid>" +
           "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta></CampoRic>"
           "<CampoRic><Nome>CONTO</Nome><Etichetta>Conto</Etichetta></CampoRic>"
           "<CampoRic><Nome>DESCRIZIONEESTESA</Nome><Etichetta>Descr. Est.</Etichetta></CampoRic>" +
           "<CampoRic><Nome>CODICEBANCAABI</Nome><Etichetta>Cod. Banca ABI</Etichetta></CampoRic>"
           "<CampoRic><Nome>CODICESPORTELLOCAB</Nome><Etichetta>Cod. Sport. CAB</Etichetta></CampoRic></CampiRic>" +
           "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno>" + "<Filtro>" + "<Query>" +
           "SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0" + "</Query>" +
           "<CampoFiltro>CODICE</CampoFiltro>" + "</Filtro>" +
           "<PosizionaCampo><Campo><NomeCampo>CODICE</NomeCampo><ValoreCampo>" + testoXml(codiceBanca) +
           "</ValoreCampo></Campo></PosizionaCampo>" + "</QMTForm>";
}

std::string PercorsoLibreriaVortel() {
    Dl_info info{};
    // dladdr on this function's own address gives the file of the module holding this code;
    // dli_fname can be null, and then the bare name is used.
    if (dladdr(reinterpret_cast<void *>(&PercorsoLibreriaVortel), &info) && info.dli_fname) {
        const std::filesystem::path accanto =
            std::filesystem::path(info.dli_fname).parent_path() / kNomeLibreria;
        if (fileExists(accanto.string())) return accanto.string();
    }
    return kNomeLibreria;
}

std::string CercaConVortel(std::uint32_t utente, QWidget *finestra, const std::string &richiesta,
                           const std::string &libreria) {
    // The library lives only for this call: the destructor runs dlclose on every return path,
    // including the error and exception ones, after the returned code has been copied.
    Libreria vortel(libreria);
    auto mostra = reinterpret_cast<ShowQMTRicercheFormY>(vortel.simbolo("ShowQMTRicercheFormY"));
    // No library or no export: empty result and no message.
    if (!mostra) return {};
    std::string scelto;
    try {
        char16_t *codice = nullptr;
        // The request is passed to the library in CP1252, not UTF-8.
        const std::string testo = utf8ToCp1252(richiesta);
        const std::int32_t esito = mostra(utente, finestra, testo.c_str(), &codice);
        // The returned buffer is copied and freed before esito is looked at, so it is released
        // even when the search failed.
        if (codice) {
            scelto = QString::fromUtf16(codice).toStdString();
            std::free(codice);
        }
        // An esito of 0 means failure: any code copied above is dropped and the caller gets an
        // empty string.
        if (esito == 0) {
            // The library's own text says what went wrong; the user sees the product's message.
            if (auto errore = reinterpret_cast<VortelUltimoErrore>(vortel.simbolo("VortelUltimoErrore")))
                std::fprintf(stderr, "libVortel: %s\n", cp1252ToUtf8(errore()).c_str());
            ui::showError(kMessaggioErrore);
            return {};
        }
    } catch (const std::exception &) {
        // Any std::exception raised inside the block gets the same message and an empty result.
        ui::showError(kMessaggioErrore);
        return {};
    }
    return scelto;
}

} // namespace bpx
