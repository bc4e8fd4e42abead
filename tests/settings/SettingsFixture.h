// A program directory for the settings tests: the user database with the host's tables (UTENTI,
// TABCORVALE, BRINALOGFUNZ) and a company database (TABX, STOPOS1, the generators), made by the demo
// installation's statements on the embedded Firebird engine; and scripted answers to message boxes.
#pragma once
#include "common/Paths.h"
#include "host/demo/StruttureTabelle.h"
#include "platform/firebird/Firebird.h"
#include "platform/ui/Automation.h"
#include "support/DatabaseFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <stdlib.h>
#include <optional>
#include <string>
#include <vector>

namespace bpx::test {

// Runs statements on a database file in one transaction, committed at the end. DDL statements each
// need their own call, since a table can only be used once its creation is committed.
inline void Esegui(const std::string &percorso, const std::string &sql,
                   const std::function<void(firebird::Query &)> &parametri = {}) {
    withQuery(percorso, sql, [&](firebird::Query &q) {
        if (parametri) parametri(q);
        q.execSql();
    });
}

// The rows of a SELECT, each column as text (NULL as "<NULL>").
inline std::vector<std::vector<std::string>> Righe(const std::string &percorso, const std::string &sql,
                                                   const std::function<void(firebird::Query &)> &parametri = {}) {
    std::vector<std::vector<std::string>> righe;
    withQuery(percorso, sql, [&](firebird::Query &q) {
        if (parametri) parametri(q);
        q.open();
        for (; !q.eof(); q.next()) {
            std::vector<std::string> riga;
            for (int i = 0; i < q.fieldCount(); ++i)
                riga.push_back(q.field(i).isNull() ? "<NULL>" : q.field(i).asString());
            righe.push_back(riga);
        }
        q.close();
    });
    return righe;
}

// A new database with the given tables and generators, each statement committed on its own.
inline void CreaDatabase(const std::string &percorso, const std::vector<std::string> &ddl) {
    makeDirectories(percorso.substr(0, percorso.find_last_of('/') + 1));
    firebird::Database db;
    db.setDatabaseName(percorso);
    db.createDatabase();
    firebird::Transaction tr(db);
    for (const auto &s : ddl) {
        firebird::Query q(db, tr);
        q.setSql(s);
        q.execSql();
        tr.commit();
    }
    db.disconnect();
}

// The empty user and company databases of the demo installation, built once and copied for each test.
// They are kept in the build folder under a name drawn from their statements (each test runs in a
// process of its own), so a change of the layouts builds them again.
inline std::string Modelli() {
    static const std::string cartella = [] {
        std::string testo;
        for (const auto &s : demo::DdlDatabaseUtenti()) testo += s + ";";
        testo += "|";
        for (const auto &s : demo::DdlArchivioDitta()) testo += s + ";";
        const std::string finale =
            buildDir() + "/tests/settings-modelli-" + std::to_string(std::hash<std::string>{}(testo));
        if (fileExists(finale + "/archivio.fdb")) return finale;
        // Built aside and moved in one step, so that a test running beside this one never copies a half
        // made file.
        std::string provvisoria = finale + ".XXXXXX";
        if (!mkdtemp(provvisoria.data())) throw std::runtime_error("mkdtemp " + provvisoria);
        CreaDatabase(provvisoria + "/user.fdb", demo::DdlDatabaseUtenti());
        CreaDatabase(provvisoria + "/archivio.fdb", demo::DdlArchivioDitta());
        std::error_code ec;
        std::filesystem::rename(provvisoria, finale, ec);
        if (ec) std::filesystem::remove_all(provvisoria, ec);   // another test was quicker
        return finale;
    }();
    return cartella;
}

// Scripted answers to message boxes. Every box is recorded; a box that no step answers, or a step left
// over, is a failure of the test.
class RisposteBox {
public:
    explicit RisposteBox(const std::string &script = {}) {
        ui::Automation::stop();
        ui::setTranscriptSink([this](const std::string &riga) { m_trascrizione.push_back(riga); });
        ui::Automation::setFailureHandler([this](const std::string &msg) { m_errori.push_back(msg); });
        ui::Automation::startFromText(script);
    }
    ~RisposteBox() {
        ui::Automation::stop();
        ui::Automation::setFailureHandler({});
        ui::setTranscriptSink({});
    }
    RisposteBox(const RisposteBox &) = delete;
    RisposteBox &operator=(const RisposteBox &) = delete;

    // Every step used and nothing unexpected shown.
    void Verifica() const {
        EXPECT_TRUE(m_errori.empty()) << m_errori.front();
        ASSERT_NE(ui::Automation::instance(), nullptr);
        EXPECT_TRUE(ui::Automation::instance()->finished()) << "passi del copione non usati";
    }
    const std::vector<std::string> &trascrizione() const { return m_trascrizione; }
    const std::vector<std::string> &errori() const { return m_errori; }
    bool Mostrato(const std::string &testo) const {
        for (const auto &r : m_trascrizione)
            if (r.find(testo) != std::string::npos) return true;
        return false;
    }

private:
    std::vector<std::string> m_trascrizione;
    std::vector<std::string> m_errori;
};

// A program directory with "user/user.fdb" and the company database "DEMO/archivio.fdb".
class Installazione {
public:
    Installazione() {
        makeDirectories(m_dir.path() + "/user");
        makeDirectories(m_dir.path() + "/DEMO");
        std::filesystem::copy_file(Modelli() + "/user.fdb", databaseUtenti());
        std::filesystem::copy_file(Modelli() + "/archivio.fdb", archivio());
    }
    std::string programDir() const { return m_dir.path() + "/"; }
    std::string databaseUtenti() const { return m_dir.path() + "/user/user.fdb"; }
    std::string archivio() const { return m_dir.path() + "/DEMO/archivio.fdb"; }
    std::string file(const std::string &nome) const { return m_dir.file(nome); }

    void Utente(long long codice, const std::string &nome, const std::string &password,
                const std::string &ditta) const {
        Esegui(databaseUtenti(),
               "INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (:C, :N, :P, :D)",
               [&](firebird::Query &q) {
                   q.setParam("C", codice);
                   q.setParam("N", nome);
                   if (password.empty()) q.setParamNull("P"); else q.setParam("P", password);
                   q.setParam("D", ditta);
               });
    }
    void Parametro(const std::string &utente, const std::string &ditta, const std::string &nome,
                   const std::string &valore, long long progressivo) const {
        Esegui(databaseUtenti(),
               "INSERT INTO TABCORVALE (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) "
               "VALUES (:U, :I, :P, :V, :N)",
               [&](firebird::Query &q) {
                   q.setParam("U", utente);
                   q.setParam("I", ditta);
                   q.setParam("P", nome);
                   q.setParam("V", valore);
                   q.setParam("N", progressivo);
               });
    }

private:
    TempDir m_dir;
};

// Every test starts with an automation that answers nothing, so that an unexpected box is a recorded
// failure and never a window waiting for a click.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { m_box.emplace(); }
    void TearDown() override {
        if (m_box) m_box->Verifica();
        m_box.reset();
    }
    // Replaces the script for the rest of the test.
    RisposteBox &Box(const std::string &script) {
        m_box.reset();
        m_box.emplace(script);
        return *m_box;
    }
    RisposteBox &box() { return *m_box; }

private:
    std::optional<RisposteBox> m_box;
};

} // namespace bpx::test
