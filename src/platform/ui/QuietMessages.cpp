// The handler before ours is kept in this module (one per module that carries this code). It is set and
// taken away on the thread of the calls, where the runner lives; a thread that logs only reads it.
#include "platform/ui/QuietMessages.h"

#include <QString>
#include <QtGlobal>

namespace bpx::ui::internal {

namespace {

QtMessageHandler g_previousMessageHandler = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    if (g_previousMessageHandler) g_previousMessageHandler(type, context, message);
}

} // namespace

void installQuietMessages() { g_previousMessageHandler = qInstallMessageHandler(quietMessages); }

void removeQuietMessages() {
    const QtMessageHandler current = qInstallMessageHandler(g_previousMessageHandler);
    if (current != quietMessages) qInstallMessageHandler(current);
    else g_previousMessageHandler = nullptr;
}

} // namespace bpx::ui::internal
