// bpx import-paradox as someone moving an old installation runs it: the Paradox tables of a folder tree
// converted, one line per table, the originals kept beside; the converted tables answer bpx sql; a
// folder without Paradox tables converts nothing.
#include "platform/formats/FileTabella.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace bpx {
namespace {

using tables::FieldType;

test::Esito bpx(const std::string &argomenti) { return test::esegui(test::q(test::buildDir() + "/bpx") + " " + argomenti); }

TEST(HostImportaParadox, ConverteLaCartellaELeTabelleRispondonoAllSql) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("ditta/CAUSALI"));
    formats::ScriviParadox(dir.file("ditta/CAUSALI/CAUSALI.DB"),
                           {{"Codice", FieldType::String, 3, false}, {"Descrizione", FieldType::String, 30, false},
                            {"Note", FieldType::Memo, 0, false}},
                           {{std::string("11"), std::string("Fattura di vendita"), std::string(300, 'n')},
                            {std::string("12"), std::string("Nota di credito"), tables::Value()}},
                           1);
    test::Esito e = bpx("import-paradox " + test::q(dir.file("ditta")));
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_NE(e.out.find(dir.file("ditta/CAUSALI/CAUSALI.DB") + ": 3 campi, 2 record, chiave primaria Codice; originale in " +
                         dir.file("ditta/CAUSALI/CAUSALI.DB") + ".paradox"),
              std::string::npos)
        << e.out;
    EXPECT_NE(e.out.find("Tabelle Paradox convertite: 1, non convertite: 0"), std::string::npos) << e.out;

    e = bpx("sql --home " + test::q(dir.path()) + " " + test::q(dir.file("ditta/CAUSALI")) +
            " 'SELECT Codice, Descrizione FROM \"CAUSALI.DB\" ORDER BY Codice'");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.out, "Codice|Descrizione\n11|Fattura di vendita\n12|Nota di credito\n");

    // nothing left to convert the second time
    e = bpx("import-paradox " + test::q(dir.file("ditta")));
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_EQ(e.out, "Tabelle Paradox convertite: 0, non convertite: 0\n");
}

} // namespace
} // namespace bpx
