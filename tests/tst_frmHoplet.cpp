// The main window, headless: its shape and places, the menu, the drag, undo and redo by click,
// the move handle, the exit picture, the end announcements, the record check and the unload.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/frmHoplet.h"
#include "settings/frmRecord.h"
#include "tests/MainWindowFixture.h"
#include "tests/WidgetTestMain.h"

using testing::Cell;
using testing::kTwoToCentre;
using testing::MainWindow;
using testing::TextOf;

namespace {

const QStringList kTwoOffCentre{"--000--", "--000--", "1100000", "0000000",
                                "0000000", "--000--", "--000--"};

bool InsideEllipse(QPointF p, const QRectF& r) {
    const QPointF c = r.center();
    const double dx = (p.x() - c.x()) / (r.width() / 2), dy = (p.y() - c.y()) / (r.height() / 2);
    return dx * dx + dy * dy <= 1.0;
}

void CloseRecordWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmRecord*>(w)) delete w;
}

}  // namespace

class tst_frmHoplet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void windowIsTheShapedCircle();
    void clientOriginPutsRingAndBoardOnTheCircle();
    void menuBarShowsGameInsideTheCircle();
    void menuCaptionsAndStates();
    void controlsAtTheirPlaces();
    void captionsFitTheirControls();
    void newGameShowsLayoutAndCounter();
    void validDragMakesTheMove();
    void invalidDropPutsMarbleBack_data();
    void invalidDropPutsMarbleBack();
    void dropWhereNobodyHandlesItKeepsCellEmpty_data();
    void dropWhereNobodyHandlesItKeepsCellEmpty();
    void onlyLeftButtonDrags();
    void dropOverCounterReachesHoleBeneath();
    void lostGrabAbandonsDrag();
    void undoRedoClicks_data();
    void undoRedoClicks();
    void undoRedoFromMenuPlayCues();
    void redoLeavingOneMarbleAnnouncesNothing();
    void winAnnouncesThenStartsAfresh();
    void lossAnnouncedWhenAsked();
    void noCueWithSoundOff();
    void recordCheck_data();
    void recordCheck();
    void newGameDuringWinDoesNotFakeTheTime();
    void unloadStoresRecordAndStopsTimers();
    void unloadWithNothingNewWritesNothing();
    void closeDuringWinAnnouncementStillChecksTheRecord();
    void moveHandleMovesWindowWithLeftOnly_data();
    void moveHandleMovesWindowWithLeftOnly();
    void exitPictureClosesOnItsOwnClick();
};

void tst_frmHoplet::cleanup() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    CloseRecordWindows();
    settings::SetDefaultFlags();
}

void tst_frmHoplet::windowIsTheShapedCircle() {
    MainWindow m;
    QCOMPARE(m.window->size(), QSize(470, 470));
    QVERIFY(m.window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m.window->mask(), QRegion(QRect(20, 19, 447, 448), QRegion::Ellipse));
    QVERIFY(!m.window->mask().contains(QPoint(21, 21)));
    QVERIFY(m.window->mask().contains(QPoint(243, 243)));
    QCOMPARE(m.window->windowTitle(), QStringLiteral("Хоплет"));
}

void tst_frmHoplet::clientOriginPutsRingAndBoardOnTheCircle() {
    // The ring lies on the mask's edge and the centre cell near the circle's centre.
    const QRect ring = frmHoplet::ToWindow(frmHoplet::kBorderClientRect);
    const QRect shape = frmHoplet::kShapeRect;
    QVERIFY(qAbs(ring.left() - shape.left()) <= 3);
    QVERIFY(qAbs(ring.top() - shape.top()) <= 3);
    QVERIFY(qAbs(ring.right() - shape.right()) <= 3);
    QVERIFY(qAbs(ring.bottom() - shape.bottom()) <= 3);
    const QPointF centreCell = frmHoplet::CellRect(board::kCentre).center();
    const QPointF circle = QRectF(shape).center();
    QVERIFY2(QLineF(centreCell, circle).length() <= 8.0,
             qPrintable(QStringLiteral("%1 px off").arg(QLineF(centreCell, circle).length())));
    // Every cell lies wholly inside the circle.
    for (int i = 1; i < board::kCellCount; ++i) {
        if (!board::IsPlayable(i)) continue;
        const QRectF r = frmHoplet::CellRect(i);
        for (QPointF p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            QVERIFY(InsideEllipse(p, shape));
    }
}

void tst_frmHoplet::menuBarShowsGameInsideTheCircle() {
    MainWindow m;
    QMenuBar* bar = m.window->menuBar;
    QCOMPARE(bar->geometry().bottom() + 1, frmHoplet::kClientOrigin.y());
    const QRect game = bar->actionGeometry(m.window->mnuGame->menuAction()).translated(bar->pos());
    for (QPoint p : {game.topLeft(), game.topRight(), game.bottomLeft(), game.bottomRight()})
        QVERIFY2(InsideEllipse(p, frmHoplet::kShapeRect),
                 qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
    // The bar covers no cell, nor the handle or the exit picture.
    const QRect band(0, bar->y(), m.window->width(), bar->height());
    for (int i = 1; i < board::kCellCount; ++i)
        if (board::IsPlayable(i)) QVERIFY(!band.intersects(frmHoplet::CellRect(i)));
    QVERIFY(!band.intersects(m.window->imgMove->geometry()));
    QVERIFY(!band.intersects(m.window->imgExit->geometry()));
    // No entry folds into an overflow button.
    QVERIFY(bar->width() >= bar->sizeHint().width());
}

void tst_frmHoplet::menuCaptionsAndStates() {
    MainWindow m;
    const QList<QAction*> bar = m.window->menuBar->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[0]->text(), QString(70, ' '));
    QCOMPARE(bar[0]->objectName(), QStringLiteral("a"));
    QVERIFY(!bar[0]->isEnabled());
    QCOMPARE(bar[1]->text(), QStringLiteral("&Игра"));
    QCOMPARE(bar[2]->text(), QString(51, ' '));
    QCOMPARE(bar[2]->objectName(), QStringLiteral("b"));
    QVERIFY(!bar[2]->isEnabled());
    QStringList captions;
    for (QAction* action : m.window->mnuGame->actions()) captions << action->text();
    QCOMPARE(
        captions,
        QStringList({"О программе", "Инструкции", "Новая игра", "Повторить        (Shift+click)",
                     "Отменить          (Ctrl+click)", "Выбрать вид", "Опции", "Выход"}));
    QCOMPARE(m.window->mnuNewGame->shortcut(), QKeySequence(Qt::Key_F2));
    QVERIFY(!m.window->mnuUndo->isEnabled());
    QVERIFY(!m.window->mnuRedo->isEnabled());
    for (QAction* action : {m.window->mnuAbout, m.window->mnuInstructions, m.window->mnuNewGame,
                            m.window->mnuSelCrt, m.window->mnuOpt, m.window->mnuExit})
        QVERIFY(action->isEnabled());
}

void tst_frmHoplet::controlsAtTheirPlaces() {
    MainWindow m;
    const QPoint o = frmHoplet::kClientOrigin;
    QCOMPARE(m.window->imgMove->geometry(), QRect(QPoint(104, 72) + o, QSize(32, 32)));
    QCOMPARE(m.window->imgExit->geometry(), QRect(QPoint(336, 72) + o, QSize(32, 32)));
    QCOMPARE(m.window->lblMarblesLeft->geometry(), QRect(QPoint(231, 203) + o, QSize(17, 17)));
    QCOMPARE(m.window->lblWon->geometry(), QRect(QPoint(96, 184) + o, QSize(297, 33)));
    QCOMPARE(m.window->lblLOSE->geometry(), m.window->lblWon->geometry());
    QVERIFY(m.window->lblMarblesLeft->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(m.window->imgMove->cursor().shape(), Qt::SizeAllCursor);
    QVERIFY(m.window->lblWon->isHidden() && m.window->lblLOSE->isHidden());
    QCOMPARE(m.window->lblWon->text(), QStringLiteral("Вы выиграли"));
    QCOMPARE(m.window->lblLOSE->text(), QStringLiteral("Вы проиграли"));
    QCOMPARE(m.window->lblWon->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    QCOMPARE(m.window->lblLOSE->palette().color(QPalette::WindowText), QColor(0, 64, 0));
    QVERIFY(m.window->lblWon->font().bold());
    QCOMPARE(m.window->tmrWon->interval(), 2000);
    QVERIFY(m.window->tmrWon->isSingleShot() && !m.window->tmrWon->isActive());
    QCOMPARE(m.window->tmrLose->interval(), 2000);
}

void tst_frmHoplet::captionsFitTheirControls() {
    MainWindow m;
    for (QLabel* label : {m.window->lblWon, m.window->lblLOSE}) {
        const QFontMetrics metrics(label->font());
        QVERIFY(metrics.horizontalAdvance(label->text()) <= label->width());
        QVERIFY(metrics.height() <= label->height());
    }
    const QFontMetrics counter(m.window->lblMarblesLeft->font());
    QVERIFY(counter.horizontalAdvance(QStringLiteral("33")) <= 17);
    QVERIFY(counter.height() <= 17);
}

void tst_frmHoplet::newGameShowsLayoutAndCounter() {
    MainWindow m({kTwoToCentre, testing::kFullCross});
    QCOMPARE(TextOf(m.window->Scene()), kTwoToCentre);
    QCOMPARE(m.window->lblMarblesLeft->text(), QStringLiteral("2"));
    m.window->setWindowTitle(QString());
    m.Jump(Cell(3, 1), Cell(3, 3));  // a win; the announcement runs
    modLoad::State().CurMap = 2;
    QTest::keyClick(m.window, Qt::Key_F2);
    QCOMPARE(TextOf(m.window->Scene()), testing::kFullCross);
    QCOMPARE(m.window->lblMarblesLeft->text(), QStringLiteral("32"));
    QCOMPARE(m.window->lblMarblesLeft->pos(), QPoint(231, 203) + frmHoplet::kClientOrigin);
    QCOMPARE(m.window->windowTitle(), QStringLiteral("Хоплет"));
    QVERIFY(!m.window->mnuUndo->isEnabled() && !m.window->mnuRedo->isEnabled());
}

void tst_frmHoplet::validDragMakesTheMove() {
    MainWindow m;
    const QPoint from = MainWindow::CentreOf(Cell(3, 1));
    QTest::mousePress(m.handle(), Qt::LeftButton, {}, from);
    // The drag starts at once: the source hides and the marble follows the pointer.
    QVERIFY(m.window->Dragging());
    QVERIFY(!m.window->Scene().Marble(Cell(3, 1)));
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QTest::mouseMove(m.handle(), MainWindow::CentreOf(Cell(3, 3)));
    QTest::mouseRelease(m.handle(), Qt::LeftButton, {}, MainWindow::CentreOf(Cell(3, 3)));
    QVERIFY(!m.window->Dragging());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(TextOf(m.window->Scene()), QStringList({"--111--", "--111--", "1111111", "1001111",
                                                     "1111111", "--111--", "--111--"}));
    QCOMPARE(m.window->lblMarblesLeft->text(), QStringLiteral("31"));
    QCOMPARE(m.window->lblMarblesLeft->pos(), QPoint(174 + 7, 194 + 9) + frmHoplet::kClientOrigin);
    QVERIFY(m.window->mnuUndo->isEnabled());
    QVERIFY(!m.window->mnuRedo->isEnabled());
    QCOMPARE(m.cues, QStringList({"Drop.wav"}));
}

void tst_frmHoplet::invalidDropPutsMarbleBack_data() {
    // The jump rules are the core's, tested there; one of them proves the wiring here, the other
    // rows are what only the window decides: which picture lies under the pointer.
    QTest::addColumn<QPoint>("to");
    QTest::newRow("own hole") << MainWindow::CentreOf(Cell(3, 2));
    QTest::newRow("diagonal") << MainWindow::CentreOf(Cell(5, 4));
    QTest::newRow("onto a marble") << MainWindow::CentreOf(Cell(3, 3));
    // Two cells away, but in the gap beside the hole: background, no snapping.
    QTest::newRow("gap beside the target")
        << frmHoplet::CellRect(Cell(3, 4)).topRight() + QPoint(5, 0);
    QTest::newRow("background corner") << QPoint(90, 120);
}

void tst_frmHoplet::invalidDropPutsMarbleBack() {
    QFETCH(QPoint, to);
    const QStringList sparse{"--000--", "--000--", "0000000", "0011100",
                             "0001000", "--000--", "--000--"};
    MainWindow m({sparse});
    m.Drag(MainWindow::CentreOf(Cell(3, 2)), to);
    QCOMPARE(TextOf(m.window->Scene()), sparse);
    QCOMPARE(m.window->Scene().DragIndex(), 0);
    QCOMPARE(m.window->lblMarblesLeft->text(), QStringLiteral("4"));
    QVERIFY(!m.window->mnuUndo->isEnabled());
    QVERIFY(m.cues.isEmpty());
}

void tst_frmHoplet::dropWhereNobodyHandlesItKeepsCellEmpty_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("exit picture") << "exit";
    QTest::newRow("move handle") << "move";
    QTest::newRow("menu bar") << "menu";
    QTest::newRow("outside the window") << "outside";
    QTest::newRow("outside the circle") << "corner";
}

void tst_frmHoplet::dropWhereNobodyHandlesItKeepsCellEmpty() {
    QFETCH(QString, where);
    MainWindow m;
    const QPoint start = m.window->pos();
    QPoint to = where == "exit"     ? m.window->imgExit->geometry().center()
                : where == "move"   ? m.window->imgMove->geometry().center()
                : where == "menu"   ? QPoint(243, m.window->menuBar->geometry().center().y())
                : where == "corner" ? QPoint(5, 5)
                                    : QPoint(600, 300);
    const int16_t cell = Cell(0, 2);
    // Motion without a button is followed only while the abandoned marble waits for it.
    QVERIFY(!m.window->hasMouseTracking());
    m.Drag(MainWindow::CentreOf(cell), to);
    QVERIFY(m.window->hasMouseTracking());
    QVERIFY(!m.window.isNull());       // neither closed...
    QCOMPARE(m.window->pos(), start);  // ...nor moved
    QVERIFY(!m.window->Scene().Marble(cell));
    QCOMPARE(m.window->Scene().DragIndex(), cell);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Passing over a hole or a marble does not bring it back; the background does.
    QTest::mouseMove(m.handle(), MainWindow::CentreOf(Cell(0, 3)));
    QVERIFY(!m.window->Scene().Marble(cell));
    QTest::mouseMove(m.handle(), QPoint(118, 250));
    QVERIFY(m.window->Scene().Marble(cell));
    QCOMPARE(m.window->Scene().DragIndex(), 0);
    QCOMPARE(TextOf(m.window->Scene()), testing::kFullCross);
    QVERIFY(!m.window->hasMouseTracking());
}

void tst_frmHoplet::onlyLeftButtonDrags() {
    MainWindow m;
    const QPoint at = MainWindow::CentreOf(Cell(3, 1));
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(m.handle(), button, {}, at);
        QVERIFY(!m.window->Dragging());
        QTest::mouseRelease(m.handle(), button, {}, at);
    }
    QCOMPARE(TextOf(m.window->Scene()), testing::kFullCross);
    // Other buttons during a drag are ignored; only the left release drops.
    QTest::mousePress(m.handle(), Qt::LeftButton, {}, at);
    QTest::mouseMove(m.handle(), MainWindow::CentreOf(Cell(3, 3)));
    QTest::mouseClick(m.handle(), Qt::RightButton, Qt::ControlModifier,
                      MainWindow::CentreOf(Cell(3, 3)));
    QVERIFY(m.window->Dragging());
    QTest::mouseRelease(m.handle(), Qt::LeftButton, {}, MainWindow::CentreOf(Cell(3, 3)));
    QCOMPARE(m.window->Board().MoveNo(), 1);
}

void tst_frmHoplet::dropOverCounterReachesHoleBeneath() {
    MainWindow m;
    m.Jump(Cell(3, 1), Cell(3, 3));  // the counter now lies in the hole of (3, 2)
    const QPoint counter = m.window->lblMarblesLeft->geometry().center();
    QVERIFY(frmHoplet::CellRect(Cell(3, 2)).contains(counter));
    m.Drag(MainWindow::CentreOf(Cell(3, 4)), counter);  // (3, 4) over (3, 3) into (3, 2)
    QCOMPARE(m.window->Board().MoveNo(), 2);
    QVERIFY(m.window->Scene().Marble(Cell(3, 2)));
}

void tst_frmHoplet::lostGrabAbandonsDrag() {
    MainWindow m;
    QTest::mousePress(m.handle(), Qt::LeftButton, {}, MainWindow::CentreOf(Cell(0, 2)));
    QEvent deactivate(QEvent::ActivationChange);
    m.window->activateWindow();
    QApplication::sendEvent(m.window, &deactivate);  // still active: nothing happens
    QVERIFY(m.window->Dragging());
    // A release that never arrives: the next move comes without the left button.
    QTest::mouseMove(m.handle(), MainWindow::CentreOf(Cell(1, 2)));
    QMouseEvent move(QEvent::MouseMove, QPointF(MainWindow::CentreOf(Cell(2, 2))),
                     QPointF(m.window->mapToGlobal(MainWindow::CentreOf(Cell(2, 2)))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m.window, &move);
    QVERIFY(!m.window->Dragging());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(m.window->Scene().DragIndex(), Cell(0, 2));
}

void tst_frmHoplet::undoRedoClicks_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("moveNoAfter");
    // Two moves made, one undone: MoveNo 1, one redo pending.
    QTest::newRow("ctrl left on hole")
        << "hole" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("ctrl right on hole")
        << "hole" << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("ctrl middle on background")
        << "background" << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("ctrl in the gap")
        << "gap" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("shift left on background")
        << "background" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2;
    QTest::newRow("shift right on hole")
        << "hole" << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2;
    QTest::newRow("ctrl shift does nothing")
        << "hole" << Qt::LeftButton
        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << 1;
    QTest::newRow("ctrl alt does nothing")
        << "hole" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
        << 1;
    QTest::newRow("no modifier does nothing")
        << "background" << Qt::RightButton << Qt::KeyboardModifiers() << 1;
    QTest::newRow("ctrl right on a marble does nothing")
        << "marble" << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 1;
}

void tst_frmHoplet::undoRedoClicks() {
    QFETCH(QString, where);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, moveNoAfter);
    MainWindow m;
    m.Jump(Cell(1, 3), Cell(3, 3));
    m.Jump(Cell(2, 1), Cell(2, 3));
    m.window->mnuUndo->trigger();
    QCOMPARE(m.window->Board().MoveNo(), 1);
    m.cues.clear();
    const QPoint at = where == "hole"     ? MainWindow::CentreOf(Cell(1, 3))
                      : where == "marble" ? MainWindow::CentreOf(Cell(5, 3))
                      : where == "gap"
                          ? frmHoplet::CellRect(Cell(4, 4)).bottomRight() + QPoint(8, 8)
                          : QPoint(118, 250);
    m.Click(at, button, modifiers);
    QCOMPARE(int(m.window->Board().MoveNo()), moveNoAfter);
    QCOMPARE(m.window->mnuUndo->isEnabled(), moveNoAfter > 0);
    QCOMPARE(m.window->mnuRedo->isEnabled(), moveNoAfter < 2);
    QCOMPARE(m.cues.size(), moveNoAfter == 1 ? 0 : 1);
    QCOMPARE(m.window->lblMarblesLeft->text(), QString::number(32 - moveNoAfter));
}

void tst_frmHoplet::undoRedoFromMenuPlayCues() {
    MainWindow m;
    m.window->mnuUndo->trigger();  // disabled: nothing
    QVERIFY(m.cues.isEmpty());
    m.Jump(Cell(3, 1), Cell(3, 3));
    m.window->mnuUndo->trigger();
    QCOMPARE(m.window->lblMarblesLeft->pos(),
             frmHoplet::CellRect(Cell(3, 3)).topLeft() + QPoint(7, 9));
    m.window->mnuRedo->trigger();
    QCOMPARE(m.cues, QStringList({"Drop.wav", "Drop.wav", "Drop.wav"}));
    QCOMPARE(m.window->lblMarblesLeft->pos(),
             frmHoplet::CellRect(Cell(3, 2)).topLeft() + QPoint(7, 9));
}

void tst_frmHoplet::redoLeavingOneMarbleAnnouncesNothing() {
    // Only a dragged move is evaluated: a redo that leaves one marble announces nothing.
    const QStringList three{"--000--", "--000--", "0000000", "1101000",
                            "0000000", "--000--", "--000--"};
    MainWindow m({three});
    m.Jump(Cell(3, 0), Cell(3, 2));
    m.Jump(Cell(3, 3), Cell(3, 1));  // one marble off centre, quiet rules: the game waits
    QVERIFY(!m.window->Announcing());
    m.window->mnuUndo->trigger();
    settings::Program().FinishAtLast = true;
    settings::Program().ShowMessage = true;
    m.window->mnuRedo->trigger();
    QCOMPARE(m.window->Board().CountMarbles(), 1);
    QVERIFY(!m.window->Announcing());
    QVERIFY(m.window->lblWon->isHidden() && m.window->lblLOSE->isHidden());
}

void tst_frmHoplet::winAnnouncesThenStartsAfresh() {
    MainWindow m({kTwoToCentre});
    m.Jump(Cell(3, 1), Cell(3, 3));
    // The board is cleared, the counter stays where the last jumped marble was.
    for (int i = 0; i < board::kCellCount; ++i)
        QVERIFY(!m.window->Scene().Marble(i) && !m.window->Scene().Hole(i));
    QVERIFY(!m.window->lblWon->isHidden());
    QCOMPARE(m.window->lblMarblesLeft->text(), QStringLiteral("1"));
    QCOMPARE(m.window->lblMarblesLeft->pos(),
             frmHoplet::CellRect(Cell(3, 2)).topLeft() + QPoint(7, 9));
    QVERIFY(m.window->tmrWon->isActive());
    QCOMPARE(m.cues, QStringList({"Drop.wav", "APPLAUSE.wav"}));
    m.window->tmrWon_Timer();
    QVERIFY(m.window->lblWon->isHidden());
    QVERIFY(!m.window->tmrWon->isActive());
    for (int i = 0; i < board::kCellCount; ++i)
        QCOMPARE(m.window->Scene().Hole(i), board::IsPlayable(i));
    QCOMPARE(TextOf(m.window->Scene()), kTwoToCentre);
    QCOMPARE(m.window->lblMarblesLeft->text(), QStringLiteral("2"));
    QCOMPARE(m.window->lblMarblesLeft->pos(), QPoint(231, 203) + frmHoplet::kClientOrigin);
}

void tst_frmHoplet::lossAnnouncedWhenAsked() {
    MainWindow m({kTwoOffCentre});
    settings::Program().ShowMessage = true;
    m.Jump(Cell(2, 0), Cell(2, 2));
    QVERIFY(!m.window->lblLOSE->isHidden());
    QVERIFY(m.window->lblWon->isHidden());
    QVERIFY(m.window->tmrLose->isActive());
    QCOMPARE(m.cues, QStringList({"Drop.wav", "LOSE.wav"}));
    m.window->tmrLose_Timer();
    QVERIFY(m.window->lblLOSE->isHidden());
    QCOMPARE(TextOf(m.window->Scene()), kTwoOffCentre);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmRecord*>(w));  // a loss never reaches the record
}

void tst_frmHoplet::noCueWithSoundOff() {
    MainWindow m({kTwoToCentre});
    settings::Program().SoundOn = false;
    m.Jump(Cell(3, 1), Cell(3, 3));
    m.window->mnuUndo->trigger();
    m.window->mnuRedo->trigger();
    QVERIFY(m.cues.isEmpty());
}

void tst_frmHoplet::recordCheck_data() {
    // The window's wiring; the rules' own table is in tst_Record.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("record");
    QTest::addColumn<int>("minTimeAfter");
    QTest::newRow("later 9 min") << "36000" << 540 << true << 32400;
    QTest::newRow("equal is no record") << "36000" << 600 << false << 36000;
}

void tst_frmHoplet::recordCheck() {
    QFETCH(QString, stored);
    QFETCH(int, seconds);
    QFETCH(bool, record);
    QFETCH(int, minTimeAfter);
    testing::SetLayouts({kTwoToCentre});
    MainWindow m({kTwoToCentre});
    delete m.window.data();
    m.store->values["MinTime"] = stored;
    m.Open();
    // The announcement's two seconds count.
    m.now += seconds * 1000 - 2000;
    m.Jump(Cell(3, 1), Cell(3, 3));
    m.now += 2000;
    m.window->tmrWon_Timer();
    frmRecord* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmRecord*>(w) && w->isVisible()) shown = qobject_cast<frmRecord*>(w);
    QCOMPARE(shown != nullptr, record);
    // The name window names the time it was opened for.
    if (shown) QCOMPARE(shown->MinTime(), minTimeAfter);
    QCOMPARE(m.window->MinTime(), minTimeAfter);
    m.window->close();
    QCOMPARE(m.store->values.value("MinTime"), QString::number(minTimeAfter));
}

void tst_frmHoplet::newGameDuringWinDoesNotFakeTheTime() {
    // The won game is timed from its own start, not from a game begun during the announcement.
    MainWindow m({kTwoToCentre});
    m.now += 600'000;
    m.Jump(Cell(3, 1), Cell(3, 3));
    m.now += 1000;
    m.window->mnuNewGame->trigger();
    m.now += 1000;
    m.window->tmrWon_Timer();
    QCOMPARE(m.window->MinTime(), 36120);
}

void tst_frmHoplet::unloadStoresRecordAndStopsTimers() {
    MainWindow m({kTwoToCentre});
    delete m.window.data();
    m.store->values = {{"RecName", "Анна"}};
    m.Open();
    m.Jump(Cell(3, 1), Cell(3, 3));
    QVERIFY(m.window->tmrWon->isActive());
    QPointer<QTimer> timer = m.window->tmrWon;
    m.window->mnuExit->trigger();
    // One write holds both: the time (the announcement counted out) and the name.
    QCOMPARE(m.store->writes,
             QList<settings::StoredValues>({{{"MinTime", "120"}, {"RecName", "Анна"}}}));
    QVERIFY(timer.isNull() || !timer->isActive());
    QTRY_VERIFY(m.window.isNull());
}

void tst_frmHoplet::unloadWithNothingNewWritesNothing() {
    // A close after a run without a record leaves the stored pair alone: no rewrite, and an
    // edit made meanwhile by another program survives (the rules' table is in tst_Record).
    MainWindow m;
    delete m.window.data();
    m.store->values = {{"MinTime", "36000"}, {"RecName", "Аня"}};
    m.Open();
    m.window->close();
    QVERIFY(m.store->writes.isEmpty());
}

void tst_frmHoplet::closeDuringWinAnnouncementStillChecksTheRecord() {
    // Closed half-way through the win announcement: the best-time check runs as if the
    // announcement had run out, and the name window outlives the main window.
    MainWindow m({kTwoToCentre});
    m.now += 8000;
    m.Jump(Cell(3, 1), Cell(3, 3));  // won at 8 s, announced until 10 s
    QVERIFY(m.window->tmrWon->isActive());
    m.now += 700;
    m.window->close();
    QTRY_VERIFY(m.window.isNull());
    frmRecord* named = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<frmRecord*>(w); r && r->isVisible()) named = r;
    QVERIFY(named);
    QCOMPARE(named->MinTime(), 600);
    QCOMPARE(m.store->values.value("MinTime"), QStringLiteral("600"));
    named->Text1->setText(QStringLiteral("Закрывший"));
    named->Command1->click();
    QCOMPARE(m.store->values.value("RecName"), QStringLiteral("Закрывший"));
    QCOMPARE(m.store->values.value("MinTime"), QStringLiteral("600"));
}

void tst_frmHoplet::moveHandleMovesWindowWithLeftOnly_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers() << true;
    QTest::newRow("shift left") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << true;
    QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers() << false;
    QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers() << false;
}

void tst_frmHoplet::moveHandleMovesWindowWithLeftOnly() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, moves);
    MainWindow m;
    m.window->move(100, 100);
    const QPoint start = m.window->pos();
    const QPoint grab = m.window->imgMove->geometry().center();
    QTest::mousePress(m.handle(), button, modifiers, grab);
    // The grabbed point stays under the pointer: the window follows by the pointer's travel.
    QTest::mouseMove(m.handle(), grab + QPoint(30, 20));
    // Where the pointer now is, in the window's own coordinates.
    const QPoint released = moves ? grab : grab + QPoint(30, 20);
    QTest::mouseRelease(m.handle(), button, modifiers, released);
    QCOMPARE(m.window->pos(), moves ? start + QPoint(30, 20) : start);
}

void tst_frmHoplet::exitPictureClosesOnItsOwnClick() {
    MainWindow m;
    const QPoint exit = m.window->imgExit->geometry().center();
    QTest::mouseClick(m.handle(), Qt::RightButton, {}, exit);
    QVERIFY(!m.window.isNull() && m.window->isVisible());
    QTest::mouseClick(m.handle(), Qt::LeftButton, {}, exit);
    QTRY_VERIFY(m.window.isNull());
    // A first run stores the defaults, both keys in one write.
    QCOMPARE(m.store->writes,
             QList<settings::StoredValues>({{{"MinTime", "300000"}, {"RecName", "Игрок 1"}}}));
}

HOPLET_WIDGET_TEST_MAIN(tst_frmHoplet)
#include "tst_frmHoplet.moc"
