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

std::unique_ptr<Scene> Title(Services& services) { return NewTitleScene(services); }
std::unique_ptr<Scene> Game(Services& services, const std::string& code) { return NewGameScene(services, code); }
std::unique_ptr<Scene> PictureGame(Services& services, platform::Picture background, platform::Picture foreground,
                                   std::uint64_t pictureHash, const std::string& keptPictureHash) {
  return NewPictureGameScene(services, std::move(background), std::move(foreground), pictureHash, keptPictureHash);
}
std::unique_ptr<Scene> Replay(Services& services, const std::string& path, const std::string& picturePath) {
  return NewReplayScene(services, path, picturePath);
}
std::unique_ptr<Scene> Win(Services& services, const std::string& code) { return NewWinScene(services, code); }
std::unique_ptr<Scene> Lose(Services& services, const std::string& code) { return NewLoseScene(services, code); }
std::unique_ptr<Scene> PictureWin(Services& services, const platform::Image& picture) { return NewPictureWinScene(services, picture); }
std::unique_ptr<Scene> Album(Services& services) { return NewAlbumScene(services); }
std::unique_ptr<Scene> Show(Services& services, const std::string& code, std::int64_t number) { return NewShowScene(services, code, number); }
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
