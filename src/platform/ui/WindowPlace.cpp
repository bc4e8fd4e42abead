/*
 * Fits a window to the free area of the screen it is on, with availableArea as the shared lookup.
 * centreOnScreen shrinks and then centres the window, while keepOnScreen only shrinks and moves it
 * when needed. Both leave the window untouched when no screen area is known.
 */
#include "platform/ui/WindowPlace.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace bpx::ui {

QRect availableArea(const QWidget *window) {
    // The screen is picked at the window's centre; without a screen there, or without a window,
    // the primary one is used.
    QScreen *screen = window ? QGuiApplication::screenAt(window->geometry().center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void centreOnScreen(QWidget *window) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) return;
    window->resize(std::min(window->width(), area.width()), std::min(window->height(), area.height()));
    // For example, an area 1920 wide from left 0 and a window 800 wide gives x = 560.
    window->move(area.left() + (area.width() - window->width()) / 2, area.top() + (area.height() - window->height()) / 2);
}

void keepOnScreen(QWidget *window) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) return;
    const int width = std::min(window->width(), area.width());
    const int height = std::min(window->height(), area.height());
    if (width != window->width() || height != window->height()) window->resize(width, height);
    // QRect's right() is left + width - 1, hence the +1. For example, an area from 0 to 1919 and a
    // window 800 wide allows x from 0 to 1120.
    const int x = std::clamp(window->x(), area.left(), area.right() + 1 - width);
    const int y = std::clamp(window->y(), area.top(), area.bottom() + 1 - height);
    if (x != window->x() || y != window->y()) window->move(x, y);
}

} // namespace bpx::ui
