#include "game/bgm.h"

#include "game/assets.h"

namespace tessarine {

std::unique_ptr<platform::AudioContext> audioContext;

namespace {

// The current music player; none before the first music, after StopBGM and after a failed PlayBGM.
std::unique_ptr<platform::Player> bgmPlayer;

}  // namespace

MaybeError PlayBGM(const std::string& path, double volume) {
  StopBGM();
  auto stream = LoadAudioStream(path);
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
  if (!bgmPlayer) return;
  bgmPlayer->Close();
  bgmPlayer.reset();
}

void EnsureBGMLooping() {
  if (audioContext) audioContext->KeepOutputAlive();
  if (!bgmPlayer) return;
  if (bgmPlayer->IsPlaying()) return;
  bgmPlayer->Rewind();
  bgmPlayer->Play();
}

}  // namespace tessarine
