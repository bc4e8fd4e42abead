// bpx call: one export called by name through dlopen/dlsym, as the product's host calls it. Prints
// "result=N", "buffer=TEXT" for a call with a buffer, and "error=TEXT" when the library reports a
// failure, each on one line; keeps the library loaded while a window the call opened is still open.
#include "host/Comandi.h"

#include "host/Esportazioni.h"
#include "host/Libreria.h"
#include "host/Segnali.h"
#include "platform/ui/Display.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <iostream>

namespace bpx::host {

namespace {

bool finestraAperta() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}

// Runs the event loop until no top-level window is visible any more: a modeless window of the library
// lives on after its export returned, and the library must stay loaded until it closes.
void attendiChiusuraFinestre() {
    if (!finestraAperta()) return;
    QTimer controllo;
    QObject::connect(&controllo, &QTimer::timeout, [] {
        if (!finestraAperta()) QCoreApplication::quit();
    });
    controllo.start(100);
    ChiudiFinestreAiSegnali();
    QApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

std::string UnaRiga(const std::string &testo) {
    std::string riga;
    riga.reserve(testo.size());
    for (const char c : testo) {
        switch (c) {
        case '\n': riga += "\\n"; break;
        case '\r': riga += "\\r"; break;
        case '\\': riga += "\\\\"; break;
        default: riga += c;
        }
    }
    return riga;
}

bool LeggiNumeroUtente(const std::string &testo, std::uint32_t &utente) {
    if (testo.empty() || testo.size() > 10) return false;
    unsigned long long n = 0;
    for (char c : testo) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xFFFFFFFFull) return false;
    utente = static_cast<std::uint32_t>(n);
    return true;
}

int ComandoCall(const Opzioni &opzioni, std::optional<Libreria> &libreria) {
    const auto &a = opzioni.argomenti;
    if (a.size() < 3) {
        std::cerr << "Uso: bpx call [--home DIR] EXPORT USER ARG... [--ui FILE]\n";
        return kUsoErrato;
    }
    std::uint32_t utente = 0;
    if (!LeggiNumeroUtente(a[2], utente)) {
        std::cerr << "Numero utente non valido: \"" << a[2] << "\"\n";
        return kUsoErrato;
    }
    const std::vector<std::string> testi(a.begin() + 3, a.end());
    const std::string home = CartellaInstallazione(std::nullopt, opzioni);
    return ChiamaEsportazione(home, a[1], utente, testi, libreria, true);
}

int ChiamaEsportazione(const std::string &home, const std::string &nome, std::uint32_t utente,
                       const std::vector<std::string> &testi, std::optional<Libreria> &libreria, bool righeEsito) {
    void *simbolo = nullptr;
    try {
        if (!libreria) libreria.emplace(PercorsoLibreria());
        simbolo = libreria->Richiedi(nome);
    } catch (const ErroreLibreria &e) {
        std::cerr << e.what() << "\n";
        return kErrore;
    }
    const Esportazione *esportazione = TrovaEsportazione(nome);
    if (!esportazione) {
        std::cerr << "La funzione " << nome << " non è tra quelle che l'host sa chiamare\n";
        return kUsoErrato;
    }
    std::vector<Argomento> argomenti;
    try {
        argomenti = PreparaArgomenti(*esportazione, testi);
    } catch (const std::invalid_argument &e) {
        std::cerr << e.what() << "\n";
        return kUsoErrato;
    }
    // Headless, a window that no script drives could never be closed: the call would never return.
    const char *script = std::getenv("BPX_UI_SCRIPT");
    if (esportazione->modalita != Modalita::Immediata && QGuiApplication::platformName() == "offscreen" &&
        !(script && *script)) {
        std::cerr << "La funzione " << nome << " apre una finestra e non c'è uno schermo" << ui::noScreenReason()
                  << ": indicare lo script che la guida con --ui FILE\n";
        return kUsoErrato;
    }
    if (!VerificaInstallazione(home)) return kErrore;

    // The window functions record their window in the host's log: enter the identifier first.
    for (std::size_t i = 0; i < argomenti.size(); ++i)
        if (std::string(esportazione->etichette[i]) == "Identificativo finestra")
            RegistraFinestra(home, static_cast<unsigned>(argomenti[i].numero));

    const long long risultato = esportazione->invoca(simbolo, utente, argomenti);
    if (righeEsito) {
        std::cout << "result=" << risultato << "\n";
        if (const auto buffer = TestoBuffer(argomenti)) std::cout << "buffer=" << UnaRiga(*buffer) << "\n";
    }
    const std::string errore = libreria->UltimoErrore();
    if (!errore.empty()) {
        if (righeEsito) std::cout << "error=" << UnaRiga(errore) << "\n";
        std::cerr << "Errore nell'accesso alla DLL esterna per " << esportazione->soggetto << ": " << errore << "\n";
    }
    std::cout.flush();

    attendiChiusuraFinestre();
    return errore.empty() ? kRiuscito : kErrore;
}

} // namespace bpx::host
