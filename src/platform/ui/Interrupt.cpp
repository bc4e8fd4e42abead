// The flag's address travels as a number in a property of the application, since the modules share no
// global of their own.
#include "platform/ui/Interrupt.h"

#include <QCoreApplication>
#include <QVariant>

namespace bpx::ui {

namespace {
constexpr const char *kInterruptFlag = "bpxInterruptFlag";
}

void publishInterruptFlag(QCoreApplication *app, const std::atomic<int> *flag) {
    if (app) app->setProperty(kInterruptFlag, QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(flag))));
}

int interruptSignal() {
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app) return 0;
    const auto address = static_cast<quintptr>(app->property(kInterruptFlag).toULongLong());
    if (address == 0) return 0;
    return reinterpret_cast<const std::atomic<int> *>(address)->load();
}

} // namespace bpx::ui
