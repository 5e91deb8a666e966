// Background music: one streaming player at a time, looped by polling.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"
#include "base/result.h"

namespace tessarine {

// The one audio output of the process, opened at start-up before the first screen and closed after the
// last sound stops at exit. Every music and effect player is made on it.
extern std::unique_ptr<platform::AudioContext> audioContext;

// Stops the current music, then starts the music at `path` once at `volume`.
// Errors: "BGMの読み込みに失敗: <cause>" or "BGMプレイヤーの作成に失敗: <cause>", wrapping the cause.
MaybeError PlayBGM(const std::string& path, double volume);
// Closes and forgets the current music player, if any.
void StopBGM();
// If music is current and has stopped playing, rewinds it and plays it again.
void EnsureBGMLooping();

}  // namespace tessarine
