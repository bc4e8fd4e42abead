// Windows driven by scripts: the input dialogs, a window with the usual controls, windows that come
// later, nested modal windows with boxes inside, and the runs that must fail instead of hanging.
#include "UiFixture.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/InputDialogs.h"
#include "platform/ui/UiInternal.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace bpx::ui;

namespace {

// Every test here gets the fixture's setup: automation timeouts of 2 s, failed steps collected in
// `failures` instead of ending the program, transcript lines in `lines`, and Automation stopped
// with both handlers cleared after the test.
class Windows : public bpx::test::UiFixture {};

// A window with one control of each kind the scripts handle.
class SampleWindow : public QWidget {
public:
    // Each control has the object name the scripts use. The radio group is the exception: the
    // scripts name it "Ordine", which matches its caption "&Ordine" once the '&' is dropped, not
    // its object name RadioOrdine.
    explicit SampleWindow(const QString &caption = QStringLiteral("Prova comandi - Ditta: DEMO")) {
        setWindowTitle(caption);
        auto *layout = new QVBoxLayout(this);
        // Five rows, so that "grid Griglia 3" is in range and "grid Griglia 6" fails with the row
        // count in its message.
        grid = new QTableWidget(5, 2, this);
        grid->setObjectName("Griglia");
        for (int r = 0; r < 5; ++r) {
            grid->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
            grid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("Riga %1").arg(r + 1)));
        }
        combo = new QComboBox(this);
        combo->setObjectName("ComboSerie");
        combo->addItems({"Prima serie", "Seconda serie", "Terza serie"});
        list = new QListWidget(this);
        list->setObjectName("ListaConti");
        list->addItems({"Alfa", "Beta", "Gamma"});
        group = new QGroupBox("&Ordine", this);
        group->setObjectName("RadioOrdine");
        auto *groupLayout = new QVBoxLayout(group);
        byCode = new QRadioButton("Per &codice", group);
        byName = new QRadioButton("Per descrizione", group);
        // "Per codice" starts checked, so finding "Per descrizione" checked afterwards proves that
        // the choose step moved the selection.
        byCode->setChecked(true);
        groupLayout->addWidget(byCode);
        groupLayout->addWidget(byName);
        check = new QCheckBox("Stampa", this);
        check->setObjectName("CheckStampa");
        notes = new QLineEdit(this);
        notes->setObjectName("EditNote");
        // This button stays disabled. The failing click cases reach it both by object name
        // (ButtonEsegui) and by caption (Esegui), and both get the "disattivato" message.
        disabled = new QPushButton("Esegui", this);
        disabled->setObjectName("ButtonEsegui");
        disabled->setEnabled(false);
        // Clicking this button hides the window, and the tests take that as the sign that the
        // script got through. The scripts write its caption without the '&', as "Chiudi".
        auto *close = new QPushButton("Ch&iudi", this);
        close->setObjectName("ButtonChiudi");
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        for (QWidget *w : std::initializer_list<QWidget *>{grid, combo, list, group, check, notes, disabled, close})
            layout->addWidget(w);
    }
    // These are public so a test can read the state of each control after the script has run. The
    // close button is not kept because only its effect is checked.
    QTableWidget *grid;
    QComboBox *combo;
    QListWidget *list;
    QGroupBox *group;
    QRadioButton *byCode;
    QRadioButton *byName;
    QCheckBox *check;
    QLineEdit *notes;
    QPushButton *disabled;
};

TEST_F(Windows, ControlsOfAWindow) {
    SampleWindow w;
    // The window step gives only the start of the title, without " - Ditta: DEMO". The script
    // starts before the window is shown, so the step has to wait for it. "choose ComboSerie sec"
    // picks "Seconda serie" from a short lowercase part of the item text.
    Automation::startFromText("window Prova comandi\n"
                              "grid Griglia 3\n"
                              "key Griglia Down\n"
                              "choose ComboSerie sec\n"
                              "choose Ordine Per descrizione\n"
                              "check CheckStampa on\n"
                              "choose ListaConti Beta\n"
                              "type EditNote nota di prova\n"
                              "click Chiudi\n");
    w.show();
    // The wait ends when the Chiudi click has hidden the window or when any failure has been
    // recorded. A broken step therefore ends the wait early instead of running to the 10 s bound.
    ASSERT_TRUE(waitFor([&] { return !w.isVisible() || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << allFailures();
    // Row index 3 is where the grid step followed by the Down key leaves the current row.
    EXPECT_EQ(w.grid->currentIndex().row(), 3);
    EXPECT_EQ(w.combo->currentText(), "Seconda serie");
    EXPECT_TRUE(w.byName->isChecked());
    EXPECT_TRUE(w.check->isChecked());
    EXPECT_EQ(w.list->currentItem()->text(), "Beta");
    EXPECT_EQ(w.notes->text(), "nota di prova");
    // finished() shows that every step was used up, not only that the window happens to be closed.
    EXPECT_TRUE(Automation::instance()->finished());
    // The transcript records the whole title, not the shorter text the script searched for.
    EXPECT_TRUE(hasLine("[window] Prova comandi - Ditta: DEMO"));
}

// A main window with its menus, as the host's window has them: entries named after the export they call.
class MenuWindow : public QMainWindow {
public:
    // "Esci" sets `closed` instead of closing the window, and the test waits on that flag.
    MenuWindow() {
        setWindowTitle(QStringLiteral("Menu di prova"));
        QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("&Esci"), this, [this] { closed = true; });
        QMenu *ricerche = menuBar()->addMenu(QStringLiteral("Ricerche"));
        QMenu *altre = ricerche->addMenu(QStringLiteral("Altre"));
        // The object name equals the text in parentheses. This lets the entry be reached three
        // ways: by object name, by caption without the '&', and by caption with it.
        QAction *fornitore = altre->addAction(QStringLiteral("Ricerca &fornitore (RicercaFornitoE)"));
        fornitore->setObjectName(QStringLiteral("RicercaFornitoE"));
        connect(fornitore, &QAction::triggered, this, [this] { ++searches; });
        ricerche->addSeparator();
        // A disabled entry after a separator, used by the failing "menu Disattivata" case.
        ricerche->addAction(QStringLiteral("Disattivata"))->setEnabled(false);
    }
    int searches = 0;
    bool closed = false;
};

TEST_F(Windows, MenuEntriesByNameOrCaption) {
    MenuWindow w;
    // The first three steps name the same entry in three different ways. Each one triggers it,
    // which is why `searches` must end at 3.
    Automation::startFromText("window Menu di prova\n"
                              "menu RicercaFornitoE\n"
                              "menu Ricerca fornitore (RicercaFornitoE)\n"
                              "menu Ricerca &fornitore (RicercaFornitoE)\n"
                              "menu Esci\n");
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.closed || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << allFailures();
    EXPECT_EQ(w.searches, 3);

    const std::pair<std::string, std::string> wrong[] = {
        {"menu Inesistente", "riga 2 (menu Inesistente): nessuna voce di menu Inesistente nella finestra \"Menu di prova\""},
        {"menu Altre", "riga 2 (menu Altre): Altre è un menu, non una delle sue voci"},
        {"menu Disattivata", "riga 2 (menu Disattivata): la voce di menu Disattivata è disattivata"},
    };
    for (const auto &[step, failure] : wrong) {
        failures.clear();
        // Each run starts a new script against the window that is still open from the first run.
        Automation::startFromText("window Menu di prova\n" + step + "\n");
        ASSERT_TRUE(waitFor([&] { return !failures.empty(); })) << step;
        EXPECT_EQ(failures[0], failure);
        // The failed run is stopped before the next one starts, as TearDown does for the last one.
        Automation::stop();
    }
}

// Context menus as the query window has them: a grid whose handler pops a menu up, and a list that
// shows its own actions.
class PopupWindow : public QWidget {
public:
    // This window has three kinds of context menu. The grid pops `menu` from its own
    // customContextMenuRequested handler, so a popup step can only reach those entries by making
    // the grid ask for its menu. The list shows its own actions (ActionsContextMenu). The line
    // edit has none at all.
    PopupWindow() {
        setWindowTitle(QStringLiteral("Popup di prova"));
        auto *layout = new QVBoxLayout(this);
        auto *grid = new QTableWidget(3, 2, this);
        grid->setObjectName("DBGrid1");
        menu = new QMenu(this);
        QAction *copia = menu->addAction(QStringLiteral("Copia SQL nel Clipboard"));
        copia->setObjectName("CopiaSQLnelClipboard1");
        connect(copia, &QAction::triggered, this, [this] { ++copies; });
        // A disabled entry, used by the failing "Precedente" case.
        menu->addAction(QStringLiteral("Precedente"))->setEnabled(false);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
        auto *list = new QListWidget(this);
        list->setObjectName("Lista");
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *cancella = new QAction(QStringLiteral("&Cancella"), list);
        connect(cancella, &QAction::triggered, this, [this] { ++deletions; });
        list->addAction(cancella);
        auto *plain = new QLineEdit(this);
        plain->setObjectName("EditSenzaMenu");
        plain->setContextMenuPolicy(Qt::NoContextMenu);
        for (QWidget *w : std::initializer_list<QWidget *>{grid, list, plain}) layout->addWidget(w);
    }
    // `menu` is public so the test can check that no popup is left open.
    QMenu *menu;
    int copies = 0, deletions = 0;
};

TEST_F(Windows, PopupStepTriggersAContextMenuEntry) {
    PopupWindow w;
    // "Copia" is triggered by caption and then by object name, so `copies` reaches 2. "Cancella"
    // is matched without its '&'. The final "close" step hides the window.
    Automation::startFromText("window Popup di prova\n"
                              "popup DBGrid1 Copia SQL nel Clipboard\n"
                              "popup DBGrid1 CopiaSQLnelClipboard1\n"
                              "popup Lista Cancella\n"
                              "close\n");
    w.show();
    ASSERT_TRUE(waitFor([&] { return !w.isVisible() || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << allFailures();
    EXPECT_EQ(w.copies, 2);
    EXPECT_EQ(w.deletions, 1);
    // The grid's popup must not stay on screen once its entry has been triggered.
    EXPECT_FALSE(w.menu->isVisible());

    const std::pair<std::string, std::string> wrong[] = {
        {"popup DBGrid1 Incolla", "riga 2 (popup DBGrid1 Incolla): nessuna voce Incolla nel menu contestuale di DBGrid1"},
        {"popup DBGrid1 Precedente", "riga 2 (popup DBGrid1 Precedente): la voce di menu contestuale Precedente è disattivata"},
        {"popup EditSenzaMenu Copia", "riga 2 (popup EditSenzaMenu Copia): il controllo EditSenzaMenu non ha un menu contestuale"},
    };
    // The "close" step of the first script hid the window, so it is shown again before the failing
    // scripts target it.
    w.show();
    for (const auto &[step, failure] : wrong) {
        failures.clear();
        Automation::startFromText("window Popup di prova\n" + step + "\n");
        ASSERT_TRUE(waitFor([&] { return !failures.empty(); })) << step;
        EXPECT_EQ(failures[0], failure);
        Automation::stop();
    }
}

// Each case gets a new SampleWindow and an empty failure list. Only the first failure is compared,
// in the form "riga N (step): reason".
TEST_F(Windows, StepsThatCannotBeDoneFail) {
    struct Case {
        std::string step;
        std::string failure;
    };
    const Case cases[] = {
        {"click Inesistente",
         "riga 2 (click Inesistente): nessun pulsante Inesistente nella finestra \"Prova comandi - Ditta: DEMO\""},
        {"click ButtonEsegui", "riga 2 (click ButtonEsegui): il controllo ButtonEsegui è disattivato"},
        {"click Esegui", "riga 2 (click Esegui): il controllo Esegui è disattivato"},
        {"type Griglia abc", "riga 2 (type Griglia abc): Griglia non è un campo che accetta testo"},
        {"choose ComboSerie Quarta", "riga 2 (choose ComboSerie Quarta): l'elenco ComboSerie non ha la voce \"Quarta\""},
        {"grid Griglia 6", "riga 2 (grid Griglia 6): la griglia Griglia ha 5 righe, non 6"},
        {"check EditNote on", "riga 2 (check EditNote on): EditNote non è una casella di spunta"},
        {"key Nessuno F2", "riga 2 (key Nessuno F2): nessun controllo Nessuno nella finestra \"Prova comandi - Ditta: DEMO\""},
    };
    for (const Case &c : cases) {
        failures.clear();
        SampleWindow w;
        // Here the script starts before show(), so the window step also waits for the window to
        // appear.
        Automation::startFromText("window Prova comandi\n" + c.step + "\n");
        w.show();
        ASSERT_TRUE(waitFor([&] { return !failures.empty(); })) << c.step;
        EXPECT_EQ(failures[0], c.failure);
        Automation::stop();
    }
}

TEST_F(Windows, ControlStepsNeedATargetWindow) {
    Automation::startFromText("click OKBtn");
    ASSERT_TRUE(waitFor([&] { return !failures.empty(); }));
    EXPECT_EQ(failures[0], "riga 1 (click OKBtn): nessuna finestra su cui agire: lo script deve prima indicarla con un passo 'window'");
}

TEST_F(Windows, WindowStepWaitsForAWindowShownLater) {
    SampleWindow w(QStringLiteral("Compare dopo"));
    // The script starts 300 ms before the window appears, well within the 2 s timeout.
    Automation::startFromText("window Compare dopo\nclick ButtonChiudi\n");
    bool shown = false;
    QTimer::singleShot(300, [&] {
        w.show();
        shown = true;
    });
    // Checking `shown` matters here. Without it, the window's not being visible before the timer
    // fires would end the wait at once.
    ASSERT_TRUE(waitFor([&] { return (shown && !w.isVisible()) || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << allFailures();
}

// The window is already visible under a different title when the script starts. The step only
// matches after the title changes 300 ms later, so the matching looks at titles again while it
// waits.
TEST_F(Windows, WindowStepSeesACaptionSetAfterShowing) {
    SampleWindow w(QStringLiteral("Caricamento..."));
    w.show();
    Automation::startFromText("window Contabilizza fatture\nclose\n");
    QTimer::singleShot(300, [&] { w.setWindowTitle("Contabilizza fatture - Ditta: DEMO"); });
    ASSERT_TRUE(waitFor([&] { return !w.isVisible() || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << allFailures();
}

// Both titles contain "Elenco". The close step must act on "Elenco B", the one shown last, and
// leave "Elenco A" open.
TEST_F(Windows, WindowStepTakesTheNewestMatchingWindow) {
    SampleWindow older(QStringLiteral("Elenco A"));
    SampleWindow newer(QStringLiteral("Elenco B"));
    older.show();
    newer.show();
    Automation::startFromText("window Elenco\nclose\n");
    ASSERT_TRUE(waitFor([&] { return !newer.isVisible() || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << allFailures();
    EXPECT_TRUE(older.isVisible());
}

// The message names the 2 s timeout set through BPX_UI_TIMEOUT and lists the titles of the windows
// that are open, here only "Altra finestra".
TEST_F(Windows, AWindowThatNeverComesFails) {
    SampleWindow other(QStringLiteral("Altra finestra"));
    other.show();
    Automation::startFromText("window Mai vista\n");
    ASSERT_TRUE(waitFor([&] { return !failures.empty(); }));
    EXPECT_EQ(failures[0], "riga 1 (window Mai vista): nessuna finestra con \"Mai vista\" nel titolo è comparsa "
                           "entro 2 s (finestre aperte: \"Altra finestra\")");
}

// An answer step waits for a message box. When none appears within the timeout, the step fails
// instead of hanging.
TEST_F(Windows, ABoxAwaitedThatNeverComesFails) {
    Automation::startFromText("answer Yes\n");
    ASSERT_TRUE(waitFor([&] { return !failures.empty(); }));
    EXPECT_EQ(failures[0], "riga 1 (answer Yes): nessun messaggio è comparso entro 2 s");
}

// Even with no script started, showing a window writes its title to the transcript. The line is
// there straight after show(), with no events processed in between.
TEST_F(Windows, WindowsAreInTheTranscriptWithoutScript) {
    SampleWindow w(QStringLiteral("Finestra senza script"));
    w.show();
    EXPECT_TRUE(hasLine("[window] Finestra senza script"));
}

// exec() runs the dialog's event loop, and the steps run inside it. The shot is taken before OKBtn
// ends the loop with result 1.
TEST_F(Windows, ShotSavesAPicture) {
    bpx::test::TempDir dir;
    const std::string path = dir.file("foto/dialog.png");
    TAraIn1Form dialog;
    Automation::startFromText("window Dialog\nshot " + path + "\nclick OKBtn\n");
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_TRUE(failures.empty()) << allFailures();
    // The file is read back to prove that a readable image was written at that path.
    QImage image(QString::fromStdString(path));
    EXPECT_FALSE(image.isNull());
}

// A main window whose buttons open the value dialog and ask a confirmation, as the lookups do.
class MainWindow : public QWidget {
public:
    // The click handler runs a nested exec() on the value dialog. The script's steps for that
    // dialog therefore run inside that nested loop, and the script has to name the main window
    // again once the loop returns.
    MainWindow() {
        setWindowTitle("Ricerche sottoconti");
        auto *layout = new QVBoxLayout(this);
        auto *open = new QPushButton("&1.Codice", this);
        open->setObjectName("ButtonCodice");
        connect(open, &QPushButton::clicked, this, [this] {
            TAraIn1Form dialog(this);
            dialog.setCaption("RICERCA PER SOTTOCONTO");
            dialog.setLabelText("Inserisci il sottoconto:");
            // This limit cuts the 15 digits the script types down to the 11 the test expects.
            dialog.setMaxLength(11);
            // `code` is set only when the dialog ends with result 1 (OK), so a cancelled lookup
            // leaves it empty.
            if (dialog.exec() == 1) code = dialog.text();
        });
        auto *ask = new QPushButton("Conferma", this);
        ask->setObjectName("ButtonConferma");
        // confirmYesNo opens a box that the script's answer step has to reply to. The reply
        // becomes a "[confirm]" transcript line.
        connect(ask, &QPushButton::clicked, this, [this] { confirmed = confirmYesNo("Procedere con la ricerca?"); });
        auto *close = new QPushButton("Ch&iudi", this);
        close->setObjectName("ButtonChiudi");
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        layout->addWidget(open);
        layout->addWidget(ask);
        layout->addWidget(close);
    }
    std::string code;
    bool confirmed = false;
};

TEST_F(Windows, NestedModalWindowAndBoxInsideAWindow) {
    MainWindow w;
    // The second window step returns to the main window after the nested dialog has closed.
    // "answer Yes Procedere" gives Yes to the box asking "Procedere con la ricerca?".
    Automation::startFromText("window Ricerche sottoconti\n"
                              "click ButtonCodice\n"
                              "window RICERCA PER SOTTOCONTO\n"
                              "type Edit1 123456789012345\n"
                              "click OKBtn\n"
                              "window Ricerche sottoconti\n"
                              "click Conferma\n"
                              "answer Yes Procedere\n"
                              "click Chiudi\n");
    w.show();
    ASSERT_TRUE(waitFor([&] { return !w.isVisible() || !failures.empty(); }));
    EXPECT_TRUE(failures.empty()) << allFailures();
    EXPECT_EQ(w.code, "12345678901");   // at most 11 characters, as typed into the field
    EXPECT_TRUE(w.confirmed);
    // The exact list must match. The main window appears only once even though two steps name it,
    // since its line is written when it is shown.
    std::vector<std::string> expected = {"[window] Ricerche sottoconti", "[window] RICERCA PER SOTTOCONTO",
                                         "[confirm] Procedere con la ricerca? -> Yes"};
    EXPECT_EQ(lines, expected);
}

// The script ends while the dialog is still open. The failure is recorded, and the fixture's
// handler closes the active modal window, so exec() returns 2 instead of blocking.
TEST_F(Windows, ScriptEndingWhileAModalWindowIsOpenFails) {
    TAraIn1Form dialog;
    Automation::startFromText("window Dialog\ntype Edit1 abc\n");
    EXPECT_EQ(dialog.exec(), 2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "lo script è finito con la finestra \"Dialog\" ancora aperta");
}

// ----- the input dialogs -----

TEST_F(Windows, ValueDialogLooksAsDesigned) {
    // These are the defaults the scripts depend on: caption "Dialog" and the object names Edit1,
    // OKBtn and CancelBtn.
    TAraIn1Form dialog;
    EXPECT_EQ(dialog.caption(), "Dialog");
    EXPECT_EQ(dialog.labelText(), "Inserisci il valore:");
    EXPECT_EQ(dialog.edit1()->objectName(), "Edit1");
    EXPECT_EQ(dialog.okButton()->objectName(), "OKBtn");
    EXPECT_EQ(dialog.cancelButton()->objectName(), "CancelBtn");
    dialog.setText("ABC");
    dialog.show();
    // On show, the input field has focus, so typed keys go straight into it.
    EXPECT_EQ(dialog.focusWidget(), dialog.edit1());
    dialog.close();

    TAraIn2Form two;
    EXPECT_EQ(two.caption(), "Dialog");
    EXPECT_EQ(two.labelText(), "Inserisci data e numero:");
    EXPECT_EQ(two.edit2()->objectName(), "Edit2");
    two.show();
    // The two-field dialog puts focus on its first field.
    EXPECT_EQ(two.focusWidget(), two.edit1());
    two.close();
}

// Result 1 means OK and 2 means cancel. OK works as OKBtn, as "&OK" or through Enter. Cancel works
// as CancelBtn, "Cancel" or Escape. A cancelled run still keeps the typed text. "type Edit1" with
// no text empties the field, and "close" ends with 2 and leaves "iniziale".
TEST_F(Windows, ValueDialogResults) {
    struct Case {
        std::string steps;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {"type Edit1 abc\nclick OKBtn", 1, "abc"},
        {"type Edit1 abc\nclick &OK", 1, "abc"},
        {"type Edit1 abc\nkey Edit1 Enter", 1, "abc"},
        {"type Edit1 abc\nclick CancelBtn", 2, "abc"},
        {"type Edit1 abc\nclick Cancel", 2, "abc"},
        {"type Edit1 abc\nkey Edit1 Escape", 2, "abc"},
        {"type Edit1\nclick OKBtn", 1, ""},
        {"close", 2, "iniziale"},
    };
    for (const Case &c : cases) {
        TAraIn1Form dialog;
        dialog.setText("iniziale");
        Automation::startFromText("window Dialog\n" + c.steps + "\n");
        EXPECT_EQ(dialog.exec(), c.result) << c.steps;
        // modalResult() must agree with the value exec() returned.
        EXPECT_EQ(dialog.modalResult(), c.result);
        EXPECT_EQ(dialog.text(), c.text) << c.steps;
        // The script is stopped between dialogs so the next case starts with a new one.
        Automation::stop();
    }
    EXPECT_TRUE(failures.empty()) << allFailures();
}

TEST_F(Windows, DateAndNumberDialog) {
    TAraIn2Form dialog;
    dialog.setCaption("Configurazione archivio");
    // Each field is typed by its own step. text() reads Edit1 and text2() reads Edit2.
    Automation::startFromText("window Configurazione archivio\ntype Edit1 31/12/2024\ntype Edit2 42\nclick OKBtn\n");
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(dialog.text(), "31/12/2024");
    EXPECT_EQ(dialog.text2(), "42");
    EXPECT_TRUE(failures.empty()) << allFailures();
}

// The account lookup rewrites the typed code when Enter is pressed, when the field is left and when
// the dialog closes; a stand-in normaliser makes the three visible.
std::string upperPadded(const std::string &s) {
    // Uppercases the text and pads it with '_' to six characters: "ab" becomes "AB____". Longer
    // texts are only uppercased.
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    while (!out.empty() && out.size() < 6) out += '_';
    return out;
}

// Four cases: Enter on a text the normaliser changes, Enter on one it keeps, leaving the field,
// and closing with Cancel.
TEST_F(Windows, NormaliserRunsOnEnterOnLeavingAndOnClosing) {
    {
        // The first Enter shows the normalised text; confirming is the next Enter.
        TAraIn1Form dialog;
        dialog.setNormaliser(upperPadded);
        dialog.show();
        dialog.edit1()->setText("ab");
        QTest::keyClick(dialog.edit1(), Qt::Key_Return);
        EXPECT_EQ(dialog.text(), "AB____");
        EXPECT_TRUE(dialog.isVisible());
        // Result 2 here means no confirmation has happened yet: the first Enter only rewrote the
        // field.
        EXPECT_EQ(dialog.modalResult(), 2);
        QTest::keyClick(dialog.edit1(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.modalResult(), 1);
    }
    {
        // A text the normaliser leaves as it is: Enter confirms at once.
        TAraIn1Form dialog;
        dialog.setNormaliser(upperPadded);
        dialog.show();
        dialog.edit1()->setText("GH____");
        // Enter on the keypad behaves like Return.
        QTest::keyClick(dialog.edit1(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.modalResult(), 1);
    }
    {
        TAraIn1Form dialog;
        dialog.setNormaliser(upperPadded);
        int left = 0;
        // Counts edit1Left signals, so the test can check that leaving the field is reported once
        // and that the text is normalised first.
        QObject::connect(&dialog, &AraInDialog::edit1Left, [&] { ++left; });
        dialog.show();
        dialog.edit1()->setText("cd");
        emit dialog.edit1()->editingFinished();   // what leaving the field sends
        EXPECT_EQ(dialog.text(), "CD____");
        EXPECT_EQ(left, 1);
        EXPECT_TRUE(dialog.isVisible());
        dialog.close();
    }
    {
        TAraIn1Form dialog;
        dialog.setNormaliser(upperPadded);
        dialog.show();
        dialog.edit1()->setText("ef");
        // Even Cancel applies the normaliser: the text becomes "EF____" while the result stays 2.
        dialog.cancelButton()->click();
        EXPECT_EQ(dialog.text(), "EF____");
        EXPECT_EQ(dialog.modalResult(), 2);
    }
}

// Italian buttons, and windows wide enough for the window manager to show their whole caption.
TEST_F(Windows, ItalianButtonsAndWholeCaptions) {
    TAraIn1Form dialog;
    // A long caption, so that the width check below means something.
    dialog.setCaption("RICERCA PER DATO GENERICO PIUTTOSTO LUNGA");
    EXPECT_EQ(dialog.okButton()->text(), "OK");
    EXPECT_EQ(dialog.cancelButton()->text(), "Annulla");
    dialog.show();
    // The dialog is widened on show so the window manager can display the whole caption.
    EXPECT_GE(dialog.width(), internal::widthForCaption(dialog.windowTitle()));
    dialog.close();

    // The generic input dialog gets the same width rule and the same Italian button texts.
    auto input = internal::makeInputDialog("RICERCA PER DATO GENERICO", "Inserisci il dato generico:", "");
    input->show();
    EXPECT_GE(input->width(), internal::widthForCaption("RICERCA PER DATO GENERICO"));
    EXPECT_EQ(input->okButtonText(), "OK");
    EXPECT_EQ(input->cancelButtonText(), "Annulla");
    input->close();

    struct Case {
        BoxKind kind;
        Buttons buttons;
        QString caption;
        QStringList texts;
    };
    // Each kind of box has its own Italian caption and button texts. Yes and No keep their
    // accelerators ("&Sì", "&No"). Both lists are sorted before comparing, so button order is not
    // checked.
    const Case cases[] = {
        {BoxKind::Error, Buttons::Ok, "Errore", {"OK"}},
        {BoxKind::Warning, Buttons::OkCancel, "Attenzione", {"OK", "Annulla"}},
        {BoxKind::Confirmation, Buttons::YesNo, "Conferma", {"&Sì", "&No"}},
        {BoxKind::Information, Buttons::YesNoCancel, "Informazione", {"&Sì", "&No", "Annulla"}},
    };
    for (const Case &c : cases) {
        auto box = internal::makeMessageBox("Ok?", c.kind, c.buttons, nullptr, false);
        EXPECT_EQ(box->windowTitle(), c.caption);
        QStringList texts;
        for (QAbstractButton *b : box->buttons()) texts << b->text();
        texts.sort();
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(texts, expected) << c.caption.toStdString();
        // Each box is shown and closed directly rather than executed, so no script is needed to
        // end it.
        box->show();
        EXPECT_GE(box->width(), internal::widthForCaption(c.caption)) << c.caption.toStdString();
        box->close();
    }
}

} // namespace
