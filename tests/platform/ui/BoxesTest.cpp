// Message, input and file boxes: answered by the script, refused when the script does not answer them
// (or answers another text), never left waiting on the headless platform, and always in the transcript.
#include "UiFixture.h"

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QtTest/QTest>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "support/TestSupport.h"

using namespace bpx::ui;

namespace {

// Tests below use lines, failures, hasLine and allFailures, which come from UiFixture: lines holds
// the transcript of the boxes and failures holds the messages that Automation reported.
class Boxes : public bpx::test::UiFixture {};

// One box that the script answers: the script to start, the text, kind and buttons passed to
// messageBox, the answer it must return and the transcript line it must write.
struct BoxCase {
    std::string script;
    std::string text;
    BoxKind kind;
    Buttons buttons;
    Answer expected;
    // For an Ok-only box the transcript line is just the tag and the text; for any other box it
    // ends with " -> " and the chosen button.
    std::string line;
};

TEST_F(Boxes, AnsweredByTheScript) {
    // The cases show that the answer word ignores case ("ok"), that text after it must be found in
    // the message ("No Confermare", "OK Per proseguire"), that Cancel is accepted on OkCancel and
    // YesNoCancel, and that a newline in the message becomes a space in the transcript.
    const BoxCase cases[] = {
        {"answer Yes", "Confermare contabilizzazione fatture?", BoxKind::Confirmation, Buttons::YesNo, Answer::Yes,
         "[confirm] Confermare contabilizzazione fatture? -> Yes"},
        {"answer No Confermare", "Confermare contabilizzazione fatture?", BoxKind::Confirmation, Buttons::YesNo,
         Answer::No, "[confirm] Confermare contabilizzazione fatture? -> No"},
        {"answer OK Per proseguire", "Per proseguire selezionare una serie", BoxKind::Warning, Buttons::Ok,
         Answer::Ok, "[warning] Per proseguire selezionare una serie"},
        {"answer ok", "Errore durante la connessione all'archivio delle causali", BoxKind::Error, Buttons::Ok,
         Answer::Ok, "[error] Errore durante la connessione all'archivio delle causali"},
        {"answer OK", "Elaborazione terminata", BoxKind::Information, Buttons::Ok, Answer::Ok,
         "[info] Elaborazione terminata"},
        {"answer Cancel", "Sovrascrivere il file?", BoxKind::Warning, Buttons::OkCancel, Answer::Cancel,
         "[warning] Sovrascrivere il file? -> Cancel"},
        {"answer Cancel", "Salvare le modifiche?", BoxKind::Confirmation, Buttons::YesNoCancel, Answer::Cancel,
         "[confirm] Salvare le modifiche? -> Cancel"},
        {"answer Yes", "Riga uno\nriga due", BoxKind::Confirmation, Buttons::YesNo, Answer::Yes,
         "[confirm] Riga uno riga due -> Yes"},
    };
    for (const BoxCase &c : cases) {
        // Cleared on each pass so that hasLine only sees the line written by this case's box.
        lines.clear();
        Automation::startFromText(c.script);
        EXPECT_EQ(messageBox(c.text, c.kind, c.buttons), c.expected) << c.script;
        EXPECT_TRUE(hasLine(c.line)) << c.line;
        // ASSERT rather than EXPECT, because the next line dereferences the instance.
        ASSERT_NE(Automation::instance(), nullptr);
        // finished() is true only once the box has consumed the single step of the script.
        EXPECT_TRUE(Automation::instance()->finished());
        // Stopped on each pass so that the next startFromText begins a new script from its first
        // line.
        Automation::stop();
    }
    // failures is not cleared between cases, so one check after the loop covers all of them.
    EXPECT_TRUE(failures.empty()) << allFailures();
}

TEST_F(Boxes, ShorthandsAndPlainMessages) {
    // A single script feeds four boxes in order, one step each; confirmYesNo turns Yes and No into
    // true and false, its kind defaults to a confirmation, and showMessage writes the [message]
    // tag, not [info].
    Automation::startFromText("answer Yes\nanswer No\nanswer OK\nanswer OK\n");
    EXPECT_TRUE(confirmYesNo("Cancellare la registrazione?"));
    EXPECT_FALSE(confirmYesNo("Proseguire comunque?", BoxKind::Warning));
    showWarning("Attenzione: Mancano i campi chiave per poter ritornare la causale selezionata!");
    showMessage("Esportazione completata");
    EXPECT_TRUE(failures.empty()) << allFailures();
    EXPECT_TRUE(hasLine("[confirm] Cancellare la registrazione? -> Yes"));
    EXPECT_TRUE(hasLine("[warning] Proseguire comunque? -> No"));
    EXPECT_TRUE(hasLine("[warning] Attenzione: Mancano i campi chiave per poter ritornare la causale selezionata!"));
    EXPECT_TRUE(hasLine("[message] Esportazione completata"));
}

// A box the script cannot answer: the script, the box text and buttons, and the exact failure it
// must report.
struct RefusedCase {
    std::string script;
    std::string text;
    Buttons buttons;
    std::string failure;
};

TEST_F(Boxes, BoxesTheScriptDoesNotAnswerFail) {
    // Refused in turn: a step whose expected text is not in the message, a next step that is a
    // window or an input, an empty script, and a button the box does not have (Yes on an OK box).
    const RefusedCase cases[] = {
        {"answer Yes Cancellare", "Confermare contabilizzazione fatture?", Buttons::YesNo,
         "riga 1 (answer Yes Cancellare): il messaggio non contiene \"Cancellare\": Confermare contabilizzazione fatture?"},
        {"window Ricerca causale", "Confermare contabilizzazione fatture?", Buttons::YesNo,
         "messaggio senza risposta nello script: Confermare contabilizzazione fatture? (lo script è alla riga 1 (window Ricerca causale))"},
        {"", "Per proseguire selezionare una serie", Buttons::Ok,
         "messaggio senza risposta nello script: Per proseguire selezionare una serie (lo script non ha altri passi)"},
        {"input 12", "Confermare?", Buttons::YesNo,
         "messaggio senza risposta nello script: Confermare? (lo script è alla riga 1 (input 12))"},
        {"answer Yes", "Operazione eseguita", Buttons::Ok,
         "riga 1 (answer Yes): Yes non è un pulsante del messaggio (OK): Operazione eseguita"},
    };
    for (const RefusedCase &c : cases) {
        // Cleared on each pass so that the size check of exactly one counts only this case's
        // failure.
        failures.clear();
        Automation::startFromText(c.script);
        // Every case uses the confirmation kind; only the buttons change the answer returned.
        Answer a = messageBox(c.text, BoxKind::Confirmation, c.buttons);
        ASSERT_EQ(failures.size(), 1u) << c.script;
        EXPECT_EQ(failures[0], c.failure);
        // The harmless answer: nothing is confirmed by a box nobody answered.
        EXPECT_EQ(a, c.buttons == Buttons::Ok ? Answer::Ok : Answer::No);
        // Stops this script so that the next case starts from its own first line.
        Automation::stop();
    }
}

TEST_F(Boxes, WithoutScriptAHeadlessBoxFailsAtOnce) {
    // With no script running, each box below fails at once instead of waiting, and returns its
    // refusing value: No for a message, nullopt for an input or a folder.
    ASSERT_EQ(Automation::instance(), nullptr);
    EXPECT_EQ(messageBox("Confermare?", BoxKind::Confirmation, Buttons::YesNo), Answer::No);
    EXPECT_EQ(inputBox("RICERCA PER CODICE", "Inserisci il codice IVA:"), std::nullopt);
    EXPECT_EQ(chooseFolder("Cartella di esportazione"), std::nullopt);
    ASSERT_EQ(failures.size(), 3u);
    // Common tail of the three failures; the quoted part is the message text, the input's prompt
    // (not its title) and the folder chooser's title.
    const std::string after = "\": senza schermo serve uno script che lo guidi (BPX_UI_SCRIPT=FILE)";
    EXPECT_EQ(failures[0], "Nessuno schermo disponibile per rispondere al messaggio \"Confermare?" + after);
    EXPECT_EQ(failures[1], "Nessuno schermo disponibile per rispondere al messaggio \"Inserisci il codice IVA:" + after);
    EXPECT_EQ(failures[2], "Nessuno schermo disponibile per rispondere al messaggio \"Cartella di esportazione" + after);
}

TEST_F(Boxes, AThrowingHandlerStopsTheCaller) {
    // With a handler that throws, a failure leaves showError as an exception instead of only being
    // recorded.
    Automation::setFailureHandler([](const std::string &message) { throw std::runtime_error(message); });
    // The next step expects a window, so the error box finds no answer and fails.
    Automation::startFromText("window Altro");
    EXPECT_THROW(showError("Errore durante la connessione all'archivio dei conti"), std::runtime_error);
}

TEST_F(Boxes, InputBoxes) {
    // One script, three inputs: a text, the bare word Cancel, and an empty step.
    Automation::startFromText("input 1.5.23\ninput Cancel\ninput\n");
    // The script's text replaces the default "001" that the box offers.
    EXPECT_EQ(inputBox("RICERCA PER CODICE", "Inserisci il codice causale:", "001"), "1.5.23");
    // A cancelled input returns nullopt, while the empty step at the next line returns an empty
    // string; the transcript writes Cancel for the first.
    EXPECT_EQ(inputBox("RICERCA PER DATO GENERICO", "Inserisci il dato generico:"), std::nullopt);
    EXPECT_EQ(inputBox("RICERCA PER DESCRIZIONE", "Inserisci la descrizione:"), "");
    EXPECT_TRUE(failures.empty()) << allFailures();
    EXPECT_TRUE(hasLine("[input] Inserisci il codice causale: -> 1.5.23"));
    EXPECT_TRUE(hasLine("[input] Inserisci il dato generico: -> Cancel"));
    EXPECT_TRUE(hasLine("[input] Inserisci la descrizione: -> "));
}

TEST_F(Boxes, AnInputBoxWhereTheScriptAnswersAMessageFails) {
    // The next step answers a message, so the input box is refused with its own failure text and
    // returns nullopt.
    Automation::startFromText("answer Yes");
    EXPECT_EQ(inputBox("RICERCA PER CODICE", "Inserisci il codice IVA:"), std::nullopt);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0],
              "richiesta di testo senza risposta nello script: Inserisci il codice IVA: (lo script è alla riga 1 (answer Yes))");
}

TEST_F(Boxes, FileChoosers) {
    // The third step is quoted so that the path may contain spaces; the bare word Cancel makes the
    // chooser return nullopt.
    Automation::startFromText("file /tmp/magazzino.csv\nfile Cancel\nfile \"/tmp/con spazi/dir\"\n");
    EXPECT_EQ(chooseSaveFile("Esporta in formato CSV", "File CSV (*.csv)|*.csv"), "/tmp/magazzino.csv");
    EXPECT_EQ(chooseOpenFile("Apri interrogazione"), std::nullopt);
    // Only the first two choosers are checked in the transcript below; this one is checked through
    // its returned path alone.
    EXPECT_EQ(chooseFolder("Cartella"), "/tmp/con spazi/dir");
    EXPECT_TRUE(failures.empty()) << allFailures();
    EXPECT_TRUE(hasLine("[file] Esporta in formato CSV -> /tmp/magazzino.csv"));
    EXPECT_TRUE(hasLine("[file] Apri interrogazione -> Cancel"));
}

TEST_F(Boxes, ScriptFromTheEnvironment) {
    bpx::test::TempDir dir;
    {
        std::ofstream out(dir.file("script.txt"));
        out << "# answers the question\nanswer Yes Procedere\n";
    }
    // No script is started here: the box call must find BPX_UI_SCRIPT and load the file itself,
    // skipping its comment line.
    setenv("BPX_UI_SCRIPT", dir.file("script.txt").c_str(), 1);
    EXPECT_TRUE(confirmYesNo("Procedere con l'esportazione?"));
    // Removed so that later tests do not load this script.
    unsetenv("BPX_UI_SCRIPT");
    EXPECT_TRUE(failures.empty()) << allFailures();
}

TEST_F(Boxes, BadScriptsFailBeforeRunning) {
    // Both attempts are refused before any step runs: an unreadable file, then an unknown step
    // reported with its one-based line number.
    Automation::start("/nonexistent/script.txt");
    Automation::startFromText("window Dialog\nclik OKBtn\n");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], "impossibile leggere lo script /nonexistent/script.txt");
    EXPECT_EQ(failures[1], "script, riga 2: passo sconosciuto 'clik'");
    // Neither failed start leaves a script installed.
    EXPECT_EQ(Automation::instance(), nullptr);
}

// The transcript really goes to standard error, one line per box.
TEST_F(Boxes, TranscriptIsWrittenOnStandardError) {
    bpx::test::TempDir dir;
    // Flushed first, so that output already buffered is not written into the file.
    std::fflush(stderr);
    // The real standard error is kept, so that it can be put back after the box.
    int saved = dup(STDERR_FILENO);
    int file = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // From here until the restore, descriptor 2 writes into the temporary file.
    dup2(file, STDERR_FILENO);
    Automation::startFromText("answer Yes");
    confirmYesNo("Confermare contabilizzazione fatture?");
    // transcript is called directly; the expected text shows that a CR LF inside it becomes one
    // space.
    transcript("[info] prima riga\r\nseconda riga");
    // Flushed again before the restore, otherwise buffered lines could reach the real standard
    // error instead of the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    std::ifstream in(dir.file("stderr.txt"));
    std::stringstream text;
    text << in.rdbuf();
    // Two calls give exactly two lines, each ended by a newline.
    EXPECT_EQ(text.str(), "[confirm] Confermare contabilizzazione fatture? -> Yes\n[info] prima riga seconda riga\n");
}

// Without a handler of the host, a failure ends nothing: it is kept for the call that was running,
// which reports it, once.
TEST(AutomationDefault, AFailureIsKeptForTheCallAndEndsNothing) {
    // An empty handler selects the default behaviour, and stop makes sure that no script is
    // running.
    Automation::setFailureHandler({});
    Automation::stop();
    CallScope call;
    Automation::fail("box not answered: Confermare?");
    // failure() returns the kept message once; the second read finds nothing, so a failure is
    // reported only once.
    EXPECT_EQ(call.failure(), "box not answered: Confermare?");
    EXPECT_EQ(call.failure(), std::nullopt);
}

// During a call, a window that nobody could see and no script drives is closed at once and fails the call.
TEST(AutomationDefault, AWindowOfACallWithoutScreenOrScriptFailsTheCall) {
    Automation::setFailureHandler({});
    Automation::stop();
    CallScope call;
    QDialog dialog;
    dialog.setWindowTitle("Ricerca fornitore");
    // exec returns Rejected at once instead of blocking, and the failure names the window by its
    // title.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(call.failure(), "Nessuno schermo disponibile per la finestra \"Ricerca fornitore\": senza schermo serve "
                              "uno script che la guidi (BPX_UI_SCRIPT=FILE)");
}

// A runner that a call had to install goes at the end of the call, unless a window of the call is still
// open: then it stays while the window lives, and goes when it closes.
TEST(AutomationDefault, ARunnerInstalledByACallStaysOnlyWhileAWindowOfTheCallLives) {
    Automation::setFailureHandler({});
    releaseHooks();
    // The runner is a direct child of the application object named bpxAutomation.
    const auto runnerPresent = [] {
        return qApp->findChild<QObject *>("bpxAutomation", Qt::FindDirectChildrenOnly) != nullptr;
    };
    { CallScope call; }
    EXPECT_FALSE(runnerPresent());

    QPointer<QWidget> window = new QWidget;
    // Closing the window deletes it, which lets the QPointer turn null at the end of the test.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Contabilizza fatture - Ditta: DEMO");
    {
        CallScope call;
        // The step gives only the leading part of the window's title, and the script still
        // finishes on it.
        Automation::startFromText("window Contabilizza fatture\n");
        window->show();
        // qWaitFor processes events, so the shown window can reach the runner before the wait
        // times out.
        ASSERT_TRUE(QTest::qWaitFor([] { return Automation::instance() && Automation::instance()->finished(); }));
        EXPECT_EQ(call.failure(), std::nullopt);
    }
    // The call has ended, but its window is still open, so the runner stays.
    EXPECT_TRUE(runnerPresent());
    window->close();
    // Closing deletes the window; the runner must then go as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window && !runnerPresent(); }));
}

} // namespace
