// The window of a batch job opened through its export and driven by the command's own script; the script
// file goes as soon as its steps are read, so that a run killed half way leaves none behind.
#include "host/LavoroFinestra.h"

#include "common/Paths.h"
#include "platform/ui/Automation.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace bpx::host {

namespace {

// While the window runs: its memos are taken as it hides, and a script that cannot go on closes it.
class GuidaFinestra : public QObject {
public:
    // The filter is installed on the whole application, so it sees the events of the job's window.
    // Once started, the timer closes every visible top-level window every 100 ms and stops when
    // none is left. A script failure starts it, so the window ends instead of waiting for a step
    // that will never come.
    explicit GuidaFinestra(const LavoroFinestra &lavoro) : m_lavoro(lavoro) {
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
            // Only the first failure message is kept.
            if (!m_errore) m_errore = messaggio;
            if (!m_chiusura.isActive()) m_chiusura.start();
        });
    }
    // Automation is stopped before the standard failure handler is put back. guida is destroyed
    // before the environment variables of EseguiLavoroFinestra are restored.
    ~GuidaFinestra() override {
        ui::Automation::stop();
        ui::Automation::setFailureHandler(AutomazioneFallita);
        QCoreApplication::instance()->removeEventFilter(this);
    }
    const std::map<std::string, std::string> &Memo() const { return m_memo; }
    const std::map<std::string, std::vector<std::map<std::string, std::string>>> &Griglie() const { return m_griglie; }
    const std::optional<std::string> &Errore() const { return m_errore; }
    bool Mostrata() const { return m_mostrata; }

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override {
        // The window is matched by its object name. The filter only observes: it never swallows an
        // event.
        if (oggetto->objectName().toStdString() != m_lavoro.finestra) return false;
        if (evento->type() == QEvent::Show) m_mostrata = true;
        // On closing, before the window gives its tables back, and again as it hides.
        if (evento->type() == QEvent::Close || evento->type() == QEvent::Hide) {
            for (const std::string &nome : m_lavoro.memo) {
                const QString qnome = QString::fromStdString(nome);
                if (const auto *piano = oggetto->findChild<QPlainTextEdit *>(qnome))
                    m_memo[nome] = piano->toPlainText().toStdString();
                else if (const auto *ricco = oggetto->findChild<QTextEdit *>(qnome))
                    m_memo[nome] = ricco->toPlainText().toStdString();
            }
        }
        if (evento->type() == QEvent::Close)
            for (const std::string &nome : m_lavoro.griglie)
                if (const auto *vista = oggetto->findChild<QAbstractItemView *>(QString::fromStdString(nome)))
                    if (QAbstractItemModel *modello = vista->model()) m_griglie[nome] = righe(*modello);
        return false;
    }

private:
    // fetchMore is called until the model has loaded every row, so a model that loads lazily gives
    // all its rows. Cells are keyed by header text, so when two columns share a header the later
    // one wins.
    static std::vector<std::map<std::string, std::string>> righe(QAbstractItemModel &modello) {
        while (modello.canFetchMore({})) modello.fetchMore({});
        std::vector<std::map<std::string, std::string>> out;
        for (int r = 0; r < modello.rowCount(); ++r) {
            std::map<std::string, std::string> riga;
            for (int c = 0; c < modello.columnCount(); ++c)
                riga[modello.headerData(c, Qt::Horizontal).toString().toStdString()] =
                    modello.data(modello.index(r, c)).toString().toStdString();
            out.push_back(std::move(riga));
        }
        return out;
    }

    // This is a reference: the job must outlive the guide, as it does in EseguiLavoroFinestra.
    const LavoroFinestra &m_lavoro;
    bool m_mostrata = false;
    QTimer m_chiusura;
    std::map<std::string, std::string> m_memo;
    std::map<std::string, std::vector<std::map<std::string, std::string>>> m_griglie;
    std::optional<std::string> m_errore;
};

// An environment variable set for the length of a scope, then put back as it was.
class VariabileAmbiente {
public:
    // The earlier value is saved. A variable that was absent is removed again when the scope ends.
    VariabileAmbiente(const char *nome, const std::string &valore) : m_nome(nome) {
        if (const char *prima = std::getenv(nome)) m_prima = prima;
        setenv(nome, valore.c_str(), 1);
    }
    ~VariabileAmbiente() {
        if (m_prima) setenv(m_nome, m_prima->c_str(), 1);
        else unsetenv(m_nome);
    }
    // Copying is deleted because a copy would restore the variable twice.
    VariabileAmbiente(const VariabileAmbiente &) = delete;
    VariabileAmbiente &operator=(const VariabileAmbiente &) = delete;

private:
    const char *m_nome;
    std::optional<std::string> m_prima;
};

} // namespace

// Quotes are doubled and the whole text is wrapped in quotes: ab"c becomes "ab""c".
std::string Virgolettato(const std::string &testo) {
    std::string q = "\"";
    for (const char c : testo) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// Any control byte below 0x20, or DEL, rejects the text; tab and newline are rejected too. Bytes
// of 0x80 and above pass thanks to the unsigned cast.
bool ValorePerScript(const std::string &testo) {
    return std::none_of(testo.begin(), testo.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The three folders are copied from the user's parameters into the store under this user's number.
// The data module is built only after Archivio has connected; otherwise the constructor throws.
Ditta::Ditta(const std::string &home, std::uint32_t utente) : m_store(TTabXForm::Modo::Database, home + "/") {
    m_store.SetUserPerNum(utente);
    const std::string numero = std::to_string(utente);
    for (const auto &[nomeUtente, nomeTenuto] :
         {std::pair<const char *, const char *>{"Archivio", "Archivio"},
          {"Directory tabelle temporanee", "TempDir"},
          {"Directory di lavoro", "LavoroDir"}})
        m_store.Inserisci("SFT", nomeTenuto, numero, "", "", "", "", m_store.CaricaParametro(nomeUtente), "");
    if (!m_store.ConnettiDatabase1("Archivio"))
        throw std::runtime_error("Archivio della ditta non collegato: " + m_store.GetV("Archivio"));
    m_dataModule = std::make_unique<TDataModuleBrinaPX>(m_store);
}

EsitoFinestra EseguiLavoroFinestra(const std::string &home, std::uint32_t utente, const LavoroFinestra &lavoro,
                                   std::optional<Libreria> &libreria) {
    // The XXXXXX in the name is replaced to make the file unique. The write must cover the whole
    // script and be flushed before automation reads the file.
    QTemporaryFile file(QDir::tempPath() + "/bpx-lavoro-XXXXXX.ui");
    if (!file.open() ||
        file.write(lavoro.script.data(), static_cast<qint64>(lavoro.script.size())) !=
            static_cast<qint64>(lavoro.script.size()) ||
        !file.flush())
        throw std::runtime_error("Impossibile scrivere lo script della finestra in " + QDir::tempPath().toStdString());

    // A long analysis or run keeps a step waiting for its box: the steps wait as long as the work takes.
    std::optional<VariabileAmbiente> attesa;
    // The timeout is raised only when the user has not set one and the job does not keep the
    // script alive. It is put back when the function returns.
    if (!std::getenv("BPX_UI_TIMEOUT") && !lavoro.tieneVivoLoScript)
        attesa.emplace("BPX_UI_TIMEOUT", std::to_string(static_cast<long long>(ui::Automation::kMaxTimeoutSeconds)));
    VariabileAmbiente copione("BPX_UI_SCRIPT", file.fileName().toStdString());
    GuidaFinestra guida(lavoro);
    // Any automation already running is stopped first, so only this job's script drives the
    // window.
    ui::Automation::stop();
    ui::Automation::start(file.fileName().toStdString());
    file.remove();

    std::vector<std::string> argomenti = lavoro.argomenti;
    // Each "{finestra}" placeholder receives ProssimaFinestra's answer at that moment.
    for (std::string &a : argomenti)
        if (a == "{finestra}") a = std::to_string(ProssimaFinestra(home));
    EsitoFinestra esito;
    // A job with its own opening callback uses it instead of calling the export.
    esito.stato = lavoro.apri ? lavoro.apri()
                              : ChiamaEsportazione(home, lavoro.esportazione, utente, argomenti, libreria, false);
    // The guide's findings are copied while it is still alive, before it is destroyed on return.
    esito.mostrata = guida.Mostrata();
    esito.memo = guida.Memo();
    esito.griglie = guida.Griglie();
    esito.errore = guida.Errore();
    return esito;
}

// The lock is an exclusive, non-blocking flock on BPXLAVORI/<job>.lock inside the working folder.
// When it is already taken, up to 511 bytes of the holder's description are read and the
// descriptor is closed, so this object then holds nothing.
BloccoLavoro::BloccoLavoro(const std::string &lavoroDir, const std::string &lavoro, const std::string &chi) {
    const std::string cartella = joinPath(lavoroDir, "BPXLAVORI");
    makeDirectories(cartella);
    const std::string percorso = joinPath(cartella, lavoro + ".lock");
    const int fd = ::open(percorso.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("Impossibile aprire il blocco del lavoro " + percorso);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char testo[512] = {};
        const ssize_t letti = ::pread(fd, testo, sizeof testo - 1, 0);
        // An empty file stands for "un altro programma".
        m_detentore = letti > 0 ? std::string(testo, static_cast<size_t>(letti)) : std::string("un altro programma");
        while (!m_detentore.empty() && (m_detentore.back() == '\n' || m_detentore.back() == '\0'))
            m_detentore.pop_back();
        ::close(fd);
        return;
    }
    // Who holds it, for the one who finds it taken; the lock itself is the flock, gone with the process.
    if (::ftruncate(fd, 0) == 0) {
        const std::string riga = chi + "\n";
        [[maybe_unused]] const ssize_t scritti = ::pwrite(fd, riga.data(), riga.size(), 0);
    }
    m_fd = fd;
}

// Releasing the lock empties the file, and closing the descriptor drops the flock. The file itself
// stays in place.
BloccoLavoro::~BloccoLavoro() {
    if (m_fd < 0) return;
    [[maybe_unused]] const int troncato = ::ftruncate(m_fd, 0);
    ::close(m_fd);
}

// The result has the form "bpx <job> (pid N, utente U Name) dal dd/MM/yyyy hh:mm:ss". The name is
// left out when it is empty.
std::string DescrizioneDetentore(const std::string &lavoro, std::uint32_t utente, const std::string &nomeUtente) {
    return "bpx " + lavoro + " (pid " + std::to_string(::getpid()) + ", utente " + std::to_string(utente) +
           (nomeUtente.empty() ? std::string() : " " + nomeUtente) + ") dal " +
           QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss").toStdString();
}

} // namespace bpx::host
