// The board as assistive technology reads it: one list "Доска" of 33 cells named by column and
// row, whose focus follows the keyboard cursor; and announcements spoken as notifications.
// Nothing here is built while no assistive technology asks: the toolkit creates these objects
// only on a screen reader's request.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <bitset>
#include <cstdint>

#include "app/BoardScene.h"
#include "board/Board.h"

namespace accessibility {

/// What the board's accessible object reads from the window that draws the board.
class BoardView {
public:
    virtual const BoardScene& Scene() const = 0;
    /// The cell the keyboard cursor is on (always a playable cell).
    virtual int16_t KeyCursor() const = 0;
    /// The cell whose marble the keyboard has picked up; 0 when none.
    virtual int16_t KeyPick() const = 0;
    /// A cell's image rectangle in the window's coordinates.
    virtual QRect CellArea(int i) const = 0;

protected:
    ~BoardView() = default;
};

/// Installs the program's accessible objects; call once before the first widget exists, since
/// a widget's first accessible object is kept for its whole life.
void InstallFactory();

/// The cells' names, in the order a screen reader lists them: "a3: фишка", "d4: пусто".
QString CellName(const BoardScene& scene, int i);
/// The playable cells in list order: rows top to bottom, each row left to right.
int CellAtListIndex(int index);

/// The keyboard cursor of a board window moved, or the window took the focus: the cell under
/// the cursor takes the screen reader's focus.
void CursorMoved(QWidget* window);
/// Cells of a board window changed their marble: their names change.
void CellsChanged(QWidget* window, const std::bitset<board::kCellCount>& cells);

/// The counter's accessible name, "%1" standing for the number it shows (see SetName).
QString MarblesLeftName();
/// What a screen reader says of the count: the same name with the number in it.
QString MarblesLeftText(int n);

/// Gives a widget its accessible name, read only when a screen reader asks for it; in a label's
/// name, "%1" stands for the label's text. (Setting an accessible name the usual way would
/// build the widget's accessible object at once, screen reader or not.)
void SetName(QWidget* widget, const QString& name);

/// Makes a widget a notification: a screen reader speaks its text when it becomes shown.
void MarkNotification(QWidget* widget);

/// A spoken message without a picture: an empty notification that shows once per message.
class Notice : public QWidget {
    Q_OBJECT

public:
    explicit Notice(QWidget* parent);
    /// Speaks the text through a running screen reader; without one, does nothing at all.
    void Say(const QString& text);
};

}  // namespace accessibility
