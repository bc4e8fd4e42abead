// Fixture of the lookups' tests: a demo installation for the test program (each test runs in its own
// process, so a test may change the data it uses), a call context built as the frame builds it (store
// bound to the demo user, directories loaded, company database connected, data module), boxes answered
// by automation scripts with failures recorded, and helpers to add persons, accounts and journal lines.
#pragma once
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
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace bpx::test {

// The demo installation of this test program, built on first use.
inline const demo::PercorsiDemo &Installazione() {
    static TempDir cartella;
    static const demo::PercorsiDemo percorsi = [] {
        const std::string home = cartella.path() + "/inst";
        demo::CreaInstallazioneDemo(home);
        return demo::Percorsi(home);
    }();
    return percorsi;
}

class LookupsFixture : public ::testing::Test {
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
        if (serveInstallazione()) {
            percorsi = Installazione();
            setenv("BRINAPX_HOME", percorsi.home.c_str(), 1);
        }
    }

    // Tests of their own small tables do without the demo installation.
    virtual bool serveInstallazione() const { return true; }

    void TearDown() override {
        dataModule.reset();
        store.reset();
        ui::Automation::stop();
        ui::Automation::setFailureHandler({});
        ui::setTranscriptSink({});
        unsetenv("BPX_UI_TIMEOUT");
        QCoreApplication::processEvents();
    }

    // As the frame does for the account operations: LavoroDir, TempDir, BinDir, Archivio, company db.
    void apriContesto(std::uint32_t utente = demo::kUtenteDemo) {
        store = std::make_unique<TTabXForm>(TTabXForm::Modo::Database, percorsi.home);
        store->SetUserPerNum(utente);
        const std::string numero = std::to_string(utente);
        const std::pair<const char *, const char *> parametri[] = {{"Directory di lavoro", "LavoroDir"},
                                                                   {"Directory file temporanei", "TempDir"},
                                                                   {"Directory bin", "BinDir"},
                                                                   {"Archivio", "Archivio"}};
        for (const auto &[nome, tenuto] : parametri)
            store->Inserisci("SFT", tenuto, numero, "", "", "", "", store->CaricaParametro(nome), "");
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

    // A customer or supplier in the company database (conto empty: NULL).
    void aggiungiPersona(const char *tabella, const std::string &codice, const std::string &ragSoc,
                         const std::string &conto) {
        firebird::Query &q = dataModule->QueryAux2();
        q.close();
        q.clearSql();
        q.addLine(std::string("INSERT INTO ") + tabella + " (CODICE, RAGSOC, CONTO)");
        q.addLine("VALUES (:CODICE, :RAGSOC, :CONTO)");
        q.setParam("CODICE", codice);
        q.setParam("RAGSOC", ragSoc);
        if (conto.empty()) q.setParamNull("CONTO");
        else q.setParam("CONTO", conto);
        q.execSql();
        store->IBTransaction1().commitRetaining();
    }

    // A sub-account of the chart.
    void aggiungiSottoconto(const std::string &codice, const std::string &descrizione, const std::string &natura) {
        tables::Table t(joinPath(percorsi.lavoroDir, "PCONTI"), "PCONTI.DB");
        t.open();
        t.append();
        t.fieldByName("Codice").setString(codice);
        t.fieldByName("Mastro").setString(codice.substr(0, 2));
        t.fieldByName("Conto").setString(codice.substr(2, 3));
        t.fieldByName("SottoConto").setString(codice.substr(5));
        t.fieldByName("Tipo").setInteger(3);
        t.fieldByName("Descrizione").setString(descrizione);
        t.fieldByName("Natura").setString(natura);
        t.post();
    }

    bool esisteConto(const std::string &codice) const {
        tables::Table t(joinPath(percorsi.lavoroDir, "PCONTI"), "PCONTI.DB");
        t.open();
        return t.findKey({codice});
    }

    // A journal line on the account.
    void aggiungiMovimento(const std::string &conto, long long registrazione) {
        tables::Table t(joinPath(percorsi.lavoroDir, "PNOTA/PNOTAMOV"), "PNOTAMOV.DB");
        t.open();
        t.append();
        t.fieldByName("CodiceRegistrazione").setInteger(registrazione);
        t.fieldByName("NRiga").setInteger(1);
        t.fieldByName("Conto").setString(conto);
        t.fieldByName("DareAvere").setString("D");
        t.fieldByName("ImportoTotale").setFloat(100);
        t.post();
    }

    demo::PercorsiDemo percorsi;
    std::unique_ptr<TTabXForm> store;
    std::unique_ptr<TDataModuleBrinaPX> dataModule;
    std::vector<std::string> failures;
    std::vector<std::string> lines;
};

} // namespace bpx::test
