// The sound cues without a sound card: nothing loads before the first cue, a cue never blocks
// or prints, a new cue cuts off the old one, the idle device is let go and the worker then sleeps,
// shutdown is safe, and SIGTERM still ends the run.
// Run as "tst_Sound --play FILE MS [FILE MS ...]" it plays each file, waits until the cue has
// reached the device (or proved silent), then waits MS milliseconds: how the real-sound check
// and the signal test drive it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "media/modSound.h"

namespace {

constexpr char kPlayMode[] = "--play";
constexpr char kMixerLibrary[] = "libSDL2_mixer-2.0.so.0";
constexpr int kGuardMs = 10000;  // far beyond any cue; only a hang reaches it
/// Short, so that letting the device go takes a fraction of a second here.
constexpr std::chrono::milliseconds kShortIdle{200};

const char* Name(modSound::Cue cue) {
    switch (cue) {
        case modSound::Cue::Played:
            return "played";
        case modSound::Cue::Silent:
            return "silent";
        case modSound::Cue::Skipped:
            return "skipped";
    }
    return "?";
}

/// What became of a cue, or "hung" when the worker never said.
QString Outcome(std::future<modSound::Cue> cue) {
    if (cue.wait_for(std::chrono::milliseconds(kGuardMs)) != std::future_status::ready)
        return "hung";
    return Name(cue.get());
}

/// Plays each FILE, waits for its outcome and then MS more, printing how long the call took.
int Play(int argc, char** argv) {
    modSound::Player player;
    for (int i = 2; i + 1 < argc; i += 2) {
        QElapsedTimer clock;
        clock.start();
        std::future<modSound::Cue> cue = player.Play(QFile::decodeName(argv[i]));
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const QString outcome = Outcome(std::move(cue));
        std::printf("PlayWave(%s) returned in %.2f ms: %s\n", argv[i], ms, qPrintable(outcome));
        std::fflush(stdout);
        QThread::msleep(static_cast<unsigned long>(std::atol(argv[i + 1])));
    }
    player.Shutdown();
    return 0;
}

/// The threads of this process, by id.
QStringList Threads() {
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

/// A line of a thread's status, such as "SigBlk".
QByteArray ThreadStatus(const QString& tid, const char* field) {
    QFile status("/proc/self/task/" + tid + "/status");
    if (!status.open(QIODevice::ReadOnly)) return {};
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed();
    return {};
}

/// How often each thread not named in OLD has gone to sleep and been woken since it started.
QMap<QString, QByteArray> Wakeups(const QStringList& old) {
    QMap<QString, QByteArray> wakeups;
    for (const QString& tid : Threads()) {
        if (!old.contains(tid)) wakeups[tid] = ThreadStatus(tid, "voluntary_ctxt_switches");
    }
    return wakeups;
}

/// A sine tone as 16-bit mono PCM at 44.1 kHz.
QByteArray ToneWave(int ms, int hz = 880) {
    constexpr int kRate = 44100;
    const int frames = kRate * ms / 1000;
    QByteArray wave;
    QDataStream out(&wave, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const auto tag = [&out](const char* t) { out.writeRawData(t, 4); };
    tag("RIFF");
    out << quint32(36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2)
        << quint16(2) << quint16(16);
    tag("data");
    out << quint32(frames * 2);
    for (int i = 0; i < frames; ++i)
        out << qint16(std::lround(12000 * std::sin(2 * std::numbers::pi * hz * i / kRate)));
    return wave;
}

/// The mixer as loaded by the module, or null while it is not loaded.
void* LoadedMixer() {
    return dlopen(kMixerLibrary, RTLD_NOW | RTLD_NOLOAD);
}

template <typename Function>
Function MixerFunction(const char* name) {
    void* mixer = LoadedMixer();
    Function f = mixer ? reinterpret_cast<Function>(dlsym(mixer, name)) : nullptr;
    if (mixer) dlclose(mixer);  // drops only the reference taken above
    return f;
}

bool ChannelPlaying() {
    const auto playing = MixerFunction<decltype(&Mix_Playing)>("Mix_Playing");
    return playing && playing(0) != 0;
}

Mix_Chunk* ChannelChunk() {
    const auto chunk = MixerFunction<decltype(&Mix_GetChunk)>("Mix_GetChunk");
    return chunk ? chunk(0) : nullptr;
}

bool AudioInitialised() {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!sdl) return false;
    const auto wasInit = reinterpret_cast<decltype(&SDL_WasInit)>(dlsym(sdl, "SDL_WasInit"));
    const bool up = wasInit && wasInit(SDL_INIT_AUDIO) != 0;
    dlclose(sdl);
    return up;
}

}  // namespace

class tst_Sound : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cuePathsLieBesideTheProgram_data();
    void cuePathsLieBesideTheProgram();
    void nothingLoadsBeforeTheFirstCue();
    void cueReturnsAtOnceAndPrintsNothing_data();
    void cueReturnsAtOnceAndPrintsNothing();
    void newCueCutsOffThePlayingOne();
    void shutdownIsSafeTwiceAndSoundComesBack();
    void idleDeviceIsLetGoButNeverMidCue();
    void restingWorkerNeverWakes();
    void sessionSignalsReachTheInterfaceThread();
    void sigtermStillEndsTheRun_data();
    void sigtermStillEndsTheRun();

private:
    QString File(const char* name) const { return m_dir.filePath(name); }
    QProcessEnvironment ChildEnvironment(const QString& device) const;

    QTemporaryDir m_dir;
};

void tst_Sound::initTestCase() {
    QVERIFY(m_dir.isValid());
    const auto write = [this](const char* name, const QByteArray& bytes) {
        QFile f(File(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write("tone.wav", ToneWave(300)));
    QVERIFY(write("long.wav", ToneWave(3000, 440)));
    QVERIFY(write("short.wav", ToneWave(100)));
    QVERIFY(write("longer than the idle wait.wav", ToneWave(1500, 330)));
    QVERIFY(write("garbage.wav", QByteArray(4096, '\x5a')));
    QVERIFY(write("empty.wav", {}));
    QVERIFY(write("truncated.wav", ToneWave(1000).left(300)));
    QVERIFY(QDir(m_dir.path()).mkdir("folder.wav"));
    // Cues played by this process itself go to a device that makes no sound.
    qputenv("SDL_AUDIODRIVER", "dummy");
}

QProcessEnvironment tst_Sound::ChildEnvironment(const QString& device) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (device == "dummy") {
        env.insert("SDL_AUDIODRIVER", "dummy");
    } else {
        // The machine's own audio, minus any sound server: the fallback a bare system takes.
        env.remove("SDL_AUDIODRIVER");
        env.insert("PULSE_SERVER", "unix:" + File("no-server"));
    }
    return env;
}

void tst_Sound::cuePathsLieBesideTheProgram_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("drop") << modSound::DropWave() << "Drop.wav";
    QTest::newRow("applause") << modSound::ApplauseWave() << "APPLAUSE.wav";
    QTest::newRow("lose") << modSound::LoseWave() << "LOSE.wav";
}

void tst_Sound::cuePathsLieBesideTheProgram() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(path, QCoreApplication::applicationDirPath() + '/' + name);
}

void tst_Sound::nothingLoadsBeforeTheFirstCue() {
    // Starting the program costs nothing for sound: until a cue plays, the audio libraries are
    // not even loaded and no thread is started, and shutting down without a cue leaves it so.
    const QStringList threads = Threads();
    {
        modSound::Player player;
        player.Shutdown();
    }
    modSound::Shutdown();
    modSound::Shutdown();
    QVERIFY(!LoadedMixer());
    QVERIFY(!AudioInitialised());
    QCOMPARE(Threads(), threads);
}

void tst_Sound::cueReturnsAtOnceAndPrintsNothing_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("outcomes");
    // What a device makes of each bad file; with no device every cue is silent. A truncated
    // file plays the part that is there.
    const std::pair<const char*, const char*> bad[] = {{"missing.wav", "silent"},
                                                       {"garbage.wav", "silent"},
                                                       {"empty.wav", "silent"},
                                                       {"truncated.wav", "played"},
                                                       {"folder.wav", "silent"}};
    for (const char* device : {"no server", "dummy"})
        for (const auto& [file, onDevice] : bad)
            QTest::addRow("%s, %s", device, file)
                << QString(device) << QStringList{file}
                << QStringList{qstrcmp(device, "dummy") == 0 ? onDevice : "silent"};
    QTest::newRow("no server, tone")
        << "no server" << QStringList{"tone.wav"} << QStringList{"silent"};
    QTest::newRow("dummy, tone") << "dummy" << QStringList{"tone.wav"} << QStringList{"played"};
    QTest::newRow("dummy, missing then tone twice")
        << "dummy" << QStringList{"missing.wav", "tone.wav", "tone.wav"}
        << QStringList{"silent", "played", "played"};
}

void tst_Sound::cueReturnsAtOnceAndPrintsNothing() {
    // A cue, the first one included, returns without waiting for the device or the sound, and
    // says nothing whatever the device and the file.
    QFETCH(QString, device);
    QFETCH(QStringList, files);
    QFETCH(QStringList, outcomes);
    QStringList args{kPlayMode};
    for (const QString& f : files) args << File(f.toUtf8().constData()) << "0";
    QProcess p;
    p.setProcessEnvironment(ChildEnvironment(device));
    p.start(QCoreApplication::applicationFilePath(), args);
    const bool finished = p.waitForFinished(kGuardMs);
    if (!finished) p.kill();
    QVERIFY2(finished, "a cue blocks");
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    qDebug("%s", out.trimmed().replace(m_dir.path().toUtf8() + '/', "").constData());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(err, QByteArray());
    QStringList got;
    for (const QByteArray& line : out.trimmed().split('\n'))
        if (line.contains("returned in"))
            got << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
    QCOMPARE(got, outcomes);
}

void tst_Sound::newCueCutsOffThePlayingOne() {
    // One cue at a time: a drop during the applause stops the applause.
    modSound::Player player;
    QCOMPARE(Outcome(player.Play(File("long.wav"))), "played");
    QVERIFY(ChannelPlaying());
    Mix_Chunk* first = ChannelChunk();
    QCOMPARE(Outcome(player.Play(File("short.wav"))), "played");
    QVERIFY(ChannelChunk() != first);
    // Well past the short cue, far before the end of the long one.
    QTRY_VERIFY_WITH_TIMEOUT(!ChannelPlaying(), 2000);
}

void tst_Sound::shutdownIsSafeTwiceAndSoundComesBack() {
    // The program's own pair: a cue brings the device up off the calling thread, shutdown
    // releases it, a second shutdown does nothing, and a later cue opens it again rather than
    // crashing on what was freed.
    modSound::PlayWave(File("tone.wav"));
    QTRY_VERIFY_WITH_TIMEOUT(AudioInitialised(), kGuardMs);
    modSound::Shutdown();
    QVERIFY(!AudioInitialised());
    modSound::Shutdown();
    modSound::PlayWave(File("tone.wav"));
    QTRY_VERIFY_WITH_TIMEOUT(AudioInitialised(), kGuardMs);
    modSound::Shutdown();
    QVERIFY(!AudioInitialised());
}

void tst_Sound::idleDeviceIsLetGoButNeverMidCue() {
    // At rest the program uses no processor time: a while after the last cue the device is
    // closed, yet a cue still playing is never cut short for it, and the next cue plays.
    modSound::Player player(kShortIdle);
    QCOMPARE(Outcome(player.Play(File("longer than the idle wait.wav"))), "played");
    QElapsedTimer clock;
    clock.start();
    // Twice the idle wait, well before the cue's end: the device cannot have been let go.
    QTest::qWait(2 * static_cast<int>(kShortIdle.count()));
    QVERIFY(ChannelPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!AudioInitialised(), kGuardMs);
    qDebug("device let go %lld ms after a 1500 ms cue started",
           static_cast<long long>(clock.elapsed()));
    QCOMPARE(Outcome(player.Play(File("short.wav"))), "played");
    QVERIFY(AudioInitialised());
}

void tst_Sound::restingWorkerNeverWakes() {
    // Once the device is let go, nothing of sound runs: the library's threads are gone and the
    // worker sleeps until the next cue instead of polling.
    const QStringList before = Threads();
    modSound::Player player(kShortIdle);
    QCOMPARE(Outcome(player.Play(File("short.wav"))), "played");
    QTRY_VERIFY_WITH_TIMEOUT(!AudioInitialised(), kGuardMs);
    QTRY_COMPARE_WITH_TIMEOUT(Threads().size(), before.size() + 1, kGuardMs);
    // The one thread left of sound is the worker.
    const QMap<QString, QByteArray> resting = Wakeups(before);
    QCOMPARE(resting.size(), 1);
    // Several idle waits long: a worker that polled would wake within it.
    QThread::msleep(3 * static_cast<unsigned long>(kShortIdle.count()));
    QCOMPARE(Wakeups(before), resting);
    QCOMPARE(Outcome(player.Play(File("short.wav"))), "played");
}

void tst_Sound::sessionSignalsReachTheInterfaceThread() {
    // The worker and the library's threads block what the session sends, so a handler of the
    // program's runs on the interface thread, never in the middle of the audio library.
    const QStringList before = Threads();
    modSound::Player player;
    QCOMPARE(Outcome(player.Play(File("long.wav"))), "played");
    QStringList started = Threads();
    for (const QString& tid : before) started.removeOne(tid);
    QVERIFY(!started.isEmpty());
    for (const QString& tid : started) {
        bool valid = false;
        const qulonglong blocked = ThreadStatus(tid, "SigBlk").toULongLong(&valid, 16);
        QVERIFY(valid);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            QVERIFY2(blocked & (1ULL << (signal - 1)), qPrintable("thread " + tid));
    }
}

void tst_Sound::sigtermStillEndsTheRun_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("file");
    QTest::newRow("dummy device open") << "dummy"
                                       << "tone.wav";
    QTest::newRow("no server") << "no server"
                               << "missing.wav";
}

void tst_Sound::sigtermStillEndsTheRun() {
    // Once sound is up, SIGTERM from the session must still end the program.
    QFETCH(QString, device);
    QFETCH(QString, file);
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray path = QFile::encodeName(File(file.toUtf8().constData()));
    std::vector<char*> argv{const_cast<char*>(program.constData()), const_cast<char*>(kPlayMode),
                            const_cast<char*>(path.constData()), const_cast<char*>("60000"),
                            nullptr};
    QList<QByteArray> envStore;
    for (const QString& e : ChildEnvironment(device).toStringList()) envStore << e.toLocal8Bit();
    std::vector<char*> envp;
    for (QByteArray& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    QVERIFY(pipe(out) == 0);
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    // Wait for the cue's outcome, so sound is surely up.
    pollfd ready{out[0], POLLIN, 0};
    const bool played = poll(&ready, 1, kGuardMs) == 1;
    close(out[0]);
    if (played) kill(pid, SIGTERM);

    QElapsedTimer clock;
    clock.start();
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && clock.elapsed() < 2000)
        QThread::msleep(10);
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    QVERIFY2(played, "the first cue blocks");
    QVERIFY2(ended == pid, "still running 2 s after SIGTERM");
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGTERM);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kPlayMode) == 0) return Play(argc, argv);
    tst_Sound test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Sound.moc"
