// The library as the host reaches it: loaded by file name with dlopen, functions resolved by name with
// dlsym, unloaded with dlclose. Failures carry the host's own messages ("Non trovato il file ...",
// "Non trovata funzione ... nel file ...").
#pragma once
#include <stdexcept>
#include <string>

namespace bpx::host {

struct ErroreLibreria : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// libBrinaPX.so beside the bpx executable, or BRINAPX_LIB when set.
std::string PercorsoLibreria();

class Libreria {
public:
    explicit Libreria(const std::string &percorso);   // throws ErroreLibreria
    ~Libreria();                                       // dlclose
    Libreria(const Libreria &) = delete;
    Libreria &operator=(const Libreria &) = delete;

    void *Trova(const std::string &funzione) const;    // nullptr when missing
    void *Richiedi(const std::string &funzione) const; // throws ErroreLibreria when missing
    // BrinaPXUltimoErrore() in UTF-8; empty when the library has none or the last call succeeded.
    std::string UltimoErrore() const;
    const std::string &nomeFile() const { return m_nomeFile; }

private:
    void *m_handle = nullptr;
    std::string m_nomeFile;   // as the messages name it
};

} // namespace bpx::host
