// bpx post and the posting part of bpx demo: the batch posting of one series and date range without a
// window — the analysis, then the run — under the installation's user, with the user's parameters and
// databases as the window's export loads them. Every box is written to standard error as usual; the run's
// confirmation is answered Yes, every other box takes its plain answer (OK). The summary on standard
// output: invoices listed, posted, refused with the analysis's reasons, entries and lines written, and
// whether every entry written balances.
#include "host/Comandi.h"

#include "common/ItalianFormat.h"
#include "common/Text.h"
#include "host/demo/DemoInstallazione.h"
#include "platform/tables/Table.h"
#include "platform/ui/Automation.h"
#include "posting/AnalisiFatture.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/EsecuzioneContabilizzazione.h"
#include "posting/ImpostazioniDitta.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <cmath>
#include <iostream>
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

// The boxes of a headless posting: the failure of an unanswered box is not the end of the command, the
// box just takes its plain answer; the script answers the one question the run asks.
class RisposteSenzaFinestra {
public:
    RisposteSenzaFinestra() {
        ui::Automation::setFailureHandler([](const std::string &) {});
    }
    ~RisposteSenzaFinestra() {
        ui::Automation::stop();
        ui::Automation::setFailureHandler({});
    }
    void Conferma(bool acquisti) {
        ui::Automation::stop();
        ui::Automation::startFromText(std::string("answer Yes ") +
                                      (acquisti ? "Confermare contabilizzazione fatture di carico?"
                                                : "Confermare contabilizzazione fatture?") +
                                      "\n");
    }
};

long long CodiceMassimo(TDataModuleBrinaPX &dm) {
    tables::Table t(dm.CartellaPNota, "PNOTA.DB");
    t.setIndexName("CodiceInterno");
    t.open();
    if (t.isEmpty()) return 0;
    t.last();
    return std::llround(t.fieldByName("CodiceInterno").asFloat());
}

// The report as lines, without the line breaks that begin each.
void StampaRiepilogo(const std::string &riepilogo, const char *rientro) {
    size_t inizio = 0;
    while (inizio < riepilogo.size()) {
        size_t fine = riepilogo.find("\r\n", inizio);
        if (fine == std::string::npos) fine = riepilogo.size();
        const std::string riga = trim(riepilogo.substr(inizio, fine - inizio));
        if (!riga.empty()) std::cout << rientro << riga << "\n";
        inizio = fine + 2;
    }
}

} // namespace

int ContabilizzaSerie(const std::string &home, std::uint32_t utente, const ParametriContabilizzazione &parametri,
                      const FiltroFatture &filtro) {
    TTabXForm store(TTabXForm::Modo::Database, home + "/");
    store.SetUserPerNum(utente);
    const std::string numero = std::to_string(utente);
    for (const auto &[nomeUtente, nomeTenuto] :
         {std::pair<const char *, const char *>{"Archivio", "Archivio"},
          {"Directory tabelle temporanee", "TempDir"},
          {"Directory di lavoro", "LavoroDir"}})
        store.Inserisci("SFT", nomeTenuto, numero, "", "", "", "", store.CaricaParametro(nomeUtente), "");
    if (!store.ConnettiDatabase1("Archivio")) {
        std::cerr << "Archivio della ditta non collegato: " << store.GetV("Archivio") << "\n";
        return kErrore;
    }
    TDataModuleBrinaPX dataModule(store);
    ImpostaPercorsiContabili(dataModule, store.GetV("LavoroDir"));

    RisposteSenzaFinestra risposte;
    std::cout << "Contabilizzazione " << (parametri.Acquisti ? "fatture di carico" : "fatture") << " della linea "
              << parametri.Linea << " dal " << filtro.DataIniziale << " al " << filtro.DataFinale << " ("
              << NomeTipo(parametri.Tipo) << "), ditta " << store.GetDitta() << "\n";

    AnalisiFatture analisi(dataModule, parametri.Acquisti);
    if (!analisi.Analizza(parametri, filtro)) {
        std::cerr << "Analisi non eseguita\n";
        return kErrore;
    }
    long long rifiutate = 0;
    analisi.Lista().first();
    for (tables::Table &lista = analisi.Lista(); !lista.eof(); lista.next())
        if (!trim(lista.fieldByName(lista_fatture::kStatus).asString()).empty()) ++rifiutate;
    std::cout << "Fatture elencate dall'analisi: " << analisi.Elaborate() << " (rifiutate: " << rifiutate << ")\n";
    if (!analisi.Riepilogo().empty()) {
        std::cout << "Irregolarità rilevate:\n";
        StampaRiepilogo(analisi.Riepilogo(), "  ");
    }

    const long long primoCodice = CodiceMassimo(dataModule) + 1;
    risposte.Conferma(parametri.Acquisti);
    EsecuzioneContabilizzazione esecuzione(dataModule, analisi.Impostazioni(), parametri);
    const EsitoContabilizzazione esito = esecuzione.ContabilizzaFatture(analisi.Lista());
    if (!esito.Avviata && esito.Elencate == 0) {
        std::cout << "Nessuna fattura da contabilizzare\n";
        return kRiuscito;
    }

    std::cout << "Fatture contabilizzate: " << esito.Registrate << "\n";
    if (esito.GiaRegistrate) std::cout << "Già contabilizzate, saltate: " << esito.GiaRegistrate << "\n";
    if (esito.Segnate) std::cout << "Già presenti in prima nota, segnate: " << esito.Segnate << "\n";
    if (esito.NonRegistrate)
        std::cout << "Con una registrazione incompleta già in prima nota, da verificare: " << esito.NonRegistrate << "\n";
    std::cout << "Registrazioni scritte: " << esito.Registrazioni << ", righe: " << esito.Righe << "\n";
    if (!esito.Riepilogo.empty()) StampaRiepilogo(esito.Riepilogo, "  ");

    // Every entry the run wrote, measured again from the journal.
    long long squadrate = 0, controllate = 0;
    {
        TContabilizzaFattura motore(dataModule, analisi.Impostazioni());
        tables::Table t(dataModule.CartellaPNota, "PNOTA.DB");
        t.setIndexName("CodiceInterno");
        t.open();
        t.setRange({tables::Value{static_cast<double>(primoCodice)}}, {tables::Value{1e15}});
        for (; !t.eof(); t.next()) {
            ++controllate;
            const long long codice = std::llround(t.fieldByName("CodiceInterno").asFloat());
            if (motore.DeterminaSquadratura(codice) != 0) {
                ++squadrate;
                std::cout << "  registrazione " << codice << " squadrata\n";
            }
        }
    }
    std::cout << (squadrate == 0 ? "Tutte le registrazioni scritte quadrano"
                                 : "Registrazioni squadrate: " + std::to_string(squadrate))
              << " (" << controllate << " controllate)\n";
    if (!esito.Terminata) {
        std::cerr << "Contabilizzazione interrotta" << (esito.Errore.empty() ? "" : ": " + esito.Errore) << "\n";
        return kErrore;
    }
    return squadrate == 0 ? kRiuscito : kErrore;
}

int ComandoPost(const Opzioni &opzioni) {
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
    if (parametri.Linea.empty() || !parseDate(filtro.DataIniziale) || !parseDate(filtro.DataFinale)) {
        std::cerr << uso;
        return kUsoErrato;
    }
    std::uint32_t utente = demo::kUtenteDemo;
    if (opzioni.utente && !LeggiNumeroUtente(*opzioni.utente, utente)) {
        std::cerr << "Numero utente non valido: " << *opzioni.utente << "\n";
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(std::nullopt, opzioni);
    if (!VerificaInstallazione(home)) return kErrore;
    try {
        return ContabilizzaSerie(home, utente, parametri, filtro);
    } catch (const std::exception &e) {
        std::cerr << "Contabilizzazione non riuscita: " << e.what() << "\n";
        return kErrore;
    }
}

int ContabilizzaDemo(const std::string &home) {
    ParametriContabilizzazione parametri;
    parametri.Tipo = TipoContabilizzazione::FattureEdEffetti;
    FiltroFatture filtro;
    filtro.DataIniziale = Date::fromYmd(demo::kAnnoDemo, 1, 1).toItalian();
    filtro.DataFinale = Date::fromYmd(demo::kAnnoDemo, 12, 31).toItalian();
    try {
        // The first sales series, as the window's list offers them (by name).
        TTabXForm store(TTabXForm::Modo::Database, home + "/");
        store.SetUserPerNum(demo::kUtenteDemo);
        store.Inserisci("SFT", "Archivio", "1", "", "", "", "", store.CaricaParametro("Archivio"), "");
        if (!store.ConnettiDatabase1("Archivio")) return kErrore;
        firebird::Query q(store.IBDatabase1(), store.IBTransaction1());
        q.setSql("SELECT NOME FROM LINEE WHERE TIPO = 'FT' ORDER BY NOME");
        q.open();
        if (!q.eof()) parametri.Linea = trim(q.field(0).asString());
        q.close();
        if (parametri.Linea.empty()) {
            std::cerr << "Nessuna linea di fatture di vendita nella ditta\n";
            return kErrore;
        }
        std::cout << "\n";
        return ContabilizzaSerie(home, demo::kUtenteDemo, parametri, filtro);
    } catch (const std::exception &e) {
        std::cerr << "Contabilizzazione non riuscita: " << e.what() << "\n";
        return kErrore;
    }
}

} // namespace bpx::host
