/*
 * Plays one piece of background music at a time and keeps one reusable player per sound-effect
 * path. PlayBGM either starts a player or, while the file is still downloading, leaves a request
 * in awaitedBGM_. EnsureBGMLooping has to be called repeatedly, since it both retries that request
 * and restarts music that has ended.
 */
#include "game/audio.h"

#include <utility>

#include "base/log.h"
#include "platform/web.h"

namespace tessarine {

Audio::~Audio() {
  StopAllSE();
  StopBGM();
}

MaybeError Audio::PlayBGM(const std::string& path, double volume) {
  StopBGM();
  auto stream = assets_.LoadAudioStream(path);
  // In the page, music asked for before its file has arrived is fetched next and starts once it is here.
  if (!stream && platform::DownloadState({path}) != platform::Downloads::Complete) {
    platform::RequestDownloads({path});
    awaitedBGM_ = AwaitedMusic{path, volume, platform::DownloadProgress()};
    return std::nullopt;
  }
  if (!stream) return Error("BGMの読み込みに失敗: " + stream.error().Text(), stream.error());
  if (!output_) {
    Error cause("audio output is not open");
    return Error("BGMプレイヤーの作成に失敗: " + cause.Text(), cause);
  }
  output_->KeepOutputAlive();
  auto player = output_->NewMusicPlayer(stream.value());
  if (!player) return Error("BGMプレイヤーの作成に失敗: " + player.error().Text(), player.error());
  bgmPlayer_ = std::move(player).value();
  bgmPlayer_->SetVolume(volume);
  bgmPlayer_->Play();
  return std::nullopt;
}

void Audio::StopBGM() {
  // Dropped even when there is no player, so that music stopped while its file is awaited does not
  // start later.
  awaitedBGM_.reset();
  if (!bgmPlayer_) return;
  bgmPlayer_->Close();
  bgmPlayer_.reset();
}

void Audio::EnsureBGMLooping() {
  if (output_) output_->KeepOutputAlive();
  if (awaitedBGM_ && platform::DownloadProgress() != awaitedBGM_->triedAtProgress) {
    // Moved to a local first: PlayBGM takes the path by reference and its StopBGM call resets
    // awaitedBGM_, which would leave that reference dangling. If the file is still missing,
    // PlayBGM records a new request with the current progress.
    const AwaitedMusic music = std::move(*awaitedBGM_);
    if (auto err = PlayBGM(music.path, music.volume)) PrintLine(err->Text());
  }
  if (!bgmPlayer_) return;
  if (bgmPlayer_->IsPlaying()) return;
  bgmPlayer_->Rewind();
  bgmPlayer_->Play();
}

Result<platform::Player*> Audio::effectPlayer(const std::string& filePath) {
  if (auto it = sePlayers_.find(filePath); it != sePlayers_.end()) return it->second.get();
  auto stream = assets_.LoadAudioStream(filePath);
  if (!stream) return stream.error();
  if (!output_) return Error("audio output is not open");
  auto player = output_->NewEffectPlayer(stream.value());
  if (!player) return player.error();
  // The map keeps ownership, so this pointer is good only until StopAllSE erases the entry.
  platform::Player* raw = player.value().get();
  sePlayers_.emplace(filePath, std::move(player).value());
  return raw;
}

MaybeError Audio::PlaySoundEffect(const std::string& filePath, double volume) {
  if (output_) output_->KeepOutputAlive();
  auto player = effectPlayer(filePath);
  if (!player) return player.error();
  player.value()->SetVolume(volume);
  player.value()->Rewind();
  player.value()->Play();
  return std::nullopt;
}

void Audio::StopAllSE() {
  for (auto it = sePlayers_.begin(); it != sePlayers_.end();) {
    it->second->Close();
    it = sePlayers_.erase(it);
  }
}

}  // namespace tessarine
