// The batch jobs of bpx (post, scadenze, pubblica, lettere) run the window of the library that does the
// job, as a person at the host would: the window's export called by name as bpx call calls it, the window
// driven by a script the command writes, its transcript on standard error. What the job did is read
// afterwards from what the window left (its memos as it closed, its tables, the databases), never
// computed a second time. A command lock keeps two runs of the same job for the same company apart.
#pragma once
#include "host/Comandi.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bpx::host {

// The last argument of a script step, quoted so that blanks, '#' and the word Cancel stay plain text.
std::string Virgolettato(const std::string &testo);
// A value the command line gives for a script step: a control character could add a step.
bool ValorePerScript(const std::string &testo);

// The user's company as the window's export opens it: the user's archive, temporary and working
// folders, the company database and the journal's folders. Throws when the company database is missing.
class Ditta {
public:
    Ditta(const std::string &home, std::uint32_t utente);
    TTabXForm &Store() { return m_store; }
    TDataModuleBrinaPX &DataModule() { return *m_dataModule; }

private:
    TTabXForm m_store;
    std::unique_ptr<TDataModuleBrinaPX> m_dataModule;
};

struct LavoroFinestra {
    std::string esportazione;             // the export that opens the window
    // A window of the program's own query tool, which no export opens: the command opens it here and
    // returns the exit status as a call would. Used instead of the export when given.
    std::function<int()> apri;
    std::vector<std::string> argomenti;   // its arguments after the user; "{finestra}" is the window identifier
    std::string finestra;                 // the window's objectName
    std::vector<std::string> memo;        // objectNames of the memos whose text is kept as the window hides
    std::vector<std::string> griglie;     // objectNames of the grids whose rows are kept as the window hides
    std::string script;                   // the steps, ending with the window closed
    // The window keeps its script alive while it works (as the web export does): the steps wait the usual
    // time, so that a box that never comes ends the run soon. Otherwise they wait as long as the work takes.
    bool tieneVivoLoScript = false;
};

struct EsitoFinestra {
    int stato = kRiuscito;                      // of the call, as bpx call would end
    bool mostrata = false;                      // the window was shown: what lies on disk is its work
    std::map<std::string, std::string> memo;    // each memo's text when the window hid
    // Each grid's rows when the window hid, as the grid showed them: column title -> text.
    std::map<std::string, std::vector<std::map<std::string, std::string>>> griglie;
    std::optional<std::string> errore;          // the script could not go on (a box it did not expect, ...)
};

// Runs the window through its export and the script. A script that cannot go on does not end the program
// half way through the job: the failure is kept, every box from then on takes its plain answer and the
// window is closed as soon as it lets itself be closed.
EsitoFinestra EseguiLavoroFinestra(const std::string &home, std::uint32_t utente, const LavoroFinestra &lavoro,
                                   std::optional<Libreria> &libreria);

// One run of a job per company at a time, among the bpx commands: an flock on a file under the company's
// working folder, which holds who took it. Taken for the life of the object.
class BloccoLavoro {
public:
    // lavoroDir: the company's working folder; lavoro: the job's name ("scadenze", "pubblica", ...).
    BloccoLavoro(const std::string &lavoroDir, const std::string &lavoro, const std::string &chi);
    ~BloccoLavoro();
    BloccoLavoro(const BloccoLavoro &) = delete;
    BloccoLavoro &operator=(const BloccoLavoro &) = delete;
    bool Preso() const { return m_fd >= 0; }
    // When not taken: who holds it, as its holder wrote it.
    const std::string &Detentore() const { return m_detentore; }

private:
    int m_fd = -1;
    std::string m_detentore;
};

// "bpx <lavoro> (pid N, utente U NOME) dal GG/MM/AAAA hh:mm:ss", the text a lock holds.
std::string DescrizioneDetentore(const std::string &lavoro, std::uint32_t utente, const std::string &nomeUtente);

} // namespace bpx::host
