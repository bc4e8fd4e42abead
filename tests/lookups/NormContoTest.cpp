// Account-code normalisation on the demo chart (group 01, account 01005, sub-account 01005000023
// "Cassa"), and the normalisation export through the host.
#include "lookups/NormConForm.h"

#include "LookupsFixture.h"

namespace bpx {
namespace {

// The input as typed, the code Testo() must print, and the description, which is filled only when
// the full sub-account exists.
struct CasoNorma {
    const char *ingresso;
    const char *codice;
    const char *descrizione;
};

// The fixture's default keeps the demo installation, so the demo chart of accounts is present.
class NormContoTest : public test::LookupsFixture {};

// Stars mark the segments that could not be found. "01005******" means the account was found but
// the sub-account was not, "01***" stops at the group, and "**" means the group itself is missing.
// With an empty account, as in "1..23", only the group is returned and no stars follow.
TEST_F(NormContoTest, TabellaDeiCodici) {
    const CasoNorma casi[] = {
        {"1.5.23", "01005000023", "Cassa"},
        {"01005000023", "01005000023", "Cassa"},
        {"1 5 23", "01005000023", "Cassa"},
        {"1.5", "01005******", ""},
        {"1", "01***", ""},
        {"1.5.99", "01005******", ""},
        {"1.7.23", "01***", ""},
        {"9.5.23", "**", ""},
        {"1.A.23", "01***", ""},
        // Only 13 characters are read, then the code is cut by position (2, 3, 6).
        {"01005000023XYZ", "01005000023", "Cassa"},
        {"1.5.000023999", "01005000023", "Cassa"},
        // A leading separator leaves the group empty.
        {".5.23", "**", ""},
        {" 1.5.23", "**", ""},
        // Letters are filled with underscores and are not digits.
        {"A.5.23", "**", ""},
        {"1.5.ab", "01005******", ""},
        {"01.005.", "01005******", ""},
        {"1..23", "01", ""},
    };
    // Built straight from the working directory, with no store or data module involved.
    TNormConForm norma(percorsi.lavoroDir);
    for (const auto &c : casi) {
        const ContoNormalizzato esito = norma.NormConto(c.ingresso);
        EXPECT_EQ(esito.Testo(), c.codice) << c.ingresso;
        EXPECT_EQ(esito.descrizione, c.descrizione) << c.ingresso;
    }
}

TEST_F(NormContoTest, ConIlDataModuleLeggeLavoroDirDelloStore) {
    apriContesto();
    // Here the working directory is taken from the LavoroDir parameter that apriContesto put into
    // the store.
    TNormConForm norma(*dataModule);
    EXPECT_EQ(norma.lavoroDir(), percorsi.lavoroDir);
    const ContoNormalizzato esito = norma.NormConto("1.5.23");
    EXPECT_EQ(esito.Testo(), "01005000023");
    EXPECT_EQ(esito.descrizione, "Cassa");
}

TEST_F(NormContoTest, PianoDeiContiMancanteEUnErrore) {
    test::TempDir vuota;
    // The constructor sits outside EXPECT_THROW, so only NormConto must throw when no PCONTI table
    // exists.
    TNormConForm norma(vuota.path());
    EXPECT_THROW(norma.NormConto("1.5.23"), TableError);
}

struct CasoHost {
    const char *ingresso;
    const char *risultato;
    const char *buffer;
};

TEST_F(NormContoTest, EsportazioneNormPContiE) {
    // In each case result equals the length of the buffer: 11 for "01005******", 2 for "**" and 0
    // for an empty input.
    const CasoHost casi[] = {
        {"1.5.23", "result=11", "buffer=01005000023"},
        {"1.5", "result=11", "buffer=01005******"},
        {"9", "result=2", "buffer=**"},
        {"", "result=0", "buffer="},
    };
    for (const auto &c : casi) {
        std::string out, err;
        const int esito = test::runCommand(test::buildDir() + "/bpx call --home '" + percorsi.home +
                                               "' NormPContiE 1 'buf:" + c.ingresso + "'",
                                           &out, &err);
        // The command exits with 0 even when the code is not found.
        EXPECT_EQ(esito, 0) << out << err;
        // Adding the newline makes each match cover the whole line, so "result=1" could not match
        // "result=11".
        EXPECT_NE(out.find(std::string(c.risultato) + "\n"), std::string::npos) << c.ingresso << "\n" << out << err;
        EXPECT_NE(out.find(std::string(c.buffer) + "\n"), std::string::npos) << c.ingresso << "\n" << out << err;
    }
}

} // namespace
} // namespace bpx
