// Moving between screens: a screen builds the next one through these (handing on the game's services), never through another screen's
// header. flow.cpp is the one file that knows every screen; a new screen gets its entry there.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "game/picture_stage.h"
#include "platform/image.h"
#include "platform/picture.h"
#include "screens/scene.h"

namespace tessarine::flow {

// The title, the hub every other screen returns to.
std::unique_ptr<Scene> Title(Services& services);
// Stage `code` ("01" .. "06") in play.
std::unique_ptr<Scene> Game(Services& services, const std::string& code);
// A stage made from the player's picture (see NewPictureGameScene).
std::unique_ptr<Scene> PictureGame(Services& services, platform::Picture background, platform::Picture foreground,
                                   std::uint64_t pictureHash = 0, const std::string& keptPictureHash = {});
// The replay file at `path` watched on its stage (with the player's picture it may need).
std::unique_ptr<Scene> Replay(Services& services, const std::string& path, const std::string& picturePath = {});
// The clear of stage `code` (recorded in the save file), its game over.
std::unique_ptr<Scene> Win(Services& services, const std::string& code);
std::unique_ptr<Scene> Lose(Services& services, const std::string& code);
// The clear of a picture stage, showing `picture`.
std::unique_ptr<Scene> PictureWin(Services& services, const platform::Image& picture);
// The album, and its viewer on reward picture `number` of stage `code`.
std::unique_ptr<Scene> Album(Services& services);
std::unique_ptr<Scene> Show(Services& services, const std::string& code, std::int64_t number);
// "Your pictures" on page `page`.
std::unique_ptr<Scene> YourPictures(Services& services, int page = 0);
// Preparing the picture at `path` (the kept picture `storedHash`, when given) as a stage.
std::unique_ptr<Scene> PreparePicture(Services& services, const std::string& path, const std::string& storedHash = {});
// The messages for a picture or a replay file that cannot be played.
std::unique_ptr<Scene> PictureError(Services& services, const std::string& path, const std::string& reason);
std::unique_ptr<Scene> ReplayError(Services& services, const std::string& path, const std::string& reason);
// The files the page downloads that a screen reads as it is built: a stage's pictures, the album's
// pictures; and those a stage's later screens read (its music first, then its result screens and its
// reward pictures). The screens above wait for theirs (see WhenFilesHere); a press on the title that
// leads to one is held until they are here.
std::vector<std::string> GameFiles(const std::string& code);
std::vector<std::string> GameLaterFiles(const std::string& code);
std::vector<std::string> AlbumFiles();
// A picture of the player's played as a stage (its messages' letters, the stage's pieces), and "Your
// pictures".
std::vector<std::string> PictureFiles();
std::vector<std::string> YourPicturesFiles();
// The title's pictures and its click (its music may come later: it starts when it arrives).
std::vector<std::string> TitleFiles();

// The error screen holding `message`.
std::unique_ptr<Scene> Error(Services& services, const std::string& message);

}  // namespace tessarine::flow
