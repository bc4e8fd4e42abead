// The one way the library talks to the user outside its own windows: message boxes, confirmations,
// input boxes, file and folder choosers. Every box is written to the transcript on standard error
// ("[warning] text", "[confirm] text -> Yes", "[input] prompt -> value"); under automation the answer
// comes from the script, otherwise from a real Qt dialog. On a headless platform without a script a box
// is a failure (Automation::fail, "Nessuno schermo disponibile per rispondere al messaggio ..."), never
// a wait; if the failure handler returns, the box gives the answer that changes nothing (Cancel, No,
// or OK for a plain box).
#pragma once
#include <optional>
#include <string>

class QAbstractButton;
class QWidget;

namespace bpx::ui {

enum class BoxKind { Error, Warning, Information, Confirmation };
enum class Answer { Ok, Cancel, Yes, No };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

// Shows a box and returns the button pressed. Kind decides the icon and the transcript tag
// ("[error]", "[warning]", "[info]", "[confirm]").
Answer messageBox(const std::string &text, BoxKind kind, Buttons buttons = Buttons::Ok,
                  QWidget *parent = nullptr);

inline void showError(const std::string &text) { messageBox(text, BoxKind::Error); }
inline void showWarning(const std::string &text) { messageBox(text, BoxKind::Warning); }
inline void showInformation(const std::string &text) { messageBox(text, BoxKind::Information); }
inline bool confirmYesNo(const std::string &text, BoxKind kind = BoxKind::Confirmation) {
    return messageBox(text, kind, Buttons::YesNo) == Answer::Yes;
}
// A plain "ShowMessage" box (no icon), tagged "[message]".
void showMessage(const std::string &text);

// Input box with caption, prompt and proposed value; nullopt when cancelled.
std::optional<std::string> inputBox(const std::string &caption, const std::string &prompt,
                                    const std::string &value = {});

// File and folder choosers; nullopt when cancelled.
std::optional<std::string> chooseOpenFile(const std::string &caption, const std::string &filter = {},
                                          const std::string &dir = {});
std::optional<std::string> chooseSaveFile(const std::string &caption, const std::string &filter = {},
                                          const std::string &dir = {});
std::optional<std::string> chooseFolder(const std::string &caption, const std::string &dir = {});

// Buttons read in Italian ("Annulla", "Sì"); the English name of their role ("OK", "Cancel", "Yes",
// "No") is kept on them so that a script's "click Cancel" finds them whatever their caption.
void setRoleName(QAbstractButton *button, const char *role);

} // namespace bpx::ui
