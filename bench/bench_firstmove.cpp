// Times the first move of a run against the second, with the real sound cues: from the moment
// the release reaches the window to the end of the repaint that shows the move, and how long the
// cue call itself held the interface thread. Each sample is a fresh process, since only a fresh
// process has a first cue. Three settings: sound off, sound on with no sound server (the audio
// library falls back to bare ALSA and finds no card), and sound on with a private PulseAudio
// server playing into a null sink.
//
// Usage: bench_firstmove [RUNS]   (RUNS fresh processes per setting, 15 unless given)
#include <signal.h>
#include <QDir>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <memory>

#include "app/frmHoplet.h"
#include "bench/BenchCommon.h"
#include "bench/WindowBench.h"
#include "layouts/modLoad.h"
#include "media/modSound.h"
#include "tests/MemoryStore.h"

namespace {

using bench::CentreOf;
using bench::RepaintTimer;

constexpr char kChildMode[] = "--child";

/// Lets the event loop run for a while, as a player's pause between moves does.
void Pause(int ms) {
    const int64_t until = bench::NowNs() + int64_t{ms} * 1'000'000;
    while (bench::NowNs() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

/// One run: two moves in a fresh window; prints "release-us release-us cue-us cue-us".
int Child(bench::StampingApplication& app, bool soundOn) {
    bench::QuietGrabWarnings();
    // The offscreen platform cannot shape a window and says so at every start.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.contains(QLatin1String("window masks"))) previous(type, context, message);
        });
    const modLoad::LoadResult maps = modLoad::LoadMaps(QStringLiteral(HOPLET_BENCH_MAPS));
    if (maps.Status != modLoad::LoadStatus::Loaded) {
        std::fprintf(stderr, "bench_firstmove: no layouts at %s\n", HOPLET_BENCH_MAPS);
        return 1;
    }
    std::vector<double> cueMicros;
    frmHoplet::Services services;
    services.PlayWave = [soundOn, &cueMicros](const QString& path) {
        const int64_t start = bench::NowNs();
        if (soundOn) modSound::PlayWave(path);
        cueMicros.push_back(static_cast<double>(bench::NowNs() - start) / 1e3);
    };
    services.Store = std::make_shared<testing::MemoryStore>();
    auto window = std::make_unique<frmHoplet>(services);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return 1;
    QWindow* handle = window->windowHandle();
    RepaintTimer timer;
    timer.frames.Window = window.get();
    app.Hook = [&timer](QObject* r, QEvent::Type type, bool done, int depth, int64_t t) {
        timer.See(r, type, done, depth, t);
    };
    Pause(200);

    // Down the column into the centre, then along the row into the hole left above it.
    const struct {
        QPoint from, over, to;
    } moves[] = {{CentreOf(1, 3), CentreOf(2, 3), CentreOf(3, 3)},
                 {CentreOf(2, 1), CentreOf(2, 2), CentreOf(2, 3)}};
    std::vector<double> releaseMicros;
    for (const auto& move : moves) {
        timer.Arm(QEvent::MouseButtonPress);
        QTest::mousePress(handle, Qt::LeftButton, {}, move.from);
        timer.Wait();
        QTest::mouseMove(handle, move.over);
        QTest::mouseMove(handle, move.to);
        timer.Arm(QEvent::MouseButtonRelease);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, move.to);
        if (!timer.Wait()) return 1;
        releaseMicros.push_back(timer.Micros());
        Pause(500);
    }
    app.Hook = nullptr;
    if (cueMicros.size() != 2) {
        std::fprintf(stderr, "bench_firstmove: %zu cues for two moves\n", cueMicros.size());
        return 1;
    }
    std::printf("%.1f %.1f %.1f %.1f\n", releaseMicros[0], releaseMicros[1], cueMicros[0],
                cueMicros[1]);
    window.reset();
    modSound::Shutdown();
    return 0;
}

/// A private sound server with a null sink, for as long as the object lives.
class PulseServer {
public:
    explicit PulseServer(const QString& root) : m_root(root) {
        m_env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_RUNTIME_PATH"})
            m_env.remove(QLatin1String(name));
        m_env.insert("XDG_RUNTIME_DIR", root + "/run");
        m_env.insert("HOME", root + "/home");
        for (const char* sub : {"run", "home"}) {
            QDir().mkpath(root + '/' + sub);
            QFile::setPermissions(root + '/' + sub, QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        }
    }
    ~PulseServer() {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
    }
    bool Start() {
        if (Run("pulseaudio",
                {"-D", "--exit-idle-time=-1", "--system=false", "--disallow-exit", "-n",
                 "--log-target=file:" + m_root + "/pulse.log", "-L", "module-native-protocol-unix",
                 "-L", "module-null-sink sink_name=nul norewinds=1", "-L", "module-always-sink"}) !=
            0)
            return false;
        QFile pid(m_root + "/run/pulse/pid");
        if (pid.open(QIODevice::ReadOnly)) m_pid = pid.readAll().trimmed().toInt();
        return m_pid > 0 && Run("pactl", {"set-default-sink", "nul"}) == 0;
    }
    const QProcessEnvironment& Environment() const { return m_env; }

private:
    int Run(const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        if (!p.waitForFinished(10000)) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString m_root;
    QProcessEnvironment m_env;
    pid_t m_pid = 0;
};

void Print(const char* what, std::vector<double>& us) {
    std::printf("  %-26s median %8.1f us   p95 %8.1f us   max %8.1f us\n", what, bench::Median(us),
                bench::Quantile(us, 0.95), bench::Quantile(us, 1.0));
}

/// Runs RUNS fresh children in ENV and prints their figures.
void Setting(const char* name, const QString& sound, const QProcessEnvironment& env, int runs) {
    std::vector<double> first, second, firstCue, secondCue;
    int failed = 0;
    for (int n = 0; n < runs; ++n) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {kChildMode, sound});
        double a = 0, b = 0, c = 0, d = 0;
        if (!child.waitForFinished(30000) || child.exitCode() != 0 ||
            std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf %lf %lf", &a, &b, &c,
                        &d) != 4) {
            child.kill();
            child.waitForFinished();
            ++failed;
            continue;
        }
        first.push_back(a);
        second.push_back(b);
        firstCue.push_back(c);
        secondCue.push_back(d);
    }
    std::printf("%s: %zu runs (%d failed)\n", name, first.size(), failed);
    Print("first move: release->paint", first);
    Print("second move", second);
    Print("first cue call", firstCue);
    Print("second cue call", secondCue);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    bench::DefaultToOffscreen();
    if (argc > 2 && qstrcmp(argv[1], kChildMode) == 0) {
        bench::StampingApplication app(argc, argv);
        return Child(app, qstrcmp(argv[2], "on") == 0);
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("SDL_AUDIODRIVER");
    env.insert("XDG_RUNTIME_DIR", dir.path());
    Setting("sound off", "off", env, runs);
    // A server socket that is not there: what a machine with no sound server gives.
    env.insert("PULSE_SERVER", "unix:" + dir.filePath("no-server"));
    Setting("sound on, no sound server", "on", env, runs);
    PulseServer pulse(dir.filePath("pulse"));
    if (pulse.Start())
        Setting("sound on, PulseAudio null sink", "on", pulse.Environment(), runs);
    else
        std::printf("sound on, PulseAudio null sink: skipped (no pulseaudio server started)\n");
    return 0;
}
