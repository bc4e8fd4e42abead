// bpx, the host program: creates the demo installation, calls the library's exports by name and shows
// them as the menus of a host window. The library is loaded with dlopen and uses this QApplication.
#include "host/Comandi.h"
#include "host/Segnali.h"

#include "common/Paths.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Display.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

void uso() {
    std::cerr << "Uso:\n"
                 "  bpx init DIR                 crea l'installazione dimostrativa in DIR\n"
                 "  bpx demo [DIR]               crea l'installazione dimostrativa (se manca) e contabilizza\n"
                 "                               le fatture di vendita dell'anno\n"
                 "  bpx gui [DIR] [--utente N] [--ui FILE]\n"
                 "                               la finestra dell'host con le funzioni della libreria\n"
                 "  bpx call [--home DIR] EXPORT USER ARG... [--ui FILE]\n"
                 "                               chiama una funzione della libreria (buf:TESTO passa un buffer);\n"
                 "                               nelle righe buffer= ed error= a capo, ritorno carrello e \\\n"
                 "                               si scrivono \\n, \\r e \\\\\n"
                 "  bpx post [--home DIR] --series LINEA --from GG/MM/AAAA --to GG/MM/AAAA [--purchases]\n"
                 "           [--mode 0|1|2]      analizza e contabilizza le fatture della linea e del periodo\n"
                 "  bpx scadenze [--home DIR] [--acquisti] --linea L --da GG/MM/AAAA --a GG/MM/AAAA [--numeri N1-N2]\n"
                 "                               genera le scadenze delle fatture della linea e del periodo\n"
                 "  bpx lettere [--home DIR] agenti|enasarco --anno AAAA --pdf CARTELLA\n"
                 "  bpx lettere [--home DIR] ritenute --da GG/MM/AAAA --a GG/MM/AAAA [--layout 1|2] --pdf CARTELLA\n"
                 "                               stampa in PDF le lettere dei rappresentanti, ENASARCO o la\n"
                 "                               situazione dei fornitori con ritenuta\n"
                 "  bpx pubblica [--home DIR] [--utente N]\n"
                 "                               pubblica il magazzino sul sito web con le impostazioni dell'utente\n"
                 "  bpx query [--home DIR] --numero N [--formato testo|paradox|dbf|xlsx] --file FILE\n"
                 "                               esegue una query del catalogo e ne esporta la risposta\n"
                 "                               (bpx COMANDO --help: i dettagli, gli stati d'uscita)\n"
                 "  bpx sql [--home DIR] CARTELLA \"ISTRUZIONE\"\n"
                 "                               una SELECT sulle tabelle locali della cartella\n"
                 "  bpx import-paradox CARTELLA  converte le tabelle Paradox della cartella e delle sue\n"
                 "                               sottocartelle (gli originali restano come NOME.DB.paradox)\n"
                 "--ui FILE (o BPX_UI_SCRIPT=FILE): lo script che guida finestre e messaggi\n"
                 "Cartella dell'installazione: --home DIR, altrimenti BRINAPX_HOME, altrimenti ./demo-data\n";
}

} // namespace

// The host's side of the automation contract: a run that cannot go on ends the program with status 3.
void bpx::host::AutomazioneFallita(const std::string &messaggio) {
    std::fflush(nullptr);
    const std::string riga = "error=" + messaggio + "\n";
    (void)!::write(STDERR_FILENO, riga.data(), riga.size());
    ::_exit(3);
}

int main(int argc, char **argv) {
    using namespace bpx::host;
    const Opzioni opzioni = LeggiOpzioni(argc, argv);
    if (opzioni.argomenti.empty()) {
        uso();
        return kUsoErrato;
    }
    const std::string &comando = opzioni.argomenti[0];
    if (comando == "help" || comando == "--help" || comando == "-h") {
        uso();
        return kRiuscito;
    }

    // The script drives the host's own window and boxes as well as the library's: it is set for the
    // whole process before anything is shown.
    if (opzioni.ui) {
        const std::string script = std::filesystem::absolute(*opzioni.ui).string();
        if (!bpx::fileExists(script)) {
            std::cerr << "Non trovato il file " << *opzioni.ui << "\n";
            return kUsoErrato;
        }
        setenv("BPX_UI_SCRIPT", script.c_str(), 1);
    }

    // Without a screen (none named, or a display that does not answer, which would make Qt end the
    // program) the commands run on the offscreen platform; the host window then needs a script to drive
    // it, or it would wait for a person who cannot see it.
    const bpx::ui::PlatformChoice piattaforma = bpx::ui::choosePlatform();
    if (piattaforma.offscreen && comando == "gui" && !std::getenv("BPX_UI_SCRIPT")) {
        std::cerr << "bpx gui: nessuno schermo disponibile ("
                  << (piattaforma.reason.empty() ? std::string("DISPLAY non impostato") : piattaforma.reason)
                  << "); senza schermo la finestra si guida con BPX_UI_SCRIPT=FILE\n";
        return kErrore;
    }

    // Declared before the application so that the library is unloaded only after the application and
    // every window it still holds are gone.
    std::optional<Libreria> libreria;
    int stato = kUsoErrato;
    {
        bpx::ui::prepareRuntimeFolder();
        QApplication app(argc, argv);
        QApplication::setApplicationName("BrinaPX");
        // The host speaks Italian in Qt's own dialogs too, for as long as it runs.
        bpx::ui::installItalianQtTexts(&app);
        // The process's automation runner is the host's: the library, loaded later, finds it and uses it.
        bpx::ui::Automation::setFailureHandler(AutomazioneFallita);
        bpx::ui::ensureApplication();
        // The commands that drive windows stop at the first signal where the work allows it, and end at
        // the second; the others keep the signals' default action.
        if (comando == "call" || comando == "gui" || comando == "post" || comando == "scadenze" ||
            comando == "lettere" || comando == "pubblica" || comando == "query")
            ChiudiFinestreAiSegnali();
        if (comando == "init") stato = ComandoInit(opzioni);
        else if (comando == "demo") stato = ComandoDemo(opzioni, libreria);
        else if (comando == "call") stato = ComandoCall(opzioni, libreria);
        else if (comando == "gui") stato = ComandoGui(opzioni, libreria);
        else if (comando == "sql") stato = ComandoSql(opzioni);
        else if (comando == "import-paradox") stato = ComandoImportaParadox(opzioni);
        else if (comando == "post") stato = ComandoPost(opzioni, libreria);
        else if (comando == "scadenze") stato = ComandoScadenze(opzioni, libreria);
        else if (comando == "lettere") stato = ComandoLettere(opzioni, libreria);
        else if (comando == "pubblica") stato = ComandoPubblica(opzioni, libreria);
        else if (comando == "query") stato = ComandoQuery(opzioni, libreria);
        else {
            std::cerr << "Comando sconosciuto: " << comando << "\n";
            uso();
        }
    }
    libreria.reset();
    if (const int segnale = SegnaleRicevuto()) {
        std::fflush(nullptr);
        std::cerr << "bpx " << comando << ": interrotto dal segnale " << NomeSegnale(segnale) << "\n";
        return 128 + segnale;
    }
    return stato;
}
