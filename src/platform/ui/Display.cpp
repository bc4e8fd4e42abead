// The display is tried with libxcb, loaded only for the look and unloaded again: the same library Qt's
// xcb platform would open the display with, so the answer is the one Qt would get.
#include "platform/ui/Display.h"

#include <QCoreApplication>
#include <QVariant>

#include <cstdlib>
#include <dlfcn.h>

namespace bpx::ui {

namespace {

constexpr const char *kNoDisplay = "bpxNoDisplay";   // on the application: why there is no screen

std::string &lastReason() {
    static std::string reason;
    return reason;
}

// True when the X display named by DISPLAY can be opened.
bool displayOpens() {
    void *xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return false;   // without libxcb Qt's xcb platform cannot start either
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool opens = false;
    if (connect && hasError && disconnect) {
        int screen = 0;
        if (void *connection = connect(nullptr, &screen)) {
            opens = hasError(connection) == 0;
            disconnect(connection);   // an error connection is freed the same way
        }
    }
    ::dlclose(xcb);
    return opens;
}

bool set(const char *name) {
    const char *value = std::getenv(name);
    return value && *value;
}

} // namespace

PlatformChoice choosePlatform() {
    PlatformChoice choice;
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const bool xcbAsked = platform && std::string(platform) == "xcb";
    if (platform && *platform && !xcbAsked) return choice;   // offscreen, wayland, ...: the host's choice
    if (!xcbAsked && set("WAYLAND_DISPLAY")) return choice;
    if (!set("DISPLAY")) {
        if (xcbAsked) choice.reason = "DISPLAY non è impostato";
    } else if (!displayOpens()) {
        choice.reason = std::string("il display X \"") + std::getenv("DISPLAY") + "\" non risponde";
    } else {
        return choice;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    choice.offscreen = true;
    lastReason() = choice.reason;
    return choice;
}

void markPlatform(QCoreApplication *app) {
    if (app && !lastReason().empty() && !app->property(kNoDisplay).isValid())
        app->setProperty(kNoDisplay, QString::fromStdString(lastReason()));
}

std::string noScreenReason() {
    const QCoreApplication *app = QCoreApplication::instance();
    const QVariant reason = app ? app->property(kNoDisplay) : QVariant();
    if (!reason.isValid() || reason.toString().isEmpty()) return {};
    return " (" + reason.toString().toStdString() + ")";
}

} // namespace bpx::ui
