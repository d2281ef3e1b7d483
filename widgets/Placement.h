// Where a window first appears: centred on the screen, or on the window that owns it.
#pragma once

class QWidget;

namespace placement {

/// Centres a top-level window on the available area of its screen.
void CentreOnScreen(QWidget* window);

/// Centres a top-level window on its owner's real geometry. Qt's own placement guesses a frame
/// around a frameless owner and lands off centre; without an owner the screen is used.
void CentreOnOwner(QWidget* window, const QWidget* owner);

}  // namespace placement
