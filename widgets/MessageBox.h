// The program's message boxes: plain text and OK, centred on their owner like every dialog.
#pragma once

#include <QMessageBox>

class QWidget;

namespace message {

/// A message box with `text` as plain text (names and paths come from files and the system,
/// never markup) and an OK button, the program's own caption where the window system draws none,
/// centred on its owner's real geometry as it shows (on the screen without an owner), and
/// deleted when it closes. Its picture and its button's look are the application style's.
QMessageBox* Box(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* owner);

}  // namespace message
