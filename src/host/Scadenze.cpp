// bpx scadenze: the due-date generation of a line's invoices through the window the exports
// ShowGenScadFormX / ShowGenScadCarFormX open, driven by a script of the command's own: dates, numbers
// and line typed in its controls, analysis, generation, confirmation, close. The summary is read from
// what the window left: the list of its analysis as its grid showed it, its memo of irregularities, the
// schedule table and the invoices' bank charges.
#include "host/Comandi.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "host/LavoroFinestra.h"
#include "host/Segnali.h"
#include "host/demo/DemoInstallazione.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"

#include <iostream>
#include <map>

namespace bpx::host {

namespace {

// A lone --help or -h prints this to standard output and ends with kRiuscito. Every usage error
// prints it to standard error before returning.
constexpr const char *kUsoScadenze =
    "Uso: bpx scadenze [--home DIR] [--utente N] [--acquisti] --linea L --da GG/MM/AAAA --a GG/MM/AAAA\n"
    "                  [--numeri N1-N2]\n"
    "Genera le scadenze delle fatture della linea L nel periodo (e, se indicati, nei numeri da N1 a N2) che\n"
    "non ne hanno, come i pulsanti \"Analizza fatture\" e \"Genera scadenze e assegna spese banc.\" della\n"
    "finestra \"Scadenza Pagamenti Fattura\"; con --acquisti le fatture di carico.\n"
    "  --home DIR    la cartella dell'installazione (altrimenti BRINAPX_HOME, altrimenti ./demo-data)\n"
    "  --utente N    l'utente di cui usare la ditta (predefinito 1)\n"
    "Il registro della finestra va sullo standard error, il riepilogo sullo standard output, un fatto per riga.\n"
    "Uscita: 0 generazione terminata (o nessuna fattura da elaborare), 1 generazione non riuscita o già in\n"
    "corso per la ditta, 2 riga di comando errata, 128 + il numero del segnale se interrotta.\n";

using Chiave = std::pair<int, std::string>;   // invoice date (day number), number

// The bank charges of the line's invoices of the period, as the company database has them now.
std::map<Chiave, double> SpeseBancarie(Ditta &ditta, bool acquisti, const std::string &linea, const Date &dal,
                                       const Date &al) {
    // Each key joins the date's day number with the trimmed number. The same invoice read before
    // and after the window therefore gives the same key, even when its number is padded. Two rows
    // with the same date and number keep the last amount read. The transaction is committed once
    // the rows are read.
    std::map<Chiave, double> spese;
    firebird::Query q(ditta.Store().IBDatabase1(), ditta.Store().IBTransaction1());
    q.setSql(std::string("SELECT DATADOCUMENTO, NDOCUMENTO, SPESEBANCARIE FROM ") + (acquisti ? "FATTURECAR" : "FATTURE") +
             " WHERE LINEA = :LINEA AND DATADOCUMENTO BETWEEN :DAL AND :AL");
    q.setParam("LINEA", linea);
    q.setParam("DAL", dal);
    q.setParam("AL", al);
    q.open();
    for (; !q.eof(); q.next())
        spese[{q.field(0).asDate().dayNumber(), trim(q.field(1).asString())}] = q.field(2).asFloat();
    q.close();
    ditta.Store().IBTransaction1().commit();
    return spese;
}

// A column the row lacks reads as empty, so a row without Status is never counted as "Err".
std::string Campo(const std::map<std::string, std::string> &riga, const char *nome) {
    const auto it = riga.find(nome);
    return it == riga.end() ? std::string() : trim(it->second);
}

// Splits on '\n' and prints each line trimmed and indented by rientro, skipping blank ones. "a\n\n
// b" prints two lines, "a" and "b". A last line without its newline is printed too.
void StampaRighe(const std::string &testo, const char *rientro) {
    size_t inizio = 0;
    while (inizio < testo.size()) {
        size_t fine = testo.find('\n', inizio);
        if (fine == std::string::npos) fine = testo.size();
        const std::string riga = trim(testo.substr(inizio, fine - inizio));
        if (!riga.empty()) std::cout << rientro << riga << "\n";
        inizio = fine + 1;
    }
}

// Codes match only as whole words, because both the list and the code are padded with spaces. "Dec
// B" gives "decorrenza calcolata, banca incompleta", while "Bx" matches nothing. The words always
// come in this fixed order, whatever order the codes had, and unknown codes are dropped.
std::string Avvisi(const std::string &codici) {
    std::string out;
    auto aggiungi = [&](const char *codice, const char *parole) {
        if ((" " + codici + " ").find(std::string(" ") + codice + " ") == std::string::npos) return;
        out += (out.empty() ? "" : ", ") + std::string(parole);
    };
    aggiungi("Dec", "decorrenza calcolata");
    aggiungi("B", "banca incompleta");
    aggiungi("NsB", "nostra banca mancante");
    return out;
}

} // namespace

// The steps run in a fixed order: arguments, the company and its bank charges read before the run,
// the job lock, the window driven by its script, then the summary from what the window left. Once
// the window has shown, the exit status is decided only after the whole summary is printed. A
// failed or interrupted run therefore still reports what it wrote.
int ComandoScadenze(const Opzioni &opzioni, std::optional<Libreria> &libreria) {
    const std::vector<std::string> &a = opzioni.argomenti;
    if (a.size() == 2 && (a[1] == "--help" || a[1] == "-h")) {
        std::cout << kUsoScadenze;
        return kRiuscito;
    }
    bool acquisti = false;
    std::string linea, da, al, numeri;
    // The first argument is skipped. Each option but --acquisti takes the next argument; an option
    // left without it, or any unknown word, is a usage error. A repeated option keeps its last
    // value.
    for (size_t i = 1; i < a.size(); ++i) {
        const bool valore = i + 1 < a.size();
        if (a[i] == "--acquisti") acquisti = true;
        else if (a[i] == "--linea" && valore) linea = a[++i];
        else if (a[i] == "--da" && valore) da = a[++i];
        else if (a[i] == "--a" && valore) al = a[++i];
        else if (a[i] == "--numeri" && valore) numeri = a[++i];
        else {
            std::cerr << kUsoScadenze;
            return kUsoErrato;
        }
    }
    const std::optional<Date> dal = parseDate(da), finoAl = parseDate(al);
    std::string numIniziale, numFinale;
    // "10-20" gives 10 and 20. Text with no dash becomes numIniziale alone and leaves numFinale
    // empty, while "-20" leaves numIniziale empty. The check below refuses both.
    if (!numeri.empty()) {
        const size_t trattino = numeri.find('-');
        numIniziale = trim(numeri.substr(0, trattino));
        numFinale = trattino == std::string::npos ? std::string() : trim(numeri.substr(trattino + 1));
    }
    // Every value becomes a line of the window's script.
    if (trim(linea).empty() || !dal || !finoAl || !ValorePerScript(linea) || !ValorePerScript(numeri) ||
        (!numeri.empty() && (numIniziale.empty() || numFinale.empty()))) {
        std::cerr << kUsoScadenze;
        return kUsoErrato;
    }
    std::uint32_t utente = demo::kUtenteDemo;
    // A given --utente must parse as a user number; without the option the demo user is used.
    if (opzioni.utente && !LeggiNumeroUtente(*opzioni.utente, utente)) {
        std::cerr << "Numero utente non valido: " << *opzioni.utente << "\n" << kUsoScadenze;
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(std::nullopt, opzioni);
    if (!VerificaInstallazione(home)) return kErrore;
    const char *lavoroNome = acquisti ? "scadenze-acquisti" : "scadenze";
    try {
        std::string nomeDitta, nomeUtente, lavoroDir;
        std::map<Chiave, double> spesePrima;
        {
            // This company object lives only in this block. It yields the names, the job folder
            // and the bank charges before the run; the reading after the window opens a new one.
            Ditta prima(home, utente);
            nomeDitta = prima.Store().GetDitta();
            nomeUtente = prima.Store().GetNomeUser();
            lavoroDir = prima.Store().GetV("LavoroDir");
            spesePrima = SpeseBancarie(prima, acquisti, linea, *dal, *finoAl);
        }
        // Purchases use a different lock name. A sales and a purchase generation of one company
        // can therefore run together. A second one of the same kind stops here with kErrore,
        // naming the holder on both streams.
        BloccoLavoro blocco(lavoroDir, lavoroNome, DescrizioneDetentore(lavoroNome, utente, nomeUtente));
        if (!blocco.Preso()) {
            std::cerr << "bpx scadenze: la generazione delle scadenze " << (acquisti ? "delle fatture di carico " : "")
                      << "della ditta " << nomeDitta << " è già in corso: la esegue " << blocco.Detentore() << "\n";
            std::cout << "Generazione non avviata: già in corso per la ditta " << nomeDitta << " ("
                      << blocco.Detentore() << ")\n";
            return kErrore;
        }
        std::cout << "Generazione scadenze " << (acquisti ? "fatture di carico" : "fatture") << " della linea " << linea
                  << " dal " << dal->toItalian() << " al " << finoAl->toItalian()
                  << (numeri.empty() ? std::string() : ", numeri da " + numIniziale + " a " + numFinale) << ", ditta "
                  << nomeDitta << "\n";
        // Flushed so the header line is out before the window's work begins.
        std::cout.flush();
        // A signal already received stops here with 128 plus its number: SIGINT, number 2, gives
        // 130.
        if (const int segnale = SegnaleRicevuto()) {
            std::cout << "Generazione interrotta dal segnale " << NomeSegnale(segnale) << " prima di iniziare\n";
            return 128 + segnale;
        }

        LavoroFinestra lavoro;
        lavoro.esportazione = acquisti ? "ShowGenScadCarFormX" : "ShowGenScadFormX";
        lavoro.argomenti = {"0"};
        lavoro.finestra = acquisti ? "GenScadCarForm" : "GenScadForm";
        // These memo and grid names are the keys looked up in the window's result below.
        lavoro.memo = {"MemoErrori"};
        lavoro.griglie = {"GridGenScad"};
        // Dates go in Italian form, and the numbers go in only when --numeri was given. After
        // Analizza and Genera, the script answers two OK boxes, the confirmation and the end, then
        // closes. With nothing listed, the window reports the missing list instead, which is
        // handled below.
        lavoro.script = "window Scadenza Pagamenti Fattura - Ditta: " + nomeDitta + "\n" +
                        "type EditDataIniziale " + dal->toItalian() + "\n" + "type EditDataFinale " +
                        finoAl->toItalian() + "\n" +
                        (numeri.empty() ? std::string()
                                        : "type EditNumIniziale " + Virgolettato(numIniziale) + "\n" +
                                              "type EditNumFinale " + Virgolettato(numFinale) + "\n") +
                        "choose ComboLinea " + Virgolettato(linea) + "\n" +
                        "click ButtonAnalizza\n"
                        "click ButtonGenera\n"
                        "answer OK Confermare generazione scadenze e assegnazione spese bancarie\n"
                        "answer OK Generazione scadenze terminata\n"
                        "close\n";
        const EsitoFinestra finestra = EseguiLavoroFinestra(home, utente, lavoro, libreria);
        // Read once after the window returns. The summary below is printed in any case, and this
        // value decides the status only at the end.
        const int segnale = SegnaleRicevuto();
        // If the window never showed, nothing was analysed. With a signal, this is an interruption
        // before the analysis; otherwise it is a failure carrying the window's error, if any.
        if (!finestra.mostrata) {
            if (segnale) {
                std::cout << "Generazione interrotta dal segnale " << NomeSegnale(segnale) << " prima dell'analisi\n";
                return 128 + segnale;
            }
            std::cout << "Generazione non riuscita: la finestra non si è aperta"
                      << (finestra.errore ? ": " + *finestra.errore : std::string()) << "\n";
            return kErrore;
        }

        // A grid missing from the result counts as an empty list.
        const auto griglia = finestra.griglie.count("GridGenScad") ? finestra.griglie.at("GridGenScad")
                                                                    : std::vector<std::map<std::string, std::string>>{};
        long long inErrore = 0;
        for (const auto &riga : griglia)
            if (Campo(riga, "Status") == "Err") ++inErrore;
        std::cout << "Fatture elencate dall'analisi: " << griglia.size() << " (in errore: " << inErrore << ")\n";
        // Each listed invoice with at least one known warning code gets one line with its date,
        // number and warnings.
        for (const auto &riga : griglia)
            if (const std::string avvisi = Avvisi(Campo(riga, "Avvisi")); !avvisi.empty())
                std::cout << "Avviso: fattura del " << Campo(riga, "DataDocumento") << " N° " << Campo(riga, "NDocumento")
                          << ": " << avvisi << "\n";
        const std::string memo = finestra.memo.count("MemoErrori") ? finestra.memo.at("MemoErrori") : std::string();
        if (!trim(memo).empty()) {
            std::cout << "Irregolarità rilevate:\n";
            StampaRighe(memo, "  ");
        }

        // What the generation wrote: the instalments of the listed invoices, and the bank charges it put on them.
        Ditta dopo(home, utente);
        // The grid's person column differs between sales and purchases; it is matched against
        // CodicePersona of the schedule table.
        const std::string persona = acquisti ? "CodiceFornitore" : "CodiceCliente";
        long long generate = 0, rate = 0;
        {
            const char *nome = acquisti ? "SCADFOR" : "SCADCLI";
            tables::Table scadenze(joinPath(dopo.Store().GetV("LavoroDir"), nome), std::string(nome) + ".DB");
            scadenze.open();
            // Counts instalments per invoice, keyed by day number, trimmed document number and
            // trimmed person code. An invoice with three schedule rows maps to 3.
            std::map<std::tuple<int, std::string, std::string>, long long> perFattura;
            for (scadenze.first(); !scadenze.eof(); scadenze.next())
                ++perFattura[{scadenze.fieldByName("DataDocumento").asDate().dayNumber(),
                              trim(scadenze.fieldByName("NumeroDocumento").asString()),
                              trim(scadenze.fieldByName("CodicePersona").asString())}];
            // Only grid rows not in error, with a parsable date and a match in the schedule table,
            // are counted. Each adds one to generate and its instalment count to rate, so two
            // invoices of 3 and 2 rows give 2 and 5.
            for (const auto &riga : griglia) {
                if (Campo(riga, "Status") == "Err") continue;
                const std::optional<Date> data = parseDate(Campo(riga, "DataDocumento"));
                if (!data) continue;
                const auto it = perFattura.find({data->dayNumber(), Campo(riga, "NDocumento"), Campo(riga, persona.c_str())});
                if (it == perFattura.end()) continue;
                ++generate;
                rate += it->second;
            }
        }
        std::cout << "Fatture con scadenze generate: " << generate << ", rate scritte: " << rate << "\n";
        long long conSpese = 0;
        // Only invoices present in both readings whose amount changed are reported; one that
        // appeared between the readings is skipped. The comparison is exact, so an unchanged
        // amount never prints.
        for (const auto &[chiave, importo] : SpeseBancarie(dopo, acquisti, linea, *dal, *finoAl)) {
            const auto prima = spesePrima.find(chiave);
            if (prima == spesePrima.end() || prima->second == importo) continue;
            ++conSpese;
            std::cout << "Spese bancarie aggiunte: fattura del " << Date::fromDayNumber(chiave.first).toItalian() << " N° "
                      << chiave.second << ": " << formatNumber(importo, ",0.00") << "\n";
        }
        std::cout << "Fatture con spese bancarie aggiunte: " << conSpese << "\n";

        // Interrupted during the run: the summary is already out, and the status is 128 plus the
        // signal's number.
        if (segnale) {
            std::cout << "Generazione interrotta dal segnale " << NomeSegnale(segnale)
                      << ": le fatture non elaborate restano senza scadenze\n";
            return 128 + segnale;
        }
        // With nothing listed the window does not ask to confirm: it says the list is missing.
        if (griglia.empty() && finestra.errore && finestra.errore->find("Generare prima la lista fatture") != std::string::npos) {
            std::cout << "Nessuna fattura da elaborare\n";
            return kRiuscito;
        }
        // Any other window error, or a window status other than kRiuscito, makes the run fail.
        if (finestra.errore || finestra.stato != kRiuscito) {
            std::cout << "Generazione non riuscita" << (finestra.errore ? ": " + *finestra.errore : std::string()) << "\n";
            return kErrore;
        }
        std::cout << "Generazione scadenze terminata\n";
        return kRiuscito;
    } catch (const std::exception &e) {
        // Any exception, from opening the company, a table or the database, ends with kErrore and
        // its message on standard error.
        std::cerr << "Generazione scadenze non riuscita: " << e.what() << "\n";
        return kErrore;
    }
}

} // namespace bpx::host
