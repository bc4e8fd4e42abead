// Due-date generation over a small company: invoices of a line listed with their warnings and errors,
// instalments written for the ones without errors, bank charges put on the invoices of customers who pay
// collection charges (totals recomputed first), purchase lines of suppliers and of customers, the last
// line kept when the window closes; and the window once through `bpx call` on the demo installation.
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "host/demo/StruttureTabelle.h"
#include "instalments/GenScadForm.h"
#include "instalments/GenerazioneScadenze.h"
#include "platform/tables/Table.h"
#include "platform/ui/TableModel.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/SettingsFixture.h"
#include "settings/TabXForm.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace bpx;

namespace {

// Builds a Date from day-first arguments, with the year defaulting to 2024, so the fixtures read
// like the dd/mm/yyyy text they are compared with. For example, G(15, 3) is 15 March 2024 and
// G(15, 6, 1899) is 15 June 1899.
Date G(int giorno, int mese, int anno = 2024) { return Date::fromYmd(anno, mese, giorno); }

// Header values of one invoice for Inserisci. The tests fill id, data, numero, persona, pagamento,
// tipo, linea, imponibile and iva by aggregate initialisation in declaration order, so reordering
// these fields silently changes every fixture. The defaults make a sales invoice of customer 1 on
// term 4, line FT1, type FTV, 1000 taxable plus 220 VAT, with a bank, ABI and CAB but no start
// date.
struct Fattura {
    std::string id;
    Date data;
    std::string numero;
    // Customer code on a sales invoice, supplier code when Inserisci is called with acquisto set.
    std::string persona = "1";
    int pagamento = 4;
    std::string tipo = "FTV";
    std::string linea = "FT1";
    double imponibile = 1000, iva = 220;
    // Left empty, the DECORRENZA parameter stays unbound. The tests then expect the "Dec " warning
    // and a start date computed from the term, e.g. 31/03/2024 for an invoice of 15/03/2024 on
    // term 4.
    std::optional<Date> decorrenza;
    // Empty conto matters only for term 9, which requires an account number: case 9 is in error
    // without it and case 10 passes with one.
    std::string banca = "Banca Popolare di Bergamo", abi = "05428", cab = "11101", conto;
    // ritAcc is the withholding taken off the total to give TOTNETTODAPAGARE; spese is written as
    // SPESEBANCARIE, the charges already on the invoice.
    double spese = 0, ritAcc = 0;
    std::optional<double> totale;   // TOTALEDOCUMENTO when it is not taxable + VAT
};

// Fixture over a demo user's working folder and archive. It holds four payment terms, three lines,
// four document types, three customers and one supplier. A database-mode settings store is
// connected to that archive and owns the data module the generator and window are built on. The
// helpers add invoices and stored instalments, then read back schedule rows and header columns as
// text, so tests compare plain strings.
class GenerazioneScadenzeTest : public test::SettingsTest {
protected:
    // The order is required: the user must exist before its DEMO folder is used. The empty tables
    // must exist before Termine appends to PAGAMENT. The store entries must exist before
    // ConnettiDatabase1 looks up "Archivio". The data module comes last because it is built from
    // the connected store.
    void SetUp() override {
        SettingsTest::SetUp();
        inst.Utente(1, "demo", "", "DEMO");
        lavoroDir = inst.programDir() + "DEMO/";
        // Every test starts with no payment terms and no instalments in either schedule table, so
        // the internal codes of new instalments start from 1 unless a test stores one first.
        for (const char *nome : {"PAGAMENT", "SCADCLI", "SCADFOR"}) demo::CreaTabellaVuota(lavoroDir, nome);
        //       code description              type dec day  n  diff int bank  ncc
        Termine(1, "Rimessa diretta", 1, 0, 0, 1, 0, 0, 0, 0);
        // Three instalments, the first 30 days after the start and then one month apart, 2,50 of
        // charges each. An invoice of 15/03/2024 starts on 31/03/2024 and falls due on 30/04,
        // 31/05 and 30/06.
        Termine(4, "RB 30-60-90 gg f.m.", 2, 1, 0, 3, 30, 1, 2.50, 0);
        // A single instalment that requires the invoice's account number (last column 1), which
        // drives the NContoCorrente error of case 9.
        Termine(9, "SDD 30 gg", 5, 0, 0, 1, 30, 0, 0, 1);
        // The start is fixed on day 31, so any invoice whose start month lacks a 31st cannot be
        // scheduled. Case 16 of April 2024 shows this.
        Termine(12, "Decorrenza il 31", 1, 2, 31, 1, 0, 0, 0, 0);

        const std::string a = inst.archivio();
        // FT1 and FT2 are sales lines and FTCAR is the purchase line. A sales generation offers
        // only FT1 and FT2, and the purchase window only FTCAR, after an empty entry. The third
        // column is bound twice, as both default document types of the line.
        const char *linee[][3] = {{"FT1", "FT", "FTV"}, {"FT2", "FT", "FTV"}, {"FTCAR", "FCAR", "FTA"}};
        for (const auto &l : linee)
            test::Esegui(a, "INSERT INTO LINEE (NOME, TIPO, TIPODOCDEF, TIPODOCDEFELAB) VALUES (:N, :T, :D, :D)",
                         [&](firebird::Query &q) {
                             q.setParam("N", std::string(l[0]));
                             q.setParam("T", std::string(l[1]));
                             q.setParam("D", std::string(l[2]));
                         });
        // Columns: type, invoice (F) or credit note (N) classification, and the party it is linked
        // to (C customer, F supplier). STRANO's X and any type missing from this table are listed
        // as ERRORE. FTA starts linked to suppliers; one test relinks it to customers.
        const char *tipi[][3] = {{"FTV", "F", "C"}, {"NCV", "N", "C"}, {"STRANO", "X", "C"}, {"FTA", "F", "F"}};
        for (const auto &t : tipi)
            test::Esegui(a, "INSERT INTO TIPIDOC (TIPODOCUMENTO, FATTURANOTACREDITO, COLLEGATOACLIOFOR) VALUES (:T, :F, :C)",
                         [&](firebird::Query &q) {
                             q.setParam("T", std::string(t[0]));
                             q.setParam("F", std::string(t[1]));
                             q.setParam("C", std::string(t[2]));
                         });
        // The only VAT code. Every row Inserisci writes uses it, so a total of 1000 taxable gives
        // 220 of VAT.
        test::Esegui(a, "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')");
        // Customer 1 pays collection charges (3), 3 as well (4), 2 does not and has no bank of ours.
        const char *clienti[][3] = {{"1", "3", "1"}, {"2", "0", "0"}, {"3", "4", "2"}};
        for (const auto &c : clienti)
            test::Esegui(a, "INSERT INTO CLIENTI (CODICE, RAGSOC, SPESEINCASSO, NSBANCA) VALUES (:C, 'Cliente', :S, :B)",
                         [&](firebird::Query &q) {
                             q.setParam("C", std::string(c[0]));
                             q.setParam("S", std::string(c[1]));
                             q.setParam("B", std::string(c[2]));
                         });
        // The only known supplier; any other supplier code, such as 999, is listed in error.
        test::Esegui(a, "INSERT INTO FORNITO (CODICE, RAGSOC, NSBANCA) VALUES ('101', 'Fornitore', 1)");

        // A settings store in database mode for user 1, whose SFT entries point at the working
        // folder, temp folder and archive. ASSERT_TRUE stops SetUp when the archive cannot be
        // connected, leaving dataModule empty.
        store.emplace(TTabXForm::Modo::Database, inst.programDir());
        store->SetUserPerNum(1);
        store->Inserisci("SFT", "LavoroDir", "1", "", "", "", "", lavoroDir, "");
        store->Inserisci("SFT", "TempDir", "1", "", "", "", "", inst.programDir() + "DEMO/Temp/", "");
        store->Inserisci("SFT", "Archivio", "1", "", "", "", "", inst.archivio(), "");
        ASSERT_TRUE(store->ConnettiDatabase1("Archivio"));
        dataModule.emplace(*store);
    }
    // Released in reverse order of construction: the data module before the store it was built
    // from, then the base fixture.
    void TearDown() override {
        dataModule.reset();
        store.reset();
        SettingsTest::TearDown();
    }

    // Appends one payment term to PAGAMENT in the working folder's INITAB, each argument going to
    // the field of the same meaning. The term is not visible to readers until post() writes the
    // row.
    void Termine(int codice, const std::string &descrizione, int tipo, int decorrenza, int giorno, int rate, int diff,
                 int intervallo, double spese, int richiedeConto) const {
        tables::Table t(joinPath(lavoroDir, "INITAB/PAGAMENT"), "PAGAMENT.DB");
        t.open();
        t.append();
        t.fieldByName("Codice").setInteger(codice);
        t.fieldByName("Descrizione").setString(descrizione);
        t.fieldByName("TipoPagamento").setInteger(tipo);
        t.fieldByName("Decorrenza").setInteger(decorrenza);
        t.fieldByName("GiornoDecorrenza").setInteger(giorno);
        t.fieldByName("NumeroRate").setInteger(rate);
        t.fieldByName("DiffGGRata1DaDecorr").setInteger(diff);
        t.fieldByName("IntervalloMesiTraRate").setInteger(intervallo);
        t.fieldByName("SpeseBancarie").setFloat(spese);
        t.fieldByName("RichiedeNContoCorrente").setInteger(richiedeConto);
        t.post();
    }

    // A sales (FATTURE/RIGHE) or purchase (FATTURECAR/RIGHEFATTURECAR) invoice with one row of its taxable
    // amount at 22 %.
    void Inserisci(const Fattura &f, bool acquisto = false) {
        // Purchase invoices go to FATTURECAR with CODICEFORNITORE in place of CODICECLIENTE, and
        // their rows go to RIGHEFATTURECAR.
        const std::string testata = acquisto ? "FATTURECAR" : "FATTURE";
        // A stated total wins; otherwise taxable plus VAT is used. The defaults give 1000 + 220 =
        // 1220, and invoice G of the first test gives 1005 + 221,10 = 1226,10.
        const double totale = f.totale.value_or(f.imponibile + f.iva);
        test::Esegui(inst.archivio(),
                     "INSERT INTO " + testata + " (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, " +
                         (acquisto ? "CODICEFORNITORE" : "CODICECLIENTE") +
                         ", TIPODOCUMENTO, PAGAMENTO, DECORRENZAPAGAMENTO, CODICEBANCA, BANCA, CODICEBANCAABI, "
                         "CODICESPORTELLOCAB, NCONTOCORRENTE, SPESEBANCARIE, RITACC, TOTALEIMPONIBILE, TOTALEIVA, "
                         "TOTALEDOCUMENTO, TOTNETTODAPAGARE) VALUES (:ID, :LINEA, :DATA, :NUMERO, :PERSONA, :TIPO, "
                         ":PAGAMENTO, :DECORRENZA, 7, :BANCA, :ABI, :CAB, :CONTO, :SPESE, :RITACC, :IMPONIBILE, :IVA, "
                         ":TOTALE, :NETTO)",
                     [&](firebird::Query &q) {
                         q.setParam("ID", f.id);
                         // A purchase left on the sales defaults is moved to FTCAR and FTA, so the
                         // same Fattura literals serve both kinds. A purchase whose line or type
                         // was set explicitly keeps it.
                         q.setParam("LINEA", acquisto && f.linea == "FT1" ? std::string("FTCAR") : f.linea);
                         q.setParam("DATA", f.data);
                         q.setParam("NUMERO", f.numero);
                         q.setParam("PERSONA", f.persona);
                         q.setParam("TIPO", acquisto && f.tipo == "FTV" ? std::string("FTA") : f.tipo);
                         q.setParam("PAGAMENTO", f.pagamento);
                         // Without a start date the parameter is never bound, which is what
                         // produces the "Dec " warning in the listings.
                         if (f.decorrenza) q.setParam("DECORRENZA", *f.decorrenza);
                         q.setParam("BANCA", f.banca);
                         q.setParam("ABI", f.abi);
                         q.setParam("CAB", f.cab);
                         q.setParam("CONTO", f.conto);
                         q.setParam("SPESE", f.spese);
                         q.setParam("RITACC", f.ritAcc);
                         q.setParam("IMPONIBILE", f.imponibile);
                         q.setParam("IVA", f.iva);
                         q.setParam("TOTALE", totale);
                         // Net to pay is the total less the withholding, e.g. 1220 - 0 = 1220 with
                         // the defaults.
                         q.setParam("NETTO", totale - f.ritAcc);
                     });
        // One row per invoice, carrying the whole taxable amount at VAT code 22. Its id comes from
        // m_righe, so rows of different invoices in one test never share an id.
        test::Esegui(inst.archivio(),
                     std::string("INSERT INTO ") + (acquisto ? "RIGHEFATTURECAR" : "RIGHE") +
                         " (ID, CODICEFATTURA, NRIGA, IMPORTO, CODIVA) VALUES (:ID, :FATTURA, 1, :IMPORTO, 22)",
                     [&](firebird::Query &q) {
                         // Pre-increment: the first row gets id 1. Ids written directly by a test,
                         // like 1001 to 1005, stay apart from these.
                         q.setParam("ID", static_cast<long long>(++m_righe));
                         q.setParam("FATTURA", f.id);
                         q.setParam("IMPORTO", f.imponibile);
                     });
    }

    // A stored instalment of an invoice, as an earlier generation or the editor left it.
    void RataMemorizzata(const char *tabella, const Date &data, const std::string &numero, const std::string &persona,
                         double codiceInterno) const {
        // Writes instalment 1 for 100 with only the key fields and an internal code, leaving the
        // total count, due date, bank and type empty. Rate then shows it as "1/  100,00 10  ". An
        // invoice with such a row is no longer listed. New instalments are numbered after its
        // code: 11 to 17 in the first test.
        tables::Table t(joinPath(lavoroDir, tabella), std::string(tabella) + ".DB");
        t.open();
        t.append();
        t.fieldByName("DataDocumento").setDate(data);
        t.fieldByName("NumeroDocumento").setString(numero);
        t.fieldByName("CodicePersona").setString(persona);
        t.fieldByName("NumeroRata").setInteger(1);
        t.fieldByName("CodiceInterno").setFloat(codiceInterno);
        t.fieldByName("ImportoRata").setFloat(100);
        t.post();
    }

    // The rows of a schedule table in key order, as "date number person k/n due amount code nsbank tipodoc".
    std::vector<std::string> Rate(const char *tabella) const {
        // Rows come in the table's key order, which the tests show to be date, then document
        // number, then person. Empty fields become empty text, so gaps in the expected strings
        // mark fields that were never set.
        tables::Table t(joinPath(lavoroDir, tabella), std::string(tabella) + ".DB");
        t.open();
        std::vector<std::string> righe;
        for (; !t.eof(); t.next()) {
            righe.push_back(t.fieldByName("DataDocumento").asString() + " " + t.fieldByName("NumeroDocumento").asString() +
                            " " + t.fieldByName("CodicePersona").asString() + " " +
                            t.fieldByName("NumeroRata").asString() + "/" + t.fieldByName("TotaleRate").asString() + " " +
                            t.fieldByName("DataScadenza").asString() + " " +
                            formatNumber(t.fieldByName("ImportoRata").asFloat(), "0.00") + " " +
                            t.fieldByName("CodiceInterno").asString() + " " + t.fieldByName("CodiceNsBanca").asString() +
                            " " + t.fieldByName("TipoDoc").asString());
        }
        return righe;
    }

    // Columns of one invoice, as text.
    std::vector<std::string> Testata(const std::string &tabella, const std::string &id, const std::string &colonne) const {
        // Returns the first row found, or an empty vector when no invoice has that id. The values
        // are the archive's text forms, e.g. "7,5" and "1229,15" with no trailing zeros.
        const auto righe = test::Righe(inst.archivio(), "SELECT " + colonne + " FROM " + tabella + " WHERE ID = :ID",
                                       [&](firebird::Query &q) { q.setParam("ID", id); });
        return righe.empty() ? std::vector<std::string>{} : righe.front();
    }

    // Dates are passed as the dd/mm/yyyy text typed in the window, so invalid text can be tested.
    // Empty numbers leave that end of the range open, as the range test shows.
    static RichiestaAnalisi Richiesta(const std::string &dal, const std::string &al, const std::string &linea = "FT1",
                                      const std::string &numeroDa = "", const std::string &numeroA = "") {
        RichiestaAnalisi r;
        r.dataIniziale = dal;
        r.dataFinale = al;
        r.numeroIniziale = numeroDa;
        r.numeroFinale = numeroA;
        r.linea = linea;
        return r;
    }

    test::Installazione inst;
    std::string lavoroDir;
    // Optional so it can be built inside SetUp, after the user exists, and released before the
    // base fixture's TearDown.
    std::optional<TTabXForm> store;
    // Built from *store; it must be reset before store.
    std::optional<TDataModuleBrinaPX> dataModule;

private:
    // Last row id handed out by Inserisci, per test.
    long long m_righe = 0;
};

// One listed invoice as a single line: warnings in brackets, status, type, payment code and
// description, start date, total to pay, VAT, bank of ours and charge flag. A whole listing can
// then be compared in one assertion.
std::string riga(const FatturaElencata &f) {
    return formatDate(f.dataDocumento) + " " + f.nDocumento + " " + f.codicePersona + " [" + f.avvisi + "] " +
           f.status + " " + f.tipoDocumento + " pag " + std::to_string(f.codicePagamento) + " \"" +
           f.descrizionePagamento + "\" dec " + formatDate(f.decorrenzaPagamento) + " " +
           formatNumber(f.totaleDaPagare.Valore(), "0.00") + " iva " + formatNumber(f.totaleIva.Valore(), "0.00") + " nsb " +
           std::to_string(f.codiceNsBanca) + " spese " + std::to_string(f.speseBancarie);
}

} // namespace

// Of the seven invoices only A, B, C and G are listed. D already has a stored instalment, E is on
// line FT2, and F falls after the range. C is listed in error and is the only one left out of
// generation.
TEST_F(GenerazioneScadenzeTest, ARunListsGeneratesAndPutsTheCollectionChargesOnTheInvoice) {
    // Customer 1 with no start date: listed with "Dec " and a start date of 31/03/2024 computed
    // from term 4.
    Fattura a{"A", G(15, 3), "1"};                   // customer 1 pays the charges; start date computed
    Fattura b{"B", G(20, 3), "2", "2", 1};           // no bank, no bank of ours
    b.imponibile = 100;
    b.iva = 22;
    b.decorrenza = G(20, 3);
    b.banca = b.abi = b.cab = "";
    Fattura c{"C", G(25, 3), "3", "1", 99};          // unknown payment term
    Fattura d{"D", G(28, 3), "4", "1", 1};           // has its schedule already
    Fattura e{"E", G(15, 3), "1/B", "1", 1};         // another line
    e.linea = "FT2";
    Fattura f{"F", G(10, 4), "5", "1", 1};           // after the range
    // Customer 3 with charges of 5 already on the invoice: the generation keeps them and uses its
    // 1226,10 total as it stands.
    Fattura g{"G", G(29, 3), "6", "3", 4};           // charges already on the invoice: kept, its total used
    g.imponibile = 1005;
    g.iva = 221.10;
    g.spese = 5;
    for (const Fattura &x : {a, b, c, d, e, f, g}) Inserisci(x);
    RataMemorizzata("SCADCLI", G(28, 3), "4", "1", 10);

    GenerazioneScadenze gen(*dataModule, GenereFatture::Vendite);
    EXPECT_TRUE(gen.clienti());
    EXPECT_EQ(gen.Linee(), (std::vector<std::string>{"FT1", "FT2"}));
    // std::nullopt means the analysis raised no message and produced a listing.
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("01/03/2024", "31/03/2024")), std::nullopt);
    EXPECT_EQ(gen.FattureElaborate(), 4);
    std::vector<std::string> elenco;
    for (const FatturaElencata &x : gen.FattureElencate()) elenco.push_back(riga(x));
    EXPECT_EQ(elenco, (std::vector<std::string>{
                          "15/03/2024 1 1 [Dec ]  FATTURA pag 4 \"RB 30-60-90 gg f.m.\" dec 31/03/2024 1220,00 iva "
                          "220,00 nsb 1 spese 1",
                          "20/03/2024 2 2 [B NsB ]  FATTURA pag 1 \"Rimessa diretta\" dec 20/03/2024 122,00 iva 22,00 "
                          "nsb 0 spese 0",
                          "25/03/2024 3 1 [Dec ] Err FATTURA pag 99 \"Errore: pagamento sconosciuto\" dec 25/03/2024 "
                          "1220,00 iva 220,00 nsb 1 spese 1",
                          "29/03/2024 6 3 [Dec ]  FATTURA pag 4 \"RB 30-60-90 gg f.m.\" dec 31/03/2024 1226,10 iva "
                          "221,10 nsb 2 spese 1",
                      }));
    // Each error word gets its own memo line, every line preceded by "\r\n", so the memo of one
    // invalid invoice starts with a line break.
    EXPECT_EQ(gen.Memo(), "\r\nFattura del 25/03/2024 N° 3 cliente: 1 irregolarità in CodicePagamento");

    // false means charges are not excluded: customers who pay collection charges get them on their
    // invoices before the instalments are split.
    const EsitoGenerazione esito = gen.GeneraScadenze(false);
    EXPECT_TRUE(esito.errori.empty());
    EXPECT_EQ(esito.fattureGenerate, 3);
    // 2,50 for each of the 3 instalments: 7,50 on the invoice, which then pays 1.007,50 + 221,65 of VAT.
    EXPECT_EQ(Testata("FATTURE", "A", "SPESEBANCARIE, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO"),
              (std::vector<std::string>{"7,5", "1007,5", "221,65", "1229,15"}));
    EXPECT_EQ(Testata("FATTURE", "G", "SPESEBANCARIE, TOTALEDOCUMENTO"), (std::vector<std::string>{"5", "1226,1"}));
    // A's new total 1229,15 split three ways gives 409,7166… The first instalment takes 409,71 and
    // the other two 409,72, adding back to 1229,15. G's 1226,10 splits into 408,70 exactly. B,
    // with no bank of ours, gets one instalment due on its own date with the bank field empty. D's
    // stored row sits between them by key.
    EXPECT_EQ(Rate("SCADCLI"), (std::vector<std::string>{
                                   "15/03/2024 1 1 1/3 30/04/2024 409,71 11 1 0",
                                   "15/03/2024 1 1 2/3 31/05/2024 409,72 12 1 0",
                                   "15/03/2024 1 1 3/3 30/06/2024 409,72 13 1 0",
                                   "20/03/2024 2 2 1/1 20/03/2024 122,00 14  0",
                                   "28/03/2024 4 1 1/  100,00 10  ",
                                   "29/03/2024 6 3 1/3 30/04/2024 408,70 15 2 0",
                                   "29/03/2024 6 3 2/3 31/05/2024 408,70 16 2 0",
                                   "29/03/2024 6 3 3/3 30/06/2024 408,70 17 2 0",
                               }));

    // A second analysis no longer lists what got its schedule.
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("01/03/2024", "31/03/2024")), std::nullopt);
    // The second analysis lists only C, still in error. A, B and G now have instalments, and D had
    // one already.
    EXPECT_EQ(gen.FattureElaborate(), 1);
    ASSERT_EQ(gen.FattureElencate().size(), 1u);
    EXPECT_EQ(gen.FattureElencate()[0].nDocumento, "3");
}

// With charges excluded, an invoice of a customer who pays them keeps 0 charges and its 1220
// total. The three instalments then split 1220 as 406,66 + 406,67 + 406,67.
TEST_F(GenerazioneScadenzeTest, ExcludingTheChargesLeavesTheInvoiceAsItWas) {
    Inserisci({"A", G(15, 3), "1"});
    GenerazioneScadenze gen(*dataModule, GenereFatture::Vendite);
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("15/03/2024", "15/03/2024")), std::nullopt);
    gen.GeneraScadenze(true);
    EXPECT_EQ(Testata("FATTURE", "A", "SPESEBANCARIE, TOTALEDOCUMENTO"), (std::vector<std::string>{"0", "1220"}));
    EXPECT_EQ(Rate("SCADCLI"), (std::vector<std::string>{
                                   "15/03/2024 1 1 1/3 30/04/2024 406,66 1 1 0",
                                   "15/03/2024 1 1 2/3 31/05/2024 406,67 2 1 0",
                                   "15/03/2024 1 1 3/3 30/06/2024 406,67 3 1 0",
                               }));
}

// When the invoice's VAT breakdown cannot hold the charges, a message is shown and the charges are
// dropped. The invoice is still generated, on the total it already had.
TEST_F(GenerazioneScadenzeTest, ChargesThatCannotEnterTheTotalsAreTakenBack) {
    Inserisci({"A", G(15, 3), "1"});
    // Five more VAT codes on the invoice: six in all, more than its slots hold.
    for (int codice = 1; codice <= 5; ++codice)
        test::Esegui(inst.archivio(),
                     "INSERT INTO RIGHE (ID, CODICEFATTURA, NRIGA, IMPORTO, CODIVA) VALUES (:ID, 'A', :N, 0, :IVA)",
                     [&](firebird::Query &q) {
                         // Ids from 1001 up cannot collide with the id 1 Inserisci gave the first
                         // row. The rows carry amount 0, so the invoice's totals stay at 1000 +
                         // 220.
                         q.setParam("ID", 1000 + codice);
                         q.setParam("N", codice + 1);
                         q.setParam("IVA", codice);
                     });
    GenerazioneScadenze gen(*dataModule, GenereFatture::Vendite);
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("15/03/2024", "15/03/2024")), std::nullopt);
    // Scripted answer for the box about too many VAT codes, which the generation is expected to
    // show.
    Box("answer OK Superato il numero massimo di codici IVA gestibili\n");
    const EsitoGenerazione esito = gen.GeneraScadenze(false);
    EXPECT_EQ(esito.fattureGenerate, 1);
    // The invoice keeps its totals and no charges; its instalments follow the total it keeps.
    EXPECT_EQ(Testata("FATTURE", "A", "SPESEBANCARIE, TOTALEDOCUMENTO"), (std::vector<std::string>{"0", "1220"}));
    EXPECT_EQ(Rate("SCADCLI"), (std::vector<std::string>{
                                   "15/03/2024 1 1 1/3 30/04/2024 406,66 1 1 0",
                                   "15/03/2024 1 1 2/3 31/05/2024 406,67 2 1 0",
                                   "15/03/2024 1 1 3/3 30/06/2024 406,67 3 1 0",
                               }));
}

TEST_F(GenerazioneScadenzeTest, WarningAndErrorWords) {
    // One invoice per case. numero is also its document number, prepara changes the defaults, and
    // avvisi, status and tipo are the listing's expected words. errori lists the memo words in the
    // order the generator writes them, e.g. payment, classification and customer for case 15.
    struct Caso {
        const char *numero;
        std::function<void(Fattura &)> prepara;
        const char *avvisi, *status, *tipo;
        std::vector<std::string> errori;   // memo words, in order
    };
    const Caso casi[] = {
        {"1", [](Fattura &) {}, "", "", "FATTURA", {}},
        {"2", [](Fattura &f) { f.decorrenza.reset(); }, "Dec ", "", "FATTURA", {}},
        {"3", [](Fattura &f) { f.decorrenza = G(15, 6, 1899); }, "Dec ", "", "FATTURA", {}},
        {"4", [](Fattura &f) { f.abi = ""; }, "B ", "", "FATTURA", {}},
        {"5", [](Fattura &f) { f.banca = ""; }, "B ", "", "FATTURA", {}},
        {"6", [](Fattura &f) { f.persona = "2"; }, "NsB ", "", "FATTURA", {}},
        {"7", [](Fattura &f) { f.persona = "2"; f.decorrenza.reset(); f.cab = ""; }, "Dec B NsB ", "", "FATTURA", {}},
        {"8", [](Fattura &f) { f.pagamento = 99; }, "", "Err", "FATTURA", {"CodicePagamento"}},
        {"9", [](Fattura &f) { f.pagamento = 9; }, "", "Err", "FATTURA", {"NContoCorrente"}},
        {"10", [](Fattura &f) { f.pagamento = 9; f.conto = "000012345"; }, "", "", "FATTURA", {}},
        {"11", [](Fattura &f) { f.tipo = "NCV"; }, "", "", "NOTA CRED.", {}},
        {"12", [](Fattura &f) { f.tipo = "STRANO"; }, "", "Err", "ERRORE", {"Classificazione Documento"}},
        {"13", [](Fattura &f) { f.tipo = "NESSUNO"; }, "", "Err", "ERRORE", {"Classificazione Documento"}},
        {"14", [](Fattura &f) { f.persona = "77"; }, "NsB ", "Err", "FATTURA", {"Codice Cliente"}},
        {"15", [](Fattura &f) { f.persona = "77"; f.pagamento = 99; f.tipo = "STRANO"; }, "NsB ", "Err", "ERRORE",
         {"CodicePagamento", "Classificazione Documento", "Codice Cliente"}},
        // A start day the month lacks (31 April): in error with the calculation's words.
        {"16", [](Fattura &f) { f.pagamento = 12; f.decorrenza.reset(); }, "Dec ", "Err", "FATTURA",
         {"DecorrenzaPagamento (Pagamento 12 \"Decorrenza il 31\": impossibile calcolare la decorrenza: il giorno di "
          "decorrenza 31 non esiste in aprile 2024)"}},
    };
    // Invoice k is dated k April, so the listing, which follows the dates, comes back in the same
    // order as casi. The loops below pair them by index.
    int giorno = 0;
    for (const Caso &c : casi) {
        Fattura f{std::string("W") + c.numero, G(++giorno, 4), c.numero};
        // The start date is set to the invoice date, so only cases that reset or change it earn
        // "Dec ". Case 3's 1899 date is treated like a missing one.
        f.decorrenza = f.data;
        c.prepara(f);
        Inserisci(f);
    }
    GenerazioneScadenze gen(*dataModule, GenereFatture::Vendite);
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("01/04/2024", "30/04/2024")), std::nullopt);
    const std::vector<FatturaElencata> elenco = gen.FattureElencate();
    ASSERT_EQ(elenco.size(), std::size(casi));
    std::string memo;
    giorno = 0;
    for (const Caso &c : casi) {
        const FatturaElencata &f = elenco[giorno++];
        EXPECT_EQ(f.nDocumento, c.numero);
        EXPECT_EQ(f.avvisi, c.avvisi) << c.numero;
        EXPECT_EQ(f.status, c.status) << c.numero;
        EXPECT_EQ(f.tipoDocumento, c.tipo) << c.numero;
        // The memo is rebuilt in the generator's own format, one line per error word, so its order
        // and wording are both checked.
        for (const std::string &parola : c.errori)
            memo += "\r\nFattura del " + formatDate(f.dataDocumento) + " N° " + c.numero + " cliente: " +
                    f.codicePersona + " irregolarità in " + parola;
    }
    // Index 7 is case 8, whose unknown term 99 shows this description in place of a term's.
    EXPECT_EQ(elenco[7].descrizionePagamento, "Errore: pagamento sconosciuto");
    EXPECT_EQ(gen.Memo(), memo);

    // Nothing is generated for the invoices in error.
    gen.GeneraScadenze(true);
    for (const std::string &r : Rate("SCADCLI")) {
        // Every Rate row starts with "dd/mm/yyyy ", 11 characters. The document number therefore
        // runs from offset 11 to the next space, e.g. "1" in "01/04/2024 1 1 1/3 …".
        const std::string numero = r.substr(11, r.find(' ', 11) - 11);
        for (const char *inErrore : {"8", "9", "12", "13", "14", "15", "16"}) EXPECT_NE(numero, inErrore) << r;
    }
    // Nine cases are free of errors: 1 to 7, 10 and 11. Eight of them are on term 4 with three
    // instalments, giving 24 rows, and case 10 adds one.
    EXPECT_EQ(Rate("SCADCLI").size(), 8u * 3u + 1u);   // case 10 is on a one-instalment term
}

TEST_F(GenerazioneScadenzeTest, DatesAndNumbersOfTheRange) {
    // Invoice n is dated n May, on term 1, so numbers and dates run together: 1, 2, 3, 9, 10, 11
    // and 23.
    for (int n : {1, 2, 3, 9, 10, 11, 23}) Inserisci({"N" + std::to_string(n), G(n, 5), std::to_string(n), "1", 1});
    GenerazioneScadenze gen(*dataModule, GenereFatture::Vendite);
    struct Caso {
        const char *dal, *al, *numeroDa, *numeroA;
        std::optional<std::string> messaggio;
        std::vector<std::string> numeri;
    };
    const char *date = "Per proseguire si prega di impostare correttamente le date";
    // The same generator is reused across cases. Each analysis replaces the previous listing, so
    // FattureElaborate must equal the count of the current case alone.
    const Caso casi[] = {
        {"01/05/2024", "31/05/2024", "", "", std::nullopt, {"1", "2", "3", "9", "10", "11", "23"}},
        // Numbers by their value: 2 to 10 takes 3 and 9 too.
        {"02/05/2024", "10/05/2024", "2", "10", std::nullopt, {"2", "3", "9", "10"}},
        {"02/05/2024", "31/05/2024", "2", "", std::nullopt, {"2", "3", "9", "10", "11", "23"}},
        {"01/05/2024", "31/05/2024", "", "9", std::nullopt, {"1", "2", "3", "9"}},
        {"02/05/2024", "31/05/2024", "3", "23", std::optional<std::string>("Non trovata una fattura con data e numero "
                                                                           "iniziali"), {}},
        {"01/05/2024", "30/05/2024", "1", "23", std::optional<std::string>("Non trovata una fattura con data e numero "
                                                                           "finali"), {}},
        {"01/05/2024", "31/05/2024", "1234567890123456789", "", std::optional<std::string>("Non trovata una fattura "
                                                                                           "con data e numero iniziali"), {}},
        {"", "31/05/2024", "", "", std::optional<std::string>(date), {}},
        {"01/05/2024", "31/02/2024", "", "", std::optional<std::string>(date), {}},
        {"1/5/24x", "31/05/2024", "", "", std::optional<std::string>(date), {}},
        // Backwards, the range would list nothing without a word.
        {"31/05/2024", "01/05/2024", "", "", std::optional<std::string>(kDateInvertite), {}},
    };
    // A case with a message must produce no listing check. The loop skips to the next case as soon
    // as the expected message is confirmed.
    for (const Caso &c : casi) {
        EXPECT_EQ(gen.AnalizzaFatture(Richiesta(c.dal, c.al, "FT1", c.numeroDa, c.numeroA)), c.messaggio)
            << c.dal << " " << c.numeroDa;
        if (c.messaggio) continue;
        std::vector<std::string> numeri;
        for (const FatturaElencata &f : gen.FattureElencate()) numeri.push_back(f.nDocumento);
        EXPECT_EQ(numeri, c.numeri) << c.dal << " " << c.numeroDa << " " << c.numeroA;
        EXPECT_EQ(gen.FattureElaborate(), static_cast<int>(c.numeri.size()));
    }
}

// ConfrontaNumeriDocumento returns -1, 0 or 1. Per the table, numbers are ordered by numeric value
// before text: "2" comes before "10", and "A/9" before "A/10". When values tie, "007" sorts before
// "7", "1/B" before "1/C", and "12" before "12A". An empty number comes before "1".
TEST(NumeriDocumento, ComparedByTheirValue) {
    struct Caso {
        const char *a, *b;
        int atteso;
    };
    const Caso casi[] = {{"2", "10", -1}, {"10", "2", 1},     {"10", "10", 0},  {"2/B", "10/B", -1},
                         {"A/9", "A/10", -1}, {"007", "7", -1}, {"7", "007", 1}, {"1/B", "1/C", -1},
                         {"", "1", -1},      {"12", "12A", -1}};
    for (const Caso &c : casi) EXPECT_EQ(ConfrontaNumeriDocumento(c.a, c.b), c.atteso) << c.a << " " << c.b;
}

TEST_F(GenerazioneScadenzeTest, PurchaseLinesOfSuppliers) {
    // Supplier 101 on term 1; Inserisci moves it to line FTCAR and type FTA.
    Fattura a{"P1", G(5, 2), "F-1", "101", 1};
    Fattura b{"P2", G(6, 2), "F-2", "999", 1};   // unknown supplier
    Inserisci(a, true);
    Inserisci(b, true);
    GenerazioneScadenze gen(*dataModule, GenereFatture::Acquisti);
    // FTA is linked to suppliers here, so the generator works on suppliers and its grid has a
    // supplier code column.
    EXPECT_FALSE(gen.clienti());
    EXPECT_TRUE(gen.GenScad().hasField("CodiceFornitore"));
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("01/02/2024", "28/02/2024", "FTCAR")), std::nullopt);
    const auto elenco = gen.FattureElencate();
    ASSERT_EQ(elenco.size(), 2u);
    for (const FatturaElencata &f : elenco) {
        // Purchase invoices never carry charges here, and both lack a start date.
        EXPECT_EQ(f.avvisi, "Dec NsB ") << f.nDocumento;   // a supplier has no bank of ours
        EXPECT_EQ(f.speseBancarie, 0) << f.nDocumento;
    }
    EXPECT_EQ(elenco[1].status, "Err");
    // Supplier errors name "fornitore" where sales errors name "cliente".
    EXPECT_EQ(gen.Memo(), "\r\nFattura del 06/02/2024 N° F-2 fornitore: 999 irregolarità in Codice Fornitore");
    gen.GeneraScadenze(false);
    // Only F-1 is generated: one instalment on term 1, due on the invoice date for 1220, with
    // internal code 1. Nothing reaches the customers' table.
    EXPECT_EQ(Rate("SCADFOR"), (std::vector<std::string>{"05/02/2024 F-1 101 1/1 05/02/2024 1220,00 1  0"}));
    EXPECT_TRUE(Rate("SCADCLI").empty());
}

TEST_F(GenerazioneScadenzeTest, APurchaseLineLinkedToCustomersPutsNoChargesOnPurchaseInvoices) {
    // Relinking FTA to customers makes this purchase line a customer line: its instalments go to
    // SCADCLI, while charges are still withheld.
    test::Esegui(inst.archivio(), "UPDATE TIPIDOC SET COLLEGATOACLIOFOR = 'C' WHERE TIPODOCUMENTO = 'FTA'");
    Inserisci({"P1", G(5, 2), "F-1", "1", 4}, true);   // customer 1 pays collection charges
    Inserisci({"S1", G(5, 2), "F-1", "1", 4});          // a sales invoice with the same date and number
    GenerazioneScadenze gen(*dataModule, GenereFatture::Acquisti);
    EXPECT_TRUE(gen.clienti());
    EXPECT_TRUE(gen.GenScad().hasField("CodiceCliente"));
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("01/02/2024", "28/02/2024", "FTCAR")), std::nullopt);
    // Only the purchase invoice is listed. The sales invoice S1, on its own table and line FT1, is
    // not read by a purchase generation despite sharing date and number.
    ASSERT_EQ(gen.FattureElencate().size(), 1u);
    EXPECT_EQ(gen.FattureElencate()[0].speseBancarie, 0);
    EXPECT_EQ(gen.FattureElencate()[0].avvisi, "Dec ");
    // A single memo line explains why customer 1's charges are not assigned to the purchase
    // invoice.
    EXPECT_EQ(gen.Memo(), "\r\nLinea di acquisto collegata ai clienti: le spese bancarie non vengono assegnate alle "
                          "fatture di acquisto");
    gen.GeneraScadenze(false);
    // 1220 is split as 406,66 + 406,67 + 406,67 with no charges added, due at the end of March,
    // April and May.
    EXPECT_EQ(Rate("SCADCLI"), (std::vector<std::string>{
                                   "05/02/2024 F-1 1 1/3 31/03/2024 406,66 1 1 0",
                                   "05/02/2024 F-1 1 2/3 30/04/2024 406,67 2 1 0",
                                   "05/02/2024 F-1 1 3/3 31/05/2024 406,67 3 1 0",
                               }));
    // Neither invoice gets charges: not the purchase invoice, and not the sales invoice with the
    // same date and number.
    EXPECT_EQ(Testata("FATTURECAR", "P1", "SPESEBANCARIE, TOTALEDOCUMENTO"), (std::vector<std::string>{"0", "1220"}));
    EXPECT_EQ(Testata("FATTURE", "S1", "SPESEBANCARIE, TOTALEDOCUMENTO"), (std::vector<std::string>{"0", "1220"}));
}

// An invoice whose second due date cannot exist gets none of its instalments (nor its bank charges): it
// is reported, the invoices after it are generated, and the next analysis lists it again.
TEST_F(GenerazioneScadenzeTest, AnInvoiceGetsAllItsInstalmentsOrNone) {
    // Posticipo day 31 in a 30-day month for the second instalment's month.
    tables::Table t(joinPath(lavoroDir, "INITAB/PAGAMENT"), "PAGAMENT.DB");
    t.open();
    // Term 4 must exist (it is added in SetUp). The edit keeps its three instalments but starts
    // them on the invoice date.
    ASSERT_TRUE(t.findKey({tables::Value{4LL}}));
    t.edit();
    t.fieldByName("Decorrenza").setInteger(0);
    t.fieldByName("MeseEscluso1").setInteger(6);
    t.fieldByName("TipoEsclusione1").setInteger(2);
    t.fieldByName("GiornoPosticipo1").setInteger(31);
    t.post();
    t.close();
    // A is on term 4 and fails on its second instalment in June. B is on term 1, a single
    // instalment on 16/04, and is generated.
    Fattura a{"A", G(15, 4), "1"};
    a.decorrenza = a.data;
    Fattura b{"B", G(16, 4), "2", "1", 1};
    b.decorrenza = b.data;
    Inserisci(a);
    Inserisci(b);
    GenerazioneScadenze gen(*dataModule, GenereFatture::Vendite);
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("01/04/2024", "30/04/2024")), std::nullopt);
    // Taken before generation, so the check after it sees exactly the one memo line generation
    // appends.
    const std::string memo = gen.Memo();
    const EsitoGenerazione esito = gen.GeneraScadenze(false);
    const std::string perche = "Pagamento 4 \"RB 30-60-90 gg f.m.\": impossibile calcolare la scadenza della rata "
                               "2: il giorno di posticipo 31 non esiste in giugno 2024";
    EXPECT_EQ(esito.errori, (std::vector<std::string>{"Fattura del 15/04/2024 N° 1: " + perche}));
    EXPECT_EQ(esito.fattureGenerate, 1);
    EXPECT_EQ(gen.Memo(), memo + "\r\nFattura del 15/04/2024 N° 1 cliente: 1 irregolarità in DataScadenza (" +
                              perche + ")");
    const std::vector<std::string> rate = Rate("SCADCLI");
    ASSERT_FALSE(rate.empty());
    // Every instalment written belongs to B; none of A's three survive, not even the first, which
    // could be computed.
    for (const std::string &r : rate) EXPECT_EQ(r.rfind("16/04/2024 2 ", 0), 0u) << r;
    // Customer 1 pays collection charges: invoice A has none, since it has no instalments.
    EXPECT_EQ(Testata("FATTURE", "A", "SPESEBANCARIE"), (std::vector<std::string>{"0"}));
    // A is listed again because it still has no instalments, while B, now scheduled, drops out.
    ASSERT_EQ(gen.AnalizzaFatture(Richiesta("01/04/2024", "30/04/2024")), std::nullopt);
    const std::vector<FatturaElencata> elenco = gen.FattureElencate();
    ASSERT_EQ(elenco.size(), 1u);
    EXPECT_EQ(elenco[0].nDocumento, "1");
}

TEST_F(GenerazioneScadenzeTest, TheWindowKeepsTheLastLineAndOpensWithoutItsIcon) {
    Inserisci({"A", G(15, 3), "1"});
    // The installation has no Grafica folder: the window opens without its icon.
    store->Inserisci("SFT", "UltimaLineaGenScad", "1", "", "", "", "", "FT2", "");
    {
        // Raw pointer with explicit delete: the window must be gone before box().Verifica() and
        // before the saved last line is read.
        auto *finestra = new TGenScadForm(*dataModule, GenereFatture::Vendite);
        auto *linea = finestra->findChild<QComboBox *>("ComboLinea");
        ASSERT_NE(linea, nullptr);
        EXPECT_EQ(linea->currentText(), "FT2");
        EXPECT_EQ(finestra->windowTitle(), "Scadenza Pagamenti Fattura - Ditta: DEMO");
        // Three entries: an empty one, then FT1 and FT2.
        EXPECT_EQ(linea->count(), 3);   // the empty entry first

        // The answers are queued in the order the boxes come. The first analysis, with no dates,
        // gets the date message. Generating before any list gets the request to list first. The
        // confirmation after the real analysis is cancelled, so SCADCLI stays empty.
        Box("answer OK Per proseguire si prega di impostare correttamente le date\n"
            "answer OK Generare prima la lista fatture\n"
            "answer Cancel Confermare generazione scadenze e assegnazione spese bancarie\n");
        finestra->ButtonAnalizzaClick();
        finestra->ButtonGeneraClick();
        linea->setCurrentIndex(linea->findText("FT1"));
        finestra->findChild<QLineEdit *>("EditDataIniziale")->setText("01/03/2024");
        finestra->findChild<QLineEdit *>("EditDataFinale")->setText("31/03/2024");
        finestra->ButtonAnalizzaClick();
        EXPECT_EQ(finestra->findChild<QLabel *>("LabelFattElaborate")->text(), "1");
        finestra->ButtonGeneraClick();   // cancelled
        EXPECT_TRUE(Rate("SCADCLI").empty());
        finestra->close();
        delete finestra;
        box().Verifica();
    }
    // The line chosen last, FT1, is what gets saved for DEMO, not the FT2 the window opened with.
    EXPECT_EQ(test::Righe(inst.databaseUtenti(),
                          "SELECT VALORE FROM TABCORVALE WHERE PARAMETRO = 'UltimaLineaGenScad' AND INTESTAZIONE = 'DEMO'"),
              (std::vector<std::vector<std::string>>{{"FT1"}}));

    // A last line that is not among the lines selects nothing.
    store->Inserisci("SFT", "UltimaLineaGenScad", "1", "", "", "", "", "VECCHIA", "");
    TGenScadForm altra(*dataModule, GenereFatture::Vendite);
    // Index -1 means no entry is current, not even the empty one.
    EXPECT_EQ(altra.findChild<QComboBox *>("ComboLinea")->currentIndex(), -1);
}

// The export through the host, as it is called: a modeless window driven by a script over the demo
// installation, whose December invoices of customer 1 (who pays collection charges) have no schedule yet.
TEST(GenerazioneScadenzeBpx, TheExportsGenerateTheDemoSchedules) {
    test::TempDir dir;
    const std::string home = dir.path() + "/inst";
    demo::CreaInstallazioneDemo(home);
    const demo::PercorsiDemo p = demo::Percorsi(home);
    // Counts SCADCLI rows of the demo working folder, read before and after the runs.
    const auto righeScadCli = [&] {
        tables::Table t(joinPath(p.lavoroDir, "SCADCLI"), "SCADCLI.DB");
        t.open();
        return t.recordCount();
    };
    const long long prima = righeScadCli();
    // The window driven by a script through the export, as the host calls it.
    const auto chiama = [&](const std::string &esportazione, const std::string &passi) {
        const std::string copione = dir.file("genscad.txt");
        std::ofstream(copione) << "window Scadenza Pagamenti Fattura - Ditta: DEMO\n" << passi;
        return test::esegui(test::buildDir() + "/bpx call --home " + test::q(home) + " " + esportazione +
                            " 1 0 --ui " + test::q(copione));
    };
    const std::string analisiEGenerazione = "type EditDataIniziale 01/12/2024\n"
                                            "type EditDataFinale 31/12/2024\n"
                                            "click ButtonAnalizza\n"
                                            "click ButtonGenera\n"
                                            "answer OK Confermare generazione scadenze e assegnazione spese bancarie\n"
                                            "answer OK Generazione scadenze terminata\n";
    // FT2 is chosen after generating and before closing, so it is the line saved for user 1, as
    // checked at the end.
    const test::Esito e = chiama("ShowGenScadFormX", "choose ComboLinea FT1\n" + analisiEGenerazione +
                                                         "choose ComboLinea FT2\nclose\n");
    ASSERT_EQ(e.stato, 0) << e.out << e.err;
    // The host reports the window it drove on stderr under a "[window]" tag; finding it shows the
    // script reached the right window.
    EXPECT_NE(e.err.find("[window] Scadenza Pagamenti Fattura - Ditta: DEMO"), std::string::npos) << e.err;
    EXPECT_GT(righeScadCli(), prima);
    // Invoice 24 of customer 1 on the 3-instalment bills term: 2,50 each on the invoice.
    EXPECT_EQ(test::Righe(p.archivio, "SELECT SPESEBANCARIE FROM FATTURE WHERE ID = '24'"),
              (std::vector<std::vector<std::string>>{{"7,5"}}));
    // The purchase window on the line preselected for the user: invoice 517 of supplier 105 gets its schedule.
    const test::Esito acquisti = chiama("ShowGenScadCarFormX", analisiEGenerazione + "close\n");
    ASSERT_EQ(acquisti.stato, 0) << acquisti.out << acquisti.err;
    {
        tables::Table t(joinPath(p.lavoroDir, "SCADFOR"), "SCADFOR.DB");
        t.open();
        // Range bounds that are equal restrict the table to one invoice's key of date, number and
        // supplier. Its count is then that invoice's instalments.
        t.setRange({Date::fromYmd(2024, 12, 31), std::string("4/2024"), std::string("105")},
                   {Date::fromYmd(2024, 12, 31), std::string("4/2024"), std::string("105")});
        EXPECT_GT(t.recordCount(), 0);
    }
    // The line chosen last is the user's own: the other user keeps the demo's.
    EXPECT_EQ(test::Righe(p.userDb, "SELECT UTENTE, VALORE FROM TABCORVALE WHERE PARAMETRO = 'UltimaLineaGenScad' "
                                    "ORDER BY UTENTE"),
              (std::vector<std::vector<std::string>>{{"1", "FT2"}, {"2", "FT1"}}));
}

// The grid shows the totals as amounts (lire whole) under titles read whole; the focus goes back to the
// wrong field after the warning; Escape closes the window, which opens centred and comes back where it
// was left.
TEST_F(GenerazioneScadenzeTest, TheWindowReadsAndKeepsItsPlace) {
    // Positional fields. A is 1759,20 + 387,02 = 2146,22; B, dated 2001, is 2.633.000 + 579.260 =
    // 3.212.260, shown whole with no decimals.
    Inserisci({"A", G(15, 3), "1", "1", 4, "FTV", "FT1", 1759.2, 387.02});
    Inserisci({"B", G(20, 12, 2001), "2", "1", 4, "FTV", "FT1", 2633000, 579260});
    auto finestra = std::make_unique<TGenScadForm>(*dataModule, GenereFatture::Vendite);
    finestra->show();
    QCoreApplication::processEvents();
    const QRect schermo = finestra->screen()->availableGeometry();
    // The distance allowed between the window's centre and the screen's, to absorb frame margins.
    EXPECT_LE((finestra->geometry().center() - schermo.center()).manhattanLength(), 6);   // a frame's margins apart
    auto *linea = finestra->findChild<QComboBox *>("ComboLinea");
    auto *dal = finestra->findChild<QLineEdit *>("EditDataIniziale");
    auto *al = finestra->findChild<QLineEdit *>("EditDataFinale");
    linea->setCurrentIndex(linea->findText("FT1"));
    const struct {
        const char *dal, *al;
        QLineEdit *campo;
    } errati[] = {{"31/13/2001", "31/12/2024", dal}, {"01/12/2001", "", al}, {"31/12/2024", "01/12/2001", dal}};
    for (const auto &e : errati) {
        dal->setText(e.dal);
        al->setText(e.al);
        // Focus is moved elsewhere first, so the check proves the warning itself put the focus
        // back.
        finestra->findChild<QPushButton *>("ButtonChiudi")->setFocus();
        Box("answer OK");
        finestra->ButtonAnalizzaClick();
        box().Verifica();
        EXPECT_EQ(finestra->focusWidget(), e.campo) << e.dal << " " << e.al;
    }
    // This range covers both invoices. B, the older one, is row 0.
    dal->setText("01/12/2001");
    al->setText("31/03/2024");
    finestra->ButtonAnalizzaClick();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *griglia = finestra->findChild<ui::DataGrid *>("GridGenScad");
    ASSERT_NE(griglia, nullptr);
    QAbstractItemModel *m = griglia->model();
    ASSERT_EQ(m->rowCount(), 2);
    const int totale = griglia->tableModel()->columnOfField("TotaleDaPagare");
    const int iva = griglia->tableModel()->columnOfField("TotaleIva");
    EXPECT_EQ(m->index(0, totale).data().toString(), "3.212.260");
    EXPECT_EQ(m->index(0, iva).data().toString(), "579.260");
    EXPECT_EQ(m->index(1, totale).data().toString(), "2.146,22");
    EXPECT_EQ(m->index(1, iva).data().toString(), "387,02");
    // Each column is at least as wide as its header's size hint, so no title is cut.
    for (int c = 0; c < m->columnCount(); ++c)
        EXPECT_GE(griglia->columnWidth(c), griglia->horizontalHeader()->sectionSizeHint(c))
            << m->headerData(c, Qt::Horizontal).toString().toStdString();

    finestra->move(schermo.left() + 30, schermo.top() + 40);
    finestra->resize(640, 420);
    // Escape hides the window. Resetting the pointer then destroys it, after which a new sales
    // window must open at the place and size left here.
    QTest::keyClick(finestra.get(), Qt::Key_Escape);
    EXPECT_FALSE(finestra->isVisible());
    finestra.reset();
    TGenScadForm ancora(*dataModule, GenereFatture::Vendite);
    EXPECT_EQ(ancora.pos(), QPoint(schermo.left() + 30, schermo.top() + 40));
    EXPECT_EQ(ancora.size(), QSize(640, 420));
    // The purchase window keeps a place of its own.
    TGenScadForm acquisti(*dataModule, GenereFatture::Acquisti);
    // The purchase window's saved size differs from the one just set on the sales window.
    EXPECT_NE(acquisti.size(), QSize(640, 420));
}

TEST_F(GenerazioneScadenzeTest, TheWindowWarnsInTheOldModeAndOpensAllTheSame) {
    // Turns on the mode in which the window warns before it opens.
    test::Esegui(inst.archivio(), "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'ModoContabScad', '1')");
    Box("answer OK Questa schermata non dovrebbe essere utilizzata perchè destinata alla modalità paradox\n");
    TGenScadForm finestra(*dataModule, GenereFatture::Acquisti);
    EXPECT_FALSE(finestra.findChild<QLabel *>("LabelVecchiaVersione")->isHidden());
    // The window still fills its lines: the empty entry and FTCAR.
    EXPECT_EQ(finestra.findChild<QComboBox *>("ComboLinea")->count(), 2);   // "" and FTCAR
    EXPECT_TRUE(box().Mostrato("[warning] Questa schermata non dovrebbe essere utilizzata"));
}
