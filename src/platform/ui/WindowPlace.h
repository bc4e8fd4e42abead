// Where a window opens: centred on the screen it will show on, and never larger than that screen's free
// area nor partly off it (a place remembered on a larger screen, a fixed size made for a larger one).
#pragma once

class QRect;
class QWidget;

namespace bpx::ui {

// The free area (without panels and docks) of the screen the window is on, or of the primary screen.
QRect availableArea(const QWidget *window);
void centreOnScreen(QWidget *window);
// Shrinks the window to the free area when larger and moves it inside; a window inside is left alone.
void keepOnScreen(QWidget *window);

} // namespace bpx::ui
