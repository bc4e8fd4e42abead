// The automation runner: an application-wide event filter writes a transcript line for every window
// shown and lets the script go on; each step is posted with a zero timer, so that the modal exec()
// loops opened by a step keep turning and the next steps run inside them. A watchdog ends the run when
// a step waits for a window or a box that does not come, or the script is over while a modal window
// is still open. The runner (AutomationHub) hangs on the QApplication; what it must remember beyond its
// own life (order of the windows shown, calls running, where an environment script stands) is kept as
// properties of the application, plain data that a runner of another module, or a later one, reads.
#include "platform/ui/Automation.h"

#include "common/Errors.h"
#include "platform/ui/Display.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/Script.h"
#include "platform/ui/UiInternal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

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

constexpr const char *kHubName = "bpxAutomation";       // the runner, a child of the application
constexpr const char *kShowOrder = "bpxShowOrder";       // on a window: when it was last shown
constexpr const char *kShowCounter = "bpxShowCounter";   // on the application: the last order given
constexpr const char *kCallDepth = "bpxCallDepth";       // on the application: library calls running
constexpr const char *kCallWindow = "bpxCallWindow";     // on a window shown while a call ran
constexpr const char *kScriptState = "bpxScriptState";   // on the application: {path, next step, failed}

int callDepth() {
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->property(kCallDepth).toInt() : 0;
}

// The windows shown during a call of the library that are still open.
QList<QWidget *> openCallWindows() {
    QList<QWidget *> out;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(kCallWindow).toBool()) out << w;
    return out;
}

// A window closed as its user would close it: a dialog is rejected, so that its exec() returns.
void closeWindow(QWidget *w) {
    if (!w) return;
    if (auto *dialog = qobject_cast<QDialog *>(w)) dialog->reject();
    else w->close();
}

// The first failure of the default handler, until a call or a test takes it.
std::string g_failure;

void failHere(const std::string &message);
class AutomationHub;
// Unhooks a runner of this module at once and deletes it soon, or when the library is unloaded.
void retire(AutomationHub *hub);

// Raised inside a step; turned into a run failure naming the step.
struct StepFailure {
    std::string message;
};

QString numberText(double seconds) { return QString::number(seconds, 'g', 6); }

class ScriptRunner final : public QObject, public Automation {
public:
    // origin: the BPX_UI_SCRIPT the steps come from (empty for a script given as text); the run starts
    // at step first (a later runner goes on where an earlier one on the same script stopped).
    ScriptRunner(QObject *parent, std::vector<ScriptStep> steps, std::string origin, size_t first)
        : QObject(parent), m_steps(std::move(steps)), m_next(std::min(first, m_steps.size())),
          m_origin(std::move(origin)) {
        m_watchdog.setSingleShot(true);
        m_timeout = Automation::timeoutSeconds();
        m_watchdog.setInterval(std::max(1, static_cast<int>(m_timeout * 1000)));
        QObject::connect(&m_watchdog, &QTimer::timeout, this, [this] { idle(); });
    }

    const std::string &origin() const { return m_origin; }
    size_t next() const { return m_next; }
    bool failedRun() const { return m_failed; }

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

    std::optional<std::string> answerInput(const std::string &prompt) override {
        return answerText(StepKind::Input, "richiesta di testo senza risposta nello script: " + prompt);
    }

    std::optional<std::string> answerFile(const std::string &caption) override {
        return answerText(StepKind::File, "scelta di file senza risposta nello script: " + caption);
    }

    bool finished() const override { return m_next >= m_steps.size(); }
    // True while one of its steps runs (a step that opens a modal window runs until it closes).
    bool running() const { return m_running > 0; }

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
        return "riga " + std::to_string(s.line) + " (" + s.source + ")";
    }

    static std::string waitingNote(const ScriptStep *s) {
        if (!s) return " (lo script non ha altri passi)";
        return " (lo script è alla " + where(*s) + ")";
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
            list += list.empty() ? " (finestre aperte: \"" : ", \"";
            list += ss(w->windowTitle()) + "\"";
        }
        return list.empty() ? " (nessuna finestra aperta)" : list + ")";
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
                failRun(where(*step) + ": nessuna finestra con \"" + step->text +
                        "\" nel titolo è comparsa entro " + waited + openWindows());
                return;
            case StepKind::Answer:
                failRun(where(*step) + ": nessun messaggio è comparso entro " + waited);
                return;
            case StepKind::Input:
                failRun(where(*step) + ": nessuna richiesta di testo è comparsa entro " + waited);
                return;
            case StepKind::File:
                failRun(where(*step) + ": nessuna scelta di file è comparsa entro " + waited);
                return;
            default:
                schedule();
                return;
            }
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible())
            failRun("lo script è finito con la finestra \"" + ss(modal->windowTitle()) + "\" ancora aperta");
    }

    // ----- steps on controls -----

    [[noreturn]] static void stepFails(const std::string &message) { throw StepFailure{message}; }

    QWidget *target() const {
        if (!m_target) stepFails("nessuna finestra su cui agire: lo script deve prima indicarla con un passo 'window'");
        if (!m_target->isVisible())
            stepFails("la finestra \"" + ss(m_target->windowTitle()) + "\" non è più aperta");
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
        if (!w->isVisibleTo(win)) stepFails("il controllo " + name + " è nascosto");
        if (!w->isEnabled()) stepFails("il controllo " + name + " è disattivato");
    }

    static QWidget *needControl(QWidget *win, const std::string &name) {
        QWidget *w = controlByName(win, qs(name));
        if (!w) stepFails("nessun controllo " + name + " nella finestra " + windowName(win));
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
        case StepKind::Menu: menu(s); break;
        case StepKind::Popup: popup(s); break;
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
            if (!button) stepFails(s.name + " non è un pulsante");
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
            if (!action->isEnabled()) stepFails("il comando " + s.name + " è disattivato");
            action->trigger();
            return;
        }
        stepFails("nessun pulsante " + s.name + " nella finestra " + windowName(win));
    }

    // The entry of a menu bar of the window, searched through the menus at any depth in menu order.
    static QAction *menuEntry(const QList<QAction *> &actions, const QString &wanted) {
        for (QAction *action : actions) {
            if (action->isSeparator()) continue;
            if (action->objectName() == wanted || sameCaption(action->text(), wanted)) return action;
            if (QMenu *submenu = action->menu())
                if (QAction *found = menuEntry(submenu->actions(), wanted)) return found;
        }
        return nullptr;
    }

    void menu(const ScriptStep &s) {
        QWidget *win = target();
        const QString wanted = qs(s.name);
        for (QMenuBar *bar : win->findChildren<QMenuBar *>()) {
            if (bar->window() != win) continue;
            QAction *action = menuEntry(bar->actions(), wanted);
            if (!action) continue;
            if (action->menu()) stepFails(s.name + " è un menu, non una delle sue voci");
            if (!action->isEnabled()) stepFails("la voce di menu " + s.name + " è disattivata");
            action->trigger();
            return;
        }
        stepFails("nessuna voce di menu " + s.name + " nella finestra " + windowName(win));
    }

    // The context menu of a control, opened as a right click in its middle would open it: the control's
    // own actions, or the menu that its handler pops up, which the step then closes.
    void popup(const ScriptStep &s) {
        QWidget *win = target();
        QWidget *w = needControl(win, s.name);
        const QString wanted = qs(s.text);
        auto trigger = [&](QAction *action) {
            if (!action) stepFails("nessuna voce " + s.text + " nel menu contestuale di " + s.name);
            if (action->menu()) stepFails(s.text + " è un menu, non una delle sue voci");
            if (!action->isEnabled()) stepFails("la voce di menu contestuale " + s.text + " è disattivata");
            action->trigger();
        };
        switch (w->contextMenuPolicy()) {
        case Qt::ActionsContextMenu: trigger(menuEntry(w->actions(), wanted)); return;
        case Qt::NoContextMenu:
        case Qt::PreventContextMenu: stepFails("il controllo " + s.name + " non ha un menu contestuale");
        default: break;
        }
        QList<QMenu *> before;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(top); m && m->isVisible()) before.push_back(m);
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        QWidget *surface = area ? area->viewport() : w;
        const QPoint centre = surface->rect().center();
        QPointer<QWidget> guard = w;
        if (w->contextMenuPolicy() == Qt::CustomContextMenu) {
            emit w->customContextMenuRequested(centre);
        } else {
            QContextMenuEvent event(QContextMenuEvent::Mouse, centre, surface->mapToGlobal(centre));
            QCoreApplication::sendEvent(surface, &event);
        }
        if (!guard) return;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *m = qobject_cast<QMenu *>(top);
            if (!m || !m->isVisible() || before.contains(m)) continue;
            QAction *action = menuEntry(m->actions(), wanted);
            m->hide();
            trigger(action);
            return;
        }
        stepFails("il controllo " + s.name + " non ha aperto un menu contestuale");
    }

    void type(const ScriptStep &s) {
        QWidget *win = target();
        QWidget *w = needControl(win, s.name);
        const QString text = qs(s.text);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (edit->isReadOnly()) stepFails("il campo " + s.name + " è di sola lettura");
            enterText(edit, text);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            if (memo->isReadOnly()) stepFails("il campo " + s.name + " è di sola lettura");
            memo->setPlainText(text);
        } else if (auto *memo = qobject_cast<QTextEdit *>(w)) {
            if (memo->isReadOnly()) stepFails("il campo " + s.name + " è di sola lettura");
            memo->setPlainText(text);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (!combo->isEditable() || !combo->lineEdit())
                stepFails("l'elenco " + s.name + " non accetta testo: usare 'choose'");
            enterText(combo->lineEdit(), text);
        } else if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(w)) {
            QDateTime value = QDateTime::fromString(text, dateEdit->displayFormat());
            if (!value.isValid()) {
                stepFails("\"" + s.text + "\" non è un valore nella forma " + ss(dateEdit->displayFormat()) +
                          " per " + s.name);
            }
            dateEdit->setDateTime(value);
            emit dateEdit->editingFinished();
        } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            bool ok = false;
            int value = QString(text).remove(u'.').toInt(&ok);
            if (!ok) stepFails("\"" + s.text + "\" non è un numero intero per " + s.name);
            spin->setValue(value);
            emit spin->editingFinished();
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
            bool ok = false;
            double value = QString(text).remove(u'.').replace(u',', u'.').toDouble(&ok);
            if (!ok) stepFails("\"" + s.text + "\" non è un numero per " + s.name);
            spin->setValue(value);
            emit spin->editingFinished();
        } else {
            stepFails(s.name + " non è un campo che accetta testo");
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
        if (!w) stepFails("nessun controllo " + s.name + " nella finestra " + windowName(win));
        usable(win, w, s.name);

        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            int i = matchItem(items, wanted);
            if (i < 0) stepFails("l'elenco " + s.name + " non ha la voce \"" + s.text + "\"");
            combo->setCurrentIndex(i);
            emit combo->activated(i);
            emit combo->textActivated(combo->itemText(i));
            return;
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            QStringList items;
            for (int i = 0; i < tabs->count(); ++i) items << tabs->tabText(i);
            int i = matchItem(items, wanted);
            if (i < 0) stepFails("le pagine " + s.name + " non hanno la pagina \"" + s.text + "\"");
            tabs->setCurrentIndex(i);
            return;
        }
        if (auto *list = qobject_cast<QListWidget *>(w)) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
            int i = matchItem(items, wanted);
            if (i < 0) stepFails("l'elenco " + s.name + " non ha la voce \"" + s.text + "\"");
            list->setCurrentRow(i);
            emit list->itemClicked(list->item(i));
            return;
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            QAbstractItemModel *model = view->model();
            if (!model) stepFails("l'elenco " + s.name + " è vuoto");
            while (model->canFetchMore(view->rootIndex())) model->fetchMore(view->rootIndex());
            const int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
            QStringList items;
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                items << model->index(r, column, view->rootIndex()).data().toString();
            int r = matchItem(items, wanted);
            if (r < 0) stepFails("l'elenco " + s.name + " non ha la voce \"" + s.text + "\"");
            QModelIndex index = model->index(r, column, view->rootIndex());
            view->setCurrentIndex(index);
            view->scrollTo(index);
            return;
        }
        // A radio group: a container of radio buttons, chosen by caption.
        QList<QRadioButton *> radios = w->findChildren<QRadioButton *>();
        if (radios.isEmpty()) stepFails(s.name + " non è un elenco, una casella combinata o un gruppo di scelte");
        QStringList items;
        for (auto *r : radios) items << r->text();
        int i = matchItem(items, wanted);
        if (i < 0) stepFails("il gruppo " + s.name + " non ha la scelta \"" + s.text + "\"");
        usable(win, radios[i], s.text);
        radios[i]->click();
    }

    void check(const ScriptStep &s) {
        QWidget *win = target();
        QWidget *w = needControl(win, s.name);
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || !button->isCheckable()) stepFails(s.name + " non è una casella di spunta");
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
        if (!view || !view->model()) stepFails(s.name + " non è una griglia");
        QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        const int row = s.row - 1;
        while (row >= model->rowCount(root) && model->canFetchMore(root)) model->fetchMore(root);
        if (row >= model->rowCount(root)) {
            stepFails("la griglia " + s.name + " ha " + std::to_string(model->rowCount(root)) + " righe, non " +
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
            stepFails("impossibile scrivere l'immagine " + s.text);
    }

    std::vector<ScriptStep> m_steps;
    size_t m_next = 0;
    std::string m_origin;
    QPointer<QWidget> m_target;
    QTimer m_watchdog;
    double m_timeout = 10;
    int m_running = 0;
    bool m_advancePending = false;
    bool m_failed = false;
    bool m_stopped = false;
};

// The offscreen platform warns about every window with size constraints; the warning says nothing to
// whoever reads the transcript, so it is the one message left out. Everything else goes on as before.
QtMessageHandler g_previousMessageHandler = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    if (g_previousMessageHandler) g_previousMessageHandler(type, context, message);
}

// The process's runner: the event filter that writes the "[window] caption" lines and wakes the script,
// the script itself, and the failure handling of the module that made it. Another module reaches it
// only through the Q_INVOKABLE methods, by name.
class AutomationHub final : public QObject {
    Q_OBJECT
public:
    explicit AutomationHub(QCoreApplication *app) : QObject(app) {
        setObjectName(kHubName);
        app->installEventFilter(this);
        g_previousMessageHandler = qInstallMessageHandler(quietMessages);
    }

    ~AutomationHub() override { deactivate(); }

    // Unhooks everything from the application at once; the object itself may go later.
    void deactivate() {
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
        const QtMessageHandler current = qInstallMessageHandler(g_previousMessageHandler);
        // A handler installed after ours stays, and ours goes on passing messages to the one before it.
        if (current != quietMessages) qInstallMessageHandler(current);
        else g_previousMessageHandler = nullptr;
    }

    ScriptRunner *runner() const { return m_runner; }

    bool installedByCall() const { return m_installedByCall; }
    void setInstalledByCall() { m_installedByCall = true; }

    // Goes once no call runs and no window of a call is open any more.
    void releaseWhenIdle() {
        m_releaseWhenIdle = true;
        checkIdleSoon();
    }

    void startSteps(std::vector<ScriptStep> steps, const std::string &origin, size_t first) {
        stopScript();
        m_runner = new ScriptRunner(this, std::move(steps), origin, first);
        m_runner->begin();
    }

    Q_INVOKABLE bool scriptActive() const { return m_runner != nullptr; }
    Q_INVOKABLE bool scriptFinished() const { return m_runner && m_runner->finished(); }

    Q_INVOKABLE QString answerBox(const QString &tag, const QString &text, const QString &allowed) {
        if (!m_runner) {
            failHere("messaggio senza risposta nello script: " + ss(text) + " (nessuno script in esecuzione)");
            return QStringLiteral("Cancel");
        }
        return qs(m_runner->answerBox(ss(tag), ss(text), ss(allowed)));
    }

    // A null QVariant stands for "no answer" (cancelled, or the run failed).
    Q_INVOKABLE QVariant answerInput(const QString &prompt) {
        if (!m_runner) return {};
        const std::optional<std::string> answer = m_runner->answerInput(ss(prompt));
        return answer ? QVariant(qs(*answer)) : QVariant();
    }

    Q_INVOKABLE QVariant answerFile(const QString &caption) {
        if (!m_runner) return {};
        const std::optional<std::string> answer = m_runner->answerFile(ss(caption));
        return answer ? QVariant(qs(*answer)) : QVariant();
    }

    Q_INVOKABLE void keepAlive() {
        if (m_runner) m_runner->activity();
    }

    Q_INVOKABLE void fail(const QString &message) { failHere(ss(message)); }

    Q_INVOKABLE QString takeFailure() {
        QString failure = qs(g_failure);
        g_failure.clear();
        return failure;
    }

    // BPX_UI_SCRIPT, once per process: a script already run (by this runner or an earlier one) goes
    // on where it stood, and one that failed is not started again.
    Q_INVOKABLE void startFromEnvironment() {
        if (m_runner) return;
        const char *path = std::getenv("BPX_UI_SCRIPT");
        if (!path || !*path) return;
        size_t first = 0;
        const QVariantList state = parent()->property(kScriptState).toList();
        if (state.size() == 3 && state[0].toString() == QString::fromLocal8Bit(path)) {
            if (state[2].toBool()) return;
            first = static_cast<size_t>(state[1].toULongLong());
        }
        parent()->setProperty(kScriptState, QVariantList{QString::fromLocal8Bit(path), 0, true});
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            failHere(std::string("impossibile leggere lo script ") + path);
            return;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::vector<ScriptStep> steps;
        try {
            steps = parseScript(text.str());
        } catch (const Error &e) {
            failHere(e.what());
            return;
        }
        startSteps(std::move(steps), path, first);
        saveScriptState();
    }

    Q_INVOKABLE void startScript(const QString &script) {
        std::vector<ScriptStep> steps;
        try {
            steps = parseScript(ss(script));
        } catch (const Error &e) {
            failHere(e.what());
            return;
        }
        startSteps(std::move(steps), {}, 0);
    }

    Q_INVOKABLE void stopScript() {
        if (!m_runner) return;
        saveScriptState();
        ScriptRunner *runner = m_runner;
        m_runner = nullptr;
        runner->halt();
        runner->deleteLater();   // a step of its own may be what stops it
    }

    // Default failure: the windows of the running call (or, outside calls, the modal window in front)
    // are closed once the event loop turns, so that the exec() loops return and the call can end.
    void unwind() {
        QTimer::singleShot(0, this, [] {
            const bool inCall = callDepth() > 0;
            for (QWidget *w : openCallWindows()) closeWindow(w);
            if (!inCall && qobject_cast<QApplication *>(QCoreApplication::instance()))
                closeWindow(QApplication::activeModalWidget());
        });
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (!object->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(object);
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous() && isTrackedWindow(w) && !w->property(internal::kNoTranscript).toBool())
                windowShown(w);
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

private:
    void windowShown(QWidget *w) {
        QCoreApplication *app = QCoreApplication::instance();
        const quint64 order = app->property(kShowCounter).toULongLong() + 1;
        app->setProperty(kShowCounter, order);
        w->setProperty(kShowOrder, order);
        const bool inCall = callDepth() > 0;
        if (inCall) w->setProperty(kCallWindow, true);
        transcript("[window] " + ss(w->windowTitle()));
        if (m_runner) {
            m_runner->windowShown();
        } else if (inCall && internal::headless()) {
            // Nobody could ever see or close it: the call fails now instead of waiting.
            QPointer<QWidget> window = w;
            QTimer::singleShot(0, this, [window] { closeWindow(window); });
            failHere("Nessuno schermo disponibile" + noScreenReason() + " per la finestra \"" + ss(w->windowTitle()) +
                     "\": senza schermo serve uno script che la guidi (BPX_UI_SCRIPT=FILE)");
        }
    }

    void saveScriptState() {
        if (!m_runner || m_runner->origin().empty() || !QCoreApplication::instance()) return;
        parent()->setProperty(kScriptState, QVariantList{qs(m_runner->origin()),
                                                         static_cast<qulonglong>(m_runner->next()),
                                                         m_runner->failedRun()});
    }

    void checkIdleSoon() {
        if (m_idleCheckPending) return;
        m_idleCheckPending = true;
        QTimer::singleShot(0, this, [this] {
            m_idleCheckPending = false;
            if (!m_releaseWhenIdle || callDepth() > 0 || !openCallWindows().isEmpty()) return;
            retire(this);
        });
    }

    ScriptRunner *m_runner = nullptr;
    bool m_active = true;
    bool m_installedByCall = false;
    bool m_releaseWhenIdle = false;
    bool m_idleCheckPending = false;
};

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
    if (failure.empty()) failure = g_failure;
    g_failure.clear();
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

#include "Automation.moc"
