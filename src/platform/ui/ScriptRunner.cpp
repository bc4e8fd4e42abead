// The script runner's sequencing: which step comes next, when it may run, which box it answers, and the
// messages of a run that cannot go on ("riga N (step): ..."). What a step does to a control is in
// WidgetDrivers.cpp.
#include "platform/ui/ScriptRunner.h"

#include "platform/ui/AutomationInternal.h"
#include "platform/ui/WidgetDrivers.h"

#include <algorithm>
#include <exception>
#include <sstream>

namespace bpx::ui::internal {

namespace {

std::string where(const ScriptStep &s) { return "riga " + std::to_string(s.line) + " (" + s.source + ")"; }

std::string waitingNote(const ScriptStep *s) {
    if (!s) return " (lo script non ha altri passi)";
    return " (lo script è alla " + where(*s) + ")";
}

bool allows(const std::string &allowed, const std::string &answer) {
    std::stringstream in(allowed);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item == answer) return true;
    }
    return false;
}

// What a box gives back when the run has failed and the failure handler returned: the answer that
// changes nothing.
std::string fallbackAnswer(const std::string &allowed) {
    if (allows(allowed, "Cancel")) return "Cancel";
    if (allows(allowed, "No")) return "No";
    return "OK";
}

QString numberText(double seconds) { return QString::number(seconds, 'g', 6); }

std::string openWindows() {
    std::string list;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !isTrackedWindow(w)) continue;
        list += list.empty() ? " (finestre aperte: \"" : ", \"";
        list += ss(w->windowTitle()) + "\"";
    }
    return list.empty() ? " (nessuna finestra aperta)" : list + ")";
}

// The newest visible window whose caption contains the text.
QWidget *findWindow(const QString &text) {
    QWidget *best = nullptr;
    quint64 bestOrder = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !isTrackedWindow(w) || w->property(kNoTranscript).toBool()) continue;
        if (!w->windowTitle().contains(text)) continue;
        const quint64 order = w->property(kShowOrder).toULongLong();
        if (!best || order >= bestOrder) {
            best = w;
            bestOrder = order;
        }
    }
    return best;
}

// Why a run stands still: the step waits for a window or a box that has not come. Empty when the step
// is not one that waits.
std::string waitedInVain(const ScriptStep &step, const std::string &waited) {
    switch (step.kind) {
    case StepKind::Window:
        return where(step) + ": nessuna finestra con \"" + step.text + "\" nel titolo è comparsa entro " + waited +
               openWindows();
    case StepKind::Answer: return where(step) + ": nessun messaggio è comparso entro " + waited;
    case StepKind::Input: return where(step) + ": nessuna richiesta di testo è comparsa entro " + waited;
    case StepKind::File: return where(step) + ": nessuna scelta di file è comparsa entro " + waited;
    default: return {};
    }
}

} // namespace

ScriptRunner::ScriptRunner(QObject *parent, std::vector<ScriptStep> steps, std::string origin, size_t first)
    : QObject(parent), m_steps(std::move(steps)), m_next(std::min(first, m_steps.size())),
      m_origin(std::move(origin)) {
    m_watchdog.setSingleShot(true);
    m_timeout = Automation::timeoutSeconds();
    m_watchdog.setInterval(std::max(1, static_cast<int>(m_timeout * 1000)));
    QObject::connect(&m_watchdog, &QTimer::timeout, this, [this] { idle(); });
}

void ScriptRunner::begin() {
    activity();
    schedule();
}

void ScriptRunner::halt() {
    m_stopped = true;
    m_watchdog.stop();
}

void ScriptRunner::windowShown() {
    activity();
    schedule();
}

void ScriptRunner::activity() {
    if (!m_stopped && !m_failed) m_watchdog.start();
}

std::string ScriptRunner::answerBox(const std::string &kindTag, const std::string &text,
                                    const std::string &allowedAnswers) {
    (void)kindTag;
    const std::optional<ScriptStep> step = takeStep(StepKind::Answer, "messaggio senza risposta nello script: " + text);
    if (!step) return fallbackAnswer(allowedAnswers);
    const ScriptStep &s = *step;
    if (!s.expect.empty() && text.find(s.expect) == std::string::npos) {
        failRun(where(s) + ": il messaggio non contiene \"" + s.expect + "\": " + text);
        return fallbackAnswer(allowedAnswers);
    }
    if (!allows(allowedAnswers, s.text)) {
        failRun(where(s) + ": " + s.text + " non è un pulsante del messaggio (" + allowedAnswers + "): " + text);
        return fallbackAnswer(allowedAnswers);
    }
    ++m_next;
    schedule();
    return s.text;
}

std::optional<std::string> ScriptRunner::answerInput(const std::string &prompt) {
    return answerText(StepKind::Input, "richiesta di testo senza risposta nello script: " + prompt);
}

std::optional<std::string> ScriptRunner::answerFile(const std::string &caption) {
    return answerText(StepKind::File, "scelta di file senza risposta nello script: " + caption);
}

// The step that answers a box of this kind; when the script stands elsewhere the run fails with the
// message and nothing comes back.
std::optional<ScriptStep> ScriptRunner::takeStep(StepKind kind, const std::string &unanswered) {
    activity();
    const ScriptStep *step = current();
    if (m_failed || !step || step->kind != kind) {
        failRun(unanswered + waitingNote(step));
        return std::nullopt;
    }
    return *step;
}

// An input box or a file chooser: the step's text, or nothing when the step cancels.
std::optional<std::string> ScriptRunner::answerText(StepKind kind, const std::string &unanswered) {
    const std::optional<ScriptStep> step = takeStep(kind, unanswered);
    if (!step) return std::nullopt;
    ++m_next;
    schedule();
    if (step->cancel) return std::nullopt;
    return step->text;
}

void ScriptRunner::schedule() {
    if (m_advancePending || m_stopped || m_failed) return;
    m_advancePending = true;
    QTimer::singleShot(0, this, [this] { advance(); });
}

void ScriptRunner::failRun(const std::string &message) {
    m_failed = true;
    m_watchdog.stop();
    Automation::fail(message);
}

void ScriptRunner::advance() {
    m_advancePending = false;
    if (m_stopped || m_failed) return;
    ++m_running;
    struct Leave {
        int &depth;
        ~Leave() { --depth; }
    } leave{m_running};
    const ScriptStep *step = current();
    if (!step) return;
    const ScriptStep s = *step;
    switch (s.kind) {
    case StepKind::Answer:
    case StepKind::Input:
    case StepKind::File:
        return;   // taken by the box when it comes
    case StepKind::Window:
        takeWindowStep(s);
        return;
    default:
        break;
    }
    ++m_next;
    activity();
    // Posted before the step runs: a click that opens a modal window does not return until the window
    // closes, and the next steps must run inside that window's loop.
    schedule();
    runStep(s);
}

// The window of a "window" step becomes the target once it is there; until then the step waits, and
// the Show event of the window brings the runner back here.
void ScriptRunner::takeWindowStep(const ScriptStep &s) {
    QWidget *w = findWindow(qs(s.text));
    if (!w) return;
    m_target = w;
    ++m_next;
    activity();
    schedule();
}

void ScriptRunner::runStep(const ScriptStep &s) {
    try {
        QWidget *window = target();
        runControlStep(window, s);
    } catch (const StepFailure &f) {
        if (!m_failed) failRun(where(s) + ": " + f.message);
    } catch (const std::exception &e) {
        if (!m_failed) failRun(where(s) + ": " + e.what());
    }
}

QWidget *ScriptRunner::target() const {
    if (!m_target) stepFails("nessuna finestra su cui agire: lo script deve prima indicarla con un passo 'window'");
    if (!m_target->isVisible()) stepFails("la finestra \"" + ss(m_target->windowTitle()) + "\" non è più aperta");
    return m_target;
}

void ScriptRunner::idle() {
    if (m_stopped || m_failed) return;
    if (const ScriptStep *step = current()) {
        const std::string message = waitedInVain(*step, ss(numberText(m_timeout)) + " s");
        if (message.empty()) schedule();
        else failRun(message);
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible())
        failRun("lo script è finito con la finestra \"" + ss(modal->windowTitle()) + "\" ancora aperta");
}

} // namespace bpx::ui::internal
