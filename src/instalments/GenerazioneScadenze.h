// Due-date generation for the invoices of one document line that have no schedule yet, without windows:
// the analysis lists the invoices of a date (and number) range in the working table GENSCAD with their
// warnings ("Dec ", "B ", "NsB ") and errors (the memo lines), the generation writes the instalments of
// every listed invoice without errors into SCADCLI or SCADFOR and, for customers who pay collection
// charges, puts the bank charges on the sales invoice and recomputes its totals first.
// Whether the invoices belong to customers or suppliers follows the document type of the line type
// (TIPIDOC.COLLEGATOACLIOFOR), not the header table.
#pragma once
#include "common/Date.h"
#include "common/Importo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;
namespace tables {
class Table;
struct TableDef;
}

// Sales invoices (lines "FT", FATTURE) or purchase invoices (lines "FCAR", FATTURECAR).
enum class GenereFatture { Vendite, Acquisti };

// The user's parameter that remembers the last line used: "UltimaLineaGenScad" / "UltimaLineaGenScadCar".
const char *ParametroUltimaLinea(GenereFatture genere);

// Document numbers in the order a person reads them: runs of digits by their value, the rest as text
// ("2" < "10", "2/B" < "10/B"); equal values fall back to the plain text.
int ConfrontaNumeriDocumento(const std::string &a, const std::string &b);

// What the user asked the analysis for, as typed.
struct RichiestaAnalisi {
    std::string dataIniziale, dataFinale;
    std::string numeroIniziale, numeroFinale;   // empty: no bound
    std::string linea;
};

// One row of GENSCAD as the generation reads it.
struct FatturaElencata {
    Date dataDocumento;
    std::string nDocumento, avvisi, status, codicePersona;
    int codicePagamento = 0;
    std::string descrizionePagamento, tipoDocumento;
    Date decorrenzaPagamento;
    Importo totaleDaPagare, totaleIva;   // in the invoice's decimals
    int codiceBanca = 0;
    std::string banca, abi, cab;
    int codiceNsBanca = 0;
    std::string nContoCorrente;
    int speseBancarie = 0;
};

struct EsitoGenerazione {
    int fattureGenerate = 0;
    int rateScritte = 0;
    bool interrotta = false;               // the caller asked to stop
    // One line per invoice left without instalments because a due date cannot exist; the run goes on
    // with the others.
    std::vector<std::string> errori;
};

class GenerazioneScadenze {
public:
    // Progress of a run: done out of total. Returning false stops the run after the invoice in hand.
    using Avanzamento = std::function<bool(int fatte, int totale)>;

    // Determines the person mode, takes GENSCAD under the temporary folder by the free-table rule
    // (emptied) and opens the tables of the run. Throws on a database or table failure.
    GenerazioneScadenze(TDataModuleBrinaPX &dataModule, GenereFatture genere);
    ~GenerazioneScadenze();
    GenerazioneScadenze(const GenerazioneScadenze &) = delete;
    GenerazioneScadenze &operator=(const GenerazioneScadenze &) = delete;

    GenereFatture genere() const { return m_genere; }
    bool clienti() const { return m_clienti; }   // customer mode
    // "CodiceCliente" or "CodiceFornitore": the person field of GENSCAD in this mode.
    const char *campoPersona() const;
    // The NOME of every line of the kind's type, in the database's order.
    std::vector<std::string> Linee();

    // The working table, open (the grid reads it); its layout.
    tables::Table &GenScad();
    static tables::TableDef StrutturaGenScad(bool clienti);

    // Empties GENSCAD and the memo and lists the invoices of the request. Returns the message that stopped
    // it before listing anything ("Per proseguire si prega di impostare correttamente le date", "Non
    // trovata una fattura con data e numero iniziali" / "... finali"), or nullopt.
    std::optional<std::string> AnalizzaFatture(const RichiestaAnalisi &richiesta, const Avanzamento &avanzamento = {});
    int FattureElaborate() const { return m_elaborate; }
    // The memo: one "\r\n..." line per irregularity, in the order found.
    const std::string &Memo() const { return m_memo; }

    bool ListaVuota();
    std::vector<FatturaElencata> FattureElencate();
    // Writes the instalments of every listed invoice without errors, in GENSCAD's key order. Bank
    // charges go on sales invoices of customers who pay them unless escludiSpeseBancarie.
    EsitoGenerazione GeneraScadenze(bool escludiSpeseBancarie, const Avanzamento &avanzamento = {});

    // Stores the line as the user's last one and gives the working table back.
    void Chiudi(const std::string &linea);

    struct Impl;

private:
    void generaFattura(const FatturaElencata &f, bool escludiSpese, EsitoGenerazione &esito);
    void aggiungiErrore(const Date &data, const std::string &numero, const std::string &persona,
                        const std::string &parola);

    TDataModuleBrinaPX &m_dm;
    GenereFatture m_genere;
    bool m_clienti = true;
    int m_elaborate = 0;
    std::string m_memo;
    std::string m_lineaAnalizzata;
    std::unique_ptr<Impl> d;
};

} // namespace bpx
