// The sound cues: asynchronous wave playback, one cue at a time, silent on any failure.
#pragma once

#include <QString>
#include <functional>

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

}  // namespace modSound
