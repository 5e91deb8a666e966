// The game's sound: the background music (one streaming player at a time, looped by polling) and the
// sound-effect cache, both made on the one audio output.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "game/assets.h"
#include "platform/audio.h"

namespace tessarine {

class Audio {
 public:
  // `output`: the audio output every music and effect player is made on, opened at start-up before the
  // first screen and closed after this is gone; null when it could not be opened (the game runs silent,
  // every music start then prints its failure). The sounds are read from `assets`.
  Audio(platform::AudioContext* output, const AssetFS& assets) : output_(output), assets_(assets) {}
  // Stops the music and closes every effect player.
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // The audio output, or null when there is none.
  platform::AudioContext* Output() const { return output_; }

  // Stops the current music, then starts the music at `path` once at `volume`.
  // Errors: "BGMの読み込みに失敗: <cause>" or "BGMプレイヤーの作成に失敗: <cause>", wrapping the cause.
  MaybeError PlayBGM(const std::string& path, double volume);
  // Closes and forgets the current music player, if any.
  void StopBGM();
  // If music is current and has stopped playing, rewinds it and plays it again.
  void EnsureBGMLooping();

  // Plays the effect at `filePath` from its start at `volume` (1.0 = recorded level). Each path has one
  // cached player, so replaying restarts it. Errors (load, player) are returned unchanged.
  MaybeError PlaySoundEffect(const std::string& filePath, double volume);
  // Makes the effect's player ahead of its first play (which would otherwise decode it then); a failure
  // is left for that play to report.
  void PrepareSoundEffect(const std::string& filePath) { (void)effectPlayer(filePath); }
  bool HasSoundEffect(const std::string& filePath) const { return sePlayers_.contains(filePath); }
  // Closes every cached effect player and empties the cache.
  void StopAllSE();

 private:
  // The cached player of `filePath`, made and cached on first use. Failures are returned, never cached.
  Result<platform::Player*> effectPlayer(const std::string& filePath);

  platform::AudioContext* output_;
  const AssetFS& assets_;
  // The current music player; none before the first music, after StopBGM and after a failed PlayBGM.
  std::unique_ptr<platform::Player> bgmPlayer_;
  // In the page the title's music comes first among the files that arrive after the title shows, so the
  // title can ask for it before it is here. Such music starts once it arrives, unless other music (or
  // silence) is asked for first. Another try is made each time more of the files have arrived.
  struct AwaitedMusic {
    std::string path;
    double volume;
    double triedAtProgress;
  };
  std::optional<AwaitedMusic> awaitedBGM_;
  // One open player per effect path that has played successfully at least once; emptied by StopAllSE.
  std::map<std::string, std::unique_ptr<platform::Player>> sePlayers_;
};

}  // namespace tessarine
