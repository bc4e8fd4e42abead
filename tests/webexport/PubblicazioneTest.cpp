// The publication without a network: ANAMAG.CSV written from a small article table, the copy of the
// demo's articles into the company database with its conversions, failed rows reported, a missing
// table, the settings check with its five warnings, a client number that is not one, and two
// publications at once on the same company database.
#include "WebFixture.h"

#include "common/Cp1252.h"
#include "host/demo/StruttureTabelle.h"
#include "webexport/ExpMagPXWebForm.h"

#include <algorithm>

namespace bpx {
namespace {

using test::WebFixture;

struct ArticoloProva {
    const char *codice;
    const char *tipo;
    const char *descrizione;
};

// A folder with its own ANAMAG.DB of the demo's layout.
void scriviTabella(const std::string &cartella, const std::vector<ArticoloProva> &articoli) {
    makeDirectories(cartella);
    tables::Table t(cartella, "ANAMAG.DB");
    t.createTable(demo::StrutturaAnaMagLocale());
    t.open();
    for (const auto &a : articoli) {
        t.append();
        t.fieldByName("Codice").setString(a.codice);
        t.fieldByName("TipoArticolo").setString(a.tipo);
        t.fieldByName("Descrizione").setString(a.descrizione);
        t.post();
    }
}

TEST(AnagraficaCsv, RigheFinitiSeparatoriACapoECodifica) {
    test::TempDir dir;
    const std::string cartella = dir.file("ANAMAG");
    scriviTabella(cartella, {
                                {"A1", "F", "Trapano\r\navvitatore"},
                                {"A2", "F", "Chiave inglese per l'officina"},
                                {"A3", "S", "Montaggio"},
                                {"A4", "F", "Perché sì   "},
                                {"A5", "C", "Carta"},
                                {"A6", "F", ""},
                            });
    const std::string csv = dir.file("ANAMAG.CSV");
    {
        std::ofstream vecchio(csv);
        vecchio << "contenuto di prima, più lungo del nuovo............................................\n";
    }
    ScriviAnagraficaCsv(cartella, csv);
    const std::string atteso = "A1|Trapano  avvitatore|\r\n"
                               "A2|Chiave inglese per l'officina|\r\n"
                               "A4|Perch\xE9 s\xEC|\r\n"
                               "A6||\r\n";
    EXPECT_EQ(test::contenutoFile(csv), atteso);
}

class PubblicazioneTest : public WebFixture {
protected:
    struct RigaAnaMag {
        bool presente = false;
        std::string descrizione, estensione, nota;
        bool estensioneNulla = false, dataNulla = false, classificazione5Nulla = false;
        Date dataCreazione;
        double prezzo = 0;
        long long id = 0;
    };

    RigaAnaMag leggiAnaMag(const std::string &codice) {
        firebird::Transaction tr(store->IBDatabase1());
        firebird::Query q(store->IBDatabase1(), tr);
        q.setSql("SELECT ID, DESCRIZIONE1, ESTENSIONE, DATACREAZIONE, CLASSIFICAZIONE5, PREZZOVENDITA, NOTE "
                 "FROM ANAMAG WHERE CODICE = :CODICE");
        q.setParam("CODICE", codice);
        q.open();
        RigaAnaMag r;
        if (q.eof()) return r;
        r.presente = true;
        r.id = q.fieldByName("ID").asInteger();
        r.descrizione = q.fieldByName("DESCRIZIONE1").asString();
        r.estensione = q.fieldByName("ESTENSIONE").asString();
        r.estensioneNulla = q.fieldByName("ESTENSIONE").isNull();
        r.dataNulla = q.fieldByName("DATACREAZIONE").isNull();
        r.dataCreazione = q.fieldByName("DATACREAZIONE").asDate();
        r.classificazione5Nulla = q.fieldByName("CLASSIFICAZIONE5").isNull();
        r.prezzo = q.fieldByName("PREZZOVENDITA").asFloat();
        r.nota = q.fieldByName("NOTE").asString();
        return r;
    }

    long long contaFirebird(const char *tabella) {
        firebird::Transaction tr(store->IBDatabase1());
        firebird::Query q(store->IBDatabase1(), tr);
        q.setSql(std::string("SELECT COUNT(*) FROM ") + tabella);
        q.open();
        return q.field(0).asInteger();
    }

    long long contaLocali() {
        tables::Table t(joinPath(percorsi.lavoroDir, "ANAMAG"), "ANAMAG.DB");
        t.open();
        return t.recordCount();
    }

    // A field of the local article.
    tables::Value campoLocale(const std::string &codice, const char *campo) {
        tables::Table t(joinPath(percorsi.lavoroDir, "ANAMAG"), "ANAMAG.DB");
        t.open();
        EXPECT_TRUE(t.locate("Codice", codice)) << codice;
        return t.fieldByName(campo).value();
    }
};

TEST_F(PubblicazioneTest, CopiaInFirebirdConLeConversioni) {
    const long long locali = contaLocali();
    const long long generatore = store->IBDatabase1().generatorValue("IDANAMAGCOUNTER", 0);
    PubblicazioneMagazzino p(*dataModule, osservatore());
    ASSERT_TRUE(p.SostituisciArticoli());
    EXPECT_EQ(contaFirebird("ANAMAG"), locali);
    EXPECT_EQ(contaFirebird("PROGMAG"), locali);
    EXPECT_TRUE(memo.empty()) << tuttoIlMemo();
    ASSERT_FALSE(progressi.empty());
    EXPECT_EQ(progressi.front(), 0);
    EXPECT_EQ(progressi.back(), 100);
    EXPECT_TRUE(std::is_sorted(progressi.begin(), progressi.end()));

    // The apostrophe is stored as the acute accent, the line break as it is, the missing date as null.
    const RigaAnaMag led = leggiAnaMag("LAM-LED");
    ASSERT_TRUE(led.presente);
    EXPECT_EQ(led.descrizione, "Lampada LED da cantiere 50W\r\nricaricabile, con l\xC2\xB4" "alimentatore");
    EXPECT_TRUE(led.dataNulla);
    EXPECT_TRUE(led.classificazione5Nulla);
    // The extension is always written, empty as it is.
    EXPECT_FALSE(led.estensioneNulla);
    EXPECT_EQ(led.estensione, "");
    EXPECT_GT(led.id, generatore);

    const RigaAnaMag sgr = leggiAnaMag("SGR-400");
    ASSERT_TRUE(sgr.presente);
    EXPECT_EQ(sgr.descrizione, "Sgrassatore spray per l\xC2\xB4officina 400 ml");
    EXPECT_FALSE(sgr.dataNulla);
    EXPECT_EQ(sgr.dataCreazione, std::get<Date>(campoLocale("SGR-400", "DataCreazione")));
    EXPECT_DOUBLE_EQ(sgr.prezzo, std::get<double>(campoLocale("SGR-400", "PrezzoVendita")));
    // Articles that are not finished goods go to the company database as well.
    EXPECT_TRUE(leggiAnaMag("MONT-H").presente);
    EXPECT_EQ(leggiAnaMag("MONT-H").nota, "Prezzo per unità di misura, IVA esclusa.");

    // The warehouse row: the current warehouse ("1" when the parameter is empty) and the location.
    firebird::Transaction tr(store->IBDatabase1());
    firebird::Query q(store->IBDatabase1(), tr);
    q.setSql("SELECT MAGAZZINO, UBICAZIONE, ESTENSIONE FROM PROGMAG WHERE CODICE = 'LAM-LED'");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("MAGAZZINO").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("UBICAZIONE").asString(), "E-02-03");
    EXPECT_FALSE(q.fieldByName("ESTENSIONE").isNull());
}

TEST_F(PubblicazioneTest, RigaRifiutataRiportataELaCopiaProsegue) {
    // A note longer than the company database's column is refused by the engine, for that row alone.
    {
        tables::Table t(joinPath(percorsi.lavoroDir, "ANAMAG"), "ANAMAG.DB");
        t.open();
        ASSERT_TRUE(t.locate("Codice", std::string("PEN-70")));
        t.edit();
        t.fieldByName("Note").setString(std::string(1200, 'x'));
        t.post();
    }
    const long long locali = contaLocali();
    PubblicazioneMagazzino p(*dataModule, osservatore());
    ASSERT_TRUE(p.SostituisciArticoli());
    EXPECT_EQ(contaFirebird("ANAMAG"), locali - 1);
    EXPECT_EQ(contaFirebird("PROGMAG"), locali);
    EXPECT_FALSE(leggiAnaMag("PEN-70").presente);
    ASSERT_EQ(memo.size(), 2u) << tuttoIlMemo();
    EXPECT_EQ(memo[0].rfind("Errore interno: INSERT INTO ANAMAG (ID,CODICE,ESTENSIONE,", 0), 0u) << memo[0];
    EXPECT_EQ(memo[1].rfind("Articolo PEN-70: ", 0), 0u) << memo[1];
}

TEST_F(PubblicazioneTest, TabellaLocaleMancante) {
    test::TempDir vuota;
    store->Inserisci("SFT", "LavoroDir", "1", "", "", "", "", vuota.path(), "");
    PubblicazioneMagazzino p(*dataModule, osservatore());
    ASSERT_TRUE(p.SostituisciArticoli());
    EXPECT_EQ(memo, std::vector<std::string>{"La tabella ANAMAG non è stata trovata"});
    EXPECT_EQ(contaFirebird("ANAMAG"), 0);
    EXPECT_EQ(contaFirebird("PROGMAG"), 0);
}

struct CasoImpostazione {
    const char *vuota;
    const char *avviso;
};

// Each setting left empty gives its own warning, in the order of the check; all filled: "valide".
TEST_F(PubblicazioneTest, VerificaImpostazioniCinqueAvvisi) {
    const std::vector<std::pair<std::string, std::string>> piene = {
        {"USERFTP", "demo"}, {"PWDFTP", kPassword}, {"HOSTFTP", "127.0.0.1"}, {"DIRFTP", "catalogo"},
        {"SCRIPTPHP", "carica.php"}};
    const CasoImpostazione casi[] = {
        {"USERFTP", "Si prega di specificare uno user FTP in Impostazioni - Impostazioni Internet"},
        {"PWDFTP", "Si prega di specificare la password FTP in Impostazioni - Impostazioni Internet"},
        {"HOSTFTP", "Si prega di specificare l'host FTP in Impostazioni - Impostazioni Internet"},
        {"DIRFTP", "Si prega di specificare la directory nell'host FTP in Impostazioni - Impostazioni Internet"},
        {"SCRIPTPHP", "Si prega di specificare lo script che elabora i file in Impostazioni - Impostazioni Internet"},
        {nullptr, "Impostazioni valide!"},
    };
    for (const auto &c : casi) {
        auto valori = piene;
        for (auto &[chiave, valore] : valori)
            if (c.vuota && chiave == c.vuota) valore.clear();
        impostazioni(valori);
        TExpMagPXWebForm finestra(*dataModule);
        copione(std::string("answer OK ") + c.avviso + "\n");
        finestra.ButtonVerificaClick();
        EXPECT_TRUE(copioneFinito()) << (c.vuota ? c.vuota : "tutte") << "\n" << tutteLeRighe();
        EXPECT_TRUE(haRiga(std::string("[warning] ") + c.avviso)) << tutteLeRighe();
        ui::Automation::stop();
        lines.clear();
    }
    // A later empty setting does not hide an earlier one.
    impostazioni({{"USERFTP", ""}, {"PWDFTP", ""}, {"HOSTFTP", ""}, {"DIRFTP", ""}, {"SCRIPTPHP", ""}});
    EXPECT_EQ(AvvisoImpostazioni(ImpostazioniDalloStore(*store)), std::string(casi[0].avviso));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// Without the script the publication stops after the company database was replaced: no file, nothing sent.
TEST_F(PubblicazioneTest, SenzaScriptSiFermaDopoLaCopia) {
    impostazioni({{"USERFTP", "demo"}, {"PWDFTP", kPassword}, {"HOSTFTP", "127.0.0.1"}, {"DIRFTP", "catalogo"},
                  {"TIPOACCESSOFTP", "0"}, {"SCRIPTPHP", ""}});
    std::remove(percorsoCsv().c_str());
    copione("answer OK Si prega di specificare lo script che elabora i file\n"
            "answer OK Impostazioni FTP non valide.Si prega di verificare in Impostazioni - Impostazioni Internet\n");
    PubblicazioneMagazzino p(*dataModule, osservatore());
    EXPECT_EQ(p.Pubblica(), PubblicazioneMagazzino::Esito::ImpostazioniNonValide);
    EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
    EXPECT_EQ(contaFirebird("ANAMAG"), contaLocali());
    EXPECT_FALSE(fileExists(percorsoCsv()));
    EXPECT_TRUE(memo.empty()) << tuttoIlMemo();
}

// A client number that is not a whole number (or not a client) is named in a clear message, after the
// file was written; nothing is sent.
TEST_F(PubblicazioneTest, TipoAccessoNonNumerico) {
    for (const char *tipo : {"uno", "", "1,5", "2"}) {
        impostazioni({{"USERFTP", "demo"}, {"PWDFTP", kPassword}, {"HOSTFTP", "127.0.0.1"}, {"DIRFTP", "catalogo"},
                      {"TIPOACCESSOFTP", tipo}, {"SCRIPTPHP", "carica.php"}});
        std::remove(percorsoCsv().c_str());
        copione(std::string("answer OK Il tipo di accesso FTP (TIPOACCESSOFTP) \"") + tipo +
                "\" non è valido: deve essere 0 oppure 1.\n");
        PubblicazioneMagazzino p(*dataModule, osservatore());
        EXPECT_EQ(p.Pubblica(), PubblicazioneMagazzino::Esito::TipoAccessoNonValido) << tipo;
        EXPECT_TRUE(copioneFinito()) << tipo << "\n" << tutteLeRighe();
        EXPECT_TRUE(fileExists(percorsoCsv())) << tipo;
        EXPECT_EQ(memo, std::vector<std::string>{"Creazione file CSV terminata!"}) << tipo;
        ui::Automation::stop();
    }
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

// A second publication that starts while the first is copying is refused at once and touches nothing;
// the first ends with exactly one copy of every article; afterwards the second may run.
TEST_F(PubblicazioneTest, DuePubblicazioniNonSiMescolano) {
    const long long locali = contaLocali();
    // The other user's call context, with its own connection to the same company database.
    auto altroStore = std::make_unique<TTabXForm>(TTabXForm::Modo::Database, percorsi.home);
    altroStore->SetUserPerNum(demo::kUtenteMario);
    altroStore->Inserisci("SFT", "Archivio", "2", "", "", "", "", altroStore->CaricaParametro("Archivio"), "");
    altroStore->Inserisci("SFT", "LavoroDir", "2", "", "", "", "", altroStore->CaricaParametro("Directory di lavoro"), "");
    ASSERT_TRUE(altroStore->ConnettiDatabase1("Archivio"));
    auto altroModulo = std::make_unique<TDataModuleBrinaPX>(*altroStore);

    copione(std::string("answer OK ") + kPubblicazioneInCorso + "\n");
    std::vector<std::string> memoAltro;
    bool seconda = true;
    PubblicazioneMagazzino::Osservatore o = osservatore();
    o.progresso = [&](int percento) {
        if (percento >= 50 && !memoAltro.empty()) return;
        if (percento >= 50) {
            memoAltro.push_back("avviata");
            PubblicazioneMagazzino::Osservatore altro;
            altro.memo = [&](const std::string &r) { memoAltro.push_back(r); };
            PubblicazioneMagazzino p2(*altroModulo, altro);
            seconda = p2.SostituisciArticoli();
        }
    };
    PubblicazioneMagazzino p(*dataModule, o);
    ASSERT_TRUE(p.SostituisciArticoli());
    EXPECT_FALSE(seconda);
    EXPECT_EQ(memoAltro, std::vector<std::string>{"avviata"});
    EXPECT_TRUE(copioneFinito()) << tutteLeRighe();
    EXPECT_EQ(contaFirebird("ANAMAG"), locali);
    EXPECT_EQ(contaFirebird("PROGMAG"), locali);

    PubblicazioneMagazzino p2(*altroModulo, PubblicazioneMagazzino::Osservatore{});
    EXPECT_TRUE(p2.SostituisciArticoli());
    EXPECT_EQ(contaFirebird("ANAMAG"), locali);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
    altroModulo.reset();
    altroStore.reset();
}

} // namespace
} // namespace bpx
