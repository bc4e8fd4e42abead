// The automation runner: an application-wide event filter writes a transcript line for every window
// shown and lets the script go on; each step is posted with a zero timer, so that the modal exec()
// loops opened by a step keep turning and the next steps run inside them. A watchdog ends the run when
// a step waits for a window or a box that does not come, or the script is over while a modal window
// is still open.
#include "platform/ui/Automation.h"

#include "common/Errors.h"
#include "platform/ui/Script.h"
#include "platform/ui/UiInternal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace bpx::ui {

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }
std::string ss(const QString &s) { return s.toStdString(); }

TranscriptSink &transcriptSink() {
    static TranscriptSink sink;
    return sink;
}

Automation::FailureHandler &failureHandler() {
    static Automation::FailureHandler handler;
    return handler;
}

// Captions are compared as the user reads them: "&Ritorna" is "Ritorna", "&&" is one '&'.
QString withoutMnemonic(const QString &caption) {
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

bool sameCaption(const QString &caption, const QString &wanted) {
    return caption == wanted || withoutMnemonic(caption) == withoutMnemonic(wanted);
}

bool isTrackedWindow(const QWidget *w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

constexpr const char *kShowOrder = "bpxShowOrder";
quint64 g_showCounter = 0;

class ScriptRunner;
ScriptRunner *g_runner = nullptr;

std::string g_environmentScript;   // the BPX_UI_SCRIPT already loaded in this process

// Raised inside a step; turned into a run failure naming the step.
struct StepFailure {
    std::string message;
};

QString numberText(double seconds) { return QString::number(seconds, 'g', 6); }

class ScriptRunner final : public QObject, public Automation {
public:
    explicit ScriptRunner(std::vector<ScriptStep> steps) : m_steps(std::move(steps)) {
        m_watchdog.setSingleShot(true);
        m_timeout = Automation::timeoutSeconds();
        m_watchdog.setInterval(static_cast<int>(m_timeout * 1000));
        QObject::connect(&m_watchdog, &QTimer::timeout, this, [this] { idle(); });
    }

    void begin() {
        activity();
        schedule();
    }

    void halt() {
        m_stopped = true;
        m_watchdog.stop();
    }

    void windowShown() {
        activity();
        schedule();
    }

    void activity() {
        if (!m_stopped && !m_failed) m_watchdog.start();
    }

    std::string answerBox(const std::string &kindTag, const std::string &text,
                          const std::string &allowedAnswers) override {
        (void)kindTag;
        const std::optional<ScriptStep> step = takeStep(StepKind::Answer, "box not answered by the script: " + text);
        if (!step) return fallbackAnswer(allowedAnswers);
        const ScriptStep &s = *step;
        if (!s.expect.empty() && text.find(s.expect) == std::string::npos) {
            failRun(where(s) + ": the box does not contain \"" + s.expect + "\": " + text);
            return fallbackAnswer(allowedAnswers);
        }
        if (!allows(allowedAnswers, s.text)) {
            failRun(where(s) + ": " + s.text + " is not a button of the box (" + allowedAnswers + "): " + text);
            return fallbackAnswer(allowedAnswers);
        }
        ++m_next;
        schedule();
        return s.text;
    }

    std::optional<std::string> answerInput(const std::string &prompt) override {
        return answerText(StepKind::Input, "input box not answered by the script: " + prompt);
    }

    std::optional<std::string> answerFile(const std::string &caption) override {
        return answerText(StepKind::File, "file chooser not answered by the script: " + caption);
    }

    bool finished() const override { return m_next >= m_steps.size(); }

private:
    const ScriptStep *current() const { return m_next < m_steps.size() ? &m_steps[m_next] : nullptr; }

    // The step that answers a box of this kind; when the script stands elsewhere the run fails with the
    // message and nothing comes back.
    std::optional<ScriptStep> takeStep(StepKind kind, const std::string &unanswered) {
        activity();
        const ScriptStep *step = current();
        if (m_failed || !step || step->kind != kind) {
            failRun(unanswered + waitingNote(step));
            return std::nullopt;
        }
        return *step;
    }

    // An input box or a file chooser: the step's text, or nothing when the step cancels.
    std::optional<std::string> answerText(StepKind kind, const std::string &unanswered) {
        const std::optional<ScriptStep> step = takeStep(kind, unanswered);
        if (!step) return std::nullopt;
        ++m_next;
        schedule();
        if (step->cancel) return std::nullopt;
        return step->text;
    }

    static std::string where(const ScriptStep &s) {
        return "line " + std::to_string(s.line) + " (" + s.source + ")";
    }

    static std::string waitingNote(const ScriptStep *s) {
        if (!s) return " (the script has no steps left)";
        return " (the script is at " + where(*s) + ")";
    }

    static bool allows(const std::string &allowed, const std::string &answer) {
        std::stringstream in(allowed);
        std::string item;
        while (std::getline(in, item, ',')) {
            if (item == answer) return true;
        }
        return false;
    }

    // What a box gives back when the run has failed and the failure handler returned: the answer
    // that changes nothing.
    static std::string fallbackAnswer(const std::string &allowed) {
        if (allows(allowed, "Cancel")) return "Cancel";
        if (allows(allowed, "No")) return "No";
        return "OK";
    }

    void schedule() {
        if (m_advancePending || m_stopped || m_failed) return;
        m_advancePending = true;
        QTimer::singleShot(0, this, [this] { advance(); });
    }

    void failRun(const std::string &message) {
        m_failed = true;
        m_watchdog.stop();
        Automation::fail(message);
    }

    static std::string openWindows() {
        std::string list;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !isTrackedWindow(w)) continue;
            list += list.empty() ? " (open windows: \"" : ", \"";
            list += ss(w->windowTitle()) + "\"";
        }
        return list.empty() ? " (no window is open)" : list + ")";
    }

    // The newest visible window whose caption contains the text.
    static QWidget *findWindow(const QString &text) {
        QWidget *best = nullptr;
        quint64 bestOrder = 0;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !isTrackedWindow(w) || w->property(internal::kNoTranscript).toBool()) continue;
            if (!w->windowTitle().contains(text)) continue;
            const quint64 order = w->property(kShowOrder).toULongLong();
            if (!best || order >= bestOrder) {
                best = w;
                bestOrder = order;
            }
        }
        return best;
    }

    void advance() {
        m_advancePending = false;
        if (m_stopped || m_failed) return;
        const ScriptStep *step = current();
        if (!step) return;
        const ScriptStep s = *step;
        switch (s.kind) {
        case StepKind::Answer:
        case StepKind::Input:
        case StepKind::File:
            return;   // taken by the box when it comes
        case StepKind::Window: {
            QWidget *w = findWindow(qs(s.text));
            if (!w) return;   // the Show event of the window brings us back here
            m_target = w;
            ++m_next;
            activity();
            schedule();
            return;
        }
        default:
            break;
        }
        ++m_next;
        activity();
        // Posted before the step runs: a click that opens a modal window does not return until the
        // window closes, and the next steps must run inside that window's loop.
        schedule();
        try {
            runStep(s);
        } catch (const StepFailure &f) {
            if (!m_failed) failRun(where(s) + ": " + f.message);
        } catch (const std::exception &e) {
            if (!m_failed) failRun(where(s) + ": " + e.what());
        }
    }

    void idle() {
        if (m_stopped || m_failed) return;
        const ScriptStep *step = current();
        const std::string waited = ss(numberText(m_timeout)) + " s";
        if (step) {
            switch (step->kind) {
            case StepKind::Window:
                failRun(where(*step) + ": no window whose caption contains \"" + step->text +
                        "\" was shown within " + waited + openWindows());
                return;
            case StepKind::Answer:
                failRun(where(*step) + ": no message box came within " + waited);
                return;
            case StepKind::Input:
                failRun(where(*step) + ": no input box came within " + waited);
                return;
            case StepKind::File:
                failRun(where(*step) + ": no file chooser came within " + waited);
                return;
            default:
                schedule();
                return;
            }
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible())
            failRun("the script ended while the window " + ss(modal->windowTitle()) + " is still open");
    }

    // ----- steps on controls -----

    [[noreturn]] static void stepFails(const std::string &message) { throw StepFailure{message}; }

    QWidget *target() const {
        if (!m_target) stepFails("no target window: the script needs a 'window' step first");
        if (!m_target->isVisible())
            stepFails("the window \"" + ss(m_target->windowTitle()) + "\" is no longer open");
        return m_target;
    }

    static std::string windowName(QWidget *win) { return "\"" + ss(win->windowTitle()) + "\""; }

    static QList<QWidget *> controlsOf(QWidget *win) {
        QList<QWidget *> out;
        for (QWidget *w : win->findChildren<QWidget *>()) {
            if (w->window() == win) out << w;
        }
        return out;
    }

    static QWidget *controlByName(QWidget *win, const QString &name) {
        QWidget *hidden = nullptr;
        for (QWidget *w : controlsOf(win)) {
            if (w->objectName() != name) continue;
            if (w->isVisibleTo(win)) return w;
            if (!hidden) hidden = w;
        }
        return hidden;
    }

    static void usable(QWidget *win, QWidget *w, const std::string &name) {
        if (!w->isVisibleTo(win)) stepFails("the control " + name + " is hidden");
        if (!w->isEnabled()) stepFails("the control " + name + " is disabled");
    }

    static QWidget *needControl(QWidget *win, const std::string &name) {
        QWidget *w = controlByName(win, qs(name));
        if (!w) stepFails("no control named " + name + " in the window " + windowName(win));
        usable(win, w, name);
        return w;
    }

    void runStep(const ScriptStep &s) {
        switch (s.kind) {
        case StepKind::Click: click(s); break;
        case StepKind::Type: type(s); break;
        case StepKind::Choose: choose(s); break;
        case StepKind::Check: check(s); break;
        case StepKind::Key: key(s); break;
        case StepKind::Grid: grid(s); break;
        case StepKind::Close: target()->close(); break;
        case StepKind::Shot: shot(s); break;
        default: break;
        }
    }

    void click(const ScriptStep &s) {
        QWidget *win = target();
        const QString wanted = qs(s.name);
        if (QWidget *w = controlByName(win, wanted)) {
            auto *button = qobject_cast<QAbstractButton *>(w);
            if (!button) stepFails(s.name + " is not a button");
            usable(win, button, s.name);
            button->click();
            return;
        }
        QAbstractButton *hidden = nullptr;
        for (QWidget *w : controlsOf(win)) {
            auto *button = qobject_cast<QAbstractButton *>(w);
            if (!button || !(sameCaption(button->text(), wanted) ||
                             button->property(internal::kRoleName).toString() == wanted))
                continue;
            if (!button->isVisibleTo(win)) {
                if (!hidden) hidden = button;
                continue;
            }
            usable(win, button, s.name);
            button->click();
            return;
        }
        if (hidden) usable(win, hidden, s.name);
        for (QAction *action : win->findChildren<QAction *>()) {
            auto *owner = qobject_cast<QWidget *>(action->parent());
            if (owner && owner->window() != win) continue;
            if (action->objectName() != wanted && !sameCaption(action->text(), wanted)) continue;
            if (!action->isEnabled()) stepFails("the command " + s.name + " is disabled");
            action->trigger();
            return;
        }
        stepFails("no button " + s.name + " in the window " + windowName(win));
    }

    void type(const ScriptStep &s) {
        QWidget *win = target();
        QWidget *w = needControl(win, s.name);
        const QString text = qs(s.text);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (edit->isReadOnly()) stepFails("the field " + s.name + " is read-only");
            enterText(edit, text);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            if (memo->isReadOnly()) stepFails("the field " + s.name + " is read-only");
            memo->setPlainText(text);
        } else if (auto *memo = qobject_cast<QTextEdit *>(w)) {
            if (memo->isReadOnly()) stepFails("the field " + s.name + " is read-only");
            memo->setPlainText(text);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (!combo->isEditable() || !combo->lineEdit())
                stepFails("the list " + s.name + " takes no typing: use 'choose'");
            enterText(combo->lineEdit(), text);
        } else if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(w)) {
            QDateTime value = QDateTime::fromString(text, dateEdit->displayFormat());
            if (!value.isValid()) {
                stepFails("\"" + s.text + "\" is not a value of the form " + ss(dateEdit->displayFormat()) +
                          " for " + s.name);
            }
            dateEdit->setDateTime(value);
            emit dateEdit->editingFinished();
        } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            bool ok = false;
            int value = QString(text).remove(u'.').toInt(&ok);
            if (!ok) stepFails("\"" + s.text + "\" is not a whole number for " + s.name);
            spin->setValue(value);
            emit spin->editingFinished();
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
            bool ok = false;
            double value = QString(text).remove(u'.').replace(u',', u'.').toDouble(&ok);
            if (!ok) stepFails("\"" + s.text + "\" is not a number for " + s.name);
            spin->setValue(value);
            emit spin->editingFinished();
        } else {
            stepFails(s.name + " is not a field that takes text");
        }
    }

    // Replaces the text as typing would (text edited, length limit kept) and leaves the field.
    static void enterText(QLineEdit *edit, const QString &text) {
        edit->selectAll();
        edit->insert(text);
        emit edit->editingFinished();
    }

    static int matchItem(const QStringList &items, const QString &wanted) {
        for (int i = 0; i < items.size(); ++i) {
            if (items[i] == wanted) return i;
        }
        for (int i = 0; i < items.size(); ++i) {
            if (sameCaption(items[i], wanted)) return i;
        }
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].startsWith(wanted, Qt::CaseInsensitive)) return i;
        }
        return -1;
    }

    void choose(const ScriptStep &s) {
        QWidget *win = target();
        const QString wanted = qs(s.text);
        QWidget *w = controlByName(win, qs(s.name));
        if (!w) {
            for (auto *box : win->findChildren<QGroupBox *>()) {
                if (box->window() == win && sameCaption(box->title(), qs(s.name))) {
                    w = box;
                    break;
                }
            }
        }
        if (!w) stepFails("no control named " + s.name + " in the window " + windowName(win));
        usable(win, w, s.name);

        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            int i = matchItem(items, wanted);
            if (i < 0) stepFails("the list " + s.name + " has no item \"" + s.text + "\"");
            combo->setCurrentIndex(i);
            emit combo->activated(i);
            emit combo->textActivated(combo->itemText(i));
            return;
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            QStringList items;
            for (int i = 0; i < tabs->count(); ++i) items << tabs->tabText(i);
            int i = matchItem(items, wanted);
            if (i < 0) stepFails("the pages " + s.name + " have no page \"" + s.text + "\"");
            tabs->setCurrentIndex(i);
            return;
        }
        if (auto *list = qobject_cast<QListWidget *>(w)) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
            int i = matchItem(items, wanted);
            if (i < 0) stepFails("the list " + s.name + " has no item \"" + s.text + "\"");
            list->setCurrentRow(i);
            emit list->itemClicked(list->item(i));
            return;
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            QAbstractItemModel *model = view->model();
            if (!model) stepFails("the list " + s.name + " is empty");
            while (model->canFetchMore(view->rootIndex())) model->fetchMore(view->rootIndex());
            const int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
            QStringList items;
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                items << model->index(r, column, view->rootIndex()).data().toString();
            int r = matchItem(items, wanted);
            if (r < 0) stepFails("the list " + s.name + " has no item \"" + s.text + "\"");
            QModelIndex index = model->index(r, column, view->rootIndex());
            view->setCurrentIndex(index);
            view->scrollTo(index);
            return;
        }
        // A radio group: a container of radio buttons, chosen by caption.
        QList<QRadioButton *> radios = w->findChildren<QRadioButton *>();
        if (radios.isEmpty()) stepFails(s.name + " is not a list, a combo box or a radio group");
        QStringList items;
        for (auto *r : radios) items << r->text();
        int i = matchItem(items, wanted);
        if (i < 0) stepFails("the group " + s.name + " has no choice \"" + s.text + "\"");
        usable(win, radios[i], s.text);
        radios[i]->click();
    }

    void check(const ScriptStep &s) {
        QWidget *win = target();
        QWidget *w = needControl(win, s.name);
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || !button->isCheckable()) stepFails(s.name + " is not a check box");
        if (button->isChecked() != s.on) button->click();
    }

    void key(const ScriptStep &s) {
        QWidget *win = target();
        QWidget *w = needControl(win, s.name);
        int key = 0, modifiers = 0;
        std::string text;
        keyFromName(s.text, &key, &modifiers, &text);
        QPointer<QWidget> receiver = w;
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), qs(text));
        QCoreApplication::sendEvent(receiver, &press);
        if (!receiver) return;
        QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), qs(text));
        QCoreApplication::sendEvent(receiver, &release);
    }

    void grid(const ScriptStep &s) {
        QWidget *win = target();
        QWidget *w = needControl(win, s.name);
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model()) stepFails(s.name + " is not a grid");
        QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        const int row = s.row - 1;
        while (row >= model->rowCount(root) && model->canFetchMore(root)) model->fetchMore(root);
        if (row >= model->rowCount(root)) {
            stepFails("the grid " + s.name + " has " + std::to_string(model->rowCount(root)) + " rows, not " +
                      std::to_string(s.row));
        }
        int column = view->currentIndex().isValid() ? view->currentIndex().column() : -1;
        if (column < 0) {
            column = 0;
            if (auto *table = qobject_cast<QTableView *>(view)) {
                while (column < model->columnCount(root) - 1 && table->isColumnHidden(column)) ++column;
            }
        }
        QModelIndex index = model->index(row, column, root);
        view->setCurrentIndex(index);
        view->scrollTo(index);
    }

    void shot(const ScriptStep &s) {
        QWidget *win = target();
        QFileInfo info(qs(s.text));
        QDir().mkpath(info.absolutePath());
        if (!win->grab().save(info.absoluteFilePath(), "PNG"))
            stepFails("cannot write the picture " + s.text);
    }

    std::vector<ScriptStep> m_steps;
    size_t m_next = 0;
    QPointer<QWidget> m_target;
    QTimer m_watchdog;
    double m_timeout = 10;
    bool m_advancePending = false;
    bool m_failed = false;
    bool m_stopped = false;
};

// Writes the "[window] caption" line of every window shown and wakes the runner.
class WindowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() && !event->spontaneous()) {
            auto *w = static_cast<QWidget *>(object);
            if (isTrackedWindow(w) && !w->property(internal::kNoTranscript).toBool()) {
                w->setProperty(kShowOrder, ++g_showCounter);
                transcript("[window] " + ss(w->windowTitle()));
                if (g_runner) g_runner->windowShown();
            }
        } else if (event->type() == QEvent::WindowTitleChange && g_runner && object->isWidgetType()) {
            // A window re-captioned after it was shown may be the one a step waits for.
            auto *w = static_cast<QWidget *>(object);
            if (w->isVisible() && isTrackedWindow(w)) g_runner->windowShown();
        }
        return false;
    }
};

// The offscreen platform warns about every window with size constraints; the warning says nothing to
// whoever reads the transcript, so it is the one message left out. Everything else goes on as before.
QtMessageHandler g_previousMessageHandler = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    if (g_previousMessageHandler) g_previousMessageHandler(type, context, message);
}

void installWatcher(QApplication *app) {
    static bool quiet = false;
    if (!quiet) {
        quiet = true;
        g_previousMessageHandler = qInstallMessageHandler(quietMessages);
    }
    static QPointer<WindowWatcher> watcher;
    if (watcher && watcher->parent() == app) return;
    watcher = new WindowWatcher(app);
    app->installEventFilter(watcher);
}

void startRunner(std::vector<ScriptStep> steps) {
    ensureApplication();
    Automation::stop();
    g_runner = new ScriptRunner(std::move(steps));
    g_runner->begin();
}

} // namespace

bool internal::headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QApplication *ensureApplication() {
    QCoreApplication *core = QCoreApplication::instance();
    auto *app = qobject_cast<QApplication *>(core);
    if (!app) {
        if (core) throw Error("the program's application object cannot show windows (it is not a QApplication)");
        // Without a display a window could never be shown: fall back to the offscreen platform.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
            !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "BrinaPX";
        static char *argv[] = {name, nullptr};
        app = new QApplication(argc, argv);   // kept for the life of the process
    }
    installWatcher(app);
    Automation::startFromEnvironment();
    return app;
}

Automation *Automation::instance() { return g_runner; }

void Automation::startFromEnvironment() {
    if (g_runner) return;
    const char *path = std::getenv("BPX_UI_SCRIPT");
    if (!path || !*path || g_environmentScript == path) return;
    g_environmentScript = path;
    start(path);
}

void Automation::start(const std::string &scriptPath) {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        fail("cannot read the script " + scriptPath);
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
    startRunner(std::move(steps));
}

void Automation::stop() {
    if (!g_runner) return;
    ScriptRunner *runner = g_runner;
    g_runner = nullptr;
    runner->halt();
    if (QCoreApplication::instance()) runner->deleteLater();
    else delete runner;
}

void Automation::setFailureHandler(FailureHandler handler) { failureHandler() = std::move(handler); }

void Automation::fail(const std::string &message) {
    if (FailureHandler handler = failureHandler()) {
        handler(message);
        return;
    }
    std::fflush(nullptr);
    std::string line = "error=" + message + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(3);
}

double Automation::timeoutSeconds() {
    const char *value = std::getenv("BPX_UI_TIMEOUT");
    if (value && *value) {
        char *end = nullptr;
        double seconds = std::strtod(value, &end);
        if (end != value && *end == '\0' && seconds > 0) return seconds;
    }
    return 10;
}

void Automation::keepAlive() {
    if (g_runner) g_runner->activity();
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
