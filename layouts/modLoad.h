// The layouts file and the program-wide table of layouts read from it.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/Board.h"

namespace modLoad {

/// One starting arrangement, as read from the file.
struct MapRec {
    QString Name;
    board::Grid Cells{};    ///< Cells[x][y], 0-based; the file's Cells(x + 1, y + 1)
    int32_t FirstLine = 0;  ///< the header's number among the kept lines
};

/// A layout that could not be read and was left out, with where and why.
struct Skipped {
    QString Name;
    int FileLine = 0;  ///< 1-based line of its header in the file itself
    QString Reason;    ///< in Russian, for the player
};

/// At most this many skipped layouts are listed; any further ones are still left out.
inline constexpr std::size_t kMaxRejected = 1000;

struct ParseResult {
    std::vector<MapRec> Maps;
    std::vector<Skipped> Rejected;
};

/// The pure parser: bytes of a layouts file to layouts, in file order.
ParseResult ParseMaps(QByteArrayView bytes);

/// The program-wide table. `CurMap` is 1-based.
struct Table {
    std::vector<MapRec> Maps;
    int32_t MapCount = 0;
    int CurMap = 1;
};
Table& State();

/// The current layout; only valid while MapCount > 0.
const MapRec& Current();

enum class LoadStatus { Loaded, Missing, Unreadable, NoLayouts };

struct LoadResult {
    LoadStatus Status = LoadStatus::Loaded;
    QString Path;                   ///< the full path looked for
    std::vector<Skipped> Rejected;  ///< layouts left out; empty when all were read
};

/// The layouts file beside the executable.
QString MapsPath();

/// Reads the file into State(), replacing the whole table (empty on any failure) and making
/// layout 1 current. The program calls it once, before its main window exists.
LoadResult LoadMaps(const QString& path = MapsPath());

/// The Russian text of a failure (empty for Loaded) and of the warning about skipped layouts.
QString FailureMessage(const LoadResult& result);
QString WarningMessage(const std::vector<Skipped>& rejected);

}  // namespace modLoad
