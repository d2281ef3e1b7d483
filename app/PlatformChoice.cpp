// The platform the game asks Qt for before the application object exists.
#include "app/PlatformChoice.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cstring>

namespace {

/// Whether the player named a platform: QT_QPA_PLATFORM, or Qt's -platform option.
bool PlatformNamed(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

}  // namespace

void PreferX11OnGnome(int argc, char** argv) {
    if (PlatformNamed(argc, argv) || qEnvironmentVariableIsEmpty("DISPLAY")) return;
    // A colon-separated list of desktop names, matched without regard to case.
    const QList<QByteArray> desktops = qgetenv("XDG_CURRENT_DESKTOP").toLower().split(':');
    if (desktops.contains("gnome")) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}
