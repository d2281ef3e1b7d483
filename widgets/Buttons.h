// Buttons without a default role, which Enter presses only while they have the focus.
#pragma once

class QPushButton;

namespace buttons {

/// Takes the default role from `button`, which a dialog gives its buttons by itself: Enter in a
/// text box, a list or on an option button then presses nothing. Enter on the button itself still
/// presses it, as Space does.
void EnterPressesOnlyWhenFocused(QPushButton* button);

}  // namespace buttons
