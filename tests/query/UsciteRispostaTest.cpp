// The answer of a query on the demo installation exported, printed and charted as a user does it:
// through `bpx call` on a lookup window's Query button, driven by automation scripts, headless (the
// PDFs and the PNG written where BPX_REPORT_PDF says).
#include "lookups/LookupsFixture.h"
#include "platform/formats/FileTabella.h"
#include "common/Paths.h"
#include "support/TempDir.h"

#include <fstream>

namespace bpx {
namespace {

class UsciteRispostaTest : public test::LookupsFixture {
protected:
    // Builds an automation script that opens the Query window from the sottoconti lookup and runs
    // the query. It then plays the given steps, switches back to the structure view and closes
    // both windows so the process exits. The script is written to a file and run through bpx call,
    // with a 10-second UI timeout and BPX_REPORT_PDF pointing at the output folder.
    test::Esito chiama(const std::string &passi) {
        const std::string copione = "window Ricerche sottoconti\n"
                                    "click ButtonQuery\n"
                                    "window Query - Ditta\n"
                                    "click ButtonEsegui\n" +
                                    passi +
                                    "window Query - Ditta\n"
                                    "click S&trutt.\n"
                                    "click ButtonChiudi\n"
                                    "window Ricerche sottoconti\n"
                                    "click ButtonChiudi\n";
        // Each call gets its own numbered script file (copione1.txt, copione2.txt, …), so a loop
        // never overwrites a script that an earlier run is still reading.
        const std::string percorso = m_dir.file("copione" + std::to_string(++m_copioni) + ".txt");
        std::ofstream(percorso) << copione;
        return test::esegui("BPX_UI_TIMEOUT=10 BPX_REPORT_PDF=" + test::q(uscita()) + " " + test::buildDir() +
                            "/bpx call --home " + test::q(percorsi.home) + " RicercaPContiE 1 buf: --ui " +
                            test::q(percorso));
    }
    std::string uscita() const { return m_dir.file("uscita"); }
    // True when riga begins a line of testo. Prefixing a "\n" to both lets the first line match
    // too: for testo "[message] X\n", riga "[message] X" is found at position 0.
    static bool ha(const std::string &testo, const std::string &riga) {
        return ("\n" + testo).find("\n" + riga) != std::string::npos;
    }

    test::TempDir m_dir;
    int m_copioni = 0;
};

// All four formats are exported into the same folder. Each one must end with its own completion
// message, answered OK, and leave its own file there.
TEST_F(UsciteRispostaTest, EsportaNeiQuattroFormati) {
    makeDirectories(uscita());   // the text export writes into a folder that exists; the tables make theirs
    const struct {
        const char *formato, *file, *messaggio;
    } casi[] = {{"Formato testo", "PCONTI.TXT", "EXPORT SU FILE TERMINATO !!!"},
                {"Tabella Paradox", "EXPORT.DB", "EXPORT SU TABELLA IN FORMATO PARADOX TERMINATO !!!"},
                {"Tabella DBF", "EXPORT.DBF", "EXPORT SU TABELLA IN FORMATO DBF TERMINATO !!!"},
                {"Excel", "EXPORT.XLSX", "EXPORT SU FILE EXCEL TERMINATO !!!"}};
    for (const auto &c : casi) {
        const test::Esito e = chiama(std::string("click ButtonEsporta\n"
                                                 "window Esporta - Ditta\n"
                                                 "choose RadioGroupFormato ") + c.formato + "\n"
                                     "type EditPercorso " + uscita() + "\n"
                                     "click OKBtn\n"
                                     "answer OK " + c.messaggio + "\n");
        EXPECT_EQ(e.stato, 0) << c.formato << e.out << e.err;
        EXPECT_TRUE(ha(e.err, std::string("[message] ") + c.messaggio)) << e.err;
        EXPECT_TRUE(fileExists(m_dir.file(std::string("uscita/") + c.file))) << c.file;
    }
    // every account of the answer in the Paradox copy, every column
    const formats::TabellaLetta t = formats::LeggiParadox(m_dir.file("uscita/EXPORT.DB"));
    // The Paradox copy keeps all 14 columns of the answer and more than 10 rows.
    EXPECT_EQ(t.definizione.fields.size(), 14u);
    EXPECT_GT(t.righe.size(), 10u);
    const std::string testo = test::fileContents(m_dir.file("uscita/PCONTI.TXT"));
    // The text export starts with the column headings, separated by semicolons.
    EXPECT_EQ(testo.substr(0, 7), "Codice;") << testo.substr(0, 200);
}

// The advanced and the customisable print both render QMTTemp.pdf, while the quick text print
// renders TEXT.pdf. pdftotext -layout extracts the text, so the typed title and the Descrizione
// heading can be searched for.
TEST_F(UsciteRispostaTest, StampaNeiTreTipi) {
    const struct {
        const char *tipo, *pdf;
        bool opzioni;
    } casi[] = {{"Avanzato", "QMTTemp.pdf", true}, {"Semplice personalizzabile", "QMTTemp.pdf", true},
                {"Semplice/Veloce", "TEXT.pdf", true}};
    for (const auto &c : casi) {
        const test::Esito e = chiama(std::string("click ButtonStampa\n"
                                                 "window Dialog\n"
                                                 "choose RadioGroupTipo ") + c.tipo + "\n"
                                     "type EditTitolo Piano dei conti\n"
                                     "click OKBtn\n"
                                     "window Configurazione parametri di stampa\n"
                                     "click OK\n");
        EXPECT_EQ(e.stato, 0) << c.tipo << e.out << e.err;
        EXPECT_TRUE(ha(e.err, "[report] " + uscita() + "/" + c.pdf)) << c.tipo << e.err;
        std::string pdf;
        ASSERT_EQ(test::runCommand("pdftotext -layout " + test::q(uscita() + "/" + c.pdf) + " -", &pdf), 0);
        EXPECT_NE(pdf.find("Piano dei conti"), std::string::npos) << c.tipo << pdf.substr(0, 500);
        EXPECT_NE(pdf.find("Descrizione"), std::string::npos) << c.tipo;
    }
}

// The report MANCA does not exist. Answering No to the fallback question must end the print, so no
// "[report]" line may appear.
TEST_F(UsciteRispostaTest, ReportMancanteChiedeITracciatiStandard) {
    const test::Esito e = chiama("click ButtonStampa\n"
                                 "window Dialog\n"
                                 "choose RadioGroupTipo Avanzato\n"
                                 "type EditNomeReport MANCA\n"
                                 "click OKBtn\n"
                                 "answer No Report di tipo LST non trovato\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(ha(e.err, "[confirm] Report di tipo LST non trovato. Stampo con tracciati standard? -> No")) << e.err;
    EXPECT_EQ(e.err.find("[report]"), std::string::npos) << e.err;
}

// The chart is drawn as QGr01N.png. Bytes 1 to 3 of any PNG file are the letters "PNG" of its
// signature.
TEST_F(UsciteRispostaTest, GraficoInPng) {
    const test::Esito e = chiama("click ButtonGrafico\n"
                                 "window Elaborazione grafici\n"
                                 "choose ComboBoxX Descrizione\n"
                                 "choose ComboBoxY ProgrDare\n"
                                 "choose RadioGroupTipoXY Normale\n"
                                 "type EditTitolo Progressivi dare\n"
                                 "click ButtonVisualizza\n"
                                 "click ButtonChiudi\n");
    EXPECT_EQ(e.stato, 0) << e.out << e.err;
    EXPECT_TRUE(ha(e.err, "[report] " + uscita() + "/QGr01N.png (grafico QGr01N.RPT)")) << e.err;
    const std::string png = test::fileContents(uscita() + "/QGr01N.png");
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

} // namespace
} // namespace bpx
