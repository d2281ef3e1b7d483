// How hard a layout is, by a measure no search order can sway: the chance that a game of jumps
// chosen at random wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "board/Board.h"

namespace RandomPlay {

/// What random play from one layout comes to.
struct Odds {
    /// The chance that a game whose every jump is drawn uniformly from the legal ones ends with
    /// a single marble in the centre, the game's default win.
    double WinChance = 0;
    /// The positions reachable from the layout, a turned or mirrored one counted once: the work
    /// the figure took.
    std::size_t Positions = 0;
};

/// A position as a mask of the 49 cells of the 7 x 7 square, bit row * 7 + column set for a
/// marble; cells off the cross are never set.
uint64_t MaskOf(const board::Grid& cells);

/// The odds of one position, computed over every position reachable from it, each once. Nothing
/// when more than `positionLimit` positions are reachable, so that a caller with little time can
/// leave the largest layouts out.
std::optional<Odds> OddsOf(uint64_t marbles,
                           std::size_t positionLimit = std::numeric_limits<std::size_t>::max());

/// The position's one name for itself and its seven turned and mirrored images.
uint64_t Canonical(uint64_t marbles);

}  // namespace RandomPlay
