// The board as the player sees it: the rules core's position with what only the window knows
// on top (the marble a drag has lifted, the board an announcement has cleared, the cell the
// counter stands in), and the client pixels where each cell is drawn.
#pragma once

#include <QPoint>
#include <bitset>
#include <cstdint>

#include "board/Board.h"

namespace scene {

/// Cells lie 50 pixels apart; row 0, column 0 would have its top-left corner at (74, 44).
inline constexpr int kPitch = 50;
inline constexpr int kLeft = 74;
inline constexpr int kTop = 44;

/// Top-left corner of a cell's marble and hole pictures, in client pixels.
constexpr QPoint CellPos(int i) {
    return {board::Col(i) * kPitch + kLeft, board::Row(i) * kPitch + kTop};
}

/// Where the counter stands when cell i has just been emptied: inside its hole.
constexpr QPoint CounterPosFor(int i) {
    return CellPos(i) + QPoint(7, 9);
}

}  // namespace scene

class BoardScene {
public:
    explicit BoardScene(const board::Board& board) : m_board(board) {}

    /// A marble is seen on cell i: the position holds one there, no drag has lifted it and no
    /// announcement hides it.
    bool Marble(int i) const {
        return m_board.Marble(i) && i != m_dragIndex && !m_veiled.test(static_cast<size_t>(i));
    }
    /// Every cell of the cross shows its hole, except while an announcement clears the board.
    bool Hole(int i) const { return board::IsPlayable(i) && !m_holesHidden; }
    /// `DragIndex`: the cell whose marble a drag has lifted; 0 = none.
    int16_t DragIndex() const { return m_dragIndex; }
    /// The cell just emptied by the last move, undo or redo, or the centre at a new game.
    int16_t CounterCell() const { return m_counterCell; }

    /// A press on a seen marble lifts it; a marble that an abandoned drag left lifted comes back
    /// first, so none is ever lost. False when no marble is seen there.
    bool Lift(int16_t cell);
    /// The lifted marble is back on its cell, unless the move that the caller makes next takes
    /// it away. Returns the cell, 0 when nothing was lifted.
    int16_t PutBack();

    /// A new game: nothing lifted or hidden, the counter in the centre.
    void NewGame();
    /// A move made or redone: the counter goes to the jumped cell.
    void MoveMade(board::Move move);
    /// A move undone: the counter goes to the cell the move had landed on.
    void MoveUndone(board::Move move);

    /// The announcement clears the board: every marble and hole is hidden, until the game shows
    /// a cell anew (an undo or redo shows its three cells, a new game all of them).
    void HideBoard();
    /// The announcement's end: the holes come back.
    void RestoreHoles() { m_holesHidden = false; }

    /// The cells whose marble or hole looks different since the last call, so that the window
    /// repaints only those.
    std::bitset<board::kCellCount> TakeChanges();

private:
    /// A move changed its three cells: a marble lifted from one of them is settled, and they
    /// show whatever the position now holds.
    void Touched(board::Move move);

    const board::Board& m_board;
    int16_t m_dragIndex = 0;
    int16_t m_counterCell = board::kCentre;
    std::bitset<board::kCellCount> m_veiled;  ///< marbles the announcement hides
    bool m_holesHidden = false;
    std::bitset<board::kCellCount> m_seenMarbles;  ///< as the last TakeChanges left them
    std::bitset<board::kCellCount> m_seenHoles;
};
