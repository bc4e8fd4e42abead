// The demo firm's master data and documents as plain C++ tables: chart of accounts, reason codes, VAT
// codes, payment terms, banks, customers, suppliers, articles, invoices and orders. Texts are written with
// ordinary apostrophes; the writers turn them into "´" where Firebird stores them so.
#pragma once
#include <string>
#include <vector>

namespace bpx::demo::dati {

// Chart of accounts: a 2-character code is a group, 5 an account, 11 a sub-account.
struct Conto {
    const char *codice;
    const char *descrizione;
    const char *natura;
};

struct Natura {
    const char *codice;
    const char *descrizione;
};

struct CodiceIva {
    int codice;
    double aliquota;
    const char *ridotta;
    const char *estesa;
    const char *naturaEsenzione;   // e-invoice nature of a rate 0 code
};

struct TipoPagamento {
    int codice;
    const char *descrizione;
    const char *regole;
};

struct Esclusione {
    int mese = 0;
    int tipo = 0;
    int giorno = 0;
};

struct Pagamento {
    int codice;
    const char *descrizione;
    int tipoPagamento;
    int decorrenza;             // 0 document date, 1 end of month, 2 fixed day
    int giornoDecorrenza;
    int numeroRate;
    double valoreMinimoRata;
    int diffGGRata1;
    int intervalloMesi;
    Esclusione esclusioni[3];
    int ivaSuPrimaRata;
    int primaRataSoloIva;
    double speseBancarie;       // per instalment
    int richiedeNContoCorrente;
    double percSconto;
};

struct Slot {
    const char *conto = "";
    const char *da = "";
    int tipoImporto = 0;
};

struct Causale {
    int codice;
    const char *descrizione;
    int tipoMovimento;
    const char *tipoRegistroIva;   // "" = no VAT register
    int nRegistroIva;              // 0 = empty
    int documento;                 // 1: document date, number and payment are asked
    int cliente;
    int fornitore;
    const char *daCliFor;
    Slot slot[7];
    int movimentaCPartita;
};

struct Banca {
    int codice;
    const char *descrizione;
    const char *descrizioneEstesa;
    const char *conto;
    const char *abi;
    const char *cab;
    const char *nContoCorrente;
    const char *iban;
    int nsBanca;                   // 1 = one of the firm's own banks
};

struct Persona {
    const char *codice;
    const char *ragSoc;
    const char *sintetica;
    const char *indirizzo;
    const char *cap;
    const char *citta;
    const char *provincia;
    const char *nazione;
    const char *cf;
    const char *pi;
    const char *telefono;
    const char *email;
    const char *mastro;            // group + account of the person's sub-account; "" = no account
    const char *contropartita;     // usual counterpart account
    int pagamento;
    int banca;                     // bank the person's bills are drawn on (0 = none)
    int nsBanca;                   // the firm's bank for the person's collections
    int speseIncasso;              // customers: 3 or 4 = pays the collection charges
    const char *iban;
    int causaleRitenuta;           // suppliers: withholding reason (0 = none)
    const char *info10;            // customers: alternative customer for the schedules
};

// Personal data of suppliers paid with withholding tax.
struct DatiFiscali {
    const char *codice;
    int anno, mese, giorno;        // date of birth
    const char *cittaNascita;
    const char *provinciaNascita;
    const char *indirizzo;
    const char *cap;
    const char *citta;
    const char *provincia;
};

struct CausaleRitenuta {
    int codice;
    const char *descrizione;
    const char *codiceTributo;
    double percRitenuta;
    double percImponibile;
    int enasarco;
    double percEnasarco;
};

struct Articolo {
    const char *codice;
    const char *tipo;              // "F" goods sold on the web site, "S" services, "C" consumables
    const char *descrizione;
    const char *categoria;         // Classificazione1
    const char *marca;             // Classificazione2
    const char *udm;
    int codIva;
    const char *fornitore;
    double listinoFornitore;
    double sconto1;
    double ricarico;               // percent on the net purchase price
    double peso;
    const char *ubicazione;
    int mese, giorno;              // creation date, the year before the demo year (0: none)
    double prezzoFisso = 0;        // sale price when it is not the purchase price plus the mark-up
};

struct Riga {
    const char *articolo;
    double quantita;
    double prezzo = 0;             // 0 = the article's price (sale or net purchase)
    double sconto = 0;
    const char *conto = nullptr;   // revenue or cost account of the row, when it has its own
    int codIva = 0;                // 0 = the article's VAT code
};

enum class Stato { DaRegistrare, Registrata };

struct Documento {
    const char *id;
    const char *linea;
    const char *tipo;              // TIPIDOC key
    int mese, giorno;
    const char *numero;
    const char *persona;
    int pagamento;
    std::vector<Riga> righe;
    double trasporto = 0;
    double imballo = 0;
    double percSconto = 0;
    double percRitenuta = 0;       // on the taxable total (sales: condominiums withhold 4 %)
    double art15 = 0;              // stamp duty charged back, out of the VAT field
    Stato stato = Stato::DaRegistrare;
    bool scaricato = true;
    bool conScadenze = true;       // false: the schedule is still to be generated
    // Purchases only.
    const char *protocollo = "";
    int meseRegistrazione = 0, giornoRegistrazione = 0;
    // Withholding suppliers: payment date (0 = unpaid), possibly in the following year.
    int annoPagamento = 0, mesePagamento = 0, giornoPagamento = 0;
};

struct Linea {
    const char *nome;
    const char *descrizione;
    const char *tipo;
    const char *obbligoMovMag;
    const char *tipoDocDef;
};

struct TipoDocumento {
    const char *codice;
    const char *descrizione;
    int causale;                   // 0 = none
    const char *fatturaNotaCredito;
    int causaleGiroEffetti;        // 0 = none
    const char *cliFor;
    const char *speseBancarieConto, *speseBancarieDa;
    const char *trasportoConto, *trasportoDa;
    const char *imballoConto, *imballoDa;
    const char *art15AConto, *art15ADa;
    const char *art15BConto, *art15BDa;
    const char *ritenutaConto, *ritenutaDa;
    const char *scontoConto, *scontoDa;
};

struct EccezioneEffetti {
    const char *tipoDocumento;
    int tipoPagamento;
    int nsBanca;                   // 0 = any bank (stored as null)
    int causale;
};

struct ValoreTabX {
    const char *nome;
    const char *testo;
    const char *utente;            // "" = company-wide
};

struct Classificazione {
    const char *descrizione;
    const char *contoVendite;
    const char *contoAcquisti;
};

struct Utente {
    unsigned codice;
    const char *nome;
    const char *cartellaTemp;      // under the working folder
};

// A journal entry that is not an invoice (opening balances, collections, payments). A line without
// account is the person's line; a line without amount carries the amount to be paid of the document.
struct RigaMovimento {
    const char *conto;
    const char *da;
    double importo;
};
struct Movimento {
    int mese, giorno;
    int causale;
    const char *cliente;
    const char *fornitore;
    const char *documento;         // id of the invoice collected or paid ("" = none)
    std::vector<RigaMovimento> righe;
};

const std::vector<Conto> &Conti();
const std::vector<Natura> &Nature();
const std::vector<CodiceIva> &CodiciIva();
const std::vector<TipoPagamento> &TipiPagamento();
const std::vector<Pagamento> &Pagamenti();
const std::vector<Causale> &Causali();
const std::vector<Banca> &Banche();
const std::vector<Persona> &Clienti();
const std::vector<Persona> &Fornitori();
const std::vector<DatiFiscali> &DatiFiscaliFornitori();
const std::vector<CausaleRitenuta> &CausaliRitenuta();
const std::vector<Articolo> &Articoli();
const std::vector<Documento> &FattureVendita();
const std::vector<Documento> &FattureAcquisto();
const std::vector<Documento> &OrdiniClienti();
const std::vector<Documento> &OrdiniFornitori();
const std::vector<Linea> &Linee();
const std::vector<TipoDocumento> &TipiDocumento();
const std::vector<EccezioneEffetti> &EccezioniEffetti();
const std::vector<ValoreTabX> &ValoriTabX();
const std::vector<Classificazione> &Classificazioni();
const std::vector<Utente> &Utenti();
const std::vector<Movimento> &AltriMovimenti();

// The firm (DITTE.DB record "1").
struct Ditta {
    const char *ragSoc1, *ragSoc2, *indirizzo, *cap, *citta, *provincia, *cf, *pi, *telefono, *email;
    const char *mastroClienti[5];
    const char *mastroFornitori[5];
    const char *codEsArt15;
};
const Ditta &DatiDitta();

// Lookups; throw bpx::Error for an unknown code.
const Persona &Cliente(const std::string &codice);
const Persona &Fornitore(const std::string &codice);
const Articolo &ArticoloDi(const std::string &codice);
const Pagamento &PagamentoDi(int codice);
const Causale &CausaleDi(int codice);
const CodiceIva &CodiceIvaDi(int codice);
const Banca &BancaDi(int codice);
const TipoDocumento &TipoDocumentoDi(const std::string &codice);
const CausaleRitenuta &CausaleRitenutaDi(int codice);

// Sub-account of a person: mastro + code written with six digits; "" for a person without account.
std::string ContoPersona(const Persona &p);

} // namespace bpx::demo::dati
