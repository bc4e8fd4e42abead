// The batch run as the window drives it: the list in, journal entries and write-backs out, with the
// boxes the user sees. Every case checks that each entry of the journal balances (or is the unbalanced
// one the case means) and that no line is left without its header.
#include "EsecuzioneFixture.h"

#include "platform/ui/Interrupt.h"
#include "posting/RipristinoContabilizzazione.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <fstream>

namespace bpx::test {
namespace {

using Linee = std::vector<std::string>;

class EsecuzioneContabilizzazioneTest : public EsecuzioneTest {
protected:
    void SetUp() override {
        EsecuzioneTest::SetUp();
        TipoDoc({});
    }
};

// Bank charges 2,00 and two VAT rates: customer line, reason-code line with the net goods, charges line,
// the VAT lines in rate order; then REGISTRATO and IDPNOTA written back.
TEST_F(EsecuzioneContabilizzazioneTest, SpeseBancarieEDueAliquoteNellOrdineDelleRighe) {
    FatturaProva f = Semplice("F1", "12", Giorno(5, 3));
    f.speseBancarie = 2;
    f.totaleMerce = 1500;
    f.totaleImponibile = 1502;
    f.iva = {{1002, 220.44, 22}, {500, 50, 10}};
    f.totaleDocumento = 1772.44;
    Archivia(false, f);
    Lista(false, {{&f, ""}});

    Box(Conferma() + kTerminata);
    std::vector<long long> avanzamento;
    ParametriContabilizzazione p;
    p.Linea = "FT1";
    p.Tipo = TipoContabilizzazione::SoloFatture;
    NuovaIstantanea();
    const EsitoContabilizzazione esito = EsecuzioneContabilizzazione(*dataModule, LeggiImpostazioniDitta(lavoroDir), p)
                                             .ContabilizzaFatture(*lista, [&](long long fatte, long long totale) {
                                                 avanzamento.push_back(fatte * 100 + totale);
                                             });
    EXPECT_TRUE(esito.Terminata);
    EXPECT_EQ(esito.Registrate, 1);
    EXPECT_EQ(esito.Registrazioni, 1);
    EXPECT_EQ(esito.Righe, 5);
    EXPECT_EQ(avanzamento, (std::vector<long long>{101}));
    EXPECT_EQ(RigheDi(1), (Linee{"D 05001000001 1.772,44", "A 25001000001 1.500,00", "A 25010000002 2,00",
                                 "A 15001000001 IVA 22 1.002,00 220,44", "A 15001000001 IVA 10 500,00 50,00"}));
    EXPECT_EQ(Marcatura("F1"), (std::pair<std::string, std::string>{"1", "1"}));
    OgniRegistrazioneQuadra();
}

// The list's refused record is left alone; the other is posted.
TEST_F(EsecuzioneContabilizzazioneTest, UnRecordInErroreNonVieneContabilizzato) {
    const FatturaProva a = Semplice("F1", "1", Giorno(5, 3)), b = Semplice("F2", "2", Giorno(6, 3));
    Archivia(false, a);
    Archivia(false, b);
    Lista(false, {{&a, "Errore"}, {&b, ""}});

    Box(Conferma() + kTerminata);
    const EsitoContabilizzazione esito = Contabilizza();
    EXPECT_TRUE(esito.Terminata);
    EXPECT_EQ(esito.Rifiutate, 1);
    EXPECT_EQ(esito.Registrate, 1);
    ASSERT_EQ(Testate().size(), 1u);
    EXPECT_EQ(Testate()[0].nDocumento, "2");
    EXPECT_EQ(Marcatura("F1").first, "0");
    EXPECT_EQ(Marcatura("F2").first, "1");
    OgniRegistrazioneQuadra();
}

// The host asked to stop (bpx on SIGTERM) while the first invoice was posted: that invoice is finished
// whole, the run stops before the next one, with no "terminata" box, and says why.
TEST_F(EsecuzioneContabilizzazioneTest, UnaRichiestaDiArrestoFermaLaContabilizzazioneTraDueFatture) {
    const FatturaProva a = Semplice("F1", "1", Giorno(5, 3)), b = Semplice("F2", "2", Giorno(6, 3)),
                       c = Semplice("F3", "3", Giorno(7, 3));
    for (const FatturaProva *f : {&a, &b, &c}) Archivia(false, *f);
    Lista(false, {{&a, ""}, {&b, ""}, {&c, ""}});
    std::atomic<int> segnale{0};
    ui::publishInterruptFlag(QCoreApplication::instance(), &segnale);
    struct Ritira {
        ~Ritira() { ui::publishInterruptFlag(QCoreApplication::instance(), nullptr); }
    } ritira;

    RisposteBox &risposte = Box(Conferma());
    ParametriContabilizzazione p;
    p.Linea = "FT1";
    p.Tipo = TipoContabilizzazione::SoloFatture;
    NuovaIstantanea();
    const EsitoContabilizzazione esito = EsecuzioneContabilizzazione(*dataModule, LeggiImpostazioniDitta(lavoroDir), p)
                                             .ContabilizzaFatture(*lista, [&](long long, long long) {
                                                 segnale = SIGTERM;
                                             });
    EXPECT_FALSE(esito.Terminata);
    EXPECT_EQ(esito.Registrate, 1);
    EXPECT_EQ(esito.Registrazioni, 1);
    EXPECT_EQ(esito.Errore, "Contabilizzazione interrotta su richiesta dopo 1 fatture esaminate su 3");
    EXPECT_EQ(Marcatura("F1").first, "1");
    EXPECT_EQ(Marcatura("F2").first, "0");
    EXPECT_EQ(Marcatura("F3").first, "0");
    EXPECT_FALSE(risposte.Mostrato("Contabilizzazione terminata"));
    OgniRegistrazioneQuadra();
}

// An invoice whose amounts were changed after the analysis to more decimals than a euro document has is
// refused by the run before anything of it is written; the invoice after it is posted.
TEST_F(EsecuzioneContabilizzazioneTest, ImportiConTroppiDecimaliRespintiDallaContabilizzazione) {
    FatturaProva a = Semplice("F1", "1", Giorno(5, 3));
    a.totaleDocumento = 1220.005;
    a.iva = {{1000, 220.005, 22}};
    const FatturaProva b = Semplice("F2", "2", Giorno(5, 3));
    Archivia(false, a);
    Archivia(false, b);
    Lista(false, {{&a, ""}, {&b, ""}});
    Box(Conferma() + kTerminata);
    const EsitoContabilizzazione esito = Contabilizza();
    EXPECT_TRUE(esito.Terminata);
    EXPECT_EQ(esito.Registrate, 1);
    EXPECT_EQ(esito.Respinte, 1);
    EXPECT_EQ(esito.Riepilogo, "\r\nFt. del 05/03/2024 N° 1: importo TOTALEDOCUMENTO 1220,005 con più decimali di "
                               "quanti ne ammette il documento, fattura non contabilizzata");
    ASSERT_EQ(Testate().size(), 1u);
    EXPECT_EQ(Testate()[0].nDocumento, "2");
    EXPECT_EQ(Marcatura("F1").first, "0");
    OgniRegistrazioneQuadra();
}

// A second run over the same list (no new analysis) re-reads REGISTRATO and posts nothing again; an
// invoice whose entry is already in the journal, though the invoice was never marked, is marked with it.
TEST_F(EsecuzioneContabilizzazioneTest, NessunaFatturaRegistrataDueVolte) {
    const FatturaProva a = Semplice("F1", "1", Giorno(5, 3)), b = Semplice("F2", "2", Giorno(6, 3));
    Archivia(false, a);
    Archivia(false, b);
    Lista(false, {{&a, ""}, {&b, ""}});
    Box(Conferma() + kTerminata);
    ASSERT_EQ(Contabilizza().Registrate, 2);

    Box(Conferma() + kTerminata);
    const EsitoContabilizzazione seconda = Contabilizza();
    EXPECT_TRUE(seconda.Terminata);
    EXPECT_EQ(seconda.Registrate, 0);
    EXPECT_EQ(seconda.GiaRegistrate, 2);
    EXPECT_EQ(seconda.Registrazioni, 0);
    EXPECT_NE(seconda.Riepilogo.find("Ft. del 05/03/2024 N° 1 già contabilizzata"), std::string::npos);
    EXPECT_EQ(Testate().size(), 2u);

    // The entry of F3 written, its write-back lost.
    const FatturaProva c = Semplice("F3", "3", Giorno(7, 3));
    Archivia(false, c);
    long long codice = 0;
    {
        TContabilizzaFattura motore(*dataModule);
        FatturaDaContabilizzare d = Vendita("3", Giorno(7, 3), 1220, 1000, 1000);
        d.IdFattura = "F3";
        codice = motore.InserisciFattura(d);
        motore.GeneraMovimentoIva(1, 22, codice, 1000, 220);
    }
    Lista(false, {{&c, ""}});
    Box(Conferma() + kTerminata);
    const EsitoContabilizzazione terza = Contabilizza();
    EXPECT_EQ(terza.Segnate, 1);
    EXPECT_EQ(terza.Registrazioni, 0);
    EXPECT_EQ(Marcatura("F3"), (std::pair<std::string, std::string>{"1", std::to_string(codice)}));
    EXPECT_EQ(Testate().size(), 3u);
    OgniRegistrazioneQuadra();

    // Only a header of F4 in the journal: neither marked with it nor posted again, but reported.
    const FatturaProva e = Semplice("F4", "4", Giorno(8, 3));
    Archivia(false, e);
    {
        TContabilizzaFattura motore(*dataModule);
        FatturaDaContabilizzare d = Vendita("4", Giorno(8, 3), 1220, 1000, 1000);
        d.IdFattura = "F4";
        const long long testata = motore.InserisciFattura(d);
        tables::Table righe = Tabella("PNOTAMOV");
        righe.open();
        righe.setRange({tables::Value{double(testata)}}, {tables::Value{double(testata)}});
        while (!righe.isEmpty()) {
            righe.first();
            righe.deleteRecord();
        }
    }
    Lista(false, {{&e, ""}});
    Box(Conferma() + kTerminata);
    const EsitoContabilizzazione quarta = Contabilizza();
    EXPECT_EQ(quarta.NonRegistrate, 1);
    EXPECT_EQ(quarta.Registrazioni, 0);
    EXPECT_EQ(Marcatura("F4").first, "0");
    EXPECT_NE(quarta.Riepilogo.find("registrazione incompleta o squadrata già presente in prima nota (cod.int: 4)"),
              std::string::npos)
        << quarta.Riepilogo;
}

// A purchase invoice gets back the registration number of its entry, which counts within its day.
TEST_F(EsecuzioneContabilizzazioneTest, AcquistoRiceveIlNumeroDiRegistrazioneDelGiorno) {
    TipoDoc({"FTA", 11, "F", 0, "20005000002", "D", "20005000001", "D", "15001000002", "A", "25015000001", "A",
             "20015000002", "D"});
    {
        TContabilizzaFattura motore(*dataModule);
        for (const char *numero : {"70", "71"}) {
            const long long codice = motore.InserisciFattura(Acquisto(numero, Giorno(1, 3), numero, "04/03/2024", 122, 100));
            motore.GeneraMovimentoIva(11, 22, codice, 100, 22);
        }
    }
    FatturaProva f;
    f.id = "A1";
    f.linea = "FTCAR";
    f.numero = "77";
    f.persona = "101";
    f.tipo = "FTA";
    f.data = Giorno(28, 2);
    f.pagamento = 3;
    f.totaleMerce = f.totaleImponibile = 500;
    f.totaleDocumento = 610;
    f.iva = {{500, 110, 22}};
    f.protocollo = "17";
    f.dataRegistrazione = Giorno(4, 3);
    Archivia(true, f);
    Lista(true, {{&f, "", 0}});

    Box(Conferma(true) + kTerminata);
    const EsitoContabilizzazione esito = Contabilizza(true);
    EXPECT_TRUE(esito.Terminata);
    EXPECT_EQ(RigheDi(3), (Linee{"A 14001000101 610,00", "D 20001000001 500,00", "D 06001000001 IVA 22 500,00 110,00"}));
    EXPECT_EQ(Testata(3).nRegistrazione, 3);
    const auto righe = Righe(inst.archivio(), "SELECT REGISTRATO, IDPNOTA, NREGISTRAZIONE FROM FATTURECAR");
    EXPECT_EQ(righe, (std::vector<std::vector<std::string>>{{"1", "3", "3"}}));
    OgniRegistrazioneQuadra();
}

// A VAT line the reason code cannot carry leaves the entry unbalanced: the balance check, the last guard,
// takes the invoice back whole (nothing of it stays, it stays unposted) with a warning and a report line,
// and the run goes on to the next invoice. The three invoices are posted in one group: the one before
// stays, and the one after takes the numbers the unbalanced one had drawn.
TEST_F(EsecuzioneContabilizzazioneTest, SquadraturaAnnullaLaFatturaELaContabilizzazioneProsegue) {
    Causale(5, "D", {{"25001000001", "A", 1}, {"", "A", 2}}, 0, 1, 0);
    TipoDoc({"FTX", 5, "F", 0});
    const FatturaProva p = Semplice("F0", "0", Giorno(5, 3));
    FatturaProva a = Semplice("F1", "1", Giorno(5, 3));
    a.tipo = "FTX";
    const FatturaProva b = Semplice("F2", "2", Giorno(5, 3));
    Archivia(false, p);
    Archivia(false, a);
    Archivia(false, b);
    Lista(false, {{&p, ""}, {&a, "", 0}, {&b, ""}});

    const std::string squadratura = "Errore di squadratura nella registrazione con cod.int: 2, della fattura n° 1 del "
                                    "05/03/2024. Verificare ed esporre il problema al supporto tecnico.";
    Box(Conferma() + "answer OK Contabilizzazione errata: causale incompleta nella specifica conto e segno sez. iva\n" +
        "answer OK " + squadratura + "\n" + kTerminata);
    const EsitoContabilizzazione esito = Contabilizza();
    EXPECT_TRUE(esito.Terminata);
    EXPECT_EQ(esito.Registrate, 2);
    EXPECT_EQ(esito.Respinte, 1);
    EXPECT_EQ(esito.Squadrate, (std::vector<long long>{2}));
    EXPECT_EQ(esito.Riepilogo, "\r\n" + squadratura +
                                   "\r\nFt. del 05/03/2024 N° 1: registrazione squadrata annullata, fattura non "
                                   "contabilizzata");
    const std::vector<TestataPNota> testate = Testate();
    ASSERT_EQ(testate.size(), 2u);
    EXPECT_EQ(testate[0].nDocumento, "0");
    EXPECT_EQ(testate[1].nDocumento, "2");
    EXPECT_EQ(testate[1].codiceInterno, 2);
    EXPECT_EQ(testate[1].nRegistrazione, 2);
    EXPECT_EQ(Marcatura("F0"), (std::pair<std::string, std::string>{"1", "1"}));
    EXPECT_EQ(Marcatura("F1").first, "0");
    EXPECT_EQ(Marcatura("F2"), (std::pair<std::string, std::string>{"1", "2"}));
    EXPECT_EQ(std::filesystem::file_size(lavoroDir + "PNOTA/ContabInCorso"), 0u);
    OgniRegistrazioneQuadra();
}

// Withholding without account on the document type: no withholding lines; with the accounts: the
// withholding line and the customer's opposite line.
TEST_F(EsecuzioneContabilizzazioneTest, RitenutaConESenzaConto) {
    struct Caso {
        std::string conto;
        Linee righe;
    };
    const std::vector<Caso> casi = {
        {"", {"D 05001000001 1.220,00", "A 25001000001 1.000,00", "A 15001000001 IVA 22 1.000,00 220,00"}},
        {"06001000002",
         {"D 05001000001 1.220,00", "A 25001000001 1.000,00", "D 06001000002 40,00", "A 05001000001 40,00",
          "A 15001000001 IVA 22 1.000,00 220,00"}},
    };
    int n = 0;
    for (const Caso &caso : casi) {
        SCOPED_TRACE("conto ritenuta \"" + caso.conto + "\"");
        ++n;
        TipoDocProva t;
        t.codice = "FR" + std::to_string(n);
        t.ritenutaConto = caso.conto;
        TipoDoc(t);
        FatturaProva f = Semplice("R" + std::to_string(n), std::to_string(n), Giorno(5, 4));
        f.tipo = t.codice;
        f.ritacc = 40;
        f.totNettoDaPagare = 1180;
        Archivia(false, f);
        Lista(false, {{&f, ""}});
        Box(Conferma() + kTerminata);
        ASSERT_TRUE(Contabilizza().Terminata);
        EXPECT_EQ(RigheDi(n), caso.righe);
    }
    OgniRegistrazioneQuadra();
}

// What stops the run, with its box; nothing of the invoice stays in the journal, the invoice stays
// unposted, and the invoice before it stays posted.
TEST_F(EsecuzioneContabilizzazioneTest, GliErroriCheFermanoLaContabilizzazione) {
    // Another user holds the invoice's row: the write-back cannot be done.
    struct RigaOccupata {
        RigaOccupata(const std::string &archivio, const std::string &id) {
            db.setDatabaseName(archivio);
            db.connect();
            tr = std::make_unique<firebird::Transaction>(db);
            firebird::Query q(db, *tr);
            q.setSql("UPDATE FATTURE SET NOTE = 'in modifica' WHERE ID = :ID");
            q.setParam("ID", id);
            q.execSql();
        }
        firebird::Database db;
        std::unique_ptr<firebird::Transaction> tr;   // never committed: rolled back at the end
    };
    std::optional<RigaOccupata> occupata;
    struct Caso {
        std::string nome;
        std::function<void(FatturaProva &)> prepara;
        std::string copione;
        bool archiviata = true;
    };
    const std::vector<Caso> casi = {
        {"fattura sparita", [](FatturaProva &) {},
         "answer OK Errore grave: è sparita una fattura: Ft. del 09/03/2024 N° 9\n", false},
        {"tipo documento sconosciuto", [](FatturaProva &f) { f.tipo = "NOTIPO"; },
         "answer OK Errore grave su tipo documento: Ft. del 09/03/2024 N° 9\n"},
        {"cliente senza conto",
         [this](FatturaProva &f) {
             Persona("CLIENTI", "7", "", "");
             f.persona = "7";
         },
         "answer OK Contabilizzazione fallita: cliente senza conto associato\n"
         "answer OK Errore grave di contabilizzazione: Ft. del 09/03/2024 N° 9\n"},
        {"scrittura di REGISTRATO impossibile", [](FatturaProva &f) { f.id = "OCCUPATA"; },
         "answer OK Errore interno durante il settaggio di REGISTRATO per la fattura OCCUPATA\n"},
    };
    int n = 0;
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        ++n;
        const FatturaProva prima = Semplice("P" + std::to_string(n), "P" + std::to_string(n), Giorno(8, 3));
        FatturaProva f = Semplice("S" + std::to_string(n), "9", Giorno(9, 3));
        caso.prepara(f);
        Archivia(false, prima);
        if (caso.archiviata) Archivia(false, f);
        if (f.id == "OCCUPATA") occupata.emplace(inst.archivio(), f.id);
        NuovaIstantanea();
        const size_t testatePrima = Testate().size();
        Lista(false, {{&prima, ""}, {&f, ""}});
        Box(Conferma() + caso.copione);
        const EsitoContabilizzazione esito = Contabilizza();
        occupata.reset();
        EXPECT_FALSE(esito.Terminata);
        EXPECT_EQ(esito.Registrate, 1);
        EXPECT_EQ(Testate().size(), testatePrima + 1);
        EXPECT_EQ(Marcatura(prima.id).first, "1");
        if (caso.archiviata) EXPECT_EQ(Marcatura(f.id).first, "0");
        const std::string nota = lavoroDir + "PNOTA/ContabInCorso";
        EXPECT_TRUE(!fileExists(nota) || std::filesystem::file_size(nota) == 0);
        OgniRegistrazioneQuadra();
        // Out of the way of the next case, which uses the same number and date.
        Esegui(inst.archivio(), "DELETE FROM FATTURE WHERE ID = :ID", [&](firebird::Query &q) { q.setParam("ID", f.id); });
    }
}

// Journal in use, empty list, confirmation refused: nothing is done.
TEST_F(EsecuzioneContabilizzazioneTest, NullaSenzaBloccoListaOConferma) {
    const FatturaProva f = Semplice("F1", "1", Giorno(5, 3));
    Archivia(false, f);
    {
        Lista(false, {});
        Box("answer OK Generare prima la lista fatture\n");
        EXPECT_FALSE(Contabilizza().Avviata);
    }
    {
        Lista(false, {{&f, ""}});
        Box("answer No Confermare contabilizzazione fatture?\n");
        EXPECT_FALSE(Contabilizza().Avviata);
    }
    {
        BloccoPrimaNota altro(lavoroDir + "PNOTA");
        ASSERT_TRUE(altro.Acquisito());
        Box("answer OK Attenzione: Impossibile procedere alla contabilizzazione delle fatture. La tabella della "
            "prima nota è utilizzata da un altro utente\n");
        EXPECT_FALSE(Contabilizza().Avviata);
    }
    EXPECT_TRUE(Testate().empty());
    EXPECT_EQ(Marcatura("F1").first, "0");
}

// Bills: mode 0 posts the invoice and a transfer entry whose code goes to IDPNOTA; mode 2 posts the
// transfer alone and writes nothing back; the bills' own flag or, with EffettiNoCheckCont 1, the
// invoice's REGISTRATO tells what is already posted, and a bill already posted is not in the transfer.
TEST_F(EsecuzioneContabilizzazioneTest, EffettiNeiModiZeroEDue) {
    const Linee dueEffetti = {"A 05001000001 1.220,00", "D 05010000001 610,00 \" al 30/04/2024\"",
                              "D 05010000001 610,00 \" al 31/05/2024\""};
    struct Caso {
        std::string nome;
        TipoContabilizzazione tipo;
        long long noCheck;
        std::string registrato;
        int primaContabilizzata;         // Contabilizzato of the first instalment before the run
        size_t registrazioni;            // entries written
        std::vector<long long> flag;     // Contabilizzato of the two instalments afterwards
        std::string marcatura;           // REGISTRATO/IDPNOTA afterwards
        Linee giro;                      // lines of the transfer entry
    };
    const std::vector<Caso> casi = {
        {"fatture ed effetti", TipoContabilizzazione::FattureEdEffetti, 0, "0", 0, 2, {1, 1}, "1/2", dueEffetti},
        {"fatture ed effetti senza controllo", TipoContabilizzazione::FattureEdEffetti, 1, "0", 0, 2, {0, 0}, "1/2",
         dueEffetti},
        {"solo effetti", TipoContabilizzazione::SoloEffetti, 0, "1", 0, 1, {1, 1}, "1/<NULL>", dueEffetti},
        {"solo effetti, il primo già contabilizzato", TipoContabilizzazione::SoloEffetti, 0, "1", 1, 1, {1, 1},
         "1/<NULL>", {"A 05001000001 610,00", "D 05010000001 610,00 \" al 31/05/2024\""}},
        {"solo effetti senza controllo", TipoContabilizzazione::SoloEffetti, 1, "1", 0, 0, {0, 0}, "1/<NULL>", {}},
        {"solo fatture", TipoContabilizzazione::SoloFatture, 0, "0", 0, 1, {0, 0}, "1/1", {}},
    };
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        Svuota("PNOTA");
        Svuota("PNOTAMOV");
        Svuota("SCADCLI");
        Esegui(inst.archivio(), "DELETE FROM FATTURE");
        FatturaProva f = Semplice("E1", "30", Giorno(15, 3));
        f.pagamento = 4;
        f.registrato = caso.registrato;
        Archivia(false, f);
        Rate(false, f, {{1, Giorno(30, 4), 610, 2, caso.primaContabilizzata}, {2, Giorno(31, 5), 610}});
        Lista(false, {{&f, ""}});
        ImpostazioniContabilizzazione imp = LeggiImpostazioniDitta(lavoroDir);
        imp.EffettiNoCheckCont = caso.noCheck;
        Box(Conferma() + kTerminata);
        ASSERT_TRUE(Contabilizza(false, caso.tipo, imp).Terminata);
        EXPECT_EQ(Testate().size(), caso.registrazioni);
        EXPECT_EQ(Contabilizzate(false), caso.flag);
        const auto m = Marcatura("E1");
        EXPECT_EQ(m.first + "/" + m.second, caso.marcatura);
        Linee giro;
        for (const TestataPNota &h : Testate())
            if (h.causale == 20) giro = RigheDi(h.codiceInterno);
        EXPECT_EQ(giro, caso.giro);
        OgniRegistrazioneQuadra();
    }
}

// The bills always go into transfer entries that balance: more than 24 bills are all posted in one entry,
// bills whose exceptions name two reason codes get one entry per code (each built from its own code),
// instalments stored with more decimals than the document has are posted rounded, and bills that do not
// add up to the amount to be paid are refused whole, nothing written, the invoice left unposted.
TEST_F(EsecuzioneContabilizzazioneTest, EffettiSempreInRegistrazioniQuadrate) {
    TipoDoc({"FTE", 1, "F", 0});
    Eccezione("FTE", 2, 1, 20);
    Eccezione("FTE", 2, 2, 21);
    std::vector<RataProva> trenta;
    Linee trentaRighe = {"A 05001000001 1.220,00"};
    for (int k = 1; k <= 30; ++k) {
        const Date scadenza = Giorno(15, 3).addDays(30 * k);
        trenta.push_back({k, scadenza, k < 30 ? 40.67 : 40.57});
        trentaRighe.push_back(std::string("D 05010000001 ") + (k < 30 ? "40,67" : "40,57") + " \" al " +
                              scadenza.toItalian() + "\"");
    }
    struct Caso {
        std::string nome;
        std::string tipo;
        std::vector<RataProva> rate;
        int causale2;                  // of the list
        std::vector<Linee> giri;       // the transfer entries' lines, in order
        std::string riepilogo;         // the run's report
    };
    const std::vector<Caso> casi = {
        {"trenta effetti", "FTV", trenta, 20, {trentaRighe}, ""},
        {"due causali dalle eccezioni", "FTE",
         {{1, Giorno(30, 4), 610, 2, 0, 0, 1}, {2, Giorno(31, 5), 610, 2, 0, 0, 2}}, 0,
         {{"A 05001000001 610,00", "D 05010000001 610,00 \" al 30/04/2024\""},
          {"A 05001000001 610,00", "D 05010000002 610,00 \" al 31/05/2024\""}},
         ""},
        {"rate con tre decimali", "FTV", {{1, Giorno(30, 4), 610}, {2, Giorno(31, 5), 609.995}}, 20,
         {{"A 05001000001 1.220,00", "D 05010000001 610,00 \" al 30/04/2024\"", "D 05010000001 610,00 \" al 31/05/2024\""}},
         ""},
        {"rate che non fanno il totale", "FTV", {{1, Giorno(30, 4), 610}, {2, Giorno(31, 5), 609.98}}, 20, {},
         "\r\nFt. del 15/03/2024 N° 30: differenza di 0,02 tra totale da pagare e totale rate, fattura non "
         "contabilizzata"},
    };
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        Svuota("PNOTA");
        Svuota("PNOTAMOV");
        Svuota("SCADCLI");
        Esegui(inst.archivio(), "DELETE FROM FATTURE");
        FatturaProva f = Semplice("E1", "30", Giorno(15, 3));
        f.tipo = caso.tipo;
        f.pagamento = 4;
        Archivia(false, f);
        Rate(false, f, caso.rate);
        Lista(false, {{&f, "", caso.causale2}});
        Box(Conferma() + kTerminata);
        const EsitoContabilizzazione esito = Contabilizza(false, TipoContabilizzazione::FattureEdEffetti);
        ASSERT_TRUE(esito.Terminata);
        EXPECT_EQ(esito.Riepilogo, caso.riepilogo);
        std::vector<Linee> giri;
        for (const TestataPNota &h : Testate())
            if (h.causale != 1) giri.push_back(RigheDi(h.codiceInterno));
        EXPECT_EQ(giri, caso.giri);
        const bool posted = !caso.giri.empty();
        EXPECT_EQ(Testate().size(), posted ? caso.giri.size() + 1 : 0u);
        EXPECT_EQ(Marcatura("E1").first, posted ? "1" : "0");
        EXPECT_EQ(Contabilizzate(false), std::vector<long long>(caso.rate.size(), posted ? 1 : 0));
        OgniRegistrazioneQuadra();
    }
}

// Two purchase invoices of one batch with the same protocol: the run checks the journal again before it
// writes, so the second is refused even when the list says it is postable.
TEST_F(EsecuzioneContabilizzazioneTest, ProtocolloPresoNelLottoRespinto) {
    TipoDoc({"FTA", 11, "F", 0, "20005000002", "D", "20005000001", "D", "15001000002", "A", "25015000001", "A",
             "20015000002", "D"});
    std::vector<FatturaProva> fatture;
    for (const char *numero : {"77", "78"}) {
        FatturaProva f;
        f.id = std::string("A") + numero;
        f.linea = "FTCAR";
        f.numero = numero;
        f.persona = "101";
        f.tipo = "FTA";
        f.data = Giorno(28, 2);
        f.pagamento = 3;
        f.totaleMerce = f.totaleImponibile = 500;
        f.totaleDocumento = 610;
        f.iva = {{500, 110, 22}};
        f.protocollo = "17";
        f.dataRegistrazione = Giorno(4, 3);
        Archivia(true, f);
        fatture.push_back(f);
    }
    Lista(true, {{&fatture[0], "", 0}, {&fatture[1], "", 0}});
    Box(Conferma(true) + kTerminata);
    const EsitoContabilizzazione esito = Contabilizza(true);
    EXPECT_TRUE(esito.Terminata);
    EXPECT_EQ(esito.Registrate, 1);
    EXPECT_EQ(esito.Respinte, 1);
    EXPECT_EQ(esito.Riepilogo, "\r\nFt. car. del 28/02/2024 N° 78: numero protocollo impegnato, fattura non contabilizzata");
    ASSERT_EQ(Testate().size(), 1u);
    EXPECT_EQ(Testate()[0].nDocumento, "77");
    EXPECT_EQ(Marcatura("A78", true).first, "0");
    OgniRegistrazioneQuadra();
}

// The note of a dead run names each flagged bill by its document and instalment number: a schedule saved
// meanwhile, which renumbers CodiceInterno, does not hide the bill from the undo. A note of an older
// version, by CodiceInterno, is still settled.
TEST_F(EsecuzioneContabilizzazioneTest, NotaRitrovaLaRataDopoIlSalvataggioDelloScadenzario) {
    FatturaProva f = Semplice("E1", "30 A/B", Giorno(15, 3));
    Archivia(false, f);
    Rate(false, f, {{1, Giorno(30, 4), 610, 2, 1, 5001}, {2, Giorno(31, 5), 610, 2, 1, 5002}});
    {
        NotaContabilizzazione nota(lavoroDir + "PNOTA");
        nota.Fattura("FATTURE", "E1", true);
        nota.Rata("SCADCLI", f.data, f.numero, f.persona, 1);
    }
    {
        // The editor's save: the instalments written again under new internal codes.
        tables::Table t = Tabella("SCADCLI");
        t.open();
        for (; !t.eof(); t.next()) {
            t.edit();
            t.fieldByName("CodiceInterno").setFloat(t.fieldByName("CodiceInterno").asFloat() + 100);
            t.post();
        }
    }
    EsitoRipristino esito = RipristinaContabilizzazione(*dataModule);
    EXPECT_TRUE(esito.NotaTrovata);
    EXPECT_EQ(esito.RateRiaperte, 1);
    EXPECT_EQ(Contabilizzate(false), (std::vector<long long>{0, 1}));

    std::ofstream(lavoroDir + "PNOTA/ContabInCorso") << "fattura FATTURE 1 E1\nrata SCADCLI 5102\n";
    esito = RipristinaContabilizzazione(*dataModule);
    EXPECT_EQ(esito.RateRiaperte, 1);
    EXPECT_EQ(Contabilizzate(false), (std::vector<long long>{0, 0}));
    EXPECT_EQ(std::filesystem::file_size(lavoroDir + "PNOTA/ContabInCorso"), 0u);
}

// A run that died inside a group left a note of several invoices: the one whose write-back the company
// database shows as committed stays as it is, the others are taken back with their entries and flags.
TEST_F(EsecuzioneContabilizzazioneTest, NotaDiUnGruppoAnnullaSoloLeFattureSenzaScrittura) {
    const FatturaProva a = Semplice("G1", "1", Giorno(5, 3)), b = Semplice("G2", "2", Giorno(6, 3));
    Archivia(false, a);
    Archivia(false, b);
    Lista(false, {{&a, ""}, {&b, ""}});
    Box(Conferma() + kTerminata);
    ASSERT_EQ(Contabilizza().Registrate, 2);
    const std::vector<TestataPNota> testate = Testate();
    ASSERT_EQ(testate.size(), 2u);
    {
        NotaContabilizzazione nota(lavoroDir + "PNOTA");
        for (const auto &[f, h] : {std::pair{&a, testate[0]}, std::pair{&b, testate[1]}}) {
            nota.Fattura("FATTURE", f->id, true);
            nota.Registrazione(h.codiceInterno, h.dataRegistrazione, h.nRegistrazione);
        }
    }
    // G2's write-back never reached the commit.
    Esegui(inst.archivio(), "UPDATE FATTURE SET REGISTRATO = '0', IDPNOTA = NULL WHERE ID = 'G2'", {});

    const EsitoRipristino esito = RipristinaContabilizzazione(*dataModule);
    EXPECT_TRUE(esito.NotaTrovata);
    EXPECT_EQ(esito.Fatture, 2);
    EXPECT_EQ(esito.Completate, 1);
    EXPECT_EQ(esito.Annullate, (std::vector<long long>{testate[1].codiceInterno}));
    ASSERT_EQ(Testate().size(), 1u);
    EXPECT_EQ(Testate()[0].nDocumento, "1");
    EXPECT_EQ(Marcatura("G1").first, "1");
    EXPECT_EQ(std::filesystem::file_size(lavoroDir + "PNOTA/ContabInCorso"), 0u);
    OgniRegistrazioneQuadra();
}

} // namespace
} // namespace bpx::test
