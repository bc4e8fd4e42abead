// Fixture of the batch run: the posting company with document types, complete invoice headers (totals,
// expenses, VAT slots), instalments and the list of invoices to post, as the analysis leaves them. The
// run is driven as the window drives it; every entry in the journal is checked for balance afterwards.
#pragma once
#include "PostingFixture.h"

#include "posting/EsecuzioneContabilizzazione.h"
#include "posting/ImpostazioniDitta.h"
#include "posting/ListaFatture.h"

#include <algorithm>
#include <set>

namespace bpx::test {

// One row of TIPIDOC for TipoDoc. The defaults describe document type FTV, matching FatturaProva's
// default tipo. Each expense kind pairs an account with a Da value, and these go to the matching
// CONTO and DA columns.
struct TipoDocProva {
    std::string codice = "FTV";
    int causale = 1;
    std::string genere = "F";
    int causaleGiro = 20;
    std::string speseBancarieConto = "25010000002", speseBancarieDa = "A";
    std::string trasportoConto = "25010000001", trasportoDa = "A";
    std::string ritenutaConto = "06001000002", ritenutaDa = "D";
    std::string scontoConto = "20020000001", scontoDa = "D";
    std::string art15AConto = "25010000004", art15ADa = "A";
};

// One VAT slot of an invoice. Archivia writes the k-th slot as IMPONIBILEn, IMPOSTAn and CODIVAn,
// where n = k + 1.
struct IvaProva {
    double imponibile = 0, imposta = 0;
    int codice = 0;
};

// An invoice header with the columns the run reads.
struct FatturaProva {
    // The defaults (series FT1, person 1, type FTV) match the sales series that Contabilizza
    // passes and the type that TipoDocProva inserts by default.
    std::string id, linea = "FT1", numero, persona = "1", tipo = "FTV";
    Date data;
    int pagamento = 1;
    // A totNettoDaPagare of 0 makes Archivia store totaleDocumento as TOTNETTODAPAGARE.
    double totaleMerce = 0, totaleImponibile = 0, totaleDocumento = 0, totNettoDaPagare = 0;
    double speseBancarie = 0, trasporto = 0, art15A = 0, ritacc = 0;
    std::vector<IvaProva> iva;
    // Written to REGISTRATO; Marcatura reads it back after the run.
    std::string registrato = "0";
    // Purchases.
    std::string protocollo;
    // Written, together with protocollo, only when Archivia stores a purchase in FATTURECAR.
    Date dataRegistrazione;
};

// One instalment written by Rate. It is tied to its invoice by date, number and person, not by ID.
struct RataProva {
    int numero = 1;
    Date scadenza;
    double importo = 0;
    int tipoPagamento = 2;   // 2: bank receipt (a bill) in the demo's payment types
    // Stored as Contabilizzato, which Contabilizzate reads back after the run.
    int contabilizzato = 0;
    // 0 lets Rate assign the next value of m_codiceRata.
    double codiceInterno = 0;
    long long banca = 0;     // CodiceNsBanca
};

class EsecuzioneTest : public PostingTest {
protected:
    // Creates DEMO/Temp under the program folder and stores its path as TempDir. Lista builds the
    // invoice list under the same folder.
    void SetUp() override {
        PostingTest::SetUp();
        tempDir = inst.programDir() + "DEMO/Temp/";
        makeDirectories(tempDir);
        store->Inserisci("SFT", "TempDir", "1", "", "", "", "", tempDir, "");
    }

    // Inserts one document type. Integer fields are passed as long long.
    void TipoDoc(const TipoDocProva &t) const {
        Esegui(inst.archivio(),
               "INSERT INTO TIPIDOC (TIPODOCUMENTO, CAUSALECONTABILE, FATTURANOTACREDITO, CAUSALEGIROCASSAEFFETTI, "
               "SPESEBANCARIECONTO, SPESEBANCARIEDA, SPESETRASPORTOCONTO, SPESETRASPORTODA, RITENUTADACCCONTO, "
               "RITENUTADACCDA, SCSUTOTMERCECONTO, SCSUTOTMERCEDA, ARTICOLO15ACONTO, ARTICOLO15ADA) VALUES (:T, :C, "
               ":G, :CG, :SBC, :SBD, :STC, :STD, :RC, :RD, :SC, :SD, :AC, :AD)",
               [&](firebird::Query &q) {
                   q.setParam("T", t.codice);
                   q.setParam("C", static_cast<long long>(t.causale));
                   q.setParam("G", t.genere);
                   q.setParam("CG", static_cast<long long>(t.causaleGiro));
                   q.setParam("SBC", t.speseBancarieConto);
                   q.setParam("SBD", t.speseBancarieDa);
                   q.setParam("STC", t.trasportoConto);
                   q.setParam("STD", t.trasportoDa);
                   q.setParam("RC", t.ritenutaConto);
                   q.setParam("RD", t.ritenutaDa);
                   q.setParam("SC", t.scontoConto);
                   q.setParam("SD", t.scontoDa);
                   q.setParam("AC", t.art15AConto);
                   q.setParam("AD", t.art15ADa);
               });
    }

    // Builds the column list and the placeholder list in step, so each column has its own
    // parameter. Purchases use FATTURECAR with CODICEFORNITORE plus protocol and registration
    // date; sales use FATTURE with CODICECLIENTE.
    void Archivia(bool acquisto, const FatturaProva &f) const {
        std::string colonne = "ID, LINEA, DATADOCUMENTO, NDOCUMENTO, " +
                              std::string(acquisto ? "CODICEFORNITORE" : "CODICECLIENTE") +
                              ", TIPODOCUMENTO, PAGAMENTO, TOTALEMERCE, TOTALEIMPONIBILE, TOTALEDOCUMENTO, "
                              "TOTNETTODAPAGARE, SPESEBANCARIE, SPESETRASPORTO, ARTICOLO15A, RITACC, REGISTRATO";
        std::string valori = ":ID, :LINEA, :DATA, :NUMERO, :PERSONA, :TIPO, :PAGAMENTO, :MERCE, :IMPONIBILE, :TOTALE, "
                             ":NETTO, :BANCARIE, :TRASPORTO, :ART15, :RITACC, :REGISTRATO";
        // With two slots, the statement gains IMPONIBILE1, IMPOSTA1, CODIVA1, IMPONIBILE2,
        // IMPOSTA2, CODIVA2, bound to :I1, :T1, :C1, :I2, :T2, :C2. Slots past the vector's size
        // are left out of the insert.
        for (size_t k = 0; k < f.iva.size(); ++k) {
            const std::string n = std::to_string(k + 1);
            colonne += ", IMPONIBILE" + n + ", IMPOSTA" + n + ", CODIVA" + n;
            valori += ", :I" + n + ", :T" + n + ", :C" + n;
        }
        if (acquisto) {
            colonne += ", NPROTOCOLLO, DATAREGISTRAZIONE";
            valori += ", :PROTOCOLLO, :DATAREG";
        }
        Esegui(inst.archivio(),
               std::string("INSERT INTO ") + (acquisto ? "FATTURECAR" : "FATTURE") + " (" + colonne + ") VALUES (" +
                   valori + ")",
               [&](firebird::Query &q) {
                   q.setParam("ID", f.id);
                   q.setParam("LINEA", f.linea);
                   q.setParam("DATA", f.data);
                   q.setParam("NUMERO", f.numero);
                   q.setParam("PERSONA", f.persona);
                   q.setParam("TIPO", f.tipo);
                   q.setParam("PAGAMENTO", static_cast<long long>(f.pagamento));
                   q.setParam("MERCE", f.totaleMerce);
                   q.setParam("IMPONIBILE", f.totaleImponibile);
                   q.setParam("TOTALE", f.totaleDocumento);
                   // For Semplice, totNettoDaPagare is 0, so the net to pay is stored as 1220.
                   q.setParam("NETTO", f.totNettoDaPagare ? f.totNettoDaPagare : f.totaleDocumento);
                   q.setParam("BANCARIE", f.speseBancarie);
                   q.setParam("TRASPORTO", f.trasporto);
                   q.setParam("ART15", f.art15A);
                   q.setParam("RITACC", f.ritacc);
                   q.setParam("REGISTRATO", f.registrato);
                   for (size_t k = 0; k < f.iva.size(); ++k) {
                       const std::string n = std::to_string(k + 1);
                       q.setParam("I" + n, f.iva[k].imponibile);
                       q.setParam("T" + n, f.iva[k].imposta);
                       q.setParam("C" + n, static_cast<long long>(f.iva[k].codice));
                   }
                   if (acquisto) {
                       // An empty protocol is stored as NULL rather than an empty string.
                       if (f.protocollo.empty()) q.setParamNull("PROTOCOLLO"); else q.setParam("PROTOCOLLO", f.protocollo);
                       q.setParam("DATAREG", f.dataRegistrazione);
                   }
               });
    }

    // The instalments of an invoice in SCADCLI (SCADFOR for purchases).
    void Rate(bool acquisto, const FatturaProva &f, const std::vector<RataProva> &rate) {
        // Appends one record per instalment. Each record carries the invoice's date, number and
        // person, the keys shared with the invoice header.
        tables::Table t = Tabella(acquisto ? "SCADFOR" : "SCADCLI");
        t.open();
        for (const RataProva &r : rate) {
            t.append();
            t.fieldByName("DataDocumento").setDate(f.data);
            t.fieldByName("NumeroDocumento").setString(f.numero);
            t.fieldByName("CodicePersona").setString(f.persona);
            t.fieldByName("NumeroRata").setInteger(r.numero);
            t.fieldByName("DataScadenza").setDate(r.scadenza);
            t.fieldByName("ImportoRata").setFloat(r.importo);
            t.fieldByName("TipoPagamento").setInteger(r.tipoPagamento);
            t.fieldByName("Contabilizzato").setInteger(r.contabilizzato);
            // Without a code of its own, the first instalment gets 1001 and the next 1002. The
            // counter belongs to the fixture and is shared by sales and purchases.
            t.fieldByName("CodiceInterno").setFloat(r.codiceInterno ? r.codiceInterno : ++m_codiceRata);
            t.fieldByName("Raggruppato").setInteger(0);
            t.fieldByName("CodiceNsBanca").setInteger(r.banca);
            t.post();
        }
    }

    // The Contabilizzato flag of every instalment record, in the table's order.
    std::vector<long long> Contabilizzate(bool acquisto) const {
        std::vector<long long> flag;
        tables::Table t = Tabella(acquisto ? "SCADFOR" : "SCADCLI");
        t.open();
        for (; !t.eof(); t.next()) flag.push_back(t.fieldByName("Contabilizzato").asInteger());
        return flag;
    }

    // The list as the analysis leaves it: (invoice, status, Causale2).
    struct VoceLista {
        const FatturaProva *fattura;
        std::string status;
        int causale2 = 20;
    };
    // Rebuilds the list from scratch on each call. lista is reset first, then the table file is
    // deleted if present and created again, so records from an earlier call never remain.
    // Contabilizza reads *lista, so this must run before it.
    tables::Table &Lista(bool acquisto, const std::vector<VoceLista> &voci) {
        lista.reset();
        lista.emplace(joinPath(tempDir, lista_fatture::Cartella(acquisto)), lista_fatture::NomeFile(acquisto));
        makeDirectories(lista->directory());
        if (lista->exists()) lista->deleteTable();
        lista->createTable(lista_fatture::Struttura(acquisto));
        lista->open();
        for (const VoceLista &v : voci) {
            lista->append();
            lista->fieldByName(lista_fatture::kDataDocumento).setDate(v.fattura->data);
            lista->fieldByName(lista_fatture::kNDocumento).setString(v.fattura->numero);
            lista->fieldByName(lista_fatture::kStatus).setString(v.status);
            lista->fieldByName(lista_fatture::kTipoDocumento).setString(v.fattura->tipo);
            lista->fieldByName(lista_fatture::kCodicePersona).setString(v.fattura->persona);
            lista->fieldByName(lista_fatture::kCausale2).setInteger(v.causale2);
            lista->post();
        }
        return *lista;
    }

    EsitoContabilizzazione Contabilizza(bool acquisto, TipoContabilizzazione tipo,
                                  const ImpostazioniContabilizzazione &impostazioni) {
        ParametriContabilizzazione p;
        p.Acquisti = acquisto;
        // Purchases are posted from series FTCAR, sales from FT1.
        p.Linea = acquisto ? "FTCAR" : "FT1";
        p.Tipo = tipo;
        NuovaIstantanea();   // the invoices the test wrote, as the analysis has just read them
        EsecuzioneContabilizzazione esecuzione(*dataModule, impostazioni, p);
        // Runs the posting over the list that Lista built; *lista needs a value here.
        return esecuzione.ContabilizzaFatture(*lista);
    }
    EsitoContabilizzazione Contabilizza(bool acquisto = false,
                                        TipoContabilizzazione tipo = TipoContabilizzazione::SoloFatture) {
        // Uses the company settings as they are stored in lavoroDir.
        return Contabilizza(acquisto, tipo, LeggiImpostazioniDitta(lavoroDir));
    }

    // REGISTRATO and IDPNOTA of an invoice, as the company database has them now.
    std::pair<std::string, std::string> Marcatura(const std::string &id, bool acquisto = false) const {
        const auto righe = Righe(inst.archivio(),
                                 std::string("SELECT REGISTRATO, IDPNOTA FROM ") + (acquisto ? "FATTURECAR" : "FATTURE") +
                                     " WHERE ID = :ID",
                                 [&](firebird::Query &q) { q.setParam("ID", id); });
        // A missing invoice yields "?" for both fields, so a comparison fails readably instead of
        // indexing an empty result.
        if (righe.empty()) return {"?", "?"};
        return {righe[0][0], righe[0][1]};
    }

    // Every entry of the journal: its lines numbered from 1 and its balance 0; no line without header.
    void OgniRegistrazioneQuadra(const std::vector<long long> &squadrateAttese = {}) {
        // Collects every header's code, requires each header to have lines, and checks its
        // balance. The entries in squadrateAttese must be unbalanced (DeterminaSquadratura not
        // Nullo); all others must balance.
        TContabilizzaFattura motore(*dataModule);
        std::set<long long> codici;
        for (const TestataPNota &h : Testate()) {
            codici.insert(h.codiceInterno);
            EXPECT_FALSE(RigheDi(h.codiceInterno).empty()) << "registrazione " << h.codiceInterno << " senza righe";
            const bool attesa = std::find(squadrateAttese.begin(), squadrateAttese.end(), h.codiceInterno) !=
                                squadrateAttese.end();
            if (attesa) EXPECT_FALSE(motore.DeterminaSquadratura(h.codiceInterno).Nullo()) << h.codiceInterno;
            else EXPECT_TRUE(motore.DeterminaSquadratura(h.codiceInterno).Nullo()) << "registrazione " << h.codiceInterno;
        }
        tables::Table righe = Tabella("PNOTAMOV");
        righe.open();
        for (; !righe.eof(); righe.next())
            EXPECT_TRUE(codici.count(std::llround(righe.fieldByName("CodiceRegistrazione").asFloat())))
                << "riga senza testata";
    }

    // Script line that answers Yes to the run's confirmation; the question text differs for
    // purchases.
    static std::string Conferma(bool acquisto = false) {
        return std::string("answer Yes ") +
               (acquisto ? "Confermare contabilizzazione fatture di carico?" : "Confermare contabilizzazione fatture?") +
               "\n";
    }
    // Script line that acknowledges the message shown when the run ends.
    static constexpr const char *kTerminata = "answer OK Contabilizzazione terminata\n";

    // A sales invoice of 1.000,00 at 22 % for customer 1, without expenses.
    static FatturaProva Semplice(const std::string &id, const std::string &numero, const Date &data) {
        FatturaProva f;
        f.id = id;
        f.numero = numero;
        f.data = data;
        f.totaleMerce = 1000;
        f.totaleImponibile = 1000;
        f.totaleDocumento = 1220;
        // One slot, 1000 taxable with code 22 and tax 220, so the total is 1000 + 220 = 1220.
        f.iva = {{1000, 220, 22}};
        return f;
    }

    std::string tempDir;
    std::optional<tables::Table> lista;

private:
    // Starts at 1000, so automatically numbered instalments begin at 1001.
    long long m_codiceRata = 1000;
};

} // namespace bpx::test
