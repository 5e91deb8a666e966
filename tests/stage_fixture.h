// Small stages built in the test: a hand-made block map, plain images of the real sizes, no assets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/picture.h"
#include "screens/scene_game.h"
#include "support/test_support.h"

namespace tessarine::test {

// A w x h picture, every pixel black with alpha `alpha`.
inline platform::Picture MakePicture(int w, int h, std::uint8_t alpha = 0) {
  platform::Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = alpha;
  return p;
}

// Sets pixel (x, y) of `p` to white with alpha `alpha`.
inline void SetPixel(platform::Picture& p, int x, int y, std::uint8_t alpha) {
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
  p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = 255;
  p.rgba[i + 3] = alpha;
}

// A block map of `cols` x `rows` cells, all `value`.
inline BlockMap FilledMap(int cols, int rows, std::int64_t value = kCellEmpty) {
  return BlockMap(static_cast<std::size_t>(rows), std::vector<std::int64_t>(static_cast<std::size_t>(cols), value));
}

// A screen in the state NewGameScene leaves it (waiting, four lives, paddle at 960) with `map` as its
// block map over a 1920 x 1080 transparent foreground; images are blank at the real pieces' sizes.
inline std::unique_ptr<GameScene> MakeStage(BlockMap map, std::int64_t ballSpeed = 9, std::string code = "01") {
  auto s = std::make_unique<GameScene>(test::TestServices());
  s->bgImage = platform::Image::Blank(1920, 1080);
  s->fgImage = platform::Image::Blank(1920, 1080);
  s->ballImage = platform::Image::Blank(44, 44);
  s->superBallImage = platform::Image::Blank(44, 44);
  s->panelImage = platform::Image::Blank(240, 32);
  s->panelHitImage = platform::Image::Blank(240, 32);
  s->startButtonImage = platform::Image::Blank(840, 226);
  s->lifeImage = platform::Image::Blank(60, 60);
  s->stage.blockRows = static_cast<std::int64_t>(map.size());
  s->stage.blockCols = map.empty() ? 0 : static_cast<std::int64_t>(map[0].size());
  s->stage.blockMap = std::move(map);
  s->stage.countBlockMap();
  s->stage.ballVX = ballSpeed;
  s->stage.ballVY = ballSpeed;
  s->stage.panelX = 960;
  s->stage.lives = 4;
  s->stage.gameCode = std::move(code);
  s->stage.ballSpeed = ballSpeed;
  s->stage.ballSpeedAdditional = 3;
  return s;
}

// Runs one of the stage's steps alone as a tick runs it, then shows what it did (cells cleared, sounds)
// as the screen shows a tick.
template <class Rule>
void RunStep(GameScene& s, Rule rule) {
  s.stage.events = StepResult{};
  rule(s.stage);
  s.ApplyEvents(s.stage.events);
}
// Breaks cell (column, row) as a flight through it would.
inline void BreakCell(GameScene& s, std::int64_t column, std::int64_t row) {
  RunStep(s, [&](Stage& stage) { stage.destroyBlock(column, row); });
}
// Clears the image-parts cell (column, row) as a flight ending in it would.
inline void ClearImageParts(GameScene& s, std::int64_t column, std::int64_t row) {
  RunStep(s, [&](Stage& stage) { stage.destroyBlockImageParts(column, row); });
}

// The cell value at (column, row).
inline std::int64_t Cell(const GameScene& s, int column, int row) {
  return s.stage.blockMap[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

}  // namespace tessarine::test
