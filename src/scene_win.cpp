/*
 * Saves that a stage was cleared, then shows its win picture with a button back to the title. The
 * save record is a string with one character per stage, and updateAppData sets the cleared stage's
 * character to '1'. NewWinScene does this first; a failed save or picture gives an error scene,
 * while failed music is only printed.
 */
#include "scene_win.h"

#include <cerrno>
#include <charconv>
#include <utility>

#include "appdata.h"
#include "assets.h"
#include "bgm.h"
#include "platform/input.h"
#include "scene_error.h"
#include "scene_title.h"

namespace tessarine {

namespace {

constexpr std::size_t kRecordLength = 6;
constexpr std::int64_t kReturnButtonX = 20;
constexpr std::int64_t kReturnButtonY = 976;

// Parses `text` as a decimal integer with an optional sign, like Go's strconv.Atoi, whose error texts
// it shares: `strconv.Atoi: parsing "x": invalid syntax` or `... value out of range`.
Result<std::int64_t> parseDecimal(const std::string& text) {
  const auto fail = [&text](const char* why) { return Error("strconv.Atoi: parsing \"" + text + "\": " + why); };
  std::size_t start = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
  // Rejects both an empty text and a lone sign, so text[0] below exists.
  if (start == text.size()) return fail("invalid syntax");
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fail("invalid syntax");
  }
  // from_chars takes a '-' but not a '+'.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  std::int64_t value = 0;
  // "-3" is passed whole and gives -3, "+3" starts at the digit, and "06" is read as decimal 6.
  const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return fail("value out of range");
  if (ec != std::errc() || ptr != text.data() + text.size()) return fail("invalid syntax");
  return value;
}

}  // namespace

// The save call comes last, so a failed load or a bad code returns before it.
MaybeError WinScene::updateAppData(const std::string& code) {
  auto loaded = LoadGameData(kSaveFileName);
  if (!loaded) return loaded.error();
  // The loop below pads a short or empty record with '0', which keeps the write by position in
  // range; a longer one keeps its extra characters.
  std::string record = std::move(loaded).value();
  while (record.size() < kRecordLength) record += '0';

  auto number = parseDecimal(code);
  if (!number) return number.error();
  // Codes count from 1, the record from 0: "03" gives position 2, while "00" and "07" give -1 and
  // 6 and are refused.
  const std::int64_t position = number.value() - 1;
  if (position < 0 || position >= static_cast<std::int64_t>(kRecordLength)) {
    return Error("invalid game code: " + code);
  }
  // Other stages keep their characters: "100000" with code "03" becomes "101000", and clearing a
  // stage again changes nothing.
  record[static_cast<std::size_t>(position)] = '1';

  PrintLine("updateAppData:  " + record);
  return SaveGameData(kSaveFileName, record);
}

std::unique_ptr<Scene> NewWinScene(const std::string& code) {
  auto scene = std::make_unique<WinScene>();

  // The clear is stored before any picture loads, so a broken picture cannot lose it.
  if (auto err = scene->updateAppData(code)) return NewErrorScene("Failed to update game data: " + err->Text());

  auto bg = LoadDrawableImage("assets/" + code + "/win_back_image.jpg");
  if (!bg) return NewErrorScene("Failed to load win background image: " + bg.error().Text());
  scene->bgImage = std::move(bg).value();

  auto button = LoadDrawableImage("assets/return_menu_button.png");
  if (!button) return NewErrorScene("Failed to load return button image: " + button.error().Text());
  scene->returnButtonImage = NewSprite(button.value(), 2);
  scene->returnButtonImage.x = kReturnButtonX;
  scene->returnButtonImage.y = kReturnButtonY;

  if (auto err = PlayBGM("assets/" + code + "/game_win_bgm.mp3", 1.0)) PrintLine(err->Text());
  return scene;
}

std::unique_ptr<Scene> WinScene::Update() {
  HandleWindowRestore();
  const auto& in = platform::CurrentInput();
  if (in.leftJustPressed && returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt())) {
    StopBGM();
    PlaySelectSound();
    return NewTitleScene();
  }
  return nullptr;
}

void WinScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);
  returnButtonImage.Draw(screen);
  // Set after drawing: the hover look shows from the next frame on.
  const auto& in = platform::CurrentInput();
  returnButtonImage.SetFrame(returnButtonImage.Contains(in.CursorXInt(), in.CursorYInt()) ? 1 : 0);
}

}  // namespace tessarine
