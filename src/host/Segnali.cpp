// Signals turned into an orderly close: the handler only writes one byte into a pipe; the event loop
// reads it and closes the windows.
#include "host/Segnali.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace bpx::host {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void segnale(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t scritti = write(g_pipe[1], &byte, 1);
}

} // namespace

void ChiudiFinestreAiSegnali() {
    if (g_pipe[0] < 0) {
        if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        auto *notifica = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifica, &QSocketNotifier::activated, qApp, [] {
            char byte;
            while (read(g_pipe[0], &byte, 1) > 0) {}
            QApplication::closeAllWindows();
            QCoreApplication::quit();
        });
    }
    struct sigaction azione {};
    azione.sa_handler = segnale;
    sigemptyset(&azione.sa_mask);
    azione.sa_flags = SA_RESTART;
    sigaction(SIGINT, &azione, nullptr);
    sigaction(SIGTERM, &azione, nullptr);
}

} // namespace bpx::host
