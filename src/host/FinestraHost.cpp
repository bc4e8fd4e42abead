// bpx gui: the host window and its argument dialog. The library stays loaded for the whole session, so
// that the modeless windows it opens may outlive the call that opened them.
#include "host/FinestraHost.h"

#include "common/Cp1252.h"
#include "host/Comandi.h"
#include "host/Segnali.h"
#include "host/demo/DemoInstallazione.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Dialogs.h"
#include "settings/TabXForm.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <cctype>
#include <iostream>
#include <map>
#include <vector>

namespace bpx::host {

namespace {

// CreaMenu walks these titles in this order, so the menus appear in this order whatever the order
// of the export table. A title gets a menu only when at least one of its exports is found in the
// library, and an export whose menu is not listed here never appears.
const char *const kOrdineMenu[] = {"Ricerche", "Decodifiche", "Conti", "Contabilità", "Scadenze",
                                   "Agenti e ritenute", "Web"};

// The text is read as UTF-8. Every string shown in the window passes through here.
QString q(const std::string &utf8) { return QString::fromStdString(utf8); }

// What the dialog proposes for an argument: the host's usual presets and a fresh window identifier.
std::string valorePredefinito(const Esportazione &e, std::size_t i, const std::string &home) {
    // Labels are tested before types, so the order of the tests matters. A window identifier gets
    // a fresh number even when typed as an integer, and "Non usato" gets "0" before the integer
    // rule could give "1". Byte arguments get "0" and integers "1", so the tests after those two
    // only see arguments of the other types.
    const std::string etichetta = e.etichette[i];
    const std::string nome = e.nome;
    // ProssimaFinestra gives one more than the largest identifier in the window log, or 1 when the
    // log cannot be read.
    if (etichetta == "Identificativo finestra") return std::to_string(ProssimaFinestra(home));
    if (etichetta == "Non usato") return "0";
    if (e.tipi[i] == TipoArgomento::Byte) return "0";
    if (e.tipi[i] == TipoArgomento::Intero) return "1";
    if (etichetta == "Campo") {
        if (nome == "DecodificaCampoFornitoE") return "RagSoc";
        if (nome == "DecodificaCampoCodIvaE") return "Aliquota";
        return "Descrizione";
    }
    if (nome == "RiceviDataScadenzaE" && e.tipi[i] == TipoArgomento::Buffer) return "01/01/1900";
    if ((nome == "RiceviImportoScadenzaE" || nome == "RiceviImportoTotScadenzeE") &&
        e.tipi[i] == TipoArgomento::Buffer)
        return "0";
    // This is a prefix test: a find starting at position 0 matches only at the start. Any label
    // beginning with "Tipo (C" is preset to "C".
    if (etichetta.rfind("Tipo (C", 0) == 0) return "C";
    if (etichetta == "Linea documento") return "FT";
    // The first sales invoice of an installation, as the demo numbers them: one with a stored schedule.
    if (etichetta == "ID documento") return "1";
    return {};
}

// The arguments of one call; nullopt when the user cancels.
std::optional<std::vector<std::string>> chiediArgomenti(QWidget *parent, const Esportazione &e,
                                                        const std::string &home) {
    // A call with no arguments returns an empty list at once and shows no dialog. That keeps it
    // distinct from nullopt, which means the user cancelled.
    if (e.etichette.empty()) return std::vector<std::string>{};
    QDialog dialogo(parent);
    dialogo.setWindowTitle(q(std::string(e.nome)));
    dialogo.setObjectName("DialogoArgomenti");
    // The layout, the fields and the buttons are children of the dialog and are destroyed with it
    // when this function returns. For that reason the texts are copied out before the return.
    auto *layout = new QFormLayout(&dialogo);
    std::vector<QLineEdit *> campi;
    for (std::size_t i = 0; i < e.etichette.size(); ++i) {
        auto *campo = new QLineEdit(q(valorePredefinito(e, i, home)), &dialogo);
        // The field names count from 1 (Argomento1, Argomento2, ...), so a script can address each
        // field by name.
        campo->setObjectName(QString("Argomento%1").arg(i + 1));
        layout->addRow(q(e.etichette[i]), campo);
        campi.push_back(campo);
    }
    auto *pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
    pulsanti->button(QDialogButtonBox::Ok)->setText("Esegui");
    pulsanti->button(QDialogButtonBox::Cancel)->setText("Annulla");
    QObject::connect(pulsanti, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(pulsanti, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addRow(pulsanti);
    // The dialog is modal. Any way of closing it other than Esegui, including the Annulla button
    // or the window's close box, returns nullopt.
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> testi;
    for (QLineEdit *campo : campi) testi.push_back(campo->text().toStdString());
    return testi;
}

} // namespace

FinestraHost::FinestraHost(Libreria &libreria, std::string home, std::uint32_t utente, const std::string &ditta,
                           const std::string &nomeUtente)
    : m_libreria(libreria), m_home(std::move(home)), m_utente(utente) {
    setObjectName("FinestraHost");
    setWindowTitle(q("BrinaPX - Ditta: " + ditta));
    // The log widget must exist before CreaMenu and Registra run, because Registra writes into it.
    m_registro = new QPlainTextEdit(this);
    m_registro->setObjectName("Registro");
    m_registro->setReadOnly(true);
    setCentralWidget(m_registro);
    statusBar()->showMessage(q("Utente " + std::to_string(utente) + (nomeUtente.empty() ? "" : " (" + nomeUtente + ")") +
                               " - Installazione: " + m_home));
    resize(720, 420);
    CreaMenu();
    // m_disponibili is only known once CreaMenu has counted the exports found, so this message has
    // to come after it.
    Registra(m_disponibili == 0 ? "Nessuna funzione disponibile nel file " + m_libreria.nomeFile()
                                : "Funzioni disponibili nel file " + m_libreria.nomeFile() + ": " +
                                      std::to_string(m_disponibili));
}

// For each title, the whole export table is scanned. The menu is created only at the first export
// that matches and that the library really has. Each entry added also increases m_disponibili.
void FinestraHost::CreaMenu() {
    QMenu *file = menuBar()->addMenu("&File");
    file->addAction("&Esci", this, &QWidget::close);
    for (const char *titolo : kOrdineMenu) {
        QMenu *menu = nullptr;
        for (const Esportazione &e : Esportazioni()) {
            if (std::string(e.menu) != titolo || !m_libreria.Trova(e.nome)) continue;
            if (!menu) menu = menuBar()->addMenu(q(titolo));
            std::string voce = e.soggetto;
            // Only the first byte is made upper case. It is cast to unsigned char so that a byte
            // of 0x80 or more is not passed to toupper as a negative value.
            if (!voce.empty()) voce[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(voce[0])));
            QAction *azione = menu->addAction(q(voce + " (" + e.nome + ")"));
            azione->setObjectName(q(e.nome));
            azione->setToolTip(q(e.soggetto));
            // The lambda keeps the address of the table entry, not a copy of it. Each menu action
            // therefore reads the entry from the table returned by Esportazioni() when it fires.
            const Esportazione *esportazione = &e;
            connect(azione, &QAction::triggered, this, [this, esportazione] { EseguiFunzione(*esportazione); });
            ++m_disponibili;
        }
    }
}

// The log also goes to standard output, so that a session driven by a script leaves its record.
void FinestraHost::Registra(const std::string &riga) {
    // Registra writes to three places: the log, the status bar and standard output. std::endl
    // flushes each line, so a script reading the output sees it straight away.
    m_registro->appendPlainText(q(riga));
    statusBar()->showMessage(q(riga));
    std::cout << riga << std::endl;
}

void FinestraHost::EseguiFunzione(const Esportazione &e) {
    // The symbol is looked up again when the entry is chosen. If it is missing, an error box is
    // shown and nothing else happens.
    void *simbolo = m_libreria.Trova(e.nome);
    if (!simbolo) {
        ui::showError("Non trovata funzione " + std::string(e.nome) + " nel file " + m_libreria.nomeFile());
        return;
    }
    const auto testi = chiediArgomenti(this, e, m_home);
    if (!testi) return;
    std::vector<Argomento> argomenti;
    try {
        // If the typed text does not convert, PreparaArgomenti throws. The message is then shown
        // and the export is never called.
        argomenti = PreparaArgomenti(e, *testi);
    } catch (const std::invalid_argument &errore) {
        ui::showError(errore.what());
        return;
    }
    // Each argument labelled as a window identifier is written into the window log before the
    // call. The next ProssimaFinestra then proposes a higher number.
    for (std::size_t i = 0; i < argomenti.size(); ++i)
        if (std::string(e.etichette[i]) == "Identificativo finestra")
            RegistraFinestra(m_home, static_cast<unsigned>(argomenti[i].numero));

    const long long risultato = e.invoca(simbolo, m_utente, argomenti);
    // Success is judged only by the library's last error, not by the returned value. A non-empty
    // error is logged and shown, and the result is then dropped.
    const std::string errore = m_libreria.UltimoErrore();
    std::string riga = std::string(e.nome) + ": ";
    if (!errore.empty()) {
        Registra(riga + "errore - " + errore);
        ui::showError("Errore nell'accesso alla DLL esterna per " + std::string(e.soggetto) + "\n" + errore);
        return;
    }
    // For example, an export with a result of 3 and a buffer holding "x" logs: "Nome: risultato 3,
    // valore "x"".
    riga += e.haRisultato ? "risultato " + std::to_string(risultato) : std::string("eseguita");
    if (const auto buffer = TestoBuffer(argomenti)) riga += ", valore \"" + *buffer + "\"";
    Registra(riga);
}

int ComandoGui(const Opzioni &opzioni, std::optional<Libreria> &libreria) {
    // argomenti[0] is the command itself, so at most one DIR is accepted here.
    if (opzioni.argomenti.size() > 2) {
        std::cerr << "Uso: bpx gui [DIR] [--utente N] [--ui FILE]\n";
        return kUsoErrato;
    }
    // A bad command line is refused before anything is created or loaded.
    std::uint32_t utente = demo::kUtenteDemo;
    // A --utente given on the command line is checked here. Without it, the demo user is the value
    // the prompt proposes later.
    if (opzioni.utente && !LeggiNumeroUtente(*opzioni.utente, utente)) {
        std::cerr << "Numero utente non valido: \"" << *opzioni.utente << "\"\n";
        return kUsoErrato;
    }
    const std::string home = CartellaInstallazione(
        opzioni.argomenti.size() == 2 ? std::optional<std::string>(opzioni.argomenti[1]) : std::nullopt, opzioni);
    // On a platform nobody can see (offscreen, minimal) only a script can drive the window: without one
    // the session would wait for ever.
    const QString piattaforma = QGuiApplication::platformName();
    // This check comes before the installation is created or the library is loaded, so a session
    // with no screen and no script fails early.
    if ((piattaforma == "offscreen" || piattaforma == "minimal") && !ui::Automation::instance()) {
        std::cerr << "bpx gui: la piattaforma grafica \"" << piattaforma.toStdString()
                  << "\" non mostra finestre; senza schermo la finestra si guida con --ui FILE o "
                     "BPX_UI_SCRIPT=FILE\n";
        return kErrore;
    }
    if (!demo::InstallazioneEsiste(home)) {
        if (!ui::confirmYesNo("Installazione non trovata in " + home + ". Creare l'installazione dimostrativa?"))
            return kErrore;
        try {
            demo::CreaInstallazioneDemo(home);
        } catch (const std::exception &e) {
            ui::showError("Creazione dell'installazione non riuscita: " + std::string(e.what()));
            return kErrore;
        }
    }
    try {
        // The library goes into the caller's optional, so it stays loaded after this function
        // returns.
        libreria.emplace(PercorsoLibreria());
    } catch (const ErroreLibreria &e) {
        ui::showError(e.what());
        return kErrore;
    }

    // The user is asked only when --utente is absent. The question repeats until the number is
    // valid. Cancelling ends the command with success and opens no window.
    while (!opzioni.utente) {
        const auto risposta = ui::inputBox("BrinaPX", "Numero utente:", std::to_string(utente));
        if (!risposta) return kRiuscito;
        if (LeggiNumeroUtente(*risposta, utente)) break;
        ui::showWarning("Numero utente non valido: \"" + *risposta + "\"");
    }

    std::string ditta, nomeUtente;
    {
        TTabXForm store(TTabXForm::Modo::Database, home);
        store.SetUserPerNum(utente);
        ditta = store.GetDitta();
        nomeUtente = store.GetNomeUser();
    }
    // An unknown user only draws a warning: the window still opens for that number.
    if (nomeUtente.empty())
        ui::showWarning("L'utente " + std::to_string(utente) + " non esiste nel database utenti");

    FinestraHost finestra(*libreria, home, utente, ditta, nomeUtente);
    finestra.show();
    ChiudiFinestreAiSegnali();
    // The return value of the event loop is ignored. The command always reports success once the
    // window has been shown.
    QApplication::exec();
    return kRiuscito;
}

} // namespace bpx::host
