// The query store under the company's data directory: STOINT.DB holds stored definitions, STOASP.DB the
// looks of their answers, both created when missing; a stored query is the set of rows under one key
// (Codice1, Codice2). Key spaces: (0, catalogue code) read only; (1000, 2) the record view of every lookup
// window; (2000, chain number) the successive queries.
#pragma once
#include "query/DefinizioneQuery.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bpx::query {

struct ChiaveQuery {
    int codice1 = 0;
    double codice2 = 0;
    bool operator==(const ChiaveQuery &) const = default;
};

inline constexpr ChiaveQuery kChiaveSchedaRecord{1000, 2};
inline ChiaveQuery ChiaveSuccessiva(int numeroCatena) { return {2000, static_cast<double>(numeroCatena)}; }

// What a loaded definition says about the window's state.
struct StatoCaricamento {
    bool caricata = false;            // the key had stored rows
    bool precedenteDisponibile = false;
    bool bloccata = false;
    bool affiancata = false;
    bool concatenata = false;
    bool successivaDisponibile = false;
};

// A chain number as a chain row stores it: plain digits, whatever its size. The old store wrote it with
// a thousands separator ("1.000"), which read back wrong; both forms are read.
std::string TestoNumeroCatena(long long numero);
// The number of a chain row's Condizione; nullopt when it holds none.
std::optional<long long> LeggiNumeroCatena(const std::string &condizione);

// The state flags that a definition's rows give, read as the store's loading reads them.
StatoCaricamento StatoDaRighe(const Definizione &righe);

// One stored column look.
struct AspettoColonna {
    int nCampo = 0;
    std::string nomeCampo;
    int dim = 0;
    int vis = 1;
    int pos = 0;
    int raggruppa = 0;
};

// One query of the catalogue (STOQUER.DB, never written by the query tool): its definition is stored under
// the key (0, codice). percorso: the table's folder, absolute or relative to the data directory.
struct VoceCatalogo {
    double codice = 0;
    std::string titolo, tabella, percorso;
    ChiaveQuery chiave() const { return {0, codice}; }
};

inline constexpr const char *kCartellaStoQuer = "ARAQSTO\\STOQUER";
tables::TableDef DefinizioneStoQuer();
// The catalogue's entry of a code; nothing when the catalogue or the entry is missing.
std::optional<VoceCatalogo> CercaNelCatalogo(const std::string &lavoroDir, double codice);

class StoricoQuery {
public:
    static constexpr const char *kCartellaStoInt = "ARAQSTO\\STOINT";
    static constexpr const char *kCartellaStoAsp = "ARAQSTO\\STOASP";

    // Points the tables at their folders under the data directory, creates those missing, opens both.
    explicit StoricoQuery(const std::string &lavoroDir);
    ~StoricoQuery();

    // Fills the definition table from the store; without stored rows the table is left as it is.
    StatoCaricamento Carica(const ChiaveQuery &chiave, tables::Table &intTmp);
    // Replaces the stored rows of the key by the rows of the definition table.
    void Salva(const ChiaveQuery &chiave, tables::Table &intTmp);
    void Salva(const ChiaveQuery &chiave, const Definizione &righe);
    // True when the definition differs from what is stored under the key (or nothing is).
    bool Confronta(const ChiaveQuery &chiave, tables::Table &intTmp);
    bool Confronta(const ChiaveQuery &chiave, const Definizione &righe);
    // Deletes the stored rows of the key; with the look too for a successive query.
    void Elimina(const ChiaveQuery &chiave, bool ancheAspetto);
    // The next free chain number: the highest stored under Codice1 2000, plus 1 (1 when there is none).
    int NumeroQuerySuccessiva();

    Definizione Righe(const ChiaveQuery &chiave);
    std::vector<AspettoColonna> Aspetto(const ChiaveQuery &chiave);
    void SalvaAspetto(const ChiaveQuery &chiave, const std::vector<AspettoColonna> &aspetto);

    tables::Table &stoInt() { return *m_stoInt; }
    tables::Table &stoAsp() { return *m_stoAsp; }

private:
    std::unique_ptr<tables::Table> m_stoInt;
    std::unique_ptr<tables::Table> m_stoAsp;
};

} // namespace bpx::query
