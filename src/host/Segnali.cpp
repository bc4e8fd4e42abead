// The handler does only what a handler may: it keeps the signal's number in a lock-free flag, which the
// library's jobs read through the application (platform/ui/Interrupt.h), and writes one byte into a
// pipe; the event loop reads it and closes the windows. A signal that finds the flag already set ends
// the process by the signal's own default action.
#include "host/Segnali.h"

#include "platform/ui/Automation.h"
#include "platform/ui/Interrupt.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace bpx::host {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_segnale{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void segnale(int numero) {
    int nessuno = 0;
    if (!g_segnale.compare_exchange_strong(nessuno, numero)) {
        constexpr char kAvviso[] = "\nbpx: secondo segnale, uscita immediata\n";
        [[maybe_unused]] ssize_t scritti = write(STDERR_FILENO, kAvviso, sizeof kAvviso - 1);
        ::signal(numero, SIG_DFL);
        ::raise(numero);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] ssize_t scritti = write(g_pipe[1], &byte, 1);
}

bool finestraAperta() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}

// Until every window has closed: a window busy with its work refuses to close and is asked again.
void chiudiTutto() {
    // Nothing drives the windows any more: what they still show (a box on closing) takes its plain answer.
    ui::Automation::stop();
    ui::Automation::setFailureHandler([](const std::string &) {});
    auto *tentativi = new QTimer(qApp);
    tentativi->setInterval(100);
    QObject::connect(tentativi, &QTimer::timeout, qApp, [tentativi] {
        QApplication::closeAllWindows();
        if (finestraAperta()) return;
        tentativi->stop();
        tentativi->deleteLater();
        QCoreApplication::quit();
    });
    tentativi->start();
    QApplication::closeAllWindows();
}

} // namespace

void ChiudiFinestreAiSegnali() {
    if (g_pipe[0] >= 0) return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    ui::publishInterruptFlag(qApp, &g_segnale);
    auto *notifica = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifica, &QSocketNotifier::activated, qApp, [] {
        char byte;
        while (read(g_pipe[0], &byte, 1) > 0) {}
        chiudiTutto();
    });
    struct sigaction azione {};
    azione.sa_handler = segnale;
    sigemptyset(&azione.sa_mask);
    azione.sa_flags = SA_RESTART;
    sigaction(SIGINT, &azione, nullptr);
    sigaction(SIGTERM, &azione, nullptr);
}

int SegnaleRicevuto() { return g_segnale.load(); }

const char *NomeSegnale(int segnale) {
    switch (segnale) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "sconosciuto";
    }
}

} // namespace bpx::host
