// Loading the library and resolving its exports by name, as the product's host does with LoadLibrary
// and GetProcAddress. The library is loaded with its own symbols kept private (RTLD_LOCAL), so that its
// copies of the shared code never mix with the host's.
#include "host/Libreria.h"

#include "common/Cp1252.h"
#include "common/Paths.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace bpx::host {

std::string PercorsoLibreria() {
    if (const char *daAmbiente = std::getenv("BRINAPX_LIB"); daAmbiente && *daAmbiente) return daAmbiente;
    std::error_code ec;
    const auto eseguibile = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "libBrinaPX.so";
    return (eseguibile.parent_path() / "libBrinaPX.so").string();
}

Libreria::Libreria(const std::string &percorso) {
    // Messages name the file as the user knows it: the bare name unless a path was asked for.
    m_nomeFile = std::getenv("BRINAPX_LIB") && *std::getenv("BRINAPX_LIB")
                     ? percorso
                     : std::filesystem::path(percorso).filename().string();
    if (!fileExists(percorso)) throw ErroreLibreria("Non trovato il file " + m_nomeFile);
    m_handle = dlopen(percorso.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *dettaglio = dlerror();
        throw ErroreLibreria("Impossibile caricare il file " + m_nomeFile + ": " +
                             (dettaglio ? dettaglio : "motivo sconosciuto"));
    }
}

Libreria::~Libreria() {
    if (m_handle) dlclose(m_handle);
}

void *Libreria::Trova(const std::string &funzione) const {
    dlerror();
    return dlsym(m_handle, funzione.c_str());
}

void *Libreria::Richiedi(const std::string &funzione) const {
    void *simbolo = Trova(funzione);
    if (!simbolo) throw ErroreLibreria("Non trovata funzione " + funzione + " nel file " + m_nomeFile);
    return simbolo;
}

std::string Libreria::UltimoErrore() const {
    using Funzione = const char *(*)();
    auto funzione = reinterpret_cast<Funzione>(Trova("BrinaPXUltimoErrore"));
    if (!funzione) return {};
    const char *testo = funzione();
    return testo ? cp1252ToUtf8(testo) : std::string();
}

} // namespace bpx::host
