// A host that made its application and translated Qt's texts (into any language) keeps them: the
// library adds its Italian only to an application whose Qt texts are still the built-in English ones.
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace bpx::ui {

bool qtTextsTranslated() {
    // Texts every Qt translation has, in the contexts of the standard buttons and of the file dialog.
    return QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel") ||
           QCoreApplication::translate("QFileDialog", "Look in:") != QLatin1String("Look in:");
}

bool installItalianQtTexts(QObject *owner) {
    if (!QCoreApplication::instance() || qtTextsTranslated()) return false;
    auto *translator = new QTranslator(owner);
    translator->setObjectName(QStringLiteral("bpxQtItaliano"));
    if (!translator->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace bpx::ui
