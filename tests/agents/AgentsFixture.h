// Fixture of the letters' tests: a demo installation for the test program (each test runs in its own
// process, so a test may rewrite the invoices with withholding it reads), a call context built as the
// frame builds it for the windows (LavoroDir, TempDir, BinDir, Archivio, the layouts' paths), boxes
// answered by scripts with the transcript kept, and helpers to write FATTRA.DB rows and suppliers.
#pragma once
#include "common/Date.h"
#include "common/Paths.h"
#include "host/demo/DemoInstallazione.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "platform/ui/Automation.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace bpx::test {

inline const demo::PercorsiDemo &Installazione() {
    static TempDir cartella;
    static const demo::PercorsiDemo percorsi = [] {
        const std::string home = cartella.path() + "/inst";
        demo::CreaInstallazioneDemo(home);
        return demo::Percorsi(home);
    }();
    return percorsi;
}

// One invoice with withholding, as FATTRA.DB holds it (dates "dd/MM/yyyy", "" for none).
struct FatturaRa {
    std::string fornitore, dataPagamento, dataFattura, numero;
    double imponibileIrpef = 0, ritenuta = 0;
    double enasarco = 0;
    std::string scadenzaEnasarco, scadenzaVers;
};

class AgentsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("BPX_UI_TIMEOUT", "3", 1);
        ui::ensureApplication();
        ui::Automation::setFailureHandler([this](const std::string &message) {
            failures.push_back(message);
            QTimer::singleShot(0, [] {
                if (QWidget *modal = QApplication::activeModalWidget()) modal->close();
            });
        });
        ui::setTranscriptSink([this](const std::string &line) { lines.push_back(line); });
        percorsi = Installazione();
        setenv("BRINAPX_HOME", percorsi.home.c_str(), 1);
    }

    void TearDown() override {
        dataModule.reset();
        store.reset();
        ui::Automation::stop();
        ui::Automation::setFailureHandler({});
        ui::setTranscriptSink({});
        unsetenv("BPX_UI_TIMEOUT");
        QCoreApplication::processEvents();
    }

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

    void copione(const std::string &script) { ui::Automation::startFromText(script); }
    bool copioneFinito() const { return ui::Automation::instance() && ui::Automation::instance()->finished(); }

    bool haRiga(const std::string &riga) const {
        for (const auto &l : lines)
            if (l == riga) return true;
        return false;
    }
    std::string tutteLeRighe() const {
        std::string t;
        for (const auto &l : lines) t += l + "\n";
        for (const auto &f : failures) t += "FAILURE: " + f + "\n";
        return t;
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

    // A supplier of the company database (the name stored with "´" for apostrophes, as the product does).
    void fornitore(const std::string &codice, const std::string &ragSoc, long long causale) {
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

    demo::PercorsiDemo percorsi;
    std::unique_ptr<TTabXForm> store;
    std::unique_ptr<TDataModuleBrinaPX> dataModule;
    std::vector<std::string> failures;
    std::vector<std::string> lines;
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
