// How posting reads an invoice: its header, its document type (TIPIDOC), its instalments with their
// grouping, which of them are bills (ricevute bancarie) and under which bills-transfer reason code each
// goes (the document type's, or an exception of ECCCAUEFFETTI by payment type and own bank), and the
// transfer entries those bills make. The batch analysis and the batch run both read through this class,
// so the analysis refuses exactly the invoices the run could not post balanced. Instalment amounts are
// rounded to the document's decimals as they are read: a row another program stored with more decimals
// never reaches the books with them.
#pragma once
#include "common/Date.h"
#include "common/Importo.h"
#include "lookups/CodiceConto.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/GenereFattura.h"
#include "posting/ImpostazioniDitta.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;

// A row of TIPIDOC as posting reads it; texts trimmed, accounts as the table wrote them.
struct TipoDocumentoContabile {
    std::string causaleContabile, fatturaNotaCredito, causaleGiro;
    CodiceConto speseBancarieConto, trasportoConto, imballoConto, art15AConto, art15BConto, ritenutaConto, scontoConto;
    std::string speseBancarieDa, trasportoDa, imballoDa, art15ADa, art15BDa, ritenutaDa, scontoDa;

    GenereFattura Genere() const { return GenereDaTipoDocumento(fatturaNotaCredito); }
};

// The invoice header (FATTURE or FATTURECAR) with the columns posting reads; texts trimmed, amounts as
// stored.
struct TestataFattura {
    std::string id, linea, nDocumento, codicePersona, tipoDocumento, registrato;
    std::string nProtocollo, dataRegistrazione, ricezione;   // purchases
    Date dataDocumento;
    long long pagamento = 0;
    double totaleDocumento = 0, totNettoDaPagare = 0, totaleImponibile = 0, totaleMerce = 0, totaleIva = 0;
    double speseBancarie = 0, speseTrasporto = 0, speseImballo = 0, art15A = 0, art15B = 0, ritAcc = 0;
    double imponibile[5] = {}, imposta[5] = {};
    std::string codIva[5];

    bool Registrata() const { return registrato == "1"; }
    // The first amount the run would post that holds more decimals than the document allows, as
    // "IMPOSTA1 22,005"; nullopt when every one fits. Rounding it would make the books disagree with
    // the invoice, so such an invoice is refused instead.
    std::optional<std::string> ImportoConTroppiDecimali() const;
};

// One instalment of the invoice's schedule.
struct RataFattura {
    long long numeroRata = 0;
    Date scadenza;
    Importo importo;                     // rounded to the document's decimals
    long long tipoPagamento = 0;
    bool effetto = false;                // its payment type's rules say "TipoPagamentoRiba=SI"
    long long banca = 0;                 // own bank; a grouped instalment without one takes its head's
    long long contabilizzato = 0;
    EsitoSommeRata somme = EsitoSommeRata::NonSommata;
    Importo importoGruppo;               // the group's amount CheckSommeRata gives, rounded
};

// The bills of one transfer entry: one entry per reason code, so that every line of an entry is built
// from that entry's reason code.
struct GiroEffetti {
    long long causale = 0;
    Importo totale;                      // the customer line: the sum of the bills below
    struct Effetto {
        size_t rata;                     // index in the invoice's instalments
        Importo importo;
    };
    std::vector<Effetto> effetti;
};

// What posting the invoice's bills would write.
struct PianoEffetti {
    std::vector<GiroEffetti> giri;       // in the order of their first bill
    std::vector<size_t> membri;          // summed instalments posted through their group's head: flag only
    std::vector<size_t> irregolari;      // bills of an irregular group: they cannot be posted
    Importo differenza;                  // amount to be paid less the instalments' total

    bool DaRegistrare() const { return !giri.empty(); }
};

class LetturaFattura {
public:
    // Opens the mode's instalment table (SCADCLI or SCADFOR) and TIPIPAG under LavoroDir; throws
    // TableError when they cannot be opened.
    LetturaFattura(TDataModuleBrinaPX &dataModule, const ImpostazioniContabilizzazione &impostazioni, bool acquisti);
    LetturaFattura(const LetturaFattura &) = delete;
    LetturaFattura &operator=(const LetturaFattura &) = delete;

    const char *TabellaFatture() const { return m_acquisti ? "FATTURECAR" : "FATTURE"; }
    const char *TabellaScadenze() const { return m_acquisti ? "SCADFOR" : "SCADCLI"; }

    // The header of the row a query over the invoice table stands on.
    TestataFattura Testata(const firebird::Query &q) const;
    // The invoice of a series by date and number (purchases: and supplier), read again; nullopt when gone.
    std::optional<TestataFattura> Rileggi(const std::string &linea, const Date &data, const std::string &numero,
                                          const std::string &persona);

    // The TIPIDOC row of a document type, nullptr when there is none. Read once per object.
    const TipoDocumentoContabile *TipoDocumento(const std::string &tipo);
    // Whether a payment type makes an instalment a bill.
    bool Effetto(long long tipoPagamento);
    // CAUSALEGIROEFFETTI of the exception for a document type, payment type and own bank (a bank below 1:
    // the exception without bank); nullopt when there is none.
    std::optional<std::string> CausaleEccezione(const std::string &tipoDocumento, long long tipoPagamento,
                                                long long banca);
    // Whether exceptions by bank exist for the type and payment type.
    bool EccezioniConBanca(const std::string &tipoDocumento, long long tipoPagamento);
    // Own bank of a grouped instalment: the CodiceNsBanca of its group's head; 0 when either is missing.
    long long RicavaCodiceNsBanca(double codiceInterno);

    // The instalments of the invoice, in the table's order.
    std::vector<RataFattura> Rate(const TestataFattura &f);
    // The amount to be paid: TOTNETTODAPAGARE when there is withholding, else TOTALEDOCUMENTO, rounded.
    Importo DaPagare(const TestataFattura &f) const;
    // The bills still to post and their transfer entries. causale2: the list's bills-transfer reason code;
    // below 1, each bill takes its exception's.
    PianoEffetti Piano(const TestataFattura &f, const std::vector<RataFattura> &rate, long long causale2);
    // The bills-transfer reason code of an instalment; 0 when it has none.
    long long CausaleGiro(const TestataFattura &f, const RataFattura &r, long long causale2);

    // The instalment table positioned on the instalment (by its key); false when it is no longer there.
    tables::Table &Scadenze() { return m_scadenze; }
    bool PosizionaRata(const TestataFattura &f, long long numeroRata);
    // The instalment table ranged on the invoice (date, number, party), at its first instalment. Rate
    // and PosizionaRata leave it so.
    void ApriScadenze(const TestataFattura &f);

private:
    TDataModuleBrinaPX &m_dataModule;
    const ImpostazioniContabilizzazione &m_impostazioni;
    bool m_acquisti;
    tables::Table m_scadenze, m_scadenzePerCodice, m_tipiPag;
    firebird::Query m_query;
    std::map<std::string, std::optional<TipoDocumentoContabile>> m_tipiDoc;
    std::map<long long, bool> m_effetti;
    std::map<std::tuple<std::string, long long, long long>, std::optional<std::string>> m_eccezioni;
    std::map<std::pair<std::string, long long>, bool> m_eccezioniConBanca;
};

} // namespace bpx
