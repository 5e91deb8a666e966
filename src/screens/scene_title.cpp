/*
 * Builds the title screen and runs it tick by tick. The factory reads the save record first, then
 * loads pictures and starts the music; a failed record or picture gives an error screen, while
 * failed music is only printed. Update turns dropped files, clicks and focus presses into the next
 * scene, or returns null to stay. Draw picks the button frames afresh and raises frameIndex, so
 * the staggered entry of the buttons follows frames drawn, not ticks.
 */
#include "screens/scene_title.h"

#include "screens/flow.h"

#include <cstdio>
#include <utility>

#include "base/log.h"
#include "game/appdata.h"
#include "game/assets.h"
#include "game/audio.h"
#include "game/picture_import.h"
#include "game/progress.h"
#include "screens/widgets.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"

namespace tessarine {

namespace {

// Stage buttons: three to a row, 380 px apart, rows at y = 350 and 710.
constexpr std::int64_t kMenuLeft = 400;
constexpr std::int64_t kMenuStep = 380;
constexpr std::int64_t kMenuTopRow = 350;
constexpr std::int64_t kMenuBottomRow = 710;
constexpr std::int64_t kMenuFrames = 4;

// Stage button i is first drawn when frameIndex (before the count) reaches 2 * i + 30.
constexpr std::int64_t kMenuEntryFirst = 30;
// Stage button 0 appears at count 30 and button 5 at 2 * 5 + 30 = 40, so the whole grid is up
// before the icons come.
constexpr std::int64_t kMenuEntryStep = 2;
// The album and window-size buttons are drawn once frameIndex (after the count) reaches 44.
constexpr std::int64_t kIconsEntry = 44;

// The title picture switches to its second frame after 60 updates and stays there.
constexpr std::int64_t kTitleAnimeSpeed = 60;

// Frames of the buttons.
constexpr std::int64_t kFrameNormal = 0;
constexpr std::int64_t kFrameHover = 1;
// Frames 2 and 3 mean different things by sheet: cleared on a stage button, fullscreen on the
// window-size button.
constexpr std::int64_t kFrameCleared = 2;
constexpr std::int64_t kFrameClearedHover = 3;
constexpr std::int64_t kFrameFullscreen = 2;
constexpr std::int64_t kFrameFullscreenHover = 3;

// The button to the player's own pictures: right of the lower stage buttons (which end at x = 1500),
// above the window-size button (which starts at y = 980).
constexpr std::int64_t kPicturesButtonX = 1536;
constexpr std::int64_t kPicturesButtonY = 860;

// The index of the sixth stage, which opens only when the first five are cleared.
constexpr std::size_t kLastStage = kStageCount - 1;

}  // namespace

std::unique_ptr<Scene> NewTitleScene(Services& services) {
  auto scene = std::make_unique<TitleScene>(services);

  // The flags are copied out of the record here and not read again, so a later change to the file
  // shows only on a newly built title screen.
  auto record = LoadOrCreateRecord();
  if (!record) return flow::Error(services, "Failed to initialize game data: " + record.error().Text());
  scene->isWin = ClearFlagsOf(record.value());

  auto bg = services.assets.LoadDrawableImage("assets/title_back_image.jpg");
  if (!bg) return flow::Error(services, "Failed to load background image: " + bg.error().Text());
  scene->bgImage = std::move(bg).value();

  auto title = services.assets.LoadDrawableImage("assets/title_image.png");
  if (!title) return flow::Error(services, "Failed to load title image: " + title.error().Text());
  scene->titleImage = NewSprite(title.value(), 2);
  scene->titleImage.SetAnimeSpeed(kTitleAnimeSpeed, false);
  scene->titleImage.x = 360;
  scene->titleImage.y = 20;

  for (std::size_t i = 0; i < kStageCount; ++i) {
    // StageCode is given stage numbers from 1, while the arrays count from 0, hence the + 1.
    auto sheet = services.assets.LoadDrawableImage("assets/" + StageCode(static_cast<std::int64_t>(i) + 1) + "/menu.jpg");
    if (!sheet) return flow::Error(services, "Failed to load menu image: " + sheet.error().Text());
    Sprite& button = scene->menu[i];
    button = NewSprite(sheet.value(), kMenuFrames);
    // The column is i % 3 and the row depends on i < 3: button 4 lands at x = 400 + 380 * 1 = 780,
    // y = 710.
    button.x = kMenuLeft + kMenuStep * static_cast<std::int64_t>(i % 3);
    button.y = i < 3 ? kMenuTopRow : kMenuBottomRow;
  }

  // The music starts before the last two pictures load, so their error screens play it.
  if (auto err = services.audio.PlayBGM("assets/title_bgm.mp3", 1.0)) PrintLine(err->Text());

  auto album = services.assets.LoadDrawableImage("assets/title_album_icon.png");
  if (!album) return flow::Error(services, "Failed to load album icon image: " + album.error().Text());
  scene->albumIconImage = NewSprite(album.value(), 2);
  scene->albumIconImage.x = 20;
  scene->albumIconImage.y = 900;

  auto windowSize = services.assets.LoadDrawableImage("assets/winsow_size_button.png");
  if (!windowSize) return flow::Error(services, "Failed to load window size icon image: " + windowSize.error().Text());
  scene->windowSizeImage = NewSprite(windowSize.value(), 4);
  scene->windowSizeImage.x = 1720;
  scene->windowSizeImage.y = 980;

  auto pictures = services.assets.LoadDrawableImage("assets/title_pictures_button.png");
  if (!pictures) return flow::Error(services, "Failed to load pictures button image: " + pictures.error().Text());
  scene->picturesButton = NewSprite(pictures.value(), 2);
  scene->picturesButton.x = kPicturesButtonX;
  scene->picturesButton.y = kPicturesButtonY;

  return scene;
}

// Clicks, the focus and the hover frame all ask this, so the sixth stage is locked alike for
// mouse, keyboard and pad.
bool TitleScene::isClearAll() const {
  for (std::size_t i = 0; i < kLastStage; ++i) {
    if (!isWin[i]) return false;
  }
  return true;
}

// At most one departure happens per tick, and the first one found wins: a dropped file, then a
// click, then a press on the focused button. A departure returns at once and skips the steps after
// it.
std::unique_ptr<Scene> TitleScene::Update() {
  HandleWindowRestore(services);
  services.audio.EnsureBGMLooping();
  titleImage.Update();

  const auto& in = services.input;
  const std::int64_t cx = in.CursorXInt();
  const std::int64_t cy = in.CursorYInt();

  // A file dropped onto the title becomes a stage of its own; more dropped with it are kept for later.
  if (!in.droppedFiles.empty()) {
    // begin() + 1 is valid only because the list is known not to be empty. Of three dropped files
    // the last two are queued here and the first goes to the preparing screen.
    services.imports.Add({in.droppedFiles.begin() + 1, in.droppedFiles.end()});
    return leaveFor([&] { return flow::PreparePicture(services, in.droppedFiles.front()); });
  }

  if (in.Pressed()) {
    for (std::size_t i = 0; i < kStageCount; ++i) {
      if (!HitsTarget(menu[i], cx, cy, in.touchMode)) continue;
      // Only the loop is left, not the method, so the rest of the tick still runs after a click on
      // the locked stage.
      if (i == kLastStage && !isClearAll()) break;  // the sixth stage is still locked
      return leaveFor([&] { return flow::Game(services, StageCode(static_cast<std::int64_t>(i) + 1)); });
    }
    if (HitsTarget(albumIconImage, cx, cy, in.touchMode)) return leaveFor([&services = services] { return flow::Album(services); });
    // This button takes a click only from the frame count at which Draw begins to show it.
    if (frameIndex >= kIconsEntry && HitsTarget(picturesButton, cx, cy, in.touchMode)) return leaveFor([&services = services] { return flow::YourPictures(services); });
    // Switching the window mode stays on this screen, so the tick carries on below.
    if (HitsTarget(windowSizeImage, cx, cy, in.touchMode)) toggleFullscreen(*services.window);
  }
  // Runs with or without a click, since the focus has to follow the keys and the pad on each tick
  // that did not already leave.
  if (auto next = updateMenuFocus()) return next;

  // Debug chords: only the file changes; the screen on view keeps its flags.
  if (in.ControlHeld() && in.AltHeld()) {
    if (in.IsJustPressed(platform::Key::D)) {
      PrintLine("＜デバッグ：セーブデータクリア処理＞");
      (void)SaveGameData(kSaveFileName, kEmptyRecord);
    }
    if (in.IsJustPressed(platform::Key::A)) {
      PrintLine("＜デバッグ：全ゲームクイア＞");
      (void)SaveGameData(kSaveFileName, kFullRecord);
    }
  }

  for (auto& button : menu) button.Update();
  return nullptr;
}

// A target's place in the list is the number that Draw tests with focus.Is: 0 to 5 for the stages,
// 6 album, 7 window size, 8 pictures. The pushes below must keep that order, or one button would
// light up while another is pressed.
std::unique_ptr<Scene> TitleScene::updateMenuFocus() {
  constexpr std::size_t kAlbumTarget = kStageCount;
  constexpr std::size_t kWindowSizeTarget = kStageCount + 1;
  constexpr std::size_t kPicturesTarget = kStageCount + 2;
  std::vector<MenuFocus::Target> targets;
  for (std::size_t i = 0; i < kStageCount; ++i) {
    // The locked stage gets an empty target instead of being left out, so the numbers of the
    // targets after it do not shift.
    targets.push_back(i == kLastStage && !isClearAll() ? std::nullopt : MenuFocus::CentreOf(menu[i]));
  }
  targets.push_back(MenuFocus::CentreOf(albumIconImage));
  targets.push_back(MenuFocus::CentreOf(windowSizeImage));
  targets.push_back(MenuFocus::CentreOf(picturesButton));

  const MenuCommand command = focus.Update(services.input, targets);
  // Read after the update, so a press acts on the button that is focused once this tick's input
  // has been taken in.
  const auto focused = focus.Focused();
  if (!command.press || !focused) return nullptr;
  // No lock test is needed here: a locked sixth stage has no target and so cannot hold the focus.
  if (*focused < kStageCount) {
    return leaveFor([&] { return flow::Game(services, StageCode(static_cast<std::int64_t>(*focused) + 1)); });
  }
  if (*focused == kAlbumTarget) return leaveFor([&services = services] { return flow::Album(services); });
  if (*focused == kWindowSizeTarget) toggleFullscreen(*services.window);
  if (*focused == kPicturesTarget) return leaveFor([&services = services] { return flow::YourPictures(services); });
  return nullptr;
}

// The old music must stop before `next` runs. A screen's factory may start its own track, as
// NewTitleScene does, and a later stop would silence it.
std::unique_ptr<Scene> TitleScene::leaveFor(const std::function<std::unique_ptr<Scene>()>& next) {
  services.audio.StopBGM();
  PlaySelectSound(services.audio);
  return LeaveFor(next);
}

// Assigning empty objects gives up this scene's hold on its pictures. A picture member added to
// the class needs its line here too; the flags, the focus and frameIndex are left alone.
void TitleScene::ReleasePictures() {
  bgImage = platform::Image();
  titleImage = Sprite();
  menu.fill(Sprite());
  albumIconImage = Sprite();
  windowSizeImage = Sprite();
  picturesButton = Sprite();
}

void TitleScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);
  titleImage.Draw(screen);

  const auto& in = services.input;
  const std::int64_t cx = in.CursorXInt();
  const std::int64_t cy = in.CursorYInt();

  for (std::size_t i = 0; i < kStageCount; ++i) {
    Sprite& button = menu[i];
    const bool over = button.Contains(cx, cy) || focus.Is(i);
    // The last SetFrame wins, so the order matters: the cleared frames replace the normal and
    // hover ones. A locked sixth stage keeps the normal frame under the cursor.
    button.SetFrame(kFrameNormal);
    if (over && (i != kLastStage || isClearAll())) button.SetFrame(kFrameHover);
    if (isWin[i]) {
      button.SetFrame(kFrameCleared);
      if (over) button.SetFrame(kFrameClearedHover);
    }
    if (frameIndex >= kMenuEntryStep * static_cast<std::int64_t>(i) + kMenuEntryFirst) button.Draw(screen);
  }

  // Stage buttons tested the count before this step, the icons test it after. Button 5 therefore
  // first shows on the 41st frame drawn and the icons on the 44th.
  ++frameIndex;
  if (frameIndex < kIconsEntry) return;

  picturesButton.SetFrame(picturesButton.Contains(cx, cy) || focus.Is(kStageCount + 2) ? kFrameHover : kFrameNormal);
  picturesButton.Draw(screen);

  albumIconImage.SetFrame(albumIconImage.Contains(cx, cy) || focus.Is(kStageCount) ? kFrameHover : kFrameNormal);
  albumIconImage.Draw(screen);

  const bool overSize = windowSizeImage.Contains(cx, cy) || focus.Is(kStageCount + 1);
  // The window itself is asked on each frame, so the button also follows a mode change made
  // elsewhere.
  if ((*services.window).IsFullscreen()) {
    windowSizeImage.SetFrame(overSize ? kFrameFullscreenHover : kFrameFullscreen);
  } else {
    windowSizeImage.SetFrame(overSize ? kFrameHover : kFrameNormal);
  }
  windowSizeImage.Draw(screen);
}

}  // namespace tessarine
