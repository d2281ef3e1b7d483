// Where a window first appears: centred on the screen, or on the window that owns it; owned by
// the main window for the window system; in front, with the keyboard focus.
#include "widgets/Placement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace placement {

namespace {

/// Puts a top-level window's client area centred on `centre`. The client, not the frame: a frame
/// is unknown before the first show and is only guessed then, and the client is what lines up
/// with the owner's own client area (all there is of a frameless owner).
void CentreAt(QWidget* window, QPoint centre) {
    const QSize size = window->size();
    window->setGeometry(QRect(centre - QRect(QPoint(), size).center(), size));
}

}  // namespace

void CentreOnScreen(QWidget* window) {
    if (const QScreen* screen = window->screen())
        CentreAt(window, screen->availableGeometry().center());
}

void CentreOnOwner(QWidget* window, const QWidget* owner) {
    if (!owner || !owner->isVisible()) {
        CentreOnScreen(window);
        return;
    }
    CentreAt(window, owner->geometry().center());
}

void ShowOwned(QWidget* window, const QWidget* owner) {
    QWindow* ownerWindow = owner && owner->isVisible() ? owner->windowHandle() : nullptr;
    if (ownerWindow && !window->isVisible()) {
        window->winId();  // the native window, so that the tie is there when it maps
        window->windowHandle()->setTransientParent(ownerWindow);
    }
    ShowInFront(window);
    // The window system read the tie as the window mapped. Kept in Qt, it would also take the
    // window down with its owner and block it with the owner's modal dialogs.
    if (window->windowHandle()) window->windowHandle()->setTransientParent(nullptr);
}

void ShowInFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace placement
