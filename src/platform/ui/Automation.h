// Script-driven windows. A script (BPX_UI_SCRIPT=FILE, or bpx call|gui ... --ui FILE) holds one step per
// line ("window TEXT", "click NAME|CAPTION", "menu NAME|CAPTION", "type NAME TEXT", "choose NAME ITEM",
// "check NAME on|off", "key NAME KEY", "grid NAME ROW", "answer Yes|No|OK|Cancel [TEXT]",
// "input TEXT|Cancel", "file PATH|Cancel", "close", "shot PATH"; '#' starts a comment). "menu" triggers
// an entry of the target window's menus (any depth) by its objectName (the host names its entries
// after the export they call) or by its caption, with or without '&'. "popup NAME ENTRY" opens the
// context menu of a control, as a right click would, and triggers its entry (objectName or caption).
//
// One runner per process, whoever starts it: the first module (the host program, or the library when
// the host has none) hangs it on the QApplication as a child named "bpxAutomation"; a module loaded
// later finds it there and reaches it only through Qt's meta-object system (methods invoked by name),
// so no code pointer of an unloadable library is ever kept by it. The runner's application-wide event
// filter writes the "[window] ..." transcript lines and runs the window steps when a top-level window
// is shown; the box steps answer Dialogs.h calls.
//
// A step that cannot be done, or a box that no step answers, fails the run, never a hang: the failure
// handler of the module that owns the runner is called. The default handler ends nothing: it keeps the
// message (CallScope::failure() hands it to the call that was running), closes the windows of the call
// so that their exec() loops return, and writes "error=..." on stderr when no call is running. The host
// program installs its own (bpx: print "error=..." and exit 3).
#pragma once
#include <functional>
#include <optional>
#include <string>

class QApplication;

namespace bpx::ui {

// Makes sure a QApplication exists (the host's, or one created here). Returns it. It also installs the
// runner (unless one is there already) and starts the script named by BPX_UI_SCRIPT, once per process.
QApplication *ensureApplication();

// Before a QApplication is made: when XDG_RUNTIME_DIR is not set, points it at the user's private
// folder (/tmp/runtime-USER, mode 0700, created if missing), the one Qt would fall back to after a
// warning on every start. A folder that is not the user's own is left alone (Qt then says why).
void prepareRuntimeFolder();

// One call of the library into the host, from entry to return (the boundary's frame). It makes sure of
// the application and the runner; at the end of the outermost call, a runner that the call itself had
// to install is taken away again (event filter, message handler, timers) unless a window shown during
// the call is still open: then it goes when the last such window closes, or at the latest when the
// library is unloaded (releaseHooks). While a call runs, a window shown on a headless platform with no
// script to drive it fails the call at once instead of waiting for a person who cannot see it.
class CallScope {
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
    // The failure recorded by the default handler during the call (taken: asked once), if any.
    std::optional<std::string> failure();
    // No other call of a module was running when this one began: a call made from inside another one
    // (a sibling library called by the library) leaves its failures to the call around it.
    bool outermost() const { return m_outermost; }

private:
    bool m_installed = false;   // the runner was installed by this call
    bool m_outermost = true;
};

// Takes away the runner of this module, whatever is still open: run when the library is unloaded.
void releaseHooks();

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
    // step, with nothing happening: BPX_UI_TIMEOUT (default 10). A value that is not a finite positive
    // number gives the default; larger values are held to kMaxTimeoutSeconds, so that a run always ends.
    static constexpr double kMaxTimeoutSeconds = 3600;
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
