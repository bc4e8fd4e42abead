// The account editor: preparing a new account for a person, creating it, updating the account on show,
// switching to another account (No keeps the old one, Yes loads an existing one or creates the new
// one), incomplete data, and the editor reached through ImpostaPContiE. The editor's day is fixed, so
// the dates it writes are checked exactly.
#include "lookups/ContoForm.h"

#include "LookupsFixture.h"
#include "common/Clock.h"
#include "common/Date.h"
#include "host/demo/DatiDemo.h"
#include "lookups/SpezzaNome.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstdio>

namespace bpx {
namespace {

// Each test opens the demo context. Helpers read and write the editor's line edits by object name,
// reach its account list, and read PCONTI directly from disk, so what the editor wrote is checked
// without going through the editor itself.
class ContoFormTest : public test::LookupsFixture {
protected:
    void SetUp() override {
        // The context is opened only after the base setup, because it relies on the paths that
        // setup prepares.
        LookupsFixture::SetUp();
        apriContesto();
    }

    static std::string testo(TContoForm &f, const char *nome) {
        auto *e = f.findChild<QLineEdit *>(nome);
        // A missing widget records a failure but returns "", so the remaining checks of the test
        // still run.
        EXPECT_NE(e, nullptr) << nome;
        return e ? e->text().toStdString() : std::string();
    }
    static void scrivi(TContoForm &f, const char *nome, const std::string &valore) {
        f.findChild<QLineEdit *>(nome)->setText(QString::fromStdString(valore));
    }
    static QComboBox *lista(TContoForm &f) { return f.findChild<QComboBox *>("ComboMastroConto"); }

    // A day no run of the tests falls on.
    const Clock orologio = Clock::fixedOn(Date::fromYmd(2024, 2, 29));
    // The fixed clock's day in the dd/mm/yyyy form that the editor shows and writes into
    // `DataUltimoAggiornamento`.
    static constexpr const char *kGiorno = "29/02/2024";

    // The first allowed account of the side, as the list shows it (code + " - " + description).
    std::string primoMastro(bool cliente) {
        const auto &ditta = demo::dati::DatiDitta();
        // Null and empty entries of the firm's list are skipped, as are codes the chart lacks. The
        // same filter decides which entries the editor's list shows.
        for (const char *codice : cliente ? ditta.mastroClienti : ditta.mastroFornitori)
            if (codice && *codice && esisteConto(codice)) return codice;
        // `ADD_FAILURE` does not stop the test; the empty return then makes the later code checks
        // fail visibly.
        ADD_FAILURE() << "the demo firm allows no account that exists in the chart";
        return {};
    }

    long long numeroConti() {
        // A fresh table is opened on each call, so the count reflects what is on disk at that
        // moment.
        tables::Table t(joinPath(percorsi.lavoroDir, "PCONTI"), "PCONTI.DB");
        t.open();
        return t.recordCount();
    }

    std::string campoConto(const std::string &codice, const char *campo) {
        tables::Table t(joinPath(percorsi.lavoroDir, "PCONTI"), "PCONTI.DB");
        t.open();
        // "<assente>" stands for a missing key, so a test can assert that an account was not
        // created.
        if (!t.findKey({codice})) return "<assente>";
        return t.fieldByName(campo).asString();
    }
};

// For customer "123": the sub-account is the code zero-padded to six places ("000123"), the
// description is the name cut at 32 characters by `SpezzaNome`, the nature is PA, and all six
// amounts start at "0,00".
TEST_F(ContoFormTest, PreparazioneDelNuovoConto) {
    const std::string nome = "Ferramenta Bianchi di Giovanni Bianchi e Figli";
    aggiungiPersona("CLIENTI", "123", nome, "");
    TContoForm f(nullptr, "123", TipoPersona::Cliente, "", *dataModule, orologio);
    EXPECT_EQ(f.windowTitle().toStdString(), "Conto");
    EXPECT_EQ(f.size(), QSize(417, 451));
    EXPECT_EQ(testo(f, "EditCodice"), "123");
    EXPECT_EQ(testo(f, "EditRagSoc"), nome);
    EXPECT_EQ(testo(f, "EditSottoconto"), "000123");
    EXPECT_EQ(testo(f, "EditDescrizione"), "Ferramenta Bianchi di Giovanni");
    EXPECT_EQ(testo(f, "EditDescrizione"), SpezzaNome(nome, 32).first);
    EXPECT_EQ(testo(f, "EditNatura"), "PA");
    EXPECT_EQ(testo(f, "EditDataUltimoAggiornamento"), kGiorno);
    for (const char *campo : {"EditTotaleAPDare", "EditTotaleAPAvere", "EditProgrDare", "EditProgrAvere",
                              "EditSaldoAperturaDare", "EditSaldoAperturaAvere"})
        EXPECT_EQ(testo(f, campo), "0,00") << campo;

    // The list: an empty entry, then the allowed accounts that the chart has, with their description.
    QComboBox *l = lista(f);
    ASSERT_GE(l->count(), 2);
    EXPECT_EQ(l->itemText(0), "");
    const auto &ditta = demo::dati::DatiDitta();
    int attese = 1;
    for (const char *codice : ditta.mastroClienti) {
        if (!codice || !*codice || !esisteConto(codice)) continue;
        // The entries must follow the firm's list order after its empty first entry; the final
        // count check shows no extra entries.
        ASSERT_LT(attese, l->count());
        EXPECT_EQ(l->itemText(attese).toStdString(), std::string(codice) + " - " + campoConto(codice, "Descrizione"));
        ++attese;
    }
    EXPECT_EQ(l->count(), attese);
}

struct CasoSottoconto {
    const char *persona;
    const char *conto;
    const char *sottoconto;
};

TEST_F(ContoFormTest, SottocontoPropostoDalCodiceDellaPersona) {
    // Cases traced: "123" pads to "000123"; "1234567" keeps its last six; "C42" is padded on the
    // right with underscores. Given account "5", the person's code read as a number wins; given
    // "AB" it cannot, so the account's 7 becomes "000007". Every case is a supplier, hence PP.
    const CasoSottoconto casi[] = {
        {"123", "", "000123"},
        {"1234567", "", "234567"},     // the last six characters
        {"C42", "", "C42___"},
        {"123", "5", "000123"},        // an account that reads as a number: the person's code as a number
        {"AB", "7", "000007"},         // ... and when the person's code does not, the account's number
    };
    for (const auto &c : casi) {
        TContoForm f(nullptr, c.persona, TipoPersona::Fornitore, c.conto, *dataModule, orologio);
        EXPECT_EQ(testo(f, "EditSottoconto"), c.sottoconto) << c.persona << " " << c.conto;
        EXPECT_EQ(testo(f, "EditNatura"), "PP");
    }
}

TEST_F(ContoFormTest, CreazioneGuidataDaUnCopione) {
    aggiungiPersona("CLIENTI", "4711", "Bar Centrale", "");
    const std::string mastro = primoMastro(true);
    // The script drives the window: it picks the account from the list, types the description,
    // clicks Ok and answers Yes to the creation question. `exec` returning 1 means the dialog was
    // accepted.
    copione("window Conto\n"
            "choose ComboMastroConto " + mastro + "\n"
            "type EditDescrizione Bar Centrale s.n.c.\n"
            "click ButtonOk\n"
            "answer Yes Creo un nuovo conto e aggiorno la scheda cliente?\n");
    TContoForm f(nullptr, "4711", TipoPersona::Cliente, "", *dataModule, orologio);
    EXPECT_EQ(f.exec(), 1) << tutteLeRighe();
    // The list entry gives the five-character account prefix: its first two characters are stored
    // as Mastro, the next three as Conto, and after them comes the person's code padded to six
    // places.
    const std::string nuovo = mastro + "004711";
    EXPECT_EQ(f.CodiceConto(), nuovo);
    EXPECT_EQ(campoConto(nuovo, "Tipo"), "3");
    EXPECT_EQ(campoConto(nuovo, "Mastro"), mastro.substr(0, 2));
    EXPECT_EQ(campoConto(nuovo, "Conto"), mastro.substr(2, 3));
    EXPECT_EQ(campoConto(nuovo, "SottoConto"), "004711");
    EXPECT_EQ(campoConto(nuovo, "Descrizione"), "Bar Centrale s.n.c.");
    EXPECT_EQ(campoConto(nuovo, "Natura"), "PA");
    EXPECT_EQ(campoConto(nuovo, "DataUltimoAggiornamento"), kGiorno);
    EXPECT_EQ(campoConto(nuovo, "ProgrDare"), "0");
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();

    // Closing saved the window's place for the user, project 503, situation 2.
    if (store->IBTransaction1().active()) store->IBTransaction1().commit();
    firebird::Query &q = dataModule->QueryAux2();
    q.close();
    q.setSql("SELECT DIMX, DIMY FROM STOPOS1 WHERE CODICEPROGETTO = 503 AND CODICESITUAZIONE = 2 "
             "AND CODICEUTENTE = :UTENTE");
    q.setParam("UTENTE", static_cast<long long>(demo::kUtenteDemo));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 417);
    EXPECT_EQ(q.field(1).asInteger(), 451);
    q.close();
}

// Answering No keeps the dialog open (result 0), sets no code and creates no "F77___" account.
TEST_F(ContoFormTest, NuovoContoRifiutatoResta) {
    aggiungiPersona("FORNITO", "F77", "Trasporti Rapidi", "");
    TContoForm f(nullptr, "F77", TipoPersona::Fornitore, "", *dataModule, orologio);
    lista(f)->setCurrentIndex(1);
    copione("answer No Creo un nuovo conto e aggiorno la scheda fornitore?\n");
    f.ButtonOkClick();
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(f.CodiceConto(), "");
    EXPECT_EQ(campoConto(primoMastro(false) + "F77___", "Codice"), "<assente>");
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(ContoFormTest, DatiIncompleti) {
    TContoForm f(nullptr, "F78", TipoPersona::Fornitore, "", *dataModule, orologio);
    // Index 0 is the list's empty entry, so no account is chosen. After that, an account with an
    // empty sub-account draws the same warning, and both attempts leave the dialog open.
    lista(f)->setCurrentIndex(0);
    copione("answer OK Attenzione: dati incompleti per creare un nuovo conto associato al fornitore\n");
    f.ButtonOkClick();
    EXPECT_EQ(f.result(), 0);
    lista(f)->setCurrentIndex(1);
    scrivi(f, "EditSottoconto", "");
    copione("answer OK Attenzione: dati incompleti per creare un nuovo conto associato al fornitore\n");
    f.ButtonOkClick();
    EXPECT_EQ(f.result(), 0);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

struct CasoSottocontoRifiutato {
    const char *sottoconto;
    const char *avviso;
};

// Blanks and dots separate the levels of a typed code: a sub-account holding them could never be
// reached, and neither could one of more than six characters.
TEST_F(ContoFormTest, SottocontoConSpaziPuntiOTroppoLungoRifiutato) {
    aggiungiPersona("FORNITO", "F88", "Officina Verdi", "");
    const CasoSottocontoRifiutato casi[] = {
        {"A B.C", "Attenzione: il sottoconto non può contenere spazi o punti"},
        {"A B", "Attenzione: il sottoconto non può contenere spazi o punti"},
        {"12.3", "Attenzione: il sottoconto non può contenere spazi o punti"},
        {" 123", "Attenzione: il sottoconto non può contenere spazi o punti"},
        {"1234567", "Attenzione: il sottoconto non può superare i 6 caratteri"},
    };
    // The count taken before is compared at the end, to show that no refused case wrote an
    // account.
    const long long conti = numeroConti();
    for (const auto &c : casi) {
        // This constructor takes the side as text and no clock.
        TContoForm f(nullptr, "F88", "fornitore", "", *dataModule);
        lista(f)->setCurrentIndex(1);
        scrivi(f, "EditSottoconto", c.sottoconto);
        copione(std::string("answer OK ") + c.avviso + "\n");
        f.ButtonOkClick();
        // A finished script proves the expected warning was actually shown.
        EXPECT_TRUE(copioneFinito()) << c.sottoconto << "\n" << tutteLeRighe();
        EXPECT_EQ(f.result(), 0) << c.sottoconto;
        EXPECT_EQ(f.CodiceConto(), "") << c.sottoconto;
        // Stopping the automation clears the script, so nothing left over carries into the next
        // form.
        ui::Automation::stop();
    }
    EXPECT_EQ(numeroConti(), conti);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// Texts show from their start (the name, not its end) and amounts in the Italian form.
TEST_F(ContoFormTest, NomeDallInizioEImportiAllItaliana) {
    const std::string nome = "Ferramenta Bianchi di Giovanni Bianchi e Figli - Milano";
    aggiungiPersona("CLIENTI", "321", nome, "");
    const std::string conto = primoMastro(true) + "000321";
    aggiungiSottoconto(conto, "Ferramenta Bianchi di Giovanni Bianchi", "PA");
    {
        tables::Table t(joinPath(percorsi.lavoroDir, "PCONTI"), "PCONTI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({conto}));
        t.edit();
        t.fieldByName("ProgrDare").setFloat(1739.9);
        t.fieldByName("ProgrAvere").setFloat(1500);
        t.fieldByName("SaldoAperturaAvere").setFloat(1234567.5);
        t.fieldByName("TotaleAPAvere").setFloat(-12.3);
        t.post();
    }
    TContoForm f(nullptr, "321", "cliente", conto, *dataModule);
    f.show();
    for (const char *campo : {"EditRagSoc", "EditDescrizione", "EditCodice", "EditSottoconto"}) {
        auto *e = f.findChild<QLineEdit *>(campo);
        // The cursor at 0 makes long texts show their start rather than their end.
        EXPECT_EQ(e->cursorPosition(), 0) << campo;
    }
    EXPECT_EQ(testo(f, "EditRagSoc"), nome);
    // Amounts are shown with a dot for thousands, a comma for decimals and two decimal places, and
    // a minus sign for negatives.
    const std::pair<const char *, const char *> importi[] = {
        {"EditProgrDare", "1.739,90"},          {"EditProgrAvere", "1.500,00"},
        {"EditSaldoAperturaAvere", "1.234.567,50"}, {"EditTotaleAPAvere", "-12,30"},
        {"EditTotaleAPDare", "0,00"},           {"EditSaldoAperturaDare", "0,00"}};
    for (const auto &[campo, atteso] : importi) EXPECT_EQ(testo(f, campo), atteso) << campo;
    f.close();
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// CODICE of the persons is VARCHAR(10): a longer code is no person (the engine would refuse it as a
// parameter), one of exactly ten characters is found.
TEST_F(ContoFormTest, CodiceDellaPersonaPiuLungoDellaColonna) {
    aggiungiPersona("CLIENTI", "1234567890", "Dieci Caratteri", "");
    {
        TContoForm f(nullptr, "1234567890", "cliente", "", *dataModule);
        EXPECT_EQ(testo(f, "EditRagSoc"), "Dieci Caratteri");
    }
    {
        // An eleven-character code finds no person, so the name stays empty, but the sub-account
        // is still proposed from its last six characters.
        TContoForm f(nullptr, "12345678901", "cliente", "", *dataModule);
        EXPECT_EQ(testo(f, "EditRagSoc"), "");
        EXPECT_EQ(testo(f, "EditSottoconto"), "678901");
    }
    // Codes longer than the column are passed to both checks, and each must return true.
    EXPECT_TRUE(dataModule->VerificaDelPContiCli("12345678901"));
    EXPECT_TRUE(dataModule->VerificaDelPContiFor("ABCDEFGHIJKL"));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(ContoFormTest, ChiusaDallaBarraEComeCancel) {
    TContoForm f(nullptr, "F79", TipoPersona::Fornitore, "01005000023", *dataModule, orologio);
    f.show();
    f.close();
    EXPECT_FALSE(f.isVisible());
    // Closing from the title bar hides the window and leaves result 2.
    EXPECT_EQ(f.result(), 2);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// The editor loads the account's stored data. An empty script shows that updating the account on
// show asks nothing; the new description and the fixed day are written, and the result is 1.
TEST_F(ContoFormTest, ContoEsistenteSiAggiornaSenzaDomande) {
    const std::string mastro = primoMastro(true);
    const std::string conto = mastro + "000555";
    aggiungiSottoconto(conto, "Vecchia descrizione", "PA");
    aggiungiPersona("CLIENTI", "555", "Cliente Cinquecento", conto);
    TContoForm f(nullptr, "555", TipoPersona::Cliente, conto, *dataModule, orologio);
    EXPECT_EQ(testo(f, "EditSottoconto"), "000555");
    EXPECT_EQ(testo(f, "EditDescrizione"), "Vecchia descrizione");
    EXPECT_EQ(lista(f)->currentText().left(5).toStdString(), mastro);
    scrivi(f, "EditDescrizione", "Nuova descrizione");
    copione("");
    f.ButtonOkClick();
    EXPECT_EQ(f.result(), 1);
    EXPECT_EQ(f.CodiceConto(), conto);
    EXPECT_EQ(campoConto(conto, "Descrizione"), "Nuova descrizione");
    EXPECT_EQ(campoConto(conto, "DataUltimoAggiornamento"), kGiorno);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// Each block starts from the customer linked to `vecchio`. Typing "602" becomes "000602" in the
// question's proposed code. No keeps the old link and still closes with OK.
TEST_F(ContoFormTest, CambioDiConto) {
    const std::string mastro = primoMastro(true);
    const std::string vecchio = mastro + "000600";
    const std::string esistente = mastro + "000601";
    aggiungiSottoconto(vecchio, "Conto attuale", "PA");
    aggiungiSottoconto(esistente, "Conto esistente", "PA");
    aggiungiPersona("CLIENTI", "600", "Cliente Seicento", vecchio);

    {   // No to leaving the account: closed with OK, the old code stays.
        TContoForm f(nullptr, "600", TipoPersona::Cliente, vecchio, *dataModule, orologio);
        scrivi(f, "EditSottoconto", "602");
        copione("answer No Abbandono il conto " + vecchio + " e creo il " + mastro + "000602 a cui collegare il cliente?\n");
        f.ButtonOkClick();
        EXPECT_EQ(f.result(), 1);
        EXPECT_EQ(f.CodiceConto(), vecchio);
        EXPECT_EQ(campoConto(mastro + "000602", "Codice"), "<assente>");
    }
    {   // Yes, to an account that exists: loaded on Yes, the window stays; a second Ok updates it.
        TContoForm f(nullptr, "600", TipoPersona::Cliente, vecchio, *dataModule, orologio);
        scrivi(f, "EditSottoconto", "601");
        // The second Yes loads the existing account, leaving result 0 and the window open. The
        // next Ok then takes the silent update path.
        copione("answer Yes Abbandono il conto\n"
                "answer Yes Attenzione: impossibile creare il conto impostato perchè esistente. Carico il conto esistente?\n");
        f.ButtonOkClick();
        EXPECT_EQ(f.result(), 0);
        EXPECT_EQ(f.CodiceConto(), esistente);
        EXPECT_EQ(testo(f, "EditDescrizione"), "Conto esistente");
        scrivi(f, "EditDescrizione", "Conto esistente aggiornato");
        copione("");
        f.ButtonOkClick();
        EXPECT_EQ(f.result(), 1);
        EXPECT_EQ(campoConto(esistente, "Descrizione"), "Conto esistente aggiornato");
    }
    {   // Yes, to an account that does not exist: created, and it becomes the person's code.
        TContoForm f(nullptr, "600", TipoPersona::Cliente, vecchio, *dataModule, orologio);
        scrivi(f, "EditSottoconto", "603");
        copione("answer Yes Abbandono il conto\n");
        f.ButtonOkClick();
        EXPECT_EQ(f.result(), 1);
        EXPECT_EQ(f.CodiceConto(), mastro + "000603");
        // The created account stores the sub-account as typed ("603") while its code is padded,
        // and it copies the description on show ("Conto attuale").
        EXPECT_EQ(campoConto(mastro + "000603", "SottoConto"), "603");
        EXPECT_EQ(campoConto(mastro + "000603", "Descrizione"), "Conto attuale");
    }
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(ContoFormTest, EsportazioneImpostaPContiE) {
    aggiungiPersona("FORNITO", "F90", "Fornitore Novanta", "");
    aggiungiPersona("CLIENTI", "C91", "Cliente Novantuno", "");
    const std::string mastro = primoMastro(true);
    test::TempDir dir;
    // The scripts go into files because the child process reads them through `--ui`.
    auto scriviCopione = [&](const char *nome, const std::string &testo) {
        const std::string percorso = dir.file(nome);
        FILE *f = std::fopen(percorso.c_str(), "w");
        std::fputs(testo.c_str(), f);
        std::fclose(f);
        return percorso;
    };
    const std::string annulla = scriviCopione("annulla.txt", "window Conto\nclick ButtonCancel\n");
    const std::string crea = scriviCopione("crea.txt", "window Conto\nchoose ComboMastroConto " + mastro +
                                                           "\nclick ButtonOk\nanswer Yes Creo un nuovo conto\n");
    // Quoting the home and script paths keeps them whole on the shell command line. Every run must
    // exit 0 and print `result=11`.
    const std::string bpx = test::buildDir() + "/bpx call --home '" + percorsi.home + "' ImpostaPContiE 1 ";
    std::string out, err;
    // Cancel leaves the buffer with the code it was given.
    EXPECT_EQ(test::runCommand(bpx + "buf:01005000023 F90 F --ui '" + annulla + "'", &out, &err), 0) << out << err;
    EXPECT_NE(out.find("result=11\n"), std::string::npos) << out << err;
    EXPECT_NE(out.find("buffer=01005000023\n"), std::string::npos) << out << err;

    // "buf:" followed by a space is an empty buffer. Creating a customer account returns the new
    // code, with "C91" padded by underscores, and nature PA.
    EXPECT_EQ(test::runCommand(bpx + "buf: C91 C --ui '" + crea + "'", &out, &err), 0) << out << err;
    EXPECT_NE(out.find("result=11\n"), std::string::npos) << out << err;
    EXPECT_NE(out.find("buffer=" + mastro + "C91___\n"), std::string::npos) << out << err;
    EXPECT_EQ(campoConto(mastro + "C91___", "Natura"), "PA");

    // Only "C" is the customer side: "c" opens the editor for a supplier.
    const std::string mastroFornitori = primoMastro(false);
    const std::string creaFornitore =
        scriviCopione("crea2.txt", "window Conto\nchoose ComboMastroConto " + mastroFornitori +
                                       "\nclick ButtonOk\nanswer Yes Creo un nuovo conto e aggiorno la scheda fornitore?\n");
    EXPECT_EQ(test::runCommand(bpx + "buf: F90 c --ui '" + creaFornitore + "'", &out, &err), 0) << out << err;
    EXPECT_NE(out.find("buffer=" + mastroFornitori + "F90___\n"), std::string::npos) << out << err;
    EXPECT_EQ(campoConto(mastroFornitori + "F90___", "Natura"), "PP");
    EXPECT_EQ(campoConto(mastroFornitori + "F90___", "Descrizione"), "Fornitore Novanta");
}

} // namespace
} // namespace bpx
