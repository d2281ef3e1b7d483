// Where a window first appears: centred on the screen, or on the window that owns it.
#include "widgets/Placement.h"

#include <QScreen>
#include <QWidget>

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

}  // namespace placement
