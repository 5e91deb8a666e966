/*
 * Shows the player's own pictures as pages of tiles, where they can be added, played, viewed and
 * removed. Item 0 is the add tile and item n is pictures[n - 1], a numbering shared by input,
 * drawing and paging. Update takes in finished imports first, then a click, then keys and pad, and
 * returns the next scene or null. Reload and ShowPage rebuild the list, thumbnails and page text
 * after a change, so Draw only places ready images. PictureViewScene shows one cover full screen
 * and goes back to the page it came from.
 */
#include "screens/scene_your_pictures.h"

#include "screens/flow.h"
#include "screens/widgets.h"

#include <algorithm>
#include <utility>

#include "base/log.h"
#include "base/screen.h"
#include "game/assets.h"
#include "game/audio.h"
#include "game/picture_import.h"
#include "game/progress.h"
#include "platform/input.h"
#include "platform/photo.h"
#include "platform/text.h"
#include "screens/lettering.h"

namespace tessarine {

namespace {

constexpr int kTitleTop = 24;
constexpr int kBottomRow = 976;
constexpr int kPreviousX = 1340;
constexpr int kNextX = 1796;
constexpr int kPageButtonSize = 84;  // the page buttons' side
constexpr int kStatusLeft = 460;  // right of Back, left of the page buttons
// Without the glyph atlas, texts fall back to the debug font magnified 2 x.
constexpr int kTextScale = 2;
constexpr int kFocusBorder = 6;
constexpr int kMarkInset = 8;

// Targets of the focus after the tiles.
constexpr std::size_t kPreviousTarget = kTilesPerPage;
// These numbers must match the order in which Update pushes its targets: the tiles, then Previous,
// Next and Back.
constexpr std::size_t kNextTarget = kTilesPerPage + 1;
constexpr std::size_t kBackTarget = kTilesPerPage + 2;

constexpr platform::Color kShade{10, 6, 20, 200};
constexpr platform::Color kGold{255, 212, 90, 255};

// The right and bottom edges lie outside, so two rectangles that share an edge never both claim a
// point.
bool inside(const platform::Rect& r, std::int64_t x, std::int64_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Lines of text (one a '\n') on a transparent image, for drawing magnified.
platform::Image printed(const std::string& text) {
  // The first pass measures and the second prints. Both run i up to text.size() itself, so the
  // last line is closed without a '\n' of its own: "ab\ncde" gives lines = 2 and longest = 3.
  // Lengths are in bytes, so a multi-byte character takes more than one cell of width.
  int lines = 1;
  std::size_t longest = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      longest = std::max(longest, i - start);
      start = i + 1;
      if (i < text.size()) ++lines;
    }
  }
  if (text.empty()) return {};
  platform::Image image = platform::Image::Blank(static_cast<int>(longest) * platform::kDebugCharWidth,
                                                 lines * platform::kDebugCharHeight);
  int y = 0;
  start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      platform::DebugPrintAt(image, text.substr(start, i - start), 0, y);
      y += platform::kDebugCharHeight;
      start = i + 1;
    }
  }
  return image;
}

// Lines of text (one a '\n') in the game's lettering (the body face), each centred, on a transparent
// image drawn at its own size. A line wider than `maxWidth` pixels is broken between words when `wrap`,
// else cut short with "…". In the debug font, to be drawn magnified, when the glyph atlas cannot be had.
using Lettered = YourPicturesScene::Text;
Lettered lettered(const AssetFS& assets, const std::string& text, int maxWidth, bool wrap = false) {
  if (text.empty()) return {};
  // The atlas is asked for on each call with text, so callers letter a text once and keep the
  // result rather than doing this in Draw.
  auto atlas = assets.LoadImage("assets/lettering.png");
  if (!atlas) {
    PrintLine("Failed to load the lettering: " + atlas.error().Text());
    // The scale travels with the image, 2 here and 1 for real lettering, and whoever places the
    // text by its size must multiply by it.
    return {printed(text), kTextScale};
  }
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  for (;;) {
    // npos marks the last line. A text that ends in '\n' therefore gets an empty line at its end,
    // which still takes up height.
    const std::size_t end = text.find('\n', start);
    std::u32string line = DecodeUtf8(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (wrap) {
      for (std::u32string& part : FitLines(Face::Body, line, maxWidth, 8)) lines.push_back(std::move(part));
    } else {
      // Characters are dropped until the line fits together with its ellipsis, not merely by
      // itself. If not even the ellipsis fits, it stands alone.
      if (LineWidth(Face::Body, line) > maxWidth) {
        while (!line.empty() && LineWidth(Face::Body, line + U"\u2026") > maxWidth) line.pop_back();
        line += U"\u2026";
      }
      lines.push_back(std::move(line));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // One pitch for every line: the tallest ink above and below the baseline among them, outline included.
  int width = 0;
  // A glyph's top counts downwards from the baseline, so ink above it is negative. A top of -30
  // with a height of 40 gives above = 30 and below = 10.
  int above = 0;
  int below = 0;
  for (const std::u32string& line : lines) {
    int pen = 0;
    int left = 0;
    int right = 0;
    for (const char32_t c : line) {
      const Glyph& g = FindGlyph(Face::Body, c);
      // Ink may start left of the pen or reach past the advance, so the width comes from the
      // outermost ink and not from the sum of the advances.
      left = std::min(left, pen + g.left);
      right = std::max(right, pen + g.left + g.width);
      above = std::max(above, -g.top);
      below = std::max(below, g.top + g.height);
      pen += g.advance;
    }
    width = std::max(width, right - left);
  }
  // Lines without any ink give an empty image, which drawText skips, instead of a picture of no
  // width.
  if (width == 0) return {};
  const int pitch = above + below;
  platform::Picture picture;
  picture.width = width;
  picture.height = pitch * static_cast<int>(lines.size());
  // Four bytes a pixel, all zero, so the picture starts out fully transparent.
  picture.rgba.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Line i has its baseline at i * pitch + above: with above = 30 and below = 10 the baselines
    // fall at 30, 70 and 110.
    DrawLine(picture, atlas.value(), Face::Body, lines[i], width / 2, static_cast<int>(i) * pitch + above);
  }
  return {platform::Image::FromPicture(picture), 1};
}

// Draws `text` with its top-left corner at (x, y); centred on x when `centre`.
void drawText(platform::Image& screen, const Lettered& text, double x, double y, bool centre = false) {
  if (text.image.IsEmpty()) return;
  platform::DrawOptions op;
  // Scaling comes before moving, so x and y stay in screen pixels. An image 200 px wide at scale
  // 2, centred on 960, starts at 960 - 200 * 2 / 2 = 760.
  op.geoM.Scale(text.scale, text.scale);
  op.geoM.Translate(centre ? x - text.image.Width() * text.scale / 2.0 : x, y);
  screen.DrawImage(text.image, op);
}

// Draws the 1 x 1 `pixel` stretched over `r`.
void fillRect(platform::Image& screen, const platform::Image& pixel, const platform::Rect& r) {
  platform::DrawOptions op;
  op.geoM.Scale(r.Width(), r.Height());
  op.geoM.Translate(r.left, r.top);
  screen.DrawImage(pixel, op);
}

// Draws `image` scaled to fill `r`.
void drawInto(platform::Image& screen, const platform::Image& image, const platform::Rect& r) {
  // The size is a divisor below, so an image without width or height has to be turned away here.
  if (image.IsEmpty() || image.Width() == 0 || image.Height() == 0) return;
  platform::DrawOptions op;
  op.geoM.Scale(static_cast<double>(r.Width()) / image.Width(), static_cast<double>(r.Height()) / image.Height());
  op.geoM.Translate(r.left, r.top);
  op.filter = platform::Filter::Linear;
  screen.DrawImage(image, op);
}

bool contains(const Sprite& s, std::int64_t x, std::int64_t y) { return s.Contains(x, y); }

}  // namespace

// Slots fill a row from left to right before the next row begins: the remainder gives the column,
// the quotient the row.
platform::Rect TileRect(int slot) {
  const int left = kTileLeft + kTileStepX * (slot % kTileColumns);
  const int top = kTileTop + kTileStepY * (slot / kTileColumns);
  return {left, top, left + kTileWidth, top + kTileHeight};
}

platform::Rect RemoveMarkRect(int slot) {
  const platform::Rect t = TileRect(slot);
  return {t.right - kMarkInset - kMarkSize, t.top + kMarkInset, t.right - kMarkInset, t.top + kMarkInset + kMarkSize};
}

// Moving the remove mark left by its side plus the inset leaves a gap of 8 px between the two
// marks.
platform::Rect ViewMarkRect(int slot) {
  const platform::Rect r = RemoveMarkRect(slot);
  const int step = kMarkSize + kMarkInset;
  return {r.left - step, r.top, r.right - step, r.bottom};
}

// The + 1 counts the add tile and the rest rounds up. With T tiles to a page, T - 1 pictures fit
// on one page and T need two. No pictures still give one page, so the upper bound in ShowPage's
// clamp cannot drop below 0.
int PageCount(std::size_t pictures) {
  return static_cast<int>((pictures + 1 + kTilesPerPage - 1) / kTilesPerPage);
}

std::unique_ptr<Scene> NewYourPicturesScene(Services& services, int page) {
  auto scene = std::make_unique<YourPicturesScene>(services);

  auto bg = services.assets.LoadDrawableImage("assets/album_back_image.jpg");
  if (!bg) return flow::Error(services, "Failed to load background image: " + bg.error().Text());
  scene->bgImage = std::move(bg).value();
  auto title = services.assets.LoadDrawableImage("assets/pictures_title_image.png");
  if (!title) return flow::Error(services, "Failed to load title image: " + title.error().Text());
  scene->titleImage = std::move(title).value();
  auto add = services.assets.LoadDrawableImage("assets/pictures_add_tile.png");
  if (!add) return flow::Error(services, "Failed to load add picture image: " + add.error().Text());
  scene->addTile = NewSprite(add.value(), 2);
  auto buttons = services.assets.LoadDrawableImage("assets/pictures_buttons.png");
  if (!buttons) return flow::Error(services, "Failed to load page button image: " + buttons.error().Text());
  // The sheet is eight frames wide and each button takes two neighbours, plain and lit: first = 4
  // cuts from 4 * w to 6 * w, the remove mark's pair.
  const auto pair = [&](int first) {
    const int w = buttons.value().Width() / 8;
    return NewSprite(buttons.value().SubImage({first * w, 0, (first + 2) * w, buttons.value().Height()}), 2);
  };
  scene->previousButton = pair(0);
  scene->nextButton = pair(2);
  scene->removeMark = pair(4);
  scene->viewMark = pair(6);
  scene->previousButton.x = kPreviousX;
  scene->nextButton.x = kNextX;
  scene->previousButton.y = scene->nextButton.y = kBottomRow;
  auto cleared = services.assets.LoadDrawableImage("assets/pictures_cleared_mark.png");
  if (!cleared) return flow::Error(services, "Failed to load cleared mark image: " + cleared.error().Text());
  scene->clearedMark = std::move(cleared).value();
  if (auto message = LoadReturnButton(services.assets, scene->returnButtonImage)) return flow::Error(services, *message);

  scene->shade_ = platform::Image::Blank(1, 1);
  scene->shade_.Fill(kShade);
  scene->gold_ = platform::Image::Blank(1, 1);
  scene->gold_.Fill(kGold);

  // A folder that cannot be had is not fatal: `store` stays empty, the list is then empty too, and
  // the methods that need the store test for it.
  if (auto store = PictureStore::InSaveFolder()) {
    scene->store = std::move(store).value();
  } else {
    PrintLine("Your pictures: " + store.error().Text());
  }
  // The count is noted before the list is read. An import that ends in between then looks new to
  // Update and brings another Reload; the other way round it could be missing from the page.
  scene->seenImports = services.imports.Finished();
  // The page is taken unchecked, because Reload passes it to ShowPage, which clamps it: page 5 of
  // a two-page store becomes page 1.
  scene->page = page;
  scene->Reload();
  (void)services.imports.TakeMessage();  // news from before this screen is not repeated

  if (auto err = services.audio.PlayBGM("assets/album_bgm.mp3", 1.0)) PrintLine(err->Text());
  return scene;
}

// An item equal to pictures.size() is valid, since item 0 is the add tile: three pictures make
// items 0 to 3. Slots beyond the last item give nullopt.
std::optional<std::size_t> YourPicturesScene::ItemAt(int slot) const {
  const std::size_t item = static_cast<std::size_t>(page) * kTilesPerPage + static_cast<std::size_t>(slot);
  if (slot < 0 || slot >= kTilesPerPage || item > pictures.size()) return std::nullopt;
  return item;
}

void YourPicturesScene::Reload() {
  pictures = store ? store->List() : std::vector<StoredPicture>{};
  std::reverse(pictures.begin(), pictures.end());
  // A pending removal outlives the reload only while its picture is still listed.
  if (confirmRemove && std::none_of(pictures.begin(), pictures.end(),
                                    [&](const StoredPicture& p) { return p.hash == *confirmRemove; })) {
    confirmRemove.reset();
  }
  // Even with the page unchanged this call is needed: the page may no longer exist, and the
  // thumbnails belong to the old list.
  ShowPage(page);
}

void YourPicturesScene::ShowPage(int wanted) {
  page = std::clamp(wanted, 0, PageCount(pictures.size()) - 1);
  // One entry per slot, and only for the page on view. A slot whose thumbnail cannot be loaded
  // keeps its empty image, for which Draw paints the shade.
  thumbs.assign(kTilesPerPage, platform::Image{});
  for (int slot = 0; slot < kTilesPerPage; ++slot) {
    const auto item = ItemAt(slot);
    if (!item || *item == 0 || !store) continue;
    if (auto thumb = store->LoadThumbnail(pictures[*item - 1].hash)) thumbs[slot] = platform::Image::FromPicture(thumb.value());
  }
  const int pages = PageCount(pictures.size());
  // A single page shows no number. Otherwise the text has the gap between the page buttons, 1796 -
  // 1340 - 84 = 372 px.
  pageText_ = pages > 1 ? lettered(services.assets, "Page " + std::to_string(page + 1) + " / " + std::to_string(pages),
                                   kNextX - kPreviousX - kPageButtonSize)
                        : Lettered{};
}

void YourPicturesScene::setStatus(const std::string& text) {
  // Update sends the same text tick after tick while imports are pending; leaving early saves
  // lettering it again each time.
  if (text == status) return;
  status = text;
  // The lettering may be 1340 - 460 - 24 = 856 px wide, which ends it 24 px short of the Previous
  // button.
  statusText_ = lettered(services.assets, text, kPreviousX - kStatusLeft - 24);
}

void YourPicturesScene::openPicker() {
  // Made on first use and then kept in the scene, since Update polls it for the answer on later
  // ticks.
  if (!picker) picker = services.newFilePicker();
  if (picker->IsOpen()) return;  // one dialog at a time
  if (!picker->Open()) {
    // From here on Draw shades the add tile and prints this text over it.
    noPicker = true;
    addTileText_ = lettered(services.assets, "No file picker was found: drop PNG or JPEG files onto this window.",
                            kTileWidth - 24, true);
    return;
  }
  setStatus("Choose pictures in the dialog...");
}

std::unique_ptr<Scene> YourPicturesScene::back() {
  // Stopped before the title is built, as the title starts music of its own.
  services.audio.StopBGM();
  PlaySelectSound(services.audio);
  return flow::Title(services);
}

// Null means that the cover could not be read or decoded; no sound has played by then, and the
// caller goes on with its tick. The music is left running, and the viewer keeps it looping.
std::unique_ptr<Scene> YourPicturesScene::view(const StoredPicture& picture) {
  if (!store) return nullptr;
  auto bytes = platform::ReadPhotoFile(store->CoverPath(picture.hash));
  if (!bytes) return nullptr;
  auto decoded = platform::DecodePicture(bytes.value());
  if (!decoded) return nullptr;
  PlaySelectSound(services.audio);
  auto scene = std::make_unique<PictureViewScene>(services);
  scene->picture = platform::Image::FromPicture(decoded.value());
  scene->page = page;
  return scene;
}

// Removal takes two calls with the same hash. The first arms it, because an empty confirmRemove
// also differs from the hash; a call for another picture moves the arming there.
void YourPicturesScene::armOrRemove(const std::string& hash) {
  if (confirmRemove != hash) {
    confirmRemove = hash;
    confirmText_ = lettered(services.assets, services.input.touchMode ? "Remove it?\nTap again." : "Remove it?\nPress again.",
                            kTileWidth - 24, true);
    return;
  }
  // Disarmed before the attempt, so a removal that fails has to be confirmed afresh.
  confirmRemove.reset();
  if (!store) return;
  if (auto err = store->Remove(hash)) {
    setStatus("Could not remove it: " + err->Text());
    return;
  }
  setStatus("Removed.");
  // `hash` refers into `pictures`, which Reload replaces, so nothing may use it after this call.
  Reload();
}

std::unique_ptr<Scene> YourPicturesScene::pressTile(int slot) {
  const auto item = ItemAt(slot);
  if (!item) return nullptr;
  PlaySelectSound(services.audio);
  // The add tile stays on this screen and so keeps the music; only pressing a picture stops it.
  if (*item == 0) {
    openPicker();
    return nullptr;
  }
  services.audio.StopBGM();
  const StoredPicture& picture = pictures[*item - 1];
  return flow::PreparePicture(services, store->CoverPath(picture.hash), picture.hash);
}

std::unique_ptr<Scene> YourPicturesScene::Update() {
  HandleWindowRestore(services);
  services.audio.EnsureBGMLooping();
  const auto& in = services.input;
  const std::int64_t cx = in.CursorXInt();
  const std::int64_t cy = in.CursorYInt();

  // Files chosen in the dialog or dropped on the window are added in the background.
  if (picker) {
    if (auto chosen = picker->Poll()) {
      services.imports.Add(*chosen);
      // An empty choice wipes the prompt that openPicker left in the status line.
      setStatus(chosen->empty() ? "" : "Adding...");
    }
  }
  if (!in.droppedFiles.empty()) services.imports.Add(in.droppedFiles);
  // Comparing counts means that several imports finished since the last tick cost a single Reload.
  if (const auto finished = services.imports.Finished(); finished != seenImports) {
    seenImports = finished;
    Reload();
  }
  // Pending imports take the status line first, then the importer's message. With neither, only a
  // leftover text beginning with "Adding" is cleared, so a line such as "Removed." stays.
  if (const std::size_t pending = services.imports.Pending(); pending > 0) {
    setStatus("Adding " + std::to_string(pending) + (pending == 1 ? " picture..." : " pictures..."));
  } else if (std::string message = services.imports.TakeMessage(); !message.empty()) {
    setStatus(message);
  } else if (status.rfind("Adding", 0) == 0) {
    setStatus("");
  }

  const int pages = PageCount(pictures.size());
  if (in.Pressed()) {
    // The marks lie inside their tiles, so the marks of all tiles are tried before any tile;
    // otherwise a press on a mark would open the picture.
    for (int slot = 0; slot < kTilesPerPage; ++slot) {
      const auto item = ItemAt(slot);
      if (!item || *item == 0) continue;
      const StoredPicture& picture = pictures[*item - 1];
      if (HitsTarget(RemoveMarkRect(slot), cx, cy, in.touchMode)) {
        PlaySelectSound(services.audio);
        armOrRemove(picture.hash);
        // The return must follow at once: a removal has replaced `pictures`, so `picture` no
        // longer refers to anything. It also skips the reset below, which would undo a fresh
        // arming.
        return nullptr;
      }
      if (picture.cleared && HitsTarget(ViewMarkRect(slot), cx, cy, in.touchMode)) {
        if (auto next = view(picture)) return next;
      }
    }
    // A press that was not on a remove mark withdraws the pending removal.
    confirmRemove.reset();
    for (int slot = 0; slot < kTilesPerPage; ++slot) {
      if (HitsTarget(TileRect(slot), cx, cy, in.touchMode)) return pressTile(slot);
    }
    // A page button reacts only while there is a page that way, the same condition under which
    // Draw shows it.
    if (page > 0 && HitsTarget(previousButton, cx, cy, in.touchMode)) {
      PlaySelectSound(services.audio);
      ShowPage(page - 1);
    } else if (page + 1 < pages && HitsTarget(nextButton, cx, cy, in.touchMode)) {
      PlaySelectSound(services.audio);
      ShowPage(page + 1);
    } else if (HitsTarget(returnButtonImage, cx, cy, in.touchMode)) {
      return back();
    }
  }

  std::vector<MenuFocus::Target> targets;
  for (int slot = 0; slot < kTilesPerPage; ++slot) {
    const platform::Rect r = TileRect(slot);
    // Empty slots, like hidden page buttons below, still push a nullopt, which keeps each later
    // target at its fixed number.
    targets.push_back(ItemAt(slot) ? MenuFocus::Target(std::pair<std::int64_t, std::int64_t>{
                                         (r.left + r.right) / 2, (r.top + r.bottom) / 2})
                                   : std::nullopt);
  }
  targets.push_back(page > 0 ? MenuFocus::CentreOf(previousButton) : std::nullopt);
  targets.push_back(page + 1 < pages ? MenuFocus::CentreOf(nextButton) : std::nullopt);
  targets.push_back(MenuFocus::CentreOf(returnButtonImage));
  const std::optional<std::size_t> before = focus.Focused();
  const MenuCommand command = focus.Update(in, targets);
  const auto focused = focus.Focused();
  // Moving the focus withdraws a pending removal, while leaving it in place keeps the tile armed
  // for the second Delete.
  if (focused != before) confirmRemove.reset();
  if (command.back) return back();
  if (focused && *focused < kTilesPerPage) {
    const auto item = ItemAt(static_cast<int>(*focused));
    // Null for the add tile, so the remove and view keys act on stored pictures alone.
    const StoredPicture* picture = item && *item > 0 ? &pictures[*item - 1] : nullptr;
    if (picture && in.IsJustPressed(platform::Key::Delete)) {
      PlaySelectSound(services.audio);
      armOrRemove(picture->hash);
      return nullptr;
    }
    if (picture && picture->cleared && (in.IsJustPressed(platform::Key::Space) || in.IsJustPressed(platform::Key::PadStart))) {
      if (auto next = view(*picture)) return next;
    }
    if (command.press) return pressTile(static_cast<int>(*focused));
  } else if (focused && command.press) {
    if (*focused == kBackTarget) return back();
    PlaySelectSound(services.audio);
    // Back has already returned, so a target that is not Previous can only be Next.
    ShowPage(*focused == kPreviousTarget ? page - 1 : page + 1);
    // The focus stays on the page buttons while there are pages that way.
    if (*focused == kPreviousTarget && page == 0) focus.Clear();
    // From page 0 of 2, Next leads to page 1; 1 + 1 >= 2 holds, so the focus leaves the button
    // that now disappears.
    if (*focused == kNextTarget && page + 1 >= PageCount(pictures.size())) focus.Clear();
  }
  return nullptr;
}

void YourPicturesScene::Draw(platform::Image& screen) {
  screen.DrawImage(bgImage);
  platform::DrawOptions titleAt;
  titleAt.geoM.Translate((kScreenWidth - titleImage.Width()) / 2.0, kTitleTop);
  screen.DrawImage(titleImage, titleAt);

  const auto& in = services.input;
  const std::int64_t cx = in.CursorXInt();
  const std::int64_t cy = in.CursorYInt();

  for (int slot = 0; slot < kTilesPerPage; ++slot) {
    const auto item = ItemAt(slot);
    if (!item) continue;
    const platform::Rect r = TileRect(slot);
    const bool over = inside(r, cx, cy) || focus.Is(static_cast<std::size_t>(slot));
    if (*item == 0) {
      // The sprite has no fixed place and is moved to its slot on each frame.
      addTile.x = r.left;
      addTile.y = r.top;
      addTile.SetFrame(over && !noPicker ? 1 : 0);
      addTile.Draw(screen);
      if (noPicker) {
        fillRect(screen, shade_, r);
        drawText(screen, addTileText_, (r.left + r.right) / 2.0,
                 (r.top + r.bottom) / 2.0 - addTileText_.image.Height() * addTileText_.scale / 2.0, true);
      }
      continue;
    }
    const StoredPicture& picture = pictures[*item - 1];
    if (over) {
      // The gold goes down first and reaches 6 px beyond the tile on each side, so what is drawn
      // over it leaves a frame.
      fillRect(screen, gold_, {r.left - kFocusBorder, r.top - kFocusBorder, r.right + kFocusBorder, r.bottom + kFocusBorder});
    }
    if (thumbs[static_cast<std::size_t>(slot)].IsEmpty()) {
      fillRect(screen, shade_, r);
    } else {
      drawInto(screen, thumbs[static_cast<std::size_t>(slot)], r);
    }
    if (picture.cleared) {
      platform::DrawOptions at;
      at.geoM.Translate(r.left + kMarkInset, r.bottom - kMarkInset - clearedMark.Height());
      screen.DrawImage(clearedMark, at);
      // One sprite serves the marks of all tiles, so its frame has to be set again for each tile
      // before it is drawn.
      viewMark.SetFrame(inside(ViewMarkRect(slot), cx, cy) ? 1 : 0);
      drawInto(screen, viewMark.GetImage(), ViewMarkRect(slot));
    }
    // An empty confirmRemove equals no hash, so with nothing armed this is false for each tile.
    const bool confirming = confirmRemove == picture.hash;
    if (confirming) {
      fillRect(screen, shade_, r);
      drawText(screen, confirmText_, (r.left + r.right) / 2.0,
               (r.top + r.bottom) / 2.0 - confirmText_.image.Height() * confirmText_.scale / 2.0, true);
    }
    // Drawn after the shade, so the mark stays clear to see for the second press, and lit while
    // that press is awaited.
    removeMark.SetFrame(confirming || inside(RemoveMarkRect(slot), cx, cy) ? 1 : 0);
    drawInto(screen, removeMark.GetImage(), RemoveMarkRect(slot));
  }

  const int pages = PageCount(pictures.size());
  if (page > 0) {
    previousButton.SetFrame(contains(previousButton, cx, cy) || focus.Is(kPreviousTarget) ? 1 : 0);
    previousButton.Draw(screen);
  }
  if (page + 1 < pages) {
    nextButton.SetFrame(contains(nextButton, cx, cy) || focus.Is(kNextTarget) ? 1 : 0);
    nextButton.Draw(screen);
  }
  // The page's number centred between the page buttons, the status line beside Back, both centred on
  // the buttons' middle.
  const double middle = kBottomRow + kPageButtonSize / 2.0;
  // The text is centred on x = (1340 + 84 + 1796) / 2 = 1610 and y = 976 + 84 / 2 = 1018. Its
  // height is multiplied by the scale so that the magnified debug font is centred too.
  drawText(screen, pageText_, (kPreviousX + kPageButtonSize + kNextX) / 2.0,
           middle - pageText_.image.Height() * pageText_.scale / 2.0, true);
  drawText(screen, statusText_, kStatusLeft, middle - statusText_.image.Height() * statusText_.scale / 2.0);

  returnButtonImage.SetFrame(contains(returnButtonImage, cx, cy) || focus.Is(kBackTarget) ? 1 : 0);
  returnButtonImage.Draw(screen);
}

// A click, the menu's press or its back command all lead back to the page that view() stored. The
// music is not stopped on the way.
std::unique_ptr<Scene> PictureViewScene::Update() {
  HandleWindowRestore(services);
  services.audio.EnsureBGMLooping();
  const auto& in = services.input;
  const MenuCommand keys = ReadMenuCommand(in);
  if (!in.Pressed() && !keys.press && !keys.back) return nullptr;
  PlaySelectSound(services.audio);
  return flow::YourPictures(services, page);
}

void PictureViewScene::Draw(platform::Image& screen) { screen.DrawImage(picture); }

}  // namespace tessarine
