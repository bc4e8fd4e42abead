// The frame every export runs in: library-wide formats, the parameter store bound to the user, the
// parameters of the call's group, the company database when the group needs it, the data module, then
// the work; everything released in reverse order on every path. No exception leaves the frame: its
// text is kept for BrinaPXUltimoErrore() and the "no value" result is returned.
#pragma once
#include "common/Clock.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bpx::boundary {

// Which parameters a call loads (names kept in the store under type "SFT").
enum class GruppoParametri {
    Ricerche,        // "Directory di lavoro", "Directory file temporanei", "Directory bin"
    SoloLavoro,      // NormPContiE: "Directory di lavoro" only
    Conti,           // ImpostaPContiE, VerificaDelPContiE: LavoroDir, Archivio (company db connected)
    Rate,            // instalment queries: the lookup group, then Archivio (connected)
    Finestre,        // Show..., ScadPagamenti: Archivio, TempDir ("Directory tabelle temporanee"), LavoroDir, BinDir
    FinestrePosting  // posting and web-export windows: as Finestre without BinDir
};

// What a call hands to its work: the store and the data module, owned by the frame unless the work
// takes them (modeless windows), and the day the call works on.
struct Contesto {
    std::unique_ptr<TTabXForm> store;
    std::unique_ptr<TDataModuleBrinaPX> dataModule;
    Clock clock = Clock::system();
};

// Runs work inside the frame. subject names the call in error texts ("ricerca fornitore").
// Returns work's result, or fallback when anything escapes (the error text is kept).
int EseguiChiamata(const char *subject, std::uint32_t utente, GruppoParametri gruppo,
                   const std::function<int(Contesto &)> &work, int fallback = 0);

// Texts at the boundary: the host's Windows-1252 in, UTF-8 inside.
std::string TestoDaHost(const char *text);          // null -> ""
// Writes value (UTF-8) into the host's buffer as Windows-1252, at most size-1 characters plus the
// terminator. A text that does not fit is cut; returns the number of characters written.
int ScriviBuffer(char *buffer, std::size_t size, const std::string &value);
// For numbers and dates: a value that would not fit is refused (empty buffer, result 0).
int ScriviBufferIntero(char *buffer, std::size_t size, const std::string &value);

void ImpostaUltimoErrore(const std::string &text);
const std::string &UltimoErrore();

} // namespace bpx::boundary
