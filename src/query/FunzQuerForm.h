// The query engine: turns the rows of a query definition into one statement of the local SQL dialect,
// line by line as the old engine sent it, runs it into the answer, runs the procedural functions
// (SUMNOGROUP, SOMMAPROG, INTEROQMT) and gives the answer back its stored look. A worker without a
// window: the one thing it shows, the statement for copying, goes through MostraSqlPerCopia.
#pragma once
#include "query/DefinizioneQuery.h"
#include "query/RispostaQuery.h"
#include "query/StoricoQuery.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace bpx::query {

// Folders and identities the query window gives its engine.
struct AmbienteQuery {
    std::string tabTempDir;   // root of every working table of the tool
    std::string lavoroDir;    // data directory: the store, relative paths of joined tables
    std::string ditta;
    std::string binDir;
};

// A table the statement reads: its folder and its file name with the extension.
struct SorgenteQuery {
    std::string directory;
    std::string file;
};

// Where a header row's Condizione points: absolute ("C:\..." or "/..."), under the temporary root
// ("##" in front), or under the data directory.
std::string DirectoryTabella(const AmbienteQuery &ambiente, const std::string &condizione);

// The text analysis of conditions.
std::string EstraiCalc(const std::string &condizione);      // formula after "CALC", "" when none
std::string EstraiExtract(const std::string &condizione);   // the upper-cased condition when it holds EXTRACT
bool TestGroupBy(const std::string &testo);                 // names an aggregate (a plain substring test)
// Quoted day-first dates of a free condition written month first, where their "/" lies well inside it.
std::string DateMeseGiorno(const std::string &condizione);
// "FILE.DB"."Campo"
std::string NomeQualificato(const std::string &file, const std::string &campo);
// A value typed by the user inside a quoted SQL text: its quotes doubled, so it stays one text.
std::string TestoSql(const std::string &valore);

// A procedural formula: SOMMAPROG(campo, ordinamento...) or INTEROQMT(campo), with its result column.
struct FormulaProcedurale {
    std::string campo;
    std::vector<std::string> ordinamento;
    std::string nome;         // "XXXXXX" without " AS "
};
std::optional<FormulaProcedurale> LeggiFormulaProcedurale(const std::string &formula, const std::string &funzione);

// The statement of rows of a definition, with what the building found.
struct ComposizioneSql {
    std::vector<std::string> righe;
    bool gruppo = false;
    std::vector<FormulaProcedurale> sommeProgressive;
    std::vector<FormulaProcedurale> interi;
};

class TFunzQuerForm {
public:
    static constexpr const char *kCaption = "Form di appoggio per funzioni query";
    static constexpr const char *kErroreSintassi = "Si prega di verificare la sintassi delle condizioni o dei collegamenti";
    static constexpr const char *kErroreSumNoGroup = "Errore nell' esecuzione di SUMNOGROUP";
    static constexpr const char *kErroreOrdinamento = "Errore impostazioni campi ordinamento! Verificare e correggere";
    static constexpr const char *kCartellaRispTab = "QUERY\\RISPTMP\\RISPTAB";
    static constexpr const char *kCartellaRispSucc = "QUERY\\RISPTMP\\RISPSUCC";
    static constexpr const char *kCartellaSumProg = "QUERY\\RISPTMP\\SUMPROG";
    static constexpr const char *kCartellaIntero = "QUERY\\RISPTMP\\INTERO";
    static constexpr const char *kCartellaQColleg = "QUERY\\RISPTMP\\QCOLLEG";
    static constexpr const char *kAggiornareStorico = "Aggiornare lo storico interrogazioni?";
    static constexpr const char *kRipristinoQuery =
        "Attenzione: non è possibile eseguire le modifiche apportate;Ripristino la query iniziale cancellando tali cambiamenti?";

    // definizione: the window's definition table (read through it, its position kept); tabella: the
    // queried table.
    TFunzQuerForm(AmbienteQuery ambiente, tables::Table &definizione, SorgenteQuery tabella);
    ~TFunzQuerForm();
    TFunzQuerForm(const TFunzQuerForm &) = delete;
    TFunzQuerForm &operator=(const TFunzQuerForm &) = delete;

    // What a run needs besides the engine's own state.
    struct Esecuzione {
        int livello = 0;
        int numeroCatena = 0;
        StoricoQuery *storico = nullptr;   // store mode when set
        ChiaveQuery chiave;
        bool affiancata = false;
    };
    // Runs the current definition into the answer; true when an answer is open.
    bool EseguiInterrogazione(const Esecuzione &esecuzione);
    // Builds and runs the statement of the rows numbered da..a over the source; true on success.
    bool Interroga(int da, int a, const SorgenteQuery &sorgente);
    // The statement of the given rows over the source, as Interroga sends it.
    ComposizioneSql CostruisciSql(const Definizione &righe, const SorgenteQuery &sorgente);

    // The type of a field named in the definition; nullopt (treated as text) when it is not found.
    std::optional<tables::FieldType> DeterminaTipoCampo(const std::string &nome, const std::string &lavoroDir);
    // The source of the current level: the queried table, or the previous answer of a chain.
    SorgenteQuery SorgenteCorrente() const;

    // The grand total of a SUMNOGROUP formula put in place of the function; empty when it fails.
    std::string TrasformaSUMNOGROUP(const std::string &formula, const Definizione &righe, const SorgenteQuery &sorgente);
    bool EseguiSommaProg(const std::vector<FormulaProcedurale> &formule);
    bool EseguiIntero(const std::vector<FormulaProcedurale> &formule);

    // The look of an answer.
    bool EsisteAspettoCompatibile(StoricoQuery &storico, const ChiaveQuery &chiave);
    void RecuperaAspettodaStorico(StoricoQuery &storico, const ChiaveQuery &chiave);
    void InizializzaRaggruppa(StoricoQuery &storico, const ChiaveQuery &chiave);
    // Sorts the answer by the Raggruppa codes (a code of 100 or more is a sort column; any code above
    // 9999 makes the whole order descending), or takes an earlier sort away when no code asks for one;
    // on failure the answer stays as it was and the error is thrown on.
    void ApplicaOrdinamento();
    bool OrdinamentoDaCodici() const;
    int TipoRaggruppamento(int colonna) const;
    void AggTipoRaggruppamento(int colonna, int cifra);
    int EstraiPosizioneOrdinamento(int colonna) const;
    bool ControlloSuTotali(int colonna) const;

    // Successive queries. Checks the definition, just run, against the step stored under the key and
    // its successor: saves, rewrites the successor or refuses (the definition restored when the user
    // wants); true when the window may go on. *successore gets the successor's chain number (0: none).
    bool ValidazioneNuovaRisposta(StoricoQuery &storico, const ChiaveQuery &chiave, int *successore);
    // Rewrites the field rows stored for successor S after its source answer (the current one) changed.
    void ModificaStoQuerySucc(StoricoQuery &storico, int successore);
    // Copies the current answer into a new table (replacing one of that name).
    void CopiaRisposta(const std::string &directory, const std::string &file);

    // The stitches of a side-by-side query over the block answers R01.DB ... (CuciTabelle.cpp).
    static constexpr const char *kNonCompatibili = "Attenzione: Le tabelle di Risposta non sono compatibili per essere appese!";
    bool CuciRisposte(const std::string &modo, int blocchi);
    bool CuciTabelleSenzaBuchi(int blocchi);
    bool CuciTabelleConBuchi(int blocchi);
    bool AppendiTabelleCompatibili(int blocchi);
    bool AppendiTabelle(int blocchi);
    // A shown field of the first block marked common (Mostra 6), named with or without its alias.
    bool CampoComune(const std::string &nome);

    // Linked answers: the answers of catalogue queries (STOQUER.DB) used as substituting tables, kept
    // as QUERY\RISPTMP\QCOLLEG\NNNN.DB and computed only while missing.
    static constexpr const char *kCartellaQCaten = "QUERY\\RISPTMP\\QCATEN";
    static constexpr const char *kErroreCollegate = "Errore di esecuzione query collegate";
    static constexpr const char *kErroreCollegata = "Errore in esecuzione della query collegata";
    // Materialises every linked answer the definition names; false (with the message) when one fails.
    bool TestQueryCollegate();
    // The file of the linked answer of a catalogue code ("0012.DB"), computed when missing.
    std::optional<SorgenteQuery> RispostaCollegata(double codice);
    // Runs catalogue query X and its successive queries; the last answer is left in `risposta`.
    bool OttieniUltimaRisposta(double codice, const SorgenteQuery &tabella, RispostaQuery &risposta);
    // The catalogue's main table of a code; nullopt when the code is not in the catalogue.
    std::optional<SorgenteQuery> TabellaCatalogo(double codice) const;

    // When set, stitches the block answers in place of the engine's own stitches (CuciRisposte).
    std::function<bool(const std::string &modo, int blocchi)> Affianca;

    RispostaQuery &TabRispTmp() { return m_risposta; }
    std::array<int, 256> &raggruppa() { return m_raggruppa; }
    int livello = 0;
    // Where the block answers and the answers of earlier chain steps lie, under the temporary root: the
    // query window's folders, or the linked-answer area while a catalogue query runs.
    std::string cartellaBlocchi = kCartellaRispTab;
    std::string cartellaSuccessive = kCartellaRispSucc;
    bool ordinamentoApplicato = false;
    bool modoCopia = false;
    // The statement of the last build in copy mode, its table names relative to the data directory.
    const std::string &MemoPerClipboard() const { return m_memoPerClipboard; }
    const AmbienteQuery &ambiente() const { return m_ambiente; }
    void setLavoroDir(const std::string &dir) { m_ambiente.lavoroDir = dir; }
    const SorgenteQuery &tabella() const { return m_tabella; }
    // Where a header row of an added table points: absolute, under the temporary root ("##"), or
    // under the data directory.
    std::string DirectoryTabellaAggiunta(const std::string &condizione) const;

private:
    Definizione LeggiRighe();
    bool EseguiBlocchi(const Definizione &righe, const SorgenteQuery &sorgente);
    std::string Predicato(const RigaDefinizione &riga, bool sempreUpper);
    std::vector<std::string> RigheTabelle(const Definizione &righe, const SorgenteQuery &sorgente) const;
    std::string CopiaPerClipboard(const std::vector<std::string> &righe) const;
    // Copies the answer into a working table with one float column per formula; the answer then reads it.
    bool CopiaConFormule(const char *cartella, const char *file, const std::vector<FormulaProcedurale> &formule,
                         const std::function<void(tables::Table &)> &calcola);

    AmbienteQuery m_ambiente;
    tables::Table &m_definizione;
    SorgenteQuery m_tabella;
    RispostaQuery m_risposta;
    std::array<int, 256> m_raggruppa{};
    std::string m_ultimaFormula;
    std::string m_memoPerClipboard;
    bool m_bloccoFallito = false;
    bool m_erroreMostrato = false;     // a procedural function has said what went wrong
    std::vector<std::pair<std::unique_ptr<tables::Table>, std::string>> m_tabelleLavoro;   // table, base name
};

// Shows the statement in the engine's window (memo MemoPerClipboard, "OK" copies it to the clipboard).
void MostraSqlPerCopia(const std::string &testo, QWidget *parent = nullptr);

} // namespace bpx::query
