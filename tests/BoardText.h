// Boards in tests are drawn as seven short lines, the way the layouts file draws them.
#pragma once

#include <QString>
#include <QStringList>

#include "board/Board.h"

namespace testing {

/// Seven lines of "1" (marble) and anything else (no marble); Grid[x][y].
inline board::Grid GridOf(const QStringList& lines) {
    board::Grid grid{};
    for (int y = 0; y < board::kSide && y < lines.size(); ++y)
        for (int x = 0; x < board::kSide && x < lines[y].size(); ++x)
            grid[x][y] = lines[y][x] == QLatin1Char('1');
    return grid;
}

/// The marbles drawn the same way: "-" off the cross, "1" a marble, "0" an empty hole; of the
/// core's position or of what the window shows.
template <typename Marbles>
QStringList TextOf(const Marbles& b) {
    QStringList lines;
    for (int r = 0; r < board::kSide; ++r) {
        QString line;
        for (int c = 0; c < board::kSide; ++c) {
            const int i = board::CellIndex(r, c);
            line += !board::IsPlayable(i) ? QLatin1Char('-')
                    : b.Marble(i)         ? QLatin1Char('1')
                                          : QLatin1Char('0');
        }
        lines << line;
    }
    return lines;
}

inline int16_t Cell(int row, int column) {
    return static_cast<int16_t>(board::CellIndex(row, column));
}

/// Two marbles left of the centre: one jump wins.
inline const QStringList kTwoToCentre{"--000--", "--000--", "0000000", "0110000",
                                      "0000000", "--000--", "--000--"};

inline const QStringList kFullCross{"--111--", "--111--", "1111111", "1110111",
                                    "1111111", "--111--", "--111--"};

}  // namespace testing
