// What the demo data become once computed: document rows with their amounts, the totals and VAT slots of
// each document, its instalments, the journal entries of the invoices already posted and the progressive
// amounts of the accounts. The Firebird and local-table writers both read this one model, so that invoice
// headers, schedules and journal agree.
#pragma once
#include "common/Date.h"
#include "host/demo/DatiDemo.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bpx::demo::modello {

enum class Genere { Vendita, Acquisto, OrdineCliente, OrdineFornitore };

struct RigaDoc {
    int nriga = 0;
    std::string articolo, descrizione, udm, conto;   // conto empty: none
    double quantita = 0, prezzo = 0, sconto = 0, importo = 0;
    int codIva = 0;
};

struct SlotIva {
    bool usato = false;
    double imponibile = 0;
    int codIva = 0;
    std::optional<double> perc, imposta;
    std::string esenzione;
};

struct Rata {
    int numero = 0;
    Date scadenza;
    double importo = 0;
};

struct Doc {
    const dati::Documento *dati = nullptr;
    Genere genere = Genere::Vendita;
    Date data;
    std::string persona;
    bool notaCredito = false;
    std::vector<RigaDoc> righe;

    double speseBancarie = 0, trasporto = 0, imballo = 0, percSconto = 0, art15 = 0, ritacc = 0, enasarco = 0;
    double totaleMerce = 0, nettoMerce = 0, totaleImponibile = 0, totaleIva = 0, totaleDocumento = 0,
           totNettoDaPagare = 0;
    SlotIva slot[5];

    // Bank of the person's bills and the firm's own bank for the collections.
    int codiceBanca = 0, nsBanca = 0;
    std::string banca, abi, cab, nContoCorrente;

    int tipoPagamento = 0;
    double totaleDaPagare = 0;      // what the instalments add up to
    std::vector<Rata> rate;         // empty while the schedule is still to be generated

    // Set for the invoices already posted.
    long long idPNota = 0;
    int nRegistrazione = 0;
    Date dataRegistrazione;
};

struct RigaPN {
    std::string conto, da;
    std::optional<double> imponibile, imposta, importo;
    int codiceIva = 0;
    std::string descrizione;
};

struct MovPN {
    Date data;
    int nRegistrazione = 0;
    long long codiceInterno = 0;
    int causale = 0;
    std::string nDocumento, tipoRegistroIva, cliente, fornitore;
    Date dataDocumento;
    std::optional<int> nRegistroIva, pagamento;
    std::optional<double> nProtocollo, importo, imponibile;
    std::vector<RigaPN> righe;
};

struct Progressivi {
    double dare = 0, avere = 0, aperturaDare = 0, aperturaAvere = 0;
    Date ultimoAggiornamento;
};

// A withholding-tax invoice as the agents' and statements' windows read it.
struct FatturaRitenuta {
    std::string fornitore, numero;
    Date dataPagamento, dataFattura, dataScadenzaVers, scadenzaEnasarco;
    double compensi = 0, iva = 0, totale = 0, percDaAss = 0, imponibileIrpef = 0, percRitenuta = 0, ritenuta = 0,
           compensoNetto = 0, daPagare = 0, percEnasarco = 0, enasarco = 0;
};

struct Modello {
    std::vector<Doc> vendite, acquisti, ordiniClienti, ordiniFornitori;
    std::vector<MovPN> pnota;                          // in CodiceInterno order
    std::map<std::string, Progressivi> progressivi;    // by account code (groups and accounts included)
    std::vector<FatturaRitenuta> fattureRitenuta;
};

Modello CostruisciModello();

// The journal entry of an invoice, line by line as the posting writes it (numbers and code not set).
// Throws bpx::Error for an invoice of a person without account, which the posting refuses.
MovPN RegistrazioneFattura(const Doc &d);

// Sale and net purchase price of an article.
double PrezzoVendita(const dati::Articolo &a);
double PrezzoAcquisto(const dati::Articolo &a);

} // namespace bpx::demo::modello
