// The batch posting window driven by a script of bpx's own. A script that cannot go on (a box it does
// not expect, a control missing) never ends the program half way through a run: the failure is kept and
// the window closed as soon as it lets itself be closed, so that the summary shows what was done.
#include "host/FinestraContabilizzazione.h"

#include "host/Comandi.h"
#include "platform/ui/Automation.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace bpx::host {

namespace {

// The caption of the window's radio button for the kind of posting.
const char *VoceTipo(TipoContabilizzazione t, bool acquisti) {
    switch (t) {
    case TipoContabilizzazione::FattureEdEffetti: return acquisti ? "Fatture car. ed Effetti" : "Fatture ed Effetti";
    case TipoContabilizzazione::SoloFatture: return acquisti ? "Solo Fatture car." : "Solo Fatture";
    case TipoContabilizzazione::SoloEffetti: return "Solo Effetti";
    }
    return "";
}

// The last argument of a script step, quoted so that blanks, '#' and the word Cancel stay plain text.
std::string Virgolettato(const std::string &testo) {
    std::string q = "\"";
    for (const char c : testo) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// While the window runs: its report is taken from its memo as it closes, and a script that cannot go on
// (a box it does not expect, a control missing) does not end the program half way through a run: the
// failure is kept, every box from then on takes its plain answer and the window is closed as soon as
// it lets itself be closed, so that the call returns and the summary shows what was done.
class GuidaFinestra : public QObject {
public:
    GuidaFinestra() {
        QCoreApplication::instance()->installEventFilter(this);
        m_chiusura.setInterval(100);
        QObject::connect(&m_chiusura, &QTimer::timeout, this, [this] {
            bool aperte = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    aperte = true;
                    w->close();
                }
            if (!aperte) m_chiusura.stop();
        });
        ui::Automation::setFailureHandler([this](const std::string &messaggio) {
            if (!m_errore) m_errore = messaggio;
            if (!m_chiusura.isActive()) m_chiusura.start();
        });
    }
    ~GuidaFinestra() override {
        ui::Automation::stop();
        ui::Automation::setFailureHandler(AutomazioneFallita);
        QCoreApplication::instance()->removeEventFilter(this);
    }
    const std::string &Riepilogo() const { return m_riepilogo; }
    const std::optional<std::string> &Errore() const { return m_errore; }
    bool Mostrata() const { return m_mostrata; }

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override {
        if (evento->type() == QEvent::Show && oggetto->objectName() == "ContabilizzaFattureForm") m_mostrata = true;
        if (evento->type() == QEvent::Hide && oggetto->objectName() == "ContabilizzaFattureForm")
            if (const auto *memo = oggetto->findChild<QPlainTextEdit *>("MemoRiepilogo"))
                m_riepilogo = memo->toPlainText().toStdString();
        return false;
    }

private:
    bool m_mostrata = false;
    QTimer m_chiusura;
    std::string m_riepilogo;
    std::optional<std::string> m_errore;
};

// An environment variable set for the length of a scope, then put back as it was.
class VariabileAmbiente {
public:
    VariabileAmbiente(const char *nome, const std::string &valore) : m_nome(nome) {
        if (const char *prima = std::getenv(nome)) m_prima = prima;
        setenv(nome, valore.c_str(), 1);
    }
    ~VariabileAmbiente() {
        if (m_prima) setenv(m_nome, m_prima->c_str(), 1);
        else unsetenv(m_nome);
    }

private:
    const char *m_nome;
    std::optional<std::string> m_prima;
};

} // namespace

EsitoFinestra EseguiFinestra(const std::string &home, std::uint32_t utente, const std::string &ditta,
                             const ParametriContabilizzazione &parametri, const FiltroFatture &filtro,
                             std::optional<Libreria> &libreria) {
    const bool acq = parametri.Acquisti;
    const std::string script =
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
    QTemporaryFile file(QDir::tempPath() + "/bpx-contabilizza-XXXXXX.ui");
    if (!file.open() || file.write(script.data(), static_cast<qint64>(script.size())) != static_cast<qint64>(script.size()) ||
        !file.flush())
        throw std::runtime_error("Impossibile scrivere lo script della finestra in " + QDir::tempPath().toStdString());

    // A long analysis or run keeps a step waiting for its box: the steps wait as long as the work takes.
    std::optional<VariabileAmbiente> attesa;
    if (!std::getenv("BPX_UI_TIMEOUT"))
        attesa.emplace("BPX_UI_TIMEOUT", std::to_string(static_cast<long long>(ui::Automation::kMaxTimeoutSeconds)));
    VariabileAmbiente copione("BPX_UI_SCRIPT", file.fileName().toStdString());
    GuidaFinestra guida;
    ui::Automation::stop();
    ui::Automation::start(file.fileName().toStdString());
    // The steps are read: the file goes at once, so that a run killed half way leaves no script behind.
    file.remove();

    EsitoFinestra esito;
    const unsigned finestra = ProssimaFinestra(home);
    esito.stato = ChiamaEsportazione(home, acq ? "ShowContabilizzaFTCarFormX" : "ShowContabilizzaFattureFormX", utente,
                                     {std::to_string(finestra)}, libreria, false);
    esito.mostrata = guida.Mostrata();
    esito.riepilogo = guida.Riepilogo();
    esito.errore = guida.Errore();
    return esito;
}


} // namespace bpx::host
