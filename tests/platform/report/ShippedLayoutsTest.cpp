// The layouts the demo installation ships: each prints with exactly the variables and fields that the
// letters and statements define (no name unknown to it), one letter or statement per supplier, with
// the table totals of each supplier alone.
#include "platform/report/ReportJob.h"

#include "common/Clock.h"
#include "common/Date.h"
#include "platform/ui/UiFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace bpx::report;

namespace {

using Names = std::vector<std::pair<std::string, std::string>>;

// The firm's variables, restated for every letter or statement before the supplier's own; the test
// later looks for "Bergamo, 15/02/2006", which is this city next to the fixed clock's date.
const Names kFirm = {{"RagSocDitta", "Ferramenta Brina S.p.A."}, {"IndirizzoDitta", "Via Roma 12"},
                     {"CapDitta", "24121"}, {"CittaDitta", "Bergamo"}, {"ProvinciaDitta", "BG"},
                     {"CFDitta", "01234560167"}, {"PIDitta", "01234560167"}};

// Builds the full set of supplier variables the layouts refer to, varying only the two name lines.
// Every other value is the same for each supplier, the empty PartitaIvaFor included, so pages
// differ only by name and amounts.
Names supplier(const std::string &name, const std::string &name1) {
    return {{"RagSoc", name}, {"RagSoc1", name1}, {"Indirizzo", "Via Dante 3"}, {"Cap", "20121"},
            {"Citta", "Milano"}, {"Provincia", "MI"}, {"CodiceFiscale", "RSSMRA70A01F205X"},
            {"PartitaIvaFor", ""}, {"DataDiNascita", "01/01/1970"}, {"IndirizzoDomFisc", "Via Dante 3"},
            {"CapDomFisc", "20121"}, {"CittaDomFisc", "Milano"}, {"CittaDiNascita", "Milano"},
            {"ProvinciaFiscale", "MI"}, {"ProvinciaDiNascita", "MI"}, {"Divisa", "EURO"}};
}

class ShippedLayouts : public bpx::test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Set after the base set-up and unset before the base tear-down, so the variable exists
        // only for one test; the tests then find the PDF at out.file(...), inside the temporary
        // folder.
        setenv("BPX_REPORT_PDF", out.path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("BPX_REPORT_PDF");
        UiFixture::TearDown();
    }
    // Layouts are read from the source tree itself, so a change to a shipped layout file shows up
    // in these tests.
    static std::string layout(const std::string &name) {
        return bpx::test::sourceDir() + "/src/host/demo/Report/" + name;
    }
    // With "-" pdftotext writes to standard output, which runCommand captures in text; a non-zero
    // exit is a non-fatal failure and whatever text was returned is still handed back.
    std::string pdfText(const std::string &pdf) {
        std::string text;
        EXPECT_EQ(bpx::test::runCommand("pdftotext -layout " + bpx::test::q(pdf) + " -", &text), 0);
        return text;
    }
    // rfind with start position 0 can only match at index 0, so this is a prefix test for
    // "[report]".
    std::vector<std::string> reportLines() const {
        std::vector<std::string> out;
        for (const auto &l : lines)
            if (l.rfind("[report]", 0) == 0) out.push_back(l);
        return out;
    }
    // Defines each pair in list order through defineVariable.
    static void define(ReportJob &job, const Names &names) {
        for (const auto &[n, v] : names) job.defineVariable(n, v);
    }

    bpx::test::TempDir out;
    // A fixed day, 15 February 2006, so the printed date reads 15/02/2006 whatever day the test
    // runs.
    bpx::Clock clock = bpx::Clock::fixedOn(bpx::Date::fromYmd(2006, 2, 15));
};

TEST_F(ShippedLayouts, AgentsLetterOnePerSupplierWithItsOwnTotals) {
    ReportJob job(clock);
    ASSERT_EQ(job.printWithBoxStart(ProjectType::List, layout("LETTRAP.lst"), Destination::Preview,
                                    BoxType::WithCancel, nullptr, "Stampa in corso..."), kOk) << job.lastError();
    // Rows are grouped by supplier code, two for F1 and then one for F2; the code-change test
    // below depends on that grouping.
    struct Row { std::string code, name, name1, tributo, imponibile, irpef; };
    const Row rows[] = {{"F1", "Rossi Mario", "", "1040", "1000", "200"},
                        {"F1", "Rossi Mario", "", "1040", "500,5", "100,1"},
                        {"F2", "Studio Tecnico Associato Ingegneri", "Bianchi e Verdi", "1038", "2345,67", "469,13"}};
    // The code of the letter being filled; it starts empty, so the first row always opens a
    // letter.
    std::string last;
    for (const Row &r : rows) {
        // Variables are restated for every row, including the second F1 row, which opens no new
        // letter.
        job.defineVariableStart();
        define(job, kFirm);
        define(job, supplier(r.name, r.name1));
        job.defineVariable("TestoDichiarazione", "Si dichiara che il destinatario della presente ha percepito da questa "
                           "Ditta, nell'anno 2005, compensi per prestazioni professionali di collaborazione come sopra "
                           "specificato, assoggettati a ritenuta di acconto ai sensi dell'articolo 3 D.P.R 600.");
        job.defineVariable("TestoDichiarazione1", "Esattoria Comunale delle Imposte Dirette di BERGAMO, con versamenti "
                           "cumulativi mensili.");
        job.defineVariable("AnnoEsercizio", "2005");
        job.defineFieldStart();
        job.defineField("Tributo", r.tributo);
        // Numeric fields are given with the Italian decimal comma ("500,5", "100,1"); these are
        // the amounts the table totals.
        job.defineField("Imponibile", r.imponibile, FieldType::Numeric);
        job.defineField("IRPEFVersata", r.irpef, FieldType::Numeric);
        // print() opens a new letter only when the code changes, so F1, F1, F2 gives two letters
        // and the second F1 row adds a line to the first. printFields is then repeated, with
        // print() in between, for as long as it answers kRepeatData.
        if (r.code != last) { ASSERT_EQ(job.print(), kOk); last = r.code; }
        while (job.printFields() == kRepeatData) job.print();
    }
    // The field pass ends the same way, looping until printFieldsEnd stops answering kRepeatData,
    // before printEnd closes the job.
    while (job.printFieldsEnd() == kRepeatData) {}
    ASSERT_EQ(job.printEnd(), kOk);
    ASSERT_EQ(job.previewDisplay(layout("LETTRAP.lst"), "", nullptr), kOk);
    // One page per supplier: two codes, two pages.
    EXPECT_EQ(job.pageCount(), 2);
    // Exactly one report line, naming the PDF and its page count.
    EXPECT_EQ(reportLines(), std::vector<std::string>{"[report] " + out.file("LETTRAP.pdf") + " (2 pagine)"});
    const std::string text = pdfText(out.file("LETTRAP.pdf"));
    // Pages are split at the form feed pdftotext puts between pages: the first holds F1's letter
    // and the rest holds F2's.
    const std::string first = text.substr(0, text.find('\f')), second = text.substr(text.find('\f') + 1);
    for (const char *s : {"Ferramenta Brina S.p.A.", "Spett.le", "Rossi Mario", "20121 Milano (MI)", "Bergamo, 15/02/2006",
                          "anno 2005", "Esattoria Comunale", "Distinti saluti"})
        EXPECT_NE(first.find(s), std::string::npos) << s << "\n" << first;
    // F1's totals cover its own two rows only: 1000 + 500,5 = 1.500,50 and 200 + 100,1 = 300,10,
    // printed with a thousands dot. \s+ accepts whatever spacing the layout mode puts between
    // columns.
    EXPECT_TRUE(std::regex_search(first, std::regex("Totale\\s+1\\.500,50\\s+300,10"))) << first;
    EXPECT_NE(second.find("Bianchi e Verdi"), std::string::npos) << second;
    // F2's totals equal its single row, so none of F1's amounts carried into the second letter.
    EXPECT_TRUE(std::regex_search(second, std::regex("Totale\\s+2\\.345,67\\s+469,13"))) << second;
}

TEST_F(ShippedLayouts, EnasarcoLetterAndStatementsUseOnlyTheDefinedNames) {
    // Every field name the statements use. Each is defined blank for every invoice, so no layout
    // meets a name unknown to it, and the invoice's own values are defined afterwards.
    const std::string stritacFields[] = {"Fornitore", "DataPagamento", "DataFattura", "NumeroFattura", "Compensi",
        "Rimborsi", "Iva", "TotaleFattura", "AltreSommeNonSogg", "PercDaAssARitenuta", "ImponibileIrpef", "PercRitenuta",
        "ImportoRitenuta", "CompensoNetto", "ImportoDaPagare", "DataScadenzaVers", "PercEnasarco", "ImportoEnasarco",
        "ScadenzaEnasarco", "Tributo", "EstremiVers", "DataUtileScadenzaVers"};
    for (const char *name : {"FORNENA.lst", "STRITAC.lst", "STRITAC1.lst"}) {
        SCOPED_TRACE(name);
        // Cleared for each layout, so reportLines below sees only this job's line.
        lines.clear();
        // FORNENA.lst is the letter; the other two are statements with a table of invoices.
        const bool statement = std::string(name) != "FORNENA.lst";
        ReportJob job(clock);
        ASSERT_EQ(job.printWithBoxStart(ProjectType::List, layout(name), Destination::Preview, BoxType::WithCancel,
                                        nullptr, "Stampa in corso..."), kOk) << job.lastError();
        for (const char *who : {"Rossi Mario", "Verdi Anna"}) {
            job.defineVariableStart();
            define(job, kFirm);
            define(job, supplier(who, ""));
            job.defineVariable("TestoDichiarazione", "Con la presente dichiariamo di averVi trattenuto nell'anno 2005 "
                               "l'importo di euro 1.234,50.= (MILLEDUECENTOTRENTAQUATTRO/50) quale fondo previdenza "
                               "Enasarco 2,75%.");
            job.defineVariable("Anno", "2005");
            // One print() per supplier opens that supplier's page; for the letter nothing more
            // follows.
            ASSERT_EQ(job.print(), kOk);
            if (!statement) continue;
            // The seven sums are defined again at "0" for each supplier, which is what restarts
            // the totals on the second statement.
            for (const char *s : {"@Sum01", "@Sum02", "@Sum03", "@Sum04", "@Sum05", "@Sum06", "@Sum07"})
                job.defineSumVariable(s, "0");
            // Two invoices, numbered 1 and 2, each of 1000 with 20% withheld: 200 withheld and 800
            // to pay.
            for (int invoice = 1; invoice <= 2; ++invoice) {
                job.defineFieldStart();
                for (const std::string &f : stritacFields) job.defineField(f, "");
                job.defineField("DataPagamento", "16/07/2005");
                job.defineField("NumeroFattura", std::to_string(invoice));
                job.defineField("Compensi", "1000", FieldType::Numeric);
                job.defineField("ImponibileIrpef", "1000", FieldType::Numeric);
                job.defineField("PercRitenuta", "20", FieldType::Numeric);
                job.defineField("ImportoRitenuta", "200", FieldType::Numeric);
                job.defineField("ImportoDaPagare", "800", FieldType::Numeric);
                job.defineField("EstremiVers", "CONTO FISCALE");
                job.defineField("DataUtileScadenzaVers", "18/07/2005");
                while (job.printFields() == kRepeatData) job.print();
            }
        }
        while (job.printFieldsEnd() == kRepeatData) {}
        ASSERT_EQ(job.printEnd(), kOk);
        ASSERT_EQ(job.previewDisplay(layout(name), "", nullptr), kOk);
        // The PDF name depends on the layout, so it is taken from the job rather than built here.
        const std::string pdf = job.lastPdf();
        EXPECT_EQ(reportLines(), std::vector<std::string>{"[report] " + pdf + " (2 pagine)"});
        const std::string text = pdfText(pdf);
        // Everything after the first form feed, which is the second supplier's page.
        const std::string second = text.substr(text.find('\f') + 1);
        EXPECT_NE(second.find("Verdi Anna"), std::string::npos) << second;
        if (statement) {
            // Each statement sums its own two invoices: the sums start again for the second supplier.
            EXPECT_TRUE(std::regex_search(second, std::regex("Totali\\s+2\\.000,00"))) << second;
            EXPECT_TRUE(std::regex_search(second, std::regex("anno 2005", std::regex::icase))) << second;
        } else {
            // The letter prints the declaration text exactly as the variable gives it.
            EXPECT_NE(second.find("MILLEDUECENTOTRENTAQUATTRO/50"), std::string::npos) << second;
        }
    }
}

} // namespace
