// The parameter store: who the caller is, the user's parameters and their INI image, the in-memory
// key/value table, TABX, the window log and the login check, on a real user and company database.
#include "settings/SettingsFixture.h"
#include "settings/TabXForm.h"

#include "common/IniFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bpx::test {
namespace {

// Each test gets fresh copies of the empty user and company databases and builds its own store;
// the base fixture's empty script turns any unexpected message box into a failure.
class TabXFormTest : public SettingsTest {
protected:
    Installazione inst;
};

TEST_F(TabXFormTest, SetUserPerNumLeggeNomePasswordEDitta) {
    // The password is stored as text here; the second user's empty password goes in as NULL.
    inst.Utente(1, "MARIO", "segreta", "DEMO");
    inst.Utente(2, "LUCIA", "", "ALTRA");
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());

    // Name, password and company are read from the UTENTI row with this code.
    store.SetUserPerNum(1);
    EXPECT_EQ(store.GetNumUser(), 1u);
    EXPECT_EQ(store.GetNomeUser(), "MARIO");
    EXPECT_EQ(store.GetPasswordUser(), "segreta");
    EXPECT_EQ(store.GetDitta(), "DEMO");

    store.SetUserPerNum(99);   // unknown user: nothing of the previous one is left
    EXPECT_EQ(store.GetNumUser(), 99u);
    EXPECT_EQ(store.GetNomeUser(), "");
    EXPECT_EQ(store.GetPasswordUser(), "");
    EXPECT_EQ(store.GetDitta(), "");
    // With no user row there is no company either, so no parameter can match.
    EXPECT_EQ(store.CaricaParametro("Directory di lavoro"), "");
}

// UTENTI is read again on every SetUserPerNum call, so a company changed in between by another
// program is seen without building a new store.
TEST_F(TabXFormTest, SetUserPerNumVedeLaDittaAppenaCambiataDallHost) {
    inst.Utente(1, "MARIO", "", "DEMO");
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    store.SetUserPerNum(1);
    EXPECT_EQ(store.GetDitta(), "DEMO");
    Esegui(inst.databaseUtenti(), "UPDATE UTENTI SET DITTA = 'NUOVA' WHERE CODICE = 1");
    store.SetUserPerNum(1);
    EXPECT_EQ(store.GetDitta(), "NUOVA");
}

// Parameters are filtered by user "1" and company DEMO; the rows of company ALTRA and of user 2
// are never returned.
TEST_F(TabXFormTest, CaricaParametroPerUtenteEDittaIlPrimoVince) {
    inst.Utente(1, "MARIO", "", "DEMO");
    inst.Parametro("1", "DEMO", "Directory di lavoro", "/dati/demo/", 1);
    inst.Parametro("1", "DEMO", "Archivio", "/dati/demo/archivio.fdb", 2);
    inst.Parametro("1", "DEMO", "Archivio", "/dati/secondo.fdb", 3);
    inst.Parametro("1", "ALTRA", "Directory di lavoro", "/dati/altra/", 1);
    inst.Parametro("2", "DEMO", "Directory di lavoro", "/dati/utente2/", 1);
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    store.SetUserPerNum(1);

    EXPECT_EQ(store.CaricaParametro("Directory di lavoro"), "/dati/demo/");
    // Archivio has two rows; the value from the one with progressive 2, inserted first, is
    // returned.
    EXPECT_EQ(store.CaricaParametro("Archivio"), "/dati/demo/archivio.fdb");
    EXPECT_EQ(store.CaricaParametro("Directory bin"), "");
    // Names are matched exactly, case included, so a lowercase initial finds nothing.
    EXPECT_EQ(store.CaricaParametro("directory di lavoro"), "");
}

TEST_F(TabXFormTest, UtenteOltre32767) {
    // The in-memory table keeps the whole user number: 40000 is a valid user, not a range error.
    inst.Utente(40000, "GRANDE", "", "DEMO");
    inst.Parametro("40000", "DEMO", "Directory di lavoro", "/dati/grande/", 1);
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    store.SetUserPerNum(40000);
    EXPECT_EQ(store.GetNomeUser(), "GRANDE");

    // The user number goes to text and back into the in-memory Utente field, where 40000 comes out
    // unchanged.
    const std::string utente = std::to_string(store.GetNumUser());
    // Every field is passed as text; the empty texts leave the optional fields unset.
    store.Inserisci("SFT", "LavoroDir", utente, "", "", "", "", store.CaricaParametro("Directory di lavoro"), "");
    ASSERT_EQ(store.MemTabX().size(), 1u);
    EXPECT_EQ(store.MemTabX()[0].Utente, 40000u);
    EXPECT_EQ(store.GetV("LavoroDir"), "/dati/grande/");

    // The top of the unsigned 32-bit range is still accepted as a user.
    store.Inserisci("SFT", "Massimo", "4294967295", "", "", "", "", "x", "");
    EXPECT_EQ(store.MemTabX()[1].Utente, 4294967295u);
}

TEST_F(TabXFormTest, InserisciSovrascriveLaStessaChiaveEGetVCercaPerNome) {
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    store.Inserisci("SFT", "LavoroDir", "1", "", "", "", "", "/primo/", "");
    // Same type, name and user as the line above, so the entry is overwritten rather than
    // appended; the fourth and fifth texts go to Livello2 and Livello1, the date is read day
    // first, and the number needs more than 32 bits.
    store.Inserisci("SFT", "LavoroDir", "1", "2", "3", "nota", "31/12/2024", "/secondo/", "12345678901");
    ASSERT_EQ(store.MemTabX().size(), 1u);
    const VoceMemTabX &v = store.MemTabX()[0];
    EXPECT_EQ(v.Codice, 1);
    EXPECT_EQ(v.Testo, "/secondo/");
    EXPECT_EQ(v.Livello2, 2);
    EXPECT_EQ(v.Livello1, 3);
    EXPECT_EQ(v.Memo, "nota");
    EXPECT_EQ(v.Data, Date::fromYmd(2024, 12, 31));
    EXPECT_EQ(v.Numero, 12345678901LL);
    EXPECT_EQ(store.GetV("LavoroDir"), "/secondo/");

    // Another type or user is another entry; GetV gives the first one whatever its type and user.
    store.Inserisci("LST", "LavoroDir", "1", "", "", "", "", "/report/", "");
    // A different user number makes a separate entry even with the same type and name.
    store.Inserisci("SFT", "LavoroDir", "2", "", "", "", "", "/utente2/", "");
    EXPECT_EQ(store.MemTabX().size(), 3u);
    EXPECT_EQ(store.GetV("LavoroDir"), "/secondo/");
    // The third entry was given an empty fifth text, so Livello1 stays empty instead of becoming
    // zero.
    EXPECT_FALSE(store.MemTabX()[2].Livello1.has_value());

    // A name with no entry yields empty text.
    EXPECT_EQ(store.GetV("TabTempDir"), "");
    // Text 40000 for Livello2 is refused with ConversionError, unlike the same number as a user.
    EXPECT_THROW(store.Inserisci("SFT", "X", "", "40000", "", "", "", "", ""), ConversionError);
    // Day 32 of month 13 is refused rather than rolled over into a later date.
    EXPECT_THROW(store.Inserisci("SFT", "X", "", "", "", "", "32/13/2024", "", ""), ConversionError);
}

// Writes for the current user: a new name is appended with the user's highest progressive plus one
// (4 becomes 5, ignoring user 8's 9); an existing name is updated in place and keeps its
// progressive.
TEST_F(TabXFormTest, ScriviParametroCorvaleInserisceAggiornaEAnnulla) {
    inst.Utente(7, "MARIO", "", "DEMO");
    inst.Parametro("7", "DEMO", "Directory di lavoro", "/dati/", 4);
    inst.Parametro("8", "DEMO", "Directory di lavoro", "/altro/", 9);
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    store.SetUserPerNum(7);

    const std::string selezione =
        "SELECT PARAMETRO, VALORE, PROGRESSIVO FROM TABCORVALE WHERE UTENTE = '7' ORDER BY PROGRESSIVO";
    store.ScriviParametroCorvale("DEMO", "UltimaLineaGenScad", "FT");
    EXPECT_EQ(Righe(inst.databaseUtenti(), selezione),
              (std::vector<std::vector<std::string>>{{"Directory di lavoro", "/dati/", "4"},
                                                     {"UltimaLineaGenScad", "FT", "5"}}));
    // The new value can be read back at once through CaricaParametro.
    EXPECT_EQ(store.CaricaParametro("UltimaLineaGenScad"), "FT");

    store.ScriviParametroCorvale("DEMO", "UltimaLineaGenScad", "FA");
    // An empty value turns the existing value into NULL and keeps the row.
    store.ScriviParametroCorvale("DEMO", "Directory di lavoro", "");
    EXPECT_EQ(Righe(inst.databaseUtenti(), selezione),
              (std::vector<std::vector<std::string>>{{"Directory di lavoro", "<NULL>", "4"},
                                                     {"UltimaLineaGenScad", "FA", "5"}}));

    // A user without parameters starts from 1.
    inst.Utente(9, "NUOVO", "", "DEMO");
    store.SetUserPerNum(9);
    // An empty value is stored as NULL on insert too.
    store.ScriviParametroCorvale("DEMO", "Archivio", "");
    EXPECT_EQ(Righe(inst.databaseUtenti(), "SELECT VALORE, PROGRESSIVO FROM TABCORVALE WHERE UTENTE = '9'"),
              (std::vector<std::vector<std::string>>{{"<NULL>", "1"}}));

    // The INI image of the user follows every change.
    EXPECT_EQ(Righe(inst.databaseUtenti(), "SELECT CORVALE FROM UTENTI WHERE CODICE = 7"),
              (std::vector<std::vector<std::string>>{{"[DEMO]\nDirectory di lavoro=\nUltimaLineaGenScad=FA\n"}}));
}

// Rows are inserted out of order and with a foreign user on purpose: the image lists companies by
// name (A before B) and keys within each company by progressive.
TEST_F(TabXFormTest, ScriviCorvaleDueDitte) {
    inst.Utente(3, "MARIO", "", "B");
    inst.Parametro("3", "B", "Archivio", "/b/archivio.fdb", 2);
    inst.Parametro("3", "A", "Directory bin", "/a/bin/", 2);
    inst.Parametro("3", "A", "Directory di lavoro", "/a/", 1);
    inst.Parametro("3", "B", "Directory di lavoro", "/b/", 1);
    inst.Parametro("4", "A", "Altro utente", "no", 1);
    // A row without a company belongs to no section: it is left out of the image.
    inst.Parametro("3", "", "Senza ditta", "x", 1);
    inst.Parametro("3", "", "Senza ditta 2", "y", 2);
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());

    // Takes the user code directly and needs no SetUserPerNum beforehand.
    store.ScriviCorvale(3);
    EXPECT_EQ(Righe(inst.databaseUtenti(), "SELECT CORVALE FROM UTENTI WHERE CODICE = 3"),
              (std::vector<std::vector<std::string>>{
                  {"[A]\nDirectory di lavoro=/a/\nDirectory bin=/a/bin/\n[B]\nDirectory di lavoro=/b/\n"
                   "Archivio=/b/archivio.fdb\n"}}));

    // A user with no parameters ends with a NULL image: the old text is cleared rather than kept.
    inst.Utente(5, "VUOTO", "", "A");
    Esegui(inst.databaseUtenti(), "UPDATE UTENTI SET CORVALE = 'vecchio' WHERE CODICE = 5");
    store.ScriviCorvale(5);
    EXPECT_EQ(Righe(inst.databaseUtenti(), "SELECT CORVALE FROM UTENTI WHERE CODICE = 5"),
              (std::vector<std::vector<std::string>>{{"<NULL>"}}));
}

// With TABCORVALE gone, the insert fails and then the image update fails; each shows one box,
// answered in that order, and the call itself returns normally.
TEST_F(TabXFormTest, ScriviParametroCorvaleSenzaTabellaMostraIlMessaggio) {
    inst.Utente(1, "MARIO", "", "DEMO");
    Esegui(inst.databaseUtenti(), "DROP TABLE TABCORVALE");
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    store.SetUserPerNum(1);
    auto &risposte = Box("answer OK Errore interno di INSERT: impossibile aggiornare la tabella dei parametri\n"
                         "answer OK Errore interno di UPDATE: impossibile aggiornare i parametri corvale dell'utente\n");
    store.ScriviParametroCorvale("DEMO", "Archivio", "x");
    risposte.Verifica();
}

// The third argument selects a per-user value; writes go through the connection opened by
// ConnettiDatabase0.
TEST_F(TabXFormTest, SettaValoreTabXConApostrofo) {
    inst.Utente(12, "MARIO", "", "DEMO");
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    store.SetUserPerNum(12);
    ASSERT_TRUE(store.ConnettiDatabase0(inst.archivio()));

    EXPECT_TRUE(store.SettaValoreTabX("SCRIPTPHP", "l'archivio dell'anno", true));
    // The apostrophe is stored as an acute accent, as both lookups show.
    EXPECT_EQ(store.ValoreTabX("SCRIPTPHP", true), "l´archivio dell´anno");
    // Looking up without a user still finds the row that was written with a user.
    EXPECT_EQ(store.ValoreTabX("SCRIPTPHP", false), "l´archivio dell´anno");
    EXPECT_TRUE(store.SettaValoreTabX("ModoContabScad", "", false));
    // An empty text is a NULL when the row is new, an empty text when the row is there.
    EXPECT_EQ(Righe(inst.archivio(), "SELECT TESTO FROM TABX WHERE NOME = 'ModoContabScad'"),
              (std::vector<std::vector<std::string>>{{"<NULL>"}}));
    // Second writes update the existing rows: codes stay 1 and 2, the per-user row keeps user 12,
    // the other has no user, and the empty text is now stored as empty rather than NULL.
    EXPECT_TRUE(store.SettaValoreTabX("SCRIPTPHP", "carica.php", true));
    EXPECT_TRUE(store.SettaValoreTabX("ModoContabScad", "", false));

    EXPECT_EQ(Righe(inst.archivio(), "SELECT CODICE, NOME, TESTO, UTENTE FROM TABX ORDER BY CODICE"),
              (std::vector<std::vector<std::string>>{{"1", "SCRIPTPHP", "carica.php", "12"},
                                                     {"2", "ModoContabScad", "", "<NULL>"}}));
    EXPECT_EQ(store.ValoreTabX("SCRIPTPHP", true), "carica.php");
    // A name never written yields empty text.
    EXPECT_EQ(store.ValoreTabX("NonScritto", false), "");

    // Another user's value is not this user's.
    store.SetUserPerNum(13);
    // User 13 gets nothing back for the value written by user 12.
    EXPECT_EQ(store.ValoreTabX("SCRIPTPHP", true), "");
}

// TABX is dropped after connecting; the write returns false, and the empty script proves no box
// was shown.
TEST_F(TabXFormTest, SettaValoreTabXSenzaTabellaRestituisceFalsoSenzaMessaggi) {
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    ASSERT_TRUE(store.ConnettiDatabase0(inst.archivio()));
    Esegui(inst.archivio(), "DROP TABLE TABX");
    EXPECT_FALSE(store.SettaValoreTabX("ModoContabScad", "1", false));
}

// The handle is written into the BRINALOGFUNZ row whose window id matches; the other row keeps
// NULL.
TEST_F(TabXFormTest, ScritturaHandleDiApertura) {
    Esegui(inst.databaseUtenti(), "INSERT INTO BRINALOGFUNZ (IDFINESTRA) VALUES ('7')");
    Esegui(inst.databaseUtenti(), "INSERT INTO BRINALOGFUNZ (IDFINESTRA) VALUES ('8')");
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());

    EXPECT_TRUE(store.ScritturaHandleDiApertura(7, 94371842));
    EXPECT_TRUE(store.ScritturaHandleDiApertura(55, 1));   // no row for 55: not an error
    EXPECT_EQ(Righe(inst.databaseUtenti(), "SELECT IDFINESTRA, HANDLEFINESTRA FROM BRINALOGFUNZ ORDER BY IDFINESTRA"),
              (std::vector<std::vector<std::string>>{{"7", "94371842"}, {"8", "<NULL>"}}));

    store.IBDatabaseUser().disconnect();   // the statement cannot run: false, and no message
    EXPECT_FALSE(store.ScritturaHandleDiApertura(7, 1));
}

// The comparison is case sensitive; a user with a NULL password accepts any password, and an
// unknown name always fails.
TEST_F(TabXFormTest, VerificaPasswordUser) {
    inst.Utente(1, "MARIO", "Segreta", "DEMO");
    inst.Utente(2, "LUCIA", "", "DEMO");
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    struct Caso { const char *nome, *password; bool atteso; };
    const Caso casi[] = {
        {"MARIO", "Segreta", true},  {"MARIO", "segreta", false}, {"MARIO", "", false},
        {"LUCIA", "", true},          {"LUCIA", "qualsiasi", true}, {"ANNA", "", false},
    };
    for (const auto &c : casi)
        EXPECT_EQ(store.VerificaPasswordUser(c.nome, c.password), c.atteso) << c.nome << " / " << c.password;

    // With no database mode the check passes even for a name that exists nowhere.
    TTabXForm senzaDatabase(TTabXForm::Modo::Nessuna, inst.programDir());
    EXPECT_TRUE(senzaDatabase.VerificaPasswordUser("ANNA", "x"));
}

// The second store finds TABSCRIPT already there and creates nothing more; the table keeps its
// named primary key and these nine columns in this order.
TEST_F(TabXFormTest, TabScriptCreataUnaVoltaConLaSuaChiave) {
    { TTabXForm primo(TTabXForm::Modo::Database, inst.programDir()); }
    { TTabXForm secondo(TTabXForm::Modo::Database, inst.programDir()); }
    EXPECT_EQ(Righe(inst.databaseUtenti(),
                    "SELECT TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS "
                    "WHERE RDB$RELATION_NAME = 'TABSCRIPT' AND RDB$CONSTRAINT_NAME = 'ARATAB_CHIAVEPRIMARIA'"),
              (std::vector<std::vector<std::string>>{{"PRIMARY KEY"}}));
    EXPECT_EQ(Righe(inst.databaseUtenti(),
                    "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TABSCRIPT' "
                    "ORDER BY RDB$FIELD_POSITION"),
              (std::vector<std::vector<std::string>>{{"PROGETTO"}, {"SCRIPTFORM"}, {"CONTESTO"}, {"UTENTE"},
                                                     {"DESCRIZIONESITUAZIONE"}, {"SCRIPT"},
                                                     {"MODIFICATODAUTENTE"}, {"DATAULTIMAMODIFICA"}, {"STATUS"}}));
    Esegui(inst.databaseUtenti(),
           "INSERT INTO TABSCRIPT (PROGETTO, SCRIPTFORM, CONTESTO, UTENTE) VALUES ('P', 'F', 1, '1')");
    // The same row inserted twice is refused by the key.
    EXPECT_THROW(Esegui(inst.databaseUtenti(),
                        "INSERT INTO TABSCRIPT (PROGETTO, SCRIPTFORM, CONTESTO, UTENTE) VALUES ('P', 'F', 1, '1')"),
                 DatabaseError);
}

TEST_F(TabXFormTest, TabScriptNonCreataMostraIlMessaggio) {
    // The name of its key is already taken in the user database: the table cannot be created.
    Esegui(inst.databaseUtenti(),
           "CREATE TABLE ALTRA (K INTEGER NOT NULL, CONSTRAINT ARATAB_CHIAVEPRIMARIA PRIMARY KEY (K))");
    // One box is shown and the constructor carries on; afterwards TABSCRIPT does not exist.
    auto &risposte = Box("answer OK Errore interno di CREATE: impossibile creare la tabella TABSCRIPT\n");
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    risposte.Verifica();
    EXPECT_FALSE(store.IBDatabaseUser().relationExists("TABSCRIPT"));
}

TEST_F(TabXFormTest, ProgrammaNuovoCreaIlDatabaseUtenti) {
    // An empty program directory: the store must create the user database from nothing.
    TempDir vuota;
    // What a process killed while creating the database left beside it (no such process is alive).
    makeDirectories(vuota.path() + "/user");
    { std::ofstream(vuota.path() + "/user/user.fdb.in-creazione-999999999-1") << "mezzo database"; }
    {
        // Creation confirms with exactly one box.
        auto &risposte = Box("answer OK Effettuata creazione data base\n");
        TTabXForm store(TTabXForm::Modo::Database, vuota.path());
        EXPECT_TRUE(store.IBDatabaseUser().connected());
        EXPECT_TRUE(store.IBDatabaseUser().relationExists("TABSCRIPT"));
        // The green and red image paths are formed under the program directory's Grafica folder.
        EXPECT_EQ(store.PercorsoVerde(), vuota.path() + "/Grafica/Verde.bmp");
        EXPECT_EQ(store.PercorsoRosso(), vuota.path() + "/Grafica/Rosso.bmp");
        risposte.Verifica();
    }
    // Made under a name of its own and then given its name: nothing else is left in the folder.
    std::vector<std::string> nomi;
    for (const auto &voce : std::filesystem::directory_iterator(vuota.path() + "/user"))
        nomi.push_back(voce.path().filename().string());
    // Only user.fdb is left, so the stale partial file was removed and no temporary name remains.
    EXPECT_EQ(nomi, std::vector<std::string>{"user.fdb"});
}

TEST_F(TabXFormTest, DatabaseUtentiGuastoSegnalatoENonSostituito) {
    TempDir programma;
    makeDirectories(programma.file("user"));
    { std::ofstream(programma.file("user/user.fdb"), std::ios::binary) << std::string(8192, 'x'); }
    // After the open fails, the store reports the missing dati.ini, then a window with that title
    // is cancelled, and creation and initialization each fail with their own box, in this order.
    auto &risposte = Box("answer OK Errore apertura database " + programma.file("user/user.fdb") + "\n"
                         "answer OK Non trovato dati.ini\n"
                         "window Non trovato dati.ini\n"
                         "click Cancel\n"
                         "answer OK Apertura / creazione del database non riuscita!\n"
                         "answer OK Errore inizializzazione database utenti\n");
    TTabXForm store(TTabXForm::Modo::Database, programma.path());
    risposte.Verifica();

    // Every read then yields empty values; the file is still the one that was there.
    store.SetUserPerNum(1);
    EXPECT_EQ(store.GetNomeUser(), "");
    EXPECT_EQ(store.GetDitta(), "");
    EXPECT_EQ(store.CaricaParametro("Directory di lavoro"), "");
    // The unreadable file keeps its size, so it was not replaced.
    EXPECT_EQ(std::filesystem::file_size(programma.file("user/user.fdb")), 8192u);
}

// In INI mode users come from NOMIDIT/UTENTI.INI, one section per name with its code and password,
// and each user's settings from USERCFG as "code name.INI".
TEST_F(TabXFormTest, ModoIniLeggeUtentiEParametriDaiFileIni) {
    makeDirectories(inst.programDir() + "NOMIDIT/USERCFG");
    IniFile utenti(inst.programDir() + "NOMIDIT/UTENTI.INI");
    utenti.writeString("LUCIA", "Codice", "4");
    utenti.writeString("MARIO", "Codice", "5");
    utenti.writeString("MARIO", "Password", "x");
    utenti.save();
    IniFile configurazione(inst.programDir() + "NOMIDIT/USERCFG/5 MARIO.INI");
    // UltimaDitta names the company whose section the parameters are read from.
    configurazione.writeString("STATUS MACCHINA", "UltimaDitta", "DEMO");
    configurazione.writeString("DEMO", "Directory di lavoro", "/dati/demo/");
    configurazione.writeString("ALTRA", "Directory di lavoro", "/dati/altra/");
    configurazione.save();

    TTabXForm store(TTabXForm::Modo::Ini, inst.programDir());
    store.SetUserPerNum(5);
    EXPECT_EQ(store.GetNomeUser(), "MARIO");
    EXPECT_EQ(store.GetPasswordUser(), "x");
    EXPECT_EQ(store.GetDitta(), "DEMO");
    EXPECT_EQ(store.CaricaParametro("Directory di lavoro"), "/dati/demo/");
    // An unknown user passes the check in this mode too.
    EXPECT_TRUE(store.VerificaPasswordUser("NESSUNO", "y"));
}

// No database mode: nothing is connected and no user folder is created.
TEST_F(TabXFormTest, ModoNessunaNonApreNulla) {
    TempDir vuota;
    TTabXForm store(TTabXForm::Modo::Nessuna, vuota.path());
    EXPECT_FALSE(store.IBDatabaseUser().connected());
    EXPECT_FALSE(directoryExists(vuota.path() + "/user"));
}

TEST_F(TabXFormTest, ProgramDirDaBrinapxHome) {
    const char *prima = std::getenv("BRINAPX_HOME");
    const std::string salvata = prima ? prima : "";
    // Set, the variable gives the program directory with a trailing slash added; unset, the
    // directory falls back to the tests folder in the build tree.
    setenv("BRINAPX_HOME", "/opt/brinapx", 1);
    EXPECT_EQ(TTabXForm::ProgramDir(), "/opt/brinapx/");
    unsetenv("BRINAPX_HOME");
    EXPECT_EQ(TTabXForm::ProgramDir(), buildDir() + "/tests/");
    // EXPECT does not abort, so this line is always reached and the earlier value comes back for
    // any later test in the process.
    if (prima) setenv("BRINAPX_HOME", salvata.c_str(), 1);
}

TEST_F(TabXFormTest, ConnettiDatabase1DalValoreInMemoria) {
    TTabXForm store(TTabXForm::Modo::Database, inst.programDir());
    // ConnettiDatabase1 opens the path stored under that name in the in-memory table.
    store.Inserisci("SFT", "Archivio", "1", "", "", "", "", inst.archivio(), "");
    EXPECT_TRUE(store.ConnettiDatabase1("Archivio"));
    EXPECT_TRUE(store.IBDatabase1().connected());

    auto &risposte = Box("answer OK Errore apertura archivio\n");
    // A name never inserted shows one box, returns false and leaves database 2 closed.
    EXPECT_FALSE(store.ConnettiDatabase2("NonCaricato"));
    EXPECT_FALSE(store.IBDatabase(2).connected());
    risposte.Verifica();
}

} // namespace
} // namespace bpx::test
