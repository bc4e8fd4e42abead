// The runner's event filter and its face towards other modules. What it must remember beyond its own
// life (order of the windows shown, calls running, where an environment script stands) it keeps as
// properties of the application, so that a runner of another module, or a later one, reads it.
#include "platform/ui/AutomationHub.h"

#include "common/Errors.h"
#include "platform/ui/AutomationInternal.h"
#include "platform/ui/Display.h"
#include "platform/ui/QuietMessages.h"
#include "platform/ui/ScriptRunner.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bpx::ui::internal {

// Parented to the application and named kHubName, so that sharedHub() in any module finds it as a
// direct child; the application-wide event filter lets it see the Show, Hide and title events of
// every widget.
AutomationHub::AutomationHub(QCoreApplication *app) : QObject(app) {
    setObjectName(kHubName);
    app->installEventFilter(this);
    installQuietMessages();
}

// A hub deleted without retire() still removes its filter here; m_active makes the work happen
// once when retire() came first.
AutomationHub::~AutomationHub() { deactivate(); }

// Clearing the name hides the hub from the lookup by name, so the next ensureHub() installs a
// fresh one. The script state is saved before the runner is dropped, so a later hub can resume the
// environment script where this one stood. A runner still in one of its own steps is only deleted
// later.
void AutomationHub::deactivate() {
    if (!m_active) return;
    m_active = false;
    setObjectName(QString());
    if (ScriptRunner *runner = m_runner) {
        saveScriptState();
        m_runner = nullptr;
        runner->halt();
        if (runner->running()) runner->deleteLater();
        else delete runner;
    }
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
    removeQuietMessages();
}

// The hub stays until the call windows left open are hidden; each Hide of such a window brings a
// new check.
void AutomationHub::releaseWhenIdle() {
    m_releaseWhenIdle = true;
    checkIdleSoon();
}

// Stopping first keeps one runner per hub, and saves the old runner's position.
void AutomationHub::startSteps(std::vector<ScriptStep> steps, const std::string &origin, size_t first) {
    stopScript();
    m_runner = new ScriptRunner(this, std::move(steps), origin, first);
    m_runner->begin();
}

bool AutomationHub::scriptFinished() const { return m_runner && m_runner->finished(); }

// Without a runner no step can answer the box: the run fails and the box gets "Cancel", the same
// answer ForeignRunner gives when the call cannot be made.
QString AutomationHub::answerBox(const QString &tag, const QString &text, const QString &allowed) {
    if (!m_runner) {
        failHere("messaggio senza risposta nello script: " + ss(text) + " (nessuno script in esecuzione)");
        return QStringLiteral("Cancel");
    }
    return qs(m_runner->answerBox(ss(tag), ss(text), ss(allowed)));
}

// A null QVariant means no answer; ForeignRunner turns it into nullopt.
QVariant AutomationHub::answerInput(const QString &prompt) {
    if (!m_runner) return {};
    const std::optional<std::string> answer = m_runner->answerInput(ss(prompt));
    return answer ? QVariant(qs(*answer)) : QVariant();
}

QVariant AutomationHub::answerFile(const QString &caption) {
    if (!m_runner) return {};
    const std::optional<std::string> answer = m_runner->answerFile(ss(caption));
    return answer ? QVariant(qs(*answer)) : QVariant();
}

void AutomationHub::keepAlive() {
    if (m_runner) m_runner->activity();
}

void AutomationHub::fail(const QString &message) { failHere(ss(message)); }

// Other modules call this by name; clearing it makes a failure taken once only.
QString AutomationHub::takeFailure() {
    QString failure = qs(pendingFailure());
    pendingFailure().clear();
    return failure;
}

namespace {

// The steps of the script at path, or nothing when it cannot be read or parsed (the run has failed).
std::optional<std::vector<ScriptStep>> readScript(const char *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failHere(std::string("impossibile leggere lo script ") + path);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        return parseScript(text.str());
    } catch (const Error &e) {
        failHere(e.what());
        return std::nullopt;
    }
}

} // namespace

// kScriptState is [path, next step, failed]. With BPX_UI_SCRIPT=a.ui and state ["a.ui", 4, false],
// the run resumes at step 4; with failed true it is not started again; a different path starts at
// 0.
void AutomationHub::startFromEnvironment() {
    if (m_runner) return;
    const char *path = std::getenv("BPX_UI_SCRIPT");
    if (!path || !*path) return;
    size_t first = 0;
    const QVariantList state = parent()->property(kScriptState).toList();
    if (state.size() == 3 && state[0].toString() == QString::fromLocal8Bit(path)) {
        if (state[2].toBool()) return;
        first = static_cast<size_t>(state[1].toULongLong());
    }
    // Marked failed until it runs: a script that cannot even be read is not tried again.
    parent()->setProperty(kScriptState, QVariantList{QString::fromLocal8Bit(path), 0, true});
    std::optional<std::vector<ScriptStep>> steps = readScript(path);
    if (!steps) return;
    // saveScriptState() replaces the "failed" mark with the new runner's real position once it has
    // begun.
    startSteps(std::move(*steps), path, first);
    saveScriptState();
}

// Scripts given as text have no origin, so their position is never saved and they are never
// resumed.
void AutomationHub::startScript(const QString &script) {
    std::vector<ScriptStep> steps;
    try {
        steps = parseScript(ss(script));
    } catch (const Error &e) {
        failHere(e.what());
        return;
    }
    startSteps(std::move(steps), {}, 0);
}

void AutomationHub::stopScript() {
    if (!m_runner) return;
    saveScriptState();
    ScriptRunner *runner = m_runner;
    m_runner = nullptr;
    runner->halt();
    runner->deleteLater();   // a step of its own may be what stops it
}

// The closing runs at the next turn of the event loop, after the failing code has returned.
// Outside a call the active modal window is closed as well, so that its exec() loop returns.
void AutomationHub::unwind() {
    QTimer::singleShot(0, this, [] {
        const bool inCall = callDepth() > 0;
        for (QWidget *w : openCallWindows()) closeWindow(w);
        if (!inCall && qobject_cast<QApplication *>(QCoreApplication::instance()))
            closeWindow(QApplication::activeModalWidget());
    });
}

// Returns false in every case: the hub only watches events and never takes them from their
// widgets.
bool AutomationHub::eventFilter(QObject *object, QEvent *event) {
    if (!object->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(object);
    switch (event->type()) {
    case QEvent::Show:
        if (!event->spontaneous() && isTrackedWindow(w) && !w->property(kNoTranscript).toBool()) windowShown(w);
        break;
    case QEvent::WindowTitleChange:
        // A window re-captioned after it was shown may be the one a step waits for.
        if (m_runner && w->isVisible() && isTrackedWindow(w)) m_runner->windowShown();
        break;
    case QEvent::Hide:
        if (m_releaseWhenIdle && w->property(kCallWindow).toBool()) checkIdleSoon();
        break;
    default:
        break;
    }
    return false;
}

// The counter lives on the application, so the order keeps counting across hubs: with the counter
// at 7, this window gets 8.
void AutomationHub::windowShown(QWidget *w) {
    QCoreApplication *app = QCoreApplication::instance();
    const quint64 order = app->property(kShowCounter).toULongLong() + 1;
    app->setProperty(kShowCounter, order);
    w->setProperty(kShowOrder, order);
    const bool inCall = callDepth() > 0;
    if (inCall) w->setProperty(kCallWindow, true);
    transcript("[window] " + ss(w->windowTitle()));
    if (m_runner) {
        m_runner->windowShown();
    } else if (inCall && headless()) {
        // Nobody could ever see or close it: the call fails now instead of waiting.
        QPointer<QWidget> window = w;
        // The QPointer makes the deferred close a no-op if the window is gone by then.
        QTimer::singleShot(0, this, [window] { closeWindow(window); });
        failHere("Nessuno schermo disponibile" + noScreenReason() + " per la finestra \"" + ss(w->windowTitle()) +
                 "\": senza schermo serve uno script che la guidi (BPX_UI_SCRIPT=FILE)");
    }
}

// Nothing is saved for a script with no origin, or once the application is gone.
void AutomationHub::saveScriptState() {
    if (!m_runner || m_runner->origin().empty() || !QCoreApplication::instance()) return;
    parent()->setProperty(kScriptState, QVariantList{qs(m_runner->origin()), static_cast<qulonglong>(m_runner->next()),
                                                     m_runner->failedRun()});
}

// m_idleCheckPending folds several Hides into one deferred check. The hub is retired only when no
// call is running and no call window is still open.
void AutomationHub::checkIdleSoon() {
    if (m_idleCheckPending) return;
    m_idleCheckPending = true;
    QTimer::singleShot(0, this, [this] {
        m_idleCheckPending = false;
        if (!m_releaseWhenIdle || callDepth() > 0 || !openCallWindows().isEmpty()) return;
        retire(this);
    });
}

} // namespace bpx::ui::internal
