// The layout the query window writes for its answer (real columns, a totals line chosen by the field
// TipoRiga, the column names as header, title, notes and page number as text objects) prints as such.
#include "platform/report/ReportJob.h"

#include "common/Clock.h"
#include "common/Cp1252.h"
#include "common/Date.h"
#include "platform/ui/UiFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace bpx::report;

namespace {

// Quote placed on both sides of every Text= expression built below; it is written in UTF-8 here
// and reaches the file through utf8ToCp1252 with the rest of the layout.
const std::string Q = "\xC2\xA8";
// Shared Font line for the list object and every text object; it carries its own leading space and
// newline so it can be concatenated between other lines as it stands.
const std::string kFont = " Font={(0,0,0),8,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}\n";

// Builds one cell of a line definition: its Width, Align=2 only for right-aligned cells, then the
// quoted expression. A non-empty font is followed by a comma, so column(30000, true, "X", "
// Font=...") gives "...Expression=TRUE, Font=...,Space=..."; with the default empty font both the
// Font part and its comma vanish.
std::string column(int width, bool right, const std::string &expression, const std::string &font = "") {
    return "  ,Width=" + std::to_string(width) + (right ? ",Align=2" : "") +
           ",Separator=TRUE,SepWidth=0,Expression=TRUE," + font + (font.empty() ? "" : ",") +
           "Space=(1000,500,1000,500),bRTF=FALSE,Text=" + Q + expression + Q + "\n";
}

// Emits the frame settings Frame0 up to Frame(n-1), one line each; frames(3) gives Frame0, Frame1
// and Frame2.
std::string frames(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "  Frame" + std::to_string(i) + "=,Show=TRUE,Width=0,SpaceOut=0\n";
    return s;
}

// Builds a text object on layer 0 at the given rectangle, whose single line prints the quoted
// expression; the page number, title and notes below are all made with it.
std::string textObject(const std::string &rect, const std::string &expression) {
    return "[Object]\n ObjectID=1\n ObjectName=Testo\n Identifier=\n Rect=" + rect + "\n BkColor=(255,255,255)\n"
           " LinkID=3\n LinkTest=-15880\n LayerID=0\n GroupID=0\n" + kFont + " bWYSIWYGDialog=TRUE\n bPageWrap=FALSE\n"
           " [Lines]\n  ,OptimSpaces=TRUE,Text=" + Q + expression + Q + "\n";
}

// Landscape layout with 50 sum variables, 100 user variables and three layers, plus a list whose
// detail line ([Columns]) and totals line ([Columns1]) are picked by LCondition on TipoRiga, and
// whose header line prints the column names as literal strings.
std::string advancedLayout() {
    // Importo goes through Fstr$ with a grouping mask; the checks below expect a value defined as
    // 1234,5 to print as 1.234,50.
    const std::string grouping = "Fstr$(Importo,\"---,---,---,--&.##\",1)";
    // Font for the totals cells only; its leading space ends up after the comma that column() adds
    // following Expression=TRUE.
    const std::string totalsFont = " Font={(0,0,0),8,-11,0,0,0,700,0,0,0,0,3,2,1,34,Arial}";
    std::string s =
        "[List description]\n[Description]\n Text=Report\n FileVersion=3\n Units=SCM-Units\n"
        " TextQuote.Start=168\n TextQuote.End=168\n CreationDate=01/01/2026\n CreatedBy=BrinaPX\n"
        "[Layout]\n P1.Template=\n P2.Template=\n xOffset=0\n yOffset=0\n P1.xOffset=0\n P1.yOffset=0\n"
        " xSize=296300\n ySize=210000\n P1.xSize=296300\n P1.ySize=210000\n xGrid=1000\n yGrid=1000\n GridShow=FALSE\n"
        " GridSnap=FALSE\n PhysicalPage=TRUE\n Orientation=2\n P1.Orientation=2\n EnhancedExpressions=TRUE\n"
        " EnhancedOldExpressions=FALSE\n Decimals=2\n DefFont={(0,0,0),12,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}\n"
        "[UserSection]\n[SumVariables]\n";
    // Sum1 to Sum25 map to @Sum01 to @Sum25 with two digits, Sum26 to Sum50 to @Summe26 to
    // @Summe50: n=7 gives " Sum7=@Sum07;F;" and n=30 gives " Sum30=@Summe30;F;". The 64-byte
    // buffer holds the longest of these lines.
    for (int n = 1; n <= 50; ++n) {
        char line[64];
        if (n <= 25) std::snprintf(line, sizeof line, " Sum%d=@Sum%02d;F;\n", n, n);
        else std::snprintf(line, sizeof line, " Sum%d=@Summe%d;F;\n", n, n);
        s += line;
    }
    s += "[Layer]\n Name=Base\n Condition=\n WorkspaceColor=(0,0,0)\n Visible=TRUE\n LayerID=0\n"
         "[Layer]\n Name=First Page\n Condition=Page() = 1\n WorkspaceColor=(0,128,64)\n Visible=TRUE\n LayerID=1\n"
         "[Layer]\n Name=Following Pages\n Condition=Page() <> 1\n WorkspaceColor=(0,0,255)\n Visible=TRUE\n LayerID=2\n"
         "[Object]\n ObjectID=6\n ObjectName=Elenco\n Identifier=\n Rect=(11600,27400,269400,193600)\n"
         " FgColor=(0,0,0)\n BkColor=(255,255,128)\n Locked=FALSE\n UserLocked=FALSE\n Condition=\n LinkID=4\n"
         " LinkToID=0\n LinkMode=32\n LinkTest=-1948\n LayerID=0\n GroupID=0\n" + kFont +
         " bFooterOnBottom=FALSE\n bFillBottom=FALSE\n bTransparent=TRUE\n"
         " [ColumnsX]\n  bStripes=FALSE\n  StripesRaster=2\n  StripesRasterColor=(255,255,0)\n  bWrapAllowed=FALSE\n"
         " [Columns]\n" + column(20000, false, "Codice") + column(60000, false, "Descrizione") +
         column(30000, true, grouping) + frames(3) + "  LFont=default\n  LCondition=TipoRiga='DETTAGLI'\n  IgnoreEmpty=1\n"
         " [Columns1]\n" + column(20000, false, "\" \"", totalsFont) + column(60000, false, "\" \"", totalsFont) +
         column(30000, true, "Fstr$(Totale.Importo,\"---,---,---,--&.##\",1)", totalsFont) + frames(3) +
         "  LFont=default\n  LCondition=TipoRiga='TOTALI'\n  IgnoreEmpty=1\n"
         " [HeaderColumns]\n" + column(20000, false, "\"Codice\"") + column(60000, false, "\"Descrizione\"") +
         column(30000, false, "\"Importo\"") + frames(3) + "  LFont=default\n  LCondition=\n  IgnoreEmpty=1\n"
         " [GroupColumnsX]\n  DataLineMustFollow=TRUE\n" +
         textObject("(242500,196700,269400,204100)", "\"Pagina n\xC2\xB0 \"+str$(Page(),2,0)") +
         textObject("(12200,7900,194400,13400)", "Titolo") + textObject("(12200,17000,194400,25400)", "Note") +
         "[UserVariables]\n";
    // User1 to User50 map to @User01 to @User50, while User51 to User100 restart the count as
    // @Utente01 to @Utente50: n=51 gives " User51=@Utente01".
    for (int n = 1; n <= 100; ++n) {
        char line[64];
        if (n <= 50) std::snprintf(line, sizeof line, " User%d=@User%02d\n", n, n);
        else std::snprintf(line, sizeof line, " User%d=@Utente%02d\n", n, n - 50);
        s += line;
    }
    return s;
}

// Named fixture over UiFixture, whose recorded lines the first test checks at its end.
class QueryLayout : public bpx::test::UiFixture {};

TEST_F(QueryLayout, AnswerWithTotalsLineTitleNotesAndPageNumber) {
    bpx::test::TempDir dir;
    // The preview writes its PDF into this directory, where the test then reads QMTTemp.pdf; the
    // variable is removed once the preview is done so that later tests are not affected.
    setenv("BPX_REPORT_PDF", dir.path().c_str(), 1);
    const std::string project = dir.file("QMTTemp.lst");
    // Binary mode keeps the line ends exactly as they are in the string.
    std::ofstream(project, std::ios::binary) << bpx::utf8ToCp1252(advancedLayout());   // as the Windows product writes it

    // The clock is fixed so that every run sees the same day; multipleTableLines is set for a
    // layout that has more than one line definition.
    ReportJob job(bpx::Clock::fixedOn(bpx::Date::fromYmd(2026, 3, 9)), JobSettings{.multipleTableLines = true});
    // lastError() is streamed only to explain a failed start.
    ASSERT_EQ(job.printWithBoxStart(ProjectType::List, project, Destination::Preview, BoxType::WithCancel, nullptr,
                                    "Stampa in corso..."), kOk) << job.lastError();
    // The Copies option is set before the options dialog opens, and the test requires that dialog
    // to answer kOk.
    job.printSetOption(PrintOption::Copies, kHideCopies);
    ASSERT_EQ(job.printOptionsDialog(nullptr, "Configurazione parametri di stampa"), kOk);
    job.defineVariable("NumeraPagine", "Si");
    // Titolo and Note are the expressions of two text objects, so they are defined before the
    // first print(); NumeraPagine is not named in the layout.
    job.defineVariable("Titolo", "Ditta: DEMO Tabella: FORNITO  Data: 09/03/2026");
    job.defineVariable("Note", "Fornitori attivi");
    ASSERT_EQ(job.print(), kOk);
    // The running total grows as records are defined, as the query window defines it.
    const struct { const char *codice, *descrizione, *importo, *totale; } rows[] = {
        {"F001", "Rossi S.r.l.", "1234,5", "1234,5"}, {"F002", "Bianchi S.p.A.", "0,5", "1235"},
        {"F003", "Verdi", "100000", "101235"}};
    // Each record defines every field the three line definitions use, then calls print() and
    // retries printFields() for as long as the engine answers kRepeatData.
    for (const auto &r : rows) {
        job.defineField("Codice", r.codice);
        job.defineField("Descrizione", r.descrizione);
        job.defineField("Importo", r.importo, FieldType::Numeric);
        job.defineField("TipoRiga", "DETTAGLI");
        // Totale.Importo carries the running total: 1234,5, then 1234,5 + 0,5 = 1235, then 1235 +
        // 100000 = 101235; only the totals line prints it.
        job.defineField("Totale.Importo", r.totale, FieldType::Numeric);
        while (job.printFields() == kRepeatData) job.print();
    }
    // Switching TipoRiga selects [Columns1]. The other fields keep their F003 values, but that
    // line prints " " in their cells, so the total stands alone.
    job.defineField("TipoRiga", "TOTALI");
    while (job.printFields() == kRepeatData) job.print();
    // Drains the closing output of the list until the engine stops answering kRepeatData.
    while (job.printFieldsEnd() == kRepeatData) {}
    ASSERT_EQ(job.printEnd(), kOk);
    // With BPX_REPORT_PDF set, the preview produces the PDF that the checks below read.
    ASSERT_EQ(job.previewDisplay(project, "", nullptr), kOk);
    unsetenv("BPX_REPORT_PDF");

    std::string text;
    // -layout keeps the cells of a row on one text line, which the \s+-separated patterns rely on.
    ASSERT_EQ(bpx::test::runCommand("pdftotext -layout " + bpx::test::q(dir.file("QMTTemp.pdf")) + " -", &text), 0);
    // \s+ accepts however pdftotext spaces out the double space in the defined title.
    EXPECT_TRUE(std::regex_search(text, std::regex("Ditta: DEMO Tabella: FORNITO\\s+Data: 09/03/2026"))) << text;
    EXPECT_NE(text.find("Fornitori attivi"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("Codice\\s+Descrizione\\s+Importo")));
    // Amounts print with dot grouping and two comma decimals, as the Fstr$ mask formats them:
    // 1234,5 becomes 1.234,50 and 0,5 becomes 0,50.
    EXPECT_TRUE(std::regex_search(text, std::regex("F001\\s+Rossi S\\.r\\.l\\.\\s+1\\.234,50")));
    EXPECT_TRUE(std::regex_search(text, std::regex("F002\\s+Bianchi S\\.p\\.A\\.\\s+0,50")));
    EXPECT_TRUE(std::regex_search(text, std::regex("F003\\s+Verdi\\s+100\\.000,00")));
    EXPECT_TRUE(std::regex_search(text, std::regex("\\n\\s+101\\.235,00\\s*\\n")));   // the totals line alone
    // \s+ accepts any padding str$ puts in front of the page number.
    EXPECT_TRUE(std::regex_search(text, std::regex("Pagina n\xC2\xB0\\s+1")));
    EXPECT_EQ(lines.size(), 1u);   // the PDF line only: every name of the layout was defined
}

// The standard layout: one framed text column fed with ready-made lines, page by page.
TEST_F(QueryLayout, StandardLayoutPrintsTheTextLinesOfEachPage) {
    bpx::test::TempDir dir;
    setenv("BPX_REPORT_PDF", dir.path().c_str(), 1);
    const std::string project = dir.file("QMTTemp.lst");
    // Minimal list: one Courier New column with no line condition, so every record prints its
    // ready-made Descrizione text as it is.
    std::ofstream(project, std::ios::binary) << bpx::utf8ToCp1252(
        "[List description]\n[Description]\n Text=Stampa Query\n FileVersion=3\n Units=SCM-Units\n"
        " TextQuote.Start=168\n TextQuote.End=168\n"
        "[Layout]\n xSize=210000\n ySize=296900\n Orientation=1\n"
        " DefFont={(0,0,0),12,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}\n"
        "[Object]\n ObjectID=6\n ObjectName=Elenco\n Identifier=\n Rect=(12000,6000,196700,276700)\n"
        " FgColor=(255,255,255)\n BkColor=(255,255,255)\n Condition=\n LinkID=14\n LayerID=0\n"
        " Font={(0,0,0),8,-16,0,0,0,400,0,0,0,0,0,0,0,0,Courier New}\n bTransparent=TRUE\n"
        " [ColumnsX]\n  bStripes=FALSE\n  StripesRaster=1\n  bWrapAllowed=FALSE\n"
        " [Columns]\n  ,Width=269000,Separator=TRUE,SepWidth=0,Expression=TRUE,Space=(1000,500,1000,500),"
        "bRTF=FALSE,Text=" + Q + "Descrizione" + Q + "\n" + frames(4) + "  LFont=default\n  LCondition=\n  IgnoreEmpty=1\n"
        " [GroupColumnsX]\n  DataLineMustFollow=TRUE\n");

    ReportJob job(bpx::Clock::fixedOn(bpx::Date::fromYmd(2026, 3, 9)));
    ASSERT_EQ(job.printWithBoxStart(ProjectType::List, project, Destination::Preview, BoxType::WithCancel, nullptr,
                                    "Stampa in corso..."), kOk) << job.lastError();
    // Each round defines NumeroPagina and calls print() before its three lines; the test expects
    // the lines of the second round on a page of their own.
    for (int page = 1; page <= 2; ++page) {
        job.defineVariable("NumeroPagina", std::to_string(page), FieldType::Numeric);
        ASSERT_EQ(job.print(), kOk);
        for (int line = 1; line <= 3; ++line) {
            job.defineField("NumeroPagina", std::to_string(page), FieldType::Numeric);
            job.defineField("NumeroRiga", std::to_string(line), FieldType::Numeric);
            // Descrizione is a ready-made line such as "|F002 |Pagina 1 |"; NumeroPagina and
            // NumeroRiga are defined but not named in the layout.
            job.defineField("Descrizione", "|F00" + std::to_string(line) + " |Pagina " + std::to_string(page) + " |");
            while (job.printFields() == kRepeatData) job.print();
        }
    }
    while (job.printFieldsEnd() == kRepeatData) {}
    ASSERT_EQ(job.printEnd(), kOk);
    ASSERT_EQ(job.previewDisplay(project, "", nullptr), kOk);
    unsetenv("BPX_REPORT_PDF");
    // Two rounds of three lines must give exactly two pages, read after the preview.
    EXPECT_EQ(job.pageCount(), 2);
    std::string text;
    ASSERT_EQ(bpx::test::runCommand("pdftotext -layout " + bpx::test::q(dir.file("QMTTemp.pdf")) + " -", &text), 0);
    // [^\f]* keeps a match within one page: F001 to F003 of page 1 must come before the first form
    // feed pdftotext emits, and F001 of page 2 after it.
    EXPECT_TRUE(std::regex_search(text, std::regex("\\|F001 \\|Pagina 1 \\|[^\\f]*\\|F003 \\|Pagina 1 \\|\\s*\\f"
                                                   "[^\\f]*\\|F001 \\|Pagina 2 \\|")))
        << text;
}

} // namespace
