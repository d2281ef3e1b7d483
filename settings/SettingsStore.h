// The per-user settings store: a small seam, and the real store kept in one text file that is
// read afresh before every write and replaced whole, verified, by each write.
#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace settings {

/// The keys of one section that are present and read as plain strings, with their values.
using StoredValues = QMap<QString, QString>;

class SettingsStore {
public:
    /// Given what is stored now, the values to set, or nothing to leave the store as it is.
    using Change = std::function<std::optional<StoredValues>(const StoredValues& stored)>;

    virtual ~SettingsStore() = default;
    /// What is stored now, read afresh: another copy of the game or another program may have
    /// written since the last look.
    virtual StoredValues Read() = 0;
    /// Reads afresh with other writers held off, asks `change`, and sets what it answers in one
    /// replacement of the store (other keys kept). True when nothing was to be set or the new
    /// values are verified stored; on false the store is as it was. Never throws or hangs.
    virtual bool Update(const Change& change) = 0;
};

/// How the file store puts bytes into a file; ::write when empty. A test passes one that stops
/// short, the way a full disk does.
using WriteCall = std::function<ssize_t(int fd, const char* data, size_t size)>;

/// The store kept in the INI file at `path`, section `section`, in the format QSettings reads
/// and writes; other sections, keys and comments of the file are kept as they stand.
std::shared_ptr<SettingsStore> MakeFileStore(const QString& path, const QString& section,
                                             WriteCall write = {});

/// The INI text itself, without the file: what the store reads and what it writes.
namespace ini {

/// A settings file past this size is not one the game wrote: it counts as damaged, unread.
inline constexpr qsizetype kLargestFile = 8 * 1024 * 1024;

struct Reading {
    StoredValues values;  ///< of the section asked for; a later line of a key wins
    /// Not a text QSettings reads without a format error, or not UTF-8, or holding NUL bytes.
    bool damaged = false;
};

Reading ReadSection(QByteArrayView text, const QString& section);

/// `text` with `values` set in `section`, each as one line where the key stood (or at the end of
/// the section), all else kept byte for byte. A damaged text gives way to the section alone,
/// with only its readable lines, so its junk is not carried forward.
QByteArray WithValues(QByteArrayView text, const QString& section, const StoredValues& values);

/// A value the way QSettings writes a plain string.
QByteArray EscapedValue(const QString& value);

}  // namespace ini

}  // namespace settings
