/*
 * Turns a replay file into a running stage that plays it back. The file is read first, then its
 * stage is built from the given picture or the stage code, and playback starts last.
 */
#include "screens/scene_replay.h"

#include <utility>

#include "game/replay_store.h"
#include "screens/scene_game.h"
#include "screens/scene_picture_stage.h"

namespace tessarine {

std::unique_ptr<Scene> NewReplayScene(const std::string& path, const std::string& picturePath) {
  auto replay = ReadReplayFile(path);
  if (!replay) return NewReplayErrorScene(path, replay.error().Text());

  std::unique_ptr<Scene> scene;
  if (replay.value().stage == kReplayPictureStage) {
    if (picturePath.empty()) {
      return NewReplayErrorScene(
          path, "it was played on a picture of the player's own: give that picture with --picture FILE");
    }
    auto picture = PreparePictureStage(picturePath);
    if (!picture)
      return NewReplayErrorScene(path, "the picture " + picturePath + " cannot be used: " + picture.error().Text());
    // Compared before the stage is built, so a wrong picture ends here with its own message.
    if (picture.value().fileHash != replay.value().pictureHash) {
      return NewReplayErrorScene(path, "it was played on another picture than " + picturePath);
    }
    scene = NewPictureGameScene(std::move(picture.value().background), std::move(picture.value().foreground),
                                picture.value().fileHash);
  } else {
    scene = NewGameScene(replay.value().StageCode());
  }
  auto* stage = dynamic_cast<GameScene*>(scene.get());
  if (stage == nullptr) return scene;  // the stage's own error screen
  // An equal file hash proves only the same picture; the blocks made from it must match the
  // recorded map too.
  if (stage->stage.blockMap != replay.value().pictureMap && replay.value().stage == kReplayPictureStage) {
    return NewReplayErrorScene(path, "this version of the game makes other blocks from that picture");
  }
  // Moves the replay away, so the checks that read it come first.
  stage->StartPlayback(std::move(replay).value());
  return scene;
}

}  // namespace tessarine
