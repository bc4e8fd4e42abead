// Fixture of the query tool's tests: a data directory with small tables of sales, customers and zones,
// a temporary root, boxes answered by automation scripts with the transcript kept (the lookups'
// fixture), and a definition table to hand to the engine.
#pragma once
#include "lookups/LookupsFixture.h"

#include "common/Date.h"
#include "common/Paths.h"
#include "platform/tables/Table.h"
#include "platform/ui/Automation.h"
#include "query/DefinizioneQuery.h"
#include "query/FunzQuerForm.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bpx::test {

using tables::FieldType;
using tables::Table;
using tables::Value;

// The lookups' fixture gives the automation and the transcript; these tests need no demo installation.
class QueryFixture : public LookupsFixture {
protected:
    bool serveInstallazione() const override { return false; }

    void SetUp() override {
        LookupsFixture::SetUp();
        lavoroDir = withTrailingSlash(m_dir.file("dati"));
        tempDir = withTrailingSlash(m_dir.file("temp"));
        makeDirectories(tempDir);
        creaVendite();
    }

    void TearDown() override {
        motore.reset();
        definizione.reset();
        LookupsFixture::TearDown();
    }

    static tables::FieldDef campo(const char *nome, FieldType tipo, int dim = 0) { return {nome, tipo, dim, false}; }

    void creaTabella(const std::string &cartella, const std::string &file, const tables::TableDef &def,
                     const std::vector<std::vector<Value>> &righe) {
        Table t(joinPath(lavoroDir, cartella), file);
        makeDirectories(t.directory());
        t.createTable(def);
        t.open();
        for (const auto &r : righe) {
            t.append();
            for (size_t i = 0; i < r.size(); ++i) t.field(static_cast<int>(i)).setValue(r[i]);
            t.post();
        }
    }

    // VENDITE.DB: Codice, Cliente, Zona, Note (memo), Importo, Data.
    void creaVendite() {
        tables::TableDef d;
        d.fields = {campo("Codice", FieldType::Integer), campo("Cliente", FieldType::String, 20),
                    campo("Zona", FieldType::String, 10), campo("Note", FieldType::Memo),
                    campo("Importo", FieldType::Float), campo("Data", FieldType::Date)};
        d.primaryKey = {"Codice"};
        creaTabella("VENDITE", "VENDITE.DB", d,
                    {{1LL, std::string("ROSSI SPA"), std::string("NORD"), std::string("Cliente rossi storico"), 1500.5,
                      Date::fromYmd(2003, 2, 1)},
                     {2LL, std::string("Bianchi"), std::string("SUD"), std::string("nota ROSSI"), 200.0,
                      Date::fromYmd(2003, 1, 2)},
                     {3LL, std::string("rossini"), std::string("NORD"), Value(), 5.0, Date::fromYmd(2003, 12, 31)},
                     {4LL, std::string("Verdi"), std::string("SUD"), Value(), 2000.0, Date::fromYmd(2004, 1, 15)},
                     {5LL, std::string("O'Brien"), std::string("EST"), Value(), -7.5, Date::fromYmd(2004, 2, 2)}});
    }

    query::SorgenteQuery vendite() const { return {joinPath(lavoroDir, "VENDITE"), "VENDITE.DB"}; }

    // The six rows of VENDITE.DB's fields, all hidden and without conditions, to be changed by a test.
    static query::Definizione righeVendite() {
        return {{1, "Codice", 0, ""}, {2, "Cliente", 0, ""}, {3, "Zona", 0, ""},
                {4, "Note", 0, ""},   {5, "Importo", 0, ""}, {6, "Data", 0, ""}};
    }

    // The engine over VENDITE.DB with the given definition rows.
    query::TFunzQuerForm &motoreCon(const query::Definizione &righe) {
        motore.reset();
        if (!definizione) {
            definizione = std::make_unique<Table>(joinPath(tempDir, "QUERY/INTTMP"), "INTTMP.DB");
            query::CreaTabIntTmp(*definizione);
            definizione->open();
        }
        query::ScriviDefinizione(*definizione, righe);
        query::AmbienteQuery a{tempDir, lavoroDir, "PROVA", m_dir.path()};
        motore = std::make_unique<query::TFunzQuerForm>(a, *definizione, vendite());
        return *motore;
    }

    // The column's values of the answer as display texts.
    static std::vector<std::string> colonna(query::RispostaQuery &r, const std::string &nome) {
        std::vector<std::string> v;
        const int c = r.colonna(nome);
        if (c < 0) return {"(colonna " + nome + " assente)"};
        for (int i = 0; i < r.numeroRighe(); ++i) v.push_back(r.testo(i, c));
        return v;
    }

    TempDir m_dir;
    std::string lavoroDir, tempDir;
    std::unique_ptr<Table> definizione;
    std::unique_ptr<query::TFunzQuerForm> motore;
};

} // namespace bpx::test
