#include "screens/flow.h"

#include <utility>

#include "screens/scene_album.h"
#include "screens/scene_error.h"
#include "screens/scene_game.h"
#include "screens/scene_loading.h"
#include "screens/scene_lose.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_show.h"
#include "screens/scene_title.h"
#include "screens/scene_win.h"
#include "screens/scene_your_pictures.h"
#include "game/progress.h"
#include "platform/web.h"
#include "stage/config.h"

namespace tessarine::flow {

std::unique_ptr<Scene> Title(Services& services) { return NewTitleScene(services); }
std::vector<std::string> GameFiles(const std::string& code) {
  const std::string folder = "assets/" + code + "/";
  std::vector<std::string> files{folder + "game_back_image.jpg", folder + "game_front_image.png"};
  if (GetStageConfig(code).AnimeSheet > 0) files.push_back(folder + "game_anime_image.jpg");
  return files;
}
std::vector<std::string> GameLaterFiles(const std::string& code) {
  const std::string folder = "assets/" + code + "/";
  return {folder + "game_bgm.mp3",        folder + "win_back_image.jpg", folder + "game_win_bgm.mp3",
          folder + "lose_back_image.jpg", folder + "game_lose_bgm.mp3",  folder + "game_image1.jpg",
          folder + "game_image2.jpg",     folder + "game_image3.jpg"};
}
std::vector<std::string> AlbumFiles() {
  std::vector<std::string> files{"assets/album_back_image.jpg", "assets/album_title_image.png"};
  for (std::size_t i = 0; i < kStageCount; ++i) files.push_back("assets/" + StageCode(static_cast<std::int64_t>(i) + 1) + "/album.jpg");
  return files;
}

std::unique_ptr<Scene> Game(Services& services, const std::string& code) {
  return WhenFilesHere(services, GameFiles(code), [&services, code] {
    // What the stage leads to comes next, while it is played.
    platform::RequestDownloads(GameLaterFiles(code));
    return NewGameScene(services, code);
  });
}
std::unique_ptr<Scene> PictureGame(Services& services, platform::Picture background, platform::Picture foreground,
                                   std::uint64_t pictureHash, const std::string& keptPictureHash) {
  return NewPictureGameScene(services, std::move(background), std::move(foreground), pictureHash, keptPictureHash);
}
std::unique_ptr<Scene> Replay(Services& services, const std::string& path, const std::string& picturePath) {
  return NewReplayScene(services, path, picturePath);
}
std::unique_ptr<Scene> Win(Services& services, const std::string& code) {
  return WhenFilesHere(services, {"assets/" + code + "/win_back_image.jpg"}, [&services, code] { return NewWinScene(services, code); });
}
std::unique_ptr<Scene> Lose(Services& services, const std::string& code) {
  return WhenFilesHere(services, {"assets/" + code + "/lose_back_image.jpg"}, [&services, code] { return NewLoseScene(services, code); });
}
std::unique_ptr<Scene> PictureWin(Services& services, const platform::Image& picture) { return NewPictureWinScene(services, picture); }
std::unique_ptr<Scene> Album(Services& services) {
  return WhenFilesHere(services, AlbumFiles(), [&services] { return NewAlbumScene(services); });
}
std::unique_ptr<Scene> Show(Services& services, const std::string& code, std::int64_t number) {
  const std::string file = "assets/" + code + "/game_image" + std::to_string(number + 1) + ".jpg";
  return WhenFilesHere(services, {file}, [&services, code, number] { return NewShowScene(services, code, number); });
}
std::unique_ptr<Scene> YourPictures(Services& services, int page) { return NewYourPicturesScene(services, page); }
std::unique_ptr<Scene> PreparePicture(Services& services, const std::string& path, const std::string& storedHash) {
  return NewPreparePictureScene(services, path, storedHash);
}
std::unique_ptr<Scene> PictureError(Services& services, const std::string& path, const std::string& reason) {
  return NewPictureErrorScene(services, path, reason);
}
std::unique_ptr<Scene> ReplayError(Services& services, const std::string& path, const std::string& reason) {
  return NewReplayErrorScene(services, path, reason);
}
std::unique_ptr<Scene> Error(Services& services, const std::string& message) { return NewErrorScene(services, message); }

}  // namespace tessarine::flow
