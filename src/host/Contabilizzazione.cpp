// bpx post and the posting part of bpx demo: the batch posting of one series and date range as the
// product's host does it, through the batch posting window the export opens (ShowContabilizzaFattureFormX,
// ShowContabilizzaFTCarFormX), called as bpx call calls it. The window is driven by a script this command
// writes: the series, the dates and the kind of posting set in its controls, analyse, run, confirm, close.
// Its transcript ("[window] ...", every box) goes to standard error as usual. The summary on standard
// output is read afterwards from what the window left: the list of invoices it analysed, its report,
// the journal and the invoices' REGISTRATO (RiepilogoContabilizzazione.h); every entry written is
// measured again for its balance.
#include "host/Comandi.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "host/LavoroFinestra.h"
#include "host/RiepilogoContabilizzazione.h"
#include "host/Segnali.h"
#include "host/demo/DemoInstallazione.h"
#include "platform/tables/Table.h"
#include "posting/AnalisiFatture.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/ImpostazioniDitta.h"
#include "posting/ListaFatture.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace bpx::host {

namespace {

const char *NomeTipo(TipoContabilizzazione t) {
    switch (t) {
    case TipoContabilizzazione::FattureEdEffetti: return "Fatture ed Effetti";
    case TipoContabilizzazione::SoloFatture: return "Solo Fatture";
    case TipoContabilizzazione::SoloEffetti: return "Solo Effetti";
    }
    return "";
}

// The caption of the window's radio button for the kind of posting.
const char *VoceTipo(TipoContabilizzazione t, bool acquisti) {
    switch (t) {
    case TipoContabilizzazione::FattureEdEffetti: return acquisti ? "Fatture car. ed Effetti" : "Fatture ed Effetti";
    case TipoContabilizzazione::SoloFatture: return acquisti ? "Solo Fatture car." : "Solo Fatture";
    case TipoContabilizzazione::SoloEffetti: return "Solo Effetti";
    }
    return "";
}

// The window opened through its export and driven through the analysis and the run.
EsitoFinestra EseguiFinestra(const std::string &home, std::uint32_t utente, const std::string &ditta,
                             const ParametriContabilizzazione &parametri, const FiltroFatture &filtro,
                             std::optional<Libreria> &libreria) {
    const bool acq = parametri.Acquisti;
    LavoroFinestra lavoro;
    lavoro.esportazione = acq ? "ShowContabilizzaFTCarFormX" : "ShowContabilizzaFattureFormX";
    lavoro.argomenti = {"{finestra}"};
    lavoro.finestra = "ContabilizzaFattureForm";
    lavoro.memo = {"MemoRiepilogo"};
    lavoro.script =
        "window " + std::string(acq ? "Contabilizza fatture di carico - Ditta: " : "Contabilizza fatture - Ditta: ") +
        ditta + "\n"
        "choose EditTipoContabilizzazione " + VoceTipo(parametri.Tipo, acq) + "\n"
        "choose ComboLineaFatt " + Virgolettato(parametri.Linea) + "\n"
        "type EditDataIniziale " + filtro.DataIniziale + "\n"
        "type EditDataFInale " + filtro.DataFinale + "\n"
        "click AnalizzaFattureButton\n"
        "answer OK Analisi terminata\n"
        "click ContabilizzaFattureButton\n"
        "answer Yes " + (acq ? "Confermare contabilizzazione fatture di carico?" : "Confermare contabilizzazione fatture?") +
        "\n"
        "answer OK Contabilizzazione terminata\n"
        "close\n";
    return EseguiLavoroFinestra(home, utente, lavoro, libreria);
}

// The report as lines, without the blank ones.
void StampaRiepilogo(const std::string &riepilogo, const char *rientro) {
    size_t inizio = 0;
    while (inizio < riepilogo.size()) {
        size_t fine = riepilogo.find('\n', inizio);
        if (fine == std::string::npos) fine = riepilogo.size();
        const std::string riga = trim(riepilogo.substr(inizio, fine - inizio));
        if (!riga.empty()) std::cout << rientro << riga << "\n";
        inizio = fine + 1;
    }
}

} // namespace

int ContabilizzaSerie(const std::string &home, std::uint32_t utente, const ParametriContabilizzazione &parametri,
                      const FiltroFatture &filtro, std::optional<Libreria> &libreria) {
    // Before the window: the company's name and the journal's highest code, from a connection that is
    // closed again, so that what is read afterwards sees everything the window committed.
    std::string ditta;
    long long primoCodice = 0;
    {
        Ditta prima(home, utente);
        ImpostaPercorsiContabili(prima.DataModule(), prima.Store().GetV("LavoroDir"));
        ditta = prima.Store().GetDitta();
        primoCodice = CodiceMassimo(prima.DataModule()) + 1;
    }
    std::cout << "Contabilizzazione " << (parametri.Acquisti ? "fatture di carico" : "fatture") << " della linea "
              << parametri.Linea << " dal " << filtro.DataIniziale << " al " << filtro.DataFinale << " ("
              << NomeTipo(parametri.Tipo) << "), ditta " << ditta << "\n";
    std::cout.flush();

    // A signal before the window: nothing is started.
    if (const int segnale = SegnaleRicevuto()) {
        std::cout << "Contabilizzazione interrotta dal segnale " << NomeSegnale(segnale)
                  << " prima di aprire la finestra: nessuna fattura esaminata\n";
        return 128 + segnale;
    }
    const EsitoFinestra finestra = EseguiFinestra(home, utente, ditta, parametri, filtro, libreria);
    const int segnale = SegnaleRicevuto();
    if (!finestra.mostrata) {
        if (segnale) {
            std::cout << "Contabilizzazione interrotta dal segnale " << NomeSegnale(segnale)
                      << " prima dell'analisi: nessuna fattura esaminata\n";
            return 128 + segnale;
        }
        std::cerr << "La finestra di contabilizzazione non si è aperta"
                  << (finestra.errore ? ": " + *finestra.errore : std::string()) << "\n";
        return finestra.stato == kRiuscito ? kErrore : finestra.stato;
    }

    Ditta dopo(home, utente);
    TDataModuleBrinaPX &dm = dopo.DataModule();
    ImpostaPercorsiContabili(dm, dopo.Store().GetV("LavoroDir"));
    const std::string riepilogo = finestra.memo.count("MemoRiepilogo") ? finestra.memo.at("MemoRiepilogo") : "";

    // The list the window's analysis left: every invoice listed, the refused ones marked.
    const ListaAnalizzata lista = LeggiListaAnalizzata(dopo, parametri);
    const long long elencate = lista.elencate, rifiutate = lista.rifiutate, registrate = lista.registrate;
    std::cout << "Fatture elencate dall'analisi: " << elencate << " (rifiutate: " << rifiutate << ")\n";
    // With nothing listed the window does not ask to confirm a run: it says the list is missing.
    const char *listaMancante =
        parametri.Acquisti ? "Generare prima la lista fatture di carico" : "Generare prima la lista fatture";
    if (elencate == 0 && !segnale && finestra.stato == kRiuscito && finestra.errore &&
        finestra.errore->find(listaMancante) != std::string::npos) {
        std::cout << "Nessuna fattura da contabilizzare\n";
        return kRiuscito;
    }
    if (!trim(riepilogo).empty()) {
        std::cout << "Irregolarità rilevate:\n";
        StampaRiepilogo(riepilogo, "  ");
    }

    // What the run wrote: the entries above the journal's code before the window, and their lines,
    // each measured again for its balance.
    const RegistrazioniScritte scritte = LeggiRegistrazioni(dm, primoCodice);
    const long long registrazioni = scritte.registrazioni, righe = scritte.righe;
    const auto squadrate = static_cast<long long>(scritte.squadrate.size());
    const std::vector<long long> &codiciSquadrati = scritte.squadrate;
    if (parametri.Tipo != TipoContabilizzazione::SoloEffetti)
        std::cout << "Fatture contabilizzate: " << registrate << "\n";
    std::cout << "Registrazioni scritte: " << registrazioni << ", righe: " << righe << "\n";
    for (const long long codice : codiciSquadrati) std::cout << "  registrazione " << codice << " squadrata\n";
    std::cout << (squadrate == 0 ? "Tutte le registrazioni scritte quadrano"
                                 : "Registrazioni squadrate: " + std::to_string(squadrate))
              << " (" << registrazioni << " controllate)\n";
    // What was done is above; this line says the job did not run to its end, whatever the counts read.
    if (segnale) {
        std::cout << "Contabilizzazione interrotta dal segnale " << NomeSegnale(segnale)
                  << (elencate == 0 ? " prima dell'analisi" : "") << ": le fatture non esaminate restano da contabilizzare\n";
        return 128 + segnale;
    }

    if (finestra.errore) {
        std::cerr << "La finestra di contabilizzazione non ha completato lo script: " << *finestra.errore << "\n";
        return kErrore;
    }
    if (finestra.stato != kRiuscito) return finestra.stato;
    return squadrate == 0 ? kRiuscito : kErrore;
}

int ComandoPost(const Opzioni &opzioni, std::optional<Libreria> &libreria) {
    const char *uso = "Uso: bpx post --series S --from GG/MM/AAAA --to GG/MM/AAAA [--purchases] [--mode 0|1|2]\n";
    ParametriContabilizzazione parametri;
    FiltroFatture filtro;
    const std::vector<std::string> &a = opzioni.argomenti;
    for (size_t i = 1; i < a.size(); ++i) {
        const bool valore = i + 1 < a.size();
        if (a[i] == "--series" && valore) parametri.Linea = a[++i];
        else if (a[i] == "--from" && valore) filtro.DataIniziale = a[++i];
        else if (a[i] == "--to" && valore) filtro.DataFinale = a[++i];
        else if (a[i] == "--purchases") parametri.Acquisti = true;
        else if (a[i] == "--mode" && valore) {
            const std::string m = a[++i];
            if (m == "0") parametri.Tipo = TipoContabilizzazione::FattureEdEffetti;
            else if (m == "1") parametri.Tipo = TipoContabilizzazione::SoloFatture;
            else if (m == "2") parametri.Tipo = TipoContabilizzazione::SoloEffetti;
            else {
                std::cerr << uso;
                return kUsoErrato;
            }
        } else {
            std::cerr << uso;
            return kUsoErrato;
        }
    }
    // The series and the dates become lines of the window's script: a control character could add a step.
    const bool lineaValida = std::none_of(parametri.Linea.begin(), parametri.Linea.end(),
                                          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    const std::optional<Date> dal = parseDate(filtro.DataIniziale), al = parseDate(filtro.DataFinale);
    if (trim(parametri.Linea).empty() || !lineaValida || !dal || !al) {
        std::cerr << uso;
        return kUsoErrato;
    }
    filtro.DataIniziale = dal->toItalian();
    filtro.DataFinale = al->toItalian();
    std::uint32_t utente = demo::kUtenteDemo;
    if (opzioni.utente && !LeggiNumeroUtente(*opzioni.utente, utente)) {
        std::cerr << "Numero utente non valido: " << *opzioni.utente << "\n";
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(std::nullopt, opzioni);
    if (!VerificaInstallazione(home)) return kErrore;
    try {
        return ContabilizzaSerie(home, utente, parametri, filtro, libreria);
    } catch (const std::exception &e) {
        std::cerr << "Contabilizzazione non riuscita: " << e.what() << "\n";
        return kErrore;
    }
}

int ContabilizzaDemo(const std::string &home, std::optional<Libreria> &libreria) {
    ParametriContabilizzazione parametri;
    parametri.Tipo = TipoContabilizzazione::FattureEdEffetti;
    FiltroFatture filtro;
    filtro.DataIniziale = Date::fromYmd(demo::kAnnoDemo, 1, 1).toItalian();
    filtro.DataFinale = Date::fromYmd(demo::kAnnoDemo, 12, 31).toItalian();
    try {
        // The first sales series, as the window's list offers them (by name).
        {
            Ditta ditta(home, demo::kUtenteDemo);
            firebird::Query q(ditta.Store().IBDatabase1(), ditta.Store().IBTransaction1());
            q.setSql("SELECT NOME FROM LINEE WHERE TIPO = 'FT' ORDER BY NOME");
            q.open();
            if (!q.eof()) parametri.Linea = trim(q.field(0).asString());
            q.close();
        }
        if (parametri.Linea.empty()) {
            std::cerr << "Nessuna linea di fatture di vendita nella ditta\n";
            return kErrore;
        }
        std::cout << "\n";
        ChiudiFinestreAiSegnali();
        return ContabilizzaSerie(home, demo::kUtenteDemo, parametri, filtro, libreria);
    } catch (const std::exception &e) {
        std::cerr << "Contabilizzazione non riuscita: " << e.what() << "\n";
        return kErrore;
    }
}

} // namespace bpx::host
