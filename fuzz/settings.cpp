// The settings file parser, on text that another program or a person may have written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz_check.h"
#include "game/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tessarine::Settings;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = Settings::Parse(text);
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().Text().empty());
    return 0;
  }
  // What the game writes back must read back as the same settings, and writing it again changes nothing.
  Settings settings = std::move(parsed).value();
  const std::string written = settings.Text();
  auto reread = Settings::Parse(written);
  FUZZ_CHECK(reread.ok());
  FUZZ_CHECK(reread.value().Text() == written);

  // The two keys the game itself sets, as it sets them.
  settings.Set("volume", "7");
  settings.Set("muted", "yes");
  auto updated = Settings::Parse(settings.Text());
  FUZZ_CHECK(updated.ok());
  FUZZ_CHECK(updated.value().Get("volume") == "7");
  FUZZ_CHECK(updated.value().Get("muted") == "yes");
  return 0;
}
