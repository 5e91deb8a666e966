// main() of every test executable: SDL's dummy video driver, a hidden window whose renderer makes the
// images, the fake window as the game's window, a private save folder, and the game's services made
// fresh for each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/services.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "support/test_support.h"

namespace tessarine::test {
namespace {

FakeWindow gWindow;
std::unique_ptr<platform::Graphics> gGraphics;
std::filesystem::path gSaveRoot;
// The audio output of the test program (main opens it), and the services of the running test on it.
std::unique_ptr<platform::AudioContext> gAudio;
std::unique_ptr<Services> gServices;

// Services on the test audio output and the fake window.
std::unique_ptr<Services> newServices() {
  auto services = std::make_unique<Services>(gAudio.get());
  services->graphics = gGraphics.get();
  services->window = &gWindow;
  return services;
}

// Before each test: normal window, no input, an empty save folder, fresh services. After it, the
// services go (the importer finishes, the sounds stop).
class ResetEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    gWindow = FakeWindow{};
    std::filesystem::remove_all(gSaveRoot);
    std::filesystem::create_directories(gSaveRoot);
    gServices = newServices();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { gServices.reset(); }
};

}  // namespace

FakeWindow& TestWindow() { return gWindow; }

platform::Graphics& TestGraphics() { return *gGraphics; }

void SetInput(const platform::InputState& input) { TestServices().input = input; }

Services& TestServices() {
  if (!gServices) gServices = newServices();  // outside a test (a suite's set-up)
  return *gServices;
}

bool ReopenTestAudio(std::string* printed) {
  gServices.reset();
  gAudio.reset();
  ::testing::internal::CaptureStdout();
  auto context = platform::AudioContext::Open();
  const std::string out = ::testing::internal::GetCapturedStdout();
  if (printed != nullptr) *printed = out;
  EXPECT_TRUE(context.ok()) << (context.ok() ? "" : context.error().Text());
  if (context.ok()) gAudio = std::move(context).value();
  gServices = newServices();
  return context.ok();
}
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
  test::gGraphics = std::move(graphics).value();
  // The audio context that decoders and players need, on the driver the environment names.
  auto audio = platform::AudioContext::Open();
  if (!audio) {
    fprintf(stderr, "cannot open the audio output: %s\n", audio.error().Text().c_str());
    return 1;
  }
  test::gAudio = std::move(audio).value();
  ::testing::UnitTest::GetInstance()->listeners().Append(new test::ResetEachTest);
  const int rc = RUN_ALL_TESTS();
  test::gServices.reset();
  test::gAudio.reset();
  test::gGraphics.reset();
  std::filesystem::remove_all(test::gSaveRoot);
  return rc;
}
