/*
 * Shows one thumbnail per stage and opens the viewer on those the save record marks as cleared.
 * NewAlbumScene reads the record once, loads the pictures and starts the music, giving way to the
 * error screen at the first failure other than the music's. Each Update handles a click or touch
 * first, then the keyboard and pad focus, and leaves through LeaveFor. Draw picks the thumbnail
 * frames from isWin, the cursor and the focus, and counts drawn frames in frameIndex to time the
 * entry of the pictures.
 */
#include "screens/scene_album.h"

#include "screens/flow.h"
#include "screens/widgets.h"

#include <utility>

#include "base/log.h"
#include "game/assets.h"
#include "game/audio.h"
#include "game/progress.h"
#include "platform/input.h"

namespace tessarine {

namespace {

// Thumbnails: three to a row, 380 px apart, rows at y = 250 and 610.
constexpr std::int64_t kThumbLeft = 400;
constexpr std::int64_t kThumbStep = 380;
constexpr std::int64_t kThumbTopRow = 250;
constexpr std::int64_t kThumbBottomRow = 610;
constexpr std::int64_t kThumbFrames = 4;

// Thumbnail i is first drawn when frameIndex (before the count) reaches 2 * i + 30; the title once
// it exceeds 42, that is from the 44th drawn frame.
constexpr std::int64_t kThumbEntryFirst = 30;
constexpr std::int64_t kThumbEntryStep = 2;
constexpr std::int64_t kTitleEntryAfter = 42;

// Thumbnail frames: 0 locked, 2 cleared, 3 cleared with the cursor over it. A locked one has no hover.
constexpr std::int64_t kFrameLocked = 0;
constexpr std::int64_t kFrameCleared = 2;
constexpr std::int64_t kFrameClearedHover = 3;

}  // namespace

std::unique_ptr<Scene> NewAlbumScene(Services& services) {
  auto scene = std::make_unique<AlbumScene>(services);

  // The clear flags are copied into isWin here and not read again, so a clear recorded later shows
  // in the next album built.
  auto record = LoadOrCreateRecord();
  if (!record) return flow::Error(services, "Failed to initialize game data: " + record.error().Text());
  scene->isWin = ClearFlagsOf(record.value());

  auto bg = services.assets.LoadDrawableImage("assets/album_back_image.jpg");
  if (!bg) return flow::Error(services, "Failed to load background image: " + bg.error().Text());
  scene->bgImage = std::move(bg).value();

  auto title = services.assets.LoadDrawableImage("assets/album_title_image.png");
  if (!title) return flow::Error(services, "Failed to load title image: " + title.error().Text());
  scene->titleImage = NewSprite(title.value(), 1);
  scene->titleImage.x = 60;
  scene->titleImage.y = 20;

  for (std::size_t i = 0; i < kStageCount; ++i) {
    auto sheet = services.assets.LoadDrawableImage("assets/" + StageCode(static_cast<std::int64_t>(i) + 1) + "/album.jpg");
    if (!sheet) return flow::Error(services, "Failed to load menu image: " + sheet.error().Text());
    Sprite& thumb = scene->menu[i];
    thumb = NewSprite(sheet.value(), kThumbFrames);
    // For i = 4 the column is 4 % 3 = 1, so x = 400 + 380 = 780, and y is the bottom row's 610.
    // The row test knows two rows, so a seventh stage would land on top of the fourth.
    thumb.x = kThumbLeft + kThumbStep * static_cast<std::int64_t>(i % 3);
    thumb.y = i < 3 ? kThumbTopRow : kThumbBottomRow;
  }

  if (auto message = LoadReturnButton(services.assets, scene->returnButtonImage)) return flow::Error(services, *message);

  // Replaces whatever plays, so every new album starts its music from the beginning.
  if (auto err = services.audio.PlayBGM("assets/album_bgm.mp3", 1.0)) PrintLine(err->Text());
  return scene;
}

std::unique_ptr<Scene> AlbumScene::Update() {
  HandleWindowRestore(services);
  // Runs every tick, as the album's music has to keep going for as long as the screen stays.
  services.audio.EnsureBGMLooping();

  const auto& in = services.input;
  const std::int64_t cx = in.CursorXInt();
  const std::int64_t cy = in.CursorYInt();

  if (in.Pressed()) {
    for (std::size_t i = 0; i < kStageCount; ++i) {
      // A locked stage is passed over, so a press on its thumbnail does nothing.
      if (!isWin[i] || !HitsTarget(menu[i], cx, cy, in.touchMode)) continue;
      // The album music plays on under the viewer.
      PlaySelectSound(services.audio);
      // The index is captured by value and turned into a code counted from 1; the viewer opens on
      // reward picture 0.
      return LeaveFor([&services = services, i] { return flow::Show(services, StageCode(static_cast<std::int64_t>(i) + 1), 0); });
    }
    if (HitsTarget(returnButtonImage, cx, cy, in.touchMode)) {
      services.audio.StopBGM();
      PlaySelectSound(services.audio);
      return LeaveFor([&services = services] { return flow::Title(services); });
    }
  }

  // Reached only when no press has left the screen, so the mouse goes before the keys within a
  // tick.
  if (auto next = updateMenuFocus()) return next;

  for (auto& thumb : menu) thumb.Update();
  return nullptr;
}

std::unique_ptr<Scene> AlbumScene::updateMenuFocus() {
  std::vector<MenuFocus::Target> targets;
  for (std::size_t i = 0; i < kStageCount; ++i) {
    // A locked stage keeps an empty slot rather than being left out, so that a target's index is
    // also its stage index and the return button is always at kStageCount.
    targets.push_back(isWin[i] ? MenuFocus::CentreOf(menu[i]) : std::nullopt);
  }
  targets.push_back(MenuFocus::CentreOf(returnButtonImage));

  const MenuCommand command = focus.Update(services.input, targets);
  const auto focused = focus.Focused();
  // An empty `focused` does not equal kStageCount, so Enter without a focus does not leave the
  // album.
  if (command.back || (command.press && focused == kStageCount)) {
    services.audio.StopBGM();
    PlaySelectSound(services.audio);
    return LeaveFor([&services = services] { return flow::Title(services); });
  }
  // The return button was dealt with above and the focus cannot rest on an empty target, so
  // `focused` is the index of a cleared stage here.
  if (command.press && focused) {
    PlaySelectSound(services.audio);
    const std::size_t stage = *focused;
    return LeaveFor([&services = services, stage] { return flow::Show(services, StageCode(static_cast<std::int64_t>(stage) + 1), 0); });
  }
  return nullptr;
}

void AlbumScene::ReleasePictures() {
  bgImage = platform::Image();
  titleImage = Sprite();
  menu.fill(Sprite());
  returnButtonImage = Sprite();
}

void AlbumScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);

  const auto& in = services.input;
  const std::int64_t cx = in.CursorXInt();
  const std::int64_t cy = in.CursorYInt();

  for (std::size_t i = 0; i < kStageCount; ++i) {
    Sprite& thumb = menu[i];
    // The frame is chosen afresh at every draw, so a hover look vanishes as soon as the cursor or
    // the focus is gone.
    thumb.SetFrame(kFrameLocked);
    if (isWin[i]) {
      thumb.SetFrame(kFrameCleared);
      if (thumb.Contains(cx, cy) || focus.Is(i)) thumb.SetFrame(kFrameClearedHover);
    }
    // Stage index 3 waits for frameIndex 2 * 3 + 30 = 36, so the thumbnails come in one after
    // another, two frames apart.
    if (frameIndex >= kThumbEntryStep * static_cast<std::int64_t>(i) + kThumbEntryFirst) thumb.Draw(screen);
  }
  if (frameIndex > kTitleEntryAfter) titleImage.Draw(screen);

  // Counted after both tests above, so they see the number of frames drawn before this one. The
  // entry follows drawn frames, not ticks.
  ++frameIndex;

  returnButtonImage.Draw(screen);
  // Set after drawing: the hover look shows from the next frame on.
  returnButtonImage.SetFrame(returnButtonImage.Contains(cx, cy) || focus.Is(kStageCount) ? 1 : 0);
}

}  // namespace tessarine
