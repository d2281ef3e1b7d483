// Where a window first appears: centred on the screen, or on the window that owns it, or beside
// another; owned by the main window for the window system; in front, with the keyboard focus.
#include "widgets/Placement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace placement {

namespace {

/// Between a window placed beside another and that other.
constexpr int kGap = 16;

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

void PlaceBeside(QWidget* window, const QWidget* other) {
    const QScreen* screen = other->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect b = other->frameGeometry();
    const QSize size = window->frameGeometry().size();
    const QPoint middle(b.center().x() - size.width() / 2, b.center().y() - size.height() / 2);
    const QPoint places[] = {{b.right() + kGap, middle.y()},
                             {b.left() - kGap - size.width(), middle.y()},
                             {middle.x(), b.bottom() + kGap},
                             {middle.x(), b.top() - kGap - size.height()}};
    QRect best;
    qint64 leastCovered = -1;
    for (const QPoint& at : places) {
        QRect r(at, size);
        // Kept on the screen, which may push it back over the other window.
        r.moveLeft(
            std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - size.width())));
        r.moveTop(
            std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - size.height())));
        const QRect covered = r.intersected(b);
        const qint64 amount = covered.isEmpty() ? 0 : qint64{covered.width()} * covered.height();
        if (leastCovered < 0 || amount < leastCovered) {
            best = r;
            leastCovered = amount;
        }
        if (amount == 0) break;
    }
    window->move(best.topLeft() + (window->pos() - window->frameGeometry().topLeft()));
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
