// Counts the program's top-level windows and quits when none is left.
#include "app/ProgramWindows.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace programWindows {
namespace {
int g_open = 0;  // the program's one count of its windows
}

void Track(QWidget* window) {
    ++g_open;
    QObject::connect(window, &QObject::destroyed, [] {
        // Quit from the event loop, after whatever closed the window has finished.
        if (--g_open == 0) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

int OpenCount() {
    return g_open;
}

}  // namespace programWindows
