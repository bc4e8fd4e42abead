// Fixture of the posting tests: a company built with the demo installation's code — its local tables
// (chart of accounts, reason codes, VAT codes, firm settings) with an empty journal and empty schedules,
// and an empty company database of the installation's layout — where each test adds the customers,
// suppliers and invoice rows it posts. The call context is built as the frame builds it, and the journal
// is read back as lines of the books: "D 05001000001 1.220,00", "A 15001000001 IVA 22 1.000,00 220,00".
#pragma once
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "host/demo/StruttureTabelle.h"
#include "platform/tables/Table.h"
#include "posting/ContabilizzaFattura.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/SettingsFixture.h"
#include "settings/TabXForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <stdlib.h>
#include <optional>
#include <string>
#include <vector>

namespace bpx::test {

struct RigaFattura {
    std::string conto;       // empty: a row without its own account
    double importo = 0;
};

struct TestataPNota {
    Date dataRegistrazione, dataDocumento;
    long long nRegistrazione = 0, codiceInterno = 0, causale = 0;
    std::string nDocumento, tipoRegistroIva, codiceCliente, codiceFornitore;
    std::optional<long long> nRegistroIva;
    std::optional<double> nProtocollo, importo, imponibile;
};

// The demo's local tables with an empty journal and empty schedules, built once per build of the test
// program (its file's time and size name the folder, so a change of the demo's data builds them again)
// and copied for each test.
inline std::string TabelleLocaliModello() {
    static const std::string cartella = [] {
        const std::filesystem::path programma = std::filesystem::read_symlink("/proc/self/exe");
        const auto quando = std::filesystem::last_write_time(programma).time_since_epoch().count();
        const std::string finale = buildDir() + "/tests/posting-locali-" + std::to_string(quando) + "-" +
                                   std::to_string(std::filesystem::file_size(programma));
        if (directoryExists(finale)) return finale;
        // Built aside and moved in one step, so that a test beside this one never copies a half-made folder.
        std::string provvisoria = finale + ".XXXXXX";
        if (!mkdtemp(provvisoria.data())) throw std::runtime_error("mkdtemp " + provvisoria);
        demo::CreaTabelleLocali(provvisoria, demo::Contenuto::Dati);
        for (const char *nome : {"PNOTA", "PNOTAMOV", "SCADCLI", "SCADFOR"}) {
            const demo::TabellaLocale &t = demo::TabellaLocaleDi(nome);
            tables::Table(joinPath(provvisoria, t.cartella), t.file).emptyTable();
        }
        std::error_code ec;
        std::filesystem::rename(provvisoria, finale, ec);
        if (ec) std::filesystem::remove_all(provvisoria, ec);   // another test was quicker
        return finale;
    }();
    return cartella;
}

class PostingTest : public SettingsTest {
public:
    void SetUp() override {
        SettingsTest::SetUp();
        lavoroDir = inst.programDir() + "DEMO/";
        std::filesystem::copy(TabelleLocaliModello(), lavoroDir, std::filesystem::copy_options::recursive);

        store.emplace(TTabXForm::Modo::Database, inst.programDir());
        store->SetUserPerNum(demo::kUtenteDemo);
        store->Inserisci("SFT", "LavoroDir", "1", "", "", "", "", lavoroDir, "");
        store->Inserisci("SFT", "Archivio", "1", "", "", "", "", inst.archivio(), "");
        ASSERT_TRUE(store->ConnettiDatabase1("Archivio"));
        dataModule.emplace(*store);
        ImpostaPercorsiContabili(*dataModule, lavoroDir);

        Persona("CLIENTI", "1", "05001000001", "25001000001");
        Persona("FORNITO", "101", "14001000101", "20001000001");
    }
    void TearDown() override {
        dataModule.reset();
        store.reset();
        SettingsTest::TearDown();
    }

    // What others wrote in the company database since the call's transaction began becomes visible, as
    // the batch run's commit after each invoice makes it.
    void NuovaIstantanea() {
        if (store->IBTransaction1().active()) store->IBTransaction1().commitRetaining();
    }

    tables::Table Tabella(const std::string &nome) const {
        const demo::TabellaLocale &t = demo::TabellaLocaleDi(nome);
        return tables::Table(joinPath(lavoroDir, t.cartella), t.file);
    }
    void Svuota(const std::string &nome) const { Tabella(nome).emptyTable(); }

    // Changes the firm's settings record of DITCUST.DB.
    void ScriviDitCust(const std::function<void(tables::Table &)> &campi) const {
        tables::Table t = Tabella("DITCUST");
        t.open();
        t.first();
        t.edit();
        campi(t);
        t.post();
    }

    // A customer or supplier of the company database ("" stays NULL).
    void Persona(const std::string &tabella, const std::string &codice, const std::string &conto,
                 const std::string &contropartita) const {
        Esegui(inst.archivio(),
               "INSERT INTO " + tabella + " (CODICE, DESCRIZIONESINTETICA, CONTO, CONTROPARTITAABITUALE) "
               "VALUES (:CODICE, :NOME, :CONTO, :CONTROPARTITA)",
               [&](firebird::Query &q) {
                   q.setParam("CODICE", codice);
                   q.setParam("NOME", "Persona " + codice);
                   if (conto.empty()) q.setParamNull("CONTO"); else q.setParam("CONTO", conto);
                   if (contropartita.empty()) q.setParamNull("CONTROPARTITA");
                   else q.setParam("CONTROPARTITA", contropartita);
               });
    }

    // An invoice header with its rows (sales: FATTURE/RIGHE, purchases: FATTURECAR/RIGHEFATTURECAR).
    void Fattura(bool acquisto, const std::string &id, const std::string &linea, const Date &data,
                 const std::string &numero, const std::string &persona, const std::vector<RigaFattura> &righe) {
        const std::string testata = acquisto ? "FATTURECAR" : "FATTURE";
        Esegui(inst.archivio(),
               "INSERT INTO " + testata + " (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, " +
                   (acquisto ? "CODICEFORNITORE" : "CODICECLIENTE") +
                   ", REGISTRATO) VALUES (:ID, :LINEA, :DATA, :NUMERO, :PERSONA, '0')",
               [&](firebird::Query &q) {
                   q.setParam("ID", id);
                   q.setParam("LINEA", linea);
                   q.setParam("DATA", data);
                   q.setParam("NUMERO", numero);
                   q.setParam("PERSONA", persona);
               });
        int nriga = 0;
        for (const RigaFattura &r : righe) {
            Esegui(inst.archivio(),
                   std::string("INSERT INTO ") + (acquisto ? "RIGHEFATTURECAR" : "RIGHE") +
                       " (ID, CODICEFATTURA, NRIGA, IMPORTO, CONTO) VALUES (:ID, :FATTURA, :NRIGA, :IMPORTO, :CONTO)",
                   [&](firebird::Query &q) {
                       q.setParam("ID", static_cast<long long>(++m_idRiga));
                       q.setParam("FATTURA", id);
                       q.setParam("NRIGA", static_cast<long long>(++nriga));
                       q.setParam("IMPORTO", r.importo);
                       if (r.conto.empty()) q.setParamNull("CONTO"); else q.setParam("CONTO", r.conto);
                   });
        }
    }

    // A bills-transfer exception of ECCCAUEFFETTI (no bank: the exception for any bank).
    void Eccezione(const std::string &tipo, int tipoPagamento, std::optional<long long> banca, int causale) const {
        Esegui(inst.archivio(),
               "INSERT INTO ECCCAUEFFETTI (TIPODOCUMENTO, TIPOPAGAMENTO, CODICENSBANCA, CAUSALEGIROEFFETTI) "
               "VALUES (:T, :P, :B, :C)",
               [&](firebird::Query &q) {
                   q.setParam("T", tipo);
                   q.setParam("P", static_cast<long long>(tipoPagamento));
                   if (banca) q.setParam("B", *banca); else q.setParamNull("B");
                   q.setParam("C", static_cast<long long>(causale));
               });
    }

    // A reason code of the local table, replaced or added: slots as (account, side, amount type).
    struct Slot {
        std::string conto, lato;
        int tipoImporto = 0;
    };
    void Causale(int codice, const std::string &daCliFor, const std::vector<Slot> &slot, int movimentaCPartita,
                 int cliente, int fornitore, const std::string &tipoRegistroIva = "V", int nRegistroIva = 1) const {
        tables::Table t = Tabella("CAUSALI");
        t.open();
        if (t.findKey({tables::Value{static_cast<long long>(codice)}})) t.deleteRecord();
        t.append();
        t.fieldByName("Codice").setInteger(codice);
        t.fieldByName("Descrizione").setString("Causale " + std::to_string(codice));
        t.fieldByName("TipoRegistroIva").setString(tipoRegistroIva);
        if (nRegistroIva) t.fieldByName("NRegistroIva").setInteger(nRegistroIva);
        t.fieldByName("Cliente").setInteger(cliente);
        t.fieldByName("Fornitore").setInteger(fornitore);
        t.fieldByName("DACliFor").setString(daCliFor);
        for (size_t n = 0; n < slot.size(); ++n) {
            const std::string k = std::to_string(n + 1);
            t.fieldByName("Conto" + k).setString(slot[n].conto);
            t.fieldByName("DA" + k).setString(slot[n].lato);
            if (slot[n].tipoImporto) t.fieldByName("TipoImporto" + k).setInteger(slot[n].tipoImporto);
        }
        t.fieldByName("MovimentaCPartita").setInteger(movimentaCPartita);
        t.post();
    }

    // A journal header written as someone else wrote it (other days, other programs).
    void Registrazione(const Date &data, double numero, double codice, const std::string &tipoRegistro = "",
                       std::optional<int> nRegistro = std::nullopt, std::optional<double> protocollo = std::nullopt) const {
        tables::Table t = Tabella("PNOTA");
        t.open();
        t.append();
        t.fieldByName("DataRegistrazione").setDate(data);
        t.fieldByName("NRegistrazione").setFloat(numero);
        t.fieldByName("Esercizio").setString("C");
        t.fieldByName("CodiceInterno").setFloat(codice);
        t.fieldByName("TipoRegistroIva").setString(tipoRegistro);
        if (nRegistro) t.fieldByName("NRegistroIva").setInteger(*nRegistro);
        if (protocollo) t.fieldByName("NProtocollo").setFloat(*protocollo);
        t.post();
    }

    // The lines of an entry in NRiga order, each as the books read it.
    std::vector<std::string> RigheDi(long long codice) const {
        tables::Table t = Tabella("PNOTAMOV");
        t.open();
        t.setRange({tables::Value{double(codice)}}, {tables::Value{double(codice)}});
        std::vector<std::string> righe;
        long long attesa = 1;
        for (; !t.eof(); t.next()) {
            EXPECT_EQ(t.fieldByName("NRiga").asInteger(), attesa++) << "righe non numerate da 1 in ordine";
            std::string r = t.fieldByName("DareAvere").asString() + " ";
            const std::string conto = t.fieldByName("Conto").asString();
            r += conto.empty() ? "-" : conto;
            auto importo = [&](const char *campo) {
                tables::Field f = t.fieldByName(campo);
                return f.isNull() ? std::string("-") : formatNumber(f.asFloat(), ",0.00");
            };
            if (!t.fieldByName("CodiceIva").isNull() || !t.fieldByName("Imponibile").isNull()) {
                r += " IVA " + t.fieldByName("CodiceIva").asString() + " " + importo("Imponibile") + " " +
                     importo("Imposta");
                EXPECT_TRUE(t.fieldByName("ImportoTotale").isNull());
            } else {
                r += " " + importo("ImportoTotale");
            }
            const std::string descrizione = t.fieldByName("DescrizioneSupplementare").asString();
            if (!descrizione.empty()) r += " \"" + descrizione + "\"";
            righe.push_back(r);
        }
        return righe;
    }

    long long Conta(const std::string &nome) const {
        tables::Table t = Tabella(nome);
        t.open();
        return t.recordCount();
    }

    std::vector<TestataPNota> Testate() const {
        tables::Table t = Tabella("PNOTA");
        t.setIndexName("CodiceInterno");
        t.open();
        std::vector<TestataPNota> out;
        for (; !t.eof(); t.next()) {
            TestataPNota h;
            auto opz = [&](const char *campo) {
                tables::Field f = t.fieldByName(campo);
                return f.isNull() ? std::optional<double>() : std::optional<double>(f.asFloat());
            };
            h.dataRegistrazione = t.fieldByName("DataRegistrazione").asDate();
            h.dataDocumento = t.fieldByName("DataDocumento").asDate();
            h.nRegistrazione = std::llround(t.fieldByName("NRegistrazione").asFloat());
            h.codiceInterno = std::llround(t.fieldByName("CodiceInterno").asFloat());
            h.causale = t.fieldByName("Causale").asInteger();
            h.nDocumento = t.fieldByName("NDocumento").asString();
            h.tipoRegistroIva = t.fieldByName("TipoRegistroIva").asString();
            h.codiceCliente = t.fieldByName("CodiceCliente").asString();
            h.codiceFornitore = t.fieldByName("CodiceFornitore").asString();
            if (!t.fieldByName("NRegistroIva").isNull()) h.nRegistroIva = t.fieldByName("NRegistroIva").asInteger();
            h.nProtocollo = opz("NProtocollo");
            h.importo = opz("Importo");
            h.imponibile = opz("Imponibile");
            out.push_back(h);
        }
        return out;
    }

    TestataPNota Testata(long long codice) const {
        for (const TestataPNota &h : Testate())
            if (h.codiceInterno == codice) return h;
        ADD_FAILURE() << "registrazione " << codice << " non trovata";
        return {};
    }

    static Date Giorno(int giorno, int mese, int anno = demo::kAnnoDemo) { return Date::fromYmd(anno, mese, giorno); }

    // A sales invoice of customer 1 of the demo's reason code 1, as the run hands it over.
    static FatturaDaContabilizzare Vendita(const std::string &numero, const Date &data, double totale,
                                           double imponibile, double netto) {
        FatturaDaContabilizzare f;
        f.Causale = 1;
        f.NDocumento = numero;
        f.DataDocumento = data;
        f.TotaleDocumento = totale;
        f.TotaleImponibile = imponibile;
        f.NettoMerce = netto;
        f.CodicePersona = "1";
        f.Pagamento = 1;
        f.Genere = GenereFattura::Fattura;
        return f;
    }

    // A purchase invoice of supplier 101 on the demo's reason code 11.
    static FatturaDaContabilizzare Acquisto(const std::string &numero, const Date &data, const std::string &protocollo,
                                            const std::string &registrazione, double totale, double imponibile) {
        FatturaDaContabilizzare f;
        f.Causale = 11;
        f.NDocumento = numero;
        f.DataDocumento = data;
        f.TotaleDocumento = totale;
        f.TotaleImponibile = imponibile;
        f.NettoMerce = imponibile;
        f.CodicePersona = "101";
        f.Pagamento = 3;
        f.Genere = GenereFattura::Fattura;
        f.Acquisto = true;
        f.NProtocollo = protocollo;
        f.DataRegistrazione = registrazione;
        return f;
    }

    Installazione inst;
    std::string lavoroDir;
    std::optional<TTabXForm> store;
    std::optional<TDataModuleBrinaPX> dataModule;

private:
    long long m_idRiga = 0;
};

} // namespace bpx::test
