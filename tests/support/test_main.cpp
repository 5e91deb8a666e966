// main() of every test executable: SDL's dummy video driver, a hidden window whose renderer makes the
// images, the fake window as the game's window, and a private save folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/assets.h"
#include "game/bgm.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "support/test_support.h"

namespace tessarine::test {
namespace {

FakeWindow gWindow;
std::filesystem::path gSaveRoot;

// Before each test: normal window, no input, an empty save folder.
class ResetEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    gWindow = FakeWindow{};
    platform::SetCurrentWindow(&gWindow);
    platform::SetCurrentInput(platform::InputState{});
    std::filesystem::remove_all(gSaveRoot);
    std::filesystem::create_directories(gSaveRoot);
  }
};

}  // namespace

FakeWindow& TestWindow() { return gWindow; }
const std::filesystem::path& SaveRoot() { return gSaveRoot; }

}  // namespace tessarine::test

int main(int argc, char** argv) {
  using namespace tessarine;
  ::testing::InitGoogleTest(&argc, argv);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  test::gSaveRoot = std::filesystem::temp_directory_path() / ("tessarine-test-" + std::to_string(getpid()));
  setenv("LOCALAPPDATA", test::gSaveRoot.c_str(), 1);

  platform::Graphics::Options options;
  options.visible = false;
  options.windowWidth = kScreenWidth;
  options.windowHeight = kScreenHeight;
  auto graphics = platform::Graphics::Create(options);
  if (!graphics) {
    fprintf(stderr, "cannot open the test window: %s\n", graphics.error().Text().c_str());
    return 1;
  }
  // The audio context that decoders and players need, on the driver the environment names.
  auto audio = platform::AudioContext::Open();
  if (!audio) {
    fprintf(stderr, "cannot open the audio output: %s\n", audio.error().Text().c_str());
    return 1;
  }
  audioContext = std::move(audio).value();
  ::testing::UnitTest::GetInstance()->listeners().Append(new test::ResetEachTest);
  const int rc = RUN_ALL_TESTS();
  StopAllSE();
  StopBGM();
  audioContext.reset();
  std::filesystem::remove_all(test::gSaveRoot);
  return rc;
}
