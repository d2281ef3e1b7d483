// Times one move in the main window: from the moment the release reaches the window to the end
// of the repaint that shows the move; the pick-up (press to repaint) is timed the same way.
// Headless; the drag is routed like a real pointer, and the move is undone between samples.
//
// Usage: bench_move [MOVES]
#include <QAction>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <memory>

#include "app/frmHoplet.h"
#include "bench/BenchCommon.h"
#include "bench/WindowBench.h"
#include "layouts/modLoad.h"
#include "settings/Record.h"
#include "tests/MemoryStore.h"

namespace {

using bench::CentreOf;
using bench::RepaintTimer;
using bench::SetFullCross;

void Print(const char* what, std::vector<double>& us) {
    std::printf("%-22s median %8.1f us   p95 %8.1f us   min %8.1f us   max %8.1f us\n", what,
                bench::Median(us), bench::Quantile(us, 0.95), bench::Quantile(us, 0.0),
                bench::Quantile(us, 1.0));
}

}  // namespace

int main(int argc, char* argv[]) {
    bench::DefaultToOffscreen();
    bench::StampingApplication app(argc, argv);
    bench::QuietGrabWarnings();
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    SetFullCross();
    frmHoplet::Services services;
    services.PlayWave = [](const QString&) {};
    services.Store = std::make_shared<testing::MemoryStore>();
    auto* window = new frmHoplet(services);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "bench_move: the window was never exposed\n");
        return 1;
    }
    QWindow* handle = window->windowHandle();

    RepaintTimer timer;
    timer.frames.Window = window;
    app.Hook = [&timer](QObject* r, QEvent::Type type, bool done, int depth, int64_t t) {
        timer.See(r, type, done, depth, t);
    };

    // The marble two above the centre jumps into it; undo restores the opening.
    const QPoint from = CentreOf(1, 3), over = CentreOf(2, 3), to = CentreOf(3, 3);
    std::vector<double> pickUp, drop, undo;
    int missed = 0;
    const int warmUp = std::min(50, moves);
    for (int n = 0; n < warmUp + moves; ++n) {
        const bool counted = n >= warmUp;
        timer.Arm(QEvent::MouseButtonPress);
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        if (timer.Wait() && counted) pickUp.push_back(timer.Micros());
        QTest::mouseMove(handle, over);
        QTest::mouseMove(handle, to);

        timer.Arm(QEvent::MouseButtonRelease);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        const bool repainted = timer.Wait();
        if (!window->Board().Marble(board::kCentre)) ++missed;
        if (repainted && counted) drop.push_back(timer.Micros());

        timer.Arm(QEvent::MouseButtonPress);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::ControlModifier, to + QPoint(20, 0));
        if (timer.Wait() && counted) undo.push_back(timer.Micros());
    }

    std::printf("moves timed: %zu of %d (moves not made: %d)\n", drop.size(), moves, missed);
    Print("release -> repainted", drop);
    Print("press -> repainted", pickUp);
    Print("ctrl-click undo", undo);
    delete window;
    return 0;
}
