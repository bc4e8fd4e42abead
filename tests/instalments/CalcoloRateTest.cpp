// The instalment calculation as the books read it: a payment term and a document in, start date, count,
// due dates and amounts out, for each of the three callers where they differ; and the dates that cannot
// exist, reported with the term and the instalment.
#include "instalments/CalcoloRate.h"

#include "common/ItalianFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bpx;

namespace {

Date D(const char *testo) { return *Date::parseItalian(testo); }

Pagamento termine(int diff, int intervallo, std::array<EsclusioneMese, 3> esclusioni = {}) {
    Pagamento p;
    p.Codice = 6;
    p.Descrizione = "RB prova";
    p.NumeroRate = 3;
    p.DiffGGRata1DaDecorr = diff;
    p.IntervalloMesiTraRate = intervallo;
    p.Esclusioni = esclusioni;
    return p;
}

std::vector<std::string> scadenze(const CalcoloRate &c, const Date &decorrenza, int n) {
    std::vector<std::string> out;
    for (int k = 1; k <= n; ++k) out.push_back(c.CalcolaDataRata(k, decorrenza).toItalian());
    return out;
}

std::vector<std::string> importi(const CalcoloRate &c, int n, const Date &documento, double iva, double totale) {
    std::vector<std::string> out;
    for (int k = 1; k <= n; ++k)
        out.push_back(formatFloat(c.CalcolaImportoRata(k, n, documento, Importo::DelDocumento(iva, documento),
                                                       Importo::DelDocumento(totale, documento))
                                      .Valore()));
    return out;
}

} // namespace

TEST(CalcoloRate, EuroStartsOnTheFirstOfJanuary2002) {
    EXPECT_EQ(kInizioEuro, Date::fromYmd(2002, 1, 1));
}

TEST(CalcoloRate, DueDatesOfTheThreeCallers) {
    using C = Chiamante;
    const std::array<EsclusioneMese, 3> agosto0{{{8, 0, 0}}};
    const std::array<EsclusioneMese, 3> agosto1{{{8, 1, 10}}};
    const std::array<EsclusioneMese, 3> agosto2{{{8, 2, 20}}};
    struct Caso {
        const char *nome;
        Pagamento pagamento;
        Chiamante chiamante;
        const char *decorrenza;
        std::vector<std::string> attese;
    };
    const Caso casi[] = {
        // Month steps keep the starting day where the month has it; 31/01 is a month end, so the rule holds.
        {"30 gg da fine gennaio", termine(30, 1), C::EditorScadenze, "31/01/2003", {"28/02/2003", "31/03/2003"}},
        {"60 gg da fine gennaio", termine(60, 1), C::EditorScadenze, "31/01/2003", {"31/03/2003"}},
        {"45 gg da fine gennaio", termine(45, 1), C::EditorScadenze, "31/01/2003", {"31/03/2003"}},
        {"fine aprile mensile", termine(0, 1), C::EditorScadenze, "30/04/2003",
         {"30/04/2003", "31/05/2003", "30/06/2003"}},
        {"agosto escluso tipo 0", termine(30, 1, agosto0), C::EditorScadenze, "15/07/2003",
         {"15/09/2003", "15/10/2003"}},
        {"agosto escluso tipo 1", termine(30, 1, agosto1), C::EditorScadenze, "15/07/2003",
         {"10/09/2003", "15/09/2003"}},
        {"agosto escluso tipo 2, editor", termine(30, 1, agosto2), C::EditorScadenze, "15/07/2003", {"20/08/2003"}},
        {"agosto escluso tipo 2, generazione", termine(30, 1, agosto2), C::GenerazioneScadenze, "15/07/2003",
         {"20/08/2003"}},
        {"agosto escluso tipo 2, analisi", termine(30, 1, agosto2), C::AnalisiScadenze, "15/07/2003",
         {"20/09/2003"}},
        {"150 gg, editor", termine(150, 1), C::EditorScadenze, "10/03/2003", {"10/08/2003"}},
        {"150 gg, generazione", termine(150, 1), C::GenerazioneScadenze, "10/03/2003", {"07/08/2003"}},
        {"150 gg, analisi", termine(150, 1), C::AnalisiScadenze, "10/03/2003", {"07/08/2003"}},
        // Own cases: chains of excluded months.
        // August and September both excluded with type 0: after the move out of August the second entry still
        // compares with August, so September is kept; the move is carried into the instalments after it.
        {"agosto e settembre tipo 0", termine(30, 1, {{{8, 0, 0}, {9, 0, 0}}}), C::EditorScadenze, "15/06/2003",
         {"15/07/2003", "15/09/2003", "15/10/2003"}},
        // Type 1 advances the running month, so a following entry for September moves it again.
        {"agosto tipo 1 poi settembre tipo 2", termine(30, 1, {{{8, 1, 10}, {9, 2, 25}}}), C::EditorScadenze,
         "15/07/2003", {"25/09/2003"}},
        // December excluded with type 1 crosses into January of the next year.
        {"dicembre tipo 1", termine(30, 1, {{{12, 1, 10}}}), C::EditorScadenze, "15/11/2003",
         {"10/01/2004", "15/01/2004"}},
        // A posticipo day moves only the instalment asked for; the month-end rule then holds for the others.
        {"fine mese con agosto tipo 1", termine(30, 1, {{{8, 1, 10}}}), C::EditorScadenze, "31/07/2003",
         {"10/09/2003", "30/09/2003", "31/10/2003"}},
        // A type-0 move with the month-end rule lands on the end of the following month.
        {"fine mese con agosto tipo 0", termine(30, 1, agosto0), C::EditorScadenze, "30/06/2003",
         {"31/07/2003", "30/09/2003", "31/10/2003"}},
        {"fine luglio con agosto tipo 0", termine(30, 1, agosto0), C::EditorScadenze, "31/07/2003",
         {"30/09/2003", "31/10/2003", "30/11/2003"}},
        // Month ends across February of a leap year.
        {"fine gennaio bisestile", termine(30, 1), C::GenerazioneScadenze, "31/01/2024",
         {"29/02/2024", "31/03/2024", "30/04/2024"}},
        // Not a month end: each instalment steps from the one before, so a day lost in February stays lost.
        {"30 gennaio", termine(30, 1), C::GenerazioneScadenze, "30/01/2023", {"28/02/2023", "28/03/2023"}},
        {"intervallo bimestrale", termine(0, 2), C::GenerazioneScadenze, "15/11/2023",
         {"15/11/2023", "15/01/2024", "15/03/2024"}},
        {"giorni non multipli di 30", termine(45, 1), C::GenerazioneScadenze, "10/01/2023",
         {"24/02/2023", "24/03/2023"}},
    };
    for (const Caso &c : casi) {
        const CalcoloRate calcolo(c.pagamento, c.chiamante);
        EXPECT_EQ(scadenze(calcolo, D(c.decorrenza), int(c.attese.size())), c.attese) << c.nome;
    }
}

TEST(CalcoloRate, StartDate) {
    struct Caso {
        int decorrenza, giorno;
        const char *documento, *attesa;
    };
    const Caso casi[] = {
        {0, 0, "15/02/2024", "15/02/2024"}, {1, 0, "15/02/2024", "29/02/2024"}, {1, 0, "10/12/2023", "31/12/2023"},
        {2, 10, "15/02/2024", "10/02/2024"},   // can lie before the document date
        {7, 10, "15/02/2024", "15/02/2024"},   // unknown kinds act as the document date
    };
    for (const Caso &c : casi) {
        Pagamento p = termine(0, 1);
        p.Decorrenza = c.decorrenza;
        p.GiornoDecorrenza = c.giorno;
        EXPECT_EQ(CalcoloRate(p, Chiamante::EditorScadenze).CalcolaDecorrenzaPagamento(D(c.documento)).toItalian(),
                  c.attesa)
            << c.decorrenza << " " << c.documento;
    }
}

TEST(CalcoloRate, StoredStartDateWinsAsEachCallerSays) {
    Pagamento p = termine(0, 1);
    p.Decorrenza = 1;
    const Date documento = D("10/05/2024"), calcolata = D("31/05/2024");
    struct Caso {
        Chiamante chiamante;
        const char *memorizzata;
        Date attesa;
    };
    const Caso casi[] = {
        {Chiamante::EditorScadenze, "20/05/2024", D("20/05/2024")},
        {Chiamante::EditorScadenze, "01/01/1900", calcolata},
        {Chiamante::EditorScadenze, "", calcolata},
        {Chiamante::GenerazioneScadenze, "20/05/2024", D("20/05/2024")},
        {Chiamante::GenerazioneScadenze, "01/01/1900", D("01/01/1900")},
        {Chiamante::GenerazioneScadenze, "31/12/1899", calcolata},
        {Chiamante::AnalisiScadenze, "20/05/2024", calcolata},
    };
    for (const Caso &c : casi) {
        const Date memorizzata = *c.memorizzata ? D(c.memorizzata) : Date();
        EXPECT_EQ(CalcoloRate(p, c.chiamante).Decorrenza(documento, memorizzata), c.attesa)
            << int(c.chiamante) << " " << c.memorizzata;
    }
}

TEST(CalcoloRate, NumberOfInstalments) {
    struct Caso {
        int numero;
        double minimo, totale;
        Chiamante chiamante;
        int attese;
    };
    const Caso casi[] = {
        {4, 0, 150, Chiamante::EditorScadenze, 4},
        {4, 50, 150, Chiamante::EditorScadenze, 3},   // 37.5 is below 50: 150 / 50
        {4, 50, 30, Chiamante::EditorScadenze, 1},    // 0, raised to 1
        {4, 50, 200, Chiamante::EditorScadenze, 4},   // 50 each is enough
        {4, 50.4, 150, Chiamante::GenerazioneScadenze, 3},   // the minimum is taken as a whole amount
        {0, 50, 1000, Chiamante::EditorScadenze, 1},
        {0, 50, 1000, Chiamante::GenerazioneScadenze, 0},
        {0, 50, 1000, Chiamante::AnalisiScadenze, 1},
        {0, 0, 1000, Chiamante::EditorScadenze, 0},
        {3, 0.3, 0.5, Chiamante::EditorScadenze, 1},   // a minimum below one unit divides nothing
    };
    for (const Caso &c : casi) {
        Pagamento p = termine(0, 1);
        p.NumeroRate = c.numero;
        p.ValoreMinimoRata = c.minimo;
        EXPECT_EQ(CalcoloRate(p, c.chiamante).CalcolaNumeroRate(Importo(c.totale, 2)), c.attese)
            << c.numero << " " << c.minimo << " " << c.totale << " " << int(c.chiamante);
    }
}

TEST(CalcoloRate, AmountsWithVatFlagsAndRounding) {
    struct Caso {
        const char *nome;
        const char *documento;
        int n;
        double iva, totale;
        bool ivaPrima, soloIva;
        double unita;
        bool rotti;
        std::vector<std::string> attesi;
    };
    const Caso casi[] = {
        {"euro", "15/03/2003", 3, 0, 100, false, false, 0, false, {"33,34", "33,33", "33,33"}},
        {"lire", "15/03/2001", 3, 0, 100000, false, false, 0, false, {"33334", "33333", "33333"}},
        {"lire a migliaia", "15/03/2001", 3, 0, 100000, false, false, 1000, true, {"34000", "33000", "33000"}},
        {"unità senza rotti: conta solo l'euro", "15/03/2003", 3, 0, 100, false, false, 1000, false,
         {"33,34", "33,33", "33,33"}},
        {"euro a unità intere", "15/03/2003", 3, 0, 100, false, false, 1, true, {"34", "33", "33"}},
        {"iva sulla prima", "15/03/2003", 2, 220, 1220, true, false, 0, false, {"720", "500"}},
        {"prima solo iva", "15/03/2003", 3, 220, 1220, false, true, 0, false, {"220", "500", "500"}},
        {"prima solo iva con resto", "15/03/2003", 4, 220, 1220, false, true, 0, false,
         {"220,01", "333,33", "333,33", "333,33"}},
        // Nothing left to share: the whole total is the one instalment, never a division by zero.
        {"prima solo iva, una rata", "15/03/2003", 1, 220, 1220, false, true, 0, false, {"1220"}},
        {"una rata", "15/03/2003", 1, 220, 1220, false, false, 0, false, {"1220"}},
        {"ultimo giorno di lire", "31/12/2001", 2, 0, 1001, false, false, 0, false, {"501", "500"}},
        {"primo giorno di euro", "01/01/2002", 2, 0, 1001, false, false, 0, false, {"500,5", "500,5"}},
        {"nota di credito", "15/03/2003", 3, 0, -100, false, false, 0, false, {"-33,34", "-33,33", "-33,33"}},
        // A stored total finer than its document is taken at the document's decimals before it is shared:
        // no instalment ever carries decimals its document does not have.
        {"lire con decimali nel totale", "15/03/2001", 2, 0, 1000.6, false, false, 0, false, {"501", "500"}},
    };
    for (const Caso &c : casi) {
        Pagamento p = termine(0, 1);
        p.IvaSuPrimaRata = c.ivaPrima;
        p.PrimaRataSoloIva = c.soloIva;
        p.ArrotondamentoRateALire = c.unita;
        p.RottiSuPrimaRata = c.rotti;
        const CalcoloRate calcolo(p, Chiamante::EditorScadenze);
        EXPECT_EQ(importi(calcolo, c.n, D(c.documento), c.iva, c.totale), c.attesi) << c.nome;
        const Importo totale = Importo::DelDocumento(c.totale, D(c.documento));
        Importo somma = Importo::DelDocumento(0, D(c.documento));
        for (int k = 1; k <= c.n; ++k)
            somma += calcolo.CalcolaImportoRata(k, c.n, D(c.documento), Importo::DelDocumento(c.iva, D(c.documento)),
                                                totale);
        EXPECT_EQ(somma.Unita(), totale.Unita()) << c.nome;
        EXPECT_EQ(somma.Decimali(), totale.Decimali()) << c.nome;
    }
}

TEST(CalcoloRate, ADayTheMonthLacksNamesTheTermAndTheInstalment) {
    // Posticipo day 31 falls in September (30 days) for the first instalment only.
    Pagamento p = termine(30, 1, {{{8, 1, 31}}});
    const CalcoloRate calcolo(p, Chiamante::GenerazioneScadenze);
    try {
        calcolo.CalcolaDataRata(1, D("15/07/2003"));
        ADD_FAILURE() << "nessun errore";
    } catch (const ErroreDataRata &e) {
        EXPECT_EQ(std::string(e.what()), "Pagamento 6 \"RB prova\": impossibile calcolare la scadenza della rata 1: "
                                         "il giorno di posticipo 31 non esiste in settembre 2003");
        EXPECT_EQ(e.rata, 1);
    }

    // A schedule stops at the instalment that cannot exist and keeps those before it.
    Pagamento q = termine(0, 1, {{{9, 2, 31}}});
    const PianoRate piano =
        CalcolaPianoRate(CalcoloRate(q, Chiamante::EditorScadenze), D("15/07/2003"), Date(), Importo(0, 2), Importo(300, 2));
    EXPECT_EQ(piano.numeroRate, 3);
    ASSERT_EQ(piano.rate.size(), 2u);
    EXPECT_EQ(piano.rate[0].scadenza.toItalian(), "15/07/2003");
    EXPECT_EQ(piano.rate[1].scadenza.toItalian(), "15/08/2003");
    ASSERT_TRUE(piano.errore);
    EXPECT_EQ(*piano.errore, "Pagamento 6 \"RB prova\": impossibile calcolare la scadenza della rata 3: "
                             "il giorno di posticipo 31 non esiste in settembre 2003");

    // A start day the month lacks: not even the first instalment, and the text says so.
    Pagamento r = termine(0, 1);
    r.Decorrenza = 2;
    r.GiornoDecorrenza = 31;
    EXPECT_THROW(CalcoloRate(r, Chiamante::EditorScadenze).CalcolaDecorrenzaPagamento(D("10/04/2003")), ConversionError);
    const PianoRate senza = CalcolaPianoRate(CalcoloRate(r, Chiamante::EditorScadenze), D("10/04/2003"), Date(), Importo(0, 2), Importo(300, 2));
    EXPECT_TRUE(senza.rate.empty());
    ASSERT_TRUE(senza.errore);
    EXPECT_EQ(*senza.errore, "Pagamento 6 \"RB prova\": impossibile calcolare la scadenza della rata 1: "
                             "il giorno di decorrenza 31 non esiste in aprile 2003");
    // The same term is fine where the month has the day.
    EXPECT_EQ(CalcolaPianoRate(CalcoloRate(r, Chiamante::EditorScadenze), D("10/05/2003"), Date(), Importo(0, 2), Importo(300, 2)).rate.size(),
              3u);
}

TEST(CalcoloRate, MesiDopoNeverFails) {
    EXPECT_EQ(CalcoloRate::MesiDopo(1, D("31/01/2003")).toItalian(), "28/02/2003");
    EXPECT_EQ(CalcoloRate::MesiDopo(2, D("31/01/2003")).toItalian(), "31/03/2003");
    EXPECT_EQ(CalcoloRate::MesiDopo(13, D("31/01/2003")).toItalian(), "29/02/2004");
    EXPECT_EQ(CalcoloRate::MesiDopo(0, D("31/01/2003")).toItalian(), "31/01/2003");
    EXPECT_EQ(CalcoloRate::MesiDopo(-2, D("31/01/2003")).toItalian(), "31/01/2003");
}
