// Computes the demo documents the way the product would have stored them: totals and VAT slots and the
// instalments by the library's own calculations (document totals, instalment calculation of the due-date
// generation), and the journal entries
// of the invoices already posted, line by line as the posting writes them. Every entry is checked to balance.
#include "host/demo/ModelloDemo.h"

#include "common/Errors.h"
#include "common/Importo.h"
#include "host/demo/DemoInstallazione.h"
#include "instalments/CalcoloRate.h"
#include "instalments/TotaliDocumento.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace bpx::demo::modello {

using namespace dati;

namespace {

// The demo year is in euro: its amounts have two decimals.
double R2(double x) { return Importo(x, 2).Valore(); }

Date giorno(int anno, int mese, int g) { return Date::fromYmd(anno, mese, g); }
Date nellAnno(int mese, int g) { return giorno(kAnnoDemo, mese, g); }

// Steps one month forward with the year rolling over; for example December 2024 becomes January
// 2025.
void avanzaMese(int &anno, int &mese) {
    if (++mese > 12) {
        mese = 1;
        ++anno;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Instalments: the library's calculation, read as the due-date generation reads the payment terms.

bpx::Pagamento termine(const Pagamento &p) {
    bpx::Pagamento t;
    t.Codice = p.codice;
    t.Descrizione = p.descrizione;
    t.TipoPagamento = p.tipoPagamento;
    t.Decorrenza = p.decorrenza;
    t.GiornoDecorrenza = p.giornoDecorrenza;
    t.NumeroRate = p.numeroRate;
    t.ValoreMinimoRata = p.valoreMinimoRata;
    t.DiffGGRata1DaDecorr = p.diffGGRata1;
    t.IntervalloMesiTraRate = p.intervalloMesi;
    for (int i = 0; i < 3; ++i)
        t.Esclusioni[i] = {p.esclusioni[i].mese, p.esclusioni[i].tipo, p.esclusioni[i].giorno};
    t.IvaSuPrimaRata = p.ivaSuPrimaRata == 1;
    t.PrimaRataSoloIva = p.primaRataSoloIva == 1;
    t.SpeseBancarie = p.speseBancarie;
    t.RichiedeNContoCorrente = p.richiedeNContoCorrente;
    return t;
}

// The calculator is built as if called from the due-date generation, so the demo instalments match
// what that generation would produce.
CalcoloRate calcolo(const Pagamento &p) { return CalcoloRate(termine(p), Chiamante::GenerazioneScadenze); }

// Passes an empty second date and wraps both amounts as document amounts on the document date; a
// library error becomes a thrown Error, and only number, due date and value of each instalment are
// kept.
std::vector<Rata> calcolaRate(const Pagamento &p, const Date &documento, double iva, double totale) {
    const PianoRate piano = CalcolaPianoRate(calcolo(p), documento, Date(), Importo::DelDocumento(iva, documento),
                                             Importo::DelDocumento(totale, documento));
    if (piano.errore) throw Error("Dati dimostrativi: " + *piano.errore);
    std::vector<Rata> rate;
    for (const RataCalcolata &r : piano.rate) rate.push_back({r.numero, r.scadenza, r.importo.Valore()});
    return rate;
}

// ---------------------------------------------------------------------------------------------------------
// Document totals.

RigaDoc rigaDi(const Riga &r, int nriga, bool acquisto) {
    const Articolo &a = ArticoloDi(r.articolo);
    RigaDoc out;
    out.nriga = nriga;
    out.articolo = a.codice;
    out.descrizione = a.descrizione;
    out.udm = a.udm;
    out.conto = r.conto ? r.conto : "";
    out.quantita = r.quantita;
    out.prezzo = r.prezzo > 0 ? r.prezzo : (acquisto ? PrezzoAcquisto(a) : PrezzoVendita(a));
    out.sconto = r.sconto;
    out.importo = R2(out.quantita * out.prezzo * (1 - out.sconto / 100));
    out.codIva = r.codIva ? r.codIva : a.codIva;
    return out;
}

// Slots, goods total and totals of a document from its rows, by the library's document totals.
void calcolaTotali(Doc &d) {
    // Rows are grouped by VAT code in order of first appearance, with each group summing its row
    // amounts.
    std::vector<VoceIva> voci;
    for (const RigaDoc &r : d.righe) {
        auto it = std::find_if(voci.begin(), voci.end(), [&](const VoceIva &v) { return v.codice == r.codIva; });
        if (it == voci.end()) {
            const CodiceIva &iva = CodiceIvaDi(r.codIva);
            voci.push_back({iva.codice, iva.aliquota, iva.ridotta, Importo(r.importo, kDecimaliTotali)});
        } else {
            // The invoice's working set keeps the sums in cents.
            it->somma += Importo(r.importo, kDecimaliTotali);
        }
    }
    // The limit is checked only after sorting, and any count above kSlotIva stops the whole demo
    // build.
    OrdinaVociIva(voci);
    if (voci.size() > static_cast<std::size_t>(kSlotIva))
        throw Error("Dati dimostrativi: più di cinque codici IVA in un documento");

    TestataTotali t;
    t.percSconto = d.percSconto;
    t.speseBancarie = d.speseBancarie;
    t.speseTrasporto = d.trasporto;
    t.speseImballo = d.imballo;
    t.articolo15A = d.art15;
    t.ritAcc = d.ritacc;
    t.enasarco = d.enasarco;
    const TotaliFattura tot = CalcolaTotaliFattura(t, voci, false);
    for (int n = 0; n < kSlotIva; ++n) {
        const SlotIvaFattura &s = tot.slot[n];
        // Each slot is reset first, because fattura calls this up to four times on the same Doc
        // and a stale tax or exemption from an earlier pass must not survive.
        d.slot[n] = SlotIva{};
        d.slot[n].usato = s.usato;
        d.slot[n].imponibile = s.imponibile.Valore();
        d.slot[n].codIva = s.codIva;
        d.slot[n].perc = s.percIva;
        if (s.imposta) d.slot[n].imposta = s.imposta->Valore();
        d.slot[n].esenzione = s.esenzione.value_or("");
    }
    d.totaleMerce = tot.totaleMerce.Valore();
    d.nettoMerce = tot.nettoMerce.Valore();
    d.totaleImponibile = tot.totaleImponibile.Valore();
    d.totaleIva = tot.totaleIva.Valore();
    d.totaleDocumento = tot.totaleDocumento.Valore();
    d.totNettoDaPagare = tot.totNettoDaPagare.Valore();
}

// Bank data is copied only for a positive bank code; the account number is taken from an IBAN of
// exactly 27 characters, as its last 12 characters, and is left unset otherwise.
void bancaDiPersona(Doc &d, const Persona &p) {
    if (p.banca > 0) {
        const Banca &b = BancaDi(p.banca);
        d.codiceBanca = b.codice;
        d.banca = b.descrizione;
        d.abi = b.abi;
        d.cab = b.cab;
    }
    const std::string iban = p.iban;
    if (iban.size() == 27) d.nContoCorrente = iban.substr(15);
}

Doc fattura(const Documento &src, Genere genere) {
    const bool acquisto = genere == Genere::Acquisto;
    Doc d;
    d.dati = &src;
    d.genere = genere;
    d.data = nellAnno(src.mese, src.giorno);
    d.persona = src.persona;
    // A document type whose invoice/credit-note flag is "N" marks a credit note, which never gets
    // collection charges below.
    d.notaCredito = std::string(TipoDocumentoDi(src.tipo).fatturaNotaCredito) == "N";
    for (size_t i = 0; i < src.righe.size(); ++i) d.righe.push_back(rigaDi(src.righe[i], int(i) + 1, acquisto));
    d.trasporto = src.trasporto;
    d.imballo = src.imballo;
    d.percSconto = src.percSconto;
    d.art15 = src.art15;

    const Persona &p = acquisto ? Fornitore(src.persona) : Cliente(src.persona);
    const Pagamento &pag = PagamentoDi(src.pagamento);
    d.tipoPagamento = pag.tipoPagamento;
    if (!acquisto) {
        bancaDiPersona(d, p);
        d.nsBanca = p.nsBanca;
    }
    // The totals are computed first, because each adjustment below depends on them and then
    // requires another pass.
    calcolaTotali(d);

    // Customers who pay the collection charges get the term's charge per instalment, as the due-date
    // generation assigns it.
    if (!acquisto && !d.notaCredito && src.conScadenze && (p.speseIncasso == 3 || p.speseIncasso == 4) &&
        pag.speseBancarie > 0) {
        // The charge is multiplied by the number of instalments the term gives for the net
        // payable; e.g. 2.00 per instalment over 3 instalments gives 6.00.
        d.speseBancarie =
            R2(pag.speseBancarie * calcolo(pag).CalcolaNumeroRate(Importo::DelDocumento(d.totNettoDaPagare, d.data)));
        calcolaTotali(d);
    }
    if (!acquisto && src.percRitenuta > 0) {
        // Sale withholding is a plain percentage of the taxable total, computed after any
        // collection charges were added to it.
        d.ritacc = R2(d.totaleImponibile * src.percRitenuta / 100);
        calcolaTotali(d);
    }
    if (acquisto && p.causaleRitenuta > 0) {
        const CausaleRitenuta &cr = CausaleRitenutaDi(p.causaleRitenuta);
        // For a supplier the withholding applies to a share of the taxable amount; e.g. 1000.00 ×
        // 50 / 100 × 20 / 100 = 100.00. Enasarco is a separate percentage of the full taxable
        // total.
        d.ritacc = R2(d.totaleImponibile * cr.percImponibile / 100 * cr.percRitenuta / 100);
        if (cr.enasarco == 1) d.enasarco = R2(d.totaleImponibile * cr.percEnasarco / 100);
        calcolaTotali(d);
    }
    d.totaleDaPagare = d.totNettoDaPagare;
    if (src.conScadenze) d.rate = calcolaRate(pag, d.data, d.totaleIva, d.totaleDaPagare);
    return d;
}

// Orders: the total to be paid groups the rows by VAT rate; transport and packing carry the highest rate.
Doc ordine(const Documento &src, Genere genere) {
    Doc d;
    d.dati = &src;
    d.genere = genere;
    d.data = nellAnno(src.mese, src.giorno);
    d.persona = src.persona;
    const bool fornitore = genere == Genere::OrdineFornitore;
    for (size_t i = 0; i < src.righe.size(); ++i) d.righe.push_back(rigaDi(src.righe[i], int(i) + 1, fornitore));
    d.trasporto = src.trasporto;
    d.imballo = src.imballo;
    const Persona &p = fornitore ? Fornitore(src.persona) : Cliente(src.persona);
    if (!fornitore) {
        bancaDiPersona(d, p);
        d.nsBanca = p.nsBanca;
    }
    // Rates are sorted in descending order, so the first group passed on is the highest rate, the
    // one the order total charges transport and packing with.
    std::map<double, double, std::greater<>> perAliquota;
    double imponibile = 0;
    for (const RigaDoc &r : d.righe) {
        perAliquota[CodiceIvaDi(r.codIva).aliquota] += r.importo;
        imponibile += r.importo;
    }
    std::vector<GruppoAliquota> gruppi;
    for (const auto &[aliquota, somma] : perAliquota) gruppi.push_back({aliquota, somma});
    const double spese = d.trasporto + d.imballo;
    d.totaleImponibile = R2(imponibile);
    d.totaleDaPagare = CalcolaTotaleDaPagareOrdine(gruppi, d.trasporto, d.imballo).Valore();
    d.totaleDocumento = d.totaleDaPagare;
    d.totNettoDaPagare = d.totaleDaPagare;
    // The VAT is not computed separately but derived as the difference: e.g. 122.00 payable on
    // 100.00 taxable with no charges gives 22.00.
    d.totaleIva = R2(d.totaleDaPagare - (d.totaleImponibile + spese));
    const Pagamento &pag = PagamentoDi(src.pagamento);
    d.tipoPagamento = pag.tipoPagamento;
    if (src.conScadenze) d.rate = calcolaRate(pag, d.data, d.totaleIva, d.totaleDaPagare);
    return d;
}

// ---------------------------------------------------------------------------------------------------------
// Journal.

std::string opposto(const std::string &lato) {
    // Only D and A, in either case, have an opposite; any other side yields an empty string, which
    // the balance check below ignores.
    if (lato == "D" || lato == "d") return "A";
    if (lato == "A" || lato == "a") return "D";
    return {};
}

// With no amount given, the line carries no amount at all, which the balance treats as 0.
RigaPN rigaConto(const std::string &conto, const std::string &da, std::optional<double> importo) {
    RigaPN r;
    r.conto = conto;
    r.da = da;
    if (importo) r.importo = R2(*importo);
    return r;
}

// Reads only the leading digits: "12/A" gives 12, and "A12" gives 0.
double numeroIniziale(const std::string &testo) {
    double n = 0;
    for (char c : testo) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The lines of an invoice entry, in the order the posting writes them.
MovPN registraFattura(const Doc &d) {
    const bool acquisto = d.genere == Genere::Acquisto;
    const Documento &src = *d.dati;
    const TipoDocumento &tipo = TipoDocumentoDi(src.tipo);
    const Causale &c = CausaleDi(tipo.causale);
    const Persona &p = acquisto ? Fornitore(src.persona) : Cliente(src.persona);
    const std::string conto = ContoPersona(p);
    const std::string contropartita = p.contropartita;
    if (conto.empty()) throw Error("Dati dimostrativi: registrata una fattura di una persona senza conto");

    MovPN m;
    // Purchases are posted on their registration date and sales on the document date; the protocol
    // likewise comes from the purchase protocol or the sale number.
    m.data = acquisto ? nellAnno(src.meseRegistrazione, src.giornoRegistrazione) : d.data;
    m.causale = c.codice;
    m.nDocumento = src.numero;
    m.dataDocumento = d.data;
    m.tipoRegistroIva = c.tipoRegistroIva;
    if (c.nRegistroIva) m.nRegistroIva = c.nRegistroIva;
    m.nProtocollo = acquisto ? numeroIniziale(src.protocollo) : numeroIniziale(src.numero);
    if (c.cliente == 1) m.cliente = src.persona;
    if (c.fornitore == 1) m.fornitore = src.persona;
    m.importo = d.totaleDocumento;
    m.imponibile = d.totaleImponibile;
    m.pagamento = src.pagamento;

    const std::string lato = c.daCliFor, altro = opposto(c.daCliFor);
    double totale = d.totaleDocumento, imponibile = d.totaleImponibile;
    // The net excludes bank charges, transport and packing, because these are posted on their own
    // lines further down.
    double netto = R2(d.totaleImponibile - d.speseBancarie - d.trasporto - d.imballo);
    std::optional<double> sospeso;
    // The amount for the causale's first type-1 slot is prepared only when the causale does not
    // post the counterpart account.
    if (c.movimentaCPartita != 1) sospeso = netto;

    // The lambda captures imponibile and totale by reference, so it posts the values already
    // reduced by rows with their own account; the first type-1 slot uses up the pending amount,
    // and any later type-1 slot gets a line without an amount.
    auto righeCausale = [&] {
        for (const Slot &s : c.slot) {
            if (std::string(s.conto).empty() || s.tipoImporto < 1) continue;
            switch (s.tipoImporto) {
            case 1:
                m.righe.push_back(rigaConto(s.conto, s.da, sospeso));
                sospeso.reset();
                break;
            case 3: m.righe.push_back(rigaConto(s.conto, s.da, imponibile)); break;
            case 6: m.righe.push_back(rigaConto(s.conto, s.da, totale)); break;
            default: break;
            }
        }
    };

    std::map<std::string, double> perConto;
    for (const RigaDoc &r : d.righe)
        if (!r.conto.empty()) perConto[r.conto] += r.importo;

    // The customer or supplier line always comes first, for the full document total on the
    // causale's side.
    m.righe.push_back(rigaConto(conto, lato, totale));
    if (!perConto.empty()) {
        // Rows carrying their own account are summed per account and taken out of every remaining
        // amount; each is then posted on the opposite side, after the counterpart or causale
        // lines.
        for (const auto &[k, somma] : perConto) {
            netto = R2(netto - somma);
            imponibile = R2(imponibile - somma);
            totale = R2(totale - somma);
            if (sospeso) sospeso = R2(*sospeso - somma);
        }
        // With such rows, the counterpart or causale lines are written only when something
        // positive is left, so that a document made entirely of own-account rows posts no zero
        // line.
        if (c.movimentaCPartita == 1 && !contropartita.empty()) {
            if (Importo(netto, 2).Positivo()) m.righe.push_back(rigaConto(contropartita, altro, netto));
        } else if (Importo(imponibile, 2).Positivo()) {
            righeCausale();
        }
        for (const auto &[k, somma] : perConto) m.righe.push_back(rigaConto(k, altro, somma));
    } else if (c.movimentaCPartita == 1 && !contropartita.empty()) {
        m.righe.push_back(rigaConto(contropartita, altro, netto));
    } else {
        righeCausale();
    }

    auto spesa = [&](const char *contoSpesa, const char *daSpesa, double importo) {
        if (importo > 0) m.righe.push_back(rigaConto(contoSpesa, daSpesa, importo));
    };
    spesa(tipo.speseBancarieConto, tipo.speseBancarieDa, d.speseBancarie);
    spesa(tipo.trasportoConto, tipo.trasportoDa, d.trasporto);
    spesa(tipo.imballoConto, tipo.imballoDa, d.imballo);
    spesa(tipo.art15AConto, tipo.art15ADa, d.art15);

    // Both the withholding account and its side must be non-empty; the second line moves the
    // withheld amount back on the person's account, so the person's balance shows only what is
    // actually paid.
    if (d.ritacc > 0 && *tipo.ritenutaConto && *tipo.ritenutaDa) {
        m.righe.push_back(rigaConto(tipo.ritenutaConto, tipo.ritenutaDa, d.ritacc));
        m.righe.push_back(rigaConto(conto, opposto(tipo.ritenutaDa), d.ritacc));
    }

    // The first slot of type 2, 4 or 5 gives the VAT account and side for all VAT lines.
    const Slot *slotIva = nullptr;
    for (const Slot &s : c.slot)
        if (s.tipoImporto == 2 || s.tipoImporto == 4 || s.tipoImporto == 5) {
            slotIva = &s;
            break;
        }
    if (!slotIva) throw Error("Dati dimostrativi: causale senza conto IVA");
    for (const SlotIva &s : d.slot) {
        if (!s.usato || s.imponibile <= 0) continue;
        RigaPN r;
        const double imposta = s.imposta.value_or(0);
        // A slot with no tax keeps its taxable amount and code but gets no account, so it is
        // recorded without moving any account.
        r.conto = imposta > 0 ? slotIva->conto : "";
        r.da = slotIva->da;
        r.imponibile = s.imponibile;
        r.codiceIva = s.codIva;
        r.imposta = imposta;
        m.righe.push_back(r);
    }
    const std::string art15 = DatiDitta().codEsArt15;
    if (d.art15 > 0 && !art15.empty()) {
        RigaPN r;
        r.da = slotIva->da;
        r.imponibile = d.art15;
        // The art. 15 line has a VAT code but no tax, so it adds nothing to the balance or to the
        // account totals.
        r.codiceIva = std::stoi(art15);
        m.righe.push_back(r);
    }
    return m;
}

Importo squadratura(const MovPN &m) {
    double saldo = 0;
    for (const RigaPN &r : m.righe) {
        // VAT lines count their tax, and every other line counts its amount; D adds and A
        // subtracts, and the sum is judged at five decimals.
        const double importo = r.codiceIva != 0 ? r.imposta.value_or(0) : r.importo.value_or(0);
        if (r.da == "D") saldo += importo;
        if (r.da == "A") saldo -= importo;
    }
    return Importo(saldo, 5);
}

const Doc &documentoDi(const std::vector<Doc> &docs, const std::string &id) {
    for (const Doc &d : docs)
        if (id == d.dati->id) return d;
    throw Error("Dati dimostrativi: documento " + id + " sconosciuto");
}

MovPN altroMovimento(const Movimento &mv, const Modello &m) {
    MovPN out;
    out.data = nellAnno(mv.mese, mv.giorno);
    out.causale = mv.causale;
    out.cliente = mv.cliente;
    out.fornitore = mv.fornitore;
    std::string contoPersona;
    if (*mv.cliente) contoPersona = ContoPersona(Cliente(mv.cliente));
    if (*mv.fornitore) contoPersona = ContoPersona(Fornitore(mv.fornitore));
    double importoDocumento = 0;
    if (*mv.documento) {
        // The document is looked up among sales when the entry names a customer, otherwise among
        // purchases; an unknown id throws.
        const Doc &doc = *mv.cliente ? documentoDi(m.vendite, mv.documento) : documentoDi(m.acquisti, mv.documento);
        importoDocumento = doc.totNettoDaPagare;
        out.nDocumento = doc.dati->numero;
        out.dataDocumento = doc.data;
    }
    double dare = 0;
    for (const RigaMovimento &r : mv.righe) {
        const double importo = r.importo != 0 ? r.importo : importoDocumento;
        // A row with no account uses the person's account, the supplier's when both are set, and a
        // zero amount takes the document's net payable; the entry amount is the sum of the D
        // sides.
        out.righe.push_back(rigaConto(*r.conto ? r.conto : contoPersona, r.da, importo));
        if (std::string(r.da) == "D") dare += importo;
    }
    out.importo = R2(dare);
    return out;
}

void aggiungiProgressivo(Modello &m, const std::string &conto, const std::string &da, double importo, const Date &data,
                         bool apertura) {
    if (conto.empty()) return;
    // Each amount is added at three levels, the first 2 and first 5 characters and the full code:
    // e.g. "0401001" updates "04", "04010" and "0401001".
    for (const std::string &k : {conto.substr(0, 2), conto.substr(0, 5), conto}) {
        Progressivi &p = m.progressivi[k];
        if (da == "D") p.dare = R2(p.dare + importo);
        if (da == "A") p.avere = R2(p.avere + importo);
        if (apertura && da == "D") p.aperturaDare = R2(p.aperturaDare + importo);
        if (apertura && da == "A") p.aperturaAvere = R2(p.aperturaAvere + importo);
        if (data > p.ultimoAggiornamento) p.ultimoAggiornamento = data;
    }
}

Date scadenzaEnasarco(const Date &pagamento) {
    // Contributions of a quarter fall due on the 20th of the second month after it.
    const int trimestre = (pagamento.month() - 1) / 3;
    int anno = pagamento.year(), mese = trimestre * 3 + 3 + 2;
    if (mese > 12) {
        mese -= 12;
        ++anno;
    }
    return giorno(anno, mese, 20);
}

} // namespace

MovPN RegistrazioneFattura(const Doc &d) { return registraFattura(d); }

// The supplier list price less the first discount: e.g. 100.00 at 10% gives 90.00.
double PrezzoAcquisto(const Articolo &a) { return R2(a.listinoFornitore * (1 - a.sconto1 / 100)); }

double PrezzoVendita(const Articolo &a) {
    // A fixed price wins over the markup; otherwise 90.00 with a 30% markup gives 117.00.
    if (a.prezzoFisso > 0) return a.prezzoFisso;
    return R2(PrezzoAcquisto(a) * (1 + a.ricarico / 100));
}

Modello CostruisciModello() {
    Modello m;
    // All four document vectors are filled before the journal is built and are not resized
    // afterwards, because the entries keep pointers into them.
    for (const Documento &d : FattureVendita()) m.vendite.push_back(fattura(d, Genere::Vendita));
    for (const Documento &d : FattureAcquisto()) m.acquisti.push_back(fattura(d, Genere::Acquisto));
    for (const Documento &d : OrdiniClienti()) m.ordiniClienti.push_back(ordine(d, Genere::OrdineCliente));
    for (const Documento &d : OrdiniFornitori()) m.ordiniFornitori.push_back(ordine(d, Genere::OrdineFornitore));

    // Journal: invoices already posted, then the other entries; in date order, on one day the invoices
    // before the collections and payments that settle them.
    struct Voce {
        MovPN mov;
        Doc *doc;
    };
    std::vector<Voce> voci;
    for (auto *docs : {&m.vendite, &m.acquisti})
        for (Doc &d : *docs)
            if (d.dati->stato == Stato::Registrata) voci.push_back({registraFattura(d), &d});
    for (const Movimento &mv : AltriMovimenti()) voci.push_back({altroMovimento(mv, m), nullptr});
    // The sort is stable, so on equal dates the invoice entries, which were added first, stay
    // ahead of the collections and payments.
    std::stable_sort(voci.begin(), voci.end(), [](const Voce &a, const Voce &b) { return a.mov.data < b.mov.data; });

    long long codice = 0;
    Date giornoCorrente;
    int numero = 0;
    for (Voce &v : voci) {
        // Registration numbers restart at 1 on each new day, while the internal code runs across
        // the whole year.
        if (v.mov.data != giornoCorrente) {
            giornoCorrente = v.mov.data;
            numero = 0;
        }
        v.mov.nRegistrazione = ++numero;
        v.mov.codiceInterno = ++codice;
        // An entry is checked for balance before it is numbered into its document or added to the
        // account totals, so an unbalanced entry stops the build.
        if (!squadratura(v.mov).Nullo())
            throw Error("Dati dimostrativi: registrazione " + std::to_string(codice) + " squadrata");
        if (v.doc) {
            v.doc->idPNota = v.mov.codiceInterno;
            v.doc->nRegistrazione = v.mov.nRegistrazione;
            v.doc->dataRegistrazione = v.mov.data;
        }
        // Entries with causale 90 also feed the opening columns of the totals.
        const bool apertura = v.mov.causale == 90;
        for (const RigaPN &r : v.mov.righe) {
            if (r.codiceIva != 0)
                aggiungiProgressivo(m, r.conto, r.da, r.imposta.value_or(0), v.mov.data, apertura);
            else
                aggiungiProgressivo(m, r.conto, r.da, r.importo.value_or(0), v.mov.data, apertura);
        }
        m.pnota.push_back(std::move(v.mov));
    }

    // Withholding-tax invoices of the agents and the accountant.
    for (const Doc &d : m.acquisti) {
        const Persona &p = Fornitore(d.persona);
        if (p.causaleRitenuta == 0) continue;
        const CausaleRitenuta &cr = CausaleRitenutaDi(p.causaleRitenuta);
        FatturaRitenuta f;
        f.fornitore = p.codice;
        f.numero = d.dati->numero;
        f.dataFattura = d.data;
        // Without a payment year, the payment and due dates are left unset; otherwise the
        // withholding falls due on the 16th of the following month, e.g. paid 5 December 2024
        // gives 16 January 2025.
        if (d.dati->annoPagamento > 0) {
            f.dataPagamento = giorno(d.dati->annoPagamento, d.dati->mesePagamento, d.dati->giornoPagamento);
            int anno = f.dataPagamento.year(), mese = f.dataPagamento.month();
            avanzaMese(anno, mese);
            f.dataScadenzaVers = giorno(anno, mese, 16);
            if (cr.enasarco == 1) f.scadenzaEnasarco = scadenzaEnasarco(f.dataPagamento);
        }
        f.compensi = d.totaleImponibile;
        f.iva = d.totaleIva;
        f.totale = d.totaleDocumento;
        f.percDaAss = cr.percImponibile;
        f.imponibileIrpef = R2(d.totaleImponibile * cr.percImponibile / 100);
        f.percRitenuta = cr.percRitenuta;
        f.ritenuta = d.ritacc;
        // The net fee subtracts only the withholding from the taxable amount, while the amount to
        // pay comes from the invoice's own net payable.
        f.compensoNetto = R2(d.totaleImponibile - d.ritacc);
        f.daPagare = d.totNettoDaPagare;
        if (cr.enasarco == 1) {
            f.percEnasarco = cr.percEnasarco;
            f.enasarco = d.enasarco;
        }
        m.fattureRitenuta.push_back(f);
    }
    return m;
}

} // namespace bpx::demo::modello
