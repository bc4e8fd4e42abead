// The report project files of the answer against expected files (landscape and portrait, with totals,
// the record view, the standard layout), the width rules, and the files rendered by the report engine.
#include "common/Clock.h"
#include "common/Cp1252.h"
#include "common/Date.h"
#include "platform/report/Layout.h"
#include "platform/report/ReportJob.h"
#include "query/CreaFileLST.h"
#include "support/TempDir.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bpx {
namespace {

using query::ColonnaLST;
using query::DatiLST;
using tables::FieldType;

// Reads an expected project file from the fixtures folder under the source tree; the tests compare
// whole files as strings, so any byte that differs from the writer's output fails the case.
std::string Atteso(const std::string &nome) {
    return test::fileContents(test::sourceDir() + "/tests/fixtures/query/" + nome);
}

// Codice, Cliente (hidden), Note (memo), Importo grouped "%.2n" with totals, Pezzi grouped "%.0n", Data.
DatiLST Risposta() {
    DatiLST d;
    d.font.nome = "Courier New";
    d.font.dimensione = 9;
    d.font.rosso = 128;
    d.font.blu = 255;
    d.font.grassetto = true;
    d.font.sottolineato = true;
    // Cliente is the only column whose fourth value is false, and Importo the only one whose sixth
    // is true; the fifth value picks the grouping, 1 giving two decimals and 2 none, as the cell
    // expressions in EspressioniDelleCelle show.
    d.colonne = {{"Codice", FieldType::Integer, 2, true, 0, false},
                 {"Cliente", FieldType::String, 20, false, 0, false},
                 {"Note", FieldType::Memo, 15, true, 0, false},
                 {"Importo", FieldType::Float, 10, true, 1, true},
                 {"Pezzi", FieldType::SmallInt, 6, true, 2, false},
                 {"Data", FieldType::Date, 10, true, 0, false}};
    return d;
}

TEST(CreaFileLST, FileAttesi) {
    test::TempDir dir;
    // Each copy of Risposta differs only in orientation, extended memos and page numbering, so
    // each expected file pins down one combination of these three switches.
    const auto risposta = [](bool orizzontale, bool memo, bool numeri) {
        DatiLST d = Risposta();
        d.orizzontale = orizzontale;
        d.memoEstesi = memo;
        d.numeraPagine = numeri;
        return d;
    };
    // The record view keeps the default font and orientation of DatiLST and has just two string
    // columns, the field name 27 wide and its value 60 wide.
    DatiLST scheda;
    scheda.scheda = true;
    scheda.colonne = {{"NomeCampo", FieldType::String, 27, true, 0, false}, {"Dato", FieldType::String, 60, true, 0, false}};
    const struct {
        const char *file;
        DatiLST dati;
    } casi[] = {{"avanzato-orizzontale.lst", risposta(true, true, true)},
                {"avanzato-verticale.lst", risposta(false, false, false)},
                {"avanzato-scheda.lst", scheda}};
    // Each case is written under the Report subfolder and compared whole against the fixture of
    // the same name.
    for (const auto &c : casi) {
        const std::string percorso = dir.file(std::string("Report/") + c.file);
        query::CreaFileLSTAvanzato(percorso, c.dati);
        EXPECT_EQ(test::fileContents(percorso), Atteso(c.file)) << c.file;
    }
    // The standard layout takes only a font; here just the name is set and every other font field
    // keeps its default.
    query::FontStampa courier;
    courier.nome = "Courier New";
    query::CreaFileLSTStandard(dir.file("QMTTemp.lst"), courier);
    EXPECT_EQ(test::fileContents(dir.file("QMTTemp.lst")), Atteso("standard.lst"));
}

TEST(CreaFileLST, LarghezzeEColonneCheNonEntrano) {
    test::TempDir dir;
    DatiLST d;
    d.orizzontale = true;
    // 2 -> 20000, 10 -> 20000, 15 -> 30000; then 100 columns of 60000: 70000 + 60000 * 3 = 250000 fits,
    // the fourth would make 310000 > 257800.
    d.colonne = {{"A", FieldType::String, 2}, {"B", FieldType::String, 10}, {"C", FieldType::String, 15}};
    // Six columns 30 wide are offered, but only the first three fit, so each row of the list ends
    // up with six cells and X3 to X5 are left out.
    for (int i = 0; i < 6; ++i) d.colonne.push_back({"X" + std::to_string(i), FieldType::String, 30});
    query::CreaFileLSTAvanzato(dir.file("r.lst"), d);
    // The project is read back through the report engine's own loader, and the loop keeps the last
    // List object it finds.
    const report::Layout l = report::Layout::load(dir.file("r.lst"));
    const report::LayoutObject *elenco = nullptr;
    for (const auto &o : l.objects)
        if (o.kind == report::ObjectKind::List) elenco = &o;
    ASSERT_NE(elenco, nullptr);
    std::vector<int> larghezze;
    // The widths of the first detail line are in the same units as the arithmetic in the comment
    // above.
    for (const auto &c : elenco->detail[0].cells) larghezze.push_back(c.width);
    EXPECT_EQ(larghezze, (std::vector<int>{20000, 20000, 30000, 60000, 60000, 60000}));
    EXPECT_EQ(elenco->header[0].cells.size(), 6u);
    EXPECT_EQ(elenco->detail[1].cells.size(), 6u);
    // no column marked for totals: every totals cell is the blank text
    const std::string testo = cp1252ToUtf8(test::fileContents(dir.file("r.lst")));
    EXPECT_NE(testo.find("Text=\xC2\xA8\" \"\xC2\xA8"), std::string::npos);
    EXPECT_EQ(testo.find("Totale."), std::string::npos);
}

TEST(CreaFileLST, EspressioniDelleCelle) {
    // Float with grouping 1 gets a Fstr$ mask with two decimals; Currency with grouping 2 and
    // totals gets the Totale. prefix and a mask without decimals; Integer with grouping 0 is the
    // bare total field; a String ignores its grouping.
    const struct {
        ColonnaLST colonna;
        bool totale;
        const char *atteso;
    } casi[] = {
        {{"Importo", FieldType::Float, 10, true, 1}, false, "Fstr$(Importo,\"---,---,---,--&.##\",1)"},
        {{"Importo", FieldType::Currency, 10, true, 2}, true, "Fstr$(Totale.Importo,\"---,---,---,---\",1)"},
        {{"Pezzi", FieldType::Integer, 10, true, 0}, true, "Totale.Pezzi"},
        {{"Nome", FieldType::String, 10, true, 1}, false, "Nome"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(query::FormattazioneCampoReportLSTAvanzato(c.colonna, c.totale), c.atteso) << c.atteso;
}

// The engine reads what the writers write and prints it: header, detail and totals lines, title, notes
// and page number (Str$ pads the number to two places).
TEST(CreaFileLST, IlMotoreStampaIFileScritti) {
    test::TempDir dir;
    // Points the engine's PDF output at the temporary folder, where the file is later read back as
    // QMTTemp.pdf.
    setenv("BPX_REPORT_PDF", dir.path().c_str(), 1);
    const std::string progetto = dir.file("QMTTemp.lst");
    DatiLST d = Risposta();
    d.orizzontale = true;
    query::CreaFileLSTAvanzato(progetto, d);
    // A clock fixed on one day keeps any date the engine prints the same on every run.
    const Clock orologio = Clock::fixedOn(Date::fromYmd(2004, 3, 1));
    report::ReportJob job(orologio);
    // Variables are defined before printing starts; NumeraPagine set to "Si" is what makes the
    // page number appear in the text checked at the end.
    job.defineVariableStart();
    job.defineVariable("NumeraPagine", "Si");
    job.defineVariable("Titolo", "Ditta: PROVA Tabella: VENDITE");
    job.defineVariable("Note", "Note di prova");
    // Defines every field for one line; TipoRiga tells the layout whether the line is a detail or
    // a totals line, and the amounts use a comma as decimal mark.
    const auto campi = [&](const char *tipo, const char *importo, const char *totale) {
        job.defineFieldStart();
        job.defineField("Codice", "7", report::FieldType::Numeric);
        job.defineField("Cliente", "ROSSI");
        job.defineField("Note", "una nota");
        job.defineField("Importo", importo, report::FieldType::Numeric);
        job.defineField("Pezzi", "1234", report::FieldType::Numeric);
        job.defineField("Data", "01/02/2003", report::FieldType::Date);
        job.defineField("TipoRiga", tipo);
        job.defineField("Totale.Importo", totale, report::FieldType::Numeric);
    };
    ASSERT_EQ(job.printWithBoxStart(report::ProjectType::List, progetto, report::Destination::Preview,
                                    report::BoxType::WithCancel, nullptr, "Stampa in corso..."),
              report::kOk)
        << job.lastError();
    job.print();
    // One detail line, then a totals line whose Importo is 0 but whose Totale.Importo carries
    // 1500,5.
    campi("DETTAGLI", "1500,5", "1500,5");
    ASSERT_EQ(job.printFields(), report::kOk);
    campi("TOTALI", "0", "1500,5");
    ASSERT_EQ(job.printFields(), report::kOk);
    job.printFieldsEnd();
    job.printEnd();
    // Rendering the preview writes the PDF; the variable is removed afterwards so later tests do
    // not write PDFs into a deleted folder.
    ASSERT_EQ(job.previewDisplay(progetto, "", nullptr), report::kOk) << job.lastError();
    unsetenv("BPX_REPORT_PDF");
    std::string testo;
    // pdftotext with -layout keeps the columns in place and writes to standard output because of
    // the trailing "-".
    ASSERT_EQ(test::runCommand("pdftotext -layout " + test::q(dir.file("QMTTemp.pdf")) + " -", &testo), 0);
    // "1.500,50" and "1.234" come from the two-decimal and no-decimal groupings of Importo and
    // Pezzi.
    for (const char *atteso : {"Ditta: PROVA Tabella: VENDITE", "Note di prova", "Codice", "Importo", "1.500,50", "1.234",
                               "Pagina n°   1"})
        EXPECT_NE(testo.find(atteso), std::string::npos) << atteso << "\n" << testo.substr(0, 1500);
}

} // namespace
} // namespace bpx
