// Pieces shared by the files of the automation runner (Automation.cpp, AutomationHub.cpp,
// ScriptRunner.cpp, WidgetDrivers.cpp), not meant for the rest of the library. Whatever a runner must
// remember beyond its own life is kept as properties of the application under the names below: plain
// data that the runner of another module, or a later one, can read.
#pragma once
#include "platform/ui/UiInternal.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include <string>

namespace bpx::ui::internal {

inline QString qs(const std::string &s) { return QString::fromStdString(s); }
inline std::string ss(const QString &s) { return s.toStdString(); }

inline constexpr const char *kHubName = "bpxAutomation";       // the runner, a child of the application
inline constexpr const char *kShowOrder = "bpxShowOrder";       // on a window: when it was last shown
inline constexpr const char *kShowCounter = "bpxShowCounter";   // on the application: the last order given
inline constexpr const char *kCallDepth = "bpxCallDepth";       // on the application: library calls running
inline constexpr const char *kCallWindow = "bpxCallWindow";     // on a window shown while a call ran
inline constexpr const char *kScriptState = "bpxScriptState";   // on the application: {path, next step, failed}

// The windows the transcript and the "window" step know: top-level windows and dialogs, not menus,
// tooltips or popups.
inline bool isTrackedWindow(const QWidget *w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

// Library calls running now, in whichever module.
inline int callDepth() {
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->property(kCallDepth).toInt() : 0;
}

// The windows shown during a call of the library that are still open.
inline QList<QWidget *> openCallWindows() {
    QList<QWidget *> out;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(kCallWindow).toBool()) out << w;
    return out;
}

// A window closed as its user would close it: a dialog is rejected, so that its exec() returns.
inline void closeWindow(QWidget *w) {
    if (!w) return;
    if (auto *dialog = qobject_cast<QDialog *>(w)) dialog->reject();
    else w->close();
}

// A failure of this module's runner or boxes: the failure handler of this module, or the default one
// (kept for the call, closing the call's windows). Defined in Automation.cpp.
void failHere(const std::string &message);

// The first failure of the default handler, until a call or a test takes it.
std::string &pendingFailure();

class AutomationHub;
// Unhooks a runner of this module at once and deletes it soon, or when the library is unloaded.
void retire(AutomationHub *hub);

} // namespace bpx::ui::internal
