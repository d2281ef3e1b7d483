// Where a window first appears: centred on the screen, or on the window that owns it, or beside
// another; owned by the main window for the window system; in front, with the keyboard focus.
#pragma once

class QWidget;

namespace placement {

/// Centres a top-level window on the available area of its screen.
void CentreOnScreen(QWidget* window);

/// Centres a top-level window on its owner's real geometry. Qt's own placement guesses a frame
/// around a frameless owner and lands off centre; without an owner the screen is used.
void CentreOnOwner(QWidget* window, const QWidget* owner);

/// Puts a top-level window beside `other` on the screen, on the first side with room for it
/// (right, left, below, above), or where it covers least of `other`: for a window that must not
/// hide what the player is using.
void PlaceBeside(QWidget* window, const QWidget* other);

/// Shows a parentless window in front with the keyboard focus, belonging to `owner` in the
/// window system only: the compositor places it relative to the owner and keeps it above, and it
/// has no task-bar entry of its own. Neither lifetime nor modality is tied: the owner may close
/// first, and a dialog that blocks the owner leaves this window usable.
void ShowOwned(QWidget* window, const QWidget* owner);

/// Shows a window in front with the keyboard focus: a tool window opened from a menu does not
/// take it by itself. (A Wayland compositor focuses a new window itself and ignores the request.)
void ShowInFront(QWidget* window);

}  // namespace placement
