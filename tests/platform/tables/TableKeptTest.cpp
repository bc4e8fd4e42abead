// Table files kept open between a cursor's close and the next open in the same process: an open that
// finds its file kept writes nothing and still reads what others committed; a file replaced, deleted or
// restructured meanwhile is opened afresh; a kept file stops nobody from holding the table exclusively,
// and a transaction left open at close is not kept with it.
#include "TablesFixture.h"

#include "common/Errors.h"
#include "platform/tables/TableTransaction.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <tuple>

using namespace bpx;
using namespace bpx::tables;
using namespace bpx::tables::test;
namespace fs = std::filesystem;

namespace {

std::string nomeDi(const std::string &dir, long long codice) {
    Table t(dir, "CLIENTI.DB");
    t.open();
    const std::string nome = t.findKey({Value{codice}}) ? t.fieldByName("Nome").asString() : "(nessuno)";
    t.close();
    return nome;
}

// Which file each of the table's files is and when it was last written; a file missing counts too.
using Impronta = std::vector<std::tuple<bool, ino_t, long long, long long, off_t>>;
Impronta impronta(const std::string &tabella) {
    Impronta out;
    for (const char *suffisso : {"", "-wal", "-shm"}) {
        struct stat st {};
        const bool c = ::stat((tabella + suffisso).c_str(), &st) == 0;
        out.emplace_back(c, c ? st.st_ino : 0, c ? st.st_mtim.tv_sec : 0, c ? st.st_mtim.tv_nsec : 0,
                         c ? st.st_size : 0);
    }
    return out;
}

} // namespace

TEST(TableKept, AnOpenOfAKeptFileWritesNothingAndReadsWhatOthersCommitted) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    const std::string file = dir.path() + "/CLIENTI.DB";
    ASSERT_EQ(nomeDi(dir.path(), 3), "rossi");
    // Before, each last close removed the log and its index, and the next open made them again.
    const Impronta prima = impronta(file);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nomeDi(dir.path(), 3), "rossi");
    EXPECT_EQ(impronta(file), prima);

    sqlOn(file, "UPDATE data SET \"Nome\" = 'Gialli' WHERE \"Codice\" = 3");
    EXPECT_EQ(nomeDi(dir.path(), 3), "Gialli");
}

TEST(TableKept, AFileChangedBetweenTwoOpensIsOpenedAfresh) {
    struct Caso {
        const char *descrizione;
        std::function<void(const std::string &dir)> cambia;
        std::string nome;   // what the next open reads for Codice 3
        bool conCampoNuovo;
    };
    const Caso casi[] = {
        {"replaced by another table of another structure",
         [](const std::string &dir) {
             const std::string altra = dir + "/altra";
             fs::create_directories(altra);
             TableDef def = clientiDef();
             def.fields.push_back({"Nuovo", FieldType::String, 5, false});
             Table t(altra, "CLIENTI.DB");
             t.createTable(def);
             t.open();
             appendCliente(t, {3, "Sostituto", Date(), 0, nullptr});
             t.close();
             fs::rename(altra + "/CLIENTI.DB", dir + "/CLIENTI.DB");
         },
         "Sostituto", true},
        {"deleted and created again",
         [](const std::string &dir) {
             Table t(dir, "CLIENTI.DB");
             t.deleteTable();
             t.createTable(clientiDef());
         },
         "(nessuno)", false},
        {"a field added in place by another program",
         [](const std::string &dir) {
             sqlOn(dir + "/CLIENTI.DB", "ALTER TABLE data ADD COLUMN \"Nuovo\"; "
                                        "INSERT INTO fielddefs (position, name, type, size, required) "
                                        "SELECT MAX(position) + 1, 'Nuovo', 'String', 5, 0 FROM fielddefs");
         },
         "rossi", true},
    };
    for (const Caso &c : casi) {
        bpx::test::TempDir dir;
        makeClienti(dir.path());
        ASSERT_EQ(nomeDi(dir.path(), 3), "rossi") << c.descrizione;
        c.cambia(dir.path());
        EXPECT_EQ(nomeDi(dir.path(), 3), c.nome) << c.descrizione;
        Table t(dir.path(), "CLIENTI.DB");
        t.open();
        EXPECT_EQ(t.hasField("Nuovo"), c.conCampoNuovo) << c.descrizione;
    }
}

TEST(TableKept, AKeptFileStopsNobodyAndKeepsNoTransaction) {
    bpx::test::TempDir dir;
    makeClienti(dir.path());
    {
        Table t(dir.path(), "CLIENTI.DB");
        t.open();
        TableTransaction tx(t);
        appendCliente(t, {7, "Mai confermato", Date(), 0, nullptr});
        t.close();   // the transaction goes with the close
    }
    EXPECT_EQ(nomeDi(dir.path(), 7), "(nessuno)");

    Table esclusiva(dir.path(), "CLIENTI.DB");
    ASSERT_NO_THROW(esclusiva.open(true));
    esclusiva.emptyTable();
    esclusiva.close();
    EXPECT_EQ(nomeDi(dir.path(), 3), "(nessuno)");
}
