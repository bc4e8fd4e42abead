// The posting engine as the books read it: invoices in, journal lines out. Every entry a case posts is
// checked for balance with DeterminaSquadratura, or found unbalanced where the case means it.
#include "PostingFixture.h"

#include "common/Errors.h"

#include <filesystem>

namespace bpx::test {
namespace {

using Linee = std::vector<std::string>;

// Adds nothing to PostingTest, so every case below runs on the fixture's setup and helpers
// unchanged.
class ContabilizzaFatturaTest : public PostingTest {};

// ---------------------------------------------------------------------------------------------------------
// Invoice entries.

TEST_F(ContabilizzaFatturaTest, FatturaDiVenditaConLeRigheDellaCausale) {
    // Built with the data module alone, so the engine runs on its default settings. In the
    // parameterised cases it is instead given LeggiImpostazioniDitta(lavoroDir) or a hand-filled
    // ImpostazioniContabilizzazione.
    TContabilizzaFattura motore(*dataModule);
    // The journal is empty, so the first header gets internal code 1. The 1220 total is the 1000
    // taxable amount plus 22 % VAT of 220, which GeneraMovimentoIva posts next.
    const long long codice = motore.InserisciFattura(Vendita("45/B", Giorno(12, 3), 1220, 1000, 1000));
    ASSERT_EQ(codice, 1);
    // Reason code 1, rate 22, taxable 1000 and tax 220 make the VAT line. It is posted after the
    // header and goods lines, so it comes last in RigheDi.
    motore.GeneraMovimentoIva(1, 22, codice, 1000, 220);

    // Each line reads section, account and amount. The customer is debited the total, goods are
    // credited the taxable amount, and the VAT line carries the rate, the taxable amount and the
    // tax.
    EXPECT_EQ(RigheDi(codice), (Linee{"D 05001000001 1.220,00",
                                      "A 25001000001 1.000,00",
                                      "A 15001000001 IVA 22 1.000,00 220,00"}));
    // Nullo() on the result of DeterminaSquadratura means the entry balances: 1220 debit against
    // 1000 + 220 credit.
    EXPECT_TRUE(motore.DeterminaSquadratura(codice).Nullo());

    const TestataPNota h = Testata(codice);
    EXPECT_EQ(h.dataRegistrazione, Giorno(12, 3));
    EXPECT_EQ(h.dataDocumento, Giorno(12, 3));
    EXPECT_EQ(h.nRegistrazione, 1);
    EXPECT_EQ(h.causale, 1);
    EXPECT_EQ(h.nDocumento, "45/B");
    EXPECT_EQ(h.tipoRegistroIva, "V");
    EXPECT_EQ(h.nRegistroIva, 1);
    // No explicit protocol is given for the sale. The register number 45 comes from the leading
    // digits of "45/B", as ConvertiNDocumentoInNProtocollo does for "123/A" further down.
    EXPECT_EQ(h.nProtocollo, 45);
    EXPECT_EQ(h.codiceCliente, "1");
    EXPECT_EQ(h.codiceFornitore, "");
    EXPECT_EQ(h.importo, 1220);
    EXPECT_EQ(h.imponibile, 1000);
}

// The purchase has two dates: the document is dated 28/02 and registered on 04/03. The header must
// keep them apart.
TEST_F(ContabilizzaFatturaTest, FatturaDiAcquistoRegistrataNelGiornoDiRegistrazione) {
    TContabilizzaFattura motore(*dataModule);
    // Acquisto takes the registration date as Italian text, the same form that TestProtocollo and
    // the refusal cases pass as strings.
    const long long codice =
        motore.InserisciFattura(Acquisto("A-77", Giorno(28, 2), "17", Giorno(4, 3).toItalian(), 610, 500));
    ASSERT_EQ(codice, 1);
    motore.GeneraMovimentoIva(11, 22, codice, 500, 110);

    // The sections are mirrored from the sale. The supplier is credited 610, while cost and VAT
    // are debited 500 + 110.
    EXPECT_EQ(RigheDi(codice), (Linee{"A 14001000101 610,00",
                                      "D 20001000001 500,00",
                                      "D 06001000001 IVA 22 500,00 110,00"}));
    EXPECT_TRUE(motore.DeterminaSquadratura(codice).Nullo());
    const TestataPNota h = Testata(codice);
    // The header's registration date comes from the text argument, while the document date stays
    // 28/02.
    EXPECT_EQ(h.dataRegistrazione, Giorno(4, 3));
    EXPECT_EQ(h.dataDocumento, Giorno(28, 2));
    EXPECT_EQ(h.nProtocollo, 17);
    EXPECT_EQ(h.tipoRegistroIva, "A");
    EXPECT_EQ(h.codiceFornitore, "101");
    EXPECT_EQ(h.codiceCliente, "");
    // OttieniNRegistrazione maps an internal code to its number of the day, and gives -1 for code
    // 99, which does not exist.
    EXPECT_EQ(motore.OttieniNRegistrazione(codice), 1);
    EXPECT_EQ(motore.OttieniNRegistrazione(99), -1);
}

// The shapes of an invoice entry: who gets the goods amount, in which order the lines come.
struct CasoFattura {
    const char *nome;
    // This setup runs after the tables are emptied and before the engine is built. It adds reason
    // codes, invoice rows or people the case needs.
    std::function<void(PostingTest &)> prepara;
    // Posts the entry and returns its internal code. The loop asserts the code is positive before
    // reading the lines.
    std::function<long long(TContabilizzaFattura &)> posta;
    // These are the expected RigheDi strings in journal order. A line shown as "-" in the amount
    // or account position was written without that value.
    Linee attese;
    // When true, the case expects DeterminaSquadratura to find the entry unbalanced.
    bool squadrata = false;
    // This is the text the message box is scripted to receive. When null, no message is expected.
    const char *messaggio = nullptr;
};

TEST_F(ContabilizzaFatturaTest, FormeDellaRegistrazione) {
    const CasoFattura casi[] = {
        {"contropartita abituale senza righe con conto",
         [](PostingTest &t) {
             // Reason code 70 has no goods account, only an empty row and a VAT row of type 2 on
             // 15001000001. The goods line still lands on 25001000001, the same account reason
             // code 1 uses in the first test.
             t.Causale(70, "D", {{"", "", 0}, {"15001000001", "A", 2}}, 1, 1, 0);
         },
         [](TContabilizzaFattura &m) {
             auto f = Vendita("1", Giorno(2, 4), 610, 500, 500);
             f.Causale = 70;
             const long long c = m.InserisciFattura(f);
             m.GeneraMovimentoIva(70, 22, c, 500, 110);
             return c;
         },
         {"D 05001000001 610,00", "A 25001000001 500,00", "A 15001000001 IVA 22 500,00 110,00"}},

        {"righe con conto per tutta la merce: nessuna contropartita, una riga per conto",
         [](PostingTest &t) {
             t.Causale(70, "D", {{"", "", 0}, {"15001000001", "A", 2}}, 1, 1, 0);
             // There are three invoice rows, all with accounts: 300 + 150 + 50 = 500. The two rows
             // on 25005000001 merge into a single 350 line, and no counterpart line is written
             // because no goods amount is left over.
             t.Fattura(false, "V-1", "FT1", Giorno(2, 4), "1", "1",
                       {{"25005000001", 300}, {"25001000002", 150}, {"25005000001", 50}});
         },
         [](TContabilizzaFattura &m) {
             auto f = Vendita("1", Giorno(2, 4), 610, 500, 500);
             f.Causale = 70;
             f.IdFattura = "V-1";
             const long long c = m.InserisciFattura(f);
             m.GeneraMovimentoIva(70, 22, c, 500, 110);
             return c;
         },
         {"D 05001000001 610,00", "A 25001000002 150,00", "A 25005000001 350,00",
          "A 15001000001 IVA 22 500,00 110,00"}},

        {"righe con conto per parte della merce: il resto alla contropartita",
         [](PostingTest &t) {
             t.Causale(70, "D", {{"", "", 0}, {"15001000001", "A", 2}}, 1, 1, 0);
             // 120.40 + 379.60 = 500. The row without an account (379.60) goes to the counterpart
             // 25001000001, and the accounted row keeps its own 25005000001.
             t.Fattura(false, "V-1", "FT1", Giorno(2, 4), "1", "1", {{"25005000001", 120.40}, {"", 379.60}});
         },
         [](TContabilizzaFattura &m) {
             auto f = Vendita("1", Giorno(2, 4), 610, 500, 500);
             f.Causale = 70;
             f.IdFattura = "V-1";
             const long long c = m.InserisciFattura(f);
             m.GeneraMovimentoIva(70, 22, c, 500, 110);
             return c;
         },
         {"D 05001000001 610,00", "A 25001000001 379,60", "A 25005000001 120,40",
          "A 15001000001 IVA 22 500,00 110,00"}},

        {"righe con conto e righe della causale: la prima di tipo 1 prende il resto della merce",
         [](PostingTest &t) {
             // No reason code is set, so reason code 1 is used. Its first type-1 row takes the 300
             // not covered by the accounted 200 row.
             t.Fattura(false, "V-1", "FT1", Giorno(2, 4), "1", "1", {{"25005000001", 200}, {"", 300}});
         },
         [](TContabilizzaFattura &m) {
             auto f = Vendita("1", Giorno(2, 4), 610, 500, 500);
             f.IdFattura = "V-1";
             const long long c = m.InserisciFattura(f);
             m.GeneraMovimentoIva(1, 22, c, 500, 110);
             return c;
         },
         {"D 05001000001 610,00", "A 25001000001 300,00", "A 25005000001 200,00",
          "A 15001000001 IVA 22 500,00 110,00"}},

        {"due slot di tipo 1: solo il primo porta la merce",
         [](PostingTest &t) {
             // Both goods rows are type 1. The first gets the full 500, and the second is still
             // written but with no amount, shown as "-".
             t.Causale(71, "D", {{"25001000001", "A", 1}, {"25005000001", "A", 1}, {"15001000001", "A", 2}}, 0, 1, 0);
         },
         [](TContabilizzaFattura &m) {
             auto f = Vendita("1", Giorno(2, 4), 610, 500, 500);
             f.Causale = 71;
             const long long c = m.InserisciFattura(f);
             m.GeneraMovimentoIva(71, 22, c, 500, 110);
             return c;
         },
         {"D 05001000001 610,00", "A 25001000001 500,00", "A 25005000001 -", "A 15001000001 IVA 22 500,00 110,00"}},

        {"slot di tipo 3 e 6 e conti della causale scritti in forma libera",
         [](PostingTest &t) {
             // Free-form codes are widened group by group to 2, 3 and 6 digits: "25.1.1" becomes
             // 25001000001 and "1.5.23" becomes 01005000023. Each type-6 row carries the 610 total
             // on its own side.
             t.Causale(72, "D", {{"25.1.1", "A", 3}, {"15001000001", "A", 2}, {"1.5.23", "D", 6}, {"1.5.24", "A", 6}},
                       0, 0, 0);
         },
         [](TContabilizzaFattura &m) {
             // The debits total 610 and the credits 500 + 610 + 110 = 1220, which is why this case
             // is flagged as unbalanced.
             auto f = Vendita("1", Giorno(2, 4), 610, 500, 500);
             f.Causale = 72;
             const long long c = m.InserisciFattura(f);
             m.GeneraMovimentoIva(72, 22, c, 500, 110);
             return c;
         },
         // Without customer or supplier on the reason code there is no party line.
         {"A 25001000001 500,00", "D 01005000023 610,00", "A 01005000024 610,00",
          "A 15001000001 IVA 22 500,00 110,00"},
         true},

        {"spese bancarie e due aliquote nell'ordine del giro",
         [](PostingTest &) {},
         [](TContabilizzaFattura &m) {
             // Rows 800 at 22 % and 200 at 10 %, bank charges 2,00 on the first rate.
             const long long c = m.InserisciFattura(Vendita("9", Giorno(5, 4), 1198.44, 1002, 1000));
             // The 2.00 bank charge is a separate credit line and counts in the first rate's
             // taxable amount: 800 + 2 = 802 at 22 % gives 176.44. With 200 at 10 % giving 20, the
             // total is 1000 + 2 + 176.44 + 20 = 1198.44.
             m.MovimentoSpesa(*CodiceConto::Leggi("25010000002"), "A", c, 2);
             // The VAT lines follow the call order: 22 % first, then 10 %.
             m.GeneraMovimentoIva(1, 22, c, 802, 176.44);
             m.GeneraMovimentoIva(1, 10, c, 200, 20);
             return c;
         },
         {"D 05001000001 1.198,44", "A 25001000001 1.000,00", "A 25010000002 2,00",
          "A 15001000001 IVA 22 802,00 176,44", "A 15001000001 IVA 10 200,00 20,00"}},

        {"IVA a imposta zero senza conto IVA sulla causale",
         [](PostingTest &t) {
             // The reason code's VAT row has no account.
             t.Causale(73, "D", {{"25001000001", "A", 1}, {"", "A", 2}}, 0, 1, 0);
         },
         [](TContabilizzaFattura &m) {
             auto f = Vendita("1", Giorno(2, 4), 500, 500, 500);
             f.Causale = 73;
             const long long c = m.InserisciFattura(f);
             // With zero tax, the VAT line is accepted and written with no account ("A -"). 500
             // against 500 still balances.
             m.GeneraMovimentoIva(73, 8, c, 500, 0);
             return c;
         },
         {"D 05001000001 500,00", "A 25001000001 500,00", "A - IVA 8 500,00 0,00"}},

        {"IVA con imposta e causale senza conto IVA: rifiutata",
         [](PostingTest &t) {
             // This is the same reason code as the case before, but now with 110 tax to post.
             t.Causale(73, "D", {{"25001000001", "A", 1}, {"", "A", 2}}, 0, 1, 0);
         },
         [](TContabilizzaFattura &m) {
             auto f = Vendita("1", Giorno(2, 4), 610, 500, 500);
             f.Causale = 73;
             const long long c = m.InserisciFattura(f);
             // With tax to post and no VAT account, the VAT line is refused with the scripted
             // message. Only the 610 debit and 500 credit remain, so the entry is unbalanced.
             m.GeneraMovimentoIva(73, 22, c, 500, 110);
             return c;
         },
         {"D 05001000001 610,00", "A 25001000001 500,00"},
         true,
         "Contabilizzazione errata: causale incompleta nella specifica conto e segno sez. iva"},

        {"ritenuta d'acconto del cliente",
         [](PostingTest &) {},
         [](TContabilizzaFattura &m) {
             const long long c = m.InserisciFattura(Vendita("3", Giorno(2, 4), 1220, 1000, 1000));
             // "6.1.2" is widened to 06001000002. The 40 withholding is debited there and credited
             // back to customer "1"'s account 05001000001, so the pair itself balances.
             m.MovimentiRitAcc(CodiceConto::ComeScritto("6.1.2"), "D", c, 40, "1", false);
             m.GeneraMovimentoIva(1, 22, c, 1000, 220);
             return c;
         },
         {"D 05001000001 1.220,00", "A 25001000001 1.000,00", "D 06001000002 40,00", "A 05001000001 40,00",
          "A 15001000001 IVA 22 1.000,00 220,00"}},

        {"ritenuta di un cliente senza conto: resta una riga sola",
         [](PostingTest &t) { t.Persona("CLIENTI", "2", "", ""); },
         [](TContabilizzaFattura &m) {
             const long long c = m.InserisciFattura(Vendita("3", Giorno(2, 4), 1220, 1000, 1000));
             // Customer "2" was created without an account in setup. The withholding debit is
             // written, but its customer credit cannot be, and the message is shown.
             m.MovimentiRitAcc(*CodiceConto::Leggi("06001000002"), "D", c, 40, "2", false);
             return c;
         },
         {"D 05001000001 1.220,00", "A 25001000001 1.000,00", "D 06001000002 40,00"},
         true,
         "Errore contabilizzazione: cliente senza conto associato"},

        {"esclusione art. 15 sulla riga IVA senza conto",
         [](PostingTest &) {},
         [](TContabilizzaFattura &m) {
             // The stamp duty charged back is in the total, out of the taxable amount.
             const long long c = m.InserisciFattura(Vendita("4", Giorno(2, 4), 1222, 1000, 1000));
             // The charged-back stamp duty of 2 is in the 1222 total: 1000 + 2 + 220.
             m.MovimentoSpesa(*CodiceConto::Leggi("25010000004"), "A", c, 2);
             m.GeneraMovimentoIva(1, 22, c, 1000, 220);
             // GeneraMovimentoIvaEsArt15 adds an accountless "IVA 15" line for the excluded 2.00,
             // with no tax value.
             m.GeneraMovimentoIvaEsArt15(1, c, 2);
             return c;
         },
         {"D 05001000001 1.222,00", "A 25001000001 1.000,00", "A 25010000004 2,00",
          "A 15001000001 IVA 22 1.000,00 220,00", "A - IVA 15 2,00 -"}},
    };
    // Each case starts from empty journal, row and invoice tables. Without this, one case's
    // invoice rows or headers would be matched by the next case.
    for (const CasoFattura &c : casi) {
        SCOPED_TRACE(c.nome);
        Svuota("PNOTA");
        Svuota("PNOTAMOV");
        Esegui(inst.archivio(), "DELETE FROM RIGHE");
        Esegui(inst.archivio(), "DELETE FROM FATTURE");
        c.prepara(*this);
        NuovaIstantanea();
        // The answer is scripted before posting, and box().Verifica() checks it against what the
        // engine asked. An empty script is used for cases that expect no message.
        Box(c.messaggio ? std::string("answer OK ") + c.messaggio + "\n" : std::string());
        // This engine reads the company settings from the working folder, unlike the
        // single-argument engines elsewhere.
        TContabilizzaFattura motore(*dataModule, LeggiImpostazioniDitta(lavoroDir));
        const long long codice = c.posta(motore);
        ASSERT_GT(codice, 0);
        EXPECT_EQ(RigheDi(codice), c.attese);
        // The squadrata flag inverts the balance check, for the cases that are unbalanced on
        // purpose.
        if (c.squadrata) EXPECT_FALSE(motore.DeterminaSquadratura(codice).Nullo());
        else EXPECT_TRUE(motore.DeterminaSquadratura(codice).Nullo());
        box().Verifica();
    }
}

// Sales invoices are matched to their rows by ID when the run gives it; by date and number alone two
// series' invoices of the same number would share their rows.
TEST_F(ContabilizzaFatturaTest, RigheDellaSolaFatturaConIlSuoId) {
    // This is the same accountless reason code 70 as in the table cases, so the goods go wholly by
    // the invoice rows.
    Causale(70, "D", {{"", "", 0}, {"15001000001", "A", 2}}, 1, 1, 0);
    // Two sales share the date 02/04, the number "8" and customer "1". Only their IDs and series
    // differ.
    Fattura(false, "V-1", "FT1", Giorno(2, 4), "8", "1", {{"25005000001", 500}});
    Fattura(false, "V-2", "FT2", Giorno(2, 4), "8", "1", {{"25001000002", 300}});
    TContabilizzaFattura motore(*dataModule);
    // 366 is 300 taxable plus 22 % VAT of 66, matching invoice V-2's single 300 row.
    auto f = Vendita("8", Giorno(2, 4), 366, 300, 300);
    f.Causale = 70;
    f.IdFattura = "V-2";
    const long long codice = motore.InserisciFattura(f);
    motore.GeneraMovimentoIva(70, 22, codice, 300, 66);
    // Only V-2's row on 25001000002 is used. V-1's 500 on 25005000001 is ignored.
    EXPECT_EQ(RigheDi(codice), (Linee{"D 05001000001 366,00", "A 25001000002 300,00", "A 15001000001 IVA 22 300,00 66,00"}));
    EXPECT_TRUE(motore.DeterminaSquadratura(codice).Nullo());

    // With no ID, matching falls back to date and number, which both invoices share.
    f.IdFattura.clear();   // the old matching mixes the two invoices' rows
    const long long mescolata = motore.InserisciFattura(f);
    // Both invoices' rows are posted, 300 + 500, against a 366 debit. VAT is not generated for
    // this second entry.
    EXPECT_EQ(RigheDi(mescolata), (Linee{"D 05001000001 366,00", "A 25001000002 300,00", "A 25005000001 500,00"}));
}

// ---------------------------------------------------------------------------------------------------------
// Refusals: a message and nothing written.

TEST_F(ContabilizzaFatturaTest, FatturaRifiutataSenzaScrivereNulla) {
    struct Caso {
        const char *nome;
        // Each case edits a valid purchase, and may first add a supplier, to trigger exactly one
        // refusal.
        std::function<void(PostingTest &, FatturaDaContabilizzare &)> prepara;
        const char *messaggio;
    };
    const Caso casi[] = {
        {"genere sconosciuto", [](PostingTest &, FatturaDaContabilizzare &f) { f.Genere = GenereFattura::Sconosciuto; },
         "Contabilizzazione fallita: non riconosciuta fattura o nota di accredito"},
        {"causale sconosciuta", [](PostingTest &, FatturaDaContabilizzare &f) { f.Causale = 999; },
         "Contabilizzazione fallita: causale sconosciuta"},
        {"fornitore sconosciuto", [](PostingTest &, FatturaDaContabilizzare &f) { f.CodicePersona = "999"; },
         "Contabilizzazione fallita: fornitore non riconosciuto"},
        {"fornitore senza conto",
         [](PostingTest &t, FatturaDaContabilizzare &f) {
             // Supplier 109 has a counterpart but no account (the third Persona argument).
             t.Persona("FORNITO", "109", "", "20001000002");
             f.CodicePersona = "109";
         },
         "Contabilizzazione fallita: fornitore senza conto associato"},
        {"fornitore senza contropartita con la causale che la muove",
         [](PostingTest &t, FatturaDaContabilizzare &f) {
             // Supplier 110 has an account but no counterpart. Reason code 13 is one that moves
             // the counterpart, so the missing counterpart is fatal.
             t.Persona("FORNITO", "110", "14001000110", "");
             f.CodicePersona = "110";
             f.Causale = 13;
         },
         "Contabilizzazione fallita: fornitore senza contropartita"},
        {"protocollo vuoto", [](PostingTest &, FatturaDaContabilizzare &f) { f.NProtocollo = ""; },
         "Contabilizzazione fallita: devi assegnare un numero protocollo alla Ft. Car. N: A-77 del 28/02/2024"},
        {"protocollo non numerico", [](PostingTest &, FatturaDaContabilizzare &f) { f.NProtocollo = "12/B"; },
         "Contabilizzazione fallita: il numero protocollo \"12/B\" della Ft. Car. N: A-77 del 28/02/2024 non è un "
         "numero"},
        {"data di registrazione non valida", [](PostingTest &, FatturaDaContabilizzare &f) { f.DataRegistrazione = ""; },
         "Contabilizzazione fallita: data di registrazione \"\" non valida per la Ft. Car. N: A-77 del 28/02/2024"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // Unchanged, this purchase posts with code 1, as the purchase test above shows. Any
        // refusal therefore comes from the case's edit.
        FatturaDaContabilizzare f = Acquisto("A-77", Giorno(28, 2), "17", "04/03/2024", 610, 500);
        c.prepara(*this, f);
        NuovaIstantanea();
        Box(std::string("answer OK ") + c.messaggio + "\n");
        TContabilizzaFattura motore(*dataModule);
        // A refused invoice returns -1, and neither the header table nor the lines table gets a
        // row.
        EXPECT_EQ(motore.InserisciFattura(f), -1);
        EXPECT_EQ(Conta("PNOTA"), 0);
        EXPECT_EQ(Conta("PNOTAMOV"), 0);
        box().Verifica();
    }
}

TEST_F(ContabilizzaFatturaTest, ClienteSconosciutoEClienteSenzaConto) {
    // Customer "2" exists without an account, while "77" does not exist at all.
    Persona("CLIENTI", "2", "", "");
    // The two messages are scripted in the order the two inserts below produce them.
    Box("answer OK Contabilizzazione fallita: cliente non riconosciuto\n"
        "answer OK Contabilizzazione fallita: cliente senza conto associato\n");
    TContabilizzaFattura motore(*dataModule);
    auto f = Vendita("1", Giorno(2, 4), 610, 500, 500);
    f.CodicePersona = "77";
    EXPECT_EQ(motore.InserisciFattura(f), -1);
    f.CodicePersona = "2";
    EXPECT_EQ(motore.InserisciFattura(f), -1);
    EXPECT_EQ(Conta("PNOTA"), 0);
}

// A header the table refuses (a document number longer than its 15 characters) is not stored, and the
// engine goes on posting: nothing is left half-inserted.
TEST_F(ContabilizzaFatturaTest, TestataRifiutataDallaTabellaNonLasciaNulla) {
    TContabilizzaFattura motore(*dataModule);
    // Sixteen characters, one more than the NDocumento column takes.
    FatturaDaContabilizzare troppoLungo = Vendita("1234567890123456", Giorno(2, 4), 122, 100, 100);
    troppoLungo.IdFattura = "V-9";
    // Here the refusal is a thrown error, not a -1 with a message box. messageOf captures its
    // text, which names the column.
    const std::string errore = messageOf([&] { motore.InserisciFattura(troppoLungo); });
    EXPECT_NE(errore.find("NDocumento"), std::string::npos) << errore;
    EXPECT_EQ(Conta("PNOTA"), 0);
    EXPECT_EQ(Conta("PNOTAMOV"), 0);
    // Fifteen characters fit. The new entry still gets code 1 and day number 1, so the failed
    // insert used up neither.
    const long long codice = motore.InserisciFattura(Vendita("123456789012345", Giorno(2, 4), 122, 100, 100));
    EXPECT_EQ(codice, 1);
    EXPECT_EQ(Testata(codice).nRegistrazione, 1);
    // No VAT is generated here, so only the customer and goods lines are expected.
    EXPECT_EQ(RigheDi(codice), (Linee{"D 05001000001 122,00", "A 25001000001 100,00"}));
}

// ---------------------------------------------------------------------------------------------------------
// Numbers and codes.

TEST_F(ContabilizzaFatturaTest, NumeriDelGiornoECodiciInterni) {
    // Day 01/04 holds numbers 1 and 2, with internal codes 40 and 41.
    Registrazione(Giorno(1, 4), 1, 40);
    Registrazione(Giorno(1, 4), 2, 41);
    TContabilizzaFattura motore(*dataModule);
    std::vector<long long> codici;
    for (int i = 0; i < 10; ++i) {
        // Ten sales on 02/04, each followed by its VAT line so that every entry balances.
        codici.push_back(motore.InserisciFattura(Vendita(std::to_string(i + 1), Giorno(2, 4), 122, 100, 100)));
        motore.GeneraMovimentoIva(1, 22, codici.back(), 100, 22);
    }
    // Internal codes continue past the highest code in the journal: 41 + 1 = 42 up to 51. Day
    // numbers restart at 1 on the new day.
    EXPECT_EQ(codici.front(), 42);
    EXPECT_EQ(codici.back(), 51);
    EXPECT_EQ(Testata(codici.front()).nRegistrazione, 1);   // the first of a day, whatever other days hold
    EXPECT_EQ(Testata(codici.back()).nRegistrazione, 10);
    // CercaUltimaOper gives the highest number on the given day: 10 on 02/04, 2 on 01/04, and 0 on
    // a day with no entries.
    EXPECT_EQ(motore.CercaUltimaOper(Giorno(2, 4)), 10);
    EXPECT_EQ(motore.CercaUltimaOper(Giorno(1, 4)), 2);
    EXPECT_EQ(motore.CercaUltimaOper(Giorno(3, 4)), 0);
    for (long long c : codici) EXPECT_TRUE(motore.DeterminaSquadratura(c).Nullo()) << c;
}

TEST_F(ContabilizzaFatturaTest, PrimaRegistrazioneDiUnGiornaleVuoto) {
    TContabilizzaFattura motore(*dataModule);
    // On an empty journal the last number of any day is 0, so the first entry is number 1 with
    // code 1.
    EXPECT_EQ(motore.CercaUltimaOper(Giorno(2, 4)), 0);
    const long long codice = motore.InserisciFattura(Vendita("1", Giorno(2, 4), 122, 100, 100));
    EXPECT_EQ(codice, 1);
    EXPECT_EQ(Testata(codice).nRegistrazione, 1);
}

// The product searched from the key (day, 9999) and lost count above it; the day's true highest number
// is found however large it is.
TEST_F(ContabilizzaFatturaTest, NumeriOltre9999NelloStessoGiorno) {
    // Day 02/04 holds numbers 9998 through 10001, with internal codes equal to the numbers.
    for (double n : {9998.0, 9999.0, 10000.0, 10001.0}) Registrazione(Giorno(2, 4), n, n);
    // An entry on another day has the highest internal code, 20000.
    Registrazione(Giorno(3, 4), 1, 20000);
    TContabilizzaFattura motore(*dataModule);
    EXPECT_EQ(motore.CercaUltimaOper(Giorno(2, 4)), 10001);
    const long long codice = motore.InserisciFattura(Vendita("1", Giorno(2, 4), 122, 100, 100));
    // The internal code follows the journal-wide maximum, 20000 + 1. The day number follows that
    // day's maximum, 10001 + 1.
    EXPECT_EQ(codice, 20001);
    EXPECT_EQ(Testata(codice).nRegistrazione, 10002);
}

TEST_F(ContabilizzaFatturaTest, CodiceInternoDalGeneratore) {
    struct Caso {
        long long generatore;
        std::vector<double> codici;   // already in the journal
        long long atteso;
    };
    // The cases pair a generator value and journal codes with the expected code. Generator 500 on
    // an empty journal gives 501. Generator 500 with code 700 present gives 701, so the higher of
    // the two wins. Generator 0 gives 1.
    const Caso casi[] = {{500, {}, 501}, {500, {700}, 701}, {0, {}, 1}};
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.atteso);
        Svuota("PNOTA");
        Svuota("PNOTAMOV");
        // The generator's value is set directly for each case, after the journal is emptied.
        Esegui(inst.archivio(), "SET GENERATOR PNOTACODICEINTERNO TO " + std::to_string(c.generatore));
        // These entries go on 01/04, so the new sale on 02/04 is still number 1 of its day.
        for (double codice : c.codici) Registrazione(Giorno(1, 4), codice, codice);
        ImpostazioniContabilizzazione impostazioni;
        // With this setting the engine takes internal codes from the PNOTACODICEINTERNO generator,
        // which the last check reads back.
        impostazioni.PNotaCodFirebird = "1";
        TContabilizzaFattura motore(*dataModule, impostazioni);
        const long long codice = motore.InserisciFattura(Vendita("1", Giorno(2, 4), 122, 100, 100));
        EXPECT_EQ(codice, c.atteso);
        EXPECT_EQ(Testata(codice).nRegistrazione, 1);
        // GEN_ID with a step of 0 reads the generator without moving it. It must now equal the
        // code just given out.
        EXPECT_EQ(std::stoll(test::Righe(inst.archivio(), "SELECT GEN_ID(PNOTACODICEINTERNO, 0) FROM RDB$DATABASE")[0][0]),
                  c.atteso);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Protocol numbers.

TEST_F(ContabilizzaFatturaTest, NumeroProtocolloDalDocumentoOppureDalTesto) {
    struct Caso {
        const char *documento, *protocollo;
        double atteso;
    };
    // A protocol of "-1" means none was supplied, so the leading digits of the document number are
    // used: "123/A" gives 123 and "0045" gives 45. "A12" and "" give 0 because they have no
    // leading digits. An explicit "17" wins over the document's 45, and " 7 " is read as 7.
    const Caso casi[] = {{"123/A", "-1", 123}, {"A12", "-1", 0}, {"", "-1", 0}, {"0045", "-1", 45},
                         {"45/B", "17", 17},   {"x", " 7 ", 7}};
    for (const Caso &c : casi) EXPECT_EQ(ConvertiNDocumentoInNProtocollo(c.documento, c.protocollo), c.atteso) << c.documento;
    // An explicit protocol that is not a number throws instead of falling back to the document.
    EXPECT_EQ(messageOf([] { ConvertiNDocumentoInNProtocollo("1", "12/B"); }),
              "Il numero protocollo \"12/B\" non è un numero");
}

TEST_F(ContabilizzaFatturaTest, ProtocolloSpostatoDallOffset) {
    ImpostazioniContabilizzazione impostazioni;
    // With the offset enabled, 1000 is added to the derived protocol: 45 becomes 1045.
    impostazioni.AbilitaDisallProtocol = 1;
    impostazioni.OffSetDisallProtocol = 1000;
    TContabilizzaFattura motore(*dataModule, impostazioni);
    const long long codice = motore.InserisciFattura(Vendita("45/B", Giorno(2, 4), 122, 100, 100));
    EXPECT_EQ(Testata(codice).nProtocollo, 1045);
    // TestProtocollo applies the same offset before checking. "45/B" maps to 1045, which the entry
    // above holds, while "46/B" maps to 1046, which is free.
    EXPECT_EQ(motore.TestProtocollo(1, "45/B", Giorno(2, 4), "-1", ""), EsitoProtocollo::Impegnato);
    EXPECT_EQ(motore.TestProtocollo(1, "46/B", Giorno(2, 4), "-1", ""), EsitoProtocollo::Libero);
}

TEST_F(ContabilizzaFatturaTest, ProtocolloGiaUsatoNellAnnoENelRegistro) {
    // The Registrazione arguments here are date, number, internal code, register type, register
    // number and protocol.
    Registrazione(Giorno(10, 1), 1, 1, "A", 1, 17);                     // this year, purchases register 1
    Registrazione(Giorno(10, 12, demo::kAnnoDemo - 1), 1, 2, "A", 1, 18);   // last year
    Registrazione(Giorno(11, 1), 1, 3, "A", 2, 19);                     // another register
    struct Caso {
        const char *protocollo, *registrazione;
        EsitoProtocollo atteso;
    };
    // Only a protocol used in the same year and the same register counts as taken. 18 is only in
    // last year, and 19 is only in register 2.
    const Caso casi[] = {
        {"17", "04/03/2024", EsitoProtocollo::Impegnato},
        {"17", "", EsitoProtocollo::Impegnato},            // the year of the document date
        {"17", "04/01/2025", EsitoProtocollo::Libero},
        {"18", "04/03/2024", EsitoProtocollo::Libero},     // used in the previous year
        {"19", "04/03/2024", EsitoProtocollo::Libero},
        {"20", "04/03/2024", EsitoProtocollo::Libero},
    };
    TContabilizzaFattura motore(*dataModule);
    // With messages off, refusals only return their result, so none of these checks needs a
    // scripted answer.
    motore.MostraMessaggi = false;
    for (const Caso &c : casi)
        EXPECT_EQ(motore.TestProtocollo(11, "A-77", Giorno(28, 2), c.protocollo, c.registrazione), c.atteso)
            << c.protocollo << " " << c.registrazione;
    // An empty protocol gives Mancante, "12/B" gives NonNumerico, and an unknown reason code 999
    // gives CausaleSconosciuta.
    EXPECT_EQ(motore.TestProtocollo(11, "A-77", Giorno(28, 2), "", ""), EsitoProtocollo::Mancante);
    EXPECT_EQ(motore.TestProtocollo(11, "A-77", Giorno(28, 2), "12/B", ""), EsitoProtocollo::NonNumerico);
    EXPECT_EQ(motore.TestProtocollo(999, "A-77", Giorno(28, 2), "17", ""), EsitoProtocollo::CausaleSconosciuta);

    // With the message switch on, the same checks speak.
    Box("answer OK Contabilizzazione fallita: devi assegnare un numero protocollo alla Ft. Car. N: A-77 del 28/02/2024\n"
        "answer OK Contabilizzazione fallita: causale sconosciuta\n");
    // With messages on, each refusal also shows its text, in the order scripted above.
    motore.MostraMessaggi = true;
    EXPECT_EQ(motore.TestProtocollo(11, "A-77", Giorno(28, 2), "", ""), EsitoProtocollo::Mancante);
    EXPECT_EQ(motore.TestProtocollo(999, "A-77", Giorno(28, 2), "17", ""), EsitoProtocollo::CausaleSconosciuta);
}

// ---------------------------------------------------------------------------------------------------------
// Bills transfer.

TEST_F(ContabilizzaFatturaTest, GiroInCassaEffetti) {
    struct Caso {
        const char *nome;
        // These set EffettiCliMultipli and EffettiCliConScad: whether the customer is credited
        // once or per bill, and whether the customer lines carry the due-date text.
        long long multipli, conScadenza;
        Linee attese;
    };
    // Two bills of 610 make up the 1220 total. With multipli 0, the customer is credited 1220
    // once. With 1, the customer is credited 610 before each bill's debit, and conScadenza adds
    // the due text to those credits as well.
    const Caso casi[] = {
        {"cliente una volta per il totale", 0, 0,
         {"A 05001000001 1.220,00", "D 05010000001 610,00 \" al 30/04/2024\"",
          "D 05010000001 610,00 \" al 31/05/2024\""}},
        {"cliente per ogni effetto", 1, 0,
         {"A 05001000001 610,00", "D 05010000001 610,00 \" al 30/04/2024\"", "A 05001000001 610,00",
          "D 05010000001 610,00 \" al 31/05/2024\""}},
        {"cliente per ogni effetto con la scadenza", 1, 1,
         {"A 05001000001 610,00 \" al 30/04/2024\"", "D 05010000001 610,00 \" al 30/04/2024\"",
          "A 05001000001 610,00 \" al 31/05/2024\"", "D 05010000001 610,00 \" al 31/05/2024\""}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Svuota("PNOTA");
        Svuota("PNOTAMOV");
        ImpostazioniContabilizzazione impostazioni;
        impostazioni.EffettiCliMultipli = c.multipli;
        impostazioni.EffettiCliConScad = c.conScadenza;
        TContabilizzaFattura motore(*dataModule, impostazioni);
        // The bills transfer writes a header with reason code 20 and customer "1", and on an empty
        // journal returns code 1. It writes no VAT register, protocol or taxable amount.
        const long long codice =
            motore.GiroInCassaEffetti(20, "45/B", Giorno(12, 3), 1220, "1", GenereFattura::Fattura);
        ASSERT_EQ(codice, 1);
        // Each bill adds its own lines. The two 610 bills sum to the 1220 credited, so the entry
        // balances.
        motore.GeneraMovimentoEffetto(20, " al 30/04/2024", codice, 610);
        motore.GeneraMovimentoEffetto(20, " al 31/05/2024", codice, 610);
        EXPECT_EQ(RigheDi(codice), c.attese);
        EXPECT_TRUE(motore.DeterminaSquadratura(codice).Nullo());
        const TestataPNota h = Testata(codice);
        EXPECT_EQ(h.dataRegistrazione, Giorno(12, 3));
        EXPECT_EQ(h.dataDocumento, Giorno(12, 3));
        EXPECT_EQ(h.nDocumento, "45/B");
        EXPECT_EQ(h.importo, 1220);
        EXPECT_EQ(h.codiceCliente, "1");
        EXPECT_EQ(h.causale, 20);
        EXPECT_EQ(h.tipoRegistroIva, "");
        EXPECT_FALSE(h.nProtocollo.has_value());
        EXPECT_FALSE(h.imponibile.has_value());
    }
}

TEST_F(ContabilizzaFatturaTest, GiroEffettiSuDueContiEDifferenza) {
    // Reason code 74 names two accounts for the bills, debit 05010000001 and credit 16001000001.
    Causale(74, "A", {{"05010000001", "D", 0}, {"16001000001", "A", 0}}, 0, 1, 0, "", 0);
    TContabilizzaFattura motore(*dataModule);
    const long long codice = motore.GiroInCassaEffetti(74, "7", Giorno(12, 3), 100, "1", GenereFattura::NotaCredito);
    // 99.99 + 0.01 = 100. Each bill writes a debit and a credit on reason code 74's two accounts,
    // and the empty due text leaves the second pair without a description.
    motore.GeneraMovimentoEffetto(74, " al 30/04/2024", codice, 99.99);
    motore.GeneraMovimentoEffetto(74, "", codice, 0.01);
    EXPECT_EQ(RigheDi(codice), (Linee{"A 05001000001 100,00", "D 05010000001 99,99 \" al 30/04/2024\"",
                                      "A 16001000001 99,99 \" al 30/04/2024\"", "D 05010000001 0,01",
                                      "A 16001000001 0,01"}));
    // The credits are 100 + 99.99 + 0.01 = 200 against 100 of debits. That is why this entry is
    // expected to be unbalanced.
    EXPECT_FALSE(motore.DeterminaSquadratura(codice).Nullo());   // the second account takes the bills back out
}

TEST_F(ContabilizzaFatturaTest, GiroEffettiRifiutato) {
    struct Caso {
        int causale;
        const char *persona;
        GenereFattura genere;
        const char *messaggio;
    };
    // Each case breaks one thing: an unknown kind, unknown reason code 999, or unknown customer
    // 77. Each must refuse with -1 and write nothing.
    const Caso casi[] = {
        {20, "1", GenereFattura::Sconosciuto,
         "Giro in cassa effetti fallito: non riconosciuta fattura o nota di accredito"},
        {999, "1", GenereFattura::Fattura, "Giro in cassa effetti fallito: causale sconosciuta"},
        {20, "77", GenereFattura::Fattura, "Giro in cassa effetti fallito: cliente non riconosciuto"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.messaggio);
        Box(std::string("answer OK ") + c.messaggio + "\n");
        TContabilizzaFattura motore(*dataModule);
        EXPECT_EQ(motore.GiroInCassaEffetti(c.causale, "1", Giorno(12, 3), 100, c.persona, c.genere), -1);
        EXPECT_EQ(Conta("PNOTA"), 0);
        EXPECT_EQ(Conta("PNOTAMOV"), 0);
        box().Verifica();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Summed instalments.

TEST_F(ContabilizzaFatturaTest, CheckSommeRata) {
    // Group 10: its head (CodiceInterno 10) names instalment 11 as the one that stands for the group.
    struct Rata {
        double codiceInterno;
        int raggruppato;
        // This is CodiceIntRaggrupp. Members hold the head's code (10), and the head holds the
        // negated code of the instalment that stands for the group (-11 means 11).
        double gruppo;
        const char *tipoDoc;
        double importo;
    };
    // Rewrites SCADCLI with the given instalments of one document, numbered 1, 2, … in the order
    // given.
    auto scrivi = [&](const std::vector<Rata> &rate) {
        Svuota("SCADCLI");
        tables::Table t = Tabella("SCADCLI");
        t.open();
        int n = 0;
        for (const Rata &r : rate) {
            t.append();
            t.fieldByName("DataDocumento").setDate(Giorno(1, 3));
            t.fieldByName("NumeroDocumento").setString("1");
            t.fieldByName("CodicePersona").setString("1");
            t.fieldByName("NumeroRata").setInteger(++n);
            t.fieldByName("CodiceInterno").setFloat(r.codiceInterno);
            t.fieldByName("Raggruppato").setInteger(r.raggruppato);
            t.fieldByName("CodiceIntRaggrupp").setFloat(r.gruppo);
            t.fieldByName("TipoDoc").setString(r.tipoDoc);
            t.fieldByName("ImportoRata").setFloat(r.importo);
            t.post();
        }
    };
    struct Caso {
        const char *nome;
        std::vector<Rata> rate;
        double rata;   // CodiceInterno of the instalment asked about
        EsitoSommeRata atteso;
        double importo;
    };
    // In semplice, the head's 150 is the sum of members 100 + 50. In conNote, member 12 has
    // TipoDoc "1", a credit note by the case names, so the head holds 100 - 50 = 50.
    const std::vector<Rata> semplice = {{10, 0, -11, "0", 150}, {11, 1, 10, "0", 100}, {12, 1, 10, "0", 50}};
    const std::vector<Rata> conNote = {{10, 0, -11, "0", 50}, {11, 1, 10, "0", 100}, {12, 1, 10, "1", 50}};
    // The importo is reported only for the representative (Capofila), as the head's amount: 150,
    // or 50 with notes. Every other outcome sets it to 0, replacing the -1 it starts at.
    const Caso casi[] = {
        {"non sommata", semplice, 10, EsitoSommeRata::NonSommata, 0},
        {"capofila", semplice, 11, EsitoSommeRata::Capofila, 150},
        {"membro", semplice, 12, EsitoSommeRata::Membro, 0},
        {"capofila con note di credito", conNote, 11, EsitoSommeRata::CapofilaConNote, 50},
        {"membro con note di credito", conNote, 12, EsitoSommeRata::MembroConNote, 0},
        {"gruppo senza testa", {{11, 1, 10, "0", 100}, {12, 1, 10, "0", 50}}, 11, EsitoSommeRata::Irregolare, 0},
        {"rappresentante fuori dal gruppo", {{10, 0, -13, "0", 50}, {11, 1, 10, "0", 100}, {12, 1, 10, "1", 50}}, 12,
         EsitoSommeRata::Irregolare, 0},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(c.rate);
        tables::Table scadenze = Tabella("SCADCLI");
        scadenze.open();
        // locate positions the cursor on the instalment asked about. CheckSommeRata then judges
        // that current record.
        ASSERT_TRUE(scadenze.locate("CodiceInterno", tables::Value{c.rata}));
        double importo = -1;
        EXPECT_EQ(TContabilizzaFattura::CheckSommeRata(scadenze, importo), c.atteso);
        EXPECT_DOUBLE_EQ(importo, c.importo);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The journal lock and the search for an entry already written.

TEST_F(ContabilizzaFatturaTest, UnSoloMotoreTieneIlBloccoDellaPrimaNota) {
    {
        TContabilizzaFattura primo(*dataModule);
        // The first engine takes the journal lock, a file PNOTA/lock in the working folder.
        EXPECT_TRUE(primo.HaBlocco());
        EXPECT_TRUE(std::filesystem::exists(lavoroDir + "PNOTA/lock"));
        TContabilizzaFattura secondo(*dataModule);
        // A second engine in the same process does not get the lock while the first one lives.
        EXPECT_FALSE(secondo.HaBlocco());
        // Without the lock the engine still reads (the caller refuses to post).
        EXPECT_EQ(secondo.CercaUltimaOper(Giorno(2, 4)), 0);
    }
    // Both engines above went out of scope at the closing brace, so the lock is free again.
    TContabilizzaFattura dopo(*dataModule);
    EXPECT_TRUE(dopo.HaBlocco());
}

TEST_F(ContabilizzaFatturaTest, BloccoTenutoDaUnAltroProcesso) {
    TContabilizzaFattura motore(*dataModule);
    // The lock is held by this process for the rest of the test, while the external flock call
    // below runs.
    ASSERT_TRUE(motore.HaBlocco());
    // flock(1) exits 1 at once when the lock is held elsewhere.
    EXPECT_EQ(runCommand("flock -n '" + lavoroDir + "PNOTA/lock' true"), 1);
}

TEST_F(ContabilizzaFatturaTest, RegistrazioneGiaScrittaPerLaFattura) {
    TContabilizzaFattura motore(*dataModule);
    const FatturaDaContabilizzare vendita = Vendita("45/B", Giorno(12, 3), 1220, 1000, 1000);
    const FatturaDaContabilizzare acquisto = Acquisto("A-77", Giorno(28, 2), "17", "04/03/2024", 610, 500);
    // On an empty journal the sale has no entry, so the search gives -1.
    EXPECT_EQ(motore.CercaRegistrazioneFattura(vendita), -1);
    const long long v = motore.InserisciFattura(vendita);
    const long long a = motore.InserisciFattura(acquisto);
    // A bills transfer with the same number, date and customer is written after the sale. The
    // search below still returns the invoice's entry v.
    motore.GiroInCassaEffetti(20, "45/B", Giorno(12, 3), 1220, "1", GenereFattura::Fattura);
    EXPECT_EQ(motore.CercaRegistrazioneFattura(vendita), v);
    // The purchase is found by its own data, separately from the sale.
    EXPECT_EQ(motore.CercaRegistrazioneFattura(acquisto), a);
    FatturaDaContabilizzare altra = vendita;
    altra.NDocumento = "46/B";
    // Changing the document number is enough to miss. For the purchase, changing the supplier from
    // the original to "102" is enough to miss.
    EXPECT_EQ(motore.CercaRegistrazioneFattura(altra), -1);
    altra = acquisto;
    altra.CodicePersona = "102";
    EXPECT_EQ(motore.CercaRegistrazioneFattura(altra), -1);
}

} // namespace
} // namespace bpx::test
