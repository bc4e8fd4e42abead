// The process's runner as an object on the application: the application-wide event filter that writes
// the "[window] caption" lines and wakes the script when a window is shown, the script being run, and
// the failure handling of the module that made it. It hangs on the QApplication under the name
// "bpxAutomation"; another module reaches it only through the Q_INVOKABLE methods, by name, so that no
// code pointer of an unloadable library is ever kept by it.
#pragma once
#include "platform/ui/Script.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <string>
#include <vector>

class QCoreApplication;
class QWidget;

namespace bpx::ui::internal {

class ScriptRunner;

class AutomationHub final : public QObject {
    Q_OBJECT
public:
    // Installs the event filter and the message handler on the application.
    explicit AutomationHub(QCoreApplication *app);
    ~AutomationHub() override;

    // Unhooks everything from the application at once; the object itself may go later.
    void deactivate();

    ScriptRunner *runner() const { return m_runner; }

    bool installedByCall() const { return m_installedByCall; }
    void setInstalledByCall() { m_installedByCall = true; }

    // Goes once no call runs and no window of a call is open any more.
    void releaseWhenIdle();

    void startSteps(std::vector<ScriptStep> steps, const std::string &origin, size_t first);

    Q_INVOKABLE bool scriptActive() const { return m_runner != nullptr; }
    Q_INVOKABLE bool scriptFinished() const;
    Q_INVOKABLE QString answerBox(const QString &tag, const QString &text, const QString &allowed);
    // A null QVariant stands for "no answer" (cancelled, or the run failed).
    Q_INVOKABLE QVariant answerInput(const QString &prompt);
    Q_INVOKABLE QVariant answerFile(const QString &caption);
    Q_INVOKABLE void keepAlive();
    Q_INVOKABLE void fail(const QString &message);
    Q_INVOKABLE QString takeFailure();
    // BPX_UI_SCRIPT, once per process: a script already run (by this runner or an earlier one) goes on
    // where it stood, and one that failed is not started again.
    Q_INVOKABLE void startFromEnvironment();
    Q_INVOKABLE void startScript(const QString &script);
    Q_INVOKABLE void stopScript();

    // Default failure: the windows of the running call (or, outside calls, the modal window in front)
    // are closed once the event loop turns, so that the exec() loops return and the call can end.
    void unwind();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void windowShown(QWidget *w);
    void saveScriptState();
    void checkIdleSoon();

    ScriptRunner *m_runner = nullptr;
    bool m_active = true;
    bool m_installedByCall = false;
    bool m_releaseWhenIdle = false;
    bool m_idleCheckPending = false;
};

} // namespace bpx::ui::internal
