// Thousands of random presses, drags, releases, keys and timer ticks on the real window; after
// every event the board, the counter and the menu must still agree.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include "tests/MainWindowFixture.h"
#include "tests/RandomSeed.h"
#include "tests/WidgetTestMain.h"

using testing::MainWindow;

namespace {

const QList<QStringList> kLayouts{
    testing::kFullCross,
    {"--000--", "--010--", "0011100", "0001000", "0001000", "--000--", "--000--"},
    {"--000--", "--000--", "0000000", "0110000", "0000000", "--000--", "--000--"},
    {"1111111", "1111111", "1111111", "1111111", "1111111", "1111111", "1111111"},
};

constexpr Qt::MouseButton kButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};

}  // namespace

class tst_HostilePlay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void randomInputKeepsInvariants();

private:
    QPoint RandomPoint(QRandomGenerator& random, const frmHoplet& window) const;
    void CheckInvariants(const frmHoplet& window, int layoutMarbles, int step);
};

void tst_HostilePlay::cleanup() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    settings::SetDefaultFlags();
}

QPoint tst_HostilePlay::RandomPoint(QRandomGenerator& random, const frmHoplet& window) const {
    const int kind = random.bounded(100);
    if (kind < 55) {
        int cell = 0;
        while (!board::IsPlayable(cell)) cell = random.bounded(board::kCellCount);
        const QRect r = frmHoplet::CellRect(cell);
        return r.topLeft() + QPoint(random.bounded(r.width()), random.bounded(r.height()));
    }
    if (kind < 63) return window.imgMove->geometry().center();
    if (kind < 68) return window.imgExit->geometry().center();
    if (kind < 74) return window.lblMarblesLeft->geometry().center();
    if (kind < 80) return QPoint(243, window.menuBar->geometry().center().y());
    if (kind < 88) return QPoint(random.bounded(-200, 700), random.bounded(-200, 700));
    return QPoint(random.bounded(470), random.bounded(470));
}

void tst_HostilePlay::CheckInvariants(const frmHoplet& window, int layoutMarbles, int step) {
    const board::Board& b = window.Board();
    const BoardScene& seen = window.Scene();
    const QByteArray where = "step " + QByteArray::number(step);
    QVERIFY2(window.lblMarblesLeft->text() == QString::number(b.MarblesLeft()), where);
    // What the window shows is the position, but for a marble lifted by a drag.
    if (!window.Announcing())
        for (int i = 0; i < board::kCellCount; ++i)
            QVERIFY2(seen.Marble(i) == (b.Marble(i) && i != seen.DragIndex()), where);
    QVERIFY2(seen.DragIndex() == 0 || b.Marble(seen.DragIndex()), where);
    QVERIFY2(window.mnuUndo->isEnabled() == (b.MoveNo() > 0), where);
    QVERIFY2(window.mnuUndo->isEnabled() == b.UndoEnabled(), where);
    QVERIFY2(window.mnuRedo->isEnabled() == b.RedoEnabled(), where);
    for (int i = 0; i < board::kCellCount; ++i)
        if (b.Marble(i)) QVERIFY2(board::IsPlayable(i), where);
    QVERIFY2(b.MoveNo() >= 0 && b.MoveNo() <= std::max(0, layoutMarbles - 1), where);
    QVERIFY2(window.Dragging() == (QApplication::overrideCursor() != nullptr), where);
}

void tst_HostilePlay::randomInputKeepsInvariants() {
    // The same events at every run, so a failure repeats; HOPLET_SEED plays another sequence.
    const std::optional<quint32> given = testing::RandomSeed(20240117);
    QVERIFY2(given, "HOPLET_SEED must be a number from 0 to 4294967295");
    const quint32 seed = *given;
    QRandomGenerator random(seed);
    const int events = qEnvironmentVariableIntValue("HOPLET_EVENTS") > 0
                           ? qEnvironmentVariableIntValue("HOPLET_EVENTS")
                           : 20000;

    MainWindow m(kLayouts);
    auto layoutMarbles = [] {
        const bool* cells = modLoad::Current().Cells[0].data();
        return int(std::count_if(cells, cells + 49, [](bool c) { return c; }));
    };
    Qt::MouseButtons held;
    QPoint last(240, 240);
    int restarts = 0, moves = 0;
    for (int step = 0; step < events; ++step) {
        if (m.window.isNull()) {  // closed by the exit picture or "Выход": start again
            held = {};
            ++restarts;
            m.Open();
            if (QTest::currentTestFailed()) return;
        }
        frmHoplet& w = *m.window;
        Qt::KeyboardModifiers modifiers;
        if (random.bounded(4) != 0) {
            if (random.bounded(2)) modifiers |= Qt::ShiftModifier;
            if (random.bounded(2)) modifiers |= Qt::ControlModifier;
            if (random.bounded(5) == 0) modifiers |= Qt::AltModifier;
        }
        const int action = random.bounded(100);
        const int moveNoBefore = w.Board().MoveNo();
        if (action < 30 && !held) {
            // A whole gesture, often a jump's length along a line.
            QPoint from = RandomPoint(random, w);
            QList<int> marbles;
            for (int i = 1; i < board::kCellCount; ++i)
                if (w.Scene().Marble(i)) marbles << i;
            if (!marbles.isEmpty() && random.bounded(4))
                from = MainWindow::CentreOf(marbles[random.bounded(int(marbles.size()))]);
            const QPoint jumps[] = {{100, 0}, {-100, 0}, {0, 100}, {0, -100}};
            const QPoint to =
                random.bounded(4) ? from + jumps[random.bounded(4)] : RandomPoint(random, w);
            m.Drag(from, to, modifiers);
            last = to;
        } else if (action < 37) {
            const Qt::MouseButton button = kButtons[random.bounded(3)];
            if (!(held & button)) {
                last = RandomPoint(random, w);
                QTest::mousePress(m.handle(), button, modifiers, last);
                held |= button;
            }
        } else if (action < 55) {
            // Often a jump's length away from where the pointer went down.
            const QPoint jumps[] = {{100, 0}, {-100, 0}, {0, 100}, {0, -100}};
            last = random.bounded(2) ? last + jumps[random.bounded(4)] : RandomPoint(random, w);
            QTest::mouseMove(m.handle(), last);
        } else if (action < 72) {
            const Qt::MouseButton button = kButtons[random.bounded(3)];
            if (held & button) {
                QTest::mouseRelease(m.handle(), button, modifiers, last);
                held &= ~button;
            }
        } else if (action < 77) {
            QTest::keyClick(&w, Qt::Key_F2);
        } else if (action < 84) {
            w.mnuUndo->trigger();
        } else if (action < 90) {
            w.mnuRedo->trigger();
        } else if (action < 94) {
            m.now += random.bounded(1, 600'000);
            if (w.tmrWon->isActive()) w.tmrWon_Timer();
            if (w.tmrLose->isActive()) w.tmrLose_Timer();
        } else if (action < 96) {
            // As the chooser's OK does.
            modLoad::State().CurMap = random.bounded(1, int(kLayouts.size()) + 1);
            w.NewGame();
        } else if (action < 98) {
            settings::Program().FinishAtLast = random.bounded(2);
            settings::Program().ShowMessage = random.bounded(2);
        } else if (action < 99 && !QApplication::activeModalWidget()) {
            // Another window pops up in the middle of whatever is going on.
            QEvent deactivate(QEvent::ActivationChange);
            QApplication::sendEvent(&w, &deactivate);
        } else {
            // The player closes whatever the menu or a record opened: dialogs, the chooser, the
            // name window.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != m.window && top->isVisible()) top->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m.window.isNull()) continue;
        if (m.window->Board().MoveNo() > moveNoBefore) ++moves;
        CheckInvariants(*m.window, layoutMarbles(), step);
        if (QTest::currentTestFailed()) {
            qInfo("failed at step %d with seed %u", step, seed);
            return;
        }
    }
    qInfo("%d events, %d moves or redos, %d restarts", events, moves, restarts);
}

HOPLET_WIDGET_TEST_MAIN(tst_HostilePlay)
#include "tst_HostilePlay.moc"
