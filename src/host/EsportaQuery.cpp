// bpx query: a query of the company's catalogue run in the query window, as a person opens it from the
// store, and its answer exported through the window's own "&Esporta" (TQEsportaForm and its writers),
// driven by a script of the command's own. The window's transcript goes to standard error; the summary
// on standard output is read from what the window left: its answer grid as it closed, the file written.
#include "host/Comandi.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "host/LavoroFinestra.h"
#include "host/Segnali.h"
#include "host/demo/DemoInstallazione.h"
#include "query/AraQueryForm.h"
#include "query/QEsportaForm.h"
#include "query/StoricoQuery.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace bpx::host {

namespace {

// Printed to standard output for a lone --help or -h, and to standard error after each
// command-line error, through UsoErrato.
constexpr const char *kUsoQuery =
    "Uso: bpx query [--home DIR] [--utente N] --numero N [--formato testo|paradox|dbf|xlsx] --file FILE\n"
    "Esegue la query numero N del catalogo delle query della ditta dell'utente (ARAQSTO\\STOQUER) nella\n"
    "finestra \"Query\" e ne esporta la risposta con il pulsante \"Esporta\" della finestra, nel formato scelto:\n"
    "  testo     file di testo separato da \";\" (predefinito)\n"
    "  paradox   tabella Paradox\n"
    "  dbf       tabella DBF\n"
    "  xlsx      cartella di lavoro Excel\n"
    "  --home DIR    la cartella dell'installazione (altrimenti BRINAPX_HOME, altrimenti ./demo-data)\n"
    "  --utente N    l'utente di cui usare la ditta (predefinito 1)\n"
    "  --file FILE   il file da scrivere; il nome, come nella finestra \"Esporta\", ha al massimo 12 caratteri\n"
    "Il registro della finestra va sullo standard error, il riepilogo sullo standard output, un fatto per riga.\n"
    "Uscita: 0 esportazione terminata, 1 esportazione non riuscita, query sconosciuta o già in corso per la\n"
    "ditta, 2 riga di comando errata, 128 + il numero del segnale se interrotta (SIGINT, SIGTERM).\n";

// One export format: the word given after --formato, the radio button the script clicks in the
// "Esporta" dialog, and the text of the box the script answers OK to when the export ends.
struct Formato {
    const char *nome;
    const char *radio;      // the dialog's radio button
    const char *messaggio;  // the box the export ends with
};

// Looked up by nome. "testo" is the value used when --formato is absent, so that entry must stay.
constexpr Formato kFormati[] = {
    {"testo", "RadioButton1", "EXPORT SU FILE TERMINATO !!!"},
    {"paradox", "RadioButton2", "EXPORT SU TABELLA IN FORMATO PARADOX TERMINATO !!!"},
    {"dbf", "RadioButton3", "EXPORT SU TABELLA IN FORMATO DBF TERMINATO !!!"},
    {"xlsx", "RadioButton4", "EXPORT SU FILE EXCEL TERMINATO !!!"},
};

// Accepts 1 to 9 ASCII digits only. "12" passes; "", "-3", "+3" and "1234567890" fail. Nine digits
// keep the later std::stod exact.
bool SoloCifre(const std::string &testo) {
    return !testo.empty() && testo.size() <= 9 &&
           std::all_of(testo.begin(), testo.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Prints the reason only when one is given, then the usage, and yields kUsoErrato. UsoErrato("")
// prints only the usage.
int UsoErrato(const std::string &perche) {
    if (!perche.empty()) std::cerr << perche << "\n";
    std::cerr << kUsoQuery;
    return kUsoErrato;
}

} // namespace

// Checks the command line, reads the company's settings for the user, confirms the query in the
// catalogue and takes the company's "query" lock. It then runs the query window with a script that
// exports the answer, and reports rows, columns and the file written. It returns kRiuscito,
// kErrore, kUsoErrato or 128 plus a signal number.
int ComandoQuery(const Opzioni &opzioni, std::optional<Libreria> &libreria) {
    const std::vector<std::string> &a = opzioni.argomenti;
    // Help is recognised only when it is the single word after argomenti[0]. Mixed with other
    // options it is an unknown word.
    if (a.size() == 2 && (a[1] == "--help" || a[1] == "-h")) {
        std::cout << kUsoQuery;
        return kRiuscito;
    }
    std::string numero, nomeFormato = "testo", file;
    // Each option consumes the next word as its value. An option as the last word, or any other
    // word, is a usage error. A repeated option keeps its last value.
    for (size_t i = 1; i < a.size(); ++i) {
        const bool valore = i + 1 < a.size();
        if (a[i] == "--numero" && valore) numero = a[++i];
        else if (a[i] == "--formato" && valore) nomeFormato = a[++i];
        else if (a[i] == "--file" && valore) file = a[++i];
        else return UsoErrato("");
    }
    // An unmatched name leaves formato null, which is reported after the number check.
    const Formato *formato = nullptr;
    for (const Formato &f : kFormati)
        if (nomeFormato == f.nome) formato = &f;
    // A missing number prints only the usage. A present but malformed one also names the bad text.
    if (!SoloCifre(numero)) return UsoErrato(numero.empty() ? "" : "Numero di query non valido: " + numero);
    if (!formato) return UsoErrato("Formato sconosciuto: " + nomeFormato);
    // The folder and name are written into the window's script below, so the text must pass
    // ValorePerScript.
    if (file.empty() || !ValorePerScript(file)) return UsoErrato("");
    // The path is made absolute against the current directory and normalised. From /tmp,
    // "out/../r.txt" becomes "/tmp/r.txt". It is then split into the two fields the dialog asks
    // for.
    const std::filesystem::path percorso = std::filesystem::absolute(file).lexically_normal();
    const std::string nomeFile = percorso.filename().string(), cartella = percorso.parent_path().string();
    // The limit is the dialog's own, TQEsportaForm::kLunghezzaNomeFile. "risposta.txt" (12
    // characters) passes and "risposte1.txt" (13) fails. A path ending in a separator gives an
    // empty name and fails too.
    if (nomeFile.empty() || nomeFile.size() > static_cast<size_t>(query::TQEsportaForm::kLunghezzaNomeFile))
        return UsoErrato("Il nome del file deve avere da 1 a 12 caratteri, come nella finestra \"Esporta\": " +
                         nomeFile);
    // Without --utente the demo user is used. A --utente value that LeggiNumeroUtente rejects is a
    // usage error.
    std::uint32_t utente = demo::kUtenteDemo;
    if (opzioni.utente && !LeggiNumeroUtente(*opzioni.utente, utente))
        return UsoErrato("Numero utente non valido: " + *opzioni.utente);
    const std::string home = CartellaInstallazione(std::nullopt, opzioni);
    // A failed installation check exits with 1, not with a usage error.
    if (!VerificaInstallazione(home)) return kErrore;

    // Any std::exception from here on, from the store, the catalogue or std::stod, ends as
    // "Esportazione non riuscita" with exit 1.
    try {
        std::string nomeDitta, nomeUtente, lavoroDir, tempDir, binDir;
        {
            // The Ditta lives only in this block, so it is destroyed before the lock is taken and
            // the window opens. Only copies of its values are used afterwards.
            Ditta ditta(home, utente);
            nomeDitta = ditta.Store().GetDitta();
            nomeUtente = ditta.Store().GetNomeUser();
            lavoroDir = ditta.Store().GetV("LavoroDir");
            tempDir = ditta.Store().GetV("TempDir");
            binDir = ditta.Store().GetV("BinDir");
            // An empty BinDir falls back to the store's program folder.
            if (binDir.empty()) binDir = ditta.Store().programDir();
        }
        // A directory made only of blanks counts as missing.
        if (trim(lavoroDir).empty()) {
            std::cerr << "L'utente " << utente << " non ha la \"Directory di lavoro\" della ditta\n";
            return kErrore;
        }
        // numero holds at most nine digits, so the double is the exact integer. "0042" gives 42.
        const double codice = std::stod(numero);
        const std::optional<query::VoceCatalogo> voce = query::CercaNelCatalogo(lavoroDir, codice);
        // A query is known only if the catalogue has it and its history has at least one row for
        // its key. Either miss gives the same message and exit 1.
        if (!voce || query::StoricoQuery(lavoroDir).Righe(voce->chiave()).empty()) {
            std::cerr << "bpx query: la query numero " << numero << " non è nel catalogo delle query della ditta "
                      << nomeDitta << "\n";
            std::cout << "Query numero " << numero << " sconosciuta\n";
            return kErrore;
        }
        // The window writes a text file only into a folder that is there, as the person choosing it sees.
        makeDirectories(cartella);
        // The lock object lives until the function returns, so the whole window run happens while
        // it is held. When it is not taken, Detentore names who holds it.
        BloccoLavoro blocco(lavoroDir, "query", DescrizioneDetentore("query", utente, nomeUtente));
        if (!blocco.Preso()) {
            std::cerr << "bpx query: l'esportazione di una query della ditta " << nomeDitta
                      << " è già in corso: la esegue " << blocco.Detentore() << "\n";
            std::cout << "Esportazione non avviata: già in corso per la ditta " << nomeDitta << " ("
                      << blocco.Detentore() << ")\n";
            return kErrore;
        }
        // The header line is flushed so it is already written before the window starts.
        std::cout << "Query " << numero << ": " << voce->titolo << " (" << voce->tabella << "), ditta " << nomeDitta
                  << "\n";
        std::cout.flush();
        // A signal that came before the window opens ends the run with 128 plus its number, and
        // nothing is exported.
        if (const int segnale = SegnaleRicevuto()) {
            std::cout << "Esportazione interrotta dal segnale " << NomeSegnale(segnale) << " prima di iniziare\n";
            return 128 + segnale;
        }

        // The table's folder as the catalogue gives it: absolute, or under the data directory.
        const std::string cartellaTabella =
            voce->percorso.find(':') != std::string::npos || (!voce->percorso.empty() && voce->percorso[0] == '/')
                ? voce->percorso
                : joinPath(lavoroDir, voce->percorso);
        // The window runner is told which form and which grid to capture. The grid's contents come
        // back in EsitoFinestra::griglie under "DBGrid2".
        LavoroFinestra lavoro;
        lavoro.finestra = "AraQueryForm";
        lavoro.griglie = {"DBGrid2"};
        // The lambda captures by reference: voce, cartellaTabella and the directories must stay
        // alive until EseguiLavoroFinestra returns, and they do within this scope. It always
        // returns kRiuscito; the outcome is judged afterwards from the window's result.
        lavoro.apri = [&] {
            query::TAraQueryForm finestra(nullptr, nomeDitta, binDir, tempDir,
                                          query::SorgenteQuery{cartellaTabella, voce->tabella});
            finestra.setModoStorico(true);
            finestra.setChiave(voce->chiave());
            finestra.setEseguiApertura(true);
            finestra.setLavoroDir(lavoroDir);
            finestra.exec();
            return static_cast<int>(kRiuscito);
        };
        // Steps in order: in the query window press Esporta; in the dialog pick the format's radio
        // button and type the quoted folder and name; press OK; answer OK to the format's closing
        // box; back in the query window, close it. Both window titles carry the company name.
        lavoro.script = "window Query - Ditta: " + nomeDitta + "\n" + "click ButtonEsporta\n" +
                        "window Esporta - Ditta: " + nomeDitta + "\n" + "click " + formato->radio + "\n" +
                        "type EditPercorso " + Virgolettato(cartella) + "\n" + "type EditNomeFile " +
                        Virgolettato(nomeFile) + "\n" + "click OKBtn\n" + "answer OK " + formato->messaggio + "\n" +
                        "window Query - Ditta: " + nomeDitta + "\n" + "close\n";
        const EsitoFinestra finestra = EseguiLavoroFinestra(home, utente, lavoro, libreria);
        // The signal is read once, after the run, and used by every branch below.
        const int segnale = SegnaleRicevuto();
        // A window never shown is blamed on the signal if one came, otherwise on the runner's
        // error when it gave one.
        if (!finestra.mostrata) {
            if (segnale) {
                std::cout << "Esportazione interrotta dal segnale " << NomeSegnale(segnale) << " prima di iniziare\n";
                return 128 + segnale;
            }
            std::cout << "Esportazione non riuscita: la finestra non si è aperta"
                      << (finestra.errore ? ": " + *finestra.errore : std::string()) << "\n";
            return kErrore;
        }
        // Rows come from the captured grid and columns from its first row. A missing grid or an
        // empty one gives 0 and 0.
        const auto griglia = finestra.griglie.find("DBGrid2");
        const size_t righe = griglia == finestra.griglie.end() ? 0 : griglia->second.size();
        const size_t colonne = griglia == finestra.griglie.end() || griglia->second.empty() ? 0
                                                                                            : griglia->second[0].size();
        std::cout << "Righe della risposta: " << righe << "\n";
        std::cout << "Colonne della risposta: " << colonne << "\n";
        // The counts are printed even when a signal cut the run short.
        if (segnale) {
            std::cout << "Esportazione interrotta dal segnale " << NomeSegnale(segnale) << "\n";
            return 128 + segnale;
        }
        // Success needs both that the window reports no error and that a file exists at the
        // normalised path.
        if (finestra.errore || !fileExists(percorso.string())) {
            std::cout << "Esportazione non riuscita" << (finestra.errore ? ": " + *finestra.errore : std::string())
                      << "\n";
            return kErrore;
        }
        std::cout << "File scritto: " << percorso.string() << " (" << formato->nome << ")\n";
        std::cout << "Esportazione terminata\n";
        return kRiuscito;
    } catch (const std::exception &e) {
        std::cerr << "Esportazione non riuscita: " << e.what() << "\n";
        return kErrore;
    }
}

} // namespace bpx::host
