// Reading of automation scripts: every kind of step, comments, quoted texts, and the errors that name
// the line before anything runs.
#include "common/Errors.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Script.h"

#include <Qt>
#include <gtest/gtest.h>

#include <cstdlib>

using bpx::ui::keyFromName;
using bpx::ui::parseScript;
using bpx::ui::ScriptStep;
using bpx::ui::StepKind;

namespace {

// Parses a single line, expecting exactly one step; if the parse yields nothing it returns a
// default step rather than reading from an empty vector.
ScriptStep one(const std::string &line) {
    auto steps = parseScript(line);
    EXPECT_EQ(steps.size(), 1u) << line;
    return steps.empty() ? ScriptStep{} : steps.front();
}

// The expected kind, name (the control's name, empty for steps without one) and text of one parsed
// line.
struct StepCase {
    std::string line;
    StepKind kind;
    std::string name;
    std::string text;
};

class ScriptSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(ScriptSteps, ReadsNameAndText) {
    const StepCase &c = GetParam();
    ScriptStep s = one(c.line);
    EXPECT_EQ(s.kind, c.kind) << c.line;
    EXPECT_EQ(s.name, c.name) << c.line;
    EXPECT_EQ(s.text, c.text) << c.line;
}

// The cases show that spaces around the line and after the keyword are dropped while inner spaces
// of the text stay, that click and menu take the whole rest as the name while popup, type, choose
// and key take one word, that quotes keep spaces and doubled quotes give one quote, that # inside
// a word or inside quotes is text, and that the keyword ignores case.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptSteps,
    ::testing::Values(
        StepCase{"window Contabilizza fatture - Ditta: DEMO", StepKind::Window, "", "Contabilizza fatture - Ditta: DEMO"},
        StepCase{"  window   Ricerca causale  ", StepKind::Window, "", "Ricerca causale"},
        StepCase{"click &Ritorna", StepKind::Click, "&Ritorna", ""},
        StepCase{"click Aggiorna e chiudi", StepKind::Click, "Aggiorna e chiudi", ""},
        StepCase{"menu RicercaFornitoE", StepKind::Menu, "RicercaFornitoE", ""},
        StepCase{"menu Ricerca &fornitore (RicercaFornitoE)", StepKind::Menu, "Ricerca &fornitore (RicercaFornitoE)", ""},
        StepCase{"popup DBGrid1 Copia SQL nel Clipboard", StepKind::Popup, "DBGrid1", "Copia SQL nel Clipboard"},
        StepCase{"type EditDataIniziale 01/01/2024", StepKind::Type, "EditDataIniziale", "01/01/2024"},
        StepCase{"type Edit1 ditta rossi  s.r.l.", StepKind::Type, "Edit1", "ditta rossi  s.r.l."},
        StepCase{"type Edit1", StepKind::Type, "Edit1", ""},
        StepCase{"type Edit1 \"  spazi  \"", StepKind::Type, "Edit1", "  spazi  "},
        StepCase{"type Edit1 \"Fattura # 5\" # the number", StepKind::Type, "Edit1", "Fattura # 5"},
        StepCase{"type Edit1 \"dice \"\"sì\"\"\"", StepKind::Type, "Edit1", "dice \"sì\""},
        StepCase{"type \"Edit 1\" abc", StepKind::Type, "Edit 1", "abc"},
        StepCase{"type Edit1 C#5", StepKind::Type, "Edit1", "C#5"},
        StepCase{"choose ComboSerie Fatture di vendita", StepKind::Choose, "ComboSerie", "Fatture di vendita"},
        StepCase{"key DBGrid1 F10", StepKind::Key, "DBGrid1", "F10"},
        StepCase{"shot /tmp/finestra.png   # for the manual", StepKind::Shot, "", "/tmp/finestra.png"},
        StepCase{"input 1.5.23", StepKind::Input, "", "1.5.23"},
        StepCase{"input \"Cancel\"", StepKind::Input, "", "Cancel"},
        StepCase{"file /tmp/export.csv", StepKind::File, "", "/tmp/export.csv"},
        StepCase{"CLICK OKBtn", StepKind::Click, "OKBtn", ""}));

TEST(Script, CommentsAndBlankLinesAreSkippedAndLinesCounted) {
    // Blank and comment lines give no step but still count, so steps keep the one-based line of
    // their source; a trailing CR is dropped.
    auto steps = parseScript("# a whole-line comment\n"
                             "\n"
                             "window Dialog   # trailing comment\n"
                             "   # indented comment\n"
                             "close\r\n");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, StepKind::Window);
    EXPECT_EQ(steps[0].text, "Dialog");
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].kind, StepKind::Close);
    EXPECT_EQ(steps[1].line, 5);
}

TEST(Script, AnswersAreNormalisedAndMayCarryTheExpectedText) {
    // The answer word is normalised to Yes, No, OK or Cancel, whatever its case, and the rest of
    // the line becomes the text the message must contain.
    ScriptStep yes = one("answer yes Confermare contabilizzazione fatture?");
    EXPECT_EQ(yes.kind, StepKind::Answer);
    EXPECT_EQ(yes.text, "Yes");
    EXPECT_EQ(yes.expect, "Confermare contabilizzazione fatture?");
    EXPECT_EQ(one("answer Ok").text, "OK");
    EXPECT_EQ(one("answer NO").text, "No");
    ScriptStep cancel = one("answer Cancel");
    EXPECT_EQ(cancel.text, "Cancel");
    EXPECT_EQ(cancel.expect, "");
}

TEST(Script, CancelOfInputAndFileIsTheBareWord) {
    // Only the unquoted word sets cancel; quoted, Cancel is plain text, and an empty input is
    // neither cancelled nor given a text.
    EXPECT_TRUE(one("input Cancel").cancel);
    EXPECT_FALSE(one("input \"Cancel\"").cancel);
    EXPECT_TRUE(one("file Cancel").cancel);
    ScriptStep empty = one("input");
    EXPECT_FALSE(empty.cancel);
    EXPECT_EQ(empty.text, "");
}

TEST(Script, CheckAndGridValues) {
    // on and off ignore case; grid takes the row number after the control's name.
    EXPECT_TRUE(one("check CheckStampa on").on);
    EXPECT_FALSE(one("check CheckStampa OFF").on);
    ScriptStep g = one("grid DBGrid1 12");
    EXPECT_EQ(g.name, "DBGrid1");
    EXPECT_EQ(g.row, 12);
}

TEST(Script, MistakesNameTheirLine) {
    struct Bad {
        std::string script;
        std::string message;
    };
    // Each mistake throws a bpx::Error that names the one-based line; the third case shows that
    // blank lines count toward it.
    const Bad cases[] = {
        {"window A\nclik OKBtn", "script, riga 2: passo sconosciuto 'clik'"},
        {"window", "script, riga 1: 'window' vuole il titolo di una finestra"},
        {"click", "script, riga 1: 'click' vuole il nome o la scritta di un pulsante"},
        {"menu", "script, riga 1: 'menu' vuole il nome o la scritta di una voce di menu"},
        {"popup DBGrid1", "script, riga 1: 'popup' vuole una voce del menu contestuale"},
        {"check CheckX maybe", "script, riga 1: 'check' vuole on oppure off, non 'maybe'"},
        {"grid DBGrid1 0", "script, riga 1: 'grid' vuole un numero di riga da 1 in su, non '0'"},
        {"grid DBGrid1 due", "script, riga 1: 'grid' vuole un numero di riga da 1 in su, non 'due'"},
        {"\n\nanswer Forse", "script, riga 3: 'answer' vuole Yes, No, OK oppure Cancel, non 'Forse'"},
        {"key Edit1 F13", "script, riga 1: tasto sconosciuto 'F13'"},
        {"type Edit1 \"open", "script, riga 1: virgolette non chiuse"},
        {"close now", "script, riga 1: 'close' non vuole argomenti"},
        {"file", "script, riga 1: 'file' vuole un percorso oppure Cancel"},
        {"choose ComboX", "script, riga 1: 'choose' vuole una voce"},
    };
    for (const Bad &c : cases) {
        try {
            parseScript(c.script);
            // Reached only when the script was accepted, which marks the case as failed.
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const bpx::Error &e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.script;
        }
    }
}

TEST(Script, KeyNames) {
    struct KeyCase {
        std::string name;
        int key;
        int modifiers;
        std::string text;
    };
    // text is what the key types, empty for keys that type nothing; Ctrl+F types nothing while
    // Shift+Tab still types a tab, and names ignore case (f12).
    const KeyCase cases[] = {
        {"F1", Qt::Key_F1, Qt::NoModifier, ""},
        {"f12", Qt::Key_F12, Qt::NoModifier, ""},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r"},
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b"},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f"},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, ""},
        {"PageDown", Qt::Key_PageDown, Qt::NoModifier, ""},
        {"Home", Qt::Key_Home, Qt::NoModifier, ""},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t"},
        {"a", Qt::Key_A, Qt::NoModifier, "a"},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, ""},
        {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, "\t"},
    };
    for (const KeyCase &c : cases) {
        // Odd starting values, so that each output is proven to be written, including a modifier
        // of zero and an empty text.
        int key = 0, modifiers = -1;
        std::string text = "?";
        ASSERT_TRUE(keyFromName(c.name, &key, &modifiers, &text)) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
        EXPECT_EQ(modifiers, c.modifiers) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    // Rejected names return false; null output pointers are passed, so a rejected name must not
    // write through them.
    for (const char *bad : {"F0", "F13", "Fx", "Ctrl+", "Invio", ""}) EXPECT_FALSE(keyFromName(bad, nullptr, nullptr, nullptr)) << bad;
}

// The waiting time of a step: a finite positive number of seconds, held to a bound so that a run always
// ends; anything else gives the default.
TEST(Script, TimeoutIsAlwaysFinite) {
    struct Case {
        const char *value;
        double seconds;
    };
    // Valid values are kept, a value above the bound becomes kMaxTimeoutSeconds, and overflow,
    // infinities, NaN, zero, negatives, trailing units, non-numbers and the empty string all give
    // the default of 10.
    const Case cases[] = {
        {"2.5", 2.5}, {"600", 600}, {"2147484", bpx::ui::Automation::kMaxTimeoutSeconds},
        {"1e400", 10}, {"inf", 10}, {"-inf", 10}, {"nan", 10}, {"0", 10}, {"-3", 10}, {"abc", 10}, {"5s", 10},
        {"", 10},
    };
    for (const Case &c : cases) {
        // Overwritten on each pass; timeoutSeconds reads the variable on every call.
        setenv("BPX_UI_TIMEOUT", c.value, 1);
        EXPECT_EQ(bpx::ui::Automation::timeoutSeconds(), c.seconds) << c.value;
    }
    // Without the variable the default applies.
    unsetenv("BPX_UI_TIMEOUT");
    EXPECT_EQ(bpx::ui::Automation::timeoutSeconds(), 10);
}

} // namespace
