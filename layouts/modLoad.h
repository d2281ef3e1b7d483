// The layouts files and the program-wide table of layouts read from them.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "board/Board.h"

namespace modLoad {

/// One starting arrangement, as read from the file.
struct MapRec {
    QString Name;
    board::Grid Cells{};  ///< Cells[x][y], 0-based; the file's Cells(x + 1, y + 1)
};

/// A layout that could not be read and was left out, with where and why.
struct Skipped {
    QString Name;
    int FileLine = 0;  ///< 1-based line of its header in the file itself
    QString Reason;    ///< in Russian, for the player
};

/// At most this many skipped layouts are listed per file; any further ones are still left out.
inline constexpr std::size_t kMaxRejected = 1000;

/// A layouts file larger than this is not read: far above any real collection (10 000 layouts
/// take about 1 MiB), and it bounds the memory a start can cost.
inline constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

struct ParseResult {
    std::vector<MapRec> Maps;
    std::vector<Skipped> Rejected;
};

/// The pure parser: bytes of a layouts file to layouts, in file order.
ParseResult ParseMaps(QByteArrayView bytes);

/// The program-wide table. `CurMap` is 1-based.
struct Table {
    std::vector<MapRec> Maps;
    int CurMap = 1;
    int32_t MapCount() const { return static_cast<int32_t>(Maps.size()); }
};
Table& State();

/// The current layout; only valid while MapCount() > 0.
const MapRec& Current();

enum class LoadStatus { Loaded, Missing, Unreadable, NotAFile, TooLarge, NoLayouts };

/// What reading one layouts file gave.
struct FileLoad {
    LoadStatus Status = LoadStatus::Loaded;
    QString Path;                   ///< the full path looked for
    qint64 Size = 0;                ///< its size in bytes, once known
    int Error = 0;                  ///< the system's error number when Unreadable, if it gave one
    std::vector<Skipped> Rejected;  ///< layouts left out; empty when all were read
};

/// The shipped file's reading, and the player's own file's when it has something to say.
struct LoadResult : FileLoad {
    /// The player's file, when it exists and could not be read, gave no layout or had some
    /// skipped; nothing when it is absent or read whole.
    std::optional<FileLoad> Player;
};

/// The layouts file beside the executable: the shipped layouts, required.
QString MapsPath();

/// The player's own layouts, `$XDG_DATA_HOME/Hoplet/Hoplet.dat`: optional, and beyond the
/// reach of an upgrade that replaces the shipped file.
QString PlayerMapsPath();

/// Reads the shipped file, then the player's file if it exists (an empty path: none), into
/// State(), replacing the whole table and making layout 1 current. The player's layouts follow
/// the shipped ones. A shipped file that gives no layout fails the whole load, whatever the
/// player's file holds; a player's file that fails only adds nothing.
LoadResult LoadMaps(const QString& path = MapsPath(), const QString& playerPath = PlayerMapsPath());

/// The Russian text of a file's failure with its reason (empty for Loaded), and of the warning
/// about the skipped layouts of both files (empty when there is nothing to warn of).
QString FailureMessage(const FileLoad& result);
QString WarningMessage(const LoadResult& result);

/// The shipped file's failure as the start tells it: the failure, then what to do, which
/// depends on where the game runs from: a build folder (beside CMake's cache) is built again, an
/// installed game installed again.
QString ShippedFailureMessage(const LoadResult& result);

/// The same in lines for the terminal, one for each skipped layout and each failed file, each
/// starting with its file's path ("PATH:LINE: ..." for a layout).
QStringList ReportLines(const LoadResult& result);

}  // namespace modLoad
