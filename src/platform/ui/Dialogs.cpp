// Message boxes, input boxes and file choosers: answered by the automation script when one runs, by a
// real Qt dialog with Italian buttons on a display, and never left waiting on a headless platform,
// where an unanswered box ends the run like an unanswered script step.
#include "platform/ui/Dialogs.h"

#include "platform/ui/Automation.h"
#include "platform/ui/UiInternal.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <vector>

namespace bpx::ui {

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

// Gives both the tag that opens the transcript line and the tag passed to the script's answerBox.
// The final return covers a value outside the four enumerators.
const char *tagOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::Error: return "error";
    case BoxKind::Warning: return "warning";
    case BoxKind::Information: return "info";
    case BoxKind::Confirmation: return "confirm";
    }
    return "info";
}

// Lists the English role words a box offers, comma-separated. They are the same words as
// Choice::word and the role names set on the buttons, so the script's allowed list and a real box
// agree.
std::string allowedOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return "OK";
    case Buttons::OkCancel: return "OK,Cancel";
    case Buttons::YesNo: return "Yes,No";
    case Buttons::YesNoCancel: return "Yes,No,Cancel";
    }
    return "OK";
}

// The answer that changes nothing, for a box nobody can answer.
std::string harmlessAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return "OK";
    case Buttons::YesNo: return "No";
    default: return "Cancel";
    }
}

// Any word other than Yes, No or Cancel, "OK" included, maps to Answer::Ok.
Answer toAnswer(const std::string &word) {
    if (word == "Yes") return Answer::Yes;
    if (word == "No") return Answer::No;
    if (word == "Cancel") return Answer::Cancel;
    return Answer::Ok;
}

// Prepares the ground for a box: the application, the script named by BPX_UI_SCRIPT.
void prepare() {
    ensureApplication();
    Automation::startFromEnvironment();
}

// Ties a Qt standard button to its Italian label ("&" marks the mnemonic) and to the English word
// that is returned, transcribed and matched by scripts.
struct Choice {
    QMessageBox::StandardButton button;
    const char *label;
    const char *word;
};

// The order matters: makeMessageBox makes the first choice the default button and the last the
// escape button. So Escape on YesNo answers "No", and on OkCancel answers "Cancel".
std::vector<Choice> choicesOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return {{QMessageBox::Ok, "OK", "OK"}};
    case Buttons::OkCancel: return {{QMessageBox::Ok, "OK", "OK"}, {QMessageBox::Cancel, "Annulla", "Cancel"}};
    case Buttons::YesNo: return {{QMessageBox::Yes, "&Sì", "Yes"}, {QMessageBox::No, "&No", "No"}};
    case Buttons::YesNoCancel:
        return {{QMessageBox::Yes, "&Sì", "Yes"}, {QMessageBox::No, "&No", "No"},
                {QMessageBox::Cancel, "Annulla", "Cancel"}};
    }
    return {{QMessageBox::Ok, "OK", "OK"}};
}

// After exec() the clicked button is compared with each added button. If none matches, the
// harmless answer is returned instead of an empty word.
std::string realMessageBox(const std::string &text, BoxKind kind, Buttons buttons, QWidget *parent,
                           bool plain) {
    std::unique_ptr<QMessageBox> box = internal::makeMessageBox(text, kind, buttons, parent, plain);
    box->exec();
    for (const Choice &c : choicesOf(buttons)) {
        if (box->clickedButton() == box->button(c.button)) return c.word;
    }
    return harmlessAnswer(buttons);
}

// Tries three sources in order: the running script, then failure on a headless platform, then a
// real dialog. An OK-only box writes no answer, e.g. "[warning] Disco pieno"; others append it,
// e.g. "[confirm] Salvare? -> Yes".
std::string showBox(const std::string &tag, const std::string &text, BoxKind kind, Buttons buttons,
                    QWidget *parent, bool plain) {
    prepare();
    std::string answer;
    if (Automation *automation = Automation::instance()) {
        answer = automation->answerBox(tag, text, allowedOf(buttons));
    } else if (internal::headless()) {
        Automation::fail(internal::noScreenForBox(text));
        answer = harmlessAnswer(buttons);
    } else {
        answer = realMessageBox(text, kind, buttons, parent, plain);
    }
    transcript("[" + tag + "] " + text + (buttons == Buttons::Ok ? std::string() : " -> " + answer));
    return answer;
}

// Delphi-style filters ("Testo (*.txt)|*.txt|Tutti|*.*") become Qt filters; Qt ones pass unchanged.
QString qtFilter(const std::string &filter) {
    QString f = qs(filter);
    if (!f.contains(u'|')) return f;
    QStringList parts = f.split(u'|');
    QStringList out;
    // Walks the parts two at a time as name|patterns, so an odd trailing part is dropped. For
    // example, "Testo (*.txt)|*.txt|Tutti|*.*" becomes "Testo (*.txt);;Tutti (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        QString name = parts[i];
        // A name that already holds "(" is kept as it stands. Otherwise its patterns are appended
        // with ";" turned to spaces, so "Log|*.log;*.txt" becomes "Log (*.log *.txt)".
        out << (name.contains(u'(') ? name : name + QStringLiteral(" (") + patterns + u')');
    }
    return out.join(QStringLiteral(";;"));
}

enum class Chooser { Open, Save, Folder };

// On a headless platform path stays empty, so the transcript reads "Cancel" and nullopt is
// returned if the failure handler comes back.
std::optional<std::string> choosePath(Chooser kind, const std::string &caption, const std::string &filter,
                                      const std::string &dir) {
    prepare();
    std::optional<std::string> path;
    if (Automation *automation = Automation::instance()) {
        path = automation->answerFile(caption);
    } else if (internal::headless()) {
        Automation::fail(internal::noScreenForBox(caption));
    } else {
        QFileDialog dialog(QApplication::activeWindow(), qs(caption), qs(dir), qtFilter(filter));
        // Carries kNoTranscript like the other boxes built here, since this function writes its
        // own "[file]" line below.
        dialog.setProperty(internal::kNoTranscript, true);
        // Qt's own chooser, whose texts can be given in Italian (a desktop's chooser speaks its own).
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        switch (kind) {
        case Chooser::Open:
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Apri"));
            break;
        case Chooser::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Salva"));
            break;
        case Chooser::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Scegli"));
            break;
        }
        dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Cerca in:"));
        dialog.setLabelText(QFileDialog::FileName, kind == Chooser::Folder ? QStringLiteral("Cartella:")
                                                                           : QStringLiteral("Nome file:"));
        dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo file:"));
        dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annulla"));
        // Only the first selected path is returned. An accepted dialog with nothing selected
        // counts as cancelled.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst().toStdString();
    }
    transcript("[file] " + caption + " -> " + (path ? *path : std::string("Cancel")));
    return path;
}

} // namespace

// A null button is ignored. The role is stored as a QString under kRoleName, apart from the
// visible Italian text.
void setRoleName(QAbstractButton *button, const char *role) {
    if (button) button->setProperty(internal::kRoleName, QString::fromLatin1(role));
}

// Measures the caption in the bold title-bar font, then adds a fixed 160 px for the icon, buttons
// and margins. For example, a caption 100 px wide gives 260.
int internal::widthForCaption(const QString &caption) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);   // most window managers draw the caption in bold
    // Icon on the left, minimise / maximise / close on the right, and the margins around them.
    constexpr int kTitleBarExtras = 160;
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarExtras;
}

// A plain box keeps the application's display name as its caption and shows no icon. Otherwise the
// kind chooses both the icon and an Italian caption.
std::unique_ptr<QMessageBox> internal::makeMessageBox(const std::string &text, BoxKind kind, Buttons buttons,
                                                      QWidget *parent, bool plain) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption = QApplication::applicationDisplayName();
    if (!plain) {
        switch (kind) {
        case BoxKind::Error: icon = QMessageBox::Critical; caption = QStringLiteral("Errore"); break;
        case BoxKind::Warning: icon = QMessageBox::Warning; caption = QStringLiteral("Attenzione"); break;
        case BoxKind::Information: icon = QMessageBox::Information; caption = QStringLiteral("Informazione"); break;
        case BoxKind::Confirmation: icon = QMessageBox::Question; caption = QStringLiteral("Conferma"); break;
        }
    }
    // With no parent given, the active window becomes the parent.
    auto box = std::make_unique<QMessageBox>(icon, caption, qs(text), QMessageBox::NoButton,
                                             parent ? parent : QApplication::activeWindow());
    box->setProperty(kNoTranscript, true);
    const std::vector<Choice> choices = choicesOf(buttons);
    for (const Choice &c : choices) {
        QPushButton *b = box->addButton(c.button);
        b->setText(QString::fromUtf8(c.label));
        setRoleName(b, c.word);
    }
    // The first choice is the default button and the last one answers Escape, as laid out in
    // choicesOf.
    box->setDefaultButton(choices.front().button);
    box->setEscapeButton(choices.back().button);
    // The box sizes itself to its layout's minimum: a spanning spacer makes room for the caption.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        // The spacer goes in a new bottom row spanning every column. This raises the box's minimum
        // width to at least the caption's width.
        grid->addItem(new QSpacerItem(widthForCaption(caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

std::unique_ptr<QInputDialog> internal::makeInputDialog(const std::string &caption, const std::string &prompt,
                                                        const std::string &value) {
    // Parented to the active window, so it is modal over whatever is in front.
    auto dialog = std::make_unique<QInputDialog>(QApplication::activeWindow());
    dialog->setProperty(kNoTranscript, true);
    dialog->setWindowTitle(qs(caption));
    dialog->setLabelText(qs(prompt));
    dialog->setTextValue(qs(value));
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Annulla"));
    // The dialog's layout fixes its size from its children's: the prompt makes room for the caption.
    if (auto *label = dialog->findChild<QLabel *>()) label->setMinimumWidth(widthForCaption(dialog->windowTitle()));
    return dialog;
}

Answer messageBox(const std::string &text, BoxKind kind, Buttons buttons, QWidget *parent) {
    // The kind decides the tag through tagOf, and the word from showBox becomes an Answer through
    // toAnswer.
    return toAnswer(showBox(tagOf(kind), text, kind, buttons, parent, false));
}

void showMessage(const std::string &text) {
    // Plain box tagged "message" with only OK, so its transcript line carries no answer.
    showBox("message", text, BoxKind::Information, Buttons::Ok, nullptr, true);
}

std::optional<std::string> inputBox(const std::string &caption, const std::string &prompt,
                                    const std::string &value) {
    // Follows the same three sources as showBox. On a headless platform result stays nullopt,
    // which the transcript writes as "Cancel", just like a typed "Cancel".
    prepare();
    std::optional<std::string> result;
    if (Automation *automation = Automation::instance()) {
        result = automation->answerInput(prompt);
    } else if (internal::headless()) {
        Automation::fail(internal::noScreenForBox(prompt));
    } else {
        std::unique_ptr<QInputDialog> dialog = internal::makeInputDialog(caption, prompt, value);
        // Only an accepted dialog yields a value. An empty text is still a value, not nullopt.
        if (dialog->exec() == QDialog::Accepted) result = dialog->textValue().toStdString();
    }
    transcript("[input] " + prompt + " -> " + (result ? *result : std::string("Cancel")));
    return result;
}

std::optional<std::string> chooseOpenFile(const std::string &caption, const std::string &filter,
                                          const std::string &dir) {
    return choosePath(Chooser::Open, caption, filter, dir);
}

std::optional<std::string> chooseSaveFile(const std::string &caption, const std::string &filter,
                                          const std::string &dir) {
    return choosePath(Chooser::Save, caption, filter, dir);
}

std::optional<std::string> chooseFolder(const std::string &caption, const std::string &dir) {
    // The empty filter passes through qtFilter unchanged, since it holds no "|".
    return choosePath(Chooser::Folder, caption, {}, dir);
}

} // namespace bpx::ui
