// The batch analysis: selects the not yet posted invoices of a series and a date range, checks each one
// against the posting rules and lists it in the list of invoices to post (ListaFatture.h) with an empty
// status or "Errore", writing one report line per irregularity. A plain class, no widgets: the batch
// window calls it, and so can a headless run. Messages go through the box service.
#pragma once
#include "posting/ImpostazioniDitta.h"
#include "posting/LetturaFattura.h"
#include "posting/ListaFatture.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;
class TContabilizzaFattura;

// The filters as the user typed them.
struct FiltroFatture {
    std::string DataIniziale, DataFinale;   // "dd/MM/yyyy"
    std::string NumIniziale, NumFinale;     // optional document number range (compared as text)
    std::string ForIniziale, ForFinale;     // purchases: optional supplier range (compared as text)
};

// The conditions of a selection of invoices by the window's filters, from "WHERE" on, values bound:
// the series, the document date range (or, for purchases filtered on it, the reception time from the
// first day at 00:00:00 to the last at 23:59:59), the number range and, when fornitori, the supplier
// range; ranges of numbers and codes compare as text. alias: "A." or empty.
void CondizioniSelezione(firebird::Query &q, const std::string &alias, const ParametriContabilizzazione &parametri,
                         const FiltroFatture &filtro, bool fornitori);

class AnalisiFatture {
public:
    // Reads the firm's settings (an error reading them is shown by Analizza), points the list at its folder under TempDir (the free-table rule may
    // give a numbered copy; a stale list of another layout is made again) and opens the tables the
    // checks read, all under the store's LavoroDir. Throws TableError when a table cannot be opened.
    AnalisiFatture(TDataModuleBrinaPX &dataModule, bool acquisti);
    ~AnalisiFatture();
    AnalisiFatture(const AnalisiFatture &) = delete;
    AnalisiFatture &operator=(const AnalisiFatture &) = delete;

    bool Acquisti() const { return m_acquisti; }
    const char *TabellaFatture() const { return m_acquisti ? "FATTURECAR" : "FATTURE"; }
    const char *TabellaRighe() const { return m_acquisti ? "RIGHEFATTURECAR" : "RIGHE"; }
    const ImpostazioniContabilizzazione &Impostazioni() const { return m_impostazioni; }

    // The list of invoices to post, open and held exclusively by this cursor (read it through this one);
    // its file name may be a numbered copy.
    tables::Table &Lista() { return *m_lista; }
    // The instalment table of the mode (SCADCLI or SCADFOR), open on its key.
    tables::Table &Scadenze() { return Lettura().Scadenze(); }

    // The warning a filter error gives, or nullopt when the filters can be used.
    std::optional<std::string> VerificaFiltro(const ParametriContabilizzazione &parametri,
                                              const FiltroFatture &filtro) const;
    // Empties the list and the report (a change of mode, a new analysis).
    void SvuotaLista();

    // The analysis. Returns false when it stopped before listing anything (a filter error, the journal
    // in use), after its warning. avanzamento(listed) follows every invoice examined, so that a window
    // can show the count and keep answering. Database and table errors propagate after the journal
    // lock has been given back.
    bool Analizza(const ParametriContabilizzazione &parametri, const FiltroFatture &filtro,
                  const std::function<void(long long)> &avanzamento = {});

    // The report: every irregularity found, each line starting with a line break ("\r\n").
    const std::string &Riepilogo() const { return m_riepilogo; }
    long long Elaborate() const { return m_elaborate; }

    // Own bank of a grouped instalment: the CodiceNsBanca of the head of its group; 0 when either
    // instalment is missing.
    long long RicavaCodiceNsBanca(const std::string &codiceInterno);

private:
    struct PersonaLetta {
        bool trovata = false;
        std::string descrizione;
        CodiceConto conto, contropartita;
    };
    struct Eccezioni {
        std::string causale;        // the remembered code; empty when no exception was found
        bool errore = false;        // a blocking irregularity was reported
    };
    // A VAT register's protocol number in a year, taken by an invoice listed as postable.
    using Protocollo = ProtocolloIva;

    // What the checks of an invoice need of its document type's reason codes.
    struct CausaliTipo {
        long long movimentaCPartita = 0;   // the reason code moves the counterpart account
        long long causale2 = 0;            // the type's own bills-transfer code (0: none)
    };
    // The bills (instalments paid by bill) of an invoice posted in the bills-only mode.
    struct EffettiFattura {
        Importo totale;
        bool daContabilizzare = false;   // one of them is still to post
        bool irregolare = false;         // one of them is in an irregular group of summed instalments
    };

    // The steps of an analysis: the firm's settings read again (false after showing their error), the
    // list and the master data read once emptied, the selection read whole, each invoice examined.
    bool RileggiImpostazioni();
    void NuovaAnalisi(const ParametriContabilizzazione &parametri);
    std::vector<TestataFattura> SelezionaFatture(const ParametriContabilizzazione &parametri,
                                                 const FiltroFatture &filtro);
    void EsaminaFatture(const ParametriContabilizzazione &parametri, TContabilizzaFattura &motore,
                        const std::vector<TestataFattura> &fatture, const std::function<void(long long)> &avanzamento);

    void Elabora(const ParametriContabilizzazione &parametri, TContabilizzaFattura &motore, const TestataFattura &f);
    // The invoice as the posting modes with invoice entries list it.
    void ControlliFattura(const ParametriContabilizzazione &parametri, TContabilizzaFattura &motore,
                          const TestataFattura &f);
    CausaliTipo ControlloTipoDocumento(const TestataFattura &f);
    // The instalments' total against the amount to be paid, and their summed groups.
    void ControlloRate(const TestataFattura &f, const std::vector<RataFattura> &rate);
    // The bills-transfer code the exceptions of the instalments give, into the list.
    void AgganciaEccezioni(const TestataFattura &f, const std::vector<RataFattura> &rate);
    // The invoice as the bills-only mode selects and lists it.
    void SoloEffetti(const ParametriContabilizzazione &parametri, TContabilizzaFattura &motore, const TestataFattura &f);
    EffettiFattura EsaminaEffetti(const TestataFattura &f, const std::vector<RataFattura> &rate) const;
    void ElencaEffetti(TContabilizzaFattura &motore, const TestataFattura &f, const TipoDocumentoContabile *tipo,
                       long long codiceGiro, const std::optional<std::string> &eccezione,
                       const std::vector<RataFattura> &rate, const EffettiFattura &effetti);
    void AppendiRecord(const TestataFattura &f);
    void PostaRecord();
    // An invoice whose checks failed on an error of their own: listed as refused, with the error's text.
    void FatturaIlleggibile(const TestataFattura &f, const std::string &errore);

    // Report line: the invoice's prefix + words; blocking ones mark the invoice.
    void Irregolarita(const std::string &parole, bool bloccante = true);
    void TroppiDecimali(const TestataFattura &f, const std::string &importo);
    // A text into a field of the list, cut to the field's size as the list only shows it.
    void ScriviTesto(const char *campo, const std::string &testo);

    // Checks shared by both ways of listing; each reports its own words.
    void ControlloCausaleContabile(const std::string &causale, const TestataFattura &f, const char *sezioneIva);
    void ControlloPersona(const TestataFattura &f, long long movimentaCPartita);
    void ControlloProtocollo(TContabilizzaFattura &motore, const TestataFattura &f);
    void ControlloCodiciIva(const TestataFattura &f);
    // The total of the instalments into the list, against the amount to be paid; true when reported.
    bool ControlloTotaleRate(const TestataFattura &f, const Importo &totaleRate);
    void ControlloContiRighe(const TestataFattura &f);
    // The bills as the run would post them: every one in a balanced transfer entry.
    void ControlloEffetti(const TestataFattura &f, const std::vector<RataFattura> &rate, bool totaleRateSegnalato);
    Eccezioni ControlloEccezioni(const TestataFattura &f, const std::vector<RataFattura> &rate);

    PersonaLetta LeggiPersona(const std::string &codice);
    bool InCausali(long long codice);
    // The MovimentaCPartita flag of a reason code; 0 for an unknown code.
    long long MovimentaCPartita(const std::string &causaleContabile);
    bool InPConti(const CodiceConto &conto);
    LetturaFattura &Lettura();

    TDataModuleBrinaPX &m_dataModule;
    bool m_acquisti;
    std::string m_lavoroDir;
    ImpostazioniContabilizzazione m_impostazioni;
    std::optional<std::string> m_erroreImpostazioni;   // the firm's settings could not be read
    std::unique_ptr<tables::Table> m_lista, m_pconti, m_causali;
    std::unique_ptr<firebird::Query> m_query, m_queryAux;
    std::unique_ptr<LetturaFattura> m_lettura;

    std::string m_riepilogo;
    long long m_elaborate = 0;
    // The invoice being examined.
    std::string m_prefisso;
    bool m_errore = false;
    bool m_totaleRateSegnalato = false;
    std::optional<Protocollo> m_protocollo;   // the protocol the invoice being examined would take
    // Read once per analysis.
    std::map<std::string, PersonaLetta> m_persone;
    std::set<Protocollo> m_protocolliElencati;
    std::optional<bool> m_contiRigheAttivi;
    std::string m_classificazione;
};

} // namespace bpx
