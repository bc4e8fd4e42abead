// Qt's own texts (the buttons of its file and print dialogs, the right-click menu of input fields) in
// Italian, from the translations Qt ships (Debian's qt6-translations-l10n). The Italian file is loaded
// by name, whatever the machine's language: the product speaks Italian everywhere.
#pragma once

class QObject;

namespace bpx::ui {

// Whether Qt's own texts are already translated in the running application (its maker loaded a
// translation of them, in any language).
bool qtTextsTranslated();

// Installs Qt's Italian translations in the application, unless its texts are already translated.
// The translator is a child of owner and leaves the application with it. Returns whether one was
// installed (false as well when the translations are not there: the texts stay in English).
bool installItalianQtTexts(QObject *owner);

} // namespace bpx::ui
