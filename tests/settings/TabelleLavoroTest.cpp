// The free-table rule on real local tables: a missing table, a free one, a busy one with and without a
// numbered copy on disk; the names of the numbered copies; their removal.
#include "settings/TabelleLavoro.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace bpx::test {
namespace {

using tables::Table;

class TabelleLavoroTest : public ::testing::Test {
protected:
    // A working table with some rows.
    void Crea(const std::string &file, int righe) {
        Table t(dir.path(), file);
        tables::TableDef def;
        def.fields = {{"Numero", tables::FieldType::Integer}, {"Nome", tables::FieldType::String, 20}};
        def.primaryKey = {"Numero"};
        t.createTable(def);
        t.open();
        for (int i = 1; i <= righe; ++i) {
            t.append();
            t.fieldByName("Numero").setInteger(i);
            t.fieldByName("Nome").setString("riga");
            t.post();
        }
        t.close();
    }
    long long Righe(const std::string &file) {
        Table t(dir.path(), file);
        t.open();
        const long long n = t.recordCount();
        t.close();
        return n;
    }
    TempDir dir;
};

TEST_F(TabelleLavoroTest, TabellaMancante) {
    Table t(dir.path(), "INTTMP.DB");
    EXPECT_EQ(VerificaTabellaLibera(t), "Non Esiste");
    EXPECT_EQ(t.fileName(), "INTTMP.DB");
    EXPECT_FALSE(t.isOpen());
}

TEST_F(TabelleLavoroTest, TabellaLiberaVieneSvuotata) {
    Crea("INTTMP.DB", 3);
    Table t(dir.path(), "INTTMP.DB");
    EXPECT_EQ(VerificaTabellaLibera(t), "Esiste Libera");
    EXPECT_EQ(t.fileName(), "INTTMP.DB");
    EXPECT_FALSE(t.isOpen());
    EXPECT_TRUE(t.isReserved());
    t.open();   // takes the reservation over
    EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(TabelleLavoroTest, TabellaOccupataConCopiaLibera) {
    Crea("INTTMP.DB", 3);
    Crea("INTTM01.DB", 2);
    Table altro(dir.path(), "INTTMP.DB");
    altro.open();   // another window holds it

    Table t(dir.path(), "INTTMP.DB");
    EXPECT_EQ(VerificaTabellaLibera(t), "Esiste Occupata");
    EXPECT_EQ(t.fileName(), "INTTM01.DB");
    EXPECT_FALSE(t.isOpen());
    t.close();   // gives the copy back
    EXPECT_EQ(Righe("INTTM01.DB"), 0);
    EXPECT_EQ(altro.recordCount(), 3);
}

TEST_F(TabelleLavoroTest, TabellaOccupataSenzaCopia) {
    Crea("INTTMP.DB", 3);
    Table altro(dir.path(), "INTTMP.DB");
    altro.open();

    Table t(dir.path(), "INTTMP.DB");
    EXPECT_EQ(VerificaTabellaLibera(t), "Esiste Occupata");
    EXPECT_EQ(t.fileName(), "INTTM01.DB");
    EXPECT_FALSE(Table::exists(dir.path(), "INTTM01.DB"));
}

TEST_F(TabelleLavoroTest, OccupataAncheLaPrimaCopia) {
    Crea("INTTMP.DB", 1);
    Crea("INTTM01.DB", 1);
    Crea("INTTM02.DB", 4);
    Table altro(dir.path(), "INTTMP.DB");
    altro.open();
    Table altroAncora(dir.path(), "INTTM01.DB");
    altroAncora.open();

    Table t(dir.path(), "INTTMP.DB");
    EXPECT_EQ(VerificaTabellaLibera(t), "Esiste Occupata");
    EXPECT_EQ(t.fileName(), "INTTM02.DB");
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
}

// The table comes back held: a second caller right after the first, before either opened its table,
// gets a table of its own, whether the base table exists or not; each caller's open takes its own over.
TEST_F(TabelleLavoroTest, DueChiamateDiSeguitoHannoTabelleDiverse) {
    Crea("INTTMP.DB", 2);
    Table primo(dir.path(), "INTTMP.DB"), secondo(dir.path(), "INTTMP.DB");
    EXPECT_EQ(VerificaTabellaLibera(primo), "Esiste Libera");
    EXPECT_EQ(VerificaTabellaLibera(secondo), "Esiste Occupata");
    EXPECT_EQ(secondo.fileName(), "INTTM01.DB");
    tables::TableDef def = primo.definition();
    secondo.createTable(def);
    secondo.open(true);
    primo.open();
    EXPECT_EQ(primo.recordCount(), 0);

    Table terzo(dir.path(), "GENSCAD.DB"), quarto(dir.path(), "GENSCAD.DB");
    EXPECT_EQ(VerificaTabellaLibera(terzo), "Non Esiste");
    EXPECT_EQ(VerificaTabellaLibera(quarto), "Esiste Occupata");
    EXPECT_EQ(quarto.fileName(), "GENSC01.DB");
    terzo.createTable(def);
    quarto.createTable(def);
    terzo.open();
    quarto.open();
    Table estraneo(dir.path(), "GENSCAD.DB");
    EXPECT_NO_THROW(estraneo.open());   // a shared open leaves the table to other readers

    // a name given back unused leaves nothing on disk
    Table quinto(dir.path(), "LETTRAP.DB");
    EXPECT_EQ(VerificaTabellaLibera(quinto), "Non Esiste");
    RilasciaTabella(quinto, "LETTRAP.DB");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/LETTRAP.DB.lck"));
}

TEST_F(TabelleLavoroTest, ProssimoNomeTemporaneo) {
    const std::pair<const char *, const char *> casi[] = {
        {"INTTMP.DB", "INTTM01.DB"}, {"INTTM01.DB", "INTTM02.DB"}, {"GENSCAD.DB", "GENSC01.DB"},
        {"R09.DB", "R10.DB"},        {"R99.DB", "R100.DB"},         {"ContFt.DB", "CONTF01.DB"},
        {"lettrap", "LETTR01.DB"},   {"A.DB", "A01.DB"},
    };
    for (const auto &[nome, atteso] : casi) EXPECT_EQ(ProssimoNomeTemporaneo(nome), atteso) << nome;
}

TEST_F(TabelleLavoroTest, RilascioCancellaSoloLaCopiaNumerata) {
    Crea("INTTMP.DB", 1);
    Crea("INTTM01.DB", 1);
    Table copia(dir.path(), "INTTM01.DB");
    copia.open();
    RilasciaTabella(copia, "INTTMP.DB");
    EXPECT_FALSE(copia.isOpen());
    EXPECT_FALSE(Table::exists(dir.path(), "INTTM01.DB"));

    Table base(dir.path(), "INTTMP.DB");
    base.open();
    RilasciaTabella(base, "INTTMP.DB");
    EXPECT_FALSE(base.isOpen());
    EXPECT_TRUE(Table::exists(dir.path(), "INTTMP.DB"));

    Table senzaFile(dir.path(), "INTTM05.DB");   // a copy the window never created
    EXPECT_NO_THROW(RilasciaTabella(senzaFile, "INTTMP.DB"));
}

} // namespace
} // namespace bpx::test
