/*
 * Builds the next screen for whichever one is leaving. Nearly all the builders pair the list of
 * files a screen needs with a lambda that constructs it and hand both to WhenFilesHere; Replay and
 * Error construct theirs directly. A lambda may run after the call that made it has returned, so
 * it holds services by reference, which outlives every screen, and the rest by value. The file
 * lists are plain paths, so a list and the paths its screen loads have to be changed together.
 */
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

std::unique_ptr<Scene> Title(Services& services) {
  return WhenFilesHere(services, TitleFiles(), [&services] { return NewTitleScene(services); });
}
namespace {

// What every stage draws and plays besides its own pictures.
std::vector<std::string> stagePieces() {
  // GameFiles, PictureFiles and PictureGame share this list, so a file added here is waited for by
  // the numbered stages and the player's picture stages alike.
  return {"assets/boll_image.png",     "assets/panel_image.png",    "assets/start_button.png", "assets/life_image.png",
          "assets/paused.png",         "assets/game_block_se.mp3", "assets/game_panel_se.mp3"};
}
// The letters of the message screens.
constexpr const char* kLettering = "assets/lettering.png";

std::vector<std::string> yourPicturesFiles() {
  return {kLettering, "assets/pictures_title_image.png", "assets/pictures_add_tile.png", "assets/pictures_buttons.png",
          "assets/pictures_cleared_mark.png"};
}

}  // namespace

// Puts the lettering ahead of the stage pieces. PictureGame waits for the pieces alone, so this
// list covers all that a stage started after PreparePicture will wait for.
std::vector<std::string> PictureFiles() {
  std::vector<std::string> files = stagePieces();
  files.insert(files.begin(), kLettering);
  return files;
}
std::vector<std::string> YourPicturesFiles() { return yourPicturesFiles(); }
std::vector<std::string> TitleFiles() {
  std::vector<std::string> files{"assets/title_back_image.jpg", "assets/title_image.png"};
  // Stage codes count from 1 while i counts from 0: i = 0 adds "assets/01/menu.jpg".
  for (std::size_t i = 0; i < kStageCount; ++i)
    files.push_back("assets/" + StageCode(static_cast<std::int64_t>(i) + 1) + "/menu.jpg");
  files.insert(files.end(), {"assets/title_album_icon.png", "assets/winsow_size_button.png",
                             "assets/title_pictures_button.png", "assets/button_select_se.mp3"});
  return files;
}

std::vector<std::string> GameFiles(const std::string& code) {
  const std::string folder = "assets/" + code + "/";
  std::vector<std::string> files{folder + "game_back_image.jpg", folder + "game_front_image.png"};
  const std::vector<std::string> pieces = stagePieces();
  files.insert(files.end(), pieces.begin(), pieces.end());
  // Listed only when the stage's config has an AnimeSheet above 0; otherwise the stage would wait
  // for a picture its config does not call for.
  if (GetStageConfig(code).AnimeSheet > 0) files.push_back(folder + "game_anime_image.jpg");
  return files;
}
// None of these hold the stage back: Game requests them but waits for GameFiles alone. Win, Lose
// and Show each wait later for their own picture out of this list.
std::vector<std::string> GameLaterFiles(const std::string& code) {
  const std::string folder = "assets/" + code + "/";
  return {folder + "game_bgm.mp3",        folder + "win_back_image.jpg", folder + "game_win_bgm.mp3",
          folder + "lose_back_image.jpg", folder + "game_lose_bgm.mp3",  folder + "game_image1.jpg",
          folder + "game_image2.jpg",     folder + "game_image3.jpg"};
}
std::vector<std::string> AlbumFiles() {
  std::vector<std::string> files{"assets/album_back_image.jpg", "assets/album_title_image.png"};
  // The same path that NewAlbumScene builds for its thumbnail of stage i + 1.
  for (std::size_t i = 0; i < kStageCount; ++i) files.push_back("assets/" + StageCode(static_cast<std::int64_t>(i) + 1) + "/album.jpg");
  return files;
}

std::unique_ptr<Scene> Game(Services& services, const std::string& code) {
  std::vector<std::string> files = GameFiles(code);
  // Skipped when the stage's own files are complete; the later ones are then first requested by
  // the lambda below.
  if (platform::DownloadState(files) != platform::Downloads::Complete) {
    const std::vector<std::string> later = GameLaterFiles(code);
    // A copy, because `files` goes on to WhenFilesHere and must not hold the later files, or the
    // stage would wait for its result screens' music.
    std::vector<std::string> asked = files;
    asked.insert(asked.end(), later.begin(), later.end());
    platform::RequestDownloads(asked);  // in this order: the loading screen asks for the first again
  }
  return WhenFilesHere(services, std::move(files), [&services, code] {
    // What the stage leads to comes next, while it is played.
    platform::RequestDownloads(GameLaterFiles(code));
    return NewGameScene(services, code);
  });
}
std::unique_ptr<Scene> PictureGame(Services& services, platform::Picture background, platform::Picture foreground,
                                   std::uint64_t pictureHash, const std::string& keptPictureHash) {
  // The pictures wait with the screen, shared rather than copied.
  auto pictures = std::make_shared<std::pair<platform::Picture, platform::Picture>>(std::move(background), std::move(foreground));
  // Captures the shared pointer by value, which keeps both pictures alive until the stage is
  // built.
  return WhenFilesHere(services, stagePieces(), [&services, pictures, pictureHash, keptPictureHash] {
    // Moves the pictures out of the shared pair, so this lambda can build the stage once; a second
    // call would pass on pictures already emptied.
    return NewPictureGameScene(services, std::move(pictures->first), std::move(pictures->second), pictureHash, keptPictureHash);
  });
}
// Waits for no files here: the replay's path goes straight to the scene's constructor.
std::unique_ptr<Scene> Replay(Services& services, const std::string& path, const std::string& picturePath) {
  return NewReplayScene(services, path, picturePath);
}
std::unique_ptr<Scene> Win(Services& services, const std::string& code) {
  return WhenFilesHere(services, {"assets/" + code + "/win_back_image.jpg"}, [&services, code] { return NewWinScene(services, code); });
}
std::unique_ptr<Scene> Lose(Services& services, const std::string& code) {
  return WhenFilesHere(services, {"assets/" + code + "/lose_back_image.jpg"}, [&services, code] { return NewLoseScene(services, code); });
}
std::unique_ptr<Scene> PictureWin(Services& services, const platform::Image& picture) {
  // The picture is captured by value, since the caller's reference may belong to a screen that is
  // gone when the lambda runs.
  return WhenFilesHere(services, {"assets/picture_clear_banner.png"}, [&services, picture] { return NewPictureWinScene(services, picture); });
}
std::unique_ptr<Scene> Album(Services& services) {
  return WhenFilesHere(services, AlbumFiles(), [&services] { return NewAlbumScene(services); });
}
std::unique_ptr<Scene> Show(Services& services, const std::string& code, std::int64_t number) {
  // Reward pictures are numbered from 0 in the code and from 1 in the file names: number 0 of
  // stage "02" is "assets/02/game_image1.jpg".
  const std::string file = "assets/" + code + "/game_image" + std::to_string(number + 1) + ".jpg";
  return WhenFilesHere(services, {file}, [&services, code, number] { return NewShowScene(services, code, number); });
}
std::unique_ptr<Scene> YourPictures(Services& services, int page) {
  return WhenFilesHere(services, yourPicturesFiles(), [&services, page] { return NewYourPicturesScene(services, page); });
}
std::unique_ptr<Scene> PreparePicture(Services& services, const std::string& path, const std::string& storedHash) {
  return WhenFilesHere(services, PictureFiles(), [&services, path, storedHash] { return NewPreparePictureScene(services, path, storedHash); });
}
std::unique_ptr<Scene> PictureError(Services& services, const std::string& path, const std::string& reason) {
  return WhenFilesHere(services, {kLettering}, [&services, path, reason] { return NewPictureErrorScene(services, path, reason); });
}
std::unique_ptr<Scene> ReplayError(Services& services, const std::string& path, const std::string& reason) {
  return WhenFilesHere(services, {kLettering}, [&services, path, reason] { return NewReplayErrorScene(services, path, reason); });
}
// Names no files to wait for, so a failed load can be reported without another download coming
// first.
std::unique_ptr<Scene> Error(Services& services, const std::string& message) { return NewErrorScene(services, message); }

}  // namespace tessarine::flow
