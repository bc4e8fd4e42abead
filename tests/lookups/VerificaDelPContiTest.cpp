// Deletion checks of customers' and suppliers' accounts: an account without journal lines may be deleted
// with the person (Yes deletes it, No keeps it), an account with lines keeps the person, and a person
// without an account (or with an account missing from the chart) may always go.
#include "LookupsFixture.h"

#include <cstdio>

namespace bpx {
namespace {

// Fixture for these checks: SetUp runs the base LookupsFixture setup first and only then
// apriContesto, so every test starts with its context already open.
class VerificaDelPContiTest : public test::LookupsFixture {
protected:
    void SetUp() override {
        LookupsFixture::SetUp();
        apriContesto();
    }
};

// One case of the table-driven test below. When cliente is true the case uses the CLIENTI table
// and VerificaDelPContiCli; when false, the FORNITO table and VerificaDelPContiFor. contoEliminato
// says whether the account must be gone once the scripted answer has been given.
struct CasoSenzaMovimenti {
    bool cliente;
    const char *risposta;
    bool contoEliminato;
    const char *riga;   // transcript line of the question
};

TEST_F(VerificaDelPContiTest, ContoSenzaMovimentiSiEliminaSoloConSi) {
    const CasoSenzaMovimenti casi[] = {
        {true, "Yes", true,
         "[confirm] Attenzione: Il cliente è associato ad un conto senza movimenti. Elimino tale conto? -> Yes"},
        {true, "No", false,
         "[confirm] Attenzione: Il cliente è associato ad un conto senza movimenti. Elimino tale conto? -> No"},
        {false, "Yes", true,
         "[info] Attenzione: Il fornitore è associato ad un conto senza movimenti. Elimino tale conto? -> Yes"},
        {false, "No", false,
         "[info] Attenzione: Il fornitore è associato ad un conto senza movimenti. Elimino tale conto? -> No"},
    };
    // The counter makes each case's person code and account unique. For example, the third case
    // uses code "TV3" and account "01005" + "90000" + "3", that is "01005900003".
    int n = 0;
    for (const auto &c : casi) {
        const std::string codice = "TV" + std::to_string(++n);
        const std::string conto = "01005" + std::string("90000") + std::to_string(n);
        aggiungiSottoconto(conto, "Conto di prova", c.cliente ? "PA" : "PP");
        aggiungiPersona(c.cliente ? "CLIENTI" : "FORNITO", codice, "Persona di prova", conto);
        // Cleared for each case so that haRiga below sees only the transcript of this case's call.
        lines.clear();
        // The scripted reply to the question containing "Elimino tale conto?" is the case's
        // risposta, so each side is run once with Yes and once with No.
        copione(std::string("answer ") + c.risposta + " Elimino tale conto?\n");
        // Whatever the answer, the person may still be deleted. Only the account's existence
        // depends on the answer, and the next check compares it with contoEliminato.
        const bool puo = c.cliente ? dataModule->VerificaDelPContiCli(codice) : dataModule->VerificaDelPContiFor(codice);
        EXPECT_TRUE(puo) << codice;
        EXPECT_EQ(esisteConto(conto), !c.contoEliminato) << codice;
        EXPECT_TRUE(haRiga(c.riga)) << tutteLeRighe();
        EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
        // Stopped at the end of every case, before the next iteration installs its own script.
        ui::Automation::stop();
    }
    // failures gathers problems across all four cases and is checked once, after the loop.
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// Each account gets a journal line first, so both calls must return false, leave the account in
// the chart and record a warning line. The script only supplies an OK for that warning.
TEST_F(VerificaDelPContiTest, ContoConMovimentiTrattieneLaPersona) {
    const std::pair<bool, const char *> casi[] = {
        {true, "[warning] Attenzione: Il cliente non si può eliminare perchè associato ad un conto con movimenti"},
        {false, "[warning] Attenzione: Il fornitore non si può eliminare perchè associato ad un conto con movimenti"},
    };
    int n = 0;
    for (const auto &[cliente, riga] : casi) {
        const std::string codice = "TM" + std::to_string(++n);
        const std::string conto = "01005" + std::string("80000") + std::to_string(n);
        aggiungiSottoconto(conto, "Conto movimentato", "PA");
        // The second argument differs per case: 990001, then 990002.
        aggiungiMovimento(conto, 990000 + n);
        aggiungiPersona(cliente ? "CLIENTI" : "FORNITO", codice, "Persona movimentata", conto);
        lines.clear();
        copione("answer OK non si può eliminare\n");
        const bool puo = cliente ? dataModule->VerificaDelPContiCli(codice) : dataModule->VerificaDelPContiFor(codice);
        EXPECT_FALSE(puo);
        EXPECT_TRUE(esisteConto(conto));
        EXPECT_TRUE(haRiga(riga)) << tutteLeRighe();
        ui::Automation::stop();
    }
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// Three calls must return true without any dialog: a customer with an empty account, a supplier
// whose account is not in the chart, and the code NESSUNO, which was never added as a person. The
// checks at the end cover all three at once.
TEST_F(VerificaDelPContiTest, SenzaContoOContoAssenteSiPuoEliminareSenzaDomande) {
    aggiungiPersona("CLIENTI", "TS1", "Cliente senza conto", "");
    aggiungiPersona("FORNITO", "TS2", "Fornitore con conto inesistente", "01005777777");
    copione("");   // any box would be unanswered and recorded as a failure
    EXPECT_TRUE(dataModule->VerificaDelPContiCli("TS1"));
    EXPECT_TRUE(dataModule->VerificaDelPContiFor("TS2"));
    EXPECT_TRUE(dataModule->VerificaDelPContiCli("NESSUNO"));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
    EXPECT_TRUE(lines.empty()) << tutteLeRighe();
}

// The same check through the bpx command-line call, run as a separate process on the fixture's
// home directory. Success means exit code 0 and a "result=1" line in its output.
TEST_F(VerificaDelPContiTest, EsportazioneVerificaDelPContiE) {
    aggiungiPersona("CLIENTI", "TE1", "Cliente senza conto", "");
    aggiungiSottoconto("01005700001", "Conto libero", "PP");
    aggiungiPersona("FORNITO", "TE2", "Fornitore con conto libero", "01005700001");
    test::TempDir dir;
    const std::string copioneNo = dir.file("no.txt");
    {
        // The script file answers No to the account question. It is closed before the command
        // runs, so its buffered text is written out for the child process to read.
        FILE *f = std::fopen(copioneNo.c_str(), "w");
        std::fputs("answer No Elimino tale conto?\n", f);
        std::fclose(f);
    }
    std::string out, err;
    const std::string bpx = test::buildDir() + "/bpx call --home '" + percorsi.home + "' ";
    // TE1 has no account, so no question arises and no --ui script is passed.
    EXPECT_EQ(test::runCommand(bpx + "VerificaDelPContiE 1 TE1 C", &out, &err), 0) << out << err;
    EXPECT_NE(out.find("result=1\n"), std::string::npos) << out << err;
    // Kind "f" or anything but "C" is the supplier side.
    EXPECT_EQ(test::runCommand(bpx + "VerificaDelPContiE 1 TE2 f --ui '" + copioneNo + "'", &out, &err), 0)
        << out << err;
    EXPECT_NE(out.find("result=1\n"), std::string::npos) << out << err;
    // The question text appears on the child's error stream. Because the answer was No, the free
    // account must still exist afterwards.
    EXPECT_NE(err.find("Il fornitore è associato ad un conto senza movimenti"), std::string::npos) << err;
    EXPECT_TRUE(esisteConto("01005700001"));
}

} // namespace
} // namespace bpx
