// The report layouts an installation receives: the four files of the source tree, byte for byte, each
// one a layout the report engine reads; a layout already in place (perhaps edited) is left alone.
#include "host/demo/ReportDemo.h"

#include "platform/report/Layout.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(ReportDemo, LayoutsAreCopiedOnceAndRead) {
    bpx::test::TempDir home;
    const std::string cartella = home.file("Report/");
    std::ofstream(home.file("Report")) << "";   // a file where the folder should be: refused, not overwritten
    EXPECT_NE(bpx::test::messageOf([&] { bpx::demo::CreaReport(cartella); }), "(nessun errore)");
    std::remove(home.file("Report").c_str());

    const std::vector<std::string> attesi = {"FORNENA.lst", "LETTRAP.lst", "STRITAC.lst", "STRITAC1.lst"};
    EXPECT_EQ(bpx::demo::CreaReport(cartella), attesi);
    for (const std::string &nome : attesi) {
        SCOPED_TRACE(nome);
        const std::string copia = cartella + nome;
        EXPECT_EQ(bpx::test::fileContents(copia), bpx::test::fileContents(bpx::test::sourceDir() + "/src/host/demo/Report/" + nome));
        EXPECT_FALSE(bpx::report::Layout::load(copia).objects.empty());
    }
    std::ofstream(cartella + "LETTRAP.lst") << "[Layout]\n xSize=210000\n";
    EXPECT_EQ(bpx::demo::CreaReport(cartella), std::vector<std::string>{});
    EXPECT_EQ(bpx::test::fileContents(cartella + "LETTRAP.lst"), "[Layout]\n xSize=210000\n");
}

} // namespace
