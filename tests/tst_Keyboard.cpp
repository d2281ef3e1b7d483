// Play without a mouse, headless: the board's cursor, pick and drop, Esc, the edges of the
// cross, undo and redo keys, keys held back during a drag and an announcement, a keyboard move
// that leaves everything as the same mouse move, F10, and Enter on the dialogs' focused buttons.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "app/frmHoplet.h"
#include "layouts/frmCard.h"
#include "settings/Options.h"
#include "settings/frmRecord.h"
#include "tests/MainWindowFixture.h"

using testing::Cell;
using testing::kTwoToCentre;
using testing::MainWindow;
using testing::TextOf;

namespace {

/// Keys written as words: U D L R arrows, a leading "+" for Shift (+L), sp, rsp (Space held
/// down: a repeat), ret, esc, ^z, ^y, ^Z (Ctrl+Shift+Z).
void Press(QWidget* w, const QString& keys) {
    const QMap<QString, QKeyCombination> words{
        {QStringLiteral("U"), Qt::Key_Up},
        {QStringLiteral("D"), Qt::Key_Down},
        {QStringLiteral("L"), Qt::Key_Left},
        {QStringLiteral("R"), Qt::Key_Right},
        {QStringLiteral("sp"), Qt::Key_Space},
        {QStringLiteral("ret"), Qt::Key_Return},
        {QStringLiteral("esc"), Qt::Key_Escape},
        {QStringLiteral("^z"), Qt::ControlModifier | Qt::Key_Z},
        {QStringLiteral("^y"), Qt::ControlModifier | Qt::Key_Y},
        {QStringLiteral("^Z"), Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z}};
    for (const QString& k : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (k == QLatin1String("rsp")) {
            QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                           true);
            QApplication::sendEvent(w, &held);
            continue;
        }
        const bool shift = k.startsWith(QLatin1Char('+'));
        const QString word = shift ? k.mid(1) : k;
        QVERIFY2(words.contains(word), qPrintable(QStringLiteral("unknown key word ") + k));
        const QKeyCombination key = words.value(word);
        QTest::keyClick(w, key.key(),
                        key.keyboardModifiers() | (shift ? Qt::ShiftModifier : Qt::NoModifier));
    }
}

void Activate(MainWindow& m) {
    m.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.window));
}

/// Everything a move leaves behind that a player or the next move could tell apart.
struct Trace {
    QStringList board;
    int marblesLeft;
    int counterCell;
    QString counterText;
    QPoint counterPos;
    QList<int> history;
    bool undo, redo, announcing;
    QStringList cues;
    friend bool operator==(const Trace&, const Trace&) = default;
};

Trace TraceOf(const MainWindow& m) {
    const board::Board& b = m.window->Board();
    QList<int> history;
    for (const board::Move& move : b.Moves()) history << move.From << move.To;
    return {TextOf(m.window->Scene()),       b.MarblesLeft(),
            m.window->Scene().CounterCell(), m.window->lblMarblesLeft->text(),
            m.window->lblMarblesLeft->pos(), history << b.MoveNo() << m.window->Scene().DragIndex(),
            m.window->mnuUndo->isEnabled(),  m.window->mnuRedo->isEnabled(),
            m.window->Announcing(),          m.cues};
}

}  // namespace

class tst_Keyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void boardTakesTheFocusAndCursorStartsOnCentre();
    void keysPlayTheBoard_data();
    void keysPlayTheBoard();
    void keyboardMoveLeavesWhatTheMouseMoveLeaves_data();
    void keyboardMoveLeavesWhatTheMouseMoveLeaves();
    void keysIgnoredWhileTheMouseDragsOrDuringAnnouncement_data();
    void keysIgnoredWhileTheMouseDragsOrDuringAnnouncement();
    void cursorDrawnOnlyAfterAKeyAndWithFocus();
    void mousePressDropsTheKeyboardPick();
    void undoRedoKeysAreNoMenuShortcuts();
    void f10OpensTheGameMenu();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
};

void tst_Keyboard::cleanup() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmRecord*>(w) || qobject_cast<frmCard*>(w)) delete w;
    settings::SetDefaultFlags();
}

void tst_Keyboard::boardTakesTheFocusAndCursorStartsOnCentre() {
    // A keyboard player starts playing at once: no click is needed to reach the board.
    MainWindow m;
    Activate(m);
    QVERIFY(m.window->hasFocus());
    QCOMPARE(m.window->KeyCursor(), board::kCentre);
    QCOMPARE(m.window->KeyPick(), int16_t{0});
}

void tst_Keyboard::keysPlayTheBoard_data() {
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("board");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("moveNo");

    const QStringList full = testing::kFullCross;
    const QStringList d2ToD4{"--111--", "--101--", "1110111", "1111111",
                             "1111111", "--111--", "--111--"};
    // The first key already acts: Up moves the cursor from d4 to d3.
    QTest::newRow("first key moves the cursor") << full << "U" << full << int(Cell(2, 3)) << 0 << 0;
    QTest::newRow("valid jump") << full << "U U sp D D sp" << d2ToD4 << int(Cell(3, 3)) << 0 << 1;
    QTest::newRow("valid jump by Enter")
        << full << "U U ret D D ret" << d2ToD4 << int(Cell(3, 3)) << 0 << 1;
    QTest::newRow("Shift+arrow jumps") << full << "U U +D" << d2ToD4 << int(Cell(3, 3)) << 0 << 1;
    QTest::newRow("refused: onto a marble")
        << full << "U U sp D sp" << full << int(Cell(2, 3)) << 0 << 0;
    QTest::newRow("refused: one cell away")
        << full << "U sp D sp" << full << int(Cell(3, 3)) << 0 << 0;
    QTest::newRow("refused: Shift+arrow over the edge")
        << full << "L L +L" << full << int(Cell(3, 1)) << 0 << 0;
    QTest::newRow("drop on the picked cell itself")
        << full << "U sp sp" << full << int(Cell(2, 3)) << 0 << 0;
    QTest::newRow("pick marks, cursor moves on")
        << full << "U U sp D" << full << int(Cell(2, 3)) << int(Cell(1, 3)) << 0;
    QTest::newRow("held Space picks once")
        << full << "U sp rsp" << full << int(Cell(2, 3)) << int(Cell(2, 3)) << 0;
    QTest::newRow("Esc puts the pick back")
        << full << "U U sp D esc" << full << int(Cell(2, 3)) << 0 << 0;
    QTest::newRow("nothing to pick on an empty cell")
        << full << "sp" << full << int(Cell(3, 3)) << 0 << 0;
    // The cross's edges and corners: the cursor stays where the next cell is off the cross.
    QTest::newRow("left edge") << full << "L L L L" << full << int(Cell(3, 0)) << 0 << 0;
    QTest::newRow("right edge") << full << "R R R R" << full << int(Cell(3, 6)) << 0 << 0;
    QTest::newRow("top edge") << full << "U U U U" << full << int(Cell(0, 3)) << 0 << 0;
    QTest::newRow("bottom edge") << full << "D D D D" << full << int(Cell(6, 3)) << 0 << 0;
    QTest::newRow("corner beside c1") << full << "U U U L L" << full << int(Cell(0, 2)) << 0 << 0;
    QTest::newRow("corner above a3") << full << "U L L L U" << full << int(Cell(2, 0)) << 0 << 0;
    QTest::newRow("corner below g5") << full << "D R R R D" << full << int(Cell(4, 6)) << 0 << 0;
    QTest::newRow("corner beside e7") << full << "D D D R R" << full << int(Cell(6, 4)) << 0 << 0;
    QTest::newRow("round the cross") << full << "U U U R D D R R D D L L D D L U U L L U U R R U U"
                                     << full << int(Cell(0, 3)) << 0 << 0;
    // Undo and redo by the standard keys, through the same operations as the menu.
    QTest::newRow("Ctrl+Z undoes")
        << full << "U U sp D D sp ^z" << full << int(Cell(3, 3)) << 0 << 0;
    QTest::newRow("Ctrl+Y redoes") << full << "U U +D ^z ^y" << d2ToD4 << int(Cell(3, 3)) << 0 << 1;
    QTest::newRow("Ctrl+Shift+Z redoes")
        << full << "U U +D ^z ^Z" << d2ToD4 << int(Cell(3, 3)) << 0 << 1;
    QTest::newRow("undo drops a pick")
        << full << "U U +D sp ^z" << full << int(Cell(3, 3)) << 0 << 0;
    QTest::newRow("Ctrl+Z with nothing to undo")
        << full << "^z" << full << int(Cell(3, 3)) << 0 << 0;
}

void tst_Keyboard::keysPlayTheBoard() {
    QFETCH(QStringList, layout);
    QFETCH(QString, keys);
    QFETCH(QStringList, board);
    QFETCH(int, cursor);
    QFETCH(int, pick);
    QFETCH(int, moveNo);
    MainWindow m({layout});
    Activate(m);
    Press(m.window, keys);
    QCOMPARE(TextOf(m.window->Scene()), board);
    QCOMPARE(int(m.window->KeyCursor()), cursor);
    QCOMPARE(int(m.window->KeyPick()), pick);
    QCOMPARE(int(m.window->Board().MoveNo()), moveNo);
    // A picked marble stays shown, and no marble is ever left hidden by the keyboard.
    QCOMPARE(int(m.window->Scene().DragIndex()), 0);
    QCOMPARE(TextOf(m.window->Board()), board);
}

void tst_Keyboard::keyboardMoveLeavesWhatTheMouseMoveLeaves_data() {
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("showMessage");

    const QStringList full = testing::kFullCross;
    QTest::newRow("a move") << full << int(Cell(1, 3)) << int(Cell(3, 3)) << "U U sp D D sp"
                            << false;
    QTest::newRow("a refused jump")
        << full << int(Cell(1, 3)) << int(Cell(2, 3)) << "U U sp D sp" << false;
    QTest::newRow("a drop on its own cell")
        << full << int(Cell(2, 3)) << int(Cell(2, 3)) << "U sp sp" << false;
    QTest::newRow("a win") << kTwoToCentre << int(Cell(3, 1)) << int(Cell(3, 3)) << "L L +R"
                           << false;
    const QStringList dead{"--000--", "--000--", "0000000", "0110001",
                           "0000000", "--000--", "--000--"};
    QTest::newRow("a loss") << dead << int(Cell(3, 1)) << int(Cell(3, 3)) << "L L sp R R sp"
                            << true;
}

void tst_Keyboard::keyboardMoveLeavesWhatTheMouseMoveLeaves() {
    // The keyboard's drop is the mouse's drop: the core, counter, history, menu and cue agree.
    QFETCH(QStringList, layout);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, keys);
    QFETCH(bool, showMessage);
    settings::Program().ShowMessage = showMessage;
    MainWindow mouse({layout});
    mouse.Jump(from, to);
    MainWindow keyboard({layout});
    Activate(keyboard);
    Press(keyboard.window, keys);
    const Trace byMouse = TraceOf(mouse), byKeys = TraceOf(keyboard);
    QCOMPARE(byKeys.board, byMouse.board);
    QCOMPARE(byKeys.counterText, byMouse.counterText);
    QCOMPARE(byKeys.counterPos, byMouse.counterPos);
    QCOMPARE(byKeys.history, byMouse.history);
    QCOMPARE(byKeys.cues, byMouse.cues);
    QVERIFY(byKeys == byMouse);
}

void tst_Keyboard::keysIgnoredWhileTheMouseDragsOrDuringAnnouncement_data() {
    QTest::addColumn<bool>("drag");
    QTest::newRow("during a mouse drag") << true;
    QTest::newRow("during the win announcement") << false;
}

void tst_Keyboard::keysIgnoredWhileTheMouseDragsOrDuringAnnouncement() {
    // The board is the mouse's during its drag and has nothing to play while it is cleared.
    QFETCH(bool, drag);
    MainWindow m({drag ? testing::kFullCross : kTwoToCentre});
    Activate(m);
    if (drag) {
        QTest::mousePress(m.handle(), Qt::LeftButton, {}, MainWindow::CentreOf(Cell(1, 3)));
        QTest::mouseMove(m.handle(), MainWindow::CentreOf(Cell(2, 3)));
        QVERIFY(m.window->Dragging());
    } else {
        m.Jump(Cell(3, 1), Cell(3, 3));
        QVERIFY(m.window->Announcing());
    }
    const QStringList before = TextOf(m.window->Scene());
    const QStringList cues = m.cues;
    Press(m.window, "U sp D sp +L ^z ^y esc");
    QCOMPARE(m.window->KeyCursor(), board::kCentre);
    QCOMPARE(m.window->KeyPick(), int16_t{0});
    QVERIFY(!m.window->KeyCursorShown());
    QCOMPARE(TextOf(m.window->Scene()), before);
    QCOMPARE(m.cues, cues);
    if (drag) {
        QTest::mouseRelease(m.handle(), Qt::LeftButton, {}, MainWindow::CentreOf(Cell(3, 3)));
        QCOMPARE(int(m.window->Board().MoveNo()), 1);  // the drag itself goes on unharmed
    }
}

void tst_Keyboard::cursorDrawnOnlyAfterAKeyAndWithFocus() {
    // A mouse player never sees the cursor: it appears with the first key, on the focused board.
    MainWindow m;
    Activate(m);
    const QRect around = frmHoplet::CellRect(board::kCentre).adjusted(-5, -5, 5, 5);
    const QPoint edge = around.topLeft() + QPoint(1, around.height() / 2);
    const QColor background(255, 255, 192);
    QCOMPARE(m.window->grab().toImage().pixelColor(edge), background);
    QVERIFY(!m.window->KeyCursorShown());

    Press(m.window, "U D");
    QVERIFY(m.window->KeyCursorShown());
    QCOMPARE(m.window->grab().toImage().pixelColor(edge), QColor(Qt::black));

    m.window->clearFocus();
    QVERIFY(!m.window->KeyCursorShown());
    QCOMPARE(m.window->grab().toImage().pixelColor(edge), background);
    m.window->setFocus();
    QVERIFY(m.window->KeyCursorShown());
}

void tst_Keyboard::mousePressDropsTheKeyboardPick() {
    MainWindow m;
    Activate(m);
    Press(m.window, "U sp");
    QCOMPARE(m.window->KeyPick(), Cell(2, 3));
    // A press on the background: no drag, no undo; the keyboard's marks go away.
    m.Click(MainWindow::CentreOf(Cell(3, 3)) + QPoint(25, 25), Qt::LeftButton, {});
    QCOMPARE(m.window->KeyPick(), int16_t{0});
    QVERIFY(!m.window->KeyCursorShown());
    QCOMPARE(TextOf(m.window->Scene()), testing::kFullCross);
    // The next key shows the cursor again where it was.
    Press(m.window, "D");
    QVERIFY(m.window->KeyCursorShown());
    QCOMPARE(m.window->KeyCursor(), board::kCentre);
}

void tst_Keyboard::undoRedoKeysAreNoMenuShortcuts() {
    // A shortcut on a menu item would show in its caption.
    MainWindow m;
    QVERIFY(m.window->mnuUndo->shortcuts().isEmpty());
    QVERIFY(m.window->mnuRedo->shortcuts().isEmpty());
}

void tst_Keyboard::f10OpensTheGameMenu() {
    // F10 is the same key in every keyboard layout, unlike the menu's access key.
    MainWindow m;
    Activate(m);
    QTest::keyClick(m.window, Qt::Key_F10);
    QTRY_VERIFY(m.window->mnuGame->isVisible());
    QCOMPARE(m.window->mnuGame->activeAction(), m.window->mnuAbout);
    m.window->mnuGame->close();
}

void tst_Keyboard::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::newRow("chooser OK, Return") << "frmCard" << int(Qt::Key_Return);
    QTest::newRow("chooser OK, Enter") << "frmCard" << int(Qt::Key_Enter);
    QTest::newRow("name window OK, Return") << "frmRecord" << int(Qt::Key_Return);
}

void tst_Keyboard::enterPressesTheFocusedButton() {
    // A button without the default role still answers Enter while it has the focus.
    QFETCH(QString, window);
    QFETCH(int, key);
    testing::SetLayouts(QList<QStringList>{testing::kFullCross, kTwoToCentre});
    QPointer<QWidget> w;
    QPushButton* ok = nullptr;
    int newGames = 0;
    const auto best = std::make_shared<settings::Record>(std::make_shared<testing::MemoryStore>());
    if (window == QLatin1String("frmCard")) {
        frmCard* card = frmCard::Open([&newGames] { ++newGames; });
        card->List1->setCurrentRow(1);
        w = card;
        ok = card->Command2;
    } else {
        frmRecord* record = frmRecord::ShowRecord(best);
        record->Text1->setText(QStringLiteral("Аня"));
        w = record;
        ok = record->Command1;
    }
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key(key));
    QTRY_VERIFY(w.isNull() || w->isHidden());
    if (window == QLatin1String("frmCard")) {
        QCOMPARE(newGames, 1);
        QCOMPARE(modLoad::State().CurMap, 2);
    } else {
        QCOMPARE(best->RecName(), QStringLiteral("Аня"));
    }
}

QTEST_MAIN(tst_Keyboard)
#include "tst_Keyboard.moc"
