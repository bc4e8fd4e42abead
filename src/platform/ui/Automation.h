// Script-driven windows. A script (BPX_UI_SCRIPT=FILE, or bpx call ... --ui FILE) holds one step per
// line ("window TEXT", "click NAME|CAPTION", "type NAME TEXT", "choose NAME ITEM", "check NAME on|off",
// "key NAME KEY", "grid NAME ROW", "answer Yes|No|OK|Cancel [TEXT]", "input TEXT|Cancel",
// "file PATH|Cancel", "close", "shot PATH"; '#' starts a comment). An application-wide event filter
// runs the window steps when a top-level window is shown; the box steps answer Dialogs.h calls.
// A step that cannot be done, or a box that no step answers, ends the run with an error: the failure
// handler (default: print "error=..." on stderr and _exit(3)) is called, never a hang.
#pragma once
#include <functional>
#include <optional>
#include <string>

class QApplication;

namespace bpx::ui {

// Makes sure a QApplication exists (the host's, or one created here). Returns it. It also installs the
// window transcript and starts the script named by BPX_UI_SCRIPT, once per process.
QApplication *ensureApplication();

class Automation {
public:
    // The process-wide runner, or nullptr when no script is active.
    static Automation *instance();
    // Loads BPX_UI_SCRIPT when set and no runner is active yet. Idempotent.
    static void startFromEnvironment();
    static void start(const std::string &scriptPath);
    static void startFromText(const std::string &script);   // for tests
    static void stop();

    // Called when a step cannot be done or a box is not answered. Tests may replace it (e.g. to throw).
    using FailureHandler = std::function<void(const std::string &message)>;
    static void setFailureHandler(FailureHandler handler);
    static void fail(const std::string &message);
    // Passing an empty handler puts the default back.

    // Seconds a step may wait for its window or box, and a modal window may stay open after the last
    // step, with nothing happening: BPX_UI_TIMEOUT (default 10).
    static double timeoutSeconds();
    // Long jobs that keep the event loop turning (progress displays) call this so that a step waiting
    // for the window or box that comes at their end is not taken for a stuck run.
    static void keepAlive();

    // Box answers: the next script step must be of the matching kind; otherwise fail().
    virtual std::string answerBox(const std::string &kindTag, const std::string &text,
                                  const std::string &allowedAnswers) = 0;   // returns "Yes", "OK", ...
    virtual std::optional<std::string> answerInput(const std::string &prompt) = 0;
    virtual std::optional<std::string> answerFile(const std::string &caption) = 0;
    virtual bool finished() const = 0;          // every step done
    virtual ~Automation() = default;
};

// One transcript line on standard error, always written (automation or not). Line breaks inside the
// line are written as blanks, so that every box stays on one line.
void transcript(const std::string &line);

// Also hands every transcript line to the sink (tests); an empty sink removes it.
using TranscriptSink = std::function<void(const std::string &line)>;
void setTranscriptSink(TranscriptSink sink);

} // namespace bpx::ui
