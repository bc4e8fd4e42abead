// The steps that act on the controls of the target window (click, menu, popup, type, choose, check,
// key, grid, close, shot), done as the user would do them: a hidden or disabled control is refused, a
// text is typed as the keyboard would leave it, a choice is made by the caption the user reads.
#pragma once
#include "platform/ui/Script.h"

#include <string>

class QWidget;

namespace bpx::ui::internal {

// Raised inside a step; the runner turns it into a run failure naming the step.
struct StepFailure {
    std::string message;
};

[[noreturn]] void stepFails(const std::string &message);

// Does one step of a kind that acts on a control of window (the other kinds do nothing here).
void runControlStep(QWidget *window, const ScriptStep &step);

} // namespace bpx::ui::internal
