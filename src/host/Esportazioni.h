// The host's table of the library's exports: for each one its subject (as the host names it in error
// messages), its menu, the labels of its arguments and how to call it. The argument kinds come from the
// declarations in boundary/BrinaPX.h, so that the host calls each export exactly as the library defines it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bpx::host {

enum class TipoArgomento {
    Testo,      // const char *, Windows-1252 (also the host's counted strings)
    Buffer,     // char *, the host's array of the size that export is given, preset and read back
    Intero,     // int32_t
    Parola,     // uint32_t (window identifier, unused word)
    Byte        // uint8_t
};

enum class Modalita { Immediata, Modale, NonModale };

// One argument after the user number, as the host holds it for the call.
struct Argomento {
    TipoArgomento tipo = TipoArgomento::Testo;
    std::string testo;            // Windows-1252, for texts and buffers (the buffer's preset)
    long long numero = 0;
    std::vector<char> buffer;     // allocated by PreparaArgomenti for a buffer argument
};

struct Esportazione {
    const char *nome;
    const char *soggetto;                    // "ricerca fornitore"
    const char *menu;                        // menu of the host window
    std::vector<const char *> etichette;     // one per argument after the user number
    Modalita modalita;
    std::vector<TipoArgomento> tipi;         // from the declaration
    bool haRisultato;                        // false for the window functions
    // Calls the resolved symbol; the result as a number (a one-byte truth value widened), 0 when none.
    long long (*invoca)(void *simbolo, std::uint32_t utente, std::vector<Argomento> &argomenti);
};

const std::vector<Esportazione> &Esportazioni();
const Esportazione *TrovaEsportazione(const std::string &nome);

// Turns the texts given by the user (UTF-8) into the call's arguments: texts to Windows-1252, "buf:TEXT"
// (or a plain text where a buffer goes) into a buffer of the host's size for that export and that preset,
// numbers checked. Throws std::invalid_argument with an Italian message on bad input.
std::vector<Argomento> PreparaArgomenti(const Esportazione &e, const std::vector<std::string> &testi);

// The content of the call's buffer after the call, in UTF-8; nullopt when the export has no buffer.
std::optional<std::string> TestoBuffer(const std::vector<Argomento> &argomenti);

} // namespace bpx::host
