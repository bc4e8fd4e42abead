// Fixture of the letters' tests: the lookups' fixture (a demo installation per test program, boxes
// answered by scripts, the transcript kept) with the call context the frame builds for the letter
// windows (LavoroDir, TempDir, BinDir, Archivio, the layouts' paths), and helpers to write FATTRA.DB rows
// and suppliers.
#pragma once
#include "common/Date.h"
#include "lookups/LookupsFixture.h"

#include <string>
#include <vector>

namespace bpx::test {

// One invoice with withholding, as FATTRA.DB holds it (dates "dd/MM/yyyy", "" for none).
struct FatturaRa {
    std::string fornitore, dataPagamento, dataFattura, numero;
    double imponibileIrpef = 0, ritenuta = 0;
    double enasarco = 0;
    std::string scadenzaEnasarco, scadenzaVers;
};

class AgentsFixture : public LookupsFixture {
protected:
    // As the frame does for the letter windows.
    void apriContesto(std::uint32_t utente = demo::kUtenteDemo) {
        store = std::make_unique<TTabXForm>(TTabXForm::Modo::Database, percorsi.home);
        store->SetUserPerNum(utente);
        const std::string numero = std::to_string(utente);
        const std::pair<const char *, const char *> parametri[] = {{"Archivio", "Archivio"},
                                                                   {"Directory tabelle temporanee", "TempDir"},
                                                                   {"Directory di lavoro", "LavoroDir"},
                                                                   {"Directory bin", "BinDir"}};
        for (const auto &[nome, tenuto] : parametri)
            store->Inserisci("SFT", tenuto, numero, "", "", "", "", store->CaricaParametro(nome), "");
        const std::string report = joinPath(store->GetV("BinDir"), "Report");
        const std::pair<const char *, const char *> layout[] = {{"StLettRapLST", "LETTRAP.lst"},
                                                                {"StFornEnaLST", "FORNENA.lst"},
                                                                {"StRitAcLST", "STRITAC.lst"},
                                                                {"StRitAc1LST", "STRITAC1.lst"}};
        for (const auto &[nome, file] : layout)
            store->Inserisci("LST", nome, numero, "", "", "", "", joinPath(report, file), "");
        store->IBDatabase1().disconnect();
        ASSERT_TRUE(store->ConnettiDatabase1("Archivio"));
        dataModule = std::make_unique<TDataModuleBrinaPX>(*store);
    }

    // FATTRA.DB holds exactly these invoices.
    void fatture(const std::vector<FatturaRa> &righe) const {
        tables::Table t(joinPath(percorsi.lavoroDir, "FATTRA"), "FATTRA.DB");
        t.emptyTable();
        t.open();
        for (const FatturaRa &f : righe) {
            t.append();
            t.fieldByName("Fornitore").setString(f.fornitore);
            t.fieldByName("DataPagamento").setString(f.dataPagamento);
            t.fieldByName("DataFattura").setString(f.dataFattura);
            t.fieldByName("NumeroFattura").setString(f.numero);
            t.fieldByName("Compensi").setFloat(f.imponibileIrpef * 2);
            t.fieldByName("ImponibileIrpef").setFloat(f.imponibileIrpef);
            t.fieldByName("ImportoRitenuta").setFloat(f.ritenuta);
            t.fieldByName("ImportoDaPagare").setFloat(f.imponibileIrpef * 2 - f.ritenuta);
            t.fieldByName("ImportoEnasarco").setFloat(f.enasarco);
            t.fieldByName("ScadenzaEnasarco").setString(f.scadenzaEnasarco);
            t.fieldByName("DataScadenzaVers").setString(f.scadenzaVers);
            t.post();
        }
    }

    // The demo installation serves the whole test program: suppliers a test adds go again with it.
    void TearDown() override {
        if (store && !aggiunti.empty()) {
            firebird::Query q(store->IBDatabase1(), store->IBTransaction1());
            q.addLine("DELETE FROM FORNITO WHERE CODICE = :CODICE");
            for (const std::string &codice : aggiunti) {
                q.setParam("CODICE", codice);
                q.execSql();
            }
            store->IBTransaction1().commitRetaining();
        }
        LookupsFixture::TearDown();
    }

    // A supplier of the company database (the name stored with "´" for apostrophes, as the product does).
    void fornitore(const std::string &codice, const std::string &ragSoc, long long causale) {
        aggiunti.push_back(codice);
        firebird::Query q(store->IBDatabase1(), store->IBTransaction1());
        q.addLine("INSERT INTO FORNITO (CODICE, RAGSOC, INFO8, ESISTERITENUTAACC, INDIRIZZO, CITTA)");
        q.addLine("VALUES (:CODICE, :RAGSOC, :INFO8, 1, :INDIRIZZO, :CITTA)");
        q.setParam("CODICE", codice);
        q.setParam("RAGSOC", ragSoc);
        q.setParam("INFO8", causale);
        q.setParam("INDIRIZZO", std::string("Via dell´Orto, 1"));
        q.setParam("CITTA", std::string("Sant´Omobono"));
        q.execSql();
        store->IBTransaction1().commitRetaining();
    }

private:
    std::vector<std::string> aggiunti;
};

// The rows of an open working table, one text per row: the fields named, joined by " | ".
inline std::vector<std::string> Righe(tables::Table &t, const std::vector<std::string> &campi) {
    std::vector<std::string> righe;
    for (t.first(); !t.eof(); t.next()) {
        std::string r;
        for (std::size_t i = 0; i < campi.size(); ++i) r += (i ? " | " : "") + t.fieldByName(campi[i]).asString();
        righe.push_back(r);
    }
    return righe;
}

} // namespace bpx::test
