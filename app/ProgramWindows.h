// The program's own count of its open top-level windows: the run ends when the last closes.
#pragma once

class QWidget;

namespace programWindows {

/// Counts a top-level window until it is destroyed; it must have Qt::WA_DeleteOnClose. When the
/// last counted window is gone the application quits. Windows without a parent and without a
/// task-bar entry (the chooser, the name window) outlive the main window, and Qt's own
/// last-window rule does not see them, so the program counts for itself.
void Track(QWidget* window);

/// Windows counted and not yet destroyed.
int OpenCount();

}  // namespace programWindows
