// Paradox tables written with pxlib and read back (every type, empty values, memos in the .MB file,
// Windows-1252 texts), and the conversion of a folder tree of them into the table engine, read back
// through the cursor with the originals kept aside.
#include "common/Paths.h"
#include "platform/formats/FileTabella.h"
#include "platform/tables/Table.h"
#include "support/TempDir.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace bpx {
namespace {

using formats::Riga;
using tables::FieldDef;
using tables::FieldType;
using tables::Value;

// Memo of the first row. Its round trip goes through the companion .MB file, whose presence the
// write test checks. The test also expects the full text back unchanged.
const std::string kMemoLungo =
    "Cliente storico della zona nord, pagamenti regolari; sconto concordato al 3% sulle forniture "
    "dell'anno, da rivedere a settembre.";

// Ten fields, one per type the writer is tested with. Only the String field carries a size (30);
// the others use 0. The read-back compares type and size exactly, so the reader must report the
// same 0 sizes.
std::vector<FieldDef> Campi() {
    return {{"Codice", FieldType::Integer, 0, false},   {"Ragione sociale", FieldType::String, 30, false},
            {"Piccolo", FieldType::SmallInt, 0, false}, {"Importo", FieldType::Float, 0, false},
            {"Valuta", FieldType::Currency, 0, false},  {"Data", FieldType::Date, 0, false},
            {"Ora", FieldType::Time, 0, false},         {"Istante", FieldType::DateTime, 0, false},
            {"Note", FieldType::Memo, 0, false},        {"Attivo", FieldType::Boolean, 0, false}};
}

// Three rows that match Campi column by column. Row 1 has non-ASCII text and the long memo. Row 2
// has negative numbers, a zero currency and edge times. Row 3 has only its key, with every other
// field an empty Value(). Booleans are 1LL/0LL, and times and timestamps are strings, so the
// reader must return those same representations for the rows to compare equal.
std::vector<Riga> Righe() {
    return {{1LL, std::string("Città & Figli"), 7LL, 1500.5, 12.25, Date::fromYmd(2003, 2, 1), std::string("08:30:15"),
             std::string("2003-02-01 17:45:00"), kMemoLungo, 1LL},
            {2LL, std::string("Bianchi"), -3LL, -7.5, 0.0, Date::fromYmd(1999, 12, 31), std::string("00:00:01"),
             std::string("1999-12-31 23:59:59"), std::string("breve"), 0LL},
            {3LL, Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value()}};
}

TEST(FileParadox, ScrittaERilettaConOgniTipo) {
    test::TempDir dir;
    const std::string path = dir.file("CLIENTI.DB");
    // The last argument is how many leading fields form the primary key. Here 1 gives {"Codice"};
    // elsewhere 2 gives {"Codice", "Ragione sociale"}.
    formats::ScriviParadox(path, Campi(), Righe(), 1);
    EXPECT_TRUE(fileExists(dir.file("CLIENTI.MB")));
    const formats::TabellaLetta t = formats::LeggiParadox(path);
    ASSERT_EQ(t.definizione.fields.size(), Campi().size());
    for (size_t i = 0; i < Campi().size(); ++i) {
        EXPECT_EQ(t.definizione.fields[i].name, Campi()[i].name);
        EXPECT_EQ(t.definizione.fields[i].type, Campi()[i].type) << Campi()[i].name;
        EXPECT_EQ(t.definizione.fields[i].size, Campi()[i].size) << Campi()[i].name;
    }
    EXPECT_EQ(t.definizione.primaryKey, std::vector<std::string>{"Codice"});
    // Whole-row equality, so the empty third row must come back as empty Values and not as zeros
    // or blank strings.
    EXPECT_EQ(t.righe, Righe());
    // Written again over itself: replaced, not appended to.
    formats::ScriviParadox(path, Campi(), {Righe()[1]}, 1);
    // Reading back a single row proves the old file's three rows are gone.
    EXPECT_EQ(formats::LeggiParadox(path).righe, std::vector<Riga>{Righe()[1]});
}

TEST(FileParadox, FileIllegibileNominato) {
    test::TempDir dir;
    // Only a substring is required, so the message may carry more detail after the path.
    EXPECT_NE(test::messageOf([&] { formats::LeggiParadox(dir.file("MANCA.DB")); })
                  .find("Impossibile leggere la tabella Paradox " + dir.file("MANCA.DB")),
              std::string::npos);
}

// Two tables at different depths, so the conversion has to walk nested folders.
TEST(ImportaParadox, CartelleConvertiteERiletteDalCursore) {
    test::TempDir dir;
    makeDirectories(dir.file("PNOTA"));
    makeDirectories(dir.file("INITAB/CAUSALI"));
    formats::ScriviParadox(dir.file("PNOTA/PNOTA.DB"), Campi(), Righe(), 2);
    formats::ScriviParadox(dir.file("INITAB/CAUSALI/CAUSALI.DB"), {{"Codice", FieldType::String, 3, false}},
                           {{std::string("11")}, {std::string("12")}}, 0);

    std::vector<std::string> visti;
    // The callback runs once per converted table and receives its original path. The test collects
    // these paths to check the order of the walk.
    const auto esiti = formats::ImportaParadox(dir.path(), [&](const formats::TabellaConvertita &t) {
        visti.push_back(t.percorso);
    });
    ASSERT_EQ(esiti.size(), 2u);
    // INITAB/CAUSALI comes before PNOTA. The results follow the same order, which is why esiti[1]
    // is the PNOTA table.
    EXPECT_EQ(visti, (std::vector<std::string>{dir.file("INITAB/CAUSALI/CAUSALI.DB"), dir.file("PNOTA/PNOTA.DB")}));
    // An empty errore means the table converted.
    for (const auto &e : esiti) EXPECT_EQ(e.errore, "") << e.percorso;
    EXPECT_EQ(esiti[1].record, 3);
    EXPECT_EQ(esiti[1].campi, 10);
    EXPECT_EQ(esiti[1].chiave, (std::vector<std::string>{"Codice", "Ragione sociale"}));
    // The originals stay beside the converted table with a ".paradox" suffix, and this includes
    // the .MB memo file.
    for (const char *f : {"PNOTA/PNOTA.DB.paradox", "PNOTA/PNOTA.MB.paradox", "INITAB/CAUSALI/CAUSALI.DB.paradox"})
        EXPECT_TRUE(fileExists(dir.file(f))) << f;

    // The converted table is opened from its folder under its original file name.
    tables::Table t(dir.file("PNOTA"), "PNOTA.DB");
    t.open();
    const tables::TableDef &def = t.definition();
    ASSERT_EQ(def.fields.size(), Campi().size());
    for (size_t i = 0; i < Campi().size(); ++i) {
        EXPECT_EQ(def.fields[i].name, Campi()[i].name);
        EXPECT_EQ(def.fields[i].type, Campi()[i].type);
        EXPECT_EQ(def.fields[i].size, Campi()[i].size);
    }
    EXPECT_EQ(def.primaryKey, (std::vector<std::string>{"Codice", "Ragione sociale"}));
    std::vector<Riga> lette;
    // The cursor visits rows from first() until eof(). Each row is rebuilt from field(i).value()
    // in field order, so it can be compared with the written rows directly.
    for (t.first(); !t.eof(); t.next()) {
        Riga r;
        for (int i = 0; i < t.fieldCount(); ++i) r.push_back(t.field(i).value());
        lette.push_back(r);
    }
    EXPECT_EQ(lette, Righe());
    t.close();

    // A second run finds nothing left to convert.
    EXPECT_TRUE(formats::ImportaParadox(dir.path()).empty());
}

// A folder holding a table plus an existing copy aside with the ".paradox" suffix.
TEST(ImportaParadox, TabellaNonConvertibileRestaComEra) {
    test::TempDir dir;
    formats::ScriviParadox(dir.file("IVA.DB"), {{"Codice", FieldType::String, 3, false}}, {{std::string("20")}}, 1);
    // a copy aside from an earlier conversion is never overwritten
    formats::ScriviParadox(dir.file("IVA.DB.paradox"), {{"Altro", FieldType::String, 3, false}}, {}, 0);
    // Refused: the result names the existing copy in errore.
    const auto esiti = formats::ImportaParadox(dir.path());
    ASSERT_EQ(esiti.size(), 1u);
    EXPECT_EQ(esiti[0].errore, "Esiste già " + dir.file("IVA.DB.paradox") +
                                   ": la tabella è già stata convertita una volta");
    // The original still holds its row "20", so nothing was changed.
    EXPECT_EQ(formats::LeggiParadox(dir.file("IVA.DB")).righe, std::vector<Riga>{{std::string("20")}});
}

} // namespace
} // namespace bpx
