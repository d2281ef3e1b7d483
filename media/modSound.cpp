// The sound cues: asynchronous wave playback, one cue at a time, silent on any failure.
#include "media/modSound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <map>

namespace modSound {

namespace {

/// The audio library's entry points. They are looked up at the first cue rather than linked:
/// the mixer pulls in some forty libraries, and loading those at every start would cost about
/// 10 ms and 5 MiB before the window shows, sound on or off.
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

/// The audio device and the loaded cues, shared by every caller. Nothing here is touched
/// before the first cue, so a run with sound off never opens the device or a file.
struct Mixer {
    Device device = Device::Untried;
    Audio audio;
    /// A null chunk marks a file that could not be loaded: it stays silent while the device is
    /// open rather than being read again at every move.
    std::map<QString, Mix_Chunk*> chunks;
    QPointer<QTimer> idle;
};

Mixer& TheMixer() {
    static Mixer mixer;
    return mixer;
}

constexpr int kChannel = 0;

/// An open device keeps the audio threads feeding silence some two hundred times a second, so
/// it is let go after this long without a cue; opening it again takes a few milliseconds.
constexpr int kIdleReleaseMs = 5000;

bool OpenDevice(Mixer& m) {
    if (m.device != Device::Untried) return m.device == Device::Open;
    // No device now means none for the run: trying again at every cue would only stall.
    m.device = Device::Unavailable;
    Audio& a = m.audio;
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
    m.device = Device::Open;
    return true;
}

Mix_Chunk* ChunkFor(Mixer& m, const QString& path) {
    const auto found = m.chunks.find(path);
    if (found != m.chunks.end()) return found->second;
    Mix_Chunk* chunk = m.audio.LoadWAV(QFile::encodeName(path).constData());
    m.chunks.emplace(path, chunk);
    return chunk;
}

/// Frees the cues and lets the device go; the next cue opens it afresh.
void Release(Mixer& m) {
    if (m.idle) m.idle->stop();
    if (m.device == Device::Open) {
        const Audio& a = m.audio;
        a.HaltChannel(-1);
        for (const auto& [path, chunk] : m.chunks)
            if (chunk) a.FreeChunk(chunk);
        a.CloseAudio();
        a.QuitSubSystem(SDL_INIT_AUDIO);
    }
    m.chunks.clear();
    m.device = Device::Untried;
}

/// Restarts the wait for the device to fall idle. Without an application there is no event
/// loop to wait in, and the device stays open until Shutdown.
void ReleaseWhenIdle(Mixer& m) {
    if (!m.idle) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        m.idle = new QTimer(app);
        m.idle->setSingleShot(true);
        m.idle->setInterval(kIdleReleaseMs);
        QObject::connect(m.idle, &QTimer::timeout, m.idle, [&m] {
            if (m.device != Device::Open) return;
            if (m.audio.Playing(kChannel))
                m.idle->start();
            else
                Release(m);
        });
    }
    m.idle->start();
}

QString BesideProgram(const char* name) {
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

}  // namespace

void PlayWave(const QString& path) {
    Mixer& m = TheMixer();
    if (!OpenDevice(m)) return;
    ReleaseWhenIdle(m);
    Mix_Chunk* chunk = ChunkFor(m, path);
    if (!chunk) return;
    m.audio.HaltChannel(kChannel);
    m.audio.PlayChannel(kChannel, chunk, 0);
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
    Release(TheMixer());
}

}  // namespace modSound
