// bpx demo and bpx post as a user runs them: the demo year's sales invoices analysed and posted with a
// balanced journal, a second run posting nothing new, the purchases of a range, and bad command lines.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bpx::test::Esito;
using bpx::test::TempDir;
using bpx::test::buildDir;
using bpx::test::esegui;
using bpx::test::q;

std::string programma() { return q(buildDir() + "/bpx"); }

bool contiene(const std::string &testo, const std::string &parte) { return testo.find(parte) != std::string::npos; }

TEST(HostPost, DemoPostsTheYearOnceWithBalancedEntries) {
    TempDir dir;
    const std::string home = dir.path() + "/inst";
    const Esito primo = esegui(programma() + " demo " + q(home));
    ASSERT_EQ(primo.stato, 0) << primo.out << primo.err;
    EXPECT_TRUE(contiene(primo.out, "Contabilizzazione fatture della linea FT1 dal 01/01/2024 al 31/12/2024")) << primo.out;
    EXPECT_TRUE(contiene(primo.out, "irregolarità in conto associato al cliente")) << primo.out;
    EXPECT_TRUE(contiene(primo.out, "Fatture contabilizzate: 17\n")) << primo.out;
    EXPECT_TRUE(contiene(primo.out, "Tutte le registrazioni scritte quadrano (23 controllate)")) << primo.out;
    EXPECT_TRUE(contiene(primo.err, "[confirm] Confermare contabilizzazione fatture? -> Yes")) << primo.err;

    const Esito secondo = esegui(programma() + " demo " + q(home));
    ASSERT_EQ(secondo.stato, 0) << secondo.out << secondo.err;
    EXPECT_TRUE(contiene(secondo.out, "Fatture contabilizzate: 0\n")) << secondo.out;
    EXPECT_TRUE(contiene(secondo.out, "Registrazioni scritte: 0, righe: 0")) << secondo.out;

    const Esito acquisti = esegui(programma() + " post --home " + q(home) +
                                  " --series FTCAR --from 01/01/2024 --to 30/06/2024 --purchases --mode 1");
    ASSERT_EQ(acquisti.stato, 0) << acquisti.out << acquisti.err;
    EXPECT_TRUE(contiene(acquisti.out, "Contabilizzazione fatture di carico della linea FTCAR")) << acquisti.out;
    EXPECT_TRUE(contiene(acquisti.out, "Tutte le registrazioni scritte quadrano")) << acquisti.out;
    EXPECT_FALSE(contiene(acquisti.out, "Fatture contabilizzate: 0\n")) << acquisti.out;
}

TEST(HostPost, BadCommandLinesAreRefused) {
    TempDir dir;
    for (const std::string argomenti : {"post", "post --series FT1 --from 01/01/2024", "post --series FT1 --from 1/13/2024 --to 31/12/2024",
                                        "post --series FT1 --from 01/01/2024 --to 31/12/2024 --mode 3",
                                        "post --series FT1 --from 01/01/2024 --to 31/12/2024 --altro"}) {
        SCOPED_TRACE(argomenti);
        const Esito e = esegui(programma() + " " + argomenti + " --home " + q(dir.path()));
        EXPECT_EQ(e.stato, 2);
        EXPECT_TRUE(contiene(e.err, "Uso: bpx post --series S")) << e.err;
    }
    const Esito senza = esegui(programma() + " post --home " + q(dir.path() + "/nessuna") +
                               " --series FT1 --from 01/01/2024 --to 31/12/2024");
    EXPECT_EQ(senza.stato, 1);
    EXPECT_TRUE(contiene(senza.err, "Installazione non trovata")) << senza.err;
}

} // namespace
