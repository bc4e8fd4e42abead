// The withholding statements: the period of payment dates, the suppliers of the period and the
// selection among them, the statement rows with their tax payment code, rows added by hand, the
// variables and fields of a statement, and the completion of dates while they are typed.
#include "AgentsFixture.h"

#include "agents/CompletamentoData.h"
#include "agents/SituazioneRitenute.h"

#include <QtTest/QTest>

namespace bpx::test {
namespace {

// Supplier 105 has F1 paid inside the first quarter, F2 paid after it and F0 paid before it.
// Supplier 107's invoice has no payment date. Between them, these invoices exercise both edges of
// the period and the flag for unpaid invoices.
class SituazioneRitenuteTest : public AgentsFixture {
protected:
    void SetUp() override {
        AgentsFixture::SetUp();
        apriContesto();
        fatture({
            {"105", "15/02/2005", "01/02/2005", "F1", 500, 115, 0, "", "16/07/2005"},
            {"106", "31/03/2005", "10/03/2005", "N1", 300, 60, 0, "", "17/07/2005"},
            {"107", "", "05/03/2005", "B1", 80, 18.4},
            {"105", "01/04/2005", "20/03/2005", "F2", 100, 23},
            {"105", "31/12/2004", "20/12/2004", "F0", 100, 23},
        });
    }
    // The period runs from 1 January to 31 March 2005. The flag also admits invoices with no
    // payment date.
    static PeriodoPagamenti primoTrimestre(bool ancheSenzaData) {
        return {Date::fromYmd(2005, 1, 1), Date::fromYmd(2005, 3, 31), ancheSenzaData};
    }
};

// These columns identify a statement row in the comparisons below.
const std::vector<std::string> kChiave = {"Fornitore", "DataPagamento", "NumeroFattura", "Tributo", "EstremiVers"};

// Without the flag, 107 is left out. F0 (31/12/2004) and F2 (01/04/2005) fall outside the period
// either way.
TEST_F(SituazioneRitenuteTest, PeriodWithAndWithoutInvoicesNotYetPaid) {
    SituazioneRitenute s(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(s.GeneraSituazione(primoTrimestre(false)));
    EXPECT_EQ(Righe(s.Situazione(), kChiave),
              (std::vector<std::string>{"105 | 15/02/2005 | F1 | 1038 | CONTO FISCALE",
                                        "106 | 31/03/2005 | N1 | 1040 | CONTO FISCALE"}));
    ASSERT_TRUE(s.GeneraSituazione(primoTrimestre(true)));
    EXPECT_EQ(Righe(s.Situazione(), kChiave),
              (std::vector<std::string>{"105 | 15/02/2005 | F1 | 1038 | CONTO FISCALE",
                                        "106 | 31/03/2005 | N1 | 1040 | CONTO FISCALE",
                                        "107 |  | B1 | 1038 | CONTO FISCALE"}));
    // A period with no invoices makes generation return false and leaves the statement empty, not
    // holding the previous rows.
    EXPECT_FALSE(s.GeneraSituazione({Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31), false}));
    EXPECT_TRUE(s.Situazione().isEmpty());
}

TEST_F(SituazioneRitenuteTest, SelectionNarrowsTheSuppliersAndEmptyMeansAll) {
    SituazioneRitenute s(*store, percorsi.lavoroDir, percorsi.tempDir);
    // With the flag set, 107 joins the suppliers, and every listed supplier starts selected.
    s.GeneraFornitori(primoTrimestre(true));
    EXPECT_EQ(Righe(s.Fornitori(), {"Fornitore", "RagSoc"}),
              (std::vector<std::string>{"105 | Ferri Paolo - Agente di commercio",
                                        "106 | Studio Neri Dott. Luigi - Commercialista",
                                        "107 | Bonetti Carla - Agente di commercio"}));
    EXPECT_EQ(s.Selezione(), (std::vector<std::string>{"105", "106", "107"}));

    // Toggling 106 removes it from the statement. Toggling it a second time restores it.
    s.InvertiSelezione("106");
    ASSERT_TRUE(s.GeneraSituazione(primoTrimestre(true)));
    EXPECT_EQ(Righe(s.Situazione(), {"Fornitore", "NumeroFattura"}),
              (std::vector<std::string>{"105 | F1", "107 | B1"}));
    s.InvertiSelezione("106");
    EXPECT_TRUE(s.Selezionato("106"));

    // After deselecting all, the selection is empty, yet generation yields all three rows.
    s.DeselezionaTutti();
    EXPECT_TRUE(s.Selezione().empty());
    ASSERT_TRUE(s.GeneraSituazione(primoTrimestre(true)));
    EXPECT_EQ(s.Situazione().recordCount(), 3);

    s.SelezionaTutti();
    EXPECT_EQ(s.Selezione(), (std::vector<std::string>{"105", "106", "107"}));
}

TEST_F(SituazioneRitenuteTest, RowAddedByHandIsRefusedWhenItsKeyExists) {
    SituazioneRitenute s(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(s.GeneraSituazione(primoTrimestre(false)));
    RigaSituazione r;
    r.fornitore = "105";
    r.dataPagamento = "15/02/2005";
    r.dataFattura = "01/02/2005";
    r.numeroFattura = "F1";
    r.onorari = "1.000,00";
    // A row whose key matches F1 throws Error and is not added: the count stays at 2.
    EXPECT_THROW(s.NuovaRiga(r), Error);
    EXPECT_EQ(s.Situazione().recordCount(), 2);

    // With number F9, the row is new. The amount paid is taken as given: 800. F1's 885 is its
    // Compensi of 1000 less the 115 withheld.
    r.numeroFattura = "F9";
    r.tributo = "1040";
    r.percRitenuta = "20";
    r.totalePagato = "800";
    r.estremiVers = "F24 DEL 16/03/2005";
    s.NuovaRiga(r);
    EXPECT_EQ(Righe(s.Situazione(), {"Fornitore", "NumeroFattura", "Compensi", "PercRitenuta", "ImportoDaPagare",
                                     "Tributo", "EstremiVers"}),
              (std::vector<std::string>{"105 | F1 | 1000 |  | 885 | 1038 | CONTO FISCALE",
                                        "105 | F9 | 1000 | 20 | 800 | 1040 | F24 DEL 16/03/2005",
                                        "106 | N1 | 600 |  | 540 | 1040 | CONTO FISCALE"}));
}

TEST_F(SituazioneRitenuteTest, AmountsEnterTheStatementWithTwoDecimalsAndRatesAsTheyAre) {
    // This load leaves only this invoice in the quarter, since no N1 row appears in the result.
    fatture({{"105", "15/02/2005", "01/02/2005", "F1", 100.005, 20.001}});
    SituazioneRitenute s(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(s.GeneraSituazione(primoTrimestre(false)));
    // Amounts are rounded to two decimals, while the rate is kept as typed. "1.000,004" becomes
    // 1000, and "20,125" stays 20,125.
    s.NuovaRiga({.fornitore = "105",
                 .dataPagamento = "16/02/2005",
                 .numeroFattura = "F9",
                 .onorari = "1.000,004",
                 .percRitenuta = "20,125"});
    const std::vector<std::string> campi = {"NumeroFattura", "Compensi", "ImponibileIrpef", "PercRitenuta",
                                            "ImportoRitenuta", "Rimborsi"};
    // 100.005 gives ImponibileIrpef 100,01 and Compensi 200,01 (twice 100.005). The withholding
    // 20.001 gives 20.
    EXPECT_EQ(Righe(s.Situazione(), campi), (std::vector<std::string>{"F1 | 200,01 | 100,01 |  | 20 | ",
                                                                      "F9 | 1000 |  | 20,125 |  | "}));
}

TEST(DataUtileScadenza, WeekendsMoveToMonday) {
    // 16 and 17 July 2005 fall on a weekend, so both move to Monday the 18th. 31/12/2005 moves
    // into the next year, to 02/01/2006. A null date stays null.
    const std::pair<Date, Date> casi[] = {
        {Date::fromYmd(2005, 7, 16), Date::fromYmd(2005, 7, 18)},   // Saturday
        {Date::fromYmd(2005, 7, 17), Date::fromYmd(2005, 7, 18)},   // Sunday
        {Date::fromYmd(2005, 7, 18), Date::fromYmd(2005, 7, 18)},   // Monday
        {Date::fromYmd(2005, 7, 15), Date::fromYmd(2005, 7, 15)},   // Friday
        {Date::fromYmd(2005, 12, 31), Date::fromYmd(2006, 1, 2)},   // Saturday at the year's end
        {Date(), Date()},
    };
    for (const auto &[scadenza, utile] : casi) EXPECT_EQ(DataUtileScadenza(scadenza), utile) << scadenza.toItalian();
}

// The statement exposes 22 fields. Numeric ones stay typed as numeric even when empty, as Rimborsi
// is.
TEST_F(SituazioneRitenuteTest, StatementFieldsAndVariables) {
    SituazioneRitenute s(*store, percorsi.lavoroDir, percorsi.tempDir);
    ASSERT_TRUE(s.GeneraSituazione(primoTrimestre(false)));
    s.Situazione().first();
    Definizioni campi = s.Campi();
    EXPECT_EQ(campi.size(), 22u);
    EXPECT_EQ(campi.front(), (Definizione{"Fornitore", "105", TipoDefinizione::Testo}));
    EXPECT_EQ(campi[1], (Definizione{"DataPagamento", "15/02/2005", TipoDefinizione::Testo}));
    EXPECT_EQ(campi[4], (Definizione{"Compensi", "1000", TipoDefinizione::Numerico}));
    EXPECT_EQ(campi[5], (Definizione{"Rimborsi", "", TipoDefinizione::Numerico}));
    // The due date 16/07/2005 is a Saturday, so the working-day field gives 18/07/2005.
    EXPECT_EQ(ValoreDi(campi, "DataScadenzaVers"), "16/07/2005");
    EXPECT_EQ(campi.back(), (Definizione{"DataUtileScadenzaVers", "18/07/2005", TipoDefinizione::Testo}));
    // The next row, 106, is due on 17/07/2005, a Sunday, which also moves to Monday 18/07/2005.
    s.Situazione().next();
    EXPECT_EQ(ValoreDi(s.Campi(), "DataUtileScadenzaVers"), "18/07/2005");

    // The current row is now 106's, and the supplier variables are that supplier's. The year comes
    // from the argument.
    const Definizioni v = s.Variabili(2004);
    const std::pair<const char *, const char *> attese[] = {
        {"Anno", "2004"}, {"RagSoc", "Studio Neri Dott. Luigi - Commercialista"}, {"PartitaIvaFor", "74650751600"},
        {"CodiceFiscale", "NRELGU58R05A794N"}, {"DataDiNascita", "05/10/1958"}, {"Divisa", "EURO"},
        {"RagSocDitta", "Demo Commerciale S.r.l."}};
    for (const auto &[nome, valore] : attese) EXPECT_EQ(ValoreDi(v, nome), valore) << nome;
    for (const char *nome : {"IndirizzoDitta", "CapDitta", "CittaDitta", "ProvinciaDitta", "CFDitta", "PIDitta"})
        EXPECT_FALSE(ValoreDi(v, nome).empty()) << nome;
}

TEST(CompletaDataDigitata, CompletesDayMonthAndYear) {
    struct Caso {
        const char *testo, *atteso;
        int inizio, lunghezza;   // selection of a wrong part, -1 none
    };
    // Two digits add a slash, and a lone day before a slash is padded: "5/" becomes "05/". A day
    // or month out of range is selected for correction: "32" at 0 for 2, and "12/13" at 3 for 2. A
    // two-digit year 50 gives 1950, and 49 gives 2049. Years 19 and 20 are left as typed. A
    // non-digit year is selected at 6.
    const Caso casi[] = {
        {"1", "1", -1, 0},           {"12", "12/", -1, 0},          {"5/", "05/", -1, 0},
        {"32", "32", 0, 2},          {"00", "00", 0, 2},            {"ab", "ab", 0, 2},
        {"12/03", "12/03/", -1, 0},  {"12/3/", "12/03/", -1, 0},    {"12/13", "12/13", 3, 2},
        {"12/03/05", "12/03/2005", -1, 0}, {"12/03/50", "12/03/1950", -1, 0}, {"12/03/49", "12/03/2049", -1, 0},
        {"12/03/19", "12/03/19", -1, 0},   {"12/03/20", "12/03/20", -1, 0},   {"12/03/x5", "12/03/x5", 6, 2},
        {"12/03/2005", "12/03/2005", -1, 0},
    };
    for (const Caso &c : casi) {
        const EsitoCompletamento e = CompletaDataDigitata(c.testo);
        EXPECT_EQ(e.testo, c.atteso) << c.testo;
        EXPECT_EQ(e.inizioSelezione, c.inizio) << c.testo;
        // The length is checked only where a selection is expected.
        if (c.inizio >= 0) EXPECT_EQ(e.lunghezzaSelezione, c.lunghezza) << c.testo;
    }
}

TEST(CampoData, TypingCompletesAndBackspaceDoesNot) {
    CampoData campo;
    // "5" then "/" pads the day to "05/". Typing "05" as the year expands it to 2005, and the
    // cursor ends at position 10, after the full date.
    QTest::keyClicks(&campo, "5");
    QTest::keyClicks(&campo, "/");
    EXPECT_EQ(campo.text().toStdString(), "05/");
    QTest::keyClicks(&campo, "7");
    QTest::keyClicks(&campo, "/");
    EXPECT_EQ(campo.text().toStdString(), "05/07/");
    QTest::keyClicks(&campo, "05");
    EXPECT_EQ(campo.text().toStdString(), "05/07/2005");
    EXPECT_EQ(campo.cursorPosition(), 10);

    campo.clear();
    QTest::keyClicks(&campo, "123");
    // "123" becomes "12/3". Backspace removes the 3 without completing the text again, and a
    // second backspace removes the slash.
    QTest::keyClick(&campo, Qt::Key_Backspace);
    EXPECT_EQ(campo.text().toStdString(), "12/");   // the backspace took the "3" and nothing was added
    QTest::keyClick(&campo, Qt::Key_Backspace);
    EXPECT_EQ(campo.text().toStdString(), "12");
}

} // namespace
} // namespace bpx::test
