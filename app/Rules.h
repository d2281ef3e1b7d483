// The rules of the game, as the player reads them from the menu.
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace rules {

/// The ten lines of the rules joined by CR LF, with one more after the last.
QString RulesText();

/// The rules in a plain-text message box with an information sign and OK, centred on `owner`
/// and window-modal to it; returns at once, and the box is deleted when it closes.
QMessageBox* ShowRules(QWidget* owner);

}  // namespace rules
