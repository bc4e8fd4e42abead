// The platform a QApplication made in this process starts on. Qt ends the whole process when the
// platform it picks cannot start (an X display named in DISPLAY that is not there aborts it), and the
// library must never end its host: before an application is made, the display is opened once here, and
// a process whose display does not answer runs on the offscreen platform instead, where calls that show
// nothing work and a window fails its call with a text saying why.
#pragma once
#include <string>

class QCoreApplication;

namespace bpx::ui {

struct PlatformChoice {
    bool offscreen = false;   // QT_QPA_PLATFORM was set to offscreen here
    std::string reason;       // why, when a display was named but could not be opened (Italian)
};

// Call before a QApplication is made. Leaves alone a platform the environment chose other than xcb.
PlatformChoice choosePlatform();

// Marks the application with the reason of the last choosePlatform() of this module (if any), so that
// every module of the process (the host and the library each carry this code) can tell the user.
void markPlatform(QCoreApplication *app);

// " (il display X \":99\" non risponde)" when the process has no screen because its display did not
// answer; empty otherwise. Meant to follow "Nessuno schermo disponibile".
std::string noScreenReason();

} // namespace bpx::ui
