// Keys that every window of the library answers alike.
#pragma once
#include <functional>

class QWidget;

namespace bpx::ui {

// Escape closes a modeless window, as it closes a dialog; while busy() says work is running (an
// analysis, a publication) it does nothing, so a stray key neither stops the work nor loses its result.
void closeOnEscape(QWidget *window, std::function<bool()> busy = {});

} // namespace bpx::ui
