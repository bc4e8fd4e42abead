// The frame every export runs in: library-wide formats, the parameter store bound to the user, the
// parameters of the call's group, the company database when the group needs it, the data module, then
// the work; everything released in reverse order on every path. No exception leaves the frame: its
// text is kept for BrinaPXUltimoErrore() and the "no value" result is returned.
//
// What a process keeps between calls. The store and the data module belong to the call, or to the
// modeless window it opened, which frees them when it closes. Besides what the work wrote to tables and
// files, a process keeps only what makes the next call fast and is safe to reuse:
// - the text of the last error (Frame.cpp) and its Windows-1252 copy handed out by BrinaPXUltimoErrore()
//   (UltimoErrore.cpp): replaced by the next call, freed with the library.
// - the attachments to the user database (DatabaseTenuto, settings/Connessione.h), each with one
//   read-only read-committed transaction and its prepared statements (LettureTenute) left open: checked
//   on every call and opened again when broken or when the file was replaced or removed; released by
//   RilasciaDatabaseTenuti when the library is unloaded or the process ends. The company database is
//   attached and detached by each call's store.
// - the Firebird client's set-up (platform/firebird/Environment.cpp: the private Firebird root, the
//   FIREBIRD and FIREBIRD_LOCK variables, the client's master interfaces): made once, kept until the
//   process ends.
// - up to 24 table files kept open (platform/tables/KeptFiles.cpp), holding no lock and no transaction:
//   taken back by the next open of the same unchanged file, closed when the table engine deletes,
//   replaces or opens the file exclusively, and when the library is unloaded or the process ends.
// - the QApplication, made by the library only when the host has none (setting QT_QPA_PLATFORM and
//   XDG_RUNTIME_DIR when needed), with the reason there is no screen (platform/ui/Display.h): never
//   freed, it belongs to the process. The automation runner hung on it (event filter, message handler,
//   Qt's Italian texts, timers; platform/ui/Automation.h) is installed by a call and taken away at the
//   end of the outermost call, or when the last window of the call closes, at the latest when the
//   library is unloaded (Scaricamento.cpp); what it must remember (order of the windows shown, calls
//   running, where a script stands) stays as properties of the application. A failure of a box or window
//   that no call took waits in the library until the next call, which drops it.
// - libcurl's and pxlib's global set-up and the counters of unique temporary names: once per process,
//   never undone (other modules of the host may use libcurl too).
// - from the first modeless window on, the library itself: it stays loaded until the process ends, so
//   that the window's code stays valid while it is open (FinestraNonModale.h).
// All of it is touched only on the host's user-interface thread, the one the calls come on; the library
// starts no threads. The table files and the Firebird set-up have locks of their own, the rest (the
// attachments and their transactions, the Qt objects, the last error) has none: a call from another
// thread would race with them. Debug builds record the thread of the process's first call and stop any
// later call from another thread (VerificaThreadChiamate); release builds check nothing.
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

// Debug builds: stops the program (assert) when a call comes on a thread other than the one of the
// process's first call. Does nothing in release builds.
void VerificaThreadChiamate();

void ImpostaUltimoErrore(const std::string &text);
const std::string &UltimoErrore();

} // namespace bpx::boundary
