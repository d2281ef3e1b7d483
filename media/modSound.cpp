// The sound cues: asynchronous wave playback, one cue at a time, silent on any failure.
#include "media/modSound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <QCoreApplication>
#include <QFile>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace modSound {

namespace {

/// The audio library's entry points. They are looked up at the first cue rather than linked:
/// the mixer pulls in some forty libraries, and loading those at every start would cost about
/// 10 ms and 5 MiB before the window shows, sound on or off. Loading them and opening the
/// device take from 20 to 150 ms, so it happens on the worker, never on the interface thread.
struct Audio {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_LoadWAV) LoadWAV = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&SDL_TLSCleanup) TLSCleanup = nullptr;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& f) {
    f = reinterpret_cast<Function>(dlsym(library, name));
    return f != nullptr;
}

/// The libraries stay loaded for the life of the process once found.
bool LoadAudio(Audio& a) {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    void* mixer = sdl ? dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (sdl) Resolve(sdl, "SDL_TLSCleanup", a.TLSCleanup);  // newer libraries only
    return mixer && Resolve(sdl, "SDL_SetHint", a.SetHint) &&
           Resolve(sdl, "SDL_InitSubSystem", a.InitSubSystem) &&
           Resolve(sdl, "SDL_QuitSubSystem", a.QuitSubSystem) &&
           Resolve(mixer, "Mix_OpenAudio", a.OpenAudio) &&
           Resolve(mixer, "Mix_AllocateChannels", a.AllocateChannels) &&
           Resolve(mixer, "Mix_LoadWAV", a.LoadWAV) &&
           Resolve(mixer, "Mix_FreeChunk", a.FreeChunk) &&
           Resolve(mixer, "Mix_HaltChannel", a.HaltChannel) &&
           Resolve(mixer, "Mix_PlayChannel", a.PlayChannel) &&
           Resolve(mixer, "Mix_Playing", a.Playing) &&
           Resolve(mixer, "Mix_CloseAudio", a.CloseAudio);
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

/// With no sound server the audio library falls back to ALSA, which reports every failed
/// probe on stderr. The program shows no messages about sound, so those reports go nowhere.
void SilenceAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    int (*setHandler)(Handler) = nullptr;
    if (alsa && Resolve(alsa, "snd_lib_error_set_handler", setHandler)) setHandler(IgnoreAlsaError);
}

enum class Device { Untried, Open, Unavailable };

constexpr int kChannel = 0;

/// A cue handed over and not yet taken up by the worker.
struct Pending {
    std::string path;
    std::promise<Cue> outcome;
};

/// Blocks the signals a session sends to the process, for the life of the object, on the
/// calling thread. A thread started meanwhile keeps them blocked for good, so they always reach
/// the interface thread and the program's own handling of them.
class SessionSignalsBlocked {
public:
    SessionSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        // Faults are raised on the thread that caused them; blocking them would hide a crash.
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
            sigdelset(&all, fault);
        pthread_sigmask(SIG_BLOCK, &all, &m_previous);
    }
    ~SessionSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SessionSignalsBlocked(const SessionSignalsBlocked&) = delete;
    SessionSignalsBlocked& operator=(const SessionSignalsBlocked&) = delete;

private:
    sigset_t m_previous{};
};

}  // namespace

struct Player::Worker {
    explicit Worker(std::chrono::milliseconds idle) : m_idleRelease(idle) {}

    const std::chrono::milliseconds m_idleRelease;

    // Shared with the callers, under the mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Pending> m_pending;
    bool m_stopping = false;
    std::thread m_thread;

    // The worker's own: the library, the device and the loaded cues. A null chunk marks a file
    // that could not be loaded: it stays silent while the device is open rather than being read
    // again at every move.
    Device m_device = Device::Untried;
    Audio m_audio;
    std::map<std::string, Mix_Chunk*> m_chunks;

    void Run();
    bool OpenDevice();
    Mix_Chunk* ChunkFor(const std::string& path);
    Cue PlayNow(const std::string& path);
    void Release();
};

void Player::Worker::Run() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point idleFrom{};
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto due = [this] { return m_pending.has_value() || m_stopping; };
        if (m_device != Device::Open) {
            // At rest: blocked until the next cue, with no timer and no polling.
            m_wake.wait(lock, due);
        } else if (!m_wake.wait_until(lock, idleFrom + m_idleRelease, due)) {
            lock.unlock();
            // A cue longer than the wait is never cut short: wait again.
            if (m_audio.Playing(kChannel))
                idleFrom = Clock::now();
            else
                Release();
            lock.lock();
            continue;
        }
        if (m_stopping) break;
        Pending cue = std::move(*m_pending);
        m_pending.reset();
        lock.unlock();
        cue.outcome.set_value(PlayNow(cue.path));
        idleFrom = Clock::now();
        lock.lock();
    }
    lock.unlock();
    Release();
    // The library keeps its error texts per thread and frees them only for threads of its own.
    if (m_audio.TLSCleanup) m_audio.TLSCleanup();
}

bool Player::Worker::OpenDevice() {
    if (m_device != Device::Untried) return m_device == Device::Open;
    // No device now means none until shutdown: trying again at every cue would only stall.
    m_device = Device::Unavailable;
    Audio& a = m_audio;
    if (!LoadAudio(a)) return false;
    // Left to itself the library would catch SIGINT and SIGTERM, and the program would no
    // longer end when the session asks it to.
    a.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SilenceAlsa();
    if (a.InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (a.OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        a.QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // One channel, so a new cue cuts off the one still playing.
    a.AllocateChannels(1);
    m_device = Device::Open;
    return true;
}

Mix_Chunk* Player::Worker::ChunkFor(const std::string& path) {
    const auto found = m_chunks.find(path);
    if (found != m_chunks.end()) return found->second;
    Mix_Chunk* chunk = m_audio.LoadWAV(path.c_str());
    m_chunks.emplace(path, chunk);
    return chunk;
}

Cue Player::Worker::PlayNow(const std::string& path) {
    if (!OpenDevice()) return Cue::Silent;
    Mix_Chunk* chunk = ChunkFor(path);
    if (!chunk) return Cue::Silent;
    m_audio.HaltChannel(kChannel);
    return m_audio.PlayChannel(kChannel, chunk, 0) == kChannel ? Cue::Played : Cue::Silent;
}

/// Frees the cues and lets the device go; the next cue opens it afresh.
void Player::Worker::Release() {
    if (m_device == Device::Open) {
        const Audio& a = m_audio;
        a.HaltChannel(-1);
        for (const auto& [path, chunk] : m_chunks)
            if (chunk) a.FreeChunk(chunk);
        a.CloseAudio();
        a.QuitSubSystem(SDL_INIT_AUDIO);
    }
    m_chunks.clear();
    m_device = Device::Untried;
}

Player::Player(std::chrono::milliseconds idleRelease)
    : m_worker(std::make_unique<Worker>(idleRelease)) {}

Player::~Player() {
    Shutdown();
}

std::future<Cue> Player::Play(const QString& path) {
    Pending cue{QFile::encodeName(path).toStdString(), {}};
    std::future<Cue> outcome = cue.outcome.get_future();
    std::optional<Pending> replaced;
    {
        std::lock_guard lock(m_worker->m_mutex);
        if (m_worker->m_pending) replaced = std::move(m_worker->m_pending);
        m_worker->m_pending = std::move(cue);
        if (!m_worker->m_thread.joinable()) {
            const SessionSignalsBlocked blocked;
            m_worker->m_thread = std::thread([worker = m_worker.get()] { worker->Run(); });
        }
    }
    m_worker->m_wake.notify_one();
    // A cue not yet started when the next one comes would only be cut off at once.
    if (replaced) replaced->outcome.set_value(Cue::Skipped);
    return outcome;
}

void Player::Shutdown() {
    std::thread worker;
    std::optional<Pending> dropped;
    {
        std::lock_guard lock(m_worker->m_mutex);
        if (!m_worker->m_thread.joinable()) return;
        m_worker->m_stopping = true;
        dropped = std::move(m_worker->m_pending);
        m_worker->m_pending.reset();
        worker = std::move(m_worker->m_thread);
    }
    m_worker->m_wake.notify_one();
    worker.join();
    m_worker->m_stopping = false;
    if (dropped) dropped->outcome.set_value(Cue::Skipped);
}

namespace {

/// The program's one player, made at the first cue or shutdown.
Player& ProgramPlayer() {
    static Player player;
    return player;
}

QString BesideProgram(const char* name) {
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

}  // namespace

void PlayWave(const QString& path) {
    ProgramPlayer().Play(path);
}

QString DropWave() {
    return BesideProgram("Drop.wav");
}

QString ApplauseWave() {
    return BesideProgram("APPLAUSE.wav");
}

QString LoseWave() {
    return BesideProgram("LOSE.wav");
}

void Shutdown() {
    ProgramPlayer().Shutdown();
}

}  // namespace modSound
