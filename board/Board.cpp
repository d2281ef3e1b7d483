// The rules of the game over the position and its history.
#include "board/Board.h"

#include <cstdlib>

namespace board {

void Board::NewGame(const Grid& cells) {
    m_marbles.reset();
    for (int i = 0; i < kCellCount; ++i)
        if (IsPlayable(i) && cells[Col(i)][Row(i)]) m_marbles.set(i);
    m_moves.clear();
    m_moveNo = 0;
}

void Board::Play(Move move, bool forward) {
    m_marbles.set(move.From, !forward);
    m_marbles.set(move.Over(), !forward);
    m_marbles.set(move.To, forward);
}

Outcome Board::DropOnHole(int16_t source, int16_t target, EndRules rules) {
    const int tc = Col(target), tr = Row(target), sc = Col(source), sr = Row(source);
    const bool line = (std::abs(tr - sr) == 2 && tc == sc) || (std::abs(tc - sc) == 2 && tr == sr);
    const Move move{source, target};
    if (!line || !IsPlayable(source) || !IsPlayable(target) || !Marble(source) || Marble(target) ||
        !Marble(move.Over()))
        return Outcome::PutBack;
    // Whatever could have been redone is lost.
    m_moves.resize(m_moveNo);
    m_moves.push_back(move);
    ++m_moveNo;
    Play(move, true);
    return Evaluate(rules);
}

std::optional<Move> Board::UndoMove() {
    if (!UndoEnabled()) return std::nullopt;
    --m_moveNo;
    Play(m_moves[m_moveNo], false);
    return m_moves[m_moveNo];
}

std::optional<Move> Board::RedoMove() {
    if (!RedoEnabled()) return std::nullopt;
    Play(m_moves[m_moveNo], true);
    return m_moves[m_moveNo++];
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
        if (count == 1 && Marble(kCentre)) return Outcome::Won;
        if (rules.ShowMessage && count == 1) return Outcome::Lost;
    }
    if (MovesExist()) return Outcome::Moved;
    if (!rules.ShowMessage) return Outcome::Moved;
    return Outcome::Lost;
}

}  // namespace board
