// The per-user settings store: a small seam, and the real store, a file in QSettings' own format
// that QSettings reads and writes, under a kernel lock, with one verified rename of ours.
#pragma once

#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace settings {

/// The keys of one section that are present and read as plain strings, with their values.
using StoredValues = QMap<QString, QString>;

/// The largest settings file the store reads. QSettings holds a whole file in memory and
/// rewrites all of it at a write; below this a write stays within a frame or two, and it is
/// thousands of times any settings file the game writes.
inline constexpr int64_t kLargestFile = 1024 * 1024;

/// How a write went.
struct WriteOutcome {
    enum class Kind {
        Done,     ///< stored and verified, or nothing was to be stored
        Busy,     ///< another writer holds the file at the moment: try again later
        Failed,   ///< the file cannot take the values; the store holds what it held
        Refused,  ///< the file is too large to read: it is never read or replaced
    };
    Kind Result = Kind::Done;
    QString File;    ///< the file written, as the player knows it
    QString Reason;  ///< why it did not land, for the player, in the interface's language
    bool Done() const { return Result == Kind::Done; }
};

class SettingsStore {
public:
    /// Given what is stored now, the values to set, or nothing to leave the store as it is.
    using Change = std::function<std::optional<StoredValues>(const StoredValues& stored)>;

    virtual ~SettingsStore() = default;
    /// What is stored now, read afresh: another copy of the game or another program may have
    /// written since the last look. A file that cannot be read gives nothing.
    virtual StoredValues Read() = 0;
    /// Reads afresh with other writers held off, asks `change`, and sets what it answers in one
    /// replacement of the store (other keys kept). Never throws, never waits; on anything but
    /// Done the store is as it was.
    virtual WriteOutcome Update(const Change& change) = 0;
};

/// The store kept in the file at `path`, section `section`. A link is written through to its
/// target; writers of one folder hold each other off by a lock on the folder itself.
std::shared_ptr<SettingsStore> MakeFileStore(const QString& path, const QString& section);

/// Makes QSettings' process-wide tables now. exit() destroys them in the reverse order of their
/// making, so a handler registered after this call may still read and write settings.
void PrepareForWritesAtExit();

}  // namespace settings
