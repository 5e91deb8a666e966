#include "support/test_support.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace tessarine::test {

platform::InputState Idle(double x, double y) {
  platform::InputState in;
  in.cursorX = x;
  in.cursorY = y;
  return in;
}

platform::InputState WithPressed(platform::InputState in, std::initializer_list<platform::Key> keys) {
  for (auto k : keys) {
    in.justPressed[static_cast<std::size_t>(k)] = true;
    in.held[static_cast<std::size_t>(k)] = true;
  }
  return in;
}

platform::InputState WithHeld(platform::InputState in, std::initializer_list<platform::Key> keys) {
  for (auto k : keys) in.held[static_cast<std::size_t>(k)] = true;
  return in;
}

platform::InputState Click(double x, double y) {
  auto in = Idle(x, y);
  in.leftJustPressed = true;
  return in;
}

std::filesystem::path SaveFilePath() { return SaveRoot() / "Halvenor" / "block_game_01.txt"; }

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Rgba PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

}  // namespace tessarine::test
