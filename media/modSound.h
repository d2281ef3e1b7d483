// The sound cues: asynchronous wave playback, one cue at a time, silent on any failure.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace modSound {

/// Plays a wave file without waiting; a new cue replaces one still playing. A missing or
/// unplayable file, or no audio device, gives silence and no message.
void PlayWave(const QString& path);

/// The cues' paths: the program's folder joined with the file name.
QString DropWave();
QString ApplauseWave();
QString LoseWave();

/// How the windows play a cue; tests put a recorder here.
using WavePlayer = std::function<void(const QString& path)>;

/// Releases the audio device at exit.
void Shutdown();

/// An open device keeps the audio threads feeding silence some two hundred times a second, so
/// it is let go after this long without a cue; opening it again takes a few milliseconds.
inline constexpr std::chrono::milliseconds kIdleRelease{5000};

/// What became of one cue.
enum class Cue {
    Played,   ///< handed to the device
    Silent,   ///< no device, or a file that cannot be played
    Skipped,  ///< replaced by a newer cue, or shut down, before it started
};

/// The player behind PlayWave. One worker thread, started at the first cue, does all the
/// audio library's work: loading it, opening the device, playing, and letting the device go
/// after idleRelease without a cue. The calling thread only hands over the path.
/// The audio device belongs to the whole process: keep one Player at a time.
class Player {
public:
    explicit Player(std::chrono::milliseconds idleRelease = kIdleRelease);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Returns at once; the future tells what became of the cue.
    std::future<Cue> Play(const QString& path);
    /// Stops the worker and lets the device go; the next cue starts both afresh.
    void Shutdown();

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

}  // namespace modSound
