// TContabilizzaFattura, the posting engine: it owns the journal tables PNOTA and PNOTAMOV and the reason
// codes CAUSALI, holds the journal lock for its whole life, and writes journal entries one operation at
// a time (an invoice entry with its lines, expense, withholding and VAT lines, a bills-transfer entry
// with its bills). It knows nothing of windows: messages go through the box service, and the batch run
// decides which operations to call with which amounts. Every line is stored when it is appended; the
// balance of an entry is measured in one place, DeterminaSquadratura. Accounts travel as CodiceConto, as
// their tables wrote them (CodiceConto::ComeScritto); the engine brings into the chart's form the ones the
// product normalises, and a line's account becomes text only when the line is stored.
#pragma once
#include "common/Date.h"
#include "common/Importo.h"
#include "lookups/CodiceConto.h"
#include "posting/BloccoPrimaNota.h"
#include "posting/GenereFattura.h"
#include "posting/ImpostazioniDitta.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;

// Fills the data module's locations of CAUSALI, PNOTA and PNOTAMOV under the working folder.
void ImpostaPercorsiContabili(TDataModuleBrinaPX &dataModule, const std::string &lavoroDir);

// What InserisciFattura needs of an invoice. A sales invoice passes "-1" as protocol text and as
// registration date text: its protocol comes from the document number and it is registered on its date.
struct FatturaDaContabilizzare {
    int Causale = 0;                       // TIPIDOC.CAUSALECONTABILE
    std::string NDocumento;
    Date DataDocumento;
    double TotaleDocumento = 0;
    double TotaleImponibile = 0;
    double NettoMerce = 0;                 // taxable total less bank charges, transport and packing
    std::string CodicePersona;             // customer, or supplier for a purchase
    long long Pagamento = 0;
    GenereFattura Genere = GenereFattura::Sconosciuto;
    bool Acquisto = false;
    std::string NProtocollo = "-1";        // purchases: NPROTOCOLLO as text
    std::string DataRegistrazione = "-1";  // purchases: DATAREGISTRAZIONE as text ("dd/MM/yyyy")
    // The invoice's ID: when given, its row accounts are those of this invoice alone. Without it the rows
    // are matched by date and number (and supplier), which mixes two series' invoices of the same number.
    std::string IdFattura;
};

enum class EsitoProtocollo {
    Libero = 0,               // no entry of the year carries the number in that VAT register
    Impegnato = 1,            // already used in the year
    CausaleSconosciuta = 2,
    Mancante = 3,             // empty protocol text
    NonNumerico = 4,          // a protocol text that is not a number
};

// The protocol an invoice takes: its VAT register (type and number), the protocol number and the year it
// must be unique in.
struct ProtocolloIva {
    tables::Value tipoRegistroIva, nRegistroIva;
    double numero = 0;
    int anno = 0;

    auto operator<=>(const ProtocolloIva &) const = default;
};

// Grouping of an instalment among summed instalments (see CheckSommeRata).
enum class EsitoSommeRata {
    Irregolare = -1,
    NonSommata = 0,
    CapofilaConNote = 2,      // the group's representative; the group mixes credit notes: amount = signed sum
    MembroConNote = 3,        // another member of such a group
    Capofila = 4,             // the representative of a plain group: amount = the head's ImportoRata
    Membro = 5,
};

class TContabilizzaFattura {
public:
    // Opens the three tables at the data module's locations (throws TableError when they cannot be
    // opened), then tries the journal lock without waiting; HaBlocco() tells whether it was taken.
    // The engine posts either way: refusing to post without the lock is the caller's duty.
    TContabilizzaFattura(TDataModuleBrinaPX &dataModule, ImpostazioniContabilizzazione impostazioni = {});
    ~TContabilizzaFattura();
    TContabilizzaFattura(const TContabilizzaFattura &) = delete;
    TContabilizzaFattura &operator=(const TContabilizzaFattura &) = delete;

    bool HaBlocco() const;
    // TestProtocollo shows its messages only while this is on; the batch analysis turns it off.
    bool MostraMessaggi = true;
    // Called with the CodiceInterno, registration date and number of every new entry just before its
    // header is stored, so that a run can record what it is about to write and undo it after a crash.
    std::function<void(long long codice, const Date &data, long long numero)> PrimaDellaTestata;
    const ImpostazioniContabilizzazione &Impostazioni() const { return m_impostazioni; }

    // The invoice entry: header, customer or supplier line, counterpart or reason-code lines, row-account
    // lines. Returns the entry's CodiceInterno, or -1 with a message and nothing written.
    long long InserisciFattura(const FatturaDaContabilizzare &fattura);
    // One line for a reason-code slot: types 1, 3 and 6 write an account line, the others nothing.
    void MovimentoCausale(const CodiceConto &conto, int tipoImporto, long long codice, const std::string &lato,
                          double totaleDocumento, double totaleImponibile);
    void GeneraMovimentoIva(int causale, int codiceIva, long long codice, double imponibile, double imposta);
    void GeneraMovimentoIvaEsArt15(int causale, long long codice, double importo);
    // The accounts of these two are normalised against the chart; the party's account of the withholding
    // is written as its table has it.
    void MovimentoSpesa(const CodiceConto &conto, const std::string &lato, long long codice, double importo);
    void MovimentiRitAcc(const CodiceConto &conto, const std::string &lato, long long codice, double importo,
                         const std::string &persona, bool acquisto);

    // The header of a bills-transfer entry (and its customer line unless the customer is repeated per
    // bill). Returns its CodiceInterno or -1 with a message and nothing written.
    long long GiroInCassaEffetti(int causale, const std::string &nDocumento, const Date &data, double importo,
                                 const std::string &persona, GenereFattura genere);
    void GeneraMovimentoEffetto(int causale, const std::string &descrizione, long long codice, double importo);

    // Highest NRegistrazione of the day, 0 when the day has none.
    long long CercaUltimaOper(const Date &data);
    long long OttieniNRegistrazione(long long codice);   // -1 when there is no such entry
    EsitoProtocollo TestProtocollo(int causale, const std::string &nDocumento, const Date &dataDocumento,
                                   const std::string &protocollo, const std::string &dataRegistrazione);
    // The protocol the last TestProtocollo looked for; nullopt when it answered before (unknown reason
    // code, protocol missing or not a number).
    const std::optional<ProtocolloIva> &UltimoProtocollo() const { return m_ultimoProtocollo; }
    // The scadenze cursor stands on an instalment; importo receives the amount the result speaks of.
    static EsitoSommeRata CheckSommeRata(tables::Table &scadenze, double &importo);

    // Sum of the entry's lines, debit positive and credit negative (VAT lines count their tax), as an
    // amount of 5 decimals: Nullo() for a balanced entry. Sides are compared exactly with "D" and "A".
    Importo DeterminaSquadratura(long long codice);

    // The invoice entry already written for this invoice (same registration day, reason code, document
    // number and date, customer or supplier), or -1: lets a run that was interrupted tell an invoice
    // posted but not yet marked from one still to post.
    long long CercaRegistrazioneFattura(const FatturaDaContabilizzare &fattura);

    tables::Table &Table1() { return m_pnota; }
    tables::Table &TabPNotaMov() { return m_pnotaMov; }
    tables::Table &TabCausali() { return m_causali; }

private:
    struct Riga {
        CodiceConto conto;
        std::string lato;
        std::optional<double> imponibile;
        std::optional<long long> codiceIva;
        std::optional<double> imposta, importoTotale;
        std::string descrizione;
    };
    struct Persona {
        bool trovata = false;
        CodiceConto conto, contropartita;
    };

    struct CausaleContabile;
    struct FatturaVerificata;

    // The three steps of InserisciFattura.
    std::optional<FatturaVerificata> VerificaFattura(const FatturaDaContabilizzare &f);
    long long ScriviTestataFattura(const FatturaDaContabilizzare &f, const FatturaVerificata &v);
    void ScriviRigheFattura(const FatturaDaContabilizzare &f, const FatturaVerificata &v, long long codice);

    void AggiungiRiga(long long codice, const Riga &riga);
    void RigaConto(long long codice, const CodiceConto &conto, const std::string &lato, std::optional<double> importo,
                   const std::string &descrizione = {});
    // The code in the chart's form, with the asterisks of a level the chart lacks (as NormConto shows
    // it, and as the product posts it); the empty code stays empty.
    CodiceConto Normalizzato(const CodiceConto &conto) const;
    std::optional<CausaleContabile> LeggiCausale(int causale);
    Persona LeggiPersona(const std::string &codice, bool fornitore);
    // Accounts of the invoice's rows with the sum of their amounts, in account order.
    std::vector<std::pair<CodiceConto, double>> LeggiContiRighe(const FatturaDaContabilizzare &f);
    // Numbers of a new entry on that registration day: (NRegistrazione, CodiceInterno).
    std::pair<long long, long long> NuoviNumeri(const Date &dataRegistrazione);
    // Posts the header being inserted in Table1; a refused post leaves nothing behind.
    void RegistraTestata();
    std::optional<Date> DataRegistrazioneDi(const FatturaDaContabilizzare &f) const;
    void Errore(const std::string &testo) const;

    TDataModuleBrinaPX &m_dataModule;
    ImpostazioniContabilizzazione m_impostazioni;
    tables::Table m_pnota, m_pnotaMov, m_causali;
    // Second cursors, so that searches never move the ones being written. Each search sets the range it
    // needs; the cursor on "CodiceInterno" keeps none, its last record is the highest code.
    tables::Table m_pnotaPerData, m_pnotaPerCodice, m_pnotaPerProtocollo, m_righeSaldo;
    firebird::Query m_queryAux1, m_queryRighe;
    std::optional<BloccoPrimaNota> m_blocco;     // taken once the tables are open

    // Accounts already normalised by this engine: NormConto opens the chart for every code, which would
    // be most of the cost of a long run; the chart does not change under a poster.
    mutable std::unordered_map<std::string, CodiceConto> m_contiNormalizzati;
    std::optional<ProtocolloIva> m_ultimoProtocollo;
    std::optional<double> m_importoTipo1;          // pending net goods amount for the first type-1 slot
    CodiceConto m_contoEffetti;                    // customer line repeated per bill
    std::string m_latoEffetti;
};

// The balance of an entry measured on a cursor of PNOTAMOV (ranged on the entry by this call): the sum of
// its lines, debit positive and credit negative (VAT lines count their tax), as an amount of 5 decimals;
// Nullo() for a balanced entry. Sides are compared exactly with "D" and "A". Reads only: no journal lock
// needed.
Importo DeterminaSquadratura(tables::Table &righe, long long codice);

// The protocol number of an invoice: the protocol text read as a number, or, for "-1", the leading
// digits of the document number ("123/A" -> 123, "A12" -> 0). Throws ConversionError for a protocol text
// that is not a number.
double ConvertiNDocumentoInNProtocollo(const std::string &nDocumento, const std::string &protocollo);

} // namespace bpx
