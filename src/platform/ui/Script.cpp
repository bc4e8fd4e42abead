// Reading of automation scripts into steps. Every mistake is reported with its line before anything
// runs, so that a script never stops half-way because of a typing error in its tail.
#include "platform/ui/Script.h"

#include "common/Errors.h"
#include "common/Text.h"

#include <Qt>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace bpx::ui {

namespace {

// Cuts the comment away: '#' at the start or after a blank, outside double quotes.
std::string stripComment(const std::string &line) {
    // A quote toggles the quoted state, and a quote that is never closed keeps the rest of the
    // line free of comments. In `click OK # note` the text is cut to "click OK ". In `type E "a
    // #b"` the '#' is inside quotes and stays. In `a#b` the '#' follows a non-blank and stays.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') quoted = !quoted;
        else if (c == '#' && !quoted && (i == 0 || isBlank(line[i - 1]))) return line.substr(0, i);
    }
    return line;
}

// Every parse error passes through here, so parseScript throws at the first bad line and returns
// no steps.
[[noreturn]] void bad(int line, const std::string &what) {
    throw Error("script, riga " + std::to_string(line) + ": " + what);
}

// A text in double quotes: quotes removed, "" read as one quote. Returns false when unterminated.
bool unquote(const std::string &s, size_t start, std::string *out, size_t *end) {
    // start must index the opening quote, and end receives the index just past the closing quote.
    // For `"a""b" c`, out is `a"b` and end is 6.
    out->clear();
    for (size_t i = start + 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            if (i + 1 < s.size() && s[i + 1] == '"') {
                out->push_back('"');
                ++i;
                continue;
            }
            *end = i + 1;
            return true;
        }
        out->push_back(s[i]);
    }
    return false;
}

// Splits the first word (quoted or not) off the rest.
struct Cursor {
    std::string rest;
    int line;
    bool quotedRest = false;

    // Leading blanks are trimmed first. An empty result means no argument is left, which is what
    // need() catches. A quoted word may hold blanks. For `"a"b`, the word is "a" and the rest is
    // "b".
    std::string word() {
        rest = trim(rest);
        if (rest.empty()) return {};
        std::string w;
        if (rest[0] == '"') {
            size_t end = 0;
            if (!unquote(rest, 0, &w, &end)) bad(line, "virgolette non chiuse");
            rest = rest.substr(end);
            return w;
        }
        size_t i = 0;
        while (i < rest.size() && !isBlank(rest[i])) ++i;
        w = rest.substr(0, i);
        rest = rest.substr(i);
        return w;
    }

    // The rest of the line; quotes around all of it are removed.
    std::string tail() {
        // The quotes are removed only when the closing quote is the last character. `"a" b` comes
        // back exactly as written, quotes included. A quote that is never closed throws.
        std::string t = trim(rest);
        rest.clear();
        quotedRest = false;
        if (!t.empty() && t[0] == '"') {
            std::string inner;
            size_t end = 0;
            if (!unquote(t, 0, &inner, &end)) bad(line, "virgolette non chiuse");
            if (end == t.size()) {
                // This lets Input and File tell a quoted "Cancel", which is text, from the bare
                // word, which cancels.
                quotedRest = true;
                return inner;
            }
        }
        return t;
    }
};

const std::map<std::string, StepKind> &stepNames() {
    // The keys are in lower case, and parseLine lowers the verb before looking it up, so verbs
    // ignore case.
    static const std::map<std::string, StepKind> names = {
        {"window", StepKind::Window}, {"click", StepKind::Click},   {"menu", StepKind::Menu},
        {"popup", StepKind::Popup},   {"type", StepKind::Type},
        {"choose", StepKind::Choose}, {"check", StepKind::Check},   {"key", StepKind::Key},
        {"grid", StepKind::Grid},     {"answer", StepKind::Answer}, {"input", StepKind::Input},
        {"file", StepKind::File},     {"close", StepKind::Close},   {"shot", StepKind::Shot},
    };
    return names;
}

ScriptStep parseLine(const std::string &content, int lineNo) {
    Cursor c{content, lineNo};
    ScriptStep step;
    step.line = lineNo;
    // This keeps the trimmed line for messages. Names are read with word() and the last argument
    // with tail().
    step.source = trim(content);
    std::string verb = c.word();
    auto found = stepNames().find(lower(verb));
    if (found == stepNames().end()) bad(lineNo, "passo sconosciuto '" + verb + "'");
    step.kind = found->second;

    // The message quotes the verb as it was written, with its case.
    auto need = [&](const std::string &value, const char *what) {
        if (value.empty()) bad(lineNo, std::string("'") + verb + "' vuole " + what);
    };

    switch (step.kind) {
    case StepKind::Window:
        step.text = c.tail();
        need(step.text, "il titolo di una finestra");
        break;
    case StepKind::Click:
        step.name = c.tail();
        need(step.name, "il nome o la scritta di un pulsante");
        break;
    case StepKind::Menu:
        step.name = c.tail();
        need(step.name, "il nome o la scritta di una voce di menu");
        break;
    case StepKind::Popup:
        step.name = c.word();
        need(step.name, "il nome di un controllo");
        step.text = c.tail();
        need(step.text, "una voce del menu contestuale");
        break;
    case StepKind::Type:
        step.name = c.word();
        need(step.name, "il nome di un controllo");
        step.text = c.tail();      // may be empty: clears the control
        break;
    case StepKind::Choose:
        step.name = c.word();
        need(step.name, "il nome di un controllo");
        step.text = c.tail();
        need(step.text, "una voce");
        break;
    case StepKind::Check: {
        step.name = c.word();
        need(step.name, "il nome di un controllo");
        std::string v = c.tail();
        // on and off ignore case. A missing value reports '' as the bad value.
        if (lower(v) == "on") step.on = true;
        else if (lower(v) == "off") step.on = false;
        else bad(lineNo, "'check' vuole on oppure off, non '" + v + "'");
        break;
    }
    case StepKind::Key: {
        step.name = c.word();
        need(step.name, "il nome di un controllo");
        step.text = c.tail();
        need(step.text, "un tasto");
        // The key is decoded here only to reject a bad name before the run. The result is
        // discarded, and step.text keeps the name.
        int key = 0, mods = 0;
        std::string txt;
        if (!keyFromName(step.text, &key, &mods, &txt)) bad(lineNo, "tasto sconosciuto '" + step.text + "'");
        break;
    }
    case StepKind::Grid: {
        step.name = c.word();
        need(step.name, "il nome di una griglia");
        std::string v = c.tail();
        need(v, "un numero di riga");
        char *end = nullptr;
        // "3" gives 3. "3a" leaves end at 'a', and "0" or "-2" fall below 1, so all three are
        // rejected.
        long row = std::strtol(v.c_str(), &end, 10);
        if (*end != '\0' || row < 1) bad(lineNo, "'grid' vuole un numero di riga da 1 in su, non '" + v + "'");
        step.row = static_cast<int>(row);
        break;
    }
    case StepKind::Answer: {
        const std::string word = c.word();
        const std::string a = lower(word);
        // The answer word ignores case and is stored as Yes, No, OK or Cancel. The rest of the
        // line becomes expect and may be empty.
        if (a == "yes") step.text = "Yes";
        else if (a == "no") step.text = "No";
        else if (a == "ok") step.text = "OK";
        else if (a == "cancel") step.text = "Cancel";
        else bad(lineNo, "'answer' vuole Yes, No, OK oppure Cancel, non '" + word + "'");
        step.expect = c.tail();
        break;
    }
    case StepKind::Input:
    case StepKind::File:
        step.text = c.tail();
        // Only the exact bare word "Cancel" cancels. "cancel" or a quoted "Cancel" is taken as
        // text. An Input step may also have empty text.
        if (step.text == "Cancel" && !c.quotedRest) {
            step.cancel = true;
            step.text.clear();
        }
        if (step.kind == StepKind::File && !step.cancel) need(step.text, "un percorso oppure Cancel");
        break;
    case StepKind::Close:
        // c.rest still holds whatever followed the verb.
        if (!trim(c.rest).empty()) bad(lineNo, "'close' non vuole argomenti");
        break;
    case StepKind::Shot:
        step.text = c.tail();
        need(step.text, "il percorso di un file");
        break;
    }
    return step;
}

} // namespace

std::vector<ScriptStep> parseScript(const std::string &script) {
    std::vector<ScriptStep> steps;
    std::istringstream in(script);
    std::string line;
    int lineNo = 0;
    // lineNo counts every line, blank and comment-only lines included, so messages match the
    // script's own line numbers. The UTF-8 mark is removed only on the first line.
    while (std::getline(in, line)) {
        ++lineNo;
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);   // UTF-8 mark
        std::string content = stripComment(line);
        if (trim(content).empty()) continue;
        steps.push_back(parseLine(content, lineNo));
    }
    return steps;
}

bool keyFromName(const std::string &nameIn, int *key, int *modifiers, std::string *text) {
    std::string name = trim(nameIn);
    int mods = Qt::NoModifier;
    for (;;) {
        std::string l = lower(name);
        // The prefixes ignore case and may come in any order or repeat. "Ctrl+Shift+a" gives
        // Control and Shift with the name "a". The cut is made on name, not on l, so a single
        // character keeps its case.
        if (l.rfind("ctrl+", 0) == 0) { mods |= Qt::ControlModifier; name = name.substr(5); }
        else if (l.rfind("shift+", 0) == 0) { mods |= Qt::ShiftModifier; name = name.substr(6); }
        else if (l.rfind("alt+", 0) == 0) { mods |= Qt::AltModifier; name = name.substr(4); }
        else break;
    }
    static const std::map<std::string, std::pair<int, const char *>> keys = {
        {"enter", {Qt::Key_Return, "\r"}}, {"return", {Qt::Key_Return, "\r"}},
        {"escape", {Qt::Key_Escape, "\x1b"}}, {"esc", {Qt::Key_Escape, "\x1b"}},
        {"delete", {Qt::Key_Delete, "\x7f"}}, {"del", {Qt::Key_Delete, "\x7f"}},
        {"insert", {Qt::Key_Insert, ""}}, {"ins", {Qt::Key_Insert, ""}},
        {"up", {Qt::Key_Up, ""}}, {"down", {Qt::Key_Down, ""}},
        {"left", {Qt::Key_Left, ""}}, {"right", {Qt::Key_Right, ""}},
        {"pageup", {Qt::Key_PageUp, ""}}, {"pgup", {Qt::Key_PageUp, ""}},
        {"pagedown", {Qt::Key_PageDown, ""}}, {"pgdown", {Qt::Key_PageDown, ""}},
        {"home", {Qt::Key_Home, ""}}, {"end", {Qt::Key_End, ""}},
        {"tab", {Qt::Key_Tab, "\t"}}, {"backspace", {Qt::Key_Backspace, "\b"}},
        {"space", {Qt::Key_Space, " "}},
    };
    std::string l = lower(name);
    int k = 0;
    std::string t;
    if (auto it = keys.find(l); it != keys.end()) {
        k = it->second.first;
        t = it->second.second;
    } else if (l.size() >= 2 && l.size() <= 3 && l[0] == 'f' && std::isdigit(static_cast<unsigned char>(l[1]))) {
        int n = std::atoi(l.c_str() + 1);
        if (n < 1 || n > 12 || (l.size() == 3 && !std::isdigit(static_cast<unsigned char>(l[2])))) return false;
        k = Qt::Key_F1 + (n - 1);
    } else if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0]))) {
        char ch = name[0];
        // A letter maps to Key_A onward whatever its case, while its text keeps the case as
        // written, so "a" gives Key_A and the text "a". Other printable characters use their
        // character code as the key code.
        k = isAsciiLetter(ch) ? Qt::Key_A + (upperAscii(ch) - 'A') : ch;
        t = (mods & Qt::ControlModifier) ? std::string() : std::string(1, ch);
    } else {
        return false;
    }
    // Null out-pointers are skipped, so a caller can check a name without asking for its parts.
    if (key) *key = k;
    if (modifiers) *modifiers = mods;
    // Ctrl or Alt clears the text of every key, named keys included: "Alt+Enter" gives Key_Return
    // with no text. Shift keeps the text unchanged.
    if (text) *text = (mods & (Qt::ControlModifier | Qt::AltModifier)) ? std::string() : t;
    return true;
}

} // namespace bpx::ui
