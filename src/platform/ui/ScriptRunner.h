// The script runner: the steps of one script, done one at a time. Each step is posted with a zero
// timer, so that the modal exec() loops opened by a step keep turning and the next steps run inside
// them; a "window" step waits for the Show event of its window (the hub's event filter calls
// windowShown), and a box step waits for the box (Dialogs.h asks answerBox, answerInput, answerFile).
// A watchdog ends the run when a step waits for a window or a box that does not come, or the script is
// over while a modal window is still open.
#pragma once
#include "platform/ui/Automation.h"
#include "platform/ui/Script.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace bpx::ui::internal {

class ScriptRunner final : public QObject, public Automation {
public:
    // origin: the BPX_UI_SCRIPT the steps come from (empty for a script given as text); the run starts
    // at step first (a later runner goes on where an earlier one on the same script stopped).
    ScriptRunner(QObject *parent, std::vector<ScriptStep> steps, std::string origin, size_t first);

    const std::string &origin() const { return m_origin; }
    size_t next() const { return m_next; }
    bool failedRun() const { return m_failed; }

    void begin();
    void halt();
    // A window was shown or re-captioned: the step waiting for it may go on.
    void windowShown();
    // Something happened: the watchdog starts counting again.
    void activity();

    std::string answerBox(const std::string &kindTag, const std::string &text,
                          const std::string &allowedAnswers) override;
    std::optional<std::string> answerInput(const std::string &prompt) override;
    std::optional<std::string> answerFile(const std::string &caption) override;
    bool finished() const override { return m_next >= m_steps.size(); }
    // True while one of its steps runs (a step that opens a modal window runs until it closes).
    bool running() const { return m_running > 0; }

private:
    const ScriptStep *current() const { return m_next < m_steps.size() ? &m_steps[m_next] : nullptr; }
    std::optional<ScriptStep> takeStep(StepKind kind, const std::string &unanswered);
    std::optional<std::string> answerText(StepKind kind, const std::string &unanswered);
    void schedule();
    void failRun(const std::string &message);
    void advance();
    void takeWindowStep(const ScriptStep &s);
    void runStep(const ScriptStep &s);
    void idle();
    QWidget *target() const;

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

} // namespace bpx::ui::internal
