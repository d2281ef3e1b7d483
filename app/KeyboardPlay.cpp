// Play without a mouse: keys become the same calls on the core as the mouse's drags and clicks.
#include "app/KeyboardPlay.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <array>

#include "app/BoardAccessible.h"

using board::Outcome;

namespace {

const QColor kCursorColour(0, 0, 0);
const QColor kPickColour(0, 160, 0);
/// The cursor's square lies this far around a cell, inside the gap to the next one.
constexpr int kCursorMargin = 5;

QRect Around(const QRect& cell) {
    return cell.adjusted(-kCursorMargin, -kCursorMargin, kCursorMargin, kCursorMargin);
}

QString CellLabel(int i) {
    return QStringLiteral("%1%2").arg(QChar(u'a' + board::Col(i))).arg(board::Row(i) + 1);
}

/// The arrows and the step each makes on the grid.
struct Arrow {
    Qt::Key Key;
    int Dc;
    int Dr;
};
constexpr std::array<Arrow, 4> kArrows{{
    {Qt::Key_Left, -1, 0},
    {Qt::Key_Right, 1, 0},
    {Qt::Key_Up, 0, -1},
    {Qt::Key_Down, 0, 1},
}};

}  // namespace

bool KeyboardPlay::Key(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QKeyCombination combo(modifiers, Qt::Key(event->key()));
    // The standard sequences, and both redo keys whatever the desktop's key scheme.
    const bool undo = event->matches(QKeySequence::Undo);
    const bool redo = event->matches(QKeySequence::Redo) ||
                      combo == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
                      combo == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    const Arrow* arrow = nullptr;
    for (const Arrow& a : kArrows)
        if (event->key() == a.Key &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier))
            arrow = &a;
    const bool pick = (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter) &&
                      modifiers == Qt::NoModifier;
    const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    if (!undo && !redo && !arrow && !pick && !escape) return false;
    // The board is the mouse's during a drag, and has nothing to play during an announcement.
    if (m_window.BoardBusy()) return true;
    // A held Space would pick up and put back in turn.
    if (pick && event->isAutoRepeat()) return true;

    if (!m_active) {
        m_active = true;
        UpdateCell(m_cursor);
    }
    if (undo || redo) {
        SetPick(0);
        const int16_t before = m_window.Board().MoveNo();
        if (undo)
            m_window.UndoMove();
        else
            m_window.RedoMove();
        if (m_window.Board().MoveNo() != before)
            m_window.Say(
                (undo ? QStringLiteral("Ход отменён. ") : QStringLiteral("Ход повторён. ")) +
                accessibility::MarblesLeftText(m_window.Board().MarblesLeft()));
    } else if (arrow && modifiers == Qt::ShiftModifier) {
        // A direct jump of the picked marble, or of the one under the cursor.
        const int16_t source = m_pick != 0 ? m_pick : m_cursor;
        const int c = board::Col(source) + 2 * arrow->Dc, r = board::Row(source) + 2 * arrow->Dr;
        const bool onBoard = c >= 0 && c < board::kSide && r >= 0 && r < board::kSide;
        Drop(source, onBoard ? static_cast<int16_t>(board::CellIndex(r, c)) : int16_t{0});
    } else if (arrow) {
        MoveCursor(arrow->Dc, arrow->Dr);
    } else if (pick) {
        PickOrDrop();
    } else if (m_pick != 0) {
        const int16_t cell = m_pick;
        SetPick(0);
        m_window.Say(QStringLiteral("Фишка %1 осталась на месте").arg(CellLabel(cell)));
    }
    return true;
}

void KeyboardPlay::MoveCursor(int dc, int dr) {
    // The corners outside the cross are never entered; at an edge the cursor stays.
    const int c = board::Col(m_cursor) + dc, r = board::Row(m_cursor) + dr;
    if (c < 0 || c >= board::kSide || r < 0 || r >= board::kSide) return;
    const auto next = static_cast<int16_t>(board::CellIndex(r, c));
    if (board::IsPlayable(next)) SetCursor(next);
}

void KeyboardPlay::SetCursor(int16_t cell) {
    UpdateCell(m_cursor);
    m_cursor = cell;
    UpdateCell(m_cursor);
    accessibility::CursorMoved(&m_widget);
}

void KeyboardPlay::PickOrDrop() {
    if (m_pick != 0) {
        Drop(m_pick, m_cursor);
        return;
    }
    if (!m_window.Scene().Marble(m_cursor)) {
        m_window.Say(QStringLiteral("Здесь нет фишки"));
        return;
    }
    SetPick(m_cursor);
    m_window.Say(QStringLiteral("Взята фишка %1").arg(CellLabel(m_cursor)));
}

void KeyboardPlay::Drop(int16_t source, int16_t target) {
    SetPick(0);
    const std::optional<Outcome> outcome = m_window.DragBetween(source, target);
    if (!outcome) {
        m_window.Say(QStringLiteral("Здесь нет фишки"));
        return;
    }
    // The cursor follows the marble before any announcement is spoken.
    if (*outcome != Outcome::PutBack && target != m_cursor) SetCursor(target);
    m_window.AfterDrop(*outcome);
    if (*outcome == Outcome::Moved)
        m_window.Say(accessibility::MarblesLeftText(m_window.Board().MarblesLeft()));
    if (*outcome == Outcome::PutBack)
        m_window.Say(target == source
                         ? QStringLiteral("Фишка %1 осталась на месте").arg(CellLabel(source))
                         : QStringLiteral("Так ходить нельзя"));
}

void KeyboardPlay::SetPick(int16_t cell) {
    if (cell == m_pick) return;
    if (m_pick != 0) UpdateCell(m_pick);
    m_pick = cell;
    if (m_pick != 0) UpdateCell(m_pick);
}

void KeyboardPlay::MouseTookOver() {
    SetPick(0);
    if (!m_active) return;
    m_active = false;
    UpdateCell(m_cursor);
}

void KeyboardPlay::BoardChanged() {
    if (m_pick != 0 && !m_window.Scene().Marble(m_pick)) SetPick(0);
}

void KeyboardPlay::UpdateMarks() {
    UpdateCell(m_cursor);
    if (m_pick != 0) UpdateCell(m_pick);
}

void KeyboardPlay::UpdateCell(int16_t cell) {
    m_widget.update(Around(m_window.CellArea(cell)));
}

void KeyboardPlay::Paint(QPainter& painter, const QRect& dirty) const {
    if (m_pick != 0 && dirty.intersects(Around(m_window.CellArea(m_pick)))) {
        painter.setPen(QPen(kPickColour, 3));
        painter.drawEllipse(QRectF(m_window.CellArea(m_pick)).adjusted(-1.5, -1.5, 1.5, 1.5));
    }
    const QRect cursor = Around(m_window.CellArea(m_cursor));
    if (dirty.intersects(cursor)) {
        painter.setPen(QPen(kCursorColour, 2));
        painter.drawRect(QRectF(cursor).adjusted(1, 1, -1, -1));
    }
}
