// bpx lettere: the agents' yearly letters, the Enasarco letters or the withholding statements printed to
// PDF files through the windows the exports ShowRappresFormX, ShowEnasarcFormX and ShowStRitAcFormX
// open, driven by a script of the command's own: the year or the period typed, the list generated,
// printed with the print options confirmed, the window closed. The report engine writes each PDF into
// the folder given (as the layout's name); the summary names the files written and their pages, and the
// rows of the list the window printed from.
#include "host/Comandi.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "host/LavoroFinestra.h"
#include "host/Segnali.h"
#include "host/demo/DemoInstallazione.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace bpx::host {

namespace {

// Usage text, printed to standard output for --help and to standard error each time the command
// line is rejected; the exit codes it lists are the values ComandoLettere returns.
constexpr const char *kUsoLettere =
    "Uso: bpx lettere [--home DIR] [--utente N] agenti|enasarco --anno AAAA --pdf CARTELLA\n"
    "     bpx lettere [--home DIR] [--utente N] ritenute --da GG/MM/AAAA --a GG/MM/AAAA [--layout 1|2]\n"
    "                 --pdf CARTELLA\n"
    "Stampa in PDF, come il pulsante \"Stampa\" delle rispettive finestre:\n"
    "  agenti     la lettera riepilogativa annuale dei rappresentanti (LETTRAP.pdf)\n"
    "  enasarco   la lettera riepilogativa ENASARCO (FORNENA.pdf)\n"
    "  ritenute   la situazione periodica dei fornitori con ritenuta d'acconto (STRITAC.pdf, con --layout 2\n"
    "             STRITAC1.pdf)\n"
    "  --pdf CARTELLA  dove scrivere i file PDF (creata se manca; un file con lo stesso nome è sostituito)\n"
    "  --home DIR      la cartella dell'installazione (altrimenti BRINAPX_HOME, altrimenti ./demo-data)\n"
    "  --utente N      l'utente di cui usare la ditta (predefinito 1)\n"
    "Il registro della finestra va sullo standard error, il riepilogo sullo standard output, un fatto per riga.\n"
    "Uscita: 0 stampa eseguita (o nessuna lettera da stampare), 1 stampa non riuscita o già in corso per la\n"
    "ditta, 2 riga di comando errata, 128 + il numero del segnale se interrotta.\n";

// One kind of letter: the word typed as the first argument, the export that opens its window, the
// window's objectName and caption, the grid whose rows the summary counts, and the words the
// messages use for the kind.
struct Tipo {
    const char *nome;
    const char *esportazione;
    const char *finestra;      // objectName
    const char *titolo;        // caption, as the script's window step finds it
    const char *griglia;
    const char *descrizione;
};

// Looked up by nome only, and only for the first argument; each name differs, so the order of the
// entries has no effect.
constexpr Tipo kTipi[] = {
    {"agenti", "ShowRappresFormX", "RappresForm", "Lettera riepilogativa Rappresentanti", "DBGridLettRap",
     "lettere riepilogative dei rappresentanti"},
    {"enasarco", "ShowEnasarcFormX", "EnasarcForm", "Lettera riepilogativa ENASARCO", "DBGridFornEna",
     "lettere riepilogative ENASARCO"},
    {"ritenute", "ShowStRitAcFormX", "StRitAcForm", "Stampa periodica situazione fornitori con ritenuta", "DBGridStRitAc",
     "situazione dei fornitori con ritenuta d'acconto"},
};

// The pages of a PDF the report engine wrote: its page objects.
long long PaginePdf(const std::string &percorso) {
    // The whole file is read into memory; a file that cannot be opened gives an empty text and so
    // zero pages.
    std::ifstream in(percorso, std::ios::binary);
    const std::string testo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    long long pagine = 0;
    // Each "/Type /Page" counts unless the next character is 's', since "/Type /Pages" is the page
    // tree and not a page; 11 is the length of the searched text. Example: "/Type /Pages … /Type
    // /Page … /Type /Page" counts 2, and a match that ends the file still counts.
    for (size_t i = testo.find("/Type /Page"); i != std::string::npos; i = testo.find("/Type /Page", i + 1))
        if (i + 11 >= testo.size() || testo[i + 11] != 's') ++pagine;
    return pagine;
}

} // namespace

// Parses and checks the line, takes the company's lock for this kind, runs the window with
// BPX_REPORT_PDF set to the output folder, then reports from the grid the window left and the PDF
// found on disk.
int ComandoLettere(const Opzioni &opzioni, std::optional<Libreria> &libreria) {
    const std::vector<std::string> &a = opzioni.argomenti;
    // Help is given only when it is the sole word after a[0]; the loop below starts at 1, so a[0]
    // is never read as an option.
    if (a.size() == 2 && (a[1] == "--help" || a[1] == "-h")) {
        std::cout << kUsoLettere;
        return kRiuscito;
    }
    const Tipo *tipo = nullptr;
    std::string anno, da, al, layout = "1", pdf;
    for (size_t i = 1; i < a.size(); ++i) {
        // An option given as the last word has no value, so it falls to the else branch and the
        // line is rejected.
        const bool valore = i + 1 < a.size();
        // The kind is recognised only in first place; elsewhere its name is an unknown word. When
        // the first word is not a kind it is parsed as an option, tipo stays null and the check
        // below rejects the line.
        if (i == 1) {
            for (const Tipo &t : kTipi)
                if (a[i] == t.nome) tipo = &t;
            if (tipo) continue;
        }
        // A repeated option keeps its last value.
        if (a[i] == "--anno" && valore) anno = a[++i];
        else if (a[i] == "--da" && valore) da = a[++i];
        else if (a[i] == "--a" && valore) al = a[++i];
        else if (a[i] == "--layout" && valore) layout = a[++i];
        else if (a[i] == "--pdf" && valore) pdf = a[++i];
        else {
            std::cerr << kUsoLettere;
            return kUsoErrato;
        }
    }
    // ritenute needs both dates and no year; agenti and enasarco need a four-digit year and
    // neither date; --layout 2 is accepted only with ritenute. Example: "agenti --anno 24 --pdf
    // out" fails on the year, "ritenute --layout 2" without --da fails on the dates.
    const bool ritenute = tipo && std::string(tipo->nome) == "ritenute";
    const std::optional<Date> dal = parseDate(da), finoAl = parseDate(al);
    const bool annoValido = anno.size() == 4 && std::all_of(anno.begin(), anno.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!tipo || pdf.empty() || (ritenute ? (!dal || !finoAl || !anno.empty()) : (!annoValido || !da.empty() || !al.empty())) ||
        (layout != "1" && layout != "2") || (!ritenute && layout != "1")) {
        std::cerr << kUsoLettere;
        return kUsoErrato;
    }
    // Without --utente the demo user is used.
    std::uint32_t utente = demo::kUtenteDemo;
    if (opzioni.utente && !LeggiNumeroUtente(*opzioni.utente, utente)) {
        std::cerr << "Numero utente non valido: " << *opzioni.utente << "\n" << kUsoLettere;
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(std::nullopt, opzioni);
    if (!VerificaInstallazione(home)) return kErrore;
    // The lock name carries the kind, so different kinds for the same company do not exclude each
    // other.
    const std::string lavoroNome = std::string("lettere-") + tipo->nome;
    try {
        // Made absolute and normalised before the run, so the folder handed to the report engine
        // and named in the summary is a full path.
        const std::string cartellaPdf = std::filesystem::absolute(pdf).lexically_normal().string();
        makeDirectories(cartellaPdf);
        std::string nomeDitta, nomeUtente, lavoroDir;
        {
            Ditta ditta(home, utente);
            nomeDitta = ditta.Store().GetDitta();
            nomeUtente = ditta.Store().GetNomeUser();
            lavoroDir = ditta.Store().GetV("LavoroDir");
        }
        // The lock lives until the try block ends, so it covers the window run and the whole
        // report.
        BloccoLavoro blocco(lavoroDir, lavoroNome, DescrizioneDetentore(lavoroNome, utente, nomeUtente));
        if (!blocco.Preso()) {
            std::cerr << "bpx lettere: la stampa delle " << tipo->descrizione << " della ditta " << nomeDitta
                      << " è già in corso: la esegue " << blocco.Detentore() << "\n";
            std::cout << "Stampa non avviata: già in corso per la ditta " << nomeDitta << " (" << blocco.Detentore()
                      << ")\n";
            return kErrore;
        }
        std::cout << "Stampa " << tipo->descrizione << " "
                  << (ritenute ? "dal " + dal->toItalian() + " al " + finoAl->toItalian() : "dell'anno " + anno)
                  << ", ditta " << nomeDitta << "\n";
        // Flushed so the heading is written before the window's work begins.
        std::cout.flush();
        // A signal received before the window opens ends the run with 128 plus its number.
        if (const int segnale = SegnaleRicevuto()) {
            std::cout << "Stampa interrotta dal segnale " << NomeSegnale(segnale) << " prima di iniziare\n";
            return 128 + segnale;
        }

        LavoroFinestra lavoro;
        lavoro.esportazione = tipo->esportazione;
        lavoro.argomenti = {"{finestra}"};
        lavoro.finestra = tipo->finestra;
        lavoro.griglie = {tipo->griglia};
        // The caption step appears twice: to find the window at the start, and to return to it
        // after the print options box is confirmed, before the close step.
        const std::string finestraLettere = std::string("window ") + tipo->titolo + "\n";
        // For ritenute the two dates are typed, the suppliers and the list are generated and, with
        // layout 2, the second report is chosen; for the other kinds the year is typed and the
        // list generated. Every kind then prints, confirms the print options and closes.
        lavoro.script = finestraLettere +
                        (ritenute ? "type EditDataIniziale " + dal->toItalian() + "\n" + "type EditDataFinale " +
                                        finoAl->toItalian() + "\n" + "click ButtonFornitori\n" + "click ButtonGenera\n" +
                                        (layout == "2" ? "choose RadioGroupReport \"Report 2\"\n" : "")
                                  : "type EditAnno " + anno + "\n" + "click ButtonGeneraElenco\n") +
                        "click ButtonStampa\n"
                        "window Configurazione parametri di stampa\n"
                        "click OK\n" +
                        finestraLettere + "close\n";
        // The file name follows from kind and layout, as the usage text lists them.
        const std::string file = ritenute ? (layout == "2" ? "STRITAC1.pdf" : "STRITAC.pdf")
                                          : (std::string(tipo->nome) == "agenti" ? "LETTRAP.pdf" : "FORNENA.pdf");
        const std::string percorsoPdf = joinPath(cartellaPdf, file);
        std::error_code ec;
        // Removed before the run, so a file found afterwards was written by this run; a failed
        // removal is ignored through ec.
        std::filesystem::remove(percorsoPdf, ec);   // what lies there afterwards is this run's

        EsitoFinestra finestra;
        {
            // The previous value of BPX_REPORT_PDF is kept and put back, or the variable unset,
            // once the run returns, so the folder applies to this window only.
            const char *prima = std::getenv("BPX_REPORT_PDF");
            const std::optional<std::string> precedente = prima ? std::optional<std::string>(prima) : std::nullopt;
            setenv("BPX_REPORT_PDF", cartellaPdf.c_str(), 1);
            finestra = EseguiLavoroFinestra(home, utente, lavoro, libreria);
            if (precedente) setenv("BPX_REPORT_PDF", precedente->c_str(), 1);
            else unsetenv("BPX_REPORT_PDF");
        }
        const int segnale = SegnaleRicevuto();
        // A window never shown left nothing on disk; a signal then takes precedence over the
        // failure.
        if (!finestra.mostrata) {
            if (segnale) {
                std::cout << "Stampa interrotta dal segnale " << NomeSegnale(segnale) << " prima di iniziare\n";
                return 128 + segnale;
            }
            std::cout << "Stampa non riuscita: la finestra non si è aperta"
                      << (finestra.errore ? ": " + *finestra.errore : std::string()) << "\n";
            return kErrore;
        }
        // A grid the window did not leave counts as zero rows.
        const auto griglia = finestra.griglie.count(tipo->griglia) ? finestra.griglie.at(tipo->griglia)
                                                                   : std::vector<std::map<std::string, std::string>>{};
        std::cout << "Righe dell'elenco: " << griglia.size() << "\n";
        const bool scritto = fileExists(percorsoPdf);
        if (scritto) std::cout << "File scritto: " << percorsoPdf << " (" << PaginePdf(percorsoPdf) << " pagine)\n";
        // A signal received during the run is reported after the facts and gives 128 plus its
        // number even when the file was written.
        if (segnale) {
            std::cout << "Stampa interrotta dal segnale " << NomeSegnale(segnale) << "\n";
            return 128 + segnale;
        }
        // The window's "no letter" box is success only when no PDF was written; a PDF alongside
        // such an error falls to the failure below.
        if (!scritto && finestra.errore &&
            (finestra.errore->find("Nessuna Lettera da Stampare!") != std::string::npos ||
             finestra.errore->find("Nessuna Lettera con un importo >0!") != std::string::npos)) {
            std::cout << "Nessuna lettera da stampare\n";
            return kRiuscito;
        }
        // Any script error, a call status other than kRiuscito, or a missing PDF is a failure.
        if (finestra.errore || finestra.stato != kRiuscito || !scritto) {
            std::cout << "Stampa non riuscita" << (finestra.errore ? ": " + *finestra.errore : std::string()) << "\n";
            return kErrore;
        }
        std::cout << "Stampa terminata\n";
        return kRiuscito;
    } catch (const std::exception &e) {
        std::cerr << "Stampa non riuscita: " << e.what() << "\n";
        return kErrore;
    }
}

} // namespace bpx::host
