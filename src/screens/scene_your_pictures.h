// YourPicturesScene: "Your pictures", the photos the player has played, kept between runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/picture_store.h"
#include "platform/file_picker.h"
#include "platform/image.h"
#include "screens/menu_focus.h"
#include "screens/scene.h"
#include "screens/sprite.h"

namespace tessarine {

// The tiles: four columns of three rows a page, "Add a picture" first, then the pictures newest first.
inline constexpr int kTilesPerPage = 12;
inline constexpr int kTileColumns = 4;
inline constexpr int kTileWidth = 384;
inline constexpr int kTileHeight = 216;
inline constexpr int kTileLeft = 120;
inline constexpr int kTileTop = 200;
inline constexpr int kTileStepX = 432;
inline constexpr int kTileStepY = 256;
// The marks on a tile (remove; view, on a cleared one), drawn kMarkSize square in its top-right corner.
inline constexpr int kMarkSize = 50;

// Where tile `slot` (0..11) of a page lies.
platform::Rect TileRect(int slot);
// The remove and view marks of tile `slot`.
platform::Rect RemoveMarkRect(int slot);
platform::Rect ViewMarkRect(int slot);
// Pages needed for `pictures` pictures and the "Add a picture" tile (at least one).
int PageCount(std::size_t pictures);

class Scene;
// "Your pictures" on page `page` (clamped), or an error screen.
std::unique_ptr<Scene> NewYourPicturesScene(Services& services, int page = 0);

// Thumbnails a page at a time, a picker for new files, and the way back to the title.
class YourPicturesScene : public Scene {
 public:
  using Scene::Scene;
  // A text as drawn: lettered at its own size, or (without the glyph atlas) in the debug font magnified.
  struct Text {
    platform::Image image;
    int scale = 1;
  };
  // One tick: window keys, music, finished imports, the picker's answer, dropped files, clicks, keys.
  std::unique_ptr<Scene> Update() override;
  // One frame: background, title, the page's tiles with their marks, page buttons, messages, Back.
  void Draw(platform::Image& screen) override;

  // The item on tile `slot` of the page: 0 is "Add a picture", k >= 1 picture k - 1 (newest first);
  // nothing past the end.
  std::optional<std::size_t> ItemAt(int slot) const;
  // Shows page `page` (clamped), loading its thumbnails.
  void ShowPage(int page);
  // Reads the kept pictures again and shows the same page (or the last one left).
  void Reload();

  std::optional<PictureStore> store;          // none when the save folder cannot be named
  std::vector<StoredPicture> pictures;         // newest first
  int page = 0;                                // the page on view, from 0
  std::vector<platform::Image> thumbs;         // the page's thumbnails by slot (empty image: unreadable)
  std::optional<std::string> confirmRemove;    // the picture whose remove mark asks for a second click
  std::unique_ptr<platform::FilePicker> picker;  // made when "Add a picture" is first pressed
  bool noPicker = false;                       // no picker on this system: the tile says to drop files
  std::string status;                          // the line beside Back ("Adding 2 pictures...")
  std::uint64_t seenImports = 0;               // finished imports already listed
  MenuFocus focus;  // tiles 0..11, then previous page, next page, Back

  platform::Image bgImage;      // "assets/album_back_image.jpg"
  platform::Image titleImage;   // "assets/pictures_title_image.png", centred at the top
  Sprite addTile;               // "assets/pictures_add_tile.png", 2 frames
  Sprite previousButton;        // frames 0, 1 of "assets/pictures_buttons.png"
  Sprite nextButton;            // frames 2, 3
  Sprite removeMark;            // frames 4, 5, drawn scaled on the tiles
  Sprite viewMark;              // frames 6, 7
  platform::Image clearedMark;  // "assets/pictures_cleared_mark.png"
  Sprite returnButtonImage;     // "assets/return_menu_button.png", 2 frames at (20, 976)

 private:
  friend std::unique_ptr<Scene> NewYourPicturesScene(Services& services, int page);
  // The command of a tile press: play its picture (or open the picker on "Add a picture").
  std::unique_ptr<Scene> pressTile(int slot);
  std::unique_ptr<Scene> view(const StoredPicture& picture);
  void armOrRemove(const std::string& hash);
  void openPicker();
  void setStatus(const std::string& text);
  std::unique_ptr<Scene> back();

  // Made on change only, so that an unchanged screen draws the same pictures each frame.
  Text statusText_;
  Text pageText_;
  Text confirmText_;
  Text addTileText_;
  platform::Image shade_;  // 1 x 1, dark, for the overlays
  platform::Image gold_;   // 1 x 1, for the focus frame
};


// One kept picture shown whole; a click, Enter or Back returns to "Your pictures" on `page`.
class PictureViewScene : public Scene {
 public:
  using Scene::Scene;
  std::unique_ptr<Scene> Update() override;
  void Draw(platform::Image& screen) override;

  platform::Image picture;
  int page = 0;
};

}  // namespace tessarine
