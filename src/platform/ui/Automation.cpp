// The module's side of the automation: which runner (AutomationHub) is this module's own, how a
// runner of another module is reached by name, where failures go, and the public face of Automation.h
// (the application, the call scope, the transcript). The runner itself is in AutomationHub.cpp and
// ScriptRunner.cpp, its steps on controls in WidgetDrivers.cpp.
#include "platform/ui/Automation.h"

#include "common/Errors.h"
#include "platform/ui/AutomationHub.h"
#include "platform/ui/AutomationInternal.h"
#include "platform/ui/Display.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/Script.h"
#include "platform/ui/ScriptRunner.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bpx::ui {

using internal::AutomationHub;
using internal::callDepth;
using internal::kCallDepth;
using internal::kHubName;
using internal::openCallWindows;
using internal::qs;
using internal::ss;

namespace {

TranscriptSink &transcriptSink() {
    static TranscriptSink sink;
    return sink;
}

Automation::FailureHandler &failureHandler() {
    static Automation::FailureHandler handler;
    return handler;
}

// This module's runner while it is installed, and the ones taken away but not yet deleted. Never
// destroyed: the unload hook (releaseHooks) may run after the module's static objects are gone, when the
// process exits with the library still loaded.
QPointer<AutomationHub> &g_hub = *new QPointer<AutomationHub>;
std::vector<QPointer<AutomationHub>> &g_retired = *new std::vector<QPointer<AutomationHub>>;

// The runner of the process, whichever module made it.
QObject *sharedHub() {
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->findChild<QObject *>(QLatin1String(kHubName), Qt::FindDirectChildrenOnly) : nullptr;
}

AutomationHub *localHub() {
    QObject *hub = sharedHub();
    return hub && hub == g_hub.data() ? g_hub.data() : nullptr;
}

QObject *foreignHub() {
    QObject *hub = sharedHub();
    return hub && hub != g_hub.data() ? hub : nullptr;
}

// Installs this module's runner unless the process has one.
QObject *ensureHub() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return nullptr;
    if (QObject *hub = sharedHub()) return hub;
    g_hub = new AutomationHub(app);
    return g_hub;
}

} // namespace

namespace internal {

namespace {
// The first failure of the default handler, until a call or a test takes it.
std::string g_failure;
} // namespace

std::string &pendingFailure() { return g_failure; }

void retire(AutomationHub *hub) {
    if (!hub) return;
    hub->deactivate();
    std::erase_if(g_retired, [](const QPointer<AutomationHub> &gone) { return gone.isNull(); });
    g_retired.emplace_back(hub);
    if (g_hub == hub) g_hub = nullptr;
    // A host that runs no event loop between its calls never gets to the deferred deletion: were the
    // retired hubs left among the application's children, every later look for the runner by name
    // would pass all of them, and a host decoding a long list would slow down call after call.
    hub->setParent(nullptr);
    hub->deleteLater();
}

// Failures of this module's runner and boxes: the handler of this module, or the default.
void failHere(const std::string &message) {
    if (Automation::FailureHandler handler = failureHandler()) {
        handler(message);
        return;
    }
    if (g_failure.empty()) g_failure = message;
    if (callDepth() == 0) {
        // No call will report it: the one place it is seen is standard error.
        std::string line = "error=" + message + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
    }
    if (AutomationHub *hub = g_hub.data()) hub->unwind();
}

} // namespace internal

namespace {

using internal::failHere;
using internal::retire;

template <typename... Args> bool invokeOn(QObject *hub, const char *method, Args &&...args) {
    return hub && QMetaObject::invokeMethod(hub, method, Qt::DirectConnection, std::forward<Args>(args)...);
}

// The runner of another module, seen through the Automation interface of this one.
class ForeignRunner final : public Automation {
public:
    QPointer<QObject> hub;

    std::string answerBox(const std::string &kindTag, const std::string &text,
                          const std::string &allowedAnswers) override {
        QString answer;
        if (!invokeOn(hub, "answerBox", Q_RETURN_ARG(QString, answer), Q_ARG(QString, qs(kindTag)),
                      Q_ARG(QString, qs(text)), Q_ARG(QString, qs(allowedAnswers))))
            return "Cancel";
        return ss(answer);
    }
    std::optional<std::string> answerInput(const std::string &prompt) override {
        return text("answerInput", prompt);
    }
    std::optional<std::string> answerFile(const std::string &caption) override {
        return text("answerFile", caption);
    }
    bool finished() const override {
        bool done = false;
        invokeOn(hub, "scriptFinished", Q_RETURN_ARG(bool, done));
        return done;
    }

private:
    std::optional<std::string> text(const char *method, const std::string &argument) {
        QVariant answer;
        if (!invokeOn(hub, method, Q_RETURN_ARG(QVariant, answer), Q_ARG(QString, qs(argument))) || answer.isNull())
            return std::nullopt;
        return ss(answer.toString());
    }
};

ForeignRunner &foreignRunner() {
    static ForeignRunner runner;
    return runner;
}

std::string takeFailure() {
    std::string failure;
    if (QObject *hub = foreignHub()) {
        QString text;
        if (invokeOn(hub, "takeFailure", Q_RETURN_ARG(QString, text))) failure = ss(text);
    }
    std::string &pending = internal::pendingFailure();
    if (failure.empty()) failure = pending;
    pending.clear();
    return failure;
}

// The user's name for the runtime folder, as Qt names its own fallback; the number when there is none.
std::string userName() {
    struct passwd entry {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return found->pw_name;
    return std::to_string(::geteuid());
}

} // namespace

bool internal::headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void prepareRuntimeFolder() {
    const char *given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given) return;
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp ? std::string(tmp) : std::string("/tmp"));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/runtime-" + userName();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

QApplication *ensureApplication() {
    QCoreApplication *core = QCoreApplication::instance();
    auto *app = qobject_cast<QApplication *>(core);
    if (!app) {
        if (core) throw Error("l'applicazione del programma non può mostrare finestre (non è una QApplication)");
        // Without a display that answers a window could never be shown, and Qt would end the host:
        // fall back to the offscreen platform.
        choosePlatform();
        prepareRuntimeFolder();
        // The application outlives the library when the host unloads it: its arguments are on the heap,
        // never in the library's own memory.
        auto *argc = new int(1);
        auto **argv = new char *[2] { ::strdup("BrinaPX"), nullptr };
        app = new QApplication(*argc, argv);   // kept for the life of the process
    }
    markPlatform(app);
    // Qt's own dialogs and menus speak Italian while the library is at work, unless the host already
    // chose a translation of them; the translator goes with the runner.
    installItalianQtTexts(ensureHub());
    Automation::startFromEnvironment();
    return app;
}

CallScope::CallScope() {
    m_outermost = callDepth() == 0;
    if (m_outermost) takeFailure();   // what an earlier call left is not this call's
    const bool hadRunner = sharedHub() != nullptr;
    QApplication *app = ensureApplication();
    if (!hadRunner && g_hub) g_hub->setInstalledByCall();
    app->setProperty(kCallDepth, callDepth() + 1);
    m_installed = true;
}

CallScope::~CallScope() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!m_installed || !app) return;
    const int depth = std::max(0, callDepth() - 1);
    app->setProperty(kCallDepth, depth);
    if (depth > 0) return;
    AutomationHub *hub = g_hub.data();
    if (!hub || !hub->installedByCall()) return;
    if (!openCallWindows().isEmpty()) {
        hub->releaseWhenIdle();
        return;
    }
    retire(hub);
    // Retired, the hub is inert unless its runner is still on its way out (a step of its own may be
    // what is running): then it goes at the next event loop; otherwise it goes now, since a host that
    // runs no event loop between its calls would never get to the deferred deletion.
    if (!hub->findChild<QObject *>(QString(), Qt::FindDirectChildrenOnly)) delete hub;
}

std::optional<std::string> CallScope::failure() {
    std::string failure = takeFailure();
    if (failure.empty()) return std::nullopt;
    return failure;
}

void releaseHooks() {
    // Without an application its children, the runners among them, are already gone.
    if (!QCoreApplication::instance()) {
        g_retired.clear();
        g_hub = nullptr;
        return;
    }
    std::vector<QPointer<AutomationHub>> hubs = std::move(g_retired);
    g_retired.clear();
    hubs.emplace_back(g_hub);
    g_hub = nullptr;
    for (const QPointer<AutomationHub> &hub : hubs) delete hub.data();
}

Automation *Automation::instance() {
    if (AutomationHub *hub = localHub()) return hub->runner();
    if (QObject *hub = foreignHub()) {
        bool active = false;
        if (invokeOn(hub, "scriptActive", Q_RETURN_ARG(bool, active)) && active) {
            foreignRunner().hub = hub;
            return &foreignRunner();
        }
    }
    return nullptr;
}

void Automation::startFromEnvironment() {
    QObject *hub = ensureHub();
    if (AutomationHub *local = localHub()) local->startFromEnvironment();
    else invokeOn(hub, "startFromEnvironment");
}

void Automation::start(const std::string &scriptPath) {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        fail("impossibile leggere lo script " + scriptPath);
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    startFromText(text.str());
}

void Automation::startFromText(const std::string &script) {
    std::vector<ScriptStep> steps;
    try {
        steps = parseScript(script);
    } catch (const Error &e) {
        fail(e.what());
        return;
    }
    ensureApplication();
    if (AutomationHub *local = localHub()) local->startSteps(std::move(steps), {}, 0);
    else invokeOn(foreignHub(), "startScript", Q_ARG(QString, qs(script)));
}

void Automation::stop() {
    if (AutomationHub *local = localHub()) local->stopScript();
    else invokeOn(foreignHub(), "stopScript");
}

void Automation::setFailureHandler(FailureHandler handler) { failureHandler() = std::move(handler); }

void Automation::fail(const std::string &message) {
    if (AutomationHub *local = localHub()) local->fail(qs(message));
    else if (!invokeOn(foreignHub(), "fail", Q_ARG(QString, qs(message)))) failHere(message);
}

double Automation::timeoutSeconds() {
    const char *value = std::getenv("BPX_UI_TIMEOUT");
    if (value && *value) {
        char *end = nullptr;
        const double seconds = std::strtod(value, &end);
        if (end != value && *end == '\0' && std::isfinite(seconds) && seconds > 0)
            return std::min(seconds, kMaxTimeoutSeconds);
    }
    return 10;
}

void Automation::keepAlive() {
    if (AutomationHub *local = localHub()) local->keepAlive();
    else invokeOn(foreignHub(), "keepAlive");
}

void transcript(const std::string &lineIn) {
    std::string line;
    line.reserve(lineIn.size());
    for (size_t i = 0; i < lineIn.size(); ++i) {
        char c = lineIn[i];
        if (c == '\r' && i + 1 < lineIn.size() && lineIn[i + 1] == '\n') continue;
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    std::string out = line + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    if (TranscriptSink &sink = transcriptSink()) sink(line);
}

void setTranscriptSink(TranscriptSink sink) { transcriptSink() = std::move(sink); }

} // namespace bpx::ui

