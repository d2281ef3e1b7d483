// Play without a mouse on the main window's board: a cursor the arrows move, a marble picked up
// and dropped by Space or Enter, Shift with an arrow for a direct jump, Esc, and the undo and
// redo keys. Each drop goes through the same calls as a mouse drop.
#pragma once

#include <QRect>
#include <cstdint>

#include "board/Board.h"

class QKeyEvent;
class QPainter;
class frmHoplet;

class KeyboardPlay {
public:
    explicit KeyboardPlay(frmHoplet& window) : m_window(window) {}

    /// The board's keys; false for a key that is not the board's.
    bool Key(QKeyEvent* event);

    /// The cell the keyboard cursor is on (always a playable cell).
    int16_t Cursor() const { return m_cursor; }
    /// The cell whose marble the keyboard has picked up; 0 when none.
    int16_t Pick() const { return m_pick; }
    /// A key was pressed on the board since the last mouse press.
    bool Active() const { return m_active; }

    /// A new game: nothing is picked.
    void NewGame() { SetPick(0); }
    /// A mouse press: the cursor and the pick go away until the next key.
    void MouseTookOver();
    /// The board changed under the keyboard: a picked marble that is no longer seen is picked
    /// no more.
    void BoardChanged();
    /// The window gained or lost the focus, which shows or hides the marks.
    void UpdateMarks();
    /// The cursor and the pick, as far as they lie in `dirty`.
    void Paint(QPainter& painter, const QRect& dirty) const;

private:
    void MoveCursor(int dc, int dr);
    void SetCursor(int16_t cell);
    void PickOrDrop();
    /// A keyboard drop, by the same calls as a mouse drop on the target cell.
    void Drop(int16_t source, int16_t target);
    void SetPick(int16_t cell);
    void UpdateCell(int16_t cell);

    frmHoplet& m_window;
    int16_t m_cursor = board::kCentre;
    int16_t m_pick = 0;
    bool m_active = false;
};
