// Pieces shared by the automation runner and the dialogs, not meant for the rest of the library.
#pragma once
#include "platform/ui/Dialogs.h"
#include "platform/ui/Display.h"

#include <QString>

#include <memory>
#include <string>

class QInputDialog;
class QMessageBox;
class QWidget;

namespace bpx::ui::internal {

// Set on the real Qt boxes that Dialogs.cpp shows, so that the window transcript leaves them out:
// they already have their own "[warning] ..." line.
inline constexpr const char *kNoTranscript = "bpxNoTranscript";

// True on the offscreen and minimal platforms, where nobody could ever answer a real box.
bool headless();

// Property holding the English role name of a button (ui::setRoleName).
inline constexpr const char *kRoleName = "bpxRoleName";

// Width a top-level window needs for the window manager to show its whole caption: the caption in the
// title bar's font, plus the title bar's icon and buttons.
int widthForCaption(const QString &caption);

// The real boxes, built and sized but not shown (Dialogs.cpp shows them; tests look at them).
std::unique_ptr<QMessageBox> makeMessageBox(const std::string &text, BoxKind kind, Buttons buttons,
                                            QWidget *parent, bool plain);
std::unique_ptr<QInputDialog> makeInputDialog(const std::string &caption, const std::string &prompt,
                                              const std::string &value);

// The failure of a box that nobody could answer: headless, and no script running. It may end a call of
// the library, so it is written for the host's user, in Italian.
inline std::string noScreenForBox(const std::string &text) {
    return "Nessuno schermo disponibile" + noScreenReason() + " per rispondere al messaggio \"" + text +
           "\": senza schermo serve uno script che lo guidi (BPX_UI_SCRIPT=FILE)";
}

} // namespace bpx::ui::internal
