// The batch analysis over a small company: each irregularity the posting rules know, produced by one
// invoice, with its status in the list and its words in the report; the filters' messages; the list
// of the bills-only mode; the instalment check against the stored schedules; the window around them.
#include "PostingFixture.h"

#include "common/Arrotonda.h"
#include "instalments/CalcoloRate.h"
#include "posting/AnalisiFatture.h"
#include "posting/ContabilizzaFattureForm.h"
#include "posting/ControlloScadenze.h"

#include "platform/ui/TableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <fstream>
#include <functional>
#include <map>

namespace bpx::test {
namespace {

namespace lf = lista_fatture;

struct Scadenza {
    int numero = 1;
    double importo = 0;
    int tipoPagamento = 1;
    Date scadenza;
    long long nsBanca = 0;
    double codiceInterno = 0;
    int raggruppato = 0;
    double gruppo = 0;
    int contabilizzato = 0;
};

// An invoice header with the columns the analysis reads.
struct DatiFattura {
    std::string numero;
    std::string tipo = "FTV";
    std::string persona = "1";
    double totale = 122, daPagare = 122, iva = 22, imponibile = 100;
    std::string codIva = "22";
    int pagamento = 1;
    std::string registrato = "0";
    std::string linea = "FT1";
    Date data = Date::fromYmd(demo::kAnnoDemo, 3, 15);
    std::string protocollo;        // purchases
    std::string ricezione;         // purchases, "dd/MM/yyyy hh:mm:ss"
    bool registrazione = true;     // purchases: registered on the document date, or no registration date
};

struct Riga {
    std::string status, ragSoc, causale2;
};

class AnalisiFattureTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        tempDir = lavoroDir + "Temp/";
        store->Inserisci("SFT", "TempDir", "1", "", "", "", "", tempDir, "");
        Sql("INSERT INTO LINEE (NOME, TIPO, OBBLIGOMOVMAG) VALUES ('FT1', 'FT', '0')");
        Sql("INSERT INTO LINEE (NOME, TIPO, OBBLIGOMOVMAG) VALUES ('FTM', 'FT', '1')");
        Sql("INSERT INTO LINEE (NOME, TIPO, OBBLIGOMOVMAG) VALUES ('FCAR', 'FCAR', NULL)");
        TipoDoc("FTV", "1", "F", "20");
        TipoDoc("FTA", "11", "F", "");
        TipoDoc("FTB", "1", "F", "0");
    }

    void Sql(const std::string &sql, const std::function<void(firebird::Query &)> &parametri = {}) const {
        Esegui(inst.archivio(), sql, parametri);
    }

    void TipoDoc(const std::string &codice, const std::string &causale, const std::string &genere,
                 const std::string &giro) const {
        Sql("INSERT INTO TIPIDOC (TIPODOCUMENTO, CAUSALECONTABILE, FATTURANOTACREDITO, CAUSALEGIROCASSAEFFETTI) "
            "VALUES (:T, :C, :F, :G)",
            [&](firebird::Query &q) {
                q.setParam("T", codice);
                if (causale.empty()) q.setParamNull("C"); else q.setParam("C", causale);
                q.setParam("F", genere);
                if (giro.empty()) q.setParamNull("G"); else q.setParam("G", giro);
            });
    }

    // Without instalments of its own the invoice gets one cash instalment of the whole amount to pay.
    // Returns the invoice's ID.
    std::string Inserisci(bool acquisto, const DatiFattura &t, std::vector<Scadenza> rate = {},
                          const std::vector<RigaFattura> &righe = {}) {
        if (rate.empty()) rate.push_back({1, t.daPagare, 1, t.data});
        const std::string id = (acquisto ? "A" : "V") + std::to_string(++m_fatture);
        Fattura(acquisto, id, t.linea, t.data, t.numero, t.persona, righe);
        Sql(std::string("UPDATE ") + (acquisto ? "FATTURECAR" : "FATTURE") +
                " SET TIPODOCUMENTO = :TIPO, TOTALEDOCUMENTO = :TOT, TOTNETTODAPAGARE = :NETTO, TOTALEIVA = :IVA, "
                "IMPONIBILE1 = :IMP, CODIVA1 = :COD, PAGAMENTO = :PAG, REGISTRATO = :REG, SCARICATO = '0'" +
                (acquisto ? ", NPROTOCOLLO = :PROT, DATAREGISTRAZIONE = :DATAREG, RECEPTION_TIME = :RIC" : "") +
                " WHERE ID = :ID",
            [&](firebird::Query &q) {
                q.setParam("TIPO", t.tipo);
                q.setParam("TOT", t.totale);
                q.setParam("NETTO", t.daPagare);
                q.setParam("IVA", t.iva);
                q.setParam("IMP", t.imponibile);
                if (t.codIva.empty()) q.setParamNull("COD"); else q.setParam("COD", t.codIva);
                q.setParam("PAG", static_cast<long long>(t.pagamento));
                q.setParam("REG", t.registrato);
                if (acquisto) {
                    if (t.protocollo.empty()) q.setParamNull("PROT"); else q.setParam("PROT", t.protocollo);
                    if (t.registrazione) q.setParam("DATAREG", t.data); else q.setParamNull("DATAREG");
                    if (t.ricezione.empty()) q.setParamNull("RIC"); else q.setParam("RIC", t.ricezione);
                }
                q.setParam("ID", id);
            });
        tables::Table s = Tabella(acquisto ? "SCADFOR" : "SCADCLI");
        s.open();
        for (const Scadenza &r : rate) {
            s.append();
            s.fieldByName("DataDocumento").setDate(t.data);
            s.fieldByName("NumeroDocumento").setString(t.numero);
            s.fieldByName("CodicePersona").setString(t.persona);
            s.fieldByName("NumeroRata").setInteger(r.numero);
            s.fieldByName("ImportoRata").setFloat(r.importo);
            s.fieldByName("TipoPagamento").setInteger(r.tipoPagamento);
            s.fieldByName("DataScadenza").setDate(r.scadenza.isEmpty() ? t.data : r.scadenza);
            s.fieldByName("CodiceNsBanca").setInteger(r.nsBanca);
            s.fieldByName("CodiceInterno").setFloat(r.codiceInterno);
            s.fieldByName("Raggruppato").setInteger(r.raggruppato);
            s.fieldByName("CodiceIntRaggrupp").setFloat(r.gruppo);
            s.fieldByName("Contabilizzato").setInteger(r.contabilizzato);
            s.post();
        }
        return id;
    }

    // One analysis over the given number range; the list as status/short name/giro code per number.
    std::map<std::string, Riga> Analizza(AnalisiFatture &analisi, const ParametriContabilizzazione &p,
                                         const FiltroFatture &filtro) {
        Box("answer OK Analisi terminata");
        EXPECT_TRUE(analisi.Analizza(p, filtro));
        std::map<std::string, Riga> righe;
        tables::Table &l = analisi.Lista();
        for (l.first(); !l.eof(); l.next())
            righe[l.fieldByName(lf::kNDocumento).asString()] = {l.fieldByName(lf::kStatus).asString(),
                                                                l.fieldByName(lf::kRagSoc).asString(),
                                                                l.fieldByName(lf::kCausale2).asString()};
        return righe;
    }

    static FiltroFatture Filtro(const std::string &da = {}, const std::string &a = {}) {
        FiltroFatture f;
        f.DataIniziale = "01/01/" + std::to_string(demo::kAnnoDemo);
        f.DataFinale = "31/12/" + std::to_string(demo::kAnnoDemo);
        f.NumIniziale = da;
        f.NumFinale = a.empty() ? da : a;
        return f;
    }

    static ParametriContabilizzazione Vendite(TipoContabilizzazione tipo = TipoContabilizzazione::FattureEdEffetti) {
        ParametriContabilizzazione p;
        p.Linea = "FT1";
        p.Tipo = tipo;
        return p;
    }

    std::string tempDir;
    int m_fatture = 0;
};

// Each case is one sales invoice (its number selects it) that differs from a sound one in one point.
TEST_F(AnalisiFattureTest, ControlliDelleFattureDiVendita) {
    Persona("CLIENTI", "2", "99999999999", "");   // an account the chart does not know
    Persona("CLIENTI", "3", "", "");
    Persona("CLIENTI", "4", "05001000001", "");   // no counterpart for a reason code that wants one
    Causale(5, "D", {{"25001000001", "A", 1}}, 0, 1, 0);                          // no VAT slot, VAT register 1
    Causale(6, "D", {{"25001000001", "A", 1}, {"15001000001", "A", 2}}, 1, 1, 0); // counterpart moved
    TipoDoc("NOCAU", "", "F", "");
    TipoDoc("GEN", "1", "X", "");
    TipoDoc("CAU77", "77", "F", "");
    TipoDoc("NOIVA", "5", "F", "");
    TipoDoc("GIRO99", "1", "F", "99");
    TipoDoc("CPART", "6", "F", "");
    TipoDoc("ECC", "1", "F", "");
    TipoDoc("BAN", "1", "F", "");
    Eccezione("ECC", 2, 1, 98);        // an exception that names no reason code
    Eccezione("ECC", 2, 2, 20);
    Eccezione("ECC", 2, 4, 21);
    Eccezione("ECC", 2, std::nullopt, 20);
    Eccezione("BAN", 2, 1, 20);        // only by bank: an instalment without own bank finds nothing
    ScriviDitCust([](tables::Table &t) { t.fieldByName("TipoContabilizzazioneFt").setString("ContropartitaInRighe"); });
    Registrazione(Giorno(2, 1), 1, 1, "V", 1, 140);  // protocol 140 of the sales register is taken

    const Date scad = Giorno(30, 4);
    struct Caso {
        const char *numero;
        std::function<void(DatiFattura &)> cambia;
        std::vector<Scadenza> rate;
        std::vector<RigaFattura> righe;
        const char *parole;   // nullptr: no report line
        const char *status;
    };
    const Caso casi[] = {
        {"1", {}, {}, {}, nullptr, ""},
        {"2", [](DatiFattura &t) { t.tipo = "NOTYPE"; }, {}, {}, "Tipo documento non riconosciuto", "Errore"},
        {"3", [](DatiFattura &t) { t.tipo = "NOCAU"; }, {}, {}, "causale contabilizzazione non settata", "Errore"},
        {"4", [](DatiFattura &t) { t.tipo = "GEN"; }, {}, {}, "Tipo documento - non identificata fattura o nota credito", "Errore"},
        {"5", [](DatiFattura &t) { t.tipo = "CAU77"; }, {}, {}, "Tipo documento - Causale contabilizz. sconosciuta", "Errore"},
        {"6", [](DatiFattura &t) { t.tipo = "NOIVA"; }, {}, {}, "Tipo documento - Causale contabilizzazione con dati incompleti sez. IVA", "Errore"},
        {"7", [](DatiFattura &t) { t.tipo = "GIRO99"; }, {}, {}, "Tipo documento - Causale giro cassa eff. sconosciuta", "Errore"},
        {"8", [](DatiFattura &t) { t.persona = "404"; }, {}, {}, "Codice cliente", "Errore"},
        {"9", [](DatiFattura &t) { t.persona = "2"; }, {}, {}, "conto associato al cliente", "Errore"},
        {"10", [](DatiFattura &t) { t.persona = "3"; }, {}, {}, "conto associato al cliente", "Errore"},
        {"11", [](DatiFattura &t) { t.tipo = "CPART"; t.persona = "4"; }, {}, {}, "contropartita associata al cliente", "Errore"},
        {"12", {}, {{1, 122, 1, scad, 0, 500, 1, 999}}, {}, "Irregolarità in scadenze sommate", "Errore"},
        {"13", {}, {{1, 61, 1, scad}, {2, 60.98, 1, scad}}, {}, "Totale rate", "Errore"},       // 0,02 short
        {"14", {}, {{1, 61, 1, scad}, {2, 60.995, 1, scad}}, {}, nullptr, ""},                  // 0,005 short
        {"15", [](DatiFattura &t) { t.totale = 0; t.daPagare = 0; t.iva = 0; t.imponibile = 0; }, {}, {},
         "Totale nullo (avviso non bloccante)", ""},
        {"140/B", {}, {}, {}, "Numero protocollo impegnato", "Errore"},
        {"16", [](DatiFattura &t) { t.codIva = "0"; }, {}, {}, "codici iva - codice iva nullo, non usare codice iva 0", "Errore"},
        {"17", {}, {}, {{"05001000001", 50}, {"99999999999", 50}}, "conti associati alle righe documento", "Errore"},
        {"18", [](DatiFattura &t) { t.tipo = "ECC"; }, {{1, 122, 2, scad, 1}}, {},
         "Causale giro cassa eff. sconosciuta (eccezione sulla scadenza del 30/04/2024, Tipo doc.: \"ECC\", "
         "Tipo pag.: \"2\", Cod. Ns. Banca: \"1\")", "Errore"},
        {"19", [](DatiFattura &t) { t.tipo = "ECC"; }, {{1, 61, 2, scad, 2}, {2, 61, 2, scad, 4}}, {},
         "le eccezioni relative alle scadenze associate a questa fattura richiamano più di una causale per gli effetti", ""},
        {"20", [](DatiFattura &t) { t.tipo = "BAN"; }, {{1, 122, 2, scad, 0}}, {},
         "Codice ns. banca per la scadenza del 30/04/2024 (possibilità di agganciare eccezioni causale giro "
         "effetti se si specifica il codice ns. banca)", "Errore"},
        {"21", [](DatiFattura &t) { t.tipo = "ECC"; }, {{1, 61, 2, scad, 2}, {2, 61, 2, scad, 3}}, {},
         "Eccezioni causale giro effetti, non tutte le scadenze hanno agganciato un eccezione", "Errore"},
        // The bills cover the amount to pay but not the document total the run's transfer would close on.
        {"22", [](DatiFattura &t) { t.totale = 130; }, {{1, 122, 2, scad}}, {},
         "Totale effetti - differenza di 8 tra totale da pagare e totale rate", "Errore"},
        // Instalments stored with three decimals count as the run posts them, rounded: 61,00 + 60,99.
        {"23", {}, {{1, 61.004, 1, scad}, {2, 60.994, 1, scad}}, {}, "Totale rate", "Errore"},
        // Amounts the run would post with more decimals than a euro document has: refused, not rounded.
        {"24", [](DatiFattura &t) { t.iva = 22.005; t.imponibile = 99.995; }, {}, {},
         "importi - TOTALEIVA 22,005: più decimali di quanti ne ammette un documento in euro (2)", "Errore"},
        {"25", {}, {}, {{"05001000001", 50.005}, {"05001000001", 49.995}},
         "importi - IMPORTO di riga 50,005: più decimali di quanti ne ammette un documento in euro (2)", "Errore"},
    };
    for (const Caso &c : casi) {
        DatiFattura t;
        t.numero = c.numero;
        if (c.cambia) c.cambia(t);
        Inserisci(false, t, c.rate, c.righe);
    }
    AnalisiFatture analisi(*dataModule, false);
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.numero);
        const auto righe = Analizza(analisi, Vendite(), Filtro(c.numero));
        ASSERT_EQ(righe.size(), 1u);
        EXPECT_EQ(righe.begin()->second.status, c.status);
        const std::string prefisso = "\r\nFt. del 15/03/2024 N° " + std::string(c.numero) + " cliente: ";
        if (c.parole) {
            EXPECT_NE(analisi.Riepilogo().find(prefisso), std::string::npos) << analisi.Riepilogo();
            EXPECT_NE(analisi.Riepilogo().find(" irregolarità in " + std::string(c.parole)), std::string::npos)
                << analisi.Riepilogo();
        } else {
            EXPECT_EQ(analisi.Riepilogo(), "");
        }
        EXPECT_EQ(analisi.Elaborate(), 1);
    }

    // The list's own fields: the short name, "Cliente sconosciuto", the giro code of the type or of the
    // exceptions ("0" when they name more than one).
    const auto tutte = Analizza(analisi, Vendite(), Filtro());
    EXPECT_EQ(tutte.size(), std::size(casi));
    EXPECT_EQ(tutte.at("1").ragSoc, "Persona 1");
    EXPECT_EQ(tutte.at("1").causale2, "20");
    EXPECT_EQ(tutte.at("8").ragSoc, "Cliente sconosciuto");
    EXPECT_EQ(tutte.at("19").causale2, "0");
}

// A series that must move its goods lists only the invoices whose goods were moved; a posted invoice is
// not listed in modes 0 and 1; in mode 2 only while a bill is still to post.
TEST_F(AnalisiFattureTest, SelezioneEModoSoloEffetti) {
    const Date scad = Giorno(30, 4);
    DatiFattura mossa;
    mossa.numero = "1";
    mossa.linea = "FTM";
    const std::string id = Inserisci(false, mossa);
    Sql("UPDATE FATTURE SET SCARICATO = '1' WHERE ID = :ID", [&](firebird::Query &q) { q.setParam("ID", id); });
    DatiFattura ferma = mossa;
    ferma.numero = "2";
    Inserisci(false, ferma);

    DatiFattura registrata;
    registrata.numero = "3";
    registrata.registrato = "1";
    registrata.pagamento = 4;
    Inserisci(false, registrata, {{1, 122, 2, scad, 0, 0, 0, 0, 0}});
    DatiFattura effettiPostati = registrata;
    effettiPostati.numero = "4";
    Inserisci(false, effettiPostati, {{1, 122, 2, scad, 0, 0, 0, 0, 1}});
    DatiFattura daRegistrare;
    daRegistrare.numero = "5";
    Inserisci(false, daRegistrare);

    {
        AnalisiFatture analisi(*dataModule, false);
        ParametriContabilizzazione p = Vendite(TipoContabilizzazione::SoloFatture);
        p.Linea = "FTM";
        auto righe = Analizza(analisi, p, Filtro());
        ASSERT_EQ(righe.size(), 1u);
        EXPECT_EQ(righe.begin()->first, "1");

        righe = Analizza(analisi, Vendite(TipoContabilizzazione::SoloFatture), Filtro());
        ASSERT_EQ(righe.size(), 1u);
        EXPECT_EQ(righe.begin()->first, "5");

        righe = Analizza(analisi, Vendite(TipoContabilizzazione::SoloEffetti), Filtro());
        ASSERT_EQ(righe.size(), 1u);
        EXPECT_EQ(righe.at("3").status, "");
        EXPECT_EQ(righe.at("3").causale2, "20");
    }
    // Judged by REGISTRATO: the bills of a posted invoice are the ones listed, whatever Contabilizzato says.
    ScriviDitCust([](tables::Table &t) { t.fieldByName("EffettiNoCheckCont").setInteger(1); });
    AnalisiFatture analisi(*dataModule, false);
    const auto righe = Analizza(analisi, Vendite(TipoContabilizzazione::SoloEffetti), Filtro());
    EXPECT_EQ(righe.size(), 2u);
    EXPECT_TRUE(righe.count("3") && righe.count("4"));
}

TEST_F(AnalisiFattureTest, FattureDiAcquisto) {
    Registrazione(Giorno(2, 1), 1, 1, "A", 1, 7);   // protocol 7 of the purchase register is taken
    struct Caso {
        const char *numero, *protocollo, *parole, *status;
        const char *persona = "101";
        bool registrazione = true;
        const char *ragSoc = "Persona 101";
    };
    const Caso casi[] = {
        {"A1", "8", nullptr, ""},
        {"A2", "7", "Numero protocollo impegnato", "Errore"},
        {"A3", "", "Numero protocollo non settato", "Errore"},
        {"A4", "8bis", "Numero protocollo non numerico", "Errore"},
        // An unknown supplier is listed (its words cut to the list's 20 characters) with the others.
        {"A5", "12", "Codice fornitore", "Errore", "999", true, "Fornitore sconosciut"},
        // Without a registration date the run could not post it.
        {"A6", "13", "Data registrazione non settata", "Errore", "101", false},
    };
    int ora = 11;   // received in the reverse order of their numbers
    for (const Caso &c : casi) {
        DatiFattura t;
        t.numero = c.numero;
        t.tipo = "FTA";
        t.persona = c.persona;
        t.linea = "FCAR";
        t.protocollo = c.protocollo;
        t.registrazione = c.registrazione;
        t.ricezione = "20/03/" + std::to_string(demo::kAnnoDemo) + " " + std::to_string(ora--) + ":00:00";
        Inserisci(true, t);
    }
    // Another supplier's invoice of the same number and day has its own place in the list.
    Persona("FORNITO", "102", "14001000101", "");
    DatiFattura altro;
    altro.numero = "A1";
    altro.tipo = "FTA";
    altro.persona = "102";
    altro.linea = "FCAR";
    altro.protocollo = "9";
    Inserisci(true, altro);
    // The protocol of A1 again: free in the journal, taken by A1 earlier in the same batch.
    DatiFattura doppio = altro;
    doppio.numero = "A7";
    doppio.persona = "101";
    doppio.protocollo = "8";
    Inserisci(true, doppio);

    AnalisiFatture analisi(*dataModule, true);
    ParametriContabilizzazione p;
    p.Acquisti = true;
    p.Linea = "FCAR";
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.numero);
        FiltroFatture f = Filtro(c.numero);
        f.ForIniziale = f.ForFinale = c.persona;
        const auto righe = Analizza(analisi, p, f);
        ASSERT_EQ(righe.size(), 1u);
        EXPECT_EQ(righe.begin()->second.status, c.status);
        EXPECT_EQ(righe.begin()->second.ragSoc, c.ragSoc);
        if (c.parole)
            EXPECT_NE(analisi.Riepilogo().find("\r\nFt. car. del 15/03/2024 N° " + std::string(c.numero) +
                                               " fornitore: " + c.persona + " irregolarità in " + c.parole),
                      std::string::npos)
                << analisi.Riepilogo();
        else
            EXPECT_EQ(analisi.Riepilogo(), "");
    }
    const auto tutte = Analizza(analisi, p, Filtro());
    EXPECT_EQ(tutte.size(), 7u);                              // by number: A1 once
    EXPECT_EQ(analisi.Lista().recordCount(), 8);              // both suppliers' A1 are listed
    EXPECT_EQ(tutte.at("A7").status, "Errore");
    EXPECT_NE(analisi.Riepilogo().find("N° A7 fornitore: 101 irregolarità in Numero protocollo impegnato"),
              std::string::npos)
        << analisi.Riepilogo();
    EXPECT_EQ(analisi.Riepilogo().find("N° A1 fornitore: 101"), std::string::npos) << analisi.Riepilogo();

    // On reception time: the invoices received that day, in the order they came, whatever their number.
    p.FiltroRicezione = true;
    FiltroFatture ricezione;
    ricezione.DataIniziale = ricezione.DataFinale = "20/03/" + std::to_string(demo::kAnnoDemo);
    Analizza(analisi, p, ricezione);
    std::vector<std::string> ordine;
    for (analisi.Lista().first(); !analisi.Lista().eof(); analisi.Lista().next())
        ordine.push_back(analisi.Lista().fieldByName(lf::kNDocumento).asString());
    EXPECT_EQ(ordine, (std::vector<std::string>{"A6", "A5", "A4", "A3", "A2", "A1"}));
}

// The firm's settings cannot be read (a damaged DITCUST.DB): the analysis and the run stop with a message
// naming the file, instead of judging and posting by the defaults.
TEST_F(AnalisiFattureTest, ImpostazioniIlleggibiliFermanoAnalisiEContabilizzazione) {
    DatiFattura t;
    t.numero = "1";
    Inserisci(false, t);
    TContabilizzaFattureForm finestra(*dataModule, false, std::nullopt, ContabilizzazioneDiSerie());
    finestra.findChild<QComboBox *>("ComboLineaFatt")->setCurrentText("FT1");
    finestra.findChild<QLineEdit *>("EditDataIniziale")->setText("01/01/2024");
    finestra.findChild<QLineEdit *>("EditDataFInale")->setText("31/12/2024");
    Box("answer OK Analisi terminata");
    finestra.findChild<QPushButton *>("AnalizzaFattureButton")->click();
    ASSERT_EQ(finestra.Analisi().Lista().recordCount(), 1);

    const demo::TabellaLocale &ditcust = demo::TabellaLocaleDi("DITCUST");
    std::ofstream(joinPath(joinPath(lavoroDir, ditcust.cartella), ditcust.file), std::ios::trunc)
        << "questo file non è una tabella";
    const std::string messaggio = "Impossibile leggere le impostazioni di contabilizzazione della ditta da " +
                                  joinPath(joinPath(lavoroDir, ditcust.cartella), ditcust.file);
    EXPECT_THROW(LeggiImpostazioniDitta(lavoroDir), Error);
    RisposteBox &box = Box("answer OK " + messaggio);
    finestra.findChild<QPushButton *>("ContabilizzaFattureButton")->click();
    box.Verifica();
    EXPECT_EQ(Testate().size(), 0u);
    RisposteBox &ancora = Box("answer OK " + messaggio);
    finestra.findChild<QPushButton *>("AnalizzaFattureButton")->click();
    ancora.Verifica();
    EXPECT_EQ(finestra.Analisi().Lista().recordCount(), 1);   // the list as it was
}

TEST_F(AnalisiFattureTest, MessaggiDeiFiltri) {
    AnalisiFatture vendite(*dataModule, false);
    AnalisiFatture acquisti(*dataModule, true);
    struct Caso {
        bool acquisti;
        const char *linea, *dal, *al, *numDa, *numA, *forDa, *forA;
        const char *messaggio;
    };
    const Caso casi[] = {
        {false, "FT1", "", "31/12/2024", "", "", "", "", "Per proseguire si prega di impostare correttamente la data iniziale"},
        {false, "FT1", "01/01/2024", "31/02/2024", "", "", "", "", "Per proseguire si prega di impostare correttamente la data finale"},
        {false, "", "01/01/2024", "31/12/2024", "", "", "", "", "Specificare una linea fatture"},
        {true, "", "01/01/2024", "31/12/2024", "", "", "", "", "Specificare una linea fatture carico"},
        {false, "FT1", "01/01/2024", "31/12/2024", "1", "", "", "", "Per proseguire si prega di impostare correttamente i numeri documento"},
        {false, "FT1", "01/01/2024", "31/12/2024", "", "9", "", "", "Per proseguire si prega di impostare correttamente i numeri documento"},
        {true, "FCAR", "01/01/2024", "31/12/2024", "", "", "101", "", "Per proseguire si prega di impostare correttamente i codici fornitore"},
        // A range that runs backwards would find nothing, silently.
        {false, "FT1", "31/12/2024", "01/01/2024", "", "", "", "", kDateInvertite},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.messaggio);
        ParametriContabilizzazione p;
        p.Acquisti = c.acquisti;
        p.Linea = c.linea;
        FiltroFatture f{c.dal, c.al, c.numDa, c.numA, c.forDa, c.forA};
        RisposteBox &box = Box(std::string("answer OK ") + c.messaggio);
        EXPECT_FALSE((c.acquisti ? acquisti : vendite).Analizza(p, f));
        box.Verifica();
    }
    // The instalment check has its own words for the dates.
    FiltroFatture f{"", "31/12/2024", "", "", "", ""};
    EXPECT_EQ(ControlloScadenze::VerificaFiltro(f).value_or(""), "Per proseguire si prega di impostare correttamente le date");
    f = {"01/01/2024", "31/12/2024", "3", "", "", ""};
    EXPECT_EQ(ControlloScadenze::VerificaFiltro(f).value_or(""),
              "Per proseguire si prega di impostare correttamente i numeri documento");
    f = {"31/12/2024", "01/01/2024", "", "", "", ""};
    EXPECT_EQ(ControlloScadenze::VerificaFiltro(f).value_or(""), kDateInvertite);
}

// A document number as long as the invoices allow and a short name longer than the list shows; a list
// left by an older layout is made again.
TEST_F(AnalisiFattureTest, CampiLunghiEListaDiAltraStruttura) {
    Sql("UPDATE CLIENTI SET DESCRIZIONESINTETICA = 'Società Cooperativa Più Edile' WHERE CODICE = '1'");
    DatiFattura t;
    t.numero = "ABCDEFGHIJ/2024";
    Inserisci(false, t);

    const std::string cartella = joinPath(tempDir, lf::Cartella(false));
    makeDirectories(cartella);
    tables::TableDef vecchia = lf::Struttura(false);
    vecchia.fields[1].size = 12;
    tables::Table(cartella, lf::NomeFile(false)).createTable(vecchia);

    AnalisiFatture analisi(*dataModule, false);
    EXPECT_EQ(analisi.Lista().fileName(), lf::NomeFile(false));
    const auto righe = Analizza(analisi, Vendite(), Filtro());
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe.begin()->first, "ABCDEFGHIJ/2024");
    EXPECT_EQ(righe.begin()->second.status, "");
    EXPECT_EQ(righe.begin()->second.ragSoc, "Società Cooperativa ");
}

// The journal held by another program: the analysis stops before touching the list.
TEST_F(AnalisiFattureTest, PrimaNotaOccupata) {
    DatiFattura t;
    t.numero = "1";
    Inserisci(false, t);
    t.numero = "2";
    Inserisci(false, t);
    AnalisiFatture analisi(*dataModule, false);
    // The count follows every invoice examined, from 0.
    std::vector<long long> conteggi;
    Box("answer OK Analisi terminata");
    ASSERT_TRUE(analisi.Analizza(Vendite(), Filtro(), [&](long long n) { conteggi.push_back(n); }));
    EXPECT_EQ(conteggi, (std::vector<long long>{0, 1, 2}));
    ASSERT_EQ(analisi.Lista().recordCount(), 2);
    TContabilizzaFattura altro(*dataModule);
    ASSERT_TRUE(altro.HaBlocco());
    Box("answer OK Attenzione: Impossibile proseguire la procedura di analizza fatture. La tabella della prima "
        "nota è utilizzata da un altro utente");
    EXPECT_FALSE(analisi.Analizza(Vendite(), Filtro()));
    EXPECT_EQ(analisi.Lista().recordCount(), 2);
}

// The stored schedules against those the payment terms give: a matching one says nothing; amounts and
// dates are compared as shown, a missing instalment is named, one stored beyond the count is not.
TEST_F(AnalisiFattureTest, ControlloRegolaritaScadenze) {
    DatiFattura giusta;
    giusta.numero = "1";
    giusta.pagamento = 2;   // one transfer a month after the document
    Inserisci(false, giusta, {{1, 122, 3, Giorno(15, 4)}});

    DatiFattura diversa;
    diversa.numero = "2";
    diversa.pagamento = 4;  // three bills
    diversa.totale = 100;
    diversa.iva = 0;
    ArchivioPagamenti pagamenti(lavoroDir);
    const CalcoloRate calcolo(*pagamenti.Cerca(4), Chiamante::AnalisiScadenze);
    const Date decorrenza = calcolo.CalcolaDecorrenzaPagamento(diversa.data);
    std::vector<Scadenza> rate;
    for (int k = 1; k <= 3; ++k)
        rate.push_back({k, calcolo.CalcolaImportoRata(k, 3, diversa.data, Importo(0, 2), Importo(100, 2)).Valore(), 2,
                        calcolo.CalcolaDataRata(k, decorrenza)});
    rate[0].importo = 33.333;
    rate[1].scadenza = rate[1].scadenza.addDays(1);
    rate[2].numero = 4;   // the third is missing, a fourth is stored beyond the count
    Inserisci(false, diversa, rate);

    ControlloScadenze controllo(*dataModule, false);
    ParametriContabilizzazione p = Vendite();
    EXPECT_EQ(controllo.Controlla(p, Filtro("1")), std::vector<std::string>{});
    EXPECT_EQ(controllo.Controlla(p, Filtro("2")),
              (std::vector<std::string>{"Fattura n° 2 del 15/03/2024: importo 1° rata non corretto",
                                        "Fattura n° 2 del 15/03/2024: data scadenza (2° rata) non corretta",
                                        "Fattura n° 2 del 15/03/2024: manca scadenza della 3° rata"}));
    EXPECT_EQ(controllo.TabAnalisiTmp().size(), 3u);

    // From the window: the anomalies in their own window, or a box when there is none.
    TContabilizzaFattureForm finestra(*dataModule, false, std::nullopt, {});
    finestra.findChild<QComboBox *>("ComboLineaFatt")->setCurrentText("FT1");
    finestra.findChild<QLineEdit *>("EditDataIniziale")->setText("01/03/2024");
    finestra.findChild<QLineEdit *>("EditDataFInale")->setText("31/03/2024");
    auto *numDa = finestra.findChild<QLineEdit *>("EditNumIniziale");
    auto *numA = finestra.findChild<QLineEdit *>("EditNumFinale");
    auto *controlla = finestra.findChild<QPushButton *>("ButtonAnalisiScadenze");
    numDa->setText("1");
    numA->setText("1");
    Box("answer OK Non è stata rilevata nessuna anomalia");
    controlla->click();
    numA->setText("2");
    RisposteBox &box = Box("window Esito controllo scadenze\nclose");
    controlla->click();
    box.Verifica();
    EXPECT_TRUE(box.Mostrato("[window] Esito controllo scadenze"));
    numA->clear();
    Box("answer OK Per proseguire si prega di impostare correttamente i numeri documento");
    controlla->click();
}

} // namespace
} // namespace bpx::test

namespace bpx::test {
namespace {

// The window hands its run the list, its settings and its report, and shows what the run adds; a change
// of mode empties the list and enables the instalment-total switch only for "Solo Fatture".
TEST_F(AnalisiFattureTest, FinestraPassaLaListaAllaContabilizzazione) {
    DatiFattura t;
    t.numero = "1";
    Inserisci(false, t);
    t.numero = "2";
    t.persona = "404";
    Inserisci(false, t);

    long long elencate = -1;
    ParametriContabilizzazione ricevuti;
    TContabilizzaFattureForm finestra(*dataModule, false, std::nullopt, [&](RichiestaContabilizzazione &r) {
        elencate = r.lista.recordCount();
        ricevuti = r.parametri;
        r.riepilogo += "\r\nErrore di squadratura nella registrazione con cod.int: 1";
        r.avanzamento(2);
    });
    auto *linea = finestra.findChild<QComboBox *>("ComboLineaFatt");
    ASSERT_NE(linea, nullptr);
    EXPECT_EQ(linea->count(), 3);   // an empty item, then the sales series in name order
    EXPECT_EQ(linea->itemText(1), "FT1");
    linea->setCurrentIndex(1);
    finestra.findChild<QLineEdit *>("EditDataIniziale")->setText("01/01/2024");
    finestra.findChild<QLineEdit *>("EditDataFInale")->setText("31/12/2024");

    Box("answer OK Analisi terminata");
    finestra.findChild<QPushButton *>("AnalizzaFattureButton")->click();
    auto *conteggio = finestra.findChild<QLabel *>("LabelTotFtElab");
    auto *memo = finestra.findChild<QPlainTextEdit *>("MemoRiepilogo");
    EXPECT_EQ(conteggio->text(), "2");
    EXPECT_EQ(memo->toPlainText(), "Ft. del 15/03/2024 N° 2 cliente: 404 irregolarità in Codice cliente");

    auto *contabilizza = finestra.findChild<QPushButton *>("ContabilizzaFattureButton");
    ASSERT_TRUE(contabilizza->isEnabled());
    contabilizza->click();
    EXPECT_EQ(elencate, 2);
    EXPECT_EQ(ricevuti.Linea, "FT1");
    EXPECT_EQ(ricevuti.Tipo, TipoContabilizzazione::FattureEdEffetti);
    EXPECT_NE(memo->toPlainText().toStdString().find("\nErrore di squadratura nella registrazione con cod.int: 1"),
              std::string::npos);

    auto *escludi = finestra.findChild<QCheckBox *>("CheckEscludiControlloTotaleRate");
    const auto tipi = finestra.findChild<QGroupBox *>("EditTipoContabilizzazione")->findChildren<QRadioButton *>();
    ASSERT_EQ(tipi.size(), 3);
    EXPECT_FALSE(escludi->isEnabled());
    tipi[1]->click();
    EXPECT_TRUE(escludi->isEnabled());
    EXPECT_EQ(finestra.Analisi().Lista().recordCount(), 0);
    EXPECT_EQ(conteggio->text(), "0");
    EXPECT_EQ(memo->toPlainText(), "");
    escludi->setChecked(true);
    tipi[2]->click();
    EXPECT_FALSE(escludi->isEnabled());
    EXPECT_FALSE(escludi->isChecked());
}

// The sales window keeps its list between calls: a window opened after an analysis shows what it listed
// and can post it.
TEST_F(AnalisiFattureTest, FinestraVenditeTieneLaListaTraUnaChiamataELAltra) {
    DatiFattura t;
    t.numero = "1";
    Inserisci(false, t);
    t.numero = "2";
    Inserisci(false, t);
    {
        TContabilizzaFattureForm finestra(*dataModule, false, std::nullopt, {});
        finestra.findChild<QComboBox *>("ComboLineaFatt")->setCurrentText("FT1");
        finestra.findChild<QLineEdit *>("EditDataIniziale")->setText("01/01/2024");
        finestra.findChild<QLineEdit *>("EditDataFInale")->setText("31/12/2024");
        Box("answer OK Analisi terminata");
        finestra.findChild<QPushButton *>("AnalizzaFattureButton")->click();
        ASSERT_EQ(finestra.Analisi().Lista().recordCount(), 2);
    }
    TContabilizzaFattureForm vendite(*dataModule, false, std::nullopt, {});
    EXPECT_EQ(vendite.Analisi().Lista().recordCount(), 2);
    EXPECT_EQ(vendite.findChild<QLabel *>("LabelTotFtElab")->text(), "2");
    EXPECT_FALSE(vendite.findChild<QCheckBox *>("CheckEscludiControlloTotaleRate")->isEnabled());
}

} // namespace
} // namespace bpx::test

namespace bpx::test {
namespace {

// The list's amounts read as the books write them: thousands separator and the decimals of the
// invoice's currency (lire before the euro), right-aligned; the columns fit their titles and the names.
TEST_F(AnalisiFattureTest, ListaConImportiInFormaItalianaEColonneIntere) {
    TContabilizzaFattureForm finestra(*dataModule, false, std::nullopt, {});
    tables::Table &lista = finestra.Analisi().Lista();
    const struct {
        Date data;
        const char *numero;
        double daPagare, rate;
        const char *testoDaPagare, *testoRate;
    } casi[] = {
        {Date::fromYmd(2024, 3, 15), "1", 2146.2, 3213, "2.146,20", "3.213,00"},
        {Date::fromYmd(2024, 3, 16), "2", 0, -12.5, "0,00", "-12,50"},
        {Date::fromYmd(2024, 3, 17), "3", 1234567.891, 0.005, "1.234.567,89", "0,01"},
        {Date::fromYmd(2001, 10, 10), "4", 3213000, 2146.6, "3.213.000", "2.147"},   // lire: whole amounts
    };
    for (const auto &c : casi) {
        lista.append();
        lista.fieldByName(lista_fatture::kDataDocumento).setDate(c.data);
        lista.fieldByName(lista_fatture::kNDocumento).setString(c.numero);
        lista.fieldByName(lista_fatture::kRagSoc).setString("Ferramenta Bianchi S");
        lista.fieldByName(lista_fatture::kTotaleDaPagare).setFloat(c.daPagare);
        lista.fieldByName(lista_fatture::kTotaleRate).setFloat(c.rate);
        lista.post();
    }
    auto *griglia = finestra.findChild<ui::DataGrid *>("DBGrid1");
    ASSERT_NE(griglia, nullptr);
    griglia->reloadFromTable();
    QAbstractItemModel *m = griglia->model();
    const int daPagare = griglia->tableModel()->columnOfField(lista_fatture::kTotaleDaPagare);
    const int rate = griglia->tableModel()->columnOfField(lista_fatture::kTotaleRate);
    ASSERT_EQ(m->rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        // The list is in date order: the lire invoice comes first.
        const auto &c = casi[(r + 3) % 4];
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(m->index(r, daPagare).data().toString().toStdString(), c.testoDaPagare);
        EXPECT_EQ(m->index(r, rate).data().toString().toStdString(), c.testoRate);
        EXPECT_EQ(m->index(r, rate).data(Qt::TextAlignmentRole).value<int>() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    // At the window's own size every title and name reads whole and the amounts are in view.
    finestra.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    int larghezza = 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        EXPECT_GE(griglia->columnWidth(c), griglia->horizontalHeader()->sectionSizeHint(c)) << c;
        larghezza += griglia->columnWidth(c);
    }
    const int ragSoc = griglia->tableModel()->columnOfField(lista_fatture::kRagSoc);
    EXPECT_GE(griglia->columnWidth(ragSoc), static_cast<QAbstractItemView *>(griglia)->sizeHintForColumn(ragSoc));
    EXPECT_LE(larghezza, griglia->viewport()->width());
}

// After a filter's warning the focus is back in the field to correct; Alt+I leads to the start date.
TEST_F(AnalisiFattureTest, FinestraTornaAlCampoErrato) {
    TContabilizzaFattureForm finestra(*dataModule, false, std::nullopt, {});
    finestra.show();
    QCoreApplication::processEvents();
    auto *linea = finestra.findChild<QComboBox *>("ComboLineaFatt");
    auto *dal = finestra.findChild<QLineEdit *>("EditDataIniziale");
    auto *al = finestra.findChild<QLineEdit *>("EditDataFInale");
    auto *numDa = finestra.findChild<QLineEdit *>("EditNumIniziale");
    auto *numA = finestra.findChild<QLineEdit *>("EditNumFinale");
    const struct {
        const char *linea, *dal, *al, *numDa;
        QWidget *campo;
        const char *bottone;
    } casi[] = {
        {"FT1", "31/02/2024", "31/12/2024", "", dal, "AnalizzaFattureButton"},
        {"FT1", "01/01/2024", "", "", al, "AnalizzaFattureButton"},
        {"FT1", "31/12/2024", "01/01/2024", "", dal, "AnalizzaFattureButton"},
        {"", "01/01/2024", "31/12/2024", "", linea, "AnalizzaFattureButton"},
        {"FT1", "01/01/2024", "31/12/2024", "5", numA, "AnalizzaFattureButton"},
        {"FT1", "31/12/2024", "01/01/2024", "", dal, "ButtonAnalisiScadenze"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.bottone) + " " + c.dal + "-" + c.al);
        linea->setCurrentText(c.linea);
        dal->setText(c.dal);
        al->setText(c.al);
        numDa->setText(c.numDa);
        numA->clear();
        finestra.findChild<QPushButton *>("ButtonChiudi")->setFocus();
        RisposteBox &box = Box("answer OK");
        finestra.findChild<QPushButton *>(c.bottone)->click();
        box.Verifica();
        EXPECT_EQ(finestra.focusWidget(), c.campo) << (finestra.focusWidget() ? finestra.focusWidget()->objectName().toStdString() : "");
    }

    // "Data &iniziale" and "Ch&iudi" share the letter: Alt+I goes to the date and the window stays.
    finestra.findChild<QPushButton *>("ButtonChiudi")->setFocus();
    QTest::keyClick(&finestra, Qt::Key_I, Qt::AltModifier);
    QTest::qWait(200);   // a mnemonic presses its button with an animation
    EXPECT_EQ(finestra.focusWidget(), dal);
    EXPECT_TRUE(finestra.isVisible());
}

} // namespace
} // namespace bpx::test
