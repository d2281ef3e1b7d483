// The message that tells the player a write of the record did not land.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace settings {

class Record;

/// What the message needs of the program around it.
struct FailureTelling {
    QPointer<const QWidget> Board;      ///< the main window, which the message never covers
    std::function<bool()> RunIsEnding;  ///< no window shown now would be seen
};

/// Tells the player of every write of `record` that did not land. The message blocks nothing (the
/// board and the exit picture go on working), opens beside the main window rather than over it
/// where the window system lets the program place it, outlives the main window and keeps the run
/// going while it is open, or goes to the terminal when the run is ending.
void TellFailuresOf(const std::shared_ptr<Record>& record, FailureTelling telling);

}  // namespace settings
