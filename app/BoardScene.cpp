// The board as the player sees it: the position and the window's passing state on top of it.
#include "app/BoardScene.h"

bool BoardScene::Lift(int16_t cell) {
    if (!Marble(cell)) return false;
    m_dragIndex = cell;
    return true;
}

int16_t BoardScene::PutBack() {
    const int16_t cell = m_dragIndex;
    m_dragIndex = 0;
    return cell;
}

void BoardScene::NewGame() {
    m_dragIndex = 0;
    m_veiled.reset();
    m_counterCell = board::kCentre;
}

void BoardScene::Touched(board::Move move) {
    // Undo and redo settle a drag left hidden before the board changes under it.
    m_dragIndex = 0;
    for (int16_t cell : {move.From, move.Over(), move.To})
        m_veiled.reset(static_cast<size_t>(cell));
}

void BoardScene::MoveMade(board::Move move) {
    Touched(move);
    m_counterCell = move.Over();
}

void BoardScene::MoveUndone(board::Move move) {
    Touched(move);
    m_counterCell = move.To;
}

void BoardScene::HideBoard() {
    m_veiled.set();
    m_holesHidden = true;
}

std::bitset<board::kCellCount> BoardScene::TakeChanges() {
    std::bitset<board::kCellCount> marbles, holes;
    for (int i = 0; i < board::kCellCount; ++i) {
        marbles[static_cast<size_t>(i)] = Marble(i);
        holes[static_cast<size_t>(i)] = Hole(i);
    }
    const std::bitset<board::kCellCount> changed =
        (marbles ^ m_seenMarbles) | (holes ^ m_seenHoles);
    m_seenMarbles = marbles;
    m_seenHoles = holes;
    return changed;
}
