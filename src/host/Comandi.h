// The commands of bpx and what they share: where the installation is, and the options read from the
// command line. Each command returns the process exit status.
#pragma once
#include "host/Libreria.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bpx::host {

enum Uscita : int {
    kRiuscito = 0,
    kErrore = 1,          // the call or the command failed (message on stderr, error= on stdout for calls)
    kUsoErrato = 2,       // bad command line
};

struct Opzioni {
    std::optional<std::string> home;      // --home DIR
    std::optional<std::string> ui;        // --ui FILE
    std::optional<std::string> utente;    // --utente N (gui: the user, without asking)
    std::vector<std::string> argomenti;   // everything else, the command first
};

Opzioni LeggiOpzioni(int argc, char **argv);
// A text on one output line, so that every answer of bpx call is one line: a line break is written \n,
// a carriage return \r, and the backslash itself \\.
std::string UnaRiga(const std::string &testo);
// A user number as the host has it: a whole number from 0 to 4294967295, digits only.
bool LeggiNumeroUtente(const std::string &testo, std::uint32_t &utente);

// The installation folder: dir when given, else --home, else BRINAPX_HOME, else ./demo-data; absolute.
// BRINAPX_HOME is set to it, so that the library (and our own store) find the same installation.
std::string CartellaInstallazione(const std::optional<std::string> &dir, const Opzioni &opzioni);
// True when the user database of the installation is there; otherwise prints how to create one.
bool VerificaInstallazione(const std::string &home);

int ComandoInit(const Opzioni &opzioni);
int ComandoDemo(const Opzioni &opzioni, std::optional<Libreria> &libreria);
// The library is loaded into the caller's slot, which main() keeps until after the QApplication is gone:
// the library's windows and objects must never outlive its code.
int ComandoCall(const Opzioni &opzioni, std::optional<Libreria> &libreria);
// One export called by name as bpx call calls it: the library loaded into the caller's slot (unless it is
// there already), the texts converted to the export's arguments, the window identifier entered in the
// host's log, and the library kept until no window the call opened is open any more. righeEsito: the
// result=, buffer= and error= lines on standard output; a library error goes to standard error anyway.
int ChiamaEsportazione(const std::string &home, const std::string &nome, std::uint32_t utente,
                       const std::vector<std::string> &testi, std::optional<Libreria> &libreria, bool righeEsito);
// The host's answer to an automation run that cannot go on: "error=..." on standard error, exit status 3.
void AutomazioneFallita(const std::string &messaggio);
int ComandoGui(const Opzioni &opzioni, std::optional<Libreria> &libreria);
// bpx sql FOLDER "STATEMENT": the answer as text on standard output, error=TEXT when it fails.
int ComandoSql(const Opzioni &opzioni);
// bpx import-paradox DIR: every Paradox table of the folder tree converted, the originals kept renamed.
int ComandoImportaParadox(const Opzioni &opzioni);
// bpx post --series S --from D --to D [--purchases] [--mode 0|1|2]: the batch posting of a range through
// the batch posting window, driven by a script of the command's own.
int ComandoPost(const Opzioni &opzioni, std::optional<Libreria> &libreria);
// bpx scadenze, bpx lettere, bpx pubblica: the due-date generation, the letters to PDF and the web
// publication through their windows, driven by scripts of the commands' own (host/LavoroFinestra.h).
int ComandoScadenze(const Opzioni &opzioni, std::optional<Libreria> &libreria);
int ComandoLettere(const Opzioni &opzioni, std::optional<Libreria> &libreria);
int ComandoPubblica(const Opzioni &opzioni, std::optional<Libreria> &libreria);
// bpx query: a query of the company's catalogue run in the query window and exported through its own
// "&Esporta"; the window is the program's own, driven as the others by a script of the command's own.
int ComandoQuery(const Opzioni &opzioni, std::optional<Libreria> &libreria);
// The main job of the demo: the sales invoices of the demo year of the first sales series, analysed and
// posted (bills included) in the batch posting window, with the summary on standard output.
int ContabilizzaDemo(const std::string &home, std::optional<Libreria> &libreria);

// Enters the window identifier in the host's window log (BRINALOGFUNZ) of the installation, as the host
// does before opening a window from outside; the library writes the window's handle there. Returns the
// identifier entered, or 0 when the log could not be written (the window then opens all the same).
unsigned RegistraFinestra(const std::string &home, unsigned idFinestra);
// The next free window identifier of the log (1 when it is empty or unreadable).
unsigned ProssimaFinestra(const std::string &home);

} // namespace bpx::host
