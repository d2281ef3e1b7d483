// The rules core: the position (which cells hold a marble), the move history and the rules of a
// game. It knows nothing of how the board is drawn: the main window paints this position, with
// what only the player sees on top of it, and turns input into calls here.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace board {

inline constexpr int kSide = 7;
inline constexpr int kCellCount = 49;
inline constexpr int16_t kCentre = 24;

/// A layout's grid: Grid[x][y] with x the column and y the row, both 0-based.
using Grid = std::array<std::array<bool, kSide>, kSide>;

constexpr int Row(int i) {
    return i / kSide;
}
constexpr int Col(int i) {
    return i % kSide;
}
constexpr int CellIndex(int row, int column) {
    return row * kSide + column;
}

/// The plus-shaped cross of 33 cells; index 0 is never playable and means "none".
constexpr bool IsPlayable(int i) {
    if (i < 0 || i >= kCellCount) return false;
    const int r = Row(i), c = Col(i);
    const bool midColumn = c >= 2 && c <= 4;
    return (r >= 2 || midColumn) && (r <= 4 || midColumn);
}

/// Booleans of the jump test are 16-bit, true = -1, combined bitwise.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

/// (c Xor a) And b: the middle holds a marble and exactly one end does.
constexpr int16_t GetExprVal(int16_t a, int16_t b, int16_t c) {
    return static_cast<int16_t>((c ^ a) & b);
}

/// How a game may end; the option flags of the same names.
struct EndRules {
    bool FinishAtLast = false;
    bool ShowMessage = false;
};

/// What became of a drop on a hole, so the window knows which cue and announcement follow.
enum class Outcome { PutBack, Moved, Won, Lost };

/// One move: the cell it started from and the cell it landed on.
struct Move {
    int16_t From = 0;
    int16_t To = 0;
    /// The cell jumped over, between the two.
    constexpr int16_t Over() const { return static_cast<int16_t>((From + To) / 2); }
    friend bool operator==(Move, Move) = default;
};

/// The game on the cross; empty, with nothing played, until the first `NewGame`.
class Board {
public:
    bool Marble(int i) const { return i >= 0 && i < kCellCount && m_marbles.test(i); }
    int CountMarbles() const { return static_cast<int>(m_marbles.count()); }
    /// `MarblesLeft`, the number the counter shows: each move, undo and redo changes it by one,
    /// so it is the count itself, never a second record beside the position.
    int16_t MarblesLeft() const { return static_cast<int16_t>(CountMarbles()); }
    /// `Moves`: the game's moves in order; the first `MoveNo` are on the board, the ones after
    /// them can be redone.
    const std::vector<Move>& Moves() const { return m_moves; }
    int16_t MoveNo() const { return static_cast<int16_t>(m_moveNo); }
    /// Undo is possible exactly when a move was made, redo when the history holds a next entry.
    bool UndoEnabled() const { return m_moveNo > 0; }
    bool RedoEnabled() const { return m_moveNo < m_moves.size(); }

    /// Fills the cross from a layout (cells off the cross are ignored) and empties the history.
    void NewGame(const Grid& cells);

    /// The marble on `source` dropped on `target`: a move when both lie on the cross two cells
    /// apart in a line, with a marble between them and none on the target. A move is evaluated
    /// under the given rules; anything else changes nothing.
    Outcome DropOnHole(int16_t source, int16_t target, EndRules rules);

    /// The move taken back or made again; nothing when its menu item is disabled.
    std::optional<Move> UndoMove();
    std::optional<Move> RedoMove();

    /// Any jump left on the board: every one of the 38 lines of three is tested.
    bool MovesExist() const;
    /// The end-of-game decision after a completed move.
    Outcome Evaluate(EndRules rules) const;

private:
    int16_t Shown(int i) const { return Marble(i) ? kTrue : kFalse; }
    void Play(Move move, bool forward);

    std::bitset<kCellCount> m_marbles;
    std::vector<Move> m_moves;
    std::size_t m_moveNo = 0;
};

}  // namespace board
