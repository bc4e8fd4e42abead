// The publication of the warehouse on the web site, apart from its window: the local article table
// copied into the company database's ANAMAG and PROGMAG (replacing them), the finished articles written
// to ANAMAG.CSV, the settings checked, the file uploaded by FTP and the site's loading script called.
// Two publications on one company database never interleave: the replacement runs in one transaction
// that reserves both tables for protected write, so a second one is refused while the first works
// (others may still read the tables, and see the old rows until the new ones are committed).
#pragma once
#include "webexport/AraWebForm.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;
class TTabXForm;

// The web settings of the user, as kept in the store under type "TBX".
struct ImpostazioniWeb {
    std::string UserFtp;
    std::string PwdFtp;
    std::string HostFtp;
    std::string DirFtp;
    std::string TipoAccessoFtp;
    std::string FtpPassivo;
    std::string ScriptPhp;
    std::string PortaFtp;    // empty: 21
    std::string PortaHttp;   // empty: 80
};

// The TABX keys of the settings, per user.
const std::vector<std::string> &ChiaviImpostazioniWeb();
// Reads the user's settings from TABX into the store (type "TBX"), and the current warehouse
// ("MagazzinoCorrente", "1" when empty) as a parameter.
void CaricaImpostazioniWeb(TTabXForm &store, TDataModuleBrinaPX &dataModule);
ImpostazioniWeb ImpostazioniDalloStore(const TTabXForm &store);

// The warning of the first empty setting among USERFTP, PWDFTP, HOSTFTP, DIRFTP, SCRIPTPHP; then of the
// first of them holding a control character (named, its value never shown).
std::optional<std::string> AvvisoImpostazioni(const ImpostazioniWeb &impostazioni);

inline constexpr const char *kImpostazioniValide = "Impostazioni valide!";
inline constexpr const char *kImpostazioniNonValide =
    "Impostazioni FTP non valide.Si prega di verificare in Impostazioni - Impostazioni Internet";
inline constexpr const char *kPubblicazioneInCorso =
    "Un'altra pubblicazione dei dati di magazzino sta aggiornando l'archivio della ditta. Riprovare al suo "
    "termine.";
inline constexpr const char *kPubblicazioneTerminata = "Pubblicazione terminata";

// ANAMAG.CSV from the local article folder: the finished articles' code and description, in
// Windows-1252, one line per article ended by CR LF, each value followed by "|".
void ScriviAnagraficaCsv(const std::string &cartellaAnaMag, const std::string &percorsoCsv);

class PubblicazioneMagazzino {
public:
    // What the window shows of the run.
    struct Osservatore {
        std::function<void(const std::string &riga)> memo;
        std::function<void()> pulisciMemo;
        std::function<void(int percento)> progresso;
        std::function<void()> tieniVivo;   // the window processes its events
    };

    enum class Esito {
        Terminata,
        InCorsoAltrove,          // another publication holds the tables: nothing done
        ImpostazioniNonValide,   // tables replaced, nothing sent
        TipoAccessoNonValido,    // tables replaced, file written, nothing sent
        ConnessioneAssente,
        TrasferimentoFallito,
        Interrotta
    };

    PubblicazioneMagazzino(TDataModuleBrinaPX &dataModule, Osservatore osservatore);
    ~PubblicazioneMagazzino();

    Esito Pubblica();
    // Steps 1 and 2: false when another publication holds the tables (warning shown).
    bool SostituisciArticoli();
    // Abandons a transfer under way.
    void Interrompi();

private:
    void memo(const std::string &riga) const;
    Esito trasferisci(const ImpostazioniWeb &impostazioni, int client, int portaFtp, int portaHttp);

    TDataModuleBrinaPX &m_dataModule;
    Osservatore m_osservatore;
    TAraWebForm *m_trasferimento = nullptr;   // the transfer under way
    bool m_interrotta = false;
};

} // namespace bpx
