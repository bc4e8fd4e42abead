// Small tables for the table engine's tests: a list of customers with a primary index on Codice and
// secondary indexes on the name (case-insensitive) and on date + name, and a journal pair (header and
// lines) for the master-detail link.
#pragma once
#include "platform/tables/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace bpx::tables::test {

using bpx::test::messageOf;

// Runs statements on a file through SQLite directly, as another program would.
inline void sqlOn(const std::string &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char *err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

inline TableDef clientiDef() {
    TableDef def;
    def.fields = {{"Codice", FieldType::Integer, 0, true},
                  {"Nome", FieldType::String, 20, false},
                  {"Data", FieldType::Date, 0, false},
                  {"Importo", FieldType::Float, 0, false},
                  {"Attivo", FieldType::Boolean, 0, false},
                  {"Citta", FieldType::String, 10, false}};
    def.primaryKey = {"Codice"};
    def.indexes = {{"NOME", {"Nome"}, false, true, false},
                   {"DATANOME", {"Data", "Nome"}, false, false, false},
                   {"IMPORTODESC", {"Importo"}, false, false, true}};
    return def;
}

struct Cliente {
    long long codice;
    const char *nome;   // nullptr: empty
    Date data;
    double importo;
    const char *citta;
};

// Codici 1..6 inserted out of order; names mixed case, one empty name, two on the same date.
inline std::vector<Cliente> clienti() {
    return {
        {3, "rossi", Date::fromYmd(2024, 3, 1), 30.5, "Roma"},
        {1, "Bianchi", Date::fromYmd(2024, 1, 15), 100, "Milano"},
        {5, "Verdi", Date::fromYmd(2024, 1, 15), 12.25, "Roma"},
        {2, "Neri", Date::fromYmd(2023, 12, 31), 7, "Torino"},
        {6, nullptr, Date(), 0, nullptr},
        {4, "Azzurri", Date::fromYmd(2024, 3, 1), 55, "Milano"},
    };
}

inline void appendCliente(Table &t, const Cliente &c) {
    t.append();
    t.fieldByName("Codice").setInteger(c.codice);
    if (c.nome) t.fieldByName("Nome").setString(c.nome);
    t.fieldByName("Data").setDate(c.data);
    t.fieldByName("Importo").setFloat(c.importo);
    t.fieldByName("Attivo").setBoolean(c.codice % 2 == 1);
    if (c.citta) t.fieldByName("Citta").setString(c.citta);
    t.post();
}

inline void makeClienti(const std::string &dir, const std::string &file = "CLIENTI.DB") {
    Table t(dir, file);
    t.createTable(clientiDef());
    t.open();
    for (const auto &c : clienti()) appendCliente(t, c);
    t.close();
}

// Codici of the records from the current position to the end.
inline std::vector<long long> codesFromHere(Table &t, const char *field = "Codice") {
    std::vector<long long> out;
    while (!t.eof()) {
        out.push_back(t.fieldByName(field).asInteger());
        t.next();
    }
    return out;
}

inline std::vector<long long> allCodes(Table &t, const char *field = "Codice") {
    t.first();
    return codesFromHere(t, field);
}

inline TableDef pnotaDef() {
    TableDef def;
    def.fields = {{"CodiceInterno", FieldType::Integer, 0, true},
                  {"DataRegistrazione", FieldType::Date, 0, false},
                  {"Descrizione", FieldType::String, 40, false}};
    def.primaryKey = {"CodiceInterno"};
    return def;
}

inline TableDef pnotaMovDef() {
    TableDef def;
    def.fields = {{"CodiceRegistrazione", FieldType::Integer, 0, true},
                  {"NRiga", FieldType::SmallInt, 0, true},
                  {"Conto", FieldType::String, 11, false},
                  {"DareAvere", FieldType::String, 1, false},
                  {"Importo", FieldType::Currency, 0, false}};
    def.primaryKey = {"CodiceRegistrazione", "NRiga"};
    return def;
}

} // namespace bpx::tables::test
