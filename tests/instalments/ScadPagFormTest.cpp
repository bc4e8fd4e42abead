// The schedule editor over the demo installation: loading and renumbering the stored instalments of the
// four kinds of document, the header (bank text, start date, euro formats), generation from the payment
// term, rows added and deleted with the numbering kept, the firm's bank check and search, the saving with
// its refusals and the replacement of the stored rows, and ScadPagamenti's result. Boxes and windows are
// answered by automation scripts, as a user would.
#include "instalments/ScadPagForm.h"

#include "instalments/AggiornamentoScadenzario.h"

#include "boundary/Frame.h"
#include "boundary/InterrogazioniScadenze.h"
#include "common/ItalianFormat.h"
#include "lookups/LookupsFixture.h"
#include "platform/ui/TableModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace bpx {
namespace {

struct RataMemorizzata {
    int numero;
    const char *scadenza;
    double importo;
    int raggruppato = 0;
};

// Where a kind of document is written.
struct Genere {
    const char *testata, *colonnaPersona, *colonnaPagamento, *linea, *scadenze, *persona;
};
const Genere kFattura{"FATTURE", "CODICECLIENTE", "PAGAMENTO", "FT1", "SCADCLI", "T1"};
const Genere kAcquisto{"FATTURECAR", "CODICEFORNITORE", "PAGAMENTO", "FTCAR", "SCADFOR", "101"};
const Genere kOrdineCliente{"ORDC", "CODICECLIENTE", "CODICEPAGAMENTO", "ORDC", "SCADCLIO", "T1"};
const Genere kOrdineFornitore{"ORDF", "CODICECLIENTE", "CODICEPAGAMENTO", "ORDF", "SCADFORO", "101"};

class ScadPagFormTest : public test::LookupsFixture {
protected:
    void SetUp() override {
        LookupsFixture::SetUp();
        apriContesto();
        // A customer of our own: firm's bank 1, alternative customer "ALT".
        sql("INSERT INTO CLIENTI (CODICE, RAGSOC, NSBANCA, INFO10) VALUES ('T1', :RAGSOC, 1, 'ALT')",
            [](firebird::Query &q) { q.setParam("RAGSOC", std::string("Cliente d´Esempio")); });
    }

    void sql(const std::string &testo, const std::function<void(firebird::Query &)> &parametri = {}) {
        firebird::Query &q = dataModule->QueryAux2();
        q.close();
        q.setSql(testo);
        if (parametri) parametri(q);
        q.execSql();
        store->IBTransaction1().commitRetaining();
    }

    // A document dated data (ISO) with total T, VAT V and payment term; decorrenza "" stores none.
    void documento(const Genere &g, const std::string &id, const std::string &data, const std::string &numero,
                   int pagamento, double totale, double iva, const std::string &decorrenza = "",
                   const std::string &banca = "") {
        const bool ordine = std::string(g.colonnaPagamento) != "PAGAMENTO";
        std::string colonne = std::string("ID, LINEA, DATADOCUMENTO, NDOCUMENTO, ") + g.colonnaPersona + ", " +
                              g.colonnaPagamento + ", DECORRENZAPAGAMENTO, BANCA, CODICEBANCA";
        std::string valori = ":ID, :LINEA, :DATA, :NUMERO, :PERSONA, :PAGAMENTO, :DECORRENZA, :BANCA, 3";
        if (ordine) {
            colonne += ", TOTALEIMPONIBILE";
            valori += ", :IMPONIBILE";
        } else {
            colonne += ", TIPODOCUMENTO, TOTALEDOCUMENTO, TOTALEIVA, TOTNETTODAPAGARE";
            valori += ", 'FTV', :TOTALE, :IVA, :TOTALE";
        }
        sql(std::string("INSERT INTO ") + g.testata + " (" + colonne + ") VALUES (" + valori + ")",
            [&](firebird::Query &q) {
                q.setParam("ID", id);
                q.setParam("LINEA", std::string(g.linea));
                q.setParam("DATA", *Date::parseIso(data));
                q.setParam("NUMERO", numero);
                q.setParam("PERSONA", std::string(g.persona));
                q.setParam("PAGAMENTO", pagamento);
                if (decorrenza.empty()) q.setParamNull("DECORRENZA");
                else q.setParam("DECORRENZA", *Date::parseIso(decorrenza));
                q.setParam("BANCA", banca);
                if (ordine) q.setParam("IMPONIBILE", totale - iva);
                else {
                    q.setParam("TOTALE", totale);
                    q.setParam("IVA", iva);
                }
            });
        if (ordine) {
            // The order's total to be paid comes from its lines: one line at 22 % when there is VAT.
            const std::string righe = std::string("RIGHE") + g.testata;
            sql("INSERT INTO " + righe + " (ID, CODICEDOCUMENTO, IMPORTO, CODIVA) VALUES (:RIGA, :ID, :IMPORTO, :IVA)",
                [&](firebird::Query &q) {
                    if (iva > 0) q.setParam("IVA", 22);
                    else q.setParamNull("IVA");
                    q.setParam("RIGA", 90000 + static_cast<int>(id.size()) * 100 + static_cast<int>(id.back()));
                    q.setParam("ID", id);
                    q.setParam("IMPORTO", totale - iva);
                });
        }
    }

    tables::Table tabellaScadenze(const Genere &g) {
        return tables::Table(joinPath(percorsi.lavoroDir, g.scadenze), std::string(g.scadenze) + ".DB");
    }

    void rate(const Genere &g, const std::string &data, const std::string &numero, const std::vector<RataMemorizzata> &r,
              double codiceInternoDa = 5000) {
        tables::Table t(joinPath(percorsi.lavoroDir, g.scadenze), std::string(g.scadenze) + ".DB");
        t.open();
        for (const RataMemorizzata &x : r) {
            t.append();
            t.fieldByName("DataDocumento").setDate(*Date::parseIso(data));
            t.fieldByName("NumeroDocumento").setString(numero);
            t.fieldByName("CodicePersona").setString(g.persona);
            t.fieldByName("NumeroRata").setInteger(x.numero);
            t.fieldByName("DataScadenza").setDate(*parseDate(x.scadenza));
            t.fieldByName("ImportoRata").setFloat(x.importo);
            t.fieldByName("CodiceInterno").setFloat(codiceInternoDa++);
            t.fieldByName("Raggruppato").setInteger(x.raggruppato);
            t.fieldByName("CodiceNsBanca").setInteger(2);
            t.post();
        }
    }

    // The stored rows of a document: number, due date, amount, total count, kind, firm's bank, alternative.
    std::vector<std::string> memorizzate(const Genere &g, const std::string &data, const std::string &numero) {
        tables::Table t(joinPath(percorsi.lavoroDir, g.scadenze), std::string(g.scadenze) + ".DB");
        t.open();
        const std::vector<tables::Value> chiave = {*Date::parseIso(data), numero, std::string(g.persona)};
        t.setRange(chiave, chiave);
        std::vector<std::string> righe;
        for (t.first(); !t.eof(); t.next()) {
            std::string r;
            for (const char *campo : {"NumeroRata", "DataScadenza", "ImportoRata", "TotaleRate", "TipoDoc",
                                      "CodiceNsBanca", "TipoPagamento", "DescrizioneBanca", "CodicePersonaAlternativo"})
                r += t.fieldByName(campo).asString() + "|";
            righe.push_back(r);
        }
        return righe;
    }

    // The stored rows' internal codes, in table order.
    std::vector<std::string> codici(const Genere &g, const std::string &data, const std::string &numero) {
        tables::Table t = tabellaScadenze(g);
        t.open();
        const std::vector<tables::Value> chiave = {*Date::parseIso(data), numero, std::string(g.persona)};
        t.setRange(chiave, chiave);
        std::vector<std::string> righe;
        for (t.first(); !t.eof(); t.next()) righe.push_back(t.fieldByName("CodiceInterno").asString());
        return righe;
    }

    double codiceInternoMassimo(const Genere &g) {
        tables::Table t = tabellaScadenze(g);
        t.open();
        t.setIndexName("CodiceInterno");
        t.last();
        return t.fieldByName("CodiceInterno").asFloat();
    }

    // A payment term of our own in PAGAMENT.
    void pagamento(int codice, const char *descrizione, const std::vector<std::pair<const char *, double>> &campi) {
        tables::Table t(joinPath(percorsi.lavoroDir, "INITAB/PAGAMENT"), "PAGAMENT.DB");
        t.open();
        t.append();
        t.fieldByName("Codice").setInteger(codice);
        t.fieldByName("Descrizione").setString(descrizione);
        for (const auto &[campo, valore] : campi) t.fieldByName(campo).setFloat(valore);
        t.post();
    }

    static std::string testo(QWidget &f, const char *nome) {
        auto *e = f.findChild<QLineEdit *>(nome);
        EXPECT_NE(e, nullptr) << nome;
        return e ? e->text().toStdString() : std::string();
    }
    static void scrivi(QWidget &f, const char *nome, const std::string &valore) {
        f.findChild<QLineEdit *>(nome)->setText(QString::fromStdString(valore));
    }
    static std::string griglia(QWidget &f, int riga, int colonna) {
        auto *g = f.findChild<ui::DataGrid *>("DBGridScadenze");
        return g->model()->index(riga, colonna).data().toString().toStdString();
    }
    static void vaiARiga(QWidget &f, int riga) {
        auto *g = f.findChild<ui::DataGrid *>("DBGridScadenze");
        g->setCurrentIndex(g->model()->index(riga, 0));
    }
    static std::vector<std::string> righe(TScadPagForm &f) {
        std::vector<std::string> out;
        for (const RigaScadenza &r : f.RigheTabScadTmp())
            out.push_back(std::to_string(r.NRata) + " " + formatDate(r.DataScadenza) + " " + formatFloat(r.Importo) +
                          " " + std::to_string(r.CodiceNSBanca));
        return out;
    }

    std::unique_ptr<TScadPagForm> editor(const Genere &g, const std::string &id) {
        return std::make_unique<TScadPagForm>(nullptr, *dataModule, g.linea, id);
    }

    void fineCopione() {
        EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
        EXPECT_TRUE(failures.empty()) << tutteLeRighe();
    }
};

using Righe = std::vector<std::string>;

TEST_F(ScadPagFormTest, StoredRowsOfEachKindAreLoadedAndNumberedInTableOrder) {
    const struct {
        const Genere &genere;
        const char *titolo, *persona;
        bool tipoDocumento;
    } casi[] = {
        {kFattura, "Scadenza Pagamenti Fattura - Ditta: DEMO", "Cliente", true},
        {kAcquisto, "Scadenza Pagamenti Fattura - Ditta: DEMO", "Fornitore", true},
        {kOrdineCliente, "Scadenza Pagamenti Ordine - Ditta: DEMO", "Cliente", false},
        {kOrdineFornitore, "Scadenza Pagamenti Ordine - Ditta: DEMO", "Fornitore", false},
    };
    for (const auto &c : casi) {
        const std::string id = std::string("L-") + c.genere.testata;
        documento(c.genere, id, "2025-03-15", "L/1", 4, 1384.5, 0);
        rate(c.genere, "2025-03-15", "L/1", {{1, "30/04/2025", 100}, {3, "31/05/2025", 1234.5}, {4, "30/06/2025", 50}});
        auto f = editor(c.genere, id);
        EXPECT_EQ(f->windowTitle().toStdString(), c.titolo);
        EXPECT_EQ(f->findChild<QPushButton *>("ButtonPersona")->text().toStdString(), c.persona);
        EXPECT_EQ(f->findChild<QGroupBox *>("RadioGroupTipoDoc")->isVisibleTo(f.get()), c.tipoDocumento);
        EXPECT_EQ(righe(*f), (Righe{"1 30/04/2025 100 2", "2 31/05/2025 1234,5 2", "3 30/06/2025 50 2"}))
            << c.genere.testata;
        EXPECT_TRUE(f->EditoriAbilitati());
        // Euro formats: the grid groups thousands with two decimals, the editor shows what is typed.
        EXPECT_EQ(griglia(*f, 1, 2), "1.234,50");
        EXPECT_EQ(griglia(*f, 1, 7), "2");
        // The yes/no columns are boxes, not 0 and 1.
        {
            QAbstractItemModel *m = f->findChild<ui::DataGrid *>("DBGridScadenze")->model();
            for (int colonna : {3, 4, 5}) {
                EXPECT_EQ(m->index(1, colonna).data().toString(), "") << colonna;
                EXPECT_EQ(m->index(1, colonna).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << colonna;
            }
        }
        vaiARiga(*f, 1);
        EXPECT_EQ(testo(*f, "DBEditImporto"), "1234,5");
        EXPECT_EQ(testo(*f, "DBEditNRata"), "2");
        EXPECT_EQ(testo(*f, "DBEditDataScadenza"), "31/05/2025");
        EXPECT_EQ(f->findChild<QLabel *>("LabelNsBanca")->text().toStdString(), "Credito Bergamasco");
    }
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(ScadPagFormTest, HeaderStartDateBankAndFormats) {
    documento(kFattura, "H1", "2025-03-15", "H/1", 4, 1220, 220, "", "Banca d´Italia");
    documento(kFattura, "H2", "2025-03-15", "H/2", 4, 1220, 220, "1900-01-01");
    documento(kFattura, "H3", "2025-03-15", "H/3", 4, 1220, 220, "2025-04-10");
    documento(kFattura, "H4", "2001-06-15", "H/4", 2, 1234567, 0);
    const struct {
        const char *id, *decorrenza, *totale, *iva;
    } casi[] = {
        {"H1", "31/03/2025", "1.220,00", "220,00"},   // none stored: the term's end of month
        {"H2", "31/03/2025", "1.220,00", "220,00"},   // 01/01/1900 stands for none
        {"H3", "10/04/2025", "1.220,00", "220,00"},   // the stored one
        {"H4", "15/06/2001", "1234567", "0"},         // lire: plain numbers
    };
    for (const auto &c : casi) {
        auto f = editor(kFattura, c.id);
        EXPECT_EQ(testo(*f, "EditDecorrenza"), c.decorrenza) << c.id;
        EXPECT_EQ(testo(*f, "EditTotaleDocumento"), c.totale) << c.id;
        EXPECT_EQ(testo(*f, "EditTotaleIva"), c.iva) << c.id;
        EXPECT_FALSE(f->EditoriAbilitati()) << c.id;
    }
    auto f = editor(kFattura, "H1");
    EXPECT_EQ(testo(*f, "EditBanca"), "Banca d'Italia");
    EXPECT_EQ(testo(*f, "EditRagSoc"), "Cliente d'Esempio");
    EXPECT_EQ(testo(*f, "EditPagamento"), "4");
    EXPECT_EQ(testo(*f, "EditDescrizionePagamento"), "RB 30-60-90 gg f.m.");
    EXPECT_EQ(testo(*f, "EditTipoPagamento"), "2");
    EXPECT_EQ(testo(*f, "EditDescrizioneTipoPagamento"), "Ricevuta bancaria");
    EXPECT_EQ(testo(*f, "EditNsBancaTestata"), "1");
    EXPECT_TRUE(f->findChild<QLineEdit *>("EditNsBancaTestata")->isVisibleTo(f.get()));
    EXPECT_FALSE(f->findChild<QLineEdit *>("DBEditCodiceNSBanca")->isVisibleTo(f.get()));
    // The demo firm keeps the alternative customer off.
    EXPECT_FALSE(f->ClienteAlternativo());
    EXPECT_FALSE(f->findChild<QLabel *>("LabelClienteAlternativo")->isVisibleTo(f.get()));

    // A document that is not there: empty header, empty schedule.
    auto vuoto = editor(kFattura, "NESSUNO");
    EXPECT_EQ(testo(*vuoto, "EditNDocumento"), "");
    EXPECT_EQ(testo(*vuoto, "EditPagamento"), "");
    EXPECT_TRUE(vuoto->RigheTabScadTmp().empty());
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(ScadPagFormTest, EachWindowHoldsALockTableOfItsOwn) {
    documento(kFattura, "K1", "2025-03-15", "K/1", 4, 100, 0);
    const std::string cartella = joinPath(percorsi.lavoroDir, "SCADTMP");
    {
        auto primo = editor(kFattura, "K1");
        EXPECT_EQ(primo->TabellaLock().fileName(), "LOCK.DB");
        EXPECT_TRUE(primo->TabellaLock().isExclusive());
        {
            auto secondo = editor(kFattura, "K1");
            EXPECT_EQ(secondo->TabellaLock().fileName(), "LOCK01.DB");
            EXPECT_TRUE(tables::Table::exists(cartella, "LOCK01.DB"));
        }
        EXPECT_FALSE(tables::Table::exists(cartella, "LOCK01.DB"));
    }
    EXPECT_TRUE(tables::Table::exists(cartella, "LOCK.DB"));
    // Free again: the next window takes LOCK.DB.
    EXPECT_EQ(editor(kFattura, "K1")->TabellaLock().fileName(), "LOCK.DB");
}

TEST_F(ScadPagFormTest, GenerationFromThePaymentTerm) {
    // 90: start on day 31 of the document's month; 91: June moves to day 31 of the same month.
    pagamento(90, "Giorno 31", {{"Decorrenza", 2}, {"GiornoDecorrenza", 31}, {"NumeroRate", 2}});
    pagamento(91, "Escl. giugno", {{"NumeroRate", 3}, {"DiffGGRata1DaDecorr", 30}, {"IntervalloMesiTraRate", 1},
                                   {"MeseEscluso1", 6}, {"TipoEsclusione1", 2}, {"GiornoPosticipo1", 31}});
    documento(kFattura, "G1", "2025-03-15", "G/1", 4, 100, 0);
    documento(kFattura, "G2", "2025-03-15", "G/2", 7, 1220, 220);
    documento(kFattura, "G3", "2025-04-15", "G/3", 90, 100, 0);
    documento(kFattura, "G4", "2025-04-15", "G/4", 91, 90, 0);
    documento(kFattura, "G5", "2025-04-15", "G/5", 999, 90, 0);
    documento(kOrdineCliente, "G6", "2025-03-15", "G/6", 2, 122, 22);
    const struct {
        const Genere &genere;
        const char *id;
        Righe attese;
        const char *messaggio;   // box after the generation
    } casi[] = {
        {kFattura, "G1", {"1 30/04/2025 33,34 1", "2 31/05/2025 33,33 1", "3 30/06/2025 33,33 1"}, nullptr},
        // VAT on the first instalment.
        {kFattura, "G2", {"1 15/04/2025 720 1", "2 15/05/2025 500 1"}, nullptr},
        {kFattura, "G3", {}, "answer OK Pagamento 90 \"Giorno 31\": impossibile calcolare la scadenza della rata 1"},
        // The instalments before the impossible date stay.
        {kFattura, "G4", {"1 15/05/2025 30 1"},
         "answer OK Pagamento 91 \"Escl. giugno\": impossibile calcolare la scadenza della rata 2"},
        {kFattura, "G5", {}, "answer OK Pagamento 999 non trovato"},
        // An order: its total comes from its lines, 100 at 22 %.
        {kOrdineCliente, "G6", {"1 15/04/2025 122 1"}, nullptr},
    };
    for (const auto &c : casi) {
        auto f = editor(c.genere, c.id);
        copione(std::string("answer OK Confermare generazione scadenze\n") + (c.messaggio ? c.messaggio : "") + "\n");
        f->ButtonGeneraClick();
        EXPECT_EQ(righe(*f), c.attese) << c.id;
        EXPECT_EQ(f->EditoriAbilitati(), !c.attese.empty()) << c.id;
        fineCopione();
    }

    // With rows present the generation is refused; after "Azzera tutto" it runs; Cancel changes nothing.
    auto f = editor(kFattura, "G1");
    copione("answer OK Confermare generazione scadenze\n"
            "answer OK Per la generazione automatica non ci devono essere scadenze inserite\n"
            "answer Cancel Confermare eliminazione di tutti i record\n"
            "answer OK Confermare eliminazione di tutti i record\n"
            "answer Cancel Confermare generazione scadenze\n"
            "answer OK Confermare generazione scadenze\n");
    f->ButtonGeneraClick();
    f->ButtonGeneraClick();
    EXPECT_EQ(righe(*f).size(), 3u);
    f->ButtonAzzeraClick();
    EXPECT_EQ(righe(*f).size(), 3u);
    f->ButtonAzzeraClick();
    EXPECT_TRUE(righe(*f).empty());
    EXPECT_FALSE(f->EditoriAbilitati());
    f->ButtonGeneraClick();
    EXPECT_TRUE(righe(*f).empty());
    f->ButtonGeneraClick();
    EXPECT_EQ(righe(*f).size(), 3u);
    fineCopione();
}

TEST_F(ScadPagFormTest, NewAndDeletedRowsKeepTheNumberingConsecutive) {
    documento(kFattura, "N1", "2025-03-15", "N/1", 4, 100, 0);
    rate(kFattura, "2025-03-15", "N/1",
         {{1, "30/04/2025", 10}, {2, "31/05/2025", 20}, {3, "30/06/2025", 30}, {4, "31/07/2025", 40}});
    auto f = editor(kFattura, "N1");
    const struct {
        int riga;   // 0-based row to delete; -1: a new row
        Righe attese;
    } passi[] = {
        {1, {"1 30/04/2025 10 2", "2 30/06/2025 30 2", "3 31/07/2025 40 2"}},
        {0, {"1 30/06/2025 30 2", "2 31/07/2025 40 2"}},
        {-1, {"1 30/06/2025 30 2", "2 31/07/2025 40 2", "3  0 0"}},
        {2, {"1 30/06/2025 30 2", "2 31/07/2025 40 2"}},
        {1, {"1 30/06/2025 30 2"}},
        {0, {}},
    };
    for (const auto &p : passi) {
        if (p.riga < 0) {
            copione("");
            f->ButtonNuovoClick();
        } else {
            vaiARiga(*f, p.riga);
            copione("answer OK Confermare eliminazione record\n");
            f->ButtonEliminaClick();
        }
        EXPECT_EQ(righe(*f), p.attese) << p.riga;
        fineCopione();
    }
    EXPECT_FALSE(f->EditoriAbilitati());
    // A new row after the last one deleted starts again from 1, and is what the editors show.
    f->ButtonNuovoClick();
    EXPECT_EQ(righe(*f), (Righe{"1  0 0"}));
    EXPECT_EQ(testo(*f, "DBEditNRata"), "1");
    EXPECT_TRUE(f->EditoriAbilitati());
}

TEST_F(ScadPagFormTest, EditedRowsArePostedWithTheirFirmsBankChecked) {
    documento(kFattura, "B1", "2025-03-15", "B/1", 4, 100, 0);
    rate(kFattura, "2025-03-15", "B/1", {{1, "30/04/2025", 60}, {2, "31/05/2025", 40}});
    auto f = editor(kFattura, "B1");
    const struct {
        const char *banca;
        bool postata;
        const char *descrizione;
    } casi[] = {
        {"", true, ""},
        {"0", true, ""},
        {"3", true, "Banca dell'Adda"},
        {"77", false, ""},
        {"x", false, ""},
    };
    for (const auto &c : casi) {
        scrivi(*f, "DBEditImporto", "61,5");
        scrivi(*f, "DBEditCodiceNSBanca", c.banca);
        copione(c.postata ? "" : "answer OK Errore inserimento NS. Banca\n");
        EXPECT_EQ(f->ButtonMemorizzaClick(), c.postata) << c.banca;
        fineCopione();
        EXPECT_EQ(f->findChild<QLabel *>("LabelNsBanca")->text().toStdString(), c.descrizione) << c.banca;
        if (c.postata)
            EXPECT_EQ(righe(*f)[0], "1 30/04/2025 61,5 " + std::string(*c.banca ? c.banca : "0")) << c.banca;
        else
            EXPECT_EQ(righe(*f)[0], "1 30/04/2025 61,5 3") << c.banca;   // the row keeps what was posted before
        f->ButtonAnnullaClick();
    }
    // Moving to another row posts the one left; a wrong bank keeps the grid where it was.
    scrivi(*f, "DBEditImporto", "70");
    vaiARiga(*f, 1);
    EXPECT_EQ(righe(*f)[0], "1 30/04/2025 70 3");
    EXPECT_EQ(testo(*f, "DBEditNRata"), "2");
    scrivi(*f, "DBEditCodiceNSBanca", "77");
    copione("answer OK Errore inserimento NS. Banca\n");
    vaiARiga(*f, 0);
    fineCopione();
    EXPECT_EQ(testo(*f, "DBEditNRata"), "2");
    EXPECT_EQ(testo(*f, "DBEditCodiceNSBanca"), "77");
    // A text that is no date is refused with a message, and the row stays as it was.
    scrivi(*f, "DBEditCodiceNSBanca", "");
    scrivi(*f, "DBEditDataScadenza", "31/02/2025");
    EXPECT_EQ(test::messageOf([&] { f->ButtonMemorizzaClick(); }), "'31/02/2025' non è una data valida");
    EXPECT_EQ(righe(*f)[1], "2 31/05/2025 40 2");
}

TEST_F(ScadPagFormTest, TheBankSearchOfLibVortelSetsTheRowsBank) {
    documento(kFattura, "V1", "2025-03-15", "V/1", 4, 100, 0);
    rate(kFattura, "2025-03-15", "V/1", {{1, "30/04/2025", 100}});
    auto f = editor(kFattura, "V1");
    f->ImpostaLibreriaVortel(test::buildDir() + "/libVortel.so");
    // Opened on the row's bank 2; the second of the firm's banks in the list is 2, the first 1.
    copione("window Ricerca in BANCHE\ngrid GridRicerca 1\nclick ButtonRitorna\n");
    f->ButtonNsBancaClick();
    fineCopione();
    EXPECT_TRUE(haRiga("[window] Ricerca in BANCHE")) << tutteLeRighe();
    EXPECT_EQ(testo(*f, "DBEditCodiceNSBanca"), "1");
    EXPECT_EQ(f->findChild<QLabel *>("LabelNsBanca")->text().toStdString(), "Banca Popolare di Bergamo");
    EXPECT_TRUE(f->ButtonMemorizzaClick());
    EXPECT_EQ(righe(*f), (Righe{"1 30/04/2025 100 1"}));
    // Closed without a choice: nothing changes.
    copione("window Ricerca in BANCHE\nclick Ch&iudi\n");
    f->ButtonNsBancaClick();
    fineCopione();
    EXPECT_EQ(testo(*f, "DBEditCodiceNSBanca"), "1");
    // No library: nothing happens at all.
    f->ImpostaLibreriaVortel(percorsi.home + "libVortel.so");
    copione("");
    f->ButtonNsBancaClick();
    fineCopione();
}

TEST_F(ScadPagFormTest, SavingReplacesTheStoredRows) {
    documento(kFattura, "S1", "2025-03-15", "S/1", 4, 100, 0, "", "Banca d´Italia");
    const double massimo = codiceInternoMassimo(kFattura);
    rate(kFattura, "2025-03-15", "S/1", {{2, "30/04/2025", 60}, {5, "31/05/2025", 40}}, 9000);
    auto f = editor(kFattura, "S1");
    copione("answer OK Confermare eliminazione record\n"
            "answer OK Confermare aggiornamento scadenzario clienti\n");
    f->ButtonEliminaClick();
    f->ButtonNuovoClick();
    scrivi(*f, "DBEditDataScadenza", "30/06/2025");
    scrivi(*f, "DBEditImporto", "60");
    f->findChild<QCheckBox *>("DBCheckBoxPagato")->setChecked(true);
    // The kind chosen in the window is what the rows record.
    f->findChild<QRadioButton *>("RadioNotaCredito")->setChecked(true);
    f->ButtonChiudiConClick();
    fineCopione();
    EXPECT_EQ(f->result(), 2);
    EXPECT_EQ(memorizzate(kFattura, "2025-03-15", "S/1"),
              (Righe{"1|31/05/2025|40|2|1|2|2|Banca d'Italia||", "2|30/06/2025|60|2|1|0|2|Banca d'Italia||"}));
    // The row kept keeps its internal code; the new one follows the highest of the table.
    EXPECT_GT(9000, massimo);
    EXPECT_EQ(codici(kFattura, "2025-03-15", "S/1"), (Righe{"9001", "9002"}));
    EXPECT_TRUE(haRiga("[confirm] Confermare aggiornamento scadenzario clienti -> OK")) << tutteLeRighe();
}

TEST_F(ScadPagFormTest, SavingIsRefusedWhileTheScheduleIsNotRight) {
    documento(kFattura, "R1", "2025-03-15", "R/1", 4, 100, 0);
    rate(kFattura, "2025-03-15", "R/1", {{1, "30/04/2025", 60}, {2, "31/05/2025", 40}});
    documento(kFattura, "R2", "2025-03-15", "R/2", 4, 100, 0);
    rate(kFattura, "2025-03-15", "R/2", {{1, "30/04/2025", 60}, {2, "31/05/2025", 40, 1}});
    const Righe prima = memorizzate(kFattura, "2025-03-15", "R/1");
    const struct {
        const char *id;
        const char *data, *importo;   // the current row's editors
        const char *messaggio;
    } casi[] = {
        {"R1", "", "", "Attenzione: ci sono delle rate con data scadenza non valida"},
        {"R2", "30/04/2025", "60", "Non sono ammessi aggiornamenti in quanto esistono rate raggrupate."},
        {"R1", "30/04/2025", "", "Errore: inserita data senza importo"},
    };
    for (const auto &c : casi) {
        auto f = editor(kFattura, c.id);
        scrivi(*f, "DBEditDataScadenza", c.data);
        scrivi(*f, "DBEditImporto", c.importo);
        copione(std::string("answer OK Confermare aggiornamento scadenzario clienti\nanswer OK ") + c.messaggio + "\n");
        f->ButtonChiudiConClick();
        fineCopione();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->result(), 0) << c.messaggio;   // not closed
    }
    // An amount without a date in the editors, with the rows themselves dated.
    {
        auto f = editor(kFattura, "R1");
        f->ButtonNuovoClick();
        scrivi(*f, "DBEditImporto", "5");
        copione("answer OK Confermare aggiornamento scadenzario clienti\n"
                "answer OK Attenzione: ci sono delle rate con data scadenza non valida\n");
        f->ButtonChiudiConClick();
        fineCopione();
    }
    // Cancel at the question: nothing happens.
    {
        auto f = editor(kFattura, "R1");
        copione("answer Cancel Confermare aggiornamento scadenzario clienti\n");
        f->ButtonChiudiConClick();
        fineCopione();
    }
    // Two rows with the same number cannot be stored together: the rows stored before stay.
    {
        auto f = editor(kFattura, "R1");
        scrivi(*f, "DBEditNRata", "2");
        EXPECT_TRUE(f->ButtonMemorizzaClick());
        copione("answer OK Confermare aggiornamento scadenzario clienti\n");
        const std::string errore = test::messageOf([&] { f->ButtonChiudiConClick(); });
        EXPECT_NE(errore.find("le rate memorizzate sono rimaste invariate"), std::string::npos) << errore;
        fineCopione();
    }
    EXPECT_EQ(memorizzate(kFattura, "2025-03-15", "R/1"), prima);
}

TEST_F(ScadPagFormTest, TheAlternativeCustomerIsWrittenOnlyWithTheSettingOn) {
    {
        tables::Table ditcust(joinPath(percorsi.lavoroDir, "INITAB/DITTE/DITCUST"), "DITCUST.DB");
        ditcust.open();
        ditcust.first();
        ditcust.edit();
        ditcust.fieldByName("CodicePersonaAlternativo").setString("1");
        ditcust.post();
    }
    documento(kFattura, "A1", "2025-03-15", "A/1", 2, 100, 0);
    documento(kAcquisto, "A2", "2025-03-15", "A/2", 2, 100, 0);
    sql("UPDATE FORNITO SET INFO10 = 'ALTF', NSBANCA = 2 WHERE CODICE = '101'");
    const struct {
        const Genere &genere;
        const char *id, *numero;
        bool etichetta;
        const char *memorizzata;
    } casi[] = {
        {kFattura, "A1", "A/1", true, "1|15/04/2025|100|1|0|1|3||ALT|"},
        // A supplier's alternative code is stored, but the label speaks of customers only.
        {kAcquisto, "A2", "A/2", false, "1|15/04/2025|100|1|0|2|3||ALTF|"},
    };
    for (const auto &c : casi) {
        auto f = editor(c.genere, c.id);
        EXPECT_TRUE(f->ClienteAlternativo());
        EXPECT_EQ(f->findChild<QLabel *>("LabelClienteAlternativo")->isVisibleTo(f.get()), c.etichetta) << c.id;
        copione("answer OK Confermare generazione scadenze\nanswer OK Confermare aggiornamento scadenzario clienti\n");
        f->ButtonGeneraClick();
        f->ButtonChiudiConClick();
        fineCopione();
        EXPECT_EQ(memorizzate(c.genere, "2025-03-15", c.numero), (Righe{c.memorizzata})) << c.id;
    }
}

// An amount is refused as typed when it has more decimals than its document: 2 in euro, none in lire.
// The row keeps what it had, and nothing with too many decimals reaches the schedule table.
TEST_F(ScadPagFormTest, AmountsWithMoreDecimalsThanTheDocumentAllowsAreRefused) {
    documento(kFattura, "D1", "2025-03-15", "D/1", 4, 100, 0);
    rate(kFattura, "2025-03-15", "D/1", {{1, "30/04/2025", 60}, {2, "31/05/2025", 40}});
    documento(kFattura, "L1", "2001-03-15", "L/1", 4, 100000, 0);
    rate(kFattura, "2001-03-15", "L/1", {{1, "30/04/2001", 100000}});
    const char *euro = "Importo %s non valido: un documento in euro ammette al massimo 2 decimali";
    const char *lire = "Importo %s non valido: un documento in lire non ammette decimali";
    const struct {
        const char *id, *importo;
        const char *messaggio;   // null: posted
        const char *riga;        // the first row afterwards
    } casi[] = {
        {"D1", "0.125", euro, "1 30/04/2025 60 2"},   // a point the user meant as decimal
        {"D1", "0.125", euro, "1 30/04/2025 60 2"},   // a point the user meant as decimal
        {"D1", "33,3301", euro, "1 30/04/2025 60 2"},
        {"D1", "33,340", nullptr, "1 30/04/2025 33,34 2"},
        {"D1", "1.234,5", nullptr, "1 30/04/2025 1234,5 2"},
        {"L1", "1000,5", lire, "1 30/04/2001 100000 2"},
        {"L1", "1.000,00", nullptr, "1 30/04/2001 1000 2"},
    };
    for (const auto &c : casi) {
        auto f = editor(kFattura, c.id);
        scrivi(*f, "DBEditImporto", c.importo);
        char messaggio[200] = "";
        if (c.messaggio) std::snprintf(messaggio, sizeof messaggio, c.messaggio, c.importo);
        copione(c.messaggio ? std::string("answer OK ") + messaggio + "\n" : std::string());
        EXPECT_EQ(f->ButtonMemorizzaClick(), c.messaggio == nullptr) << c.importo;
        fineCopione();
        EXPECT_EQ(righe(*f)[0], c.riga) << c.importo;
    }
    // Moving to another row does not let the amount through either, nor does the saving.
    const Righe prima = memorizzate(kFattura, "2025-03-15", "D/1");
    auto f = editor(kFattura, "D1");
    scrivi(*f, "DBEditImporto", "60,005");
    copione("answer OK Importo 60,005 non valido\nanswer OK Importo 60,005 non valido\n");
    vaiARiga(*f, 1);
    EXPECT_EQ(testo(*f, "DBEditNRata"), "1");
    f->ButtonChiudiConClick();
    fineCopione();
    EXPECT_EQ(memorizzate(kFattura, "2025-03-15", "D/1"), prima);
}

// A row another program stored with three decimals is not written back as it is: the saving says which
// instalment to correct and leaves the table alone.
TEST_F(ScadPagFormTest, StoredAmountsWithTooManyDecimalsAreNotSavedBack) {
    documento(kFattura, "D2", "2025-03-15", "D/2", 4, 100, 0);
    rate(kFattura, "2025-03-15", "D/2", {{1, "30/04/2025", 66.667}, {2, "31/05/2025", 33.333}});
    const Righe prima = memorizzate(kFattura, "2025-03-15", "D/2");
    auto f = editor(kFattura, "D2");
    copione("answer OK Confermare aggiornamento scadenzario clienti\n"
            "answer OK Attenzione: la rata 1 ha un importo (66,667) con più decimali di quanti il documento ne "
            "ammette (2 in euro)\n");
    f->ButtonChiudiConClick();
    fineCopione();
    EXPECT_EQ(memorizzate(kFattura, "2025-03-15", "D/2"), prima);
    // Corrected in the editor, it is saved.
    scrivi(*f, "DBEditImporto", "66,67");
    EXPECT_TRUE(f->ButtonMemorizzaClick());
    vaiARiga(*f, 1);
    scrivi(*f, "DBEditImporto", "33,33");
    copione("answer OK Confermare aggiornamento scadenzario clienti\n");
    f->ButtonChiudiConClick();
    fineCopione();
    EXPECT_EQ(memorizzate(kFattura, "2025-03-15", "D/2"),
              (Righe{"1|30/04/2025|66,67|2|0|2|2|||", "2|31/05/2025|33,33|2|0|2|2|||"}));
}

// The editor is loaded, the invoice is posted meanwhile (its bills flagged), then the editor saves: its
// stale copy must not take posting's flags back, or the next bills-only run posts the bills again.
// The saving is refused; reopened, the editor shows the flags and saves keeping them.
TEST_F(ScadPagFormTest, SavingAfterPostingNeverUndoesWhatPostingDecided) {
    // The demo's invoice of 07/02/2024, three bills.
    auto f = editor(kFattura, "5");
    const TestataScadenze h = f->testata();
    ASSERT_EQ(righe(*f).size(), 3u);
    const auto flags = [&] {
        tables::Table t = tabellaScadenze(kFattura);
        t.open();
        const std::vector<tables::Value> chiave = {h.dataDocumento, h.numeroDocumento, h.codicePersona};
        t.setRange(chiave, chiave);
        std::string r;
        for (t.first(); !t.eof(); t.next())
            r += t.fieldByName("CodiceInterno").asString() + ":" + t.fieldByName("Contabilizzato").asString() + " ";
        return r;
    };
    const auto registrazioni = [&] {
        tables::Table t(joinPath(percorsi.lavoroDir, "PNOTA"), "PNOTA.DB");
        t.open();
        return t.recordCount();
    };
    const auto post = [&](const char *modo) {
        const test::Esito e = test::esegui(test::buildDir() + "/bpx post --home " + test::q(percorsi.home) +
                                           " --series FT1 --from 07/02/2024 --to 07/02/2024 --mode " + modo);
        EXPECT_EQ(e.stato, 0) << e.out << e.err;
    };
    const std::string caricati = flags();
    EXPECT_EQ(caricati.find(":1"), std::string::npos) << caricati;

    const long long primaDellaContabilizzazione = registrazioni();
    post("0");
    const std::string contabilizzati = flags();
    EXPECT_EQ(contabilizzati.find(":0"), std::string::npos) << contabilizzati;
    const long long dopo = registrazioni();
    EXPECT_EQ(dopo, primaDellaContabilizzazione + 2);   // the invoice and its bills transfer

    scrivi(*f, "DBEditNote", "sollecitare");
    copione(std::string("answer OK Confermare aggiornamento scadenzario clienti\nanswer OK ") +
            AggiornamentoScadenzario::kContabilizzazioneCambiata + "\n");
    f->ButtonChiudiConClick();
    fineCopione();
    EXPECT_EQ(f->result(), 0);
    EXPECT_EQ(flags(), contabilizzati);
    post("2");
    EXPECT_EQ(registrazioni(), dopo);

    // Reopened: the flags are the editor's own now, and a saving keeps them and the codes.
    auto g = editor(kFattura, "5");
    scrivi(*g, "DBEditNote", "sollecitare");
    copione("answer OK Confermare aggiornamento scadenzario clienti\n");
    g->ButtonChiudiConClick();
    fineCopione();
    EXPECT_EQ(flags(), contabilizzati);
    post("2");
    EXPECT_EQ(registrazioni(), dopo);
}

TEST_F(ScadPagFormTest, ScadPagamentiEndsWithCancelWhicheverButtonClosesIt) {
    documento(kFattura, "X1", "2025-03-15", "X/1", 2, 100, 0);
    const struct {
        const char *script;
        std::size_t rateMemorizzate;
    } casi[] = {
        {"window Scadenza Pagamenti\nclick ButtonChiudiSenza\n", 0},
        {"window Scadenza Pagamenti\nclick ButtonGenera\nanswer OK Confermare generazione scadenze\n"
         "close\n",
         0},
        {"window Scadenza Pagamenti\nclick &GENERA scadenze\nanswer OK Confermare generazione scadenze\n"
         "click Chiudi &CON AGGIORNAMENTO scadenz.\nanswer OK Confermare aggiornamento scadenzario clienti\n",
         1},
    };
    for (const auto &c : casi) {
        copione(c.script);
        EXPECT_EQ(boundary::ScadenzePagamenti(demo::kUtenteDemo, "X1", "FT1"), 0) << c.script;
        EXPECT_EQ(boundary::UltimoErrore(), "") << c.script;
        fineCopione();
        EXPECT_EQ(memorizzate(kFattura, "2025-03-15", "X/1").size(), c.rateMemorizzate) << c.script;
    }
    // No document: nothing is opened.
    lines.clear();
    copione("");
    EXPECT_EQ(boundary::ScadenzePagamenti(demo::kUtenteDemo, "", "FT1"), 0);
    EXPECT_EQ(boundary::ScadenzePagamenti(demo::kUtenteDemo, nullptr, "FT1"), 0);
    EXPECT_TRUE(lines.empty()) << tutteLeRighe();
    // An argument longer than its column names no document: no editor opens, and the user is told which.
    lines.clear();
    copione("answer OK ID documento troppo lungo: massimo 20 caratteri\n"
            "answer OK Linea documento troppo lunga: massimo 15 caratteri\n");
    EXPECT_EQ(boundary::ScadenzePagamenti(demo::kUtenteDemo, std::string(21, 'X').c_str(), "FT1"), 0);
    EXPECT_EQ(boundary::UltimoErrore(), "");
    EXPECT_EQ(boundary::ScadenzePagamenti(demo::kUtenteDemo, "X1", std::string(16, 'L').c_str()), 0);
    EXPECT_EQ(boundary::UltimoErrore(), "");
    fineCopione();
    for (const std::string &l : lines) EXPECT_NE(l.rfind("[window]", 0), 0u) << l;
    // A window that cannot be built reaches the host as the call's error.
    std::filesystem::rename(joinPath(percorsi.lavoroDir, "INITAB/PAGAMENT"), joinPath(percorsi.lavoroDir, "PAGSPOSTATO"));
    EXPECT_EQ(boundary::ScadenzePagamenti(demo::kUtenteDemo, "X1", "FT1"), 0);
    EXPECT_NE(boundary::UltimoErrore().find("PAGAMENT"), std::string::npos) << boundary::UltimoErrore();
    std::filesystem::rename(joinPath(percorsi.lavoroDir, "PAGSPOSTATO"), joinPath(percorsi.lavoroDir, "INITAB/PAGAMENT"));
}

// The host's way: bpx loads the library, the script drives the editor and the bank search of libVortel,
// which runs in the same process and is driven by the same script.
TEST_F(ScadPagFormTest, ScadPagamentiThroughBpxCallWithAScript) {
    documento(kFattura, "C1", "2025-03-15", "C/1", 4, 100, 0);
    dataModule.reset();
    store.reset();
    const std::string script = percorsi.home + "scadpag.ui";
    std::ofstream(script) << "window Scadenza Pagamenti Fattura - Ditta: DEMO\n"
                             "click ButtonGenera\n"
                             "answer OK Confermare generazione scadenze\n"
                             "grid DBGridScadenze 2\n"
                             "click ButtonNsBanca\n"
                             "window Ricerca in BANCHE\n"
                             "grid GridRicerca 2\n"
                             "click ButtonRitorna\n"
                             "window Scadenza Pagamenti\n"
                             "click ButtonMemorizza\n"
                             "click ButtonChiudiCon\n"
                             "answer OK Confermare aggiornamento scadenzario clienti\n";
    const test::Esito e = test::esegui(test::buildDir() + "/bpx call --home " + test::q(percorsi.home) +
                                       " ScadPagamenti 1 C1 FT1 --ui " + test::q(script));
    EXPECT_EQ(e.stato, 0) << e.err;
    EXPECT_EQ(e.out, "result=0\n") << e.err;
    EXPECT_NE(e.err.find("[window] Ricerca in BANCHE"), std::string::npos) << e.err;
    const test::Esito n = test::esegui(test::buildDir() + "/bpx call --home " + test::q(percorsi.home) +
                                       " RiceviNumeroRateE 1 C1 FT1");
    EXPECT_EQ(n.out, "result=3\n") << n.err;
    apriContesto();
    EXPECT_EQ(memorizzate(kFattura, "2025-03-15", "C/1"),
              (Righe{"1|30/04/2025|33,34|3|0|1|2|||", "2|31/05/2025|33,33|3|0|2|2|||", "3|30/06/2025|33,33|3|0|1|2|||"}));
}

} // namespace
} // namespace bpx
