// CercaUtltimaOperE as the host calls it: `bpx call` in its own process, the frame reading the user's
// working folder, the next registration number of the day in the buffer.
#include "PostingFixture.h"

namespace bpx::test {
namespace {

class CercaUltimaOperTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        inst.Utente(demo::kUtenteDemo, "demo", "", demo::kDitta);
        const std::string utente = std::to_string(demo::kUtenteDemo);
        inst.Parametro(utente, demo::kDitta, "Directory di lavoro", lavoroDir, 1);
        inst.Parametro(utente, demo::kDitta, "Directory file temporanei", lavoroDir + "Temp/", 2);
        inst.Parametro(utente, demo::kDitta, "Directory bin", inst.programDir(), 3);
    }

    // stdout of the call, and its exit status.
    std::pair<int, std::string> Chiama(const std::string &data) {
        std::string out, err;
        const int uscita = runCommand(buildDir() + "/bpx call --home '" + inst.programDir() + "' CercaUtltimaOperE " +
                                          std::to_string(demo::kUtenteDemo) + " '" + data + "' buf:",
                                      &out, &err);
        return {uscita, out + err};
    }
};

TEST_F(CercaUltimaOperTest, ProssimoNumeroDelGiorno) {
    for (int n = 1; n <= 10; ++n) Registrazione(Giorno(2, 4), n, n);
    for (double n : {9999.0, 10000.0, 10001.0}) Registrazione(Giorno(3, 4), n, 100 + n);
    struct Caso {
        const char *data, *risultato, *buffer;
    };
    const Caso casi[] = {
        {"01/04/2024", "result=1", "buffer=1"},          // a day without entries
        {"02/04/2024", "result=2", "buffer=11"},
        {"03/04/2024", "result=5", "buffer=10002"},      // past the old search key of 9999
        {"2/4/2024", "result=2", "buffer=11"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.data);
        const auto [uscita, out] = Chiama(c.data);
        EXPECT_EQ(uscita, 0) << out;
        EXPECT_NE(out.find(std::string(c.risultato) + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string(c.buffer) + "\n"), std::string::npos) << out;
    }
}

TEST_F(CercaUltimaOperTest, DataNonValida) {
    const auto [uscita, out] = Chiama("31/02/2024");
    EXPECT_NE(uscita, 0);
    EXPECT_NE(out.find("\"31/02/2024\" non è una data valida"), std::string::npos) << out;
}

} // namespace
} // namespace bpx::test
