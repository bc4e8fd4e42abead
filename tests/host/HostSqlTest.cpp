// bpx sql as someone who looks after an installation runs it: a folder named from where they are, the
// answer as a header and one line per row in the Italian display form, and errors as error=TEXT.
#include "platform/tables/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using bpx::test::TempDir;
using bpx::test::buildDir;
using bpx::test::runCommand;
using bpx::test::Esito;
using bpx::test::esegui;
using bpx::test::q;
using namespace bpx;
using namespace bpx::tables;

namespace {


// Runs bpx sql from the folder dir with the given arguments.
Esito sql(const std::string &dir, const std::string &cartella, const std::string &istruzione) {
    Esito e;
    e.stato = runCommand("cd " + q(dir) + " && " + q(buildDir() + "/bpx") + " sql --home " + q(dir) + " " +
                             q(cartella) + " " + q(istruzione),
                         &e.out, &e.err);
    return e;
}

} // namespace

TEST(HostSql, PrintsTheAnswerOfOneStatement) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("DATI"));
    {
        TableDef def;
        def.fields = {{"Codice", FieldType::Integer, 0, true}, {"Data", FieldType::Date, 0, false},
                      {"Importo", FieldType::Float, 0, false}, {"Note", FieldType::Memo, 0, false}};
        def.primaryKey = {"Codice"};
        Table t(dir.file("DATI"), "MOV.DB");
        t.createTable(def);
        t.open();
        struct { long long codice; Date data; double importo; const char *note; } righe[] = {
            {1, Date::fromYmd(2024, 12, 25), 1234.5, "prima\nseconda"}, {2, Date(), 7, nullptr}};
        for (const auto &r : righe) {
            t.append();
            t.fieldByName("Codice").setInteger(r.codice);
            t.fieldByName("Data").setDate(r.data);
            t.fieldByName("Importo").setFloat(r.importo);
            if (r.note) t.fieldByName("Note").setString(r.note);
            t.post();
        }
    }
    Esito e = sql(dir.path(), "DATI", R"(SELECT Codice, Data, Importo, Note, Data + 7 AS Dopo FROM "MOV.DB"
                                         ORDER BY Codice)");
    EXPECT_EQ(e.stato, 0) << e.err;
    EXPECT_EQ(e.out, "Codice|Data|Importo|Note|Dopo\n1|25/12/2024|1234,5|prima\\nseconda|01/01/2025\n2||7||\n");

    struct Caso { std::string cartella, istruzione, errore; } casi[] = {
        {"DATI", R"(DELETE FROM "MOV.DB")",
         "error=Errore nella query \"DELETE FROM \"MOV.DB\"\": sono ammesse solo istruzioni SELECT\n"},
        {"ALTRO", R"(SELECT * FROM "MOV.DB")", "error=Cartella non trovata: " + dir.file("ALTRO") + "\n"},
    };
    for (const auto &c : casi) {
        Esito f = sql(dir.path(), c.cartella, c.istruzione);
        EXPECT_NE(f.stato, 0) << c.istruzione;
        EXPECT_EQ(f.out, c.errore);
    }
}
