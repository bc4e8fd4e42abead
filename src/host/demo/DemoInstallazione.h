// The demo installation: a program directory with the user database, a company "DEMO" with its working
// folder of local tables, its temporary folders and its Firebird database, all filled with the data of a
// small Italian trading firm over the year kAnnoDemo. Used by `bpx demo` / `bpx init` and by test fixtures.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace bpx::demo {

inline constexpr const char *kDitta = "DEMO";
inline constexpr int kAnnoDemo = 2024;
inline constexpr unsigned kUtenteDemo = 1;    // "demo", temporary folder DEMO/Temp/
inline constexpr unsigned kUtenteMario = 2;   // "mario", temporary folder DEMO/Temp2/

// Absolute paths of an installation rooted at home; folders end with '/'.
struct PercorsiDemo {
    std::string home;        // program directory ("Directory bin")
    std::string userDb;      // home/user/user.fdb
    std::string grafica;     // home/Grafica/
    std::string report;      // home/Report/
    std::string lavoroDir;   // home/DEMO/ ("Directory di lavoro")
    std::string tempDir;     // home/DEMO/Temp/  (temporary folders of user 1)
    std::string tempDir2;    // home/DEMO/Temp2/ (temporary folders of user 2)
    std::string archivio;    // home/DEMO/archivio.fdb ("Archivio")
};
PercorsiDemo Percorsi(const std::string &home);

// True when anything of an installation is already there (user database or company folder).
bool InstallazioneEsiste(const std::string &home);

// Rows written per table: Firebird tables by name ("FATTURE"), local tables by file name ("PCONTI.DB").
struct RiepilogoDemo {
    std::string home;
    std::vector<std::pair<std::string, long long>> righe;   // in creation order

    long long righeDi(const std::string &tabella) const;    // -1 when the table is not listed
    void aggiungi(const std::string &tabella, long long n);
    void unisci(const RiepilogoDemo &altro);
    std::string testo() const;                               // Italian summary for the console
};

// Builds the whole installation. Throws bpx::Error when one already exists (nothing is touched) or
// when building fails (what was built is removed again).
RiepilogoDemo CreaInstallazioneDemo(const std::string &home);

enum class Contenuto { Dati, SoloStruttura };

// The pieces, for fixtures. Each creates what it names and throws bpx::Error on failure.
// User database home/user/user.fdb: users 1 and 2 of company "DEMO", their parameters pointing at
// Percorsi(home) (plus the window log).
RiepilogoDemo CreaDatabaseUtenti(const std::string &home, Contenuto contenuto = Contenuto::Dati);
// Company database at percorso (full file path).
RiepilogoDemo CreaArchivioDitta(const std::string &percorso, Contenuto contenuto = Contenuto::Dati);
// Local tables under lavoroDir (folders created as needed).
RiepilogoDemo CreaTabelleLocali(const std::string &lavoroDir, Contenuto contenuto = Contenuto::Dati);

} // namespace bpx::demo
