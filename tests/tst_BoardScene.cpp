// What the player sees of the board: the places of cells and counter, the marble a drag lifts,
// the board an announcement clears, and the cells that need a repaint.
#include <QTest>

#include "app/BoardScene.h"
#include "tests/BoardText.h"

using board::Board;
using board::Outcome;
using testing::Cell;
using testing::GridOf;
using testing::TextOf;

namespace {

/// A core and the scene over it, at a new game of `layout`.
struct Seen {
    explicit Seen(const QStringList& layout = testing::kFullCross) {
        board.NewGame(GridOf(layout));
        scene.NewGame();
    }
    /// A drag from `from` dropped on the hole `to`, as the window makes it.
    Outcome Jump(int16_t from, int16_t to) {
        if (!scene.Lift(from)) return Outcome::PutBack;
        const board::Move move{scene.PutBack(), to};
        const Outcome outcome = board.DropOnHole(move.From, move.To, {});
        if (outcome != Outcome::PutBack) scene.MoveMade(move);
        return outcome;
    }
    void Undo() {
        if (const std::optional<board::Move> move = board.UndoMove()) scene.MoveUndone(*move);
    }
    void Redo() {
        if (const std::optional<board::Move> move = board.RedoMove()) scene.MoveMade(*move);
    }
    QList<int> Changed() {
        const std::bitset<board::kCellCount> bits = scene.TakeChanges();
        QList<int> list;
        for (int i = 0; i < board::kCellCount; ++i)
            if (bits.test(static_cast<size_t>(i))) list << i;
        return list;
    }

    Board board;
    BoardScene scene{board};
};

}  // namespace

class tst_BoardScene : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellsAndCounterAtTheirPlaces();
    void counterStandsInTheCellJustEmptied();
    void liftedMarbleHidesAndComesBack();
    void abandonedDragComesBackOnBackgroundMove();
    void secondDragShowsAbandonedMarbleFirst();
    void undoSettlesAbandonedDrag();
    void announcementHidesAndRestores();
    void undoDuringAnnouncementShowsOnlyItsCells();
    void changesNameExactlyTheCellsThatChanged();
};

void tst_BoardScene::cellsAndCounterAtTheirPlaces() {
    QCOMPARE(scene::CellPos(board::kCentre), QPoint(224, 194));
    QCOMPARE(scene::CellPos(2), QPoint(174, 44));
    QCOMPARE(scene::CellPos(46), QPoint(274, 344));
    QCOMPARE(scene::CounterPosFor(board::kCentre), QPoint(231, 203));
    Seen s;
    for (int i = 0; i < board::kCellCount; ++i) QCOMPARE(s.scene.Hole(i), board::IsPlayable(i));
    QCOMPARE(TextOf(s.scene), testing::kFullCross);
}

void tst_BoardScene::counterStandsInTheCellJustEmptied() {
    // A move and a redo empty the jumped cell, an undo the cell the move had landed on.
    Seen s;
    QCOMPARE(s.scene.CounterCell(), board::kCentre);
    QCOMPARE(s.Jump(Cell(3, 1), Cell(3, 3)), Outcome::Moved);
    QCOMPARE(s.scene.CounterCell(), Cell(3, 2));
    s.Undo();
    QCOMPARE(s.scene.CounterCell(), Cell(3, 3));
    s.Redo();
    QCOMPARE(s.scene.CounterCell(), Cell(3, 2));
    QCOMPARE(s.Jump(Cell(3, 4), Cell(3, 4)), Outcome::PutBack);  // put back: it stays
    QCOMPARE(s.scene.CounterCell(), Cell(3, 2));
    s.Undo();
    s.board.NewGame(GridOf(testing::kFullCross));
    s.scene.NewGame();
    QCOMPARE(s.scene.CounterCell(), board::kCentre);
}

void tst_BoardScene::liftedMarbleHidesAndComesBack() {
    // The lifted marble leaves its cell looking empty; the position keeps it all the while.
    Seen s;
    QVERIFY(!s.scene.Lift(board::kCentre));  // no marble seen there
    QVERIFY(s.scene.Lift(Cell(3, 1)));
    QVERIFY(!s.scene.Marble(Cell(3, 1)));
    QVERIFY(s.board.Marble(Cell(3, 1)));
    QCOMPARE(s.scene.DragIndex(), Cell(3, 1));
    QVERIFY(!s.scene.Lift(Cell(3, 1)));  // not seen while lifted
    QCOMPARE(s.scene.PutBack(), Cell(3, 1));
    QCOMPARE(s.scene.DragIndex(), 0);
    QCOMPARE(TextOf(s.scene), testing::kFullCross);
    QCOMPARE(s.scene.PutBack(), 0);
}

void tst_BoardScene::abandonedDragComesBackOnBackgroundMove() {
    Seen s;
    QVERIFY(s.scene.Lift(Cell(0, 2)));
    // Released where nobody handles the drop: the cell looks empty...
    QVERIFY(!s.scene.Marble(Cell(0, 2)));
    // ...until the pointer crosses the background.
    s.scene.PutBack();
    QVERIFY(s.scene.Marble(Cell(0, 2)));
    QCOMPARE(s.scene.DragIndex(), 0);
}

void tst_BoardScene::secondDragShowsAbandonedMarbleFirst() {
    // A fast pointer re-entering straight onto a marble must not lose the first one.
    Seen s;
    QVERIFY(s.scene.Lift(Cell(0, 2)));
    QCOMPARE(s.Jump(Cell(3, 1), Cell(3, 3)), Outcome::Moved);
    QVERIFY(s.scene.Marble(Cell(0, 2)));
    QCOMPARE(s.scene.DragIndex(), 0);
    QCOMPARE(TextOf(s.scene), TextOf(s.board));
    QCOMPARE(s.board.CountMarbles(), 31);
}

void tst_BoardScene::undoSettlesAbandonedDrag() {
    // An undo under a lifted marble must not leave a phantom to be shown later.
    Seen s;
    QCOMPARE(s.Jump(Cell(3, 1), Cell(3, 3)), Outcome::Moved);
    QVERIFY(s.scene.Lift(Cell(3, 3)));  // the marble that the undo takes away
    s.Undo();
    QCOMPARE(s.scene.DragIndex(), 0);
    QCOMPARE(TextOf(s.scene), testing::kFullCross);

    QVERIFY(s.scene.Lift(Cell(3, 1)));  // the marble that the redo takes away
    s.Redo();
    QCOMPARE(s.scene.DragIndex(), 0);
    QVERIFY(!s.scene.Marble(Cell(3, 1)));
    QCOMPARE(TextOf(s.scene), TextOf(s.board));
}

void tst_BoardScene::announcementHidesAndRestores() {
    Seen s(testing::kTwoToCentre);
    QCOMPARE(s.Jump(Cell(3, 1), Cell(3, 3)), Outcome::Won);
    s.scene.HideBoard();
    for (int i = 0; i < board::kCellCount; ++i) QVERIFY(!s.scene.Marble(i) && !s.scene.Hole(i));
    QCOMPARE(s.board.MarblesLeft(), 1);  // the counter keeps its number
    s.scene.RestoreHoles();
    for (int i = 0; i < board::kCellCount; ++i) {
        QCOMPARE(s.scene.Hole(i), board::IsPlayable(i));
        QVERIFY(!s.scene.Marble(i));  // the marbles wait for the new game
    }
    s.board.NewGame(GridOf(testing::kTwoToCentre));
    s.scene.NewGame();
    QCOMPARE(TextOf(s.scene), testing::kTwoToCentre);
}

void tst_BoardScene::undoDuringAnnouncementShowsOnlyItsCells() {
    // An undo during the announcement shows the last move's start and jumped marbles on the
    // otherwise cleared board; a redo then shows its landing marble alone.
    const QStringList three{"--000--", "--000--", "0000000", "0110000",
                            "0000000", "--000--", "--100--"};
    Seen s(three);
    QCOMPARE(s.Jump(Cell(3, 1), Cell(3, 3)), Outcome::Moved);
    s.scene.HideBoard();
    s.Undo();
    QCOMPARE(TextOf(s.scene), QStringList({"--000--", "--000--", "0000000", "0110000", "0000000",
                                           "--000--", "--000--"}));
    s.Redo();
    QCOMPARE(TextOf(s.scene), QStringList({"--000--", "--000--", "0000000", "0001000", "0000000",
                                           "--000--", "--000--"}));
    for (int i = 0; i < board::kCellCount; ++i) QVERIFY(!s.scene.Hole(i));
}

void tst_BoardScene::changesNameExactlyTheCellsThatChanged() {
    // The window repaints only what the scene says changed: a missed cell would stay stale.
    Seen s;
    QCOMPARE(s.Changed().size(), 33);  // first look: every hole, and the marbles on them
    QVERIFY(s.Changed().isEmpty());
    QVERIFY(s.scene.Lift(Cell(3, 1)));
    QCOMPARE(s.Changed(), QList<int>({Cell(3, 1)}));
    const board::Move move{s.scene.PutBack(), Cell(3, 3)};
    QCOMPARE(s.board.DropOnHole(move.From, move.To, {}), Outcome::Moved);
    s.scene.MoveMade(move);
    QCOMPARE(s.Changed(), QList<int>({Cell(3, 2), Cell(3, 3)}));
    s.Undo();
    QCOMPARE(s.Changed(), QList<int>({Cell(3, 1), Cell(3, 2), Cell(3, 3)}));
    s.scene.HideBoard();
    QCOMPARE(s.Changed().size(), 33);
    s.scene.RestoreHoles();
    QCOMPARE(s.Changed().size(), 33);
    s.board.NewGame(GridOf(testing::kFullCross));
    s.scene.NewGame();
    QCOMPARE(s.Changed().size(), 32);
}

QTEST_APPLESS_MAIN(tst_BoardScene)
#include "tst_BoardScene.moc"
