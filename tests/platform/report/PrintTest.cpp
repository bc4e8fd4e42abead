// Printing through the job: table lines over several pages with the "page full, repeat" answer, header
// and footer lines, sums per page and running, line conditions, page objects with their layers, the
// options dialog answered by a script, and the PDF read back with pdftotext.
#include "platform/report/ReportJob.h"

#include "common/Clock.h"
#include "common/Date.h"
#include "platform/ui/UiFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <QDir>
#include <unistd.h>

using namespace bpx::report;

namespace {

// Wraps each cell text the way the layout files quote their expressions.
const std::string Q = "\xC2\xA8";

// A4 portrait; the table holds about twenty 10-point lines between its header and its footer.
std::string listLayout() {
    // The Base layer has no condition and shows on every page. "Titolo" and "Segue" share one
    // rectangle on the First Page and Following Pages layers, so each page shows exactly one of
    // them. Detail rows pick [Columns] or [Columns1] by TipoRiga. Footer row 0 prints the per-page
    // @Sum02 and row 1 the running @Sum01.
    return "[Layout]\n xSize=210000\n ySize=296300\n"
           "[SumVariables]\n Sum1=@Sum01;F;Importo\n Sum2=@Sum02;F;Importo;P\n"
           "[Layer]\n Name=Base\n Condition=\n LayerID=0\n"
           "[Layer]\n Name=First Page\n Condition=Page() = 1\n LayerID=1\n"
           "[Layer]\n Name=Following Pages\n Condition=Page() <> 1\n LayerID=2\n"
           "[Object]\n ObjectID=1\n ObjectName=Titolo\n Rect=(12000,8000,190000,20000)\n LayerID=1\n"
           " Font={(0,0,0),14,-16,0,0,0,700,0,0,0,0,0,0,0,0,Arial}\n"
           " [Lines]\n  ,Text=" + Q + "\"Elenco di \"+Cliente+\" del \"+Date$()" + Q + "\n"
           "[Object]\n ObjectID=1\n ObjectName=Segue\n Rect=(12000,8000,190000,20000)\n LayerID=2\n"
           " [Lines]\n  ,Text=" + Q + "\"Segue elenco di \"+Cliente" + Q + "\n"
           "[Object]\n ObjectID=1\n ObjectName=Pagina\n Rect=(150000,280000,190000,290000)\n LayerID=0\n"
           " [Lines]\n  ,Align=2,Text=" + Q + "\"Pagina \"+str$(Page(),0,0)" + Q + "\n"
           "[Object]\n ObjectID=6\n ObjectName=Elenco\n Rect=(12000,30000,190000,120000)\n LayerID=0\n"
           " Font={(0,0,0),10,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}\n"
           " [HeaderColumns]\n  ,Width=60000,Text=" + Q + "\"Descrizione\"" + Q + "\n"
           "  ,Width=40000,Align=2,Text=" + Q + "\"Importo\"" + Q + "\n  Frame0=,Show=TRUE,Width=0,SpaceOut=0\n"
           " [Columns]\n  ,Width=60000,Text=" + Q + "Descrizione" + Q + "\n"
           "  ,Width=40000,Align=2,Text=" + Q + "Fstr$(Importo,\"---,---,--&.##\",1)" + Q + "\n"
           "  LCondition=TipoRiga='DETTAGLI'\n"
           " [Columns1]\n  ,Width=60000,Text=" + Q + "\"Riga speciale \"+Descrizione" + Q + "\n"
           "  LCondition=TipoRiga='SPECIALE'\n"
           " [FooterColumns]\n  ,Width=60000,Text=" + Q + "\"Totale pagina\"" + Q + "\n"
           "  ,Width=40000,Align=2,Text=" + Q + "Fstr$(@Sum02,\"---,---,--&.##\",1)" + Q + "\n"
           " [FooterColumns1]\n  ,Width=60000,Text=" + Q + "\"Progressivo\"" + Q + "\n"
           "  ,Width=40000,Align=2,Text=" + Q + "Fstr$(@Sum01,\"---,---,--&.##\",1)" + Q + "\n";
}

class Printing : public bpx::test::UiFixture {
protected:
    // BPX_REPORT_PDF sends the headless output into the temporary folder out. The layout file is
    // written before each test starts a job.
    void SetUp() override {
        UiFixture::SetUp();
        setenv("BPX_REPORT_PDF", out.path().c_str(), 1);
        std::ofstream(project) << listLayout();
    }
    // The variable is removed so no later test inherits this folder.
    void TearDown() override {
        unsetenv("BPX_REPORT_PDF");
        UiFixture::TearDown();
    }

    // "-layout" keeps each table row's columns on one text line, which the "Riga i\s+i,50"
    // searches rely on. "-" sends the text to standard output.
    static std::string pdfText(const std::string &pdf) {
        std::string text;
        EXPECT_EQ(bpx::test::runCommand("pdftotext -layout " + bpx::test::q(pdf) + " -", &text), 0);
        return text;
    }
    static int pdfPages(const std::string &pdf) {
        std::string info;
        EXPECT_EQ(bpx::test::runCommand("pdfinfo " + bpx::test::q(pdf), &info), 0);
        std::smatch m;
        // The page count from pdfinfo's "Pages:" line, or -1 when it is missing.
        return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
    }
    // The text of one page (pdftotext separates pages with a form feed).
    static std::string page(const std::string &text, int n) {
        // Page n starts after the (n-1)th form feed. Page 1 starts at 0, and the last page runs to
        // the end when no form feed follows it.
        size_t start = 0;
        for (int i = 1; i < n; ++i) start = text.find('\f', start) + 1;
        return text.substr(start, text.find('\f', start) - start);
    }

    bpx::test::TempDir out;
    bpx::test::TempDir layouts;
    std::string project = layouts.file("ELENCO.lst");
    // A fixed day, so Date$() in the title reads "09/03/2026".
    bpx::Clock clock = bpx::Clock::fixedOn(bpx::Date::fromYmd(2026, 3, 9));
};

// The print procedure's table loop: a line that does not fit is printed again after a new page.
int printLines(ReportJob &job, int count, int *repeats) {
    // Fields are defined afresh for each row. TipoRiga is "SPECIALE" only for row 5, which selects
    // the [Columns1] definition.
    for (int i = 1; i <= count; ++i) {
        job.defineFieldStart();
        job.defineField("Descrizione", "Riga " + std::to_string(i));
        // Given as Italian text with FieldType::Numeric so the sums can add it. Row 3, for
        // example, adds 3,50.
        job.defineField("Importo", std::to_string(i) + ",50", FieldType::Numeric);
        job.defineField("TipoRiga", i == 5 ? "SPECIALE" : "DETTAGLI");
        int answer;
        // kRepeatData means the row did not fit. print() starts a new page and the loop offers the
        // same fields again, so the row lands on that page.
        while ((answer = job.printFields()) == kRepeatData) {
            ++*repeats;
            EXPECT_EQ(job.print(), kOk);
        }
        EXPECT_EQ(answer, kOk);
    }
    // Closing the table may also ask for a repeat; it is called again until it stops. No print()
    // call is made in between.
    while (job.printFieldsEnd() == kRepeatData) {}
    return job.printEnd();
}

TEST_F(Printing, TableLinesFlowOverPagesWithSumsAndConditions) {
    ReportJob job(clock);
    // A preview destination. The PDF is written when previewDisplay is called.
    ASSERT_EQ(job.printWithBoxStart(ProjectType::List, project, Destination::Preview, BoxType::WithCancel, nullptr,
                                    "Stampa in corso..."), kOk);
    job.printSetOption(PrintOption::Copies, kHideCopies);
    ASSERT_EQ(job.printOptionsDialog(nullptr, "Configurazione parametri di stampa"), kOk);
    job.defineVariableStart();
    job.defineVariable("Cliente", "Rossi S.r.l.");
    // The first print() opens page 1 with Cliente already defined, so the title can use it.
    ASSERT_EQ(job.print(), kOk);
    int repeats = 0;
    ASSERT_EQ(printLines(job, 45, &repeats), kOk);
    ASSERT_EQ(job.previewDisplay(project, "", nullptr), kOk);
    EXPECT_EQ(job.previewDeleteFiles(project, ""), kOk);

    // The PDF is named after the layout: ELENCO.lst gives ELENCO.pdf.
    const std::string pdf = out.file("ELENCO.pdf");
    EXPECT_EQ(job.lastPdf(), pdf);
    const int pages = pdfPages(pdf);
    ASSERT_GE(pages, 2);
    EXPECT_EQ(job.pageCount(), pages);
    EXPECT_EQ(repeats, pages - 1);   // one "page full" answer per page break
    EXPECT_TRUE(hasLine("[report] " + pdf + " (" + std::to_string(pages) + " pagine)"));

    const std::string text = pdfText(pdf);
    const std::string first = page(text, 1), second = page(text, 2), last = page(text, pages);
    EXPECT_NE(first.find("Elenco di Rossi S.r.l. del 09/03/2026"), std::string::npos) << first;
    EXPECT_EQ(first.find("Segue elenco"), std::string::npos);
    EXPECT_NE(second.find("Segue elenco di Rossi S.r.l."), std::string::npos) << second;
    EXPECT_EQ(second.find("Elenco di Rossi"), std::string::npos);
    // The header row and the base-layer page number must appear on every page.
    for (int p = 1; p <= pages; ++p) {
        EXPECT_NE(page(text, p).find("Descrizione"), std::string::npos) << "header on page " << p;
        EXPECT_NE(page(text, p).find("Pagina " + std::to_string(p)), std::string::npos);
    }
    // Every line printed once, in order; line 5 by its own line definition.
    size_t at = 0;
    for (int i = 1; i <= 45; ++i) {
        if (i == 5) continue;
        const std::regex line("Riga " + std::to_string(i) + "\\s+" + std::to_string(i) + ",50");
        std::smatch m;
        const std::string rest = text.substr(at);
        ASSERT_TRUE(std::regex_search(rest, m, line)) << "Riga " << i;
        at += static_cast<size_t>(m.position(0) + m.length(0));
    }
    EXPECT_NE(first.find("Riga speciale Riga 5"), std::string::npos);
    // Row 5 must not also be printed by the DETTAGLI definition.
    EXPECT_EQ(std::regex_search(text, std::regex("Riga 5\\s+5,50")), false);
    // Running total 1..45 + 0,50 each = 1035 + 22,50 = 1.057,50 (line 5 counts too: sums take every line).
    EXPECT_NE(last.find("Progressivo"), std::string::npos);
    EXPECT_TRUE(std::regex_search(last, std::regex("Progressivo\\s+1\\.057,50"))) << last;
    // The page total starts again on every page: on the first page it equals the running total.
    std::smatch pageTotal, running;
    ASSERT_TRUE(std::regex_search(first, pageTotal, std::regex("Totale pagina\\s+([0-9.,]+)")));
    ASSERT_TRUE(std::regex_search(first, running, std::regex("Progressivo\\s+([0-9.,]+)")));
    EXPECT_EQ(pageTotal[1], running[1]);
    ASSERT_TRUE(std::regex_search(second, pageTotal, std::regex("Totale pagina\\s+([0-9.,]+)")));
    ASSERT_TRUE(std::regex_search(second, running, std::regex("Progressivo\\s+([0-9.,]+)")));
    // From page 2 the page total restarts, so it falls behind the running total.
    EXPECT_NE(pageTotal[1], running[1]);
}

// Each print() opens a new page using the variables defined at that moment. Three customers give
// three pages, and each page shows its own name in the following-pages title.
TEST_F(Printing, EachPrintStartsAPageWithTheVariablesOfThatMoment) {
    ReportJob job(clock);
    ASSERT_EQ(job.printWithBoxStart(ProjectType::List, project, Destination::Preview, BoxType::WithCancel, nullptr,
                                    "Stampa in corso..."), kOk);
    int repeats = 0;
    for (const char *cliente : {"Alfa", "Beta", "Gamma"}) {
        job.defineVariableStart();
        job.defineVariable("Cliente", cliente);
        ASSERT_EQ(job.print(), kOk);
        // Sums may be set by the caller, e.g. to restart them for a new letter.
        job.defineSumVariable("@Sum01", "0");
        job.defineFieldStart();
        job.defineField("Descrizione", std::string("Voce ") + cliente);
        // The value carries a thousands "." and a decimal ",", read as 1000.25.
        job.defineField("Importo", "1.000,25", FieldType::Numeric);
        job.defineField("TipoRiga", "DETTAGLI");
        ASSERT_EQ(job.printFields(), kOk);
    }
    while (job.printFieldsEnd() == kRepeatData) ++repeats;
    ASSERT_EQ(job.printEnd(), kOk);
    ASSERT_EQ(job.previewDisplay(project, "", nullptr), kOk);
    // Each page holds one row, so the footer never asks for a repeat.
    EXPECT_EQ(repeats, 0);
    const std::string pdf = out.file("ELENCO.pdf");
    ASSERT_EQ(pdfPages(pdf), 3);
    const std::string text = pdfText(pdf);
    EXPECT_NE(page(text, 1).find("Elenco di Alfa"), std::string::npos);
    EXPECT_NE(page(text, 2).find("Segue elenco di Beta"), std::string::npos);
    EXPECT_NE(page(text, 3).find("Segue elenco di Gamma"), std::string::npos);
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(std::regex_search(page(text, p), std::regex("Progressivo\\s+1\\.000,25"))) << page(text, p);
}

TEST_F(Printing, StartRefusesMissingAndBrokenLayouts) {
    ReportJob job(clock);
    // A missing layout fails the start, and the job stays idle, so print() answers kNotPrinting.
    EXPECT_EQ(job.printWithBoxStart(ProjectType::List, layouts.file("MANCA.lst"), Destination::Preview,
                                    BoxType::WithCancel, nullptr, "Stampa in corso..."), kFileNotFound);
    EXPECT_EQ(job.print(), kNotPrinting);
    const std::string broken = layouts.file("ROTTO.lst");
    std::ofstream(broken) << "[Layout]\n xSize\n";
    EXPECT_EQ(job.printWithBoxStart(ProjectType::List, broken, Destination::Preview, BoxType::WithCancel, nullptr,
                                    "Stampa in corso..."), kBadProject);
    // A broken layout gives kBadProject, and lastError holds the parser's message prefixed by the
    // file path.
    EXPECT_EQ(job.lastError(), broken + ": Riga 2: manca \"=\" in \"xSize\"");
}

TEST_F(Printing, ALineTallerThanThePageIsPrintedOnceNotAskedForEver) {
    const std::string tall = layouts.file("ALTO.lst");
    // There is no [Layout] section, and the table rectangle is only 5000 units tall.
    std::ofstream(tall) << "[Object]\n ObjectID=6\n Rect=(10000,10000,100000,15000)\n"
                           " [Columns]\n  ,Width=50000,Text=" + Q + "Descrizione" + Q + "\n";
    ReportJob job(clock);
    ASSERT_EQ(job.printWithBoxStart(ProjectType::List, tall, Destination::Preview, BoxType::None, nullptr, "x"), kOk);
    ASSERT_EQ(job.print(), kOk);
    // Expected answers: the first row fits, the second asks for a new page, and the third is
    // accepted on the fresh, empty page. The job does not answer kRepeatData again and again.
    int answers[3];
    for (int &a : answers) {
        job.defineField("Descrizione", "Riga");
        a = job.printFields();
        if (a == kRepeatData) job.print();
    }
    EXPECT_EQ(answers[0], kOk);
    EXPECT_EQ(answers[1], kRepeatData);
    EXPECT_EQ(answers[2], kOk);   // on the new, empty page
}

TEST_F(Printing, TheOptionsDialogIsAnsweredByTheScript) {
    const struct {
        const char *step;
        int answer;
    } cases[] = {{"click Cancel", kUserAborted}, {"click OK", kOk}, {"click Annulla", kUserAborted}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        ReportJob job(clock);
        ASSERT_EQ(job.printWithBoxStart(ProjectType::List, project, Destination::Preview, BoxType::WithCancel,
                                        nullptr, "Stampa in corso..."), kOk);
        // The script waits for the window with this title and then performs the step. "Cancel" and
        // "Annulla" both end with kUserAborted.
        bpx::ui::Automation::startFromText(std::string("window Configurazione parametri di stampa\n") + c.step + "\n");
        EXPECT_EQ(job.printOptionsDialog(nullptr, "Configurazione parametri di stampa"), c.answer);
        // No script step failed.
        EXPECT_EQ(allFailures(), "");
        EXPECT_TRUE(hasLine("[window] Configurazione parametri di stampa"));
        bpx::ui::Automation::stop();
        // The script and log lines are reset so each case starts clean.
        lines.clear();
    }
}

} // namespace

namespace {

// Where a headless print goes: the folder named by BPX_REPORT_PDF, or, under a script without it, a
// folder of the user's own; a folder that cannot be made is a failure with its reason, not a success.
TEST_F(Printing, HeadlessOutputFolders) {
    // A plain file called "file", so the folder "file/sotto" cannot be created beneath it.
    std::ofstream(out.file("file")) << "x";
    // The own folder: the temporary directory plus "bpx-report-" and the user id.
    const std::string own = QDir::tempPath().toStdString() + "/bpx-report-" + std::to_string(::getuid());
    const struct {
        const char *name;
        std::string env;     // empty: unset, under a script
        int answer;
        std::string pdf;
    } cases[] = {
        {"named folder, made when missing", out.file("nuova/cartella"), kOk, out.file("nuova/cartella/ELENCO.pdf")},
        {"under a script", "", kOk, own + "/ELENCO.pdf"},
        {"a file where the folder should be", out.file("file/sotto"), kOutputFailed, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // With the variable unset, a script with nothing to do is started so the job runs under a
        // script.
        if (c.env.empty()) {
            unsetenv("BPX_REPORT_PDF");
            bpx::ui::Automation::startFromText("# nothing to do\n");
        } else {
            setenv("BPX_REPORT_PDF", c.env.c_str(), 1);
        }
        ReportJob job(clock);
        ASSERT_EQ(job.printWithBoxStart(ProjectType::List, project, Destination::Preview, BoxType::None, nullptr, "x"), kOk);
        // A single page with one variable and no table rows.
        job.defineVariable("Cliente", "Alfa");
        job.print();
        job.printEnd();
        // Output failures are reported by previewDisplay. In that case lastPdf stays empty.
        EXPECT_EQ(job.previewDisplay(project, "", nullptr), c.answer);
        EXPECT_EQ(job.lastPdf(), c.pdf);
        if (c.answer == kOk) {
            // The log reports the PDF with "1 pagina" in the singular. The file is removed after
            // the check.
            EXPECT_TRUE(hasLine("[report] " + c.pdf + " (1 pagina)"));
            std::remove(c.pdf.c_str());
        } else {
            // The log names the folder that could not be made.
            EXPECT_TRUE(hasLine("[report] Impossibile creare la cartella " + c.env)) << job.lastError();
        }
        // Stops the script started for the unset case, if any, before the next case.
        bpx::ui::Automation::stop();
    }
}

} // namespace
