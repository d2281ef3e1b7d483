// The rules core: the cross, new game, moves, undo and redo over the history, the evaluation.
#include <QRandomGenerator>
#include <QTest>

#include "board/Board.h"
#include "tests/BoardText.h"
#include "tests/RandomSeed.h"

using board::Board;
using board::Outcome;
using testing::Cell;
using testing::GridOf;
using testing::TextOf;

namespace {

Board BoardOf(const QStringList& lines) {
    Board b;
    b.NewGame(GridOf(lines));
    return b;
}

Outcome Jump(Board& b, int16_t from, int16_t to, board::EndRules rules = {}) {
    return b.DropOnHole(from, to, rules);
}

QList<board::Move> MovesOf(const Board& b) {
    return QList<board::Move>(b.Moves().begin(), b.Moves().end());
}

}  // namespace

class tst_Board : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crossHas33PlayableCells();
    void newGameFillsOnlyTheCross();
    void newGameResetsHistoryAndCounter();
    void invalidDropPutsMarbleBack_data();
    void invalidDropPutsMarbleBack();
    void validMoveJumpsAndEntersTheHistory();
    void undoAndRedoWalkTheHistory();
    void newMoveAfterUndoDiscardsRedo();
    void newMoveBelowAnEarlierPeakDiscardsAllRedo();
    void undoAndRedoDisabledDoNothing();
    void randomPlayKeepsTheHistoryTrue();
    void evaluation_data();
    void evaluation();
    void movesExistMatchesEveryLineOfThree();
    void getExprValIsBitwise();
};

void tst_Board::crossHas33PlayableCells() {
    QList<int> playable;
    for (int i = 0; i < board::kCellCount; ++i)
        if (board::IsPlayable(i)) playable << i;
    const QList<int> expected{2,  3,  4,  9,  10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                              25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 44, 45, 46};
    QCOMPARE(playable, expected);
    QVERIFY(!board::IsPlayable(0));
    Board b;
    for (int i = -1; i <= board::kCellCount; ++i) QVERIFY(!b.Marble(i));
    QCOMPARE(b.CountMarbles(), 0);
}

void tst_Board::newGameFillsOnlyTheCross() {
    // A "1" in a corner outside the cross never becomes a marble and is not counted.
    Board b =
        BoardOf({"11111--", "-1-----", "0000000", "0001000", "0000000", "-------", "------1"});
    QCOMPARE(TextOf(b), QStringList({"--111--", "--000--", "0000000", "0001000", "0000000",
                                     "--000--", "--000--"}));
    QCOMPARE(b.CountMarbles(), 4);
    QCOMPARE(b.MarblesLeft(), 4);

    Board full =
        BoardOf({"1111111", "1111111", "1111111", "1111111", "1111111", "1111111", "1111111"});
    QCOMPARE(full.CountMarbles(), 33);
    QVERIFY(!full.MovesExist());
}

void tst_Board::newGameResetsHistoryAndCounter() {
    Board b = BoardOf(testing::kFullCross);
    QCOMPARE(b.MarblesLeft(), 32);
    QVERIFY(!b.UndoEnabled() && !b.RedoEnabled());
    QCOMPARE(Jump(b, Cell(1, 3), Cell(3, 3)), Outcome::Moved);
    QCOMPARE(Jump(b, Cell(4, 3), Cell(2, 3)), Outcome::Moved);
    QVERIFY(b.UndoMove());
    b.NewGame(GridOf(testing::kFullCross));
    QCOMPARE(TextOf(b), testing::kFullCross);
    QCOMPARE(b.MoveNo(), 0);
    QVERIFY(b.Moves().empty());
    QCOMPARE(b.MarblesLeft(), 32);
    QVERIFY(!b.UndoEnabled() && !b.RedoEnabled());
}

void tst_Board::invalidDropPutsMarbleBack_data() {
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    const QStringList sparse{"--000--", "--000--", "0000000", "0011100",
                             "0001000", "--000--", "--000--"};
    QTest::newRow("own hole") << sparse << int(Cell(3, 2)) << int(Cell(3, 2));
    QTest::newRow("diagonal") << sparse << int(Cell(3, 2)) << int(Cell(5, 4));
    QTest::newRow("one cell") << sparse << int(Cell(3, 2)) << int(Cell(2, 2));
    QTest::newRow("three cells") << sparse << int(Cell(3, 2)) << int(Cell(3, 5));
    QTest::newRow("over an empty cell") << sparse << int(Cell(3, 2)) << int(Cell(1, 2));
    QTest::newRow("onto a marble") << sparse << int(Cell(3, 2)) << int(Cell(3, 4));
    QTest::newRow("from an empty cell") << sparse << int(Cell(3, 1)) << int(Cell(3, 3));
    QTest::newRow("from nowhere") << sparse << 0 << int(Cell(3, 2));
    // Over a marble of the cross into a corner outside it, where no hole is.
    const QStringList byTheCorner{"--000--", "--011--", "0000000", "0000000",
                                  "0000000", "--000--", "--000--"};
    QTest::newRow("off the cross") << byTheCorner << int(Cell(1, 3)) << int(Cell(1, 5));
}

void tst_Board::invalidDropPutsMarbleBack() {
    QFETCH(QStringList, layout);
    QFETCH(int, from);
    QFETCH(int, to);
    Board b = BoardOf(layout);
    QCOMPARE(b.DropOnHole(static_cast<int16_t>(from), static_cast<int16_t>(to), {}),
             Outcome::PutBack);
    QCOMPARE(TextOf(b), layout);
    QCOMPARE(b.MoveNo(), 0);
    QVERIFY(b.Moves().empty());
    QCOMPARE(b.MarblesLeft(), BoardOf(layout).MarblesLeft());
    QVERIFY(!b.UndoEnabled());
}

void tst_Board::validMoveJumpsAndEntersTheHistory() {
    Board b = BoardOf(testing::kFullCross);
    QCOMPARE(Jump(b, Cell(3, 1), Cell(3, 3)), Outcome::Moved);
    QCOMPARE(TextOf(b), QStringList({"--111--", "--111--", "1111111", "1001111", "1111111",
                                     "--111--", "--111--"}));
    QCOMPARE(b.MarblesLeft(), 31);
    QVERIFY(b.UndoEnabled());
    QVERIFY(!b.RedoEnabled());
    QCOMPARE(b.MoveNo(), 1);
    QCOMPARE(MovesOf(b), QList<board::Move>({{Cell(3, 1), Cell(3, 3)}}));
    QCOMPARE(MovesOf(b)[0].Over(), Cell(3, 2));
}

void tst_Board::undoAndRedoWalkTheHistory() {
    Board b = BoardOf(testing::kFullCross);
    const QList<QPair<int16_t, int16_t>> moves{
        {Cell(1, 3), Cell(3, 3)}, {Cell(2, 1), Cell(2, 3)}, {Cell(0, 2), Cell(2, 2)}};
    QList<QStringList> after;
    for (const auto& [from, to] : moves) {
        QCOMPARE(Jump(b, from, to), Outcome::Moved);
        after << TextOf(b);
    }
    for (int n = 3; n >= 1; --n) {
        const std::optional<board::Move> undone = b.UndoMove();
        QVERIFY(undone);
        QCOMPARE(undone->From, moves[n - 1].first);
        QCOMPARE(undone->To, moves[n - 1].second);
        QCOMPARE(b.MarblesLeft(), 32 - (n - 1));
        QCOMPARE(TextOf(b), n > 1 ? after[n - 2] : testing::kFullCross);
    }
    QVERIFY(!b.UndoEnabled());
    QVERIFY(b.RedoEnabled());
    for (int n = 1; n <= 3; ++n) {
        const std::optional<board::Move> redone = b.RedoMove();
        QVERIFY(redone);
        QCOMPARE(redone->From, moves[n - 1].first);
        QCOMPARE(redone->To, moves[n - 1].second);
        QCOMPARE(TextOf(b), after[n - 1]);
        QCOMPARE(b.RedoEnabled(), n < 3);
        QVERIFY(b.UndoEnabled());
    }
    QCOMPARE(b.MarblesLeft(), 29);
}

void tst_Board::newMoveAfterUndoDiscardsRedo() {
    Board b = BoardOf(testing::kFullCross);
    QCOMPARE(Jump(b, Cell(1, 3), Cell(3, 3)), Outcome::Moved);
    QCOMPARE(Jump(b, Cell(2, 1), Cell(2, 3)), Outcome::Moved);
    QVERIFY(b.UndoMove());
    QCOMPARE(Jump(b, Cell(2, 5), Cell(2, 3)), Outcome::Moved);
    QVERIFY(!b.RedoEnabled());
    QVERIFY(!b.RedoMove());
    QCOMPARE(b.Moves().size(), std::size_t(2));
    QCOMPARE(b.MoveNo(), 2);
}

void tst_Board::newMoveBelowAnEarlierPeakDiscardsAllRedo() {
    // Three moves, two undone, one new: neither undone move may come back, not only the first.
    Board b = BoardOf(testing::kFullCross);
    QCOMPARE(Jump(b, Cell(1, 3), Cell(3, 3)), Outcome::Moved);
    QCOMPARE(Jump(b, Cell(2, 1), Cell(2, 3)), Outcome::Moved);
    QCOMPARE(Jump(b, Cell(0, 2), Cell(2, 2)), Outcome::Moved);
    QVERIFY(b.UndoMove());
    QVERIFY(b.UndoMove());
    const QStringList afterNewMove{"--111--", "--101--", "1111001", "1111111",
                                   "1111111", "--111--", "--111--"};
    QCOMPARE(Jump(b, Cell(2, 5), Cell(2, 3)), Outcome::Moved);
    QCOMPARE(TextOf(b), afterNewMove);
    QCOMPARE(b.MoveNo(), 2);
    QVERIFY(!b.RedoEnabled());
    QVERIFY(!b.RedoMove());
    QCOMPARE(TextOf(b), afterNewMove);
}

void tst_Board::undoAndRedoDisabledDoNothing() {
    Board b = BoardOf(testing::kFullCross);
    QVERIFY(!b.UndoMove());
    QVERIFY(!b.RedoMove());
    QCOMPARE(TextOf(b), testing::kFullCross);
    QCOMPARE(b.MarblesLeft(), 32);
}

void tst_Board::randomPlayKeepsTheHistoryTrue() {
    // Jumps, undos and redos at random, each checked against a plain record of the game kept
    // here: the board, the count, the menu's states and the history agree after every step,
    // also where a new move below an earlier peak must discard everything that could be redone.
    const std::optional<quint32> given = testing::RandomSeed(20261222);
    QVERIFY2(given, "HOPLET_SEED must be a number from 0 to 4294967295");
    const quint32 seed = *given;
    QRandomGenerator random(seed);
    constexpr int kSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    int moves = 0, cuts = 0, deepCuts = 0;
    for (int game = 0; game < 200; ++game) {
        Board b = BoardOf(testing::kFullCross);
        QList<bool> marbles;  // the record: which cells hold a marble...
        for (int i = 0; i < board::kCellCount; ++i) marbles << b.Marble(i);
        QList<QPair<int, int>> history;  // ...every move that can be undone or redone...
        int at = 0;                      // ...and how many of them are on the board
        auto jump = [&](int from, int to, bool made) {
            marbles[from] = !made;
            marbles[(from + to) / 2] = !made;
            marbles[to] = made;
        };
        for (int step = 0; step < 300; ++step) {
            const int kind = random.bounded(100);
            if (kind < 25) {
                QCOMPARE(bool(b.UndoMove()), at > 0);
                if (at > 0) {
                    --at;
                    jump(history[at].first, history[at].second, false);
                }
            } else if (kind < 40) {
                QCOMPARE(bool(b.RedoMove()), at < history.size());
                if (at < history.size()) {
                    jump(history[at].first, history[at].second, true);
                    ++at;
                }
            } else {
                // A marble, and the cell two steps from it in a line: on the board or not.
                QList<int> shown;
                for (int i = 0; i < board::kCellCount; ++i)
                    if (marbles[i]) shown << i;
                if (shown.isEmpty()) continue;
                const int from = shown[random.bounded(int(shown.size()))];
                const auto& [dr, dc] = kSteps[random.bounded(4)];
                const int r = board::Row(from) + 2 * dr, c = board::Col(from) + 2 * dc;
                const bool inGrid = r >= 0 && r < board::kSide && c >= 0 && c < board::kSide;
                const int to = inGrid ? board::CellIndex(r, c) : 0;
                const bool possible =
                    inGrid && board::IsPlayable(to) && !marbles[to] && marbles[(from + to) / 2];
                const Outcome outcome =
                    Jump(b, static_cast<int16_t>(from), static_cast<int16_t>(to));
                QCOMPARE(outcome != Outcome::PutBack, possible);
                if (possible) {
                    ++moves;
                    if (at < history.size()) ++cuts;
                    if (at + 1 < history.size()) ++deepCuts;
                    history.resize(at);
                    history << qMakePair(from, to);
                    jump(from, to, true);
                    ++at;
                }
            }
            QList<bool> now;
            for (int i = 0; i < board::kCellCount; ++i) now << b.Marble(i);
            QCOMPARE(now, marbles);
            QCOMPARE(int(b.MarblesLeft()), int(std::count(marbles.begin(), marbles.end(), true)));
            QCOMPARE(int(b.MoveNo()), at);
            QCOMPARE(b.UndoEnabled(), at > 0);
            QCOMPARE(b.RedoEnabled(), at < history.size());
            QCOMPARE(b.Moves().size(), std::size_t(history.size()));
            for (qsizetype n = 0; n < history.size(); ++n) {
                QCOMPARE(int(b.Moves()[n].From), history[n].first);
                QCOMPARE(int(b.Moves()[n].To), history[n].second);
            }
        }
    }
    qInfo("%d moves, %d of them below an earlier peak, %d discarding two or more", moves, cuts,
          deepCuts);
    // The walk reaches what it is for.
    QVERIFY(deepCuts > 0);
}

void tst_Board::evaluation_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("finishAtLast");
    QTest::addColumn<bool>("showMessage");
    QTest::addColumn<Outcome>("expected");

    const QStringList toCentre{"--000--", "--000--", "0000000", "0110000",
                               "0000000", "--000--", "--000--"};
    const QStringList offCentre{"--000--", "--000--", "0000000", "1100000",
                                "0000000", "--000--", "--000--"};
    const QStringList farApart{"--001--", "--000--", "0000000", "0000000",
                               "0010000", "--100--", "--000--"};
    for (bool finish : {false, true})
        for (bool message : {false, true}) {
            const QByteArray flags =
                QByteArray(finish ? " anywhere" : " centre") + (message ? " message" : " quiet");
            QTest::newRow("one in the centre" + flags)
                << toCentre << int(Cell(3, 1)) << int(Cell(3, 3)) << finish << message
                << Outcome::Won;
            QTest::newRow("one elsewhere" + flags)
                << offCentre << int(Cell(3, 0)) << int(Cell(3, 2)) << finish << message
                << (finish    ? Outcome::Won
                    : message ? Outcome::Lost
                              : Outcome::Moved);
            // Two marbles left far apart: no jump is left.
            QTest::newRow("two far apart" + flags)
                << farApart << int(Cell(4, 2)) << int(Cell(6, 2)) << finish << message
                << (message ? Outcome::Lost : Outcome::Moved);
        }
    // The only jump left lies at either end of a family's range.
    const QList<QPair<QStringList, QByteArray>> edges{
        {{"--000--", "--000--", "1100000", "0000000", "0000000", "--000--", "--111--"},
         "across 14 15 16"},
        {{"--000--", "--000--", "0000000", "0000000", "0000011", "--000--", "--111--"},
         "across 32 33 34"},
        {{"--100--", "--100--", "0000000", "0000000", "0000000", "--000--", "--000-1"},
         "down 2 9 16"},
        {{"--111--", "--000--", "0000000", "0000000", "0000100", "--001--", "--000--"},
         "down 32 39 46"},
    };
    for (const auto& [layout, name] : edges)
        QTest::newRow(name.constData())
            << layout << int(-1) << int(-1) << false << true << Outcome::Moved;
}

void tst_Board::evaluation() {
    QFETCH(QStringList, before);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, finishAtLast);
    QFETCH(bool, showMessage);
    QFETCH(Outcome, expected);
    Board b = BoardOf(before);
    const board::EndRules rules{finishAtLast, showMessage};
    if (from < 0) {
        QCOMPARE(b.Evaluate(rules), expected);
        QVERIFY(b.MovesExist());
        return;
    }
    QCOMPARE(Jump(b, static_cast<int16_t>(from), static_cast<int16_t>(to), rules), expected);
}

void tst_Board::movesExistMatchesEveryLineOfThree() {
    // Brute force: every straight line of three cells wholly on the cross, both directions.
    QList<std::array<int, 3>> lines;
    for (int i = 0; i < board::kCellCount; ++i) {
        const int r = board::Row(i), c = board::Col(i);
        if (c + 2 < 7 && board::IsPlayable(i) && board::IsPlayable(i + 1) &&
            board::IsPlayable(i + 2))
            lines.push_back({i, i + 1, i + 2});
        if (r + 2 < 7 && board::IsPlayable(i) && board::IsPlayable(i + 7) &&
            board::IsPlayable(i + 14))
            lines.push_back({i, i + 7, i + 14});
    }
    QCOMPARE(lines.size(), 38);
    QRandomGenerator random(4242);
    for (int round = 0; round < 5000; ++round) {
        board::Grid grid{};
        const int density = random.bounded(1, 100);
        for (auto& column : grid)
            for (bool& cell : column) cell = random.bounded(100) < density;
        Board b;
        b.NewGame(grid);
        bool expected = false;
        for (const auto& [x, y, z] : lines)
            if (b.Marble(y) && b.Marble(x) != b.Marble(z)) expected = true;
        QCOMPARE(b.MovesExist(), expected);
    }
}

void tst_Board::getExprValIsBitwise() {
    using board::GetExprVal;
    using board::kFalse;
    using board::kTrue;
    QCOMPARE(GetExprVal(kTrue, kTrue, kFalse), kTrue);
    QCOMPARE(GetExprVal(kFalse, kTrue, kTrue), kTrue);
    QCOMPARE(GetExprVal(kTrue, kTrue, kTrue), kFalse);
    QCOMPARE(GetExprVal(kTrue, kFalse, kFalse), kFalse);
    QCOMPARE(GetExprVal(kFalse, kFalse, kFalse), kFalse);
}

QTEST_APPLESS_MAIN(tst_Board)
#include "tst_Board.moc"
