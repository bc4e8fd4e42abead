// The lookup and decode exports called as the host calls them: `bpx call` in its own process over the
// demo installation, the windows driven by a script, the answer read from its result= and buffer= lines.
#include "LookupsFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bpx {
namespace {

// Outcome of one `bpx call` run. uscita is the value test::runCommand returns, and out and err
// hold what the process printed on each stream.
struct Esito {
    int uscita = -1;
    std::string out, err;
    // Matches whole lines only. The leading "\n" lets the first line match, and the trailing one
    // stops a prefix from matching. With out "result=2\nbuffer=11\n", haRiga("buffer=11") holds
    // but haRiga("buffer=1") does not. A last line printed without a newline would never match.
    bool haRiga(const std::string &riga) const { return ("\n" + out).find("\n" + riga + "\n") != std::string::npos; }
};

// Each call runs `bpx` as a separate process over the installation at percorsi.home. Anything a
// test changes on disk is seen by every later call in the same test.
class EsportazioniRicercheTest : public test::LookupsFixture {
protected:
    // Arguments are pasted into a shell command as given, so callers quote them with single quotes
    // themselves. An empty copione adds no --ui option, and the export then runs with no scripted
    // answers.
    Esito chiama(const std::string &argomenti, const std::string &copione = {}) {
        std::string ui;
        if (!copione.empty()) {
            // The counter gives every call in a test its own script file (copione1.txt,
            // copione2.txt, …), so a later call never overwrites a script an earlier one used.
            const std::string percorso = m_dir.file("copione" + std::to_string(++m_copioni) + ".txt");
            // The temporary stream is flushed and closed at the end of this statement, so the file
            // is complete before the command runs.
            std::ofstream(percorso) << copione;
            ui = " --ui '" + percorso + "'";
        }
        Esito e;
        e.uscita = test::runCommand(test::buildDir() + "/bpx call --home '" + percorsi.home + "' " + argomenti + ui,
                                    &e.out, &e.err);
        return e;
    }

    // m_dir keeps the script files for the whole test, and m_copioni numbers them.
    test::TempDir m_dir;
    int m_copioni = 0;
};

// One lookup case: the export, the window title the script waits for, the starting buffer text,
// the button that closes the window, and the exact result= and buffer= lines expected.
struct CasoRicerca {
    const char *esportazione;
    const char *finestra;
    const char *ingresso;
    const char *pulsante;
    const char *risultato;
    const char *buffer;
};

// In every case result= is the length of the buffer handed back: "11" gives 2, "01005000024" gives
// 11, and an empty buffer gives 0. An unknown code ("999") leaves the window on its first record,
// so the host receives "1".
TEST_F(EsportazioniRicercheTest, RicercheRitornaEChiudi) {
    const CasoRicerca casi[] = {
        {"RicercaCausaleE", "Ricerca causale", "11", "ButtonRitorna", "result=2", "buffer=11"},
        {"RicercaCausaleE", "Ricerca causale", "11", "ButtonChiudi", "result=2", "buffer=11"},
        {"RicercaCausaleE", "Ricerca causale", "999", "ButtonRitorna", "result=1", "buffer=1"},   // first record
        {"RicercaCausaleE", "Ricerca causale", "", "ButtonChiudi", "result=0", "buffer="},
        {"RicercaCodIvaE", "Ricerca codice IVA", "22", "ButtonRitorna", "result=2", "buffer=22"},
        {"RicercaPagamentE", "Ricerca pagamento", "8", "ButtonRitorna", "result=1", "buffer=8"},
        {"RicercaPagamentE", "Ricerca pagamento", "77", "ButtonChiudi", "result=2", "buffer=77"},
        {"RicercaFornitoE", "Ricerca fornitore", "105", "ButtonRitorna", "result=3", "buffer=105"},
        {"RicercaPContiE", "Ricerche sottoconti", "01005000024", "ButtonRitorna", "result=11", "buffer=01005000024"},
        // Accounts come back normalised, whichever button closed the window.
        {"RicercaPContiE", "Ricerche sottoconti", "1.5.23", "ButtonChiudi", "result=11", "buffer=01005000023"},
        {"RicercaPContiE", "Ricerche sottoconti", "", "ButtonChiudi", "result=0", "buffer="},
    };
    // The script waits for the lookup window and then clicks one closing button. The first
    // argument is always 1.
    for (const auto &c : casi) {
        const Esito e = chiama(std::string(c.esportazione) + " 1 'buf:" + c.ingresso + "'",
                               std::string("window ") + c.finestra + "\nclick " + c.pulsante + "\n");
        // The trace carries everything the process printed, so a failing case shows the host-side
        // output next to the case that produced it.
        SCOPED_TRACE(std::string(c.esportazione) + " " + c.ingresso + " " + c.pulsante + "\n" + e.out + e.err);
        EXPECT_EQ(e.uscita, 0);
        EXPECT_TRUE(e.haRiga(c.risultato));
        EXPECT_TRUE(e.haRiga(c.buffer));
    }
}

// The script waits for each window before acting on it: the lookup, the sub-account dialog opened
// by ButtonCodice, and the lookup again once OK closes the dialog. The short form "1.5.24" must
// come back as the 11-digit code.
TEST_F(EsportazioniRicercheTest, RicercaPContiConLaRicercaPerSottoconto) {
    const Esito e = chiama("RicercaPContiE 1 buf:", "window Ricerche sottoconti\n"
                                                    "click ButtonCodice\n"
                                                    "window RICERCA PER SOTTOCONTO\n"
                                                    "type Edit1 1.5.24\n"
                                                    "click OKBtn\n"
                                                    "window Ricerche sottoconti\n"
                                                    "click ButtonRitorna\n");
    EXPECT_EQ(e.uscita, 0) << e.out << e.err;
    EXPECT_TRUE(e.haRiga("buffer=01005000024")) << e.out << e.err;
}

// One decode case: export, code to look up, field to read, and the exact result= and buffer= lines
// expected.
struct CasoDecodifica {
    const char *esportazione;
    const char *codice;
    const char *campo;
    const char *risultato;
    const char *buffer;
};

// result= is again the buffer length, for example 18 for "Incasso da cliente". Missing codes, and
// codes not written in stored form, give 0 and an empty buffer.
TEST_F(EsportazioniRicercheTest, DecodificheDiCodiciEsistentiEMancanti) {
    // A percentage with decimals shows the Italian decimal comma.
    {
        // The tables are edited directly on disk before any call. Each `bpx call` process opens
        // them afresh, so these values are what the decode exports read.
        tables::Table t(joinPath(percorsi.lavoroDir, "INITAB/PAGAMENT"), "PAGAMENT.DB");
        t.open();
        ASSERT_TRUE(t.findKey({tables::Value(8LL)}));
        t.edit();
        // 2.5 must come back as "2,5", which is three characters, so result=3.
        t.fieldByName("PercScontoSulPagamento").setFloat(2.5);
        t.post();
    }
    // A rate whose text is longer than the host's 11 characters: a cut number would be another rate.
    {
        tables::Table t(joinPath(percorsi.lavoroDir, "INITAB/CODIVA"), "CODIVA.DB");
        t.open();
        ASSERT_TRUE(t.findKey({tables::Value(5LL)}));
        t.edit();
        // With this many decimals the rate's text overflows the buffer, and the case for code 5
        // expects result=0 and an empty buffer rather than a shortened number.
        t.fieldByName("Aliquota").setFloat(5.123456789012);
        t.post();
    }
    const CasoDecodifica casi[] = {
        {"DecodificaCampoPContiE", "01005000023", "Descrizione", "result=5", "buffer=Cassa"},
        // The host gives "Codice" 11 characters with the terminator and only tests the result for a value
        // above 0: the code is cut to what fits.
        {"DecodificaCampoPContiE", "01005000023", "Codice", "result=10", "buffer=0100500002"},
        {"DecodificaCampoPContiE", "1.5.23", "Codice", "result=0", "buffer="},   // decodes do not normalise
        {"DecodificaCampoPContiE", "01005999999", "Descrizione", "result=0", "buffer="},
        {"DecodificaCampoCausaleE", "30", "Descrizione", "result=18", "buffer=Incasso da cliente"},
        {"DecodificaCampoCausaleE", "3", "Descrizione", "result=0", "buffer="},
        {"DecodificaCampoCodIvaE", "22", "Aliquota", "result=2", "buffer=22"},
        {"DecodificaCampoCodIvaE", "5", "Aliquota", "result=0", "buffer="},
        {"DecodificaCampoCodIvaE", "8", "DescrizioneRidotta", "result=17", "buffer=N.I. art. 8 c.1 c"},
        {"DecodificaCampoPagamentE", "8", "PercScontoSulPagamento", "result=3", "buffer=2,5"},
        {"DecodificaCampoPagamentE", "2", "Descrizione", "result=19", "buffer=Bonifico 30 gg d.f."},
        {"DecodificaCampoPagamentE", "99", "Descrizione", "result=0", "buffer="},
        {"DecodificaCampoFornitoE", "102", "RagSoc", "result=20", "buffer=Colori Italia S.r.l."},
        {"DecodificaCampoFornitoE", "999", "RagSoc", "result=0", "buffer="},
    };
    for (const auto &c : casi) {
        // Unlike the lookups, the code travels as its own argument and the buf: argument names the
        // field to read.
        const Esito e = chiama(std::string(c.esportazione) + " 1 '" + c.codice + "' 'buf:" + c.campo + "'");
        SCOPED_TRACE(std::string(c.esportazione) + " " + c.codice + " " + c.campo + "\n" + e.out + e.err);
        EXPECT_EQ(e.uscita, 0);
        EXPECT_TRUE(e.haRiga(c.risultato));
        EXPECT_TRUE(e.haRiga(c.buffer));
    }
}

// An unknown field ends with a non-zero exit and an error= line naming the field. This holds even
// for supplier 999, whose code the previous test shows to be missing.
TEST_F(EsportazioniRicercheTest, CampoSconosciutoArrivaAlHostComeErrore) {
    for (const char *esportazione : {"DecodificaCampoPContiE 1 01005000023", "DecodificaCampoCausaleE 1 1",
                                     "DecodificaCampoFornitoE 1 999"}) {
        // No script is passed, so the export runs without any scripted answers.
        const Esito e = chiama(std::string(esportazione) + " buf:Inesistente");
        SCOPED_TRACE(std::string(esportazione) + "\n" + e.out + e.err);
        EXPECT_NE(e.uscita, 0);
        EXPECT_NE((e.out + e.err).find("error="), std::string::npos);
        EXPECT_NE((e.out + e.err).find("Inesistente"), std::string::npos);
    }
}

TEST_F(EsportazioniRicercheTest, TabellaNonApribile) {
    // The lookup still opens, empty, and hands back the input; the decode fails towards the host.
    // The folder is put back at the end: the installation may serve the tests that follow.
    struct Spostata {
        std::string da, a;
        Spostata(std::string d, std::string x) : da(std::move(d)), a(std::move(x)) { std::filesystem::rename(da, a); }
        ~Spostata() { std::filesystem::rename(a, da); }
    } spostata(joinPath(percorsi.lavoroDir, "INITAB/CAUSALI"), joinPath(percorsi.lavoroDir, "INITAB/ALTRO"));
    // The script first answers the connection-error message with OK, then waits for the lookup
    // window and returns. The window opens with no records and hands back the "7" it was given, so
    // result=1.
    const Esito ricerca = chiama("RicercaCausaleE 1 buf:7", "answer OK Errore durante la connessione all'archivio delle causali\n"
                                                         "window Ricerca causale\n"
                                                         "click ButtonRitorna\n");
    EXPECT_EQ(ricerca.uscita, 0) << ricerca.out << ricerca.err;
    EXPECT_TRUE(ricerca.haRiga("result=1")) << ricerca.out << ricerca.err;
    EXPECT_TRUE(ricerca.haRiga("buffer=7")) << ricerca.out << ricerca.err;

    // The same message is answered for the decode, which must still exit non-zero and print
    // error=.
    const Esito decodifica = chiama("DecodificaCampoCausaleE 1 1 buf:Descrizione",
                                    "answer OK Errore durante la connessione all'archivio delle causali\n");
    EXPECT_NE(decodifica.uscita, 0) << decodifica.out << decodifica.err;
    EXPECT_NE((decodifica.out + decodifica.err).find("error="), std::string::npos) << decodifica.out << decodifica.err;
}

// Another program's SQLite file in WAL mode where the causal codes' table should be, left with its last
// writes only in the -wal: the decode fails towards the host and the three files stay byte for byte.
TEST_F(EsportazioniRicercheTest, UnFileAltruiInWalRestaComEra) {
    const std::string cartella = joinPath(percorsi.lavoroDir, "INITAB/CAUSALI");
    const std::string file = joinPath(cartella, "CAUSALI.DB");
    // The destructor deletes the created folder, with the foreign database and its -wal and -shm
    // files, before moving the real folder back. Renaming onto a folder that still exists and
    // holds files would fail.
    struct Spostata {
        std::string da, a;
        Spostata(std::string d, std::string x) : da(std::move(d)), a(std::move(x)) { std::filesystem::rename(da, a); }
        ~Spostata() {
            std::filesystem::remove_all(da);
            std::filesystem::rename(a, da);
        }
    } spostata(cartella, joinPath(percorsi.lavoroDir, "INITAB/CAUSALI.VERA"));
    // The empty folder is recreated so the child can create CAUSALI.DB in it.
    std::filesystem::create_directories(cartella);
    // The write runs in a forked child that leaves through _exit without sqlite3_close. No
    // checkpoint or cleanup runs, so the row stays only in the -wal and the -shm stays behind.
    // _exit also keeps the child from running the rest of the test program.
    const pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE causali (codice INTEGER, descrizione TEXT); "
                         "INSERT INTO causali VALUES (1, 'Vendita')", nullptr, nullptr, nullptr);
        ::_exit(0);   // no close: nothing checkpointed
    }
    int stato = 0;
    // Waiting for the child makes sure all three files are written before their bytes are
    // captured.
    ASSERT_EQ(::waitpid(pid, &stato, 0), pid);
    ASSERT_TRUE(std::filesystem::exists(file + "-wal"));
    // Byte snapshots taken before the call. The comparisons after the call prove the export
    // neither checkpointed, rewrote nor removed any of the three files.
    const std::string db = test::fileContents(file), wal = test::fileContents(file + "-wal"),
                      shm = test::fileContents(file + "-shm");

    const Esito decodifica = chiama("DecodificaCampoCausaleE 1 1 buf:Descrizione",
                                    "answer OK Errore durante la connessione all'archivio delle causali\n");
    EXPECT_NE(decodifica.uscita, 0) << decodifica.out << decodifica.err;
    EXPECT_EQ(test::fileContents(file), db);
    EXPECT_EQ(test::fileContents(file + "-wal"), wal);
    EXPECT_EQ(test::fileContents(file + "-shm"), shm);
}

} // namespace
} // namespace bpx
