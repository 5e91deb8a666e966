#include "game/bgm.h"

#include <optional>
#include <utility>

#include "base/log.h"
#include "game/assets.h"
#include "platform/web.h"

namespace tessarine {

std::unique_ptr<platform::AudioContext> audioContext;

namespace {

// The current music player; none before the first music, after StopBGM and after a failed PlayBGM.
std::unique_ptr<platform::Player> bgmPlayer;

// In the page the title's music comes first among the files that arrive after the title shows, so the
// title can ask for it before it is here. Such music starts once it arrives, unless other music (or
// silence) is asked for first. Another try is made each time more of the files have arrived.
struct AwaitedMusic {
  std::string path;
  double volume;
  double triedAtProgress;
};
std::optional<AwaitedMusic> awaitedBGM;

}  // namespace

MaybeError PlayBGM(const std::string& path, double volume) {
  StopBGM();
  auto stream = LoadAudioStream(path);
  if (!stream && platform::DownloadState() != platform::Downloads::Complete) {
    awaitedBGM = AwaitedMusic{path, volume, platform::DownloadProgress()};
    return std::nullopt;
  }
  if (!stream) return Error("BGMの読み込みに失敗: " + stream.error().Text(), stream.error());
  if (!audioContext) {
    Error cause("audio output is not open");
    return Error("BGMプレイヤーの作成に失敗: " + cause.Text(), cause);
  }
  audioContext->KeepOutputAlive();
  auto player = audioContext->NewMusicPlayer(stream.value());
  if (!player) return Error("BGMプレイヤーの作成に失敗: " + player.error().Text(), player.error());
  bgmPlayer = std::move(player).value();
  bgmPlayer->SetVolume(volume);
  bgmPlayer->Play();
  return std::nullopt;
}

void StopBGM() {
  awaitedBGM.reset();
  if (!bgmPlayer) return;
  bgmPlayer->Close();
  bgmPlayer.reset();
}

void EnsureBGMLooping() {
  if (audioContext) audioContext->KeepOutputAlive();
  if (awaitedBGM && platform::DownloadProgress() != awaitedBGM->triedAtProgress) {
    const AwaitedMusic music = std::move(*awaitedBGM);
    if (auto err = PlayBGM(music.path, music.volume)) PrintLine(err->Text());
  }
  if (!bgmPlayer) return;
  if (bgmPlayer->IsPlaying()) return;
  bgmPlayer->Rewind();
  bgmPlayer->Play();
}

}  // namespace tessarine
