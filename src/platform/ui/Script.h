// The automation script language: one step per line, read into a list of steps before the run starts.
// A '#' at the start of a line, or after a blank, starts a comment; the last argument of a step (TEXT,
// CAPTION, ITEM, PATH) is the rest of the line, trimmed, and may be put in double quotes to keep blanks,
// a " #" or the word Cancel as plain text ("" inside quotes stands for one quote).
#pragma once
#include <string>
#include <vector>

namespace bpx::ui {

enum class StepKind { Window, Click, Menu, Popup, Type, Choose, Check, Key, Grid, Answer, Input, File, Close, Shot };

struct ScriptStep {
    StepKind kind = StepKind::Close;
    int line = 0;                 // 1-based line of the script
    std::string source;           // the line as written, comment removed, for messages
    std::string name;             // control of click/type/choose/check/key/grid/popup, entry of menu
    std::string text;             // window caption, typed text, item, key, answer word, input, path,
                                  // entry of a popup
    std::string expect;           // answer: text the box must contain (empty: any)
    bool cancel = false;          // input/file: "Cancel"
    bool on = false;              // check: on/off
    int row = 0;                  // grid: 1-based row
};

// Throws bpx::Error naming the line for an unknown step, a missing argument or a bad value.
std::vector<ScriptStep> parseScript(const std::string &script);

// Key names of the "key" step (F1..F12, Enter, Return, Escape, Delete, Insert, Up, Down, Left, Right,
// PageUp, PageDown, Home, End, Tab, Backspace, Space, a single character), optionally after
// "Ctrl+", "Shift+", "Alt+". Returns false for a name that is none of these.
bool keyFromName(const std::string &name, int *key, int *modifiers, std::string *text);

} // namespace bpx::ui
