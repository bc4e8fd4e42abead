// Reading layout files: the sectioned text (nesting, quotes, entries without a key, both encodings)
// and the page model built from it, with the errors that name what is wrong.
#include "platform/report/Layout.h"

#include "common/Cp1252.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace bpx::report;

namespace {

const std::string Q = "\xC2\xA8";   // the quote character 168

// Concatenates text times times; zero or fewer gives an empty string.
std::string repeated(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Top-level sections start at column 0, and their entries are indented one space. The indented
// "[ColumnsX]" and "[Columns]" lines open child sections of the first Object. Their entries are
// indented two spaces, inside "{" and "}" lines.
TEST(LayoutText, SectionsNestByIndentation) {
    const std::string text =
        "[Description]\n Text=Report\n TextQuote.Start=168\n"
        "[Object]\n ObjectID=6\n  {\n [ColumnsX]\n  bStripes=FALSE\n [Columns]\n"
        "  ,Width=20000,Align=2,Text=" + Q + "Fstr$(Importo,\"--&.##\",1)" + Q + "\n"
        "  Frame0=,Show=TRUE,Width=0,SpaceOut=0\n  LCondition=TipoRiga='DETTAGLI'\n  }\n"
        " bTransparent=TRUE\n"
        "[Object]\n ObjectID=1\n";
    // Only three top-level sections, because the nested blocks count as children of the first
    // Object.
    const ProjectText p = ProjectText::parse(text);
    ASSERT_EQ(p.sections.size(), 3u);
    EXPECT_EQ(p.sections[0].value("Text"), "Report");
    const Section &list = p.sections[1];
    EXPECT_EQ(list.value("ObjectID"), "6");
    EXPECT_EQ(list.value("bTransparent"), "TRUE");   // back at the object's depth after the nested blocks
    ASSERT_EQ(list.children.size(), 2u);
    EXPECT_EQ(list.children[0].name, "ColumnsX");
    EXPECT_EQ(list.children[0].value("bStripes"), "FALSE");
    const Section &columns = list.children[1];
    // The three entries are the comma-led attribute line, the Frame0 line and the LCondition line.
    // A line that starts with "," has an empty key.
    ASSERT_EQ(columns.entries.size(), 3u);
    EXPECT_EQ(columns.entries[0].first, "");
    EXPECT_EQ(columns.value("LCondition"), "TipoRiga='DETTAGLI'");
    // all() collects every top-level section with that name.
    EXPECT_EQ(p.all("Object").size(), 2u);
}

// splitAttributes drops the leading comma and splits only at commas outside (), {} and the quote
// character. In the Font case a blank after the comma does not end up in the key. Values keep
// their quotes; unquote strips them separately. An empty list gives no entries.
TEST(LayoutText, AttributesSplitOutsideBracketsAndQuotes) {
    const struct {
        std::string list;
        std::vector<Entry> expected;
    } cases[] = {
        {",Width=269000,Separator=TRUE", {{"Width", "269000"}, {"Separator", "TRUE"}}},
        {",Space=(1000,500,1000,500),bRTF=FALSE", {{"Space", "(1000,500,1000,500)"}, {"bRTF", "FALSE"}}},
        {",Expression=TRUE, Font={(0,0,0),8,-11,0,0,0,700,0,0,0,0,3,2,1,34,Arial},Text=" + Q + "\" \"" + Q,
         {{"Expression", "TRUE"}, {"Font", "{(0,0,0),8,-11,0,0,0,700,0,0,0,0,3,2,1,34,Arial}"}, {"Text", Q + "\" \"" + Q}}},
        {",OptimSpaces=TRUE,Text=" + Q + "Cap+\", \"+Citta" + Q, {{"OptimSpaces", "TRUE"}, {"Text", Q + "Cap+\", \"+Citta" + Q}}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(splitAttributes(c.list), c.expected);
    }
    // The quote pair is removed, and text without quotes comes back unchanged.
    EXPECT_EQ(unquote(Q + "Titolo" + Q), "Titolo");
    EXPECT_EQ(unquote("Titolo"), "Titolo");
}

// The bold case expects colour from the first triple, point size from the next number, bold from
// weight 700, and italic and underline from the non-zero 255 and 1 that follow; strikeOut comes
// from the 0 after them. The family is the last field.
TEST(LayoutText, FontLines) {
    const auto bold = parseFont("{(255,128,0),12,-16,0,0,0,700,255,1,0,0,0,0,0,0,Courier New}");
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->family.toStdString(), "Courier New");
    EXPECT_EQ(bold->pointSize, 12);
    EXPECT_EQ(bold->color, QColor(255, 128, 0));
    EXPECT_TRUE(bold->bold);
    EXPECT_TRUE(bold->italic);
    EXPECT_TRUE(bold->underline);
    EXPECT_FALSE(bold->strikeOut);
    // Weight 400 is not bold.
    const auto plain = parseFont("{(0,0,0),8,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->bold);
    // Text that is not a brace list gives no font.
    EXPECT_FALSE(parseFont("default"));
}

// Page size in xSize/ySize. Each sum line reads name;F;expression, and a trailing ";P" makes the
// sum per page; the third sum has an empty expression. ObjectID 6 becomes a list and 1 a text
// object, while the unknown 99 is dropped. [Columns] and [Columns1] become detail rows 0 and 1.
// Align=2 is right and Align=1 is centre. The text object has no Font line, so it falls back to
// DefFont's 12 points.
const std::string kList =
    "[Layout]\n xSize=210000\n ySize=296300\n DefFont={(0,0,0),12,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}\n"
    "[SumVariables]\n Sum1=@Sum01;F;Importo\n Sum2=@Sum02;F;Importo;P\n Sum3=@Sum03;F;\n"
    "[Layer]\n Name=Base\n Condition=\n LayerID=0\n"
    "[Layer]\n Name=First Page\n Condition=Page() = 1\n LayerID=1\n"
    "[Object]\n ObjectID=6\n ObjectName=Elenco\n Rect=(11600,27400,193600,269400)\n LayerID=0\n"
    " Font={(0,0,0),9,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}\n"
    " [Columns]\n  ,Width=30000,Text=" + Q + "Nome" + Q + "\n  ,Width=20000,Align=2,Text=" + Q + "Importo" + Q + "\n"
    "  LCondition=" + Q + "TipoRiga='DETTAGLI'" + Q + "\n"
    " [Columns1]\n  ,Width=50000,Text=" + Q + "\"Totale\"" + Q + "\n"
    " [HeaderColumns]\n  ,Width=30000,Text=" + Q + "\"Nome\"" + Q + "\n"
    " [FooterColumns]\n  ,Width=30000,Text=" + Q + "@Sum01" + Q + "\n"
    "[Object]\n ObjectID=1\n ObjectName=Testo\n Rect=(12200,7900,194400,13400)\n LayerID=1\n"
    " [Lines]\n  ,OptimSpaces=TRUE,Text=" + Q + "Titolo" + Q + "\n  ,Align=1,IgnoreEmpty=1,Text=" + Q + "Note" + Q + "\n"
    "[Object]\n ObjectID=99\n Rect=(0,0,1,1)\n";

TEST(LayoutModel, ObjectsLayersAndSums) {
    const Layout l = Layout::fromText(kList, "PROVA.lst");
    EXPECT_EQ(l.pageHeight, 296300);
    EXPECT_EQ(l.defaultFont.pointSize, 12);
    ASSERT_EQ(l.layers.size(), 2u);
    // Each layer keeps its condition as parsed expression source.
    EXPECT_EQ(l.layers[1].condition.source(), "Page() = 1");
    ASSERT_EQ(l.sums.size(), 3u);
    EXPECT_EQ(l.sums[0].name, "@Sum01");
    EXPECT_EQ(l.sums[0].expression.source(), "Importo");
    EXPECT_FALSE(l.sums[0].perPage);
    EXPECT_TRUE(l.sums[1].perPage);
    // A sum with nothing after its second ";" has an empty expression rather than an error.
    EXPECT_TRUE(l.sums[2].expression.isEmpty());
    ASSERT_EQ(l.objects.size(), 2u);   // the unknown object kind is left out
    const LayoutObject &list = l.objects[0];
    EXPECT_EQ(list.kind, ObjectKind::List);
    EXPECT_EQ(list.rect.right, 193600);
    EXPECT_EQ(list.font.pointSize, 9);
    // Two detail rows, one from [Columns] and one from [Columns1], each with its own LCondition.
    ASSERT_EQ(list.detail.size(), 2u);
    ASSERT_EQ(list.detail[0].cells.size(), 2u);
    EXPECT_EQ(list.detail[0].cells[1].align, Align::Right);
    EXPECT_EQ(list.detail[0].condition.source(), "TipoRiga='DETTAGLI'");
    // Header and footer rows come from [HeaderColumns] and [FooterColumns].
    EXPECT_EQ(list.header.size(), 1u);
    EXPECT_EQ(list.footer.size(), 1u);
    const LayoutObject &text = l.objects[1];
    EXPECT_EQ(text.kind, ObjectKind::Text);
    EXPECT_EQ(text.font.pointSize, 12);   // no font line: the layout's default
    ASSERT_EQ(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[1].align, Align::Center);
    EXPECT_TRUE(text.lines[1].ignoreEmpty);
}

TEST(LayoutModel, ErrorsNameTheFileAndThePlace) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"qualcosa\n", "PROVA.lst: Riga 1: valore fuori da ogni sezione"},
        {"[Layout\n", "PROVA.lst: Riga 1: manca \"]\" nel nome della sezione"},
        {"[Layout]\n xSize\n", "PROVA.lst: Riga 2: manca \"=\" in \"xSize\""},
        {"[Description]\n Text=x\n", "PROVA.lst: non è un report (mancano le sezioni [Layout] e [Object])"},
        {"[Layout]\n xSize=5\n", "PROVA.lst: dimensioni della pagina non valide"},
        {"[Object]\n ObjectID=1\n ObjectName=Testo\n Rect=(1,2)\n", "PROVA.lst [Object] Testo: Rect non valido"},
        {"[Object]\n ObjectID=6\n ObjectName=Elenco\n Rect=(1,2,3,4)\n", "PROVA.lst [Object] Elenco: la tabella non ha righe di dettaglio [Columns]"},
        {"[Object]\n ObjectID=1\n ObjectName=Testo\n Rect=(1,2,3,4)\n [Lines]\n  ,Text=" + Q + "\"aperto" + Q + "\n",
         "PROVA.lst [Object] Testo, riga 6: Espressione \"\"aperto\": testo tra virgolette non chiuso alla posizione 8"},
        // Nesting that would exhaust the stack, and a number no double holds: refused with the line.
        {"[Object]\n ObjectID=1\n ObjectName=Testo\n Rect=(1,2,3,4)\n Condition=" + std::string(10000, '(') + "1" +
             std::string(10000, ')') + "\n",
         "PROVA.lst [Object] Testo, riga 5: Espressione \"" + std::string(80, '(') +
             "...\": annidamento oltre 200 livelli alla posizione 201"},
        {"[Layout]\n xSize=100000\n ySize=100000\n[Layer]\n Name=Base\n\n Condition=" + repeated("not ", 5000) + "True\n",
         "PROVA.lst [Layer] Base, riga 7: Espressione \"" + repeated("not ", 20) +
             "...\": annidamento oltre 200 livelli alla posizione 800"},
        {"[Layout]\n xSize=100000\n ySize=100000\n[SumVariables]\n @Sum01=@Sum01;1;" + repeated("1+", 300) + "1\n",
         "PROVA.lst [SumVariables] @Sum01, riga 5: Espressione \"" + repeated("1+", 40) +
             "...\": annidamento oltre 200 livelli alla posizione 402"},
        {"[Object]\n ObjectID=6\n ObjectName=Elenco\n Rect=(1,2,3,4)\n [Columns1]\n  ,Text=" + Q +
             std::string(400, '9') + Q + "\n",
         "PROVA.lst [Object] Elenco [Columns1], riga 6: Espressione \"" + std::string(80, '9') +
             "...\": numero fuori dai limiti alla posizione 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The name passed to fromText prefixes every message.
        EXPECT_EQ(bpx::test::messageOf([&] { Layout::fromText(c.text, "PROVA.lst"); }), c.message);
    }
}

TEST(LayoutModel, FilesInWindows1252ReadLikeUtf8) {
    bpx::test::TempDir dir;
    // The text contains a non-ASCII character, so its Windows-1252 bytes differ from its UTF-8
    // bytes.
    const std::string utf8 = "[Object]\n ObjectID=1\n ObjectName=Testo\n Rect=(1000,1000,90000,9000)\n [Lines]\n"
                             "  ,Text=" + Q + "\"Pagina n\xC2\xB0 \"+str$(Page(),2,0)" + Q + "\n";
    for (const bool ansi : {false, true}) {
        const std::string path = dir.file(ansi ? "ansi.lst" : "utf8.lst");
        // One file in UTF-8 as is, and one converted to Windows-1252.
        std::ofstream(path, std::ios::binary) << (ansi ? bpx::utf8ToCp1252(utf8) : utf8);
        // Started at the opposite of the expected answer, so the check below proves readLayoutText
        // actually set it.
        bool wasAnsi = !ansi;
        // Both files read back as the same UTF-8 text.
        EXPECT_EQ(readLayoutText(path, &wasAnsi), utf8);
        EXPECT_EQ(wasAnsi, ansi);
        const Layout l = Layout::load(path);
        ASSERT_EQ(l.objects.size(), 1u);
        EXPECT_EQ(l.objects[0].lines[0].text.source(), "\"Pagina n\xC2\xB0 \"+str$(Page(),2,0)");
    }
    // A missing file is reported with its path.
    EXPECT_EQ(bpx::test::messageOf([&] { Layout::load(dir.file("manca.lst")); }),
              "Impossibile leggere il file " + dir.file("manca.lst"));
}

// A layout is read only from a regular file of a sane size: a link to a device, a pipe nobody writes
// and a folder are refused at once, a huge file before it is read.
TEST(LayoutModel, OnlyRegularFilesOfASaneSizeAreRead) {
    // A symlink to /dev/zero would read forever and a FIFO with no writer would block, so both
    // must be refused before any read.
    bpx::test::TempDir dir;
    const std::string zero = dir.file("ZERO.lst"), fifo = dir.file("FIFO.lst"), folder = dir.file("CARTELLA.lst"),
                      huge = dir.file("ENORME.lst"), limit = dir.file("LIMITE.lst");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    // The temporary ofstream creates the empty file, the comma operator then passes the path, and
    // resize_file makes it one byte over the limit.
    std::filesystem::resize_file((std::ofstream(huge), huge), kMaxLayoutBytes + 1);
    {
        std::ofstream out(limit, std::ios::binary);
        // The header is 9 + 14 + 14 bytes plus ";" = 38. The x's add kMaxLayoutBytes - 39 and "\n"
        // adds 1, so the file is exactly kMaxLayoutBytes. The long ";" line must also be accepted
        // by the parser, or the final load fails.
        out << "[Layout]\n xSize=100000\n ySize=100000\n;";
        out << std::string(static_cast<size_t>(kMaxLayoutBytes) - 39, 'x') << "\n";
    }
    // Confirms the arithmetic above, so the last load tests the limit itself.
    ASSERT_EQ(std::filesystem::file_size(limit), static_cast<std::uintmax_t>(kMaxLayoutBytes));
    const std::string notRegular = " non è un file normale: un report si legge solo da un file normale";
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {zero, "Il file " + zero + notRegular},
        {fifo, "Il file " + fifo + notRegular},
        {folder, "Il file " + folder + notRegular},
        {huge, "Il file " + huge + " è troppo grande per un report (più di 10 MB)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(bpx::test::messageOf([&] { Layout::load(c.path); }), c.message);
    }
    // A link to a regular file reads as the file; a file of exactly the limit is still a layout.
    ASSERT_EQ(::symlink(limit.c_str(), dir.file("COLLEGATO.lst").c_str()), 0);
    // pageWidth comes from xSize=100000 in the file behind the link.
    EXPECT_EQ(Layout::load(dir.file("COLLEGATO.lst")).pageWidth, 100000);
}

} // namespace
