#include "screens/flow.h"

#include <utility>

#include "screens/scene_album.h"
#include "screens/scene_error.h"
#include "screens/scene_game.h"
#include "screens/scene_lose.h"
#include "screens/scene_picture_stage.h"
#include "screens/scene_show.h"
#include "screens/scene_title.h"
#include "screens/scene_win.h"
#include "screens/scene_your_pictures.h"

namespace tessarine::flow {

std::unique_ptr<Scene> Title() { return NewTitleScene(); }
std::unique_ptr<Scene> Game(const std::string& code) { return NewGameScene(code); }
std::unique_ptr<Scene> PictureGame(platform::Picture background, platform::Picture foreground,
                                   std::uint64_t pictureHash, const std::string& keptPictureHash) {
  return NewPictureGameScene(std::move(background), std::move(foreground), pictureHash, keptPictureHash);
}
std::unique_ptr<Scene> Replay(const std::string& path, const std::string& picturePath) {
  return NewReplayScene(path, picturePath);
}
std::unique_ptr<Scene> Win(const std::string& code) { return NewWinScene(code); }
std::unique_ptr<Scene> Lose(const std::string& code) { return NewLoseScene(code); }
std::unique_ptr<Scene> PictureWin(const platform::Image& picture) { return NewPictureWinScene(picture); }
std::unique_ptr<Scene> Album() { return NewAlbumScene(); }
std::unique_ptr<Scene> Show(const std::string& code, std::int64_t number) { return NewShowScene(code, number); }
std::unique_ptr<Scene> YourPictures(int page) { return NewYourPicturesScene(page); }
std::unique_ptr<Scene> PreparePicture(const std::string& path, const std::string& storedHash) {
  return NewPreparePictureScene(path, storedHash);
}
std::unique_ptr<Scene> PictureError(const std::string& path, const std::string& reason) {
  return NewPictureErrorScene(path, reason);
}
std::unique_ptr<Scene> ReplayError(const std::string& path, const std::string& reason) {
  return NewReplayErrorScene(path, reason);
}
std::unique_ptr<Scene> Error(const std::string& message) { return NewErrorScene(message); }

}  // namespace tessarine::flow
