// bpx pubblica: the nightly publication of the warehouse to the web site, through the web export's window
// (ShowExpMagPXWebFormX) with the user's own settings, driven by a script of the command's own. The
// window's log goes to standard error as it was written; the summary on standard output is read from
// what the window left: its log, the company database's articles, the file it wrote. The password never
// appears: the window's log masks it, and the summary names only the site's address.
#include "host/Comandi.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "host/LavoroFinestra.h"
#include "host/Segnali.h"
#include "host/demo/DemoInstallazione.h"
#include "platform/firebird/Firebird.h"

#include <fstream>
#include <iostream>

namespace bpx::host {

namespace {

// Usage text, printed to standard output for --help and to standard error when the command line is
// rejected.
constexpr const char *kUsoPubblica =
    "Uso: bpx pubblica [--home DIR] [--utente N]\n"
    "Pubblica il magazzino della ditta dell'utente sul sito web, come il pulsante \"Pubblica dati magazzino\"\n"
    "della finestra \"Export OnLine Magazzino\", con le impostazioni Internet dell'utente (USERFTP, HOSTFTP,\n"
    "DIRFTP, SCRIPTPHP, ...): copia gli articoli nell'archivio della ditta, scrive ANAMAG.CSV, lo invia via FTP\n"
    "e chiama lo script di caricamento.\n"
    "  --home DIR    la cartella dell'installazione (altrimenti BRINAPX_HOME, altrimenti ./demo-data)\n"
    "  --utente N    l'utente di cui usare ditta e impostazioni (predefinito 1)\n"
    "Il registro della finestra va sullo standard error, il riepilogo sullo standard output, un fatto per riga.\n"
    "Uscita: 0 pubblicazione terminata, 1 pubblicazione non riuscita o già in corso per la ditta, 2 riga di\n"
    "comando errata, 128 + il numero del segnale se interrotta (SIGINT, SIGTERM).\n";

// Counts ANAMAG through the company's own database and transaction; an empty result set gives 0.
long long ContaArticoli(Ditta &ditta) {
    firebird::Query q(ditta.Store().IBDatabase1(), ditta.Store().IBTransaction1());
    q.setSql("SELECT COUNT(*) FROM ANAMAG");
    q.open();
    const long long n = q.eof() ? 0 : q.field(0).asInteger();
    q.close();
    return n;
}

// Counts the lines of the file, the last one even without a final newline; -1 when the file cannot
// be opened.
long long ContaRighe(const std::string &percorso) {
    std::ifstream in(percorso, std::ios::binary);
    if (!in) return -1;
    long long n = 0;
    for (std::string riga; std::getline(in, riga);) ++n;
    return n;
}

// Splits at each '\n' and always returns at least one element. Example: "a\nb\n" gives "a", "b"
// and a final empty line, because inizio reaches testo.size() and one more empty piece is taken;
// "" gives one empty line.
std::vector<std::string> Righe(const std::string &testo) {
    std::vector<std::string> righe;
    size_t inizio = 0;
    while (inizio <= testo.size()) {
        size_t fine = testo.find('\n', inizio);
        if (fine == std::string::npos) fine = testo.size();
        righe.push_back(testo.substr(inizio, fine - inizio));
        inizio = fine + 1;
    }
    return righe;
}

// A line matches only when, trimmed, it equals the text in full; a line that merely contains it
// does not count.
bool HaRiga(const std::vector<std::string> &righe, const std::string &riga) {
    for (const std::string &r : righe)
        if (trim(r) == riga) return true;
    return false;
}

} // namespace

int ComandoPubblica(const Opzioni &opzioni, std::optional<Libreria> &libreria) {
    const std::vector<std::string> &a = opzioni.argomenti;
    if (a.size() == 2 && (a[1] == "--help" || a[1] == "-h")) {
        std::cout << kUsoPubblica;
        return kRiuscito;
    }
    // No words other than the command are allowed.
    if (a.size() != 1) {
        std::cerr << kUsoPubblica;
        return kUsoErrato;
    }
    std::uint32_t utente = demo::kUtenteDemo;
    if (opzioni.utente && !LeggiNumeroUtente(*opzioni.utente, utente)) {
        std::cerr << "Numero utente non valido: " << *opzioni.utente << "\n" << kUsoPubblica;
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(std::nullopt, opzioni);
    if (!VerificaInstallazione(home)) return kErrore;
    try {
        std::string nomeDitta, lavoroDir, tempDir, indirizzo, nomeUtente;
        {
            Ditta prima(home, utente);
            nomeDitta = prima.Store().GetDitta();
            nomeUtente = prima.Store().GetNomeUser();
            lavoroDir = prima.Store().GetV("LavoroDir");
            tempDir = prima.Store().GetV("TempDir");
            // The address as the window calls it, the port named when it is not HTTP's own.
            std::string host = prima.DataModule().ValoreTabX("HOSTFTP", true);
            while (!host.empty() && host.back() == '/') host.pop_back();
            const std::string porta = trim(prima.DataModule().ValoreTabX("PORTAHTTP", true));
            indirizzo = "http://" + host + (porta.empty() || porta == "80" ? "" : ":" + porta) + "/" +
                        prima.DataModule().ValoreTabX("SCRIPTPHP", true);
        }
        // Without a working folder there is nowhere to place the lock file, so the command stops
        // here.
        if (trim(lavoroDir).empty()) {
            std::cerr << "L'utente " << utente << " non ha la \"Directory di lavoro\" della ditta\n";
            return kErrore;
        }
        BloccoLavoro blocco(lavoroDir, "pubblica", DescrizioneDetentore("pubblica", utente, nomeUtente));
        if (!blocco.Preso()) {
            std::cerr << "bpx pubblica: la pubblicazione della ditta " << nomeDitta
                      << " è già in corso: la esegue " << blocco.Detentore() << "\n";
            std::cout << "Pubblicazione non avviata: già in corso per la ditta " << nomeDitta << " ("
                      << blocco.Detentore() << ")\n";
            return kErrore;
        }
        std::cout << "Pubblicazione del magazzino della ditta " << nomeDitta << " (utente " << utente << ")\n";
        std::cout.flush();
        if (const int segnale = SegnaleRicevuto()) {
            std::cout << "Pubblicazione interrotta dal segnale " << NomeSegnale(segnale) << " prima di iniziare\n";
            return 128 + segnale;
        }

        LavoroFinestra lavoro;
        lavoro.esportazione = "ShowExpMagPXWebFormX";
        lavoro.argomenti = {"0"};
        lavoro.finestra = "ExpMagPXWebForm";
        lavoro.memo = {"Memo1"};
        // The window keeps the script alive, so the steps wait the usual time rather than as long
        // as the work takes.
        lavoro.tieneVivoLoScript = true;
        // The window is found by its caption with the company's name, the publish button pressed,
        // the closing box answered with OK, and the window closed.
        lavoro.script = "window " + std::string("Export OnLine Magazzino - Ditta: ") + nomeDitta +
                        "\n"
                        "click ButtonPubblica\n"
                        "answer OK Pubblicazione terminata\n"
                        "close\n";
        const EsitoFinestra finestra = EseguiLavoroFinestra(home, utente, lavoro, libreria);
        const int segnale = SegnaleRicevuto();
        // A memo the window did not leave gives an empty log; only its non-blank lines are echoed
        // to standard error.
        const std::vector<std::string> registro = Righe(finestra.memo.count("Memo1") ? finestra.memo.at("Memo1") : "");
        for (const std::string &riga : registro)
            if (!trim(riga).empty()) std::cerr << "[memo] " << riga << "\n";

        // As in the other jobs, a window never shown has done nothing, and a signal takes
        // precedence over the failure.
        if (!finestra.mostrata) {
            if (segnale) {
                std::cout << "Pubblicazione interrotta dal segnale " << NomeSegnale(segnale) << " prima di iniziare\n";
                return 128 + segnale;
            }
            std::cout << "Pubblicazione non riuscita: la finestra non si è aperta"
                      << (finestra.errore ? ": " + *finestra.errore : std::string()) << "\n";
            return kErrore;
        }
        // The company is opened again after the window, so the count covers the articles the
        // window copied.
        Ditta dopo(home, utente);
        std::cout << "Articoli nell'archivio della ditta: " << ContaArticoli(dopo) << "\n";
        // Each fact is read from an exact line of the window's log; the CSV count is the file's
        // lines, -1 when it cannot be opened.
        if (HaRiga(registro, "Creazione file CSV terminata!"))
            std::cout << "File ANAMAG.CSV scritto: " << ContaRighe(joinPath(tempDir, "ANAMAG.CSV")) << " articoli\n";
        else
            std::cout << "File ANAMAG.CSV non scritto\n";
        std::cout << (HaRiga(registro, "Trasferimento ANAMAG.CSV effettuato") ? "File inviato: ANAMAG.CSV\n"
                                                                                : "File non inviato\n");
        if (HaRiga(registro, "Connessione assente")) std::cout << "Connessione al sito non riuscita\n";
        // Whether the upload script was called matters only when the run fails, to report that it
        // gave no response.
        const bool chiamato = HaRiga(registro, "Esecuzione script php di aggiornamento dati");
        // A signal received during the run is reported after the facts and ends with 128 plus its
        // number.
        if (segnale) {
            std::cout << "Pubblicazione interrotta dal segnale " << NomeSegnale(segnale) << "\n";
            return 128 + segnale;
        }
        // A script error or a call status other than kRiuscito is a failure; only success reports
        // the script's response as received.
        if (finestra.errore || finestra.stato != kRiuscito) {
            if (chiamato) std::cout << "Script di caricamento " << indirizzo << ": nessuna risposta\n";
            std::cout << "Pubblicazione non riuscita"
                      << (finestra.errore ? ": " + *finestra.errore : std::string()) << "\n";
            return kErrore;
        }
        std::cout << "Script di caricamento " << indirizzo << ": risposta ricevuta\n";
        std::cout << "Pubblicazione terminata\n";
        return kRiuscito;
    } catch (const std::exception &e) {
        std::cerr << "Pubblicazione non riuscita: " << e.what() << "\n";
        return kErrore;
    }
}

} // namespace bpx::host
