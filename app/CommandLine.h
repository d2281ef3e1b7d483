// What the command line asks before any window: the usage, the version, or a start.
#pragma once

#include <QString>
#include <QStringList>

namespace commandLine {

/// What to do with the arguments: start the game, or print and end with the status.
struct Answer {
    bool Start = true;
    int Status = 0;
    QString Out;  ///< for standard output
    QString Err;  ///< for standard error
};

/// Reads the program's arguments, its own name first. Qt's own options (-platform, -display,
/// -style and the rest) are let through for the application object, which takes them out itself;
/// anything else is refused by name. Needs no application object, so it answers without a
/// display.
Answer Read(const QStringList& arguments);

}  // namespace commandLine
