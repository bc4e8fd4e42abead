// bpx, the host program: creates the demo installation, calls the library's exports by name and shows
// them as the menus of a host window. The library is loaded with dlopen and uses this QApplication.
#include "host/Comandi.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace {

void uso() {
    std::cerr << "Uso:\n"
                 "  bpx init DIR                 crea l'installazione dimostrativa in DIR\n"
                 "  bpx demo [DIR]               crea l'installazione dimostrativa (se manca) e la riepiloga\n"
                 "  bpx gui [DIR] [--utente N]   la finestra dell'host con le funzioni della libreria\n"
                 "  bpx call [--home DIR] EXPORT USER ARG... [--ui FILE]\n"
                 "                               chiama una funzione della libreria (buf:TESTO passa un buffer)\n"
                 "  bpx sql [--home DIR] CARTELLA \"ISTRUZIONE\"\n"
                 "                               una SELECT sulle tabelle locali della cartella\n"
                 "Cartella dell'installazione: --home DIR, altrimenti BRINAPX_HOME, altrimenti ./demo-data\n";
}

} // namespace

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

    // Without a screen the commands run on the offscreen platform; the host window then needs a script
    // to drive it, or it would wait for a person who cannot see it.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        if (comando == "gui" && !std::getenv("BPX_UI_SCRIPT")) {
            std::cerr << "bpx gui: nessuno schermo disponibile (DISPLAY non impostato); "
                         "senza schermo la finestra si guida con BPX_UI_SCRIPT=FILE\n";
            return kErrore;
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // Declared before the application so that the library is unloaded only after the application and
    // every window it still holds are gone.
    std::optional<Libreria> libreria;
    int stato = kUsoErrato;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("BrinaPX");
        if (comando == "init") stato = ComandoInit(opzioni);
        else if (comando == "demo") stato = ComandoDemo(opzioni);
        else if (comando == "call") stato = ComandoCall(opzioni, libreria);
        else if (comando == "gui") stato = ComandoGui(opzioni, libreria);
        else if (comando == "sql") stato = ComandoSql(opzioni);
        else {
            std::cerr << "Comando sconosciuto: " << comando << "\n";
            uso();
        }
    }
    libreria.reset();
    return stato;
}
