// Escape is caught as a dialog catches it: as a key that no control of the window took for itself
// (a combo box's open list, an editor that undoes with it), never as a shortcut that would take it
// from them.
#include "platform/ui/Keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace bpx::ui {

namespace {

class EscapeCloses : public QObject {
public:
    EscapeCloses(QWidget *window, std::function<bool()> busy) : QObject(window), m_window(window), m_busy(std::move(busy)) {
        setObjectName(QStringLiteral("bpxEscapeCloses"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_window || event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier)) return false;
        if (!m_busy || !m_busy()) m_window->close();
        return true;
    }

private:
    QWidget *m_window;
    std::function<bool()> m_busy;
};

} // namespace

void closeOnEscape(QWidget *window, std::function<bool()> busy) { new EscapeCloses(window, std::move(busy)); }

} // namespace bpx::ui
