// The bank search of the schedule editor through the sibling library libVortel.so: the request the
// editor sends, and the loading of the library by name at the moment of the search, freed right after.
// A library or export that is not there makes the search do nothing; any other failure is reported to
// the user with "Errore nell'accesso alla DLL Vortel".
#pragma once
#include <cstdint>
#include <string>

class QWidget;

namespace bpx {

// The search request for the firm's banks, positioned on codiceBanca (the bank-code box's text).
std::string RichiestaRicercaBanche(const std::string &codiceBanca);

// libVortel.so beside the module this code is part of, or the bare name (the loader's search path)
// when it is not there.
std::string PercorsoLibreriaVortel();

// Runs the search of the request (UTF-8). Returns the chosen code, empty when nothing was chosen, the
// library or its export ShowQMTRicercheFormY is missing, or the search failed (message shown).
std::string CercaConVortel(std::uint32_t utente, QWidget *finestra, const std::string &richiesta,
                           const std::string &libreria = PercorsoLibreriaVortel());

} // namespace bpx
