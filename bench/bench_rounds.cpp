// Whether memory grows with use: the resident and private memory of the process before and after
// many games played to their end through the main window (every jump a routed drag), and after
// many rounds of opening and closing each dialog. Headless; figures only.
//
// Usage: bench_rounds [GAMES [ROUNDS]]   (default 200 and 200)
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>

#include "app/frmAbout.h"
#include "app/frmHoplet.h"
#include "bench/BenchCommon.h"
#include "bench/WindowBench.h"
#include "layouts/frmCard.h"
#include "layouts/modLoad.h"
#include "settings/Record.h"
#include "settings/frmOptions.h"
#include "settings/frmRecord.h"
#include "tests/MemoryStore.h"

namespace {

using bench::SetFullCross;

/// A field of /proc/self/status in KiB.
long StatusKib(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ')[0].toLong();
    return -1;
}

/// Lets everything posted run, the deferred deletions of closed windows among it.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Reading {
    long rss = 0, anon = 0;
};
Reading Read() {
    Settle();
    return {StatusKib("VmRSS"), StatusKib("RssAnon")};
}

void Print(const char* what, Reading r) {
    std::printf("%-42s rss_kib=%ld anon_kib=%ld\n", what, r.rss, r.anon);
}
void PrintGrowth(const char* what, Reading first, Reading last) {
    std::printf("%-42s rss_kib=%+ld anon_kib=%+ld\n", what, last.rss - first.rss,
                last.anon - first.anon);
}

/// Some jump of the board as it stands, from and to; false when there is none.
bool FindJump(const board::Board& b, int& from, int& to) {
    static constexpr int kSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int i = 0; i < board::kCellCount; ++i) {
        if (!board::IsPlayable(i) || !b.Marble(i)) continue;
        for (const auto& step : kSteps) {
            const int r = board::Row(i) + 2 * step[0], c = board::Col(i) + 2 * step[1];
            if (r < 0 || r > 6 || c < 0 || c > 6) continue;
            const int t = board::CellIndex(r, c);
            const int m = board::CellIndex(board::Row(i) + step[0], board::Col(i) + step[1]);
            if (board::IsPlayable(t) && !b.Marble(t) && b.Marble(m)) {
                from = i;
                to = t;
                return true;
            }
        }
    }
    return false;
}

/// One game to its end by the pointer, then the next game as the player would get it; the
/// number of jumps made.
int PlayGame(frmHoplet* window) {
    QWindow* handle = window->windowHandle();
    int from = 0, to = 0, jumps = 0;
    for (; jumps < 64 && FindJump(window->Board(), from, to); ++jumps) {
        const QPoint a = frmHoplet::CellRect(from).center(), b = frmHoplet::CellRect(to).center();
        QTest::mousePress(handle, Qt::LeftButton, {}, a);
        QTest::mouseMove(handle, (a + b) / 2);
        QTest::mouseMove(handle, b);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, b);
    }
    // The end's announcement runs out at once; without one, the menu starts the next game.
    if (window->Announcing()) {
        if (window->lblWon->isVisible()) {
            window->tmrWon_Timer();
        } else {
            window->tmrLose_Timer();
        }
    } else {
        window->mnuNewGame->trigger();
    }
    Settle();
    return jumps;
}

template <typename T>
T* FindTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) return found;
    return nullptr;
}

/// Opens a window, lets it paint, closes it; false if it never came.
bool Round(const std::function<QWidget*()>& open) {
    QWidget* w = open();
    if (!w) return false;
    Settle();
    w->close();
    Settle();
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    bench::QuietGrabWarnings();
    const int games = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    SetFullCross();
    auto store = std::make_shared<testing::MemoryStore>();
    frmHoplet::Services services;
    services.PlayWave = [](const QString&) {};
    services.Store = store;
    auto* window = new frmHoplet(services);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "bench_rounds: the window was never exposed\n");
        return 1;
    }
    const std::shared_ptr<settings::Record>& record = window->BestRecord();

    const std::vector<std::pair<const char*, std::function<QWidget*()>>> dialogs = {
        {"options",
         [&] {
             window->mnuOpt->trigger();
             return FindTopLevel<frmOptions>();
         }},
        {"chooser",
         [&] {
             window->mnuSelCrt->trigger();
             return FindTopLevel<frmCard>();
         }},
        {"about",
         [&] {
             window->mnuAbout->trigger();
             return FindTopLevel<frmAbout>();
         }},
        {"rules",
         [&] {
             window->mnuInstructions->trigger();
             return FindTopLevel<QMessageBox>();
         }},
        {"name window", [&] { return frmRecord::ShowRecord(record, window); }},
    };

    Print("after start-up", Read());
    // One of everything first, so that what is made once (fonts, styles, caches) is made.
    PlayGame(window);
    for (const auto& [name, open] : dialogs)
        if (!Round(open)) {
            std::fprintf(stderr, "bench_rounds: the %s never opened\n", name);
            return 1;
        }
    const Reading warm = Read();
    Print("after one game and one round of each", warm);

    long jumps = 0;
    for (int n = 0; n < games; ++n) jumps += PlayGame(window);
    const Reading played = Read();
    char what[64];
    std::snprintf(what, sizeof what, "after %d more games (%ld jumps)", games, jumps);
    Print(what, played);

    Reading last = played;
    for (const auto& [name, open] : dialogs) {
        int opened = 0;
        for (int n = 0; n < rounds; ++n) opened += Round(open) ? 1 : 0;
        const Reading after = Read();
        std::snprintf(what, sizeof what, "after %d rounds of the %s", opened, name);
        Print(what, after);
        last = after;
    }
    std::snprintf(what, sizeof what, "growth over %d games", games);
    PrintGrowth(what, warm, played);
    std::snprintf(what, sizeof what, "growth over %d rounds of each dialog", rounds);
    PrintGrowth(what, played, last);
    PrintGrowth("growth in all", warm, last);
    delete window;
    return 0;
}
