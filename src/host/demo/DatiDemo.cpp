// The demo firm: "Demo Commerciale S.r.l.", a wholesaler of hardware, paints and plumbing in Bergamo,
// with a year of sales and purchase invoices, a few orders, agents and a professional paid with
// withholding tax. Amounts are in euro; document totals and instalments are computed from these rows.
#include "host/demo/DatiDemo.h"

#include "common/Errors.h"
#include "host/demo/DemoInstallazione.h"
#include "lookups/CodiceConto.h"

#include <type_traits>

namespace bpx::demo::dati {

// Each table here is a function-local static, built on its first call and returned by reference.
// Every caller shares one vector that lives until the program ends. These codes fill the third
// column of Conti, where no account uses CO.
const std::vector<Natura> &Nature() {
    static const std::vector<Natura> v = {
        {"PA", "Patrimoniale attività"},
        {"PP", "Patrimoniale passività"},
        {"EC", "Economico costi"},
        {"ER", "Economico ricavi"},
        {"CO", "Conti d'ordine"},
    };
    return v;
}

// The chart of a trading firm; the customers' and suppliers' sub-accounts are added from their records.
const std::vector<Conto> &Conti() {
    // Codes nest by prefix in three lengths: two-digit groups, five-digit accounts and
    // eleven-digit sub-accounts, as in "01", "01005", "01005000023". Each row carries the nature
    // of its group. The masters of customers and suppliers are the five-digit accounts under 05
    // and 14, which have no sub-accounts of their own in this list.
    static const std::vector<Conto> v = {
        {"01", "Disponibilità liquide", "PA"},
        {"01005", "Cassa e valori", "PA"},
        {"01005000023", "Cassa", "PA"},
        {"01005000024", "Valori bollati", "PA"},
        {"01010", "Banche c/c attivi", "PA"},
        {"01010000001", "Banca Popolare di Bergamo c/c", "PA"},
        {"01010000002", "Credito Bergamasco c/c", "PA"},
        {"02", "Immobilizzazioni", "PA"},
        {"02001", "Immobilizzazioni materiali", "PA"},
        {"02001000001", "Automezzi", "PA"},
        {"02001000002", "Mobili e arredi", "PA"},
        {"02001000003", "Macchine d'ufficio", "PA"},
        {"03", "Rimanenze", "PA"},
        {"03001", "Merci", "PA"},
        {"03001000001", "Rimanenze di merci", "PA"},
        {"05", "Crediti verso clienti", "PA"},
        {"05001", "Clienti Italia", "PA"},
        {"05002", "Clienti UE", "PA"},
        {"05003", "Clienti extra UE", "PA"},
        {"05010", "Effetti attivi", "PA"},
        {"05010000001", "RB in portafoglio Pop. Bergamo", "PA"},
        {"05010000002", "RB in portafoglio Cred. Berg.", "PA"},
        {"06", "Crediti tributari e diversi", "PA"},
        {"06001", "Erario", "PA"},
        {"06001000001", "IVA su acquisti", "PA"},
        {"06001000002", "Erario c/ritenute subite", "PA"},
        {"06001000003", "Erario c/acconti IRES", "PA"},
        {"10", "Patrimonio netto", "PP"},
        {"10001", "Capitale e riserve", "PP"},
        {"10001000001", "Capitale sociale", "PP"},
        {"10001000002", "Riserva legale", "PP"},
        {"10001000003", "Utili portati a nuovo", "PP"},
        {"12", "Fondi", "PP"},
        {"12001", "Trattamento di fine rapporto", "PP"},
        {"12001000001", "Fondo TFR", "PP"},
        {"14", "Debiti verso fornitori", "PP"},
        {"14001", "Fornitori Italia", "PP"},
        {"14002", "Fornitori UE", "PP"},
        {"14003", "Agenti e professionisti", "PP"},
        {"15", "Debiti tributari e diversi", "PP"},
        {"15001", "Erario", "PP"},
        {"15001000001", "IVA su vendite", "PP"},
        {"15001000002", "Erario c/ritenute da versare", "PP"},
        {"15001000003", "IVA c/liquidazione", "PP"},
        {"15005", "Enti previdenziali", "PP"},
        {"15005000001", "Enasarco c/contributi", "PP"},
        {"15005000002", "INPS c/contributi", "PP"},
        {"15010", "Debiti diversi", "PP"},
        {"15010000001", "Clienti c/anticipi", "PP"},
        {"16", "Debiti verso banche", "PP"},
        {"16001", "Banche c/anticipi", "PP"},
        {"16001000001", "Pop. Bergamo c/anticipi SBF", "PP"},
        {"20", "Costi", "EC"},
        {"20001", "Acquisti", "EC"},
        {"20001000001", "Merci c/acquisti", "EC"},
        {"20001000002", "Imballaggi e materiali consumo", "EC"},
        {"20005", "Servizi", "EC"},
        {"20005000001", "Trasporti su acquisti", "EC"},
        {"20005000002", "Spese e commissioni bancarie", "EC"},
        {"20005000003", "Provvigioni ad agenti", "EC"},
        {"20005000004", "Consulenze amministrative", "EC"},
        {"20005000005", "Energia elettrica", "EC"},
        {"20005000006", "Spese telefoniche", "EC"},
        {"20010", "Godimento beni di terzi", "EC"},
        {"20010000001", "Affitti passivi", "EC"},
        {"20015", "Oneri diversi di gestione", "EC"},
        {"20015000001", "Contributi Enasarco c/ditta", "EC"},
        {"20015000002", "Imposta di bollo", "EC"},
        {"20020", "Sconti e abbuoni", "EC"},
        {"20020000001", "Sconti e abbuoni passivi", "EC"},
        {"25", "Ricavi", "ER"},
        {"25001", "Vendite", "ER"},
        {"25001000001", "Merci c/vendite", "ER"},
        {"25001000002", "Vendite merci UE", "ER"},
        {"25005", "Prestazioni di servizi", "ER"},
        {"25005000001", "Ricavi per montaggi", "ER"},
        {"25010", "Ricavi accessori", "ER"},
        {"25010000001", "Rimborso spese di trasporto", "ER"},
        {"25010000002", "Rimborso spese d'incasso", "ER"},
        {"25010000003", "Rimborso spese di imballo", "ER"},
        {"25010000004", "Rimborso imposta di bollo", "ER"},
        {"25015", "Proventi diversi", "ER"},
        {"25015000001", "Sconti e abbuoni attivi", "ER"},
    };
    return v;
}

const std::vector<CodiceIva> &CodiciIva() {
    // Only the zero-rate rows fill the last text. The taxed rows leave it empty and use the rate
    // itself as their code, such as 22 at 22.0. Articles use codes 4, 10 and 22, and the invoices
    // to customer 9 set code 41 on their lines.
    static const std::vector<CodiceIva> v = {
        {4, 4.0, "Iva 4%", "Aliquota minima 4%", ""},
        {5, 5.0, "Iva 5%", "Aliquota ridotta 5%", ""},
        {8, 0.0, "N.I. art. 8 c.1 c", "Non imponibile art. 8 c.1 lett. c DPR 633/72", "N3.5"},
        {10, 10.0, "Iva 10%", "Aliquota ridotta 10%", ""},
        {15, 0.0, "Escl. art. 15", "Escluso art. 15 DPR 633/72", "N1"},
        {22, 22.0, "Iva 22%", "Aliquota ordinaria 22%", ""},
        {41, 0.0, "N.I. art. 41", "Non imponibile art. 41 DL 331/93", "N3.2"},
        {80, 0.0, "Esente art. 10", "Esente art. 10 DPR 633/72", "N4"},
        {83, 0.0, "F.C. art. 2", "Fuori campo IVA art. 2 DPR 633/72", "N2.2"},
    };
    return v;
}

const std::vector<TipoPagamento> &TipiPagamento() {
    // Settings are key=value lines joined by CRLF. Only type 2 sets TipoPagamentoRiba=SI, and it
    // also asks for a bank. Type 5 is the only one that asks for an IBAN. Pagamenti names these
    // types in its third column.
    static const std::vector<TipoPagamento> v = {
        {1, "Rimessa diretta", "TipoPagamentoRiba=NO"},
        {2, "Ricevuta bancaria", "TipoPagamentoRiba=SI\r\nRichiedeBancaAppoggio=SI"},
        {3, "Bonifico bancario", "TipoPagamentoRiba=NO"},
        {4, "Contrassegno", "TipoPagamentoRiba=NO"},
        {5, "Addebito diretto SDD", "TipoPagamentoRiba=NO\r\nRichiedeIBAN=SI"},
        {6, "Assegno bancario", "TipoPagamentoRiba=NO"},
    };
    return v;
}

// The type column uses codes 1 to 5 of TipiPagamento, so type 6 has no term. Every term of type 2,
// and no other, has 2.50 under bank. Term 10 alone sets a minimum (500.0), term 8 alone a discount
// (2.0), term 9 alone ncc, and term 7 alone iva1. Only terms 6 and 11 list exclusions.
const std::vector<Pagamento> &Pagamenti() {
    //  code description                        type dec day n  min  diff int  exclusions               iva1 soloIva bank  ncc sconto
    static const std::vector<Pagamento> v = {
        {1, "Rimessa diretta vista fattura", 1, 0, 0, 1, 0, 0, 0, {}, 0, 0, 0, 0, 0},
        {2, "Bonifico 30 gg d.f.", 3, 0, 0, 1, 0, 30, 0, {}, 0, 0, 0, 0, 0},
        {3, "Bonifico 60 gg f.m.", 3, 1, 0, 1, 0, 60, 0, {}, 0, 0, 0, 0, 0},
        {4, "RB 30-60-90 gg f.m.", 2, 1, 0, 3, 0, 30, 1, {}, 0, 0, 2.50, 0, 0},
        {5, "RB 60-90 gg f.m.", 2, 1, 0, 2, 0, 60, 1, {}, 0, 0, 2.50, 0, 0},
        {6, "RB 30-60 gg f.m. escl. agosto", 2, 1, 0, 2, 0, 30, 1, {{8, 1, 10}}, 0, 0, 2.50, 0, 0},
        {7, "Rimessa diretta 30-60 gg d.f.", 1, 0, 0, 2, 0, 30, 1, {}, 1, 0, 0, 0, 0},
        {8, "Contrassegno sconto 2%", 4, 0, 0, 1, 0, 0, 0, {}, 0, 0, 0, 0, 2.0},
        {9, "SDD 30 gg f.m.", 5, 1, 0, 1, 0, 30, 0, {}, 0, 0, 0, 1, 0},
        {10, "Bonifico 30-60-90 d.f. min.500", 3, 0, 0, 3, 500.0, 30, 1, {}, 0, 0, 0, 0, 0},
        {11, "RB 60 gg f.m. escl. ago./dic.", 2, 1, 0, 1, 0, 60, 0, {{8, 1, 10}, {12, 1, 10}}, 0, 0, 2.50, 0, 0},
    };
    return v;
}

// Invoice reason codes carry the customer or supplier line side and the slots the posting reads:
// type 1 gets the net goods amount, type 2 marks the VAT account, type 6 the whole amount.
const std::vector<Causale> &Causali() {
    // Each reason's inner list pairs an account with a side and a slot type. Credit note 2 mirrors
    // invoice 1 with both sides swapped, and 12 mirrors 11 the same way. Reason 4 repeats 1 with 2
    // in the fifth field. Reason 13 leaves its first slot without account, side or type, and it
    // alone has 1 in the last field. TipiDocumento points to 1, 2, 4, 11, 12, 13 and 20, the
    // exceptions to 20 and 21, and the opening entry of AltriMovimenti to 90.
    static const std::vector<Causale> v = {
        {1, "Fattura di vendita", 1, "V", 1, 1, 1, 0, "D",
         {{"25001000001", "A", 1}, {"15001000001", "A", 2}}, 0},
        {2, "Nota di credito a cliente", 1, "V", 1, 1, 1, 0, "A",
         {{"25001000001", "D", 1}, {"15001000001", "D", 2}}, 0},
        {4, "Fattura vendita sezionale 2", 1, "V", 2, 1, 1, 0, "D",
         {{"25001000001", "A", 1}, {"15001000001", "A", 2}}, 0},
        {11, "Fattura di acquisto", 2, "A", 1, 1, 0, 1, "A",
         {{"20001000001", "D", 1}, {"06001000001", "D", 2}}, 0},
        {12, "Nota di credito da fornitore", 2, "A", 1, 1, 0, 1, "D",
         {{"20001000001", "A", 1}, {"06001000001", "A", 2}}, 0},
        {13, "Fattura acquisto servizi", 2, "A", 1, 1, 0, 1, "A",
         {{"", "", 0}, {"06001000001", "D", 2}}, 1},
        {20, "Giro RB Pop. Bergamo", 3, "", 0, 0, 1, 0, "A", {{"05010000001", "D", 6}}, 0},
        {21, "Giro RB Credito Bergamasco", 3, "", 0, 0, 1, 0, "A", {{"05010000002", "D", 6}}, 0},
        {30, "Incasso da cliente", 4, "", 0, 0, 1, 0, "A", {{"01005000023", "D", 6}}, 0},
        {31, "Pagamento a fornitore", 4, "", 0, 0, 0, 1, "D", {{"01010000001", "A", 6}}, 0},
        {40, "Giroconto", 5, "", 0, 0, 0, 0, "", {}, 0},
        {50, "Versamento ritenute", 5, "", 0, 0, 0, 0, "",
         {{"15001000002", "D", 6}, {"01010000001", "A", 6}}, 0},
        {90, "Apertura conti", 9, "", 0, 0, 0, 0, "", {}, 0},
    };
    return v;
}

const std::vector<Banca> &Banche() {
    // Only banks 1 and 2 have an account, the sub-accounts "01010000001" and "01010000002" of
    // Conti, and 1 in the last field. The others leave the account and the last two texts empty
    // and have 0. Banks 1 and 2 also appear in the third field of the FTB exceptions.
    static const std::vector<Banca> v = {
        {1, "Banca Popolare di Bergamo", "Banca Popolare di Bergamo - Sede di Bergamo", "01010000001", "05428",
         "11101", "000000123456", "IT60X0542811101000000123456", 1},
        {2, "Credito Bergamasco", "Credito Bergamasco - Filiale di Seriate", "01010000002", "03336", "53490",
         "000000765432", "IT12A0333653490000000765432", 1},
        {3, "Banca dell'Adda", "Banca dell'Adda Credito Cooperativo - Filiale di Bergamo", "", "08514", "11100",
         "", "", 0},
        {4, "Intesa Sanpaolo", "Intesa Sanpaolo - Filiale di Brescia", "", "03069", "11200", "", "", 0},
        {5, "UniCredit", "UniCredit - Agenzia Milano Buenos Aires", "", "02008", "01632", "", "", 0},
        {6, "Banca Popolare di Sondrio", "Banca Popolare di Sondrio - Filiale di Lecco", "", "05696", "22900", "",
         "", 0},
    };
    return v;
}

// Customer 4 has an account but no invoice (so no journal line); customer 6 has no account.
const std::vector<Persona> &Clienti() {
    // Codes are text. Customer 6 alone has an empty field where the others have the master
    // "05001". Customer 9 has "05002" there, with "25001000002" in place of "25001000001", and its
    // invoices 8 and 25 use VAT code 41. Customer 4 appears in no invoice, only in order 801.
    static const std::vector<Persona> v = {
        {"1", "Ferramenta Rossi S.n.c. di Rossi Giovanni & C.", "Ferramenta Rossi", "Via Borgo Palazzo, 45", "24125",
         "Bergamo", "BG", "IT", "59083011607", "59083011607", "035 241122", "info@ferramentarossi.it", "05001",
         "25001000001", 4, 3, 1, 3, "", 0, ""},
        {"2", "Bar dell'Angolo di Bianchi Luca", "Bar dell'Angolo", "Corso Buenos Aires, 12", "20124", "Milano",
         "MI", "IT", "BNCLCU85E09F205B", "66131861503", "02 2047731", "", "05001", "25001000001", 1, 5, 1, 0, "", 0,
         ""},
        {"3", "Edilcasa S.r.l.", "Edilcasa", "Via Triumplina, 80", "25123", "Brescia", "BS", "IT", "09139091707",
         "09139091707", "030 2001450", "amministrazione@edilcasa.it", "05001", "25001000001", 5, 4, 2, 4, "", 0,
         ""},
        {"4", "Colorificio Verdi & C. S.a.s.", "Colorificio Verdi", "Via Nazionale, 3", "23900", "Lecco", "LC", "IT",
         "96030821308", "96030821308", "0341 362210", "", "05001", "25001000001", 6, 6, 1, 3, "", 0, ""},
        {"5", "Idraulica Lombarda S.p.A.", "Idraulica Lombarda", "Via Cremona, 22", "26900", "Lodi", "LO", "IT",
         "46281941511", "46281941511", "0371 420980", "ordini@idraulicalombarda.it", "05001", "25001000001", 2, 0,
         1, 0, "", 0, ""},
        {"6", "Gallo Mario", "Gallo Mario", "Via dei Mille, 7", "24020", "Gorle", "BG", "IT", "GLLMRA70A01A794Z", "",
         "347 1234567", "", "", "25001000001", 1, 0, 1, 0, "", 0, ""},
        {"7", "Hotel Sole S.r.l.", "Hotel Sole", "Viale Rovereto, 5", "38066", "Riva del Garda", "TN", "IT",
         "82199352210", "82199352210", "0464 552100", "info@hotelsole.tn.it", "05001", "25001000001", 7, 0, 2, 0, "",
         0, ""},
        {"8", "Condominio Le Betulle", "Cond. Le Betulle", "Via Statuto, 10", "24128", "Bergamo", "BG", "IT",
         "95012340163", "", "035 401122", "", "05001", "25001000001", 3, 0, 1, 0, "", 0, ""},
        {"9", "Müller Baustoffe GmbH", "Müller Baustoffe", "Hauptstraße, 21", "80331", "München", "EE", "DE", "",
         "DE129273398", "+49 89 5123400", "einkauf@mueller-baustoffe.de", "05002", "25001000002", 2, 0, 1, 0, "", 0,
         ""},
        {"10", "Supermercato Alpi S.r.l.", "Supermercato Alpi", "Via Valeriana, 14", "23100", "Sondrio", "SO", "IT",
         "18190931404", "18190931404", "0342 213344", "", "05001", "25001000001", 9, 6, 1, 0,
         "IT33K0569611000000001234567", 0, ""},
        {"11", "Impresa Edile F.lli Locatelli S.n.c.", "Edile Locatelli", "Via Kennedy, 8", "24030",
         "Brembate di Sopra", "BG", "IT", "78657971608", "78657971608", "035 620011", "", "05001", "25001000001", 11,
         3, 1, 3, "", 0, ""},
        {"12", "Tecnoimpianti di Ferrari Paolo", "Tecnoimpianti", "Via Milano, 101", "24047", "Treviglio", "BG", "IT",
         "FRRPLA75S30L400M", "54323191608", "0363 441900", "", "05001", "25001000001", 10, 0, 2, 0, "", 0, "1"},
    };
    return v;
}

// Supplier 108 has an account without journal lines, supplier 109 no account at all; 105, 106 and 107 are
// paid with withholding tax (105 and 107 are agents with the Enasarco contribution).
const std::vector<Persona> &Fornitori() {
    // Only suppliers 105, 106 and 107 have a non-zero second-last field, 2, 1 and 3. These are
    // codes of CausaliRitenuta, where rows 2 and 3 are the two that set a flag and 8.5. Supplier
    // 109 has the empty master field, 108 uses "14002", and the three withholding suppliers use
    // "14003".
    static const std::vector<Persona> v = {
        {"101", "Utensilerie Bresciane S.p.A.", "Utensilerie Bresc.", "Via Industriale, 30", "25016", "Ghedi", "BS",
         "IT", "48757491708", "48757491708", "030 9031200", "vendite@utensileriebresciane.it", "14001",
         "20001000001", 5, 0, 1, 0, "", 0, ""},
        {"102", "Colori Italia S.r.l.", "Colori Italia", "Via Emilia Levante, 200", "40139", "Bologna", "BO", "IT",
         "11862523708", "11862523708", "051 6230011", "", "14001", "20001000001", 3, 0, 1, 0, "", 0, ""},
        {"103", "Trasporti Veloci S.n.c.", "Trasporti Veloci", "Via dell'Industria, 4", "24046", "Osio Sotto", "BG",
         "IT", "76018951608", "76018951608", "035 808800", "", "14001", "20005000001", 2, 0, 1, 0, "", 0, ""},
        {"104", "Enel Energia S.p.A.", "Enel Energia", "Viale Regina Margherita, 125", "00198", "Roma", "RM", "IT",
         "55979711003", "55979711003", "800 900 800", "", "14001", "20005000005", 9, 0, 1, 0, "", 0, ""},
        {"105", "Ferri Paolo - Agente di commercio", "Ferri Paolo", "Via Papa Giovanni XXIII, 30", "24022",
         "Alzano Lombardo", "BG", "IT", "FRRPLA65C12A794T", "14710491607", "335 6677889", "", "14003",
         "20005000003", 2, 0, 1, 0, "", 2, ""},
        {"106", "Studio Neri Dott. Luigi - Commercialista", "Studio Neri", "Via Torquato Tasso, 8", "24121",
         "Bergamo", "BG", "IT", "NRELGU58R05A794N", "74650751600", "035 237700", "studio@studioneri.it", "14003",
         "20005000004", 2, 0, 1, 0, "", 1, ""},
        {"107", "Bonetti Carla - Agente di commercio", "Bonetti Carla", "Via Washington, 60", "20146", "Milano",
         "MI", "IT", "BNTCRL72L61F205W", "29170341506", "339 1122334", "", "14003", "20005000003", 2, 0, 1, 0, "",
         3, ""},
        {"108", "Werkzeug Schmidt GmbH", "Werkzeug Schmidt", "Industriestraße, 7", "70565", "Stuttgart", "EE", "DE",
         "", "DE811234567", "+49 711 780010", "", "14002", "20001000001", 2, 0, 1, 0, "", 0, ""},
        {"109", "Cartoleria Moderna di Sala Anna", "Cartoleria Moderna", "Via XX Settembre, 18", "24122", "Bergamo",
         "BG", "IT", "SLANNA80B54A794V", "23667121604", "035 219988", "", "", "20001000002", 1, 0, 1, 0, "", 0, ""},
        {"110", "Immobiliare Orobica S.r.l.", "Immobiliare Orobica", "Via Paleocapa, 1", "24122", "Bergamo", "BG",
         "IT", "76842681603", "76842681603", "035 224455", "", "14001", "20010000001", 1, 0, 1, 0, "", 0, ""},
    };
    return v;
}

const std::vector<DatiFiscali> &DatiFiscaliFornitori() {
    // One row for each of the three withholding suppliers, 105 to 107, and for no other.
    static const std::vector<DatiFiscali> v = {
        {"105", 1965, 3, 12, "Bergamo", "BG", "Via Papa Giovanni XXIII, 30", "24022", "Alzano Lombardo", "BG"},
        {"106", 1958, 10, 5, "Bergamo", "BG", "Via Torquato Tasso, 8", "24121", "Bergamo", "BG"},
        {"107", 1972, 7, 21, "Milano", "MI", "Via Washington, 60", "20146", "Milano", "MI"},
    };
    return v;
}

const std::vector<CausaleRitenuta> &CausaliRitenuta() {
    // Codes 1 to 4; suppliers use 1, 2 and 3. Rows 1 and 4 share their text code and the pair 20.0
    // and 100.0. Rows 2 and 3 share theirs with 23.0 and 50.0, and only these two set the flag
    // with 8.5.
    static const std::vector<CausaleRitenuta> v = {
        {1, "Lavoro autonomo professionisti", "1040", 20.0, 100.0, 0, 0.0},
        {2, "Provvigioni agenti monomandatari", "1038", 23.0, 50.0, 1, 8.5},
        {3, "Provvigioni agenti plurimandatari", "1038", 23.0, 50.0, 1, 8.5},
        {4, "Prestazioni occasionali", "1040", 20.0, 100.0, 0, 0.0},
    };
    return v;
}

// Every category here has a row in Classificazioni, every VAT code is in CodiciIva, and every
// supplier code is in Fornitori. The fixed sale price is the optional last field; rows without it
// take the member's default. Rows of kind S have no list price, discount or mark-up, and among
// them only MONT-H and TRASP set a fixed price. LIB-FAI is the one goods row with a fixed price,
// equal to its list price, and with mark-up 0.
const std::vector<Articolo> &Articoli() {
    // code, kind, description, category, brand, unit, VAT, supplier, list price, discount, mark-up, weight,
    // location, creation month/day, fixed sale price
    static const std::vector<Articolo> v = {
        {"TR-0150", "F", "Trapano avvitatore 18V con due batterie", "UTENSILI", "Bosch", "PZ", 22, "101", 180.00, 35,
         45, 1.8, "A-01-02", 3, 14},
        {"SM-0115", "F", "Smerigliatrice angolare 115 mm 850W", "UTENSILI", "Makita", "PZ", 22, "101", 95.00, 35, 45,
         2.1, "A-01-03", 3, 14},
        {"CH-SET24", "F", "Set chiavi combinate 24 pezzi", "UTENSILI", "Beta", "CF", 22, "101", 60.00, 30, 50, 3.2,
         "A-02-01", 4, 2},
        {"CAC-PH2", "F", "Cacciavite a croce PH2 x 100 mm", "UTENSILI", "Beta", "PZ", 22, "101", 6.50, 30, 60, 0.1,
         "A-02-04", 4, 2},
        {"PI-BL10", "F", "Idropittura lavabile bianca 10 l", "COLORI", "Sikkens", "PZ", 22, "102", 48.00, 40, 50,
         14.0, "B-01-01", 5, 20},
        {"SM-ANT25", "F", "Smalto antiruggine grigio 2,5 l", "COLORI", "Sikkens", "PZ", 22, "102", 32.00, 40, 50,
         3.0, "B-01-04", 5, 20},
        {"PEN-70", "F", "Pennello piatto setola 70 mm", "COLORI", "Cinghiale", "PZ", 22, "102", 5.20, 40, 80, 0.1,
         "B-02-02", 5, 20},
        {"RUB-38", "F", "Rubinetto a sfera 3/8\" in ottone", "IDRAULICA", "Giacomini", "PZ", 22, "101", 9.80, 35, 60,
         0.25, "C-01-01", 6, 7},
        {"TUB-M20", "F", "Tubo multistrato 20 mm, rotolo da 100 m", "IDRAULICA", "Valsir", "RT", 22, "101", 210.00,
         40, 35, 12.0, "C-03-01", 6, 7},
        {"VIT-640", "F", "Viti autofilettanti 6x40, confezione da 500", "FERRAMENTA", "Fischer", "CF", 22, "101",
         18.00, 30, 70, 2.5, "D-01-01", 9, 11},
        {"TAS-08", "F", "Tasselli in nylon 8 mm, confezione da 100", "FERRAMENTA", "Fischer", "CF", 22, "101", 7.50,
         30, 70, 0.3, "D-01-02", 9, 11},
        {"SIL-TR", "F", "Silicone sigillante trasparente 280 ml", "FERRAMENTA", "Saratoga", "PZ", 22, "101", 4.90,
         30, 70, 0.35, "D-02-01", 9, 11},
        {"SGR-400", "F", "Sgrassatore spray per l'officina 400 ml", "FERRAMENTA", "Svitol", "PZ", 22, "101", 6.20,
         30, 70, 0.45, "D-02-03", 9, 11},
        {"GUA-NIT", "F", "Guanti da lavoro in nitrile, paio", "ANTINFORTUNISTICA", "Ansell", "PA", 22, "101", 3.10,
         30, 90, 0.05, "E-01-01", 10, 3},
        {"SCA-05", "F", "Scala in alluminio 5 gradini", "ATTREZZATURE", "Facal", "PZ", 22, "101", 85.00, 35, 45, 6.5,
         "E-02-01", 10, 3},
        {"LIB-FAI", "F", "Manuale pratico del fai da te", "EDITORIA", "Hoepli", "PZ", 4, "101", 24.90, 25, 0, 0.6,
         "F-02-01", 11, 15, 24.90},
        {"SEM-ORT", "F", "Sementi per orto, busta assortita", "GIARDINAGGIO", "Franchi", "PZ", 10, "101", 2.40, 30,
         100, 0.02, "F-01-01", 11, 15},
        // Written on two lines, with an apostrophe, and with no creation date.
        {"LAM-LED", "F", "Lampada LED da cantiere 50W\r\nricaricabile, con l'alimentatore", "ATTREZZATURE", "Beghelli",
         "PZ", 22, "101", 39.00, 35, 50, 1.2, "E-02-03", 0, 0},
        {"CART-A4", "C", "Carta per fotocopie A4, risma da 500 fogli", "CANCELLERIA", "Navigator", "RS", 22, "109",
         4.50, 0, 0, 2.5, "", 11, 20},
        {"MONT-H", "S", "Manodopera per montaggio e installazione", "SERVIZI", "", "H", 22, "", 0, 0, 0, 0, "", 12, 1,
         35.00},
        {"TRASP", "S", "Trasporto e consegna", "SERVIZI", "", "NR", 22, "103", 0, 0, 0, 0, "", 12, 1, 40.00},
        {"PROVV", "S", "Provvigioni su vendite", "SERVIZI", "", "NR", 22, "", 0, 0, 0, 0, "", 12, 1},
        {"CONSUL", "S", "Consulenza fiscale e tenuta contabilità", "SERVIZI", "", "NR", 22, "106", 0, 0, 0, 0, "", 12,
         1},
        {"ENERGIA", "S", "Fornitura di energia elettrica", "SERVIZI", "", "NR", 22, "104", 0, 0, 0, 0, "", 12, 1},
        {"AFFITTO", "S", "Canone di locazione del magazzino", "SERVIZI", "", "NR", 22, "110", 0, 0, 0, 0, "", 12, 1},
    };
    return v;
}

// Sales invoices of series FT1 (invoices, credit notes and a deferred invoice numbered in one sequence) and
// of series FT2 (invoices with goods movement). January is already posted; December has no schedule yet.
const std::vector<Documento> &FattureVendita() {
    using S = Stato;
    // Built by an immediately invoked lambda so rows can be changed after construction, since
    // conScadenze and scaricato are set outside the initializer. The rows with S::Registrata are
    // exactly the January rows the comment names.
    static const std::vector<Documento> v = [] {
        std::vector<Documento> d;
        auto add = [&](Documento x) { d.push_back(std::move(x)); };
        // Items name an article and a quantity. The extra item fields below either set an account,
        // as MONT-H gets "25005000001", the SERVIZI sales account of Classificazioni, or set VAT
        // code 41.
        add({"1", "FT1", "FTV", 1, 8, "1", "1", 4, {{"TR-0150", 2}, {"CH-SET24", 3}, {"VIT-640", 5}}, 0, 0, 0, 0, 0,
             S::Registrata});
        add({"2", "FT1", "FTV", 1, 12, "2", "2", 1, {{"SIL-TR", 12}, {"GUA-NIT", 20}, {"SGR-400", 6}}, 0, 0, 0, 0, 0,
             S::Registrata});
        add({"3", "FT1", "FTV", 1, 19, "3", "3", 5, {{"PI-BL10", 20}, {"SM-ANT25", 10}, {"PEN-70", 15}}, 25.00, 0, 0,
             0, 0, S::Registrata});
        add({"4", "FT1", "FTV", 1, 26, "4", "5", 2, {{"RUB-38", 30}, {"TUB-M20", 2}}, 0, 0, 0, 0, 0, S::Registrata});
        add({"5", "FT1", "FTV", 2, 7, "5", "1", 4, {{"SM-0115", 2}, {"CAC-PH2", 10}, {"TAS-08", 4}}});
        add({"6", "FT1", "FTV", 2, 15, "6", "7", 7,
             {{"SCA-05", 2}, {"PI-BL10", 6}, {"MONT-H", 6, 0, 0, "25005000001"}}});
        add({"7", "FT1", "FTV", 2, 28, "7", "8", 3, {{"MONT-H", 10, 0, 0, "25005000001"}, {"RUB-38", 4}}, 0, 0, 0,
             4.0});
        // Invoices 8 and 25 both go to customer 9, put VAT code 41 on every line and end with the
        // same 2.00.
        add({"8", "FT1", "FTV", 3, 11, "8", "9", 2, {{"TR-0150", 10, 0, 0, nullptr, 41}, {"SM-0115", 5, 0, 0, nullptr, 41}},
             0, 0, 0, 0, 2.00});
        add({"9", "FT1", "FTV", 3, 20, "9", "6", 1, {{"SCA-05", 1}, {"LIB-FAI", 1}, {"SEM-ORT", 5}}});
        // Credit notes 10 and 22 use type NCV but take their numbers in FT1's single sequence,
        // between the invoices.
        add({"10", "FT1", "NCV", 4, 5, "10", "1", 1, {{"SM-0115", 1}}});
        add({"11", "FT1", "FTV", 4, 18, "11", "10", 9, {{"GUA-NIT", 50}, {"SGR-400", 24}, {"SIL-TR", 24}}, 0, 0, 5.0});
        add({"12", "FT1", "FTV", 5, 6, "12", "11", 11, {{"TUB-M20", 5}, {"RUB-38", 20}, {"VIT-640", 10}}, 0, 15.00});
        add({"13", "FT1", "FTV", 5, 22, "13", "3", 5, {{"PI-BL10", 40}, {"PEN-70", 30}}});
        add({"14", "FT1", "FTV", 6, 10, "14", "11", 11, {{"TR-0150", 3}, {"SCA-05", 2}}});
        add({"15", "FT1", "FTV", 6, 27, "15", "1", 4, {{"CH-SET24", 4}, {"CAC-PH2", 20}}});
        add({"16", "FT1", "FTV", 7, 15, "16", "12", 10, {{"TR-0150", 5}, {"CH-SET24", 5}}});
        // The TD24 deferred invoice still takes number 17 in the FT1 sequence.
        add({"17", "FT1", "TD24", 7, 30, "17", "7", 7, {{"PI-BL10", 10}, {"SM-ANT25", 6}}});
        add({"18", "FT1", "FTV", 9, 12, "18", "5", 2, {{"TUB-M20", 3}, {"RUB-38", 10}}});
        add({"19", "FT1", "FTV", 10, 3, "19", "2", 1, {{"SGR-400", 10}, {"GUA-NIT", 10}}});
        add({"20", "FT1", "FTV", 10, 24, "20", "10", 9, {{"SIL-TR", 48}, {"VIT-640", 6}}});
        add({"21", "FT1", "FTV", 11, 14, "21", "1", 4, {{"TR-0150", 3}, {"SM-0115", 3}, {"TAS-08", 10}}});
        add({"22", "FT1", "NCV", 11, 28, "22", "3", 1, {{"PI-BL10", 4}}});
        // Rows that need a flag are built in x first. Each later x = {...} replaces every member,
        // so conScadenze is set again for each row rather than carried over.
        Documento x{"23", "FT1", "FTV", 12, 10, "23", "12", 10, {{"SCA-05", 4}, {"SEM-ORT", 20}}};
        x.conScadenze = false;
        add(x);
        x = {"24", "FT1", "FTV", 12, 18, "24", "1", 4, {{"CH-SET24", 6}, {"PEN-70", 10}}};
        x.conScadenze = false;
        add(x);
        x = {"25", "FT1", "FTV", 12, 20, "25", "9", 2, {{"SCA-05", 6, 0, 0, nullptr, 41}}, 0, 0, 0, 0, 2.00};
        x.conScadenze = false;
        add(x);
        // FT2 rows number their own sequence, 1/B to 4/B, and use type FTB, whose bills reason
        // comes from EccezioniEffetti.
        add({"26", "FT2", "FTB", 3, 15, "1/B", "5", 2, {{"TUB-M20", 1}, {"RUB-38", 6}}, 20.00});
        add({"27", "FT2", "FTB", 6, 14, "2/B", "11", 11, {{"VIT-640", 20}, {"TAS-08", 20}}});
        add({"28", "FT2", "FTB", 9, 19, "3/B", "7", 7, {{"SCA-05", 1}, {"PI-BL10", 4}}});
        // Invoice 29, the one FT2 row of month 12, is the only document with scaricato false.
        x = {"29", "FT2", "FTB", 12, 16, "4/B", "12", 10, {{"TR-0150", 2}}};
        x.scaricato = false;
        add(x);
        return d;
    }();
    return v;
}

// Purchase invoices with their protocol numbers and registration dates; the agents' and the accountant's
// invoices carry withholding tax and have a payment date.
const std::vector<Documento> &FattureAcquisto() {
    static const std::vector<Documento> v = [] {
        std::vector<Documento> d;
        // Completes each purchase with its protocol and its registration month and day. The
        // payment year, month and day are optional, 0 when absent. The state defaults to
        // DaRegistrare and the schedule flag to true.
        auto add = [&](Documento x, const char *prot, int mr, int gr, int ap = 0, int mp = 0, int gp = 0,
                       Stato s = Stato::DaRegistrare, bool scadenze = true) {
            x.protocollo = prot;
            x.meseRegistrazione = mr;
            x.giornoRegistrazione = gr;
            x.annoPagamento = ap;
            x.mesePagamento = mp;
            x.giornoPagamento = gp;
            x.stato = s;
            x.conScadenze = scadenze;
            d.push_back(std::move(x));
        };
        // Payment years come from kAnnoDemo. Invoice 517 alone pays in the following year, is left
        // to post and has no schedule.
        const int anno = kAnnoDemo;
        // Protocols run from "1" to "17" in key order. Only 501 to 503, the January documents, are
        // posted.
        add({"501", "FTCAR", "FTA", 1, 5, "2024/0012", "101", 5, {{"TR-0150", 10}, {"SM-0115", 10}, {"CH-SET24", 10}}},
            "1", 1, 10, 0, 0, 0, Stato::Registrata);
        // A TRASP line with its own price and account: 4 units at 55.00 on "20005000001", the same
        // account as in supplier 103's record.
        add({"502", "FTCAR", "FTA", 1, 9, "A/33", "103", 2, {{"TRASP", 4, 55.00, 0, "20005000001"}}}, "2", 1, 12, 0, 0,
            0, Stato::Registrata);
        // Withholding invoices use type FTP and a single service line carrying its amount, here
        // CONSUL at 850.00.
        add({"503", "FTCAR", "FTP", 1, 31, "12/2024", "106", 2, {{"CONSUL", 1, 850.00}}}, "3", 2, 5, anno, 2, 20,
            Stato::Registrata);
        add({"504", "FTCAR", "FTA", 2, 12, "FT-0451", "102", 3, {{"PI-BL10", 40}, {"SM-ANT25", 30}, {"PEN-70", 50}},
             30.00},
            "4", 2, 15);
        add({"505", "FTCAR", "FTA", 3, 4, "2024/0101", "101", 5, {{"RUB-38", 100}, {"TUB-M20", 6}, {"VIT-640", 30}}},
            "5", 3, 6);
        add({"506", "FTCAR", "FTP", 3, 31, "1/2024", "105", 2, {{"PROVV", 1, 2400.00}}}, "6", 4, 5, anno, 4, 30);
        add({"507", "FTCAR", "FTA", 4, 15, "E-1234567", "104", 9, {{"ENERGIA", 1, 412.50, 0, "20005000005"}}}, "7", 4,
            18);
        add({"508", "FTCAR", "FTA", 4, 30, "24/04", "110", 1, {{"AFFITTO", 1, 1500.00, 0, "20010000001"}}}, "8", 5, 2);
        // Row 509 is the only supplier credit note, type NCA, from supplier 102.
        add({"509", "FTCAR", "NCA", 5, 20, "NC-7", "102", 1, {{"PI-BL10", 5}}}, "9", 5, 22);
        add({"510", "FTCAR", "FTP", 6, 30, "2/2024", "105", 2, {{"PROVV", 1, 3150.00}}}, "10", 7, 3, anno, 7, 31);
        add({"511", "FTCAR", "FTP", 6, 30, "7", "107", 2, {{"PROVV", 1, 1280.00}}}, "11", 7, 3, anno, 7, 31);
        add({"512", "FTCAR", "FTA", 7, 15, "88", "109", 1, {{"CART-A4", 40}}}, "12", 7, 17);
        add({"513", "FTCAR", "FTP", 7, 31, "58/2024", "106", 2, {{"CONSUL", 1, 850.00}}}, "13", 8, 5);
        add({"514", "FTCAR", "FTP", 9, 30, "3/2024", "105", 2, {{"PROVV", 1, 2780.00}}}, "14", 10, 3, anno, 10, 31);
        add({"515", "FTCAR", "FTA", 10, 14, "2024/0412", "101", 5, {{"TR-0150", 10}, {"SCA-05", 8}}}, "15", 10, 16);
        add({"516", "FTCAR", "FTA", 11, 15, "A/298", "103", 2, {{"TRASP", 6, 55.00, 0, "20005000001"}}}, "16", 11, 18);
        add({"517", "FTCAR", "FTP", 12, 31, "4/2024", "105", 2, {{"PROVV", 1, 3420.00}}}, "17", 12, 31, anno + 1, 1,
            15, Stato::DaRegistrare, false);
        return d;
    }();
    return v;
}

// Order 802 is built apart so its schedule flag can be cleared.
const std::vector<Documento> &OrdiniClienti() {
    static const std::vector<Documento> v = [] {
        std::vector<Documento> d;
        d.push_back({"801", "ORDC", "OC", 12, 10, "1", "4", 6, {{"PI-BL10", 30}, {"SM-ANT25", 20}}, 30.00});
        Documento x{"802", "ORDC", "OC", 12, 17, "2", "12", 10, {{"TR-0150", 4}}};
        x.conScadenze = false;
        d.push_back(x);
        return d;
    }();
    return v;
}

const std::vector<Documento> &OrdiniFornitori() {
    // A single supplier order, for supplier 101.
    static const std::vector<Documento> v = {
        {"901", "ORDF", "OF", 11, 20, "1", "101", 5, {{"TR-0150", 15}, {"SM-0115", 10}}},
    };
    return v;
}

const std::vector<Linea> &Linee() {
    // The first code is the line field of the Documento rows, and the last is the type those rows
    // use. FT2 alone has "1" in the fourth field.
    static const std::vector<Linea> v = {
        {"FT1", "Fatture di vendita", "FT", "0", "FTV"},
        {"FT2", "Fatture accompagnatorie", "FT", "1", "FTB"},
        {"FTCAR", "Fatture di acquisto", "FCAR", "0", "FTA"},
        {"ORDC", "Ordini clienti", "ORDC", "0", "OC"},
        {"ORDF", "Ordini fornitori", "ORDF", "0", "OF"},
    };
    return v;
}

// The reason column points into Causali: FTV and TD24 to 1, NCV to 2, FTB to 4, and the purchase
// types to 11, 13 and 12. Only FTV and TD24 name bills reason 20. Each credit note swaps every
// side of its invoice type, purchase types leave the Art. 15 B pair empty, and every account named
// exists in Conti.
const std::vector<TipoDocumento> &TipiDocumento() {
    // key, description, reason, kind, bills reason, person; then account and side of bank charges,
    // transport, packing, Art. 15 A and B, withholding and discount
    static const std::vector<TipoDocumento> v = {
        {"FTV", "Fattura di vendita", 1, "F", 20, "C", "25010000002", "A", "25010000001", "A", "25010000003", "A",
         "25010000004", "A", "15010000001", "D", "06001000002", "D", "20020000001", "D"},
        {"TD24", "Fattura differita", 1, "TD24", 20, "C", "25010000002", "A", "25010000001", "A", "25010000003", "A",
         "25010000004", "A", "15010000001", "D", "06001000002", "D", "20020000001", "D"},
        {"NCV", "Nota di credito a cliente", 2, "N", 0, "C", "25010000002", "D", "25010000001", "D", "25010000003",
         "D", "25010000004", "D", "15010000001", "A", "06001000002", "A", "20020000001", "A"},
        // The bills of this series find their transfer reason through the exceptions, by own bank.
        {"FTB", "Fattura accompagnatoria", 4, "F", 0, "C", "25010000002", "A", "25010000001", "A", "25010000003",
         "A", "25010000004", "A", "15010000001", "D", "06001000002", "D", "20020000001", "D"},
        {"FTA", "Fattura di acquisto", 11, "F", 0, "F", "20005000002", "D", "20005000001", "D", "20001000002", "D",
         "20015000002", "D", "", "", "15001000002", "A", "25015000001", "A"},
        {"FTP", "Fattura professionisti e agenti", 13, "F", 0, "F", "20005000002", "D", "20005000001", "D",
         "20001000002", "D", "20015000002", "D", "", "", "15001000002", "A", "25015000001", "A"},
        {"NCA", "Nota di credito da fornitore", 12, "N", 0, "F", "20005000002", "A", "20005000001", "A",
         "20001000002", "A", "20015000002", "A", "", "", "15001000002", "D", "25015000001", "D"},
        {"OC", "Ordine cliente", 0, "F", 0, "C", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        {"OF", "Ordine fornitore", 0, "F", 0, "F", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    };
    return v;
}

const std::vector<EccezioneEffetti> &EccezioniEffetti() {
    // Three exceptions for type FTB that differ in the third field: 1 and 0 give reason 20, and 2
    // gives 21. These are the two Giro RB reasons of Causali.
    static const std::vector<EccezioneEffetti> v = {
        {"FTB", 2, 1, 20},
        {"FTB", 2, 2, 21},
        {"FTB", 2, 0, 20},
    };
    return v;
}

const std::vector<ValoreTabX> &ValoriTabX() {
    // The third field is empty for values of the whole company and otherwise holds a user code
    // from Utenti. The two users' FTP sets are alike, except that TIPOACCESSOFTP is 1 for user 1
    // and 0 for user 2, and only user 1 has FTPPASSIVO.
    static const std::vector<ValoreTabX> v = {
        {"ModoContabScad", "0", ""},
        {"ClassificazioneControPartita", "CLASSIFICAZIONE1", ""},
        {"AbilitaContropartitaSuClassificazione", "0", ""},
        {"CriterioCodIVASpese", "0", ""},
        {"IDAperturaCorrente", "1", ""},
        {"Decimali", "2", ""},
        {"DecimaliImportiTot", "2", ""},
        {"ModelloPersonalizzazioni", "BASE", ""},
        {"SommaOrdF", "0", ""},
        {"SottraiOrdC", "0", ""},
        {"ContFtTipoContabilizzazione", "0", "1"},
        {"ContFtEscludiControlloTotaleRate", "0", "1"},
        // The web site of the demo: the loopback servers of scripts/server-web ("server-web demo DIR").
        // User 1 publishes through client 1 (passive), user 2 through client 0.
        {"USERFTP", "demo", "1"},
        {"PWDFTP", "demo-ftp", "1"},
        {"HOSTFTP", "127.0.0.1", "1"},
        {"DIRFTP", "catalogo", "1"},
        {"TIPOACCESSOFTP", "1", "1"},
        {"FTPPASSIVO", "1", "1"},
        {"SCRIPTPHP", "catalogo/carica.php?file=ANAMAG.CSV", "1"},
        {"PORTAFTP", "2121", "1"},
        {"PORTAHTTP", "8080", "1"},
        {"USERFTP", "demo", "2"},
        {"PWDFTP", "demo-ftp", "2"},
        {"HOSTFTP", "127.0.0.1", "2"},
        {"DIRFTP", "catalogo", "2"},
        {"TIPOACCESSOFTP", "0", "2"},
        {"SCRIPTPHP", "catalogo/carica.php?file=ANAMAG.CSV", "2"},
        {"PORTAFTP", "2121", "2"},
        {"PORTAHTTP", "8080", "2"},
    };
    return v;
}

const std::vector<Classificazione> &Classificazioni() {
    // One row per article category, and both accounts of each row exist in Conti. CANCELLERIA
    // differs from the goods categories only in its second account, and SERVIZI in both.
    static const std::vector<Classificazione> v = {
        {"UTENSILI", "25001000001", "20001000001"},
        {"COLORI", "25001000001", "20001000001"},
        {"IDRAULICA", "25001000001", "20001000001"},
        {"FERRAMENTA", "25001000001", "20001000001"},
        {"ANTINFORTUNISTICA", "25001000001", "20001000001"},
        {"ATTREZZATURE", "25001000001", "20001000001"},
        {"EDITORIA", "25001000001", "20001000001"},
        {"GIARDINAGGIO", "25001000001", "20001000001"},
        {"CANCELLERIA", "25001000001", "20001000002"},
        {"SERVIZI", "25005000001", "20005000004"},
    };
    return v;
}

const std::vector<Utente> &Utenti() {
    // Codes 1 and 2, the user codes that ValoriTabX uses.
    static const std::vector<Utente> v = {
        {1, "demo", "Temp"},
        {2, "mario", "Temp2"},
    };
    return v;
}

// Journal entries besides the posted invoices: the opening balances, a cash collection and a payment.
const std::vector<Movimento> &AltriMovimenti() {
    // The opening entry, with reason 90, balances: the "D" amounts and the "A" amounts each add up
    // to 94500.00. The other two entries use reasons 30 and 31. One names "2" twice, the code
    // shared by sales invoice 2 and its customer; the other names supplier 103 and "502", the key
    // of that supplier's purchase invoice.
    static const std::vector<Movimento> v = {
        {1, 1, 90, "", "", "",
         {{"01005000023", "D", 1500.00},
          {"01010000001", "D", 25000.00},
          {"01010000002", "D", 8000.00},
          {"03001000001", "D", 42000.00},
          {"02001000001", "D", 18000.00},
          {"10001000001", "A", 50000.00},
          {"10001000002", "A", 10000.00},
          {"10001000003", "A", 24500.00},
          {"12001000001", "A", 10000.00}}},
        {1, 12, 30, "2", "", "2", {{"", "A", 0}, {"01005000023", "D", 0}}},
        {2, 9, 31, "", "103", "502", {{"", "D", 0}, {"01010000001", "A", 0}}},
    };
    return v;
}

const Ditta &DatiDitta() {
    // The two lists of five open with the master accounts that Conti defines under groups 05 and
    // 14.
    static const Ditta d = {"Demo Commerciale S.r.l.",
                            "Ingrosso ferramenta, colori e idraulica",
                            "Via Roma, 1",
                            "24121",
                            "Bergamo",
                            "BG",
                            "52601811608",
                            "52601811608",
                            "035 123456",
                            "amministrazione@democommerciale.it",
                            {"05001", "05002", "05003", "05009", ""},
                            {"14001", "14002", "14003", "14009", ""},
                            "15"};
    return d;
}

namespace {

// Searches the table in order, and the first row whose key equals chiave wins, so a later
// duplicate is never returned. No match throws Error. if constexpr uses to_string for a numeric
// key and a string copy otherwise, giving for example "Dati dimostrativi: pagamento 12
// sconosciuto". The reference returned points into a static table and stays valid.
template <class T, class K, class F>
const T &trova(const std::vector<T> &v, const K &chiave, F campo, const char *cosa) {
    for (const auto &x : v)
        if (campo(x) == chiave) return x;
    if constexpr (std::is_arithmetic_v<K>)
        throw Error(std::string("Dati dimostrativi: ") + cosa + " " + std::to_string(chiave) + " sconosciuto");
    else
        throw Error(std::string("Dati dimostrativi: ") + cosa + " " + std::string(chiave) + " sconosciuto");
}

} // namespace

// Codes compare as text, so "01" does not find customer 1.
const Persona &Cliente(const std::string &codice) {
    return trova(Clienti(), codice, [](const Persona &p) { return std::string(p.codice); }, "cliente");
}
const Persona &Fornitore(const std::string &codice) {
    return trova(Fornitori(), codice, [](const Persona &p) { return std::string(p.codice); }, "fornitore");
}
const Articolo &ArticoloDi(const std::string &codice) {
    return trova(Articoli(), codice, [](const Articolo &a) { return std::string(a.codice); }, "articolo");
}
// PagamentoDi(4) returns the row described as RB 30-60-90; 12 has no row and throws.
const Pagamento &PagamentoDi(int codice) {
    return trova(Pagamenti(), codice, [](const Pagamento &p) { return p.codice; }, "pagamento");
}
const Causale &CausaleDi(int codice) {
    return trova(Causali(), codice, [](const Causale &c) { return c.codice; }, "causale");
}
const CodiceIva &CodiceIvaDi(int codice) {
    return trova(CodiciIva(), codice, [](const CodiceIva &c) { return c.codice; }, "codice IVA");
}
const Banca &BancaDi(int codice) {
    return trova(Banche(), codice, [](const Banca &b) { return b.codice; }, "banca");
}
// An unknown key throws with "tipo documento" in the message; "FTB" returns the row whose reason
// column is 4.
const TipoDocumento &TipoDocumentoDi(const std::string &codice) {
    return trova(TipiDocumento(), codice, [](const TipoDocumento &t) { return std::string(t.codice); },
                 "tipo documento");
}
// Called with a supplier's second-last field: 105 gives 2, 106 gives 1 and 107 gives 3.
const CausaleRitenuta &CausaleRitenutaDi(int codice) {
    return trova(CausaliRitenuta(), codice, [](const CausaleRitenuta &c) { return c.codice; }, "causale ritenuta");
}

// A person with an empty master, such as customer 6 or supplier 109, gets an empty string. Any
// other gets its master followed by its code, filled to LarghezzaSottoconto by RiempiSegmento.
std::string ContoPersona(const Persona &p) {
    if (std::string(p.mastro).empty()) return {};
    // The party's own sub-account under its account, filled as the chart fills a typed segment.
    return std::string(p.mastro) + RiempiSegmento(p.codice, LarghezzaSottoconto);
}

} // namespace bpx::demo::dati
