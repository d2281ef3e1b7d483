// The rules of the game over the board's shown flags.
#include "board/Board.h"

#include <cstdlib>

namespace board {

Board::Board() {
    for (int i = 1; i < kCellCount; ++i) m_hole[i] = IsPlayable(i);
}

int Board::CountMarbles() const {
    int count = 0;
    for (bool shown : m_marble) count += shown ? 1 : 0;
    return count;
}

int16_t Board::Moves(int k, int n) const {
    if (k < 1 || k > 2 || n < 1 || n > kMaxMoves) return 0;
    return m_moves[k][n];
}

void Board::SetMarble(int i, bool shown) {
    // Only cells of the cross have images; nothing else can ever show a marble.
    if (IsPlayable(i) && m_marble[i] != shown) {
        m_marble[i] = shown;
        m_changed.set(i);
    }
}

std::bitset<kCellCount> Board::TakeChanges() {
    const std::bitset<kCellCount> changed = m_changed;
    m_changed.reset();
    return changed;
}

void Board::NewGame(const Grid& cells) {
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column) {
            const int i = CellIndex(row, column);
            SetMarble(i, cells[column][row]);
        }
    m_moves = {};
    m_dragIndex = 0;
    m_moveNo = 0;
    m_marblesLeft = static_cast<int16_t>(CountMarbles());
    m_counter = kCounterAtNewGame;
}

bool Board::StartDrag(int16_t cell) {
    if (!Marble(cell)) return false;
    if (m_dragIndex != 0 && m_dragIndex != cell) SetMarble(m_dragIndex, true);
    SetMarble(cell, false);
    m_dragIndex = cell;
    return true;
}

void Board::PutBack() {
    if (m_dragIndex == 0) return;
    SetMarble(m_dragIndex, true);
    m_dragIndex = 0;
}

Outcome Board::DropOnHole(int16_t target, EndRules rules) {
    const int16_t source = m_dragIndex;
    if (source == 0) return Outcome::PutBack;
    m_dragIndex = 0;
    const int tc = Col(target), tr = Row(target), sc = Col(source), sr = Row(source);
    const bool line = (std::abs(tr - sr) == 2 && tc == sc) || (std::abs(tc - sc) == 2 && tr == sr);
    const int middle = (target + source) / 2;
    // The window only drops on a hole whose marble is hidden and only for the hidden dragged
    // marble; the core holds to that itself, so no call can make a marble from nothing.
    const bool valid = line && IsPlayable(source) && IsPlayable(target) && !m_marble[source] &&
                       !m_marble[target] && Marble(middle) && m_moveNo + 1 < kMaxMoves;
    if (!valid) {
        SetMarble(source, true);
        return Outcome::PutBack;
    }
    m_counter = CounterPosFor(middle);
    ++m_moveNo;
    m_moves[1][m_moveNo] = source;
    m_moves[2][m_moveNo] = target;
    m_moves[1][m_moveNo + 1] = 0;
    m_moves[2][m_moveNo + 1] = 0;
    SetMarble(source, false);
    SetMarble(middle, false);
    SetMarble(target, true);
    --m_marblesLeft;
    return Evaluate(rules);
}

void Board::BackgroundMove() {
    PutBack();
}

bool Board::UndoMove() {
    if (!UndoEnabled()) return false;
    // A drag left hidden is shown again before the board changes under it.
    PutBack();
    ++m_marblesLeft;
    const int from = m_moves[1][m_moveNo], to = m_moves[2][m_moveNo], middle = (from + to) / 2;
    SetMarble(from, true);
    SetMarble(middle, true);
    m_counter = CounterPosFor(to);
    SetMarble(to, false);
    --m_moveNo;
    return true;
}

bool Board::RedoMove() {
    if (!RedoEnabled()) return false;
    PutBack();
    --m_marblesLeft;
    ++m_moveNo;
    const int from = m_moves[1][m_moveNo], to = m_moves[2][m_moveNo], middle = (from + to) / 2;
    SetMarble(from, false);
    SetMarble(middle, false);
    SetMarble(to, true);
    m_counter = CounterPosFor(middle);
    return true;
}

bool Board::MovesExist() const {
    bool flag = false;
    auto test = [&](int a, int b, int c) {
        if (GetExprVal(Shown(a), Shown(b), Shown(c)) != 0) flag = true;
    };
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const int s = CellIndex(r, c);
            if (!IsPlayable(s)) continue;
            if (s % 7 >= 2 && s % 7 <= 4 && s < 35) test(s, s + 7, s + 14);
            if (s == 14 || s == 15 || s == 19 || s == 20) test(s, s + 7, s + 14);
            if (s >= 14 && s % 7 < 5 && s < 35) test(s, s + 1, s + 2);
            if (s == 2 || s == 9 || s == 37 || s == 44) test(s, s + 1, s + 2);
        }
    return flag;
}

Outcome Board::Evaluate(EndRules rules) const {
    const int count = CountMarbles();
    if (rules.FinishAtLast) {
        if (count == 1) return Outcome::Won;
    } else {
        if (count == 1 && m_marble[kCentre]) return Outcome::Won;
        if (rules.ShowMessage && count == 1) return Outcome::Lost;
    }
    if (MovesExist()) return Outcome::Moved;
    if (!rules.ShowMessage) return Outcome::Moved;
    return Outcome::Lost;
}

void Board::HideBoard() {
    for (int i = 0; i < kCellCount; ++i)
        if (m_marble[i] || m_hole[i]) m_changed.set(i);
    m_marble.fill(false);
    m_hole.fill(false);
}

void Board::RestoreHoles() {
    for (int i = 1; i < kCellCount; ++i)
        if (IsPlayable(i) && !m_hole[i]) {
            m_hole[i] = true;
            m_changed.set(i);
        }
    m_hole[0] = false;
}

}  // namespace board
