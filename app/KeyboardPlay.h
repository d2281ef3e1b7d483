// Play without a mouse on the main window's board: a cursor the arrows move, a marble picked up
// and dropped by Space or Enter, Shift with an arrow for a direct jump, Esc, and the undo and
// redo keys. Each drop goes through the same calls as a mouse drop.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

#include "app/BoardScene.h"
#include "board/Board.h"

class QKeyEvent;
class QPainter;
class QWidget;

class KeyboardPlay {
public:
    /// What keyboard play asks of the window whose board it plays: what the player sees there,
    /// and the calls that the mouse's input makes.
    class Window {
    public:
        virtual const board::Board& Board() const = 0;
        virtual const BoardScene& Scene() const = 0;
        /// A cell's picture rectangle in the window's coordinates.
        virtual QRect CellArea(int i) const = 0;
        /// The mouse drags, or an announcement runs: the board plays nothing then.
        virtual bool BoardBusy() const = 0;
        virtual void UndoMove() = 0;
        virtual void RedoMove() = 0;
        /// A drag from `source` let go over cell `target`, as the mouse's: the move attempt on a
        /// hole, else the marble put back. Nothing when no marble is seen on `source`.
        virtual std::optional<board::Outcome> DragBetween(int16_t source, int16_t target) = 0;
        /// The cue, the repaint and any announcement that follow a drop.
        virtual void AfterDrop(board::Outcome outcome) = 0;
        /// Speaks through a running screen reader.
        virtual void Say(const QString& text) = 0;

    protected:
        ~Window() = default;
    };

    /// `widget` is the window itself, where the marks are drawn.
    KeyboardPlay(QWidget& widget, Window& window) : m_widget(widget), m_window(window) {}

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

    QWidget& m_widget;
    Window& m_window;
    int16_t m_cursor = board::kCentre;
    int16_t m_pick = 0;
    bool m_active = false;
};
