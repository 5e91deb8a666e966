// The player's settings: a small "key = value" text file in the save folder, beside the save file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace tessarine {

// The settings file's name in the save folder.
inline constexpr const char* kSettingsFileName = "settings.txt";

// The lines of a settings file, in their order; keys this version does not know are kept as they are.
class Settings {
 public:
  // Parses `text`: blank lines and lines starting with '#' are skipped, every other line is
  // "key = value" (spaces around either trimmed). Fails on anything else, naming the line.
  static Result<Settings> Parse(const std::string& text);
  // The text that Parse reads back as these settings.
  std::string Text() const;

  std::optional<std::string> Get(const std::string& key) const;
  // Replaces the key's value, or adds the key at the end.
  void Set(const std::string& key, const std::string& value);

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The settings file of the save folder. A missing file gives empty settings quietly; one that cannot
// be read or parsed gives empty settings and prints one line saying it is ignored.
Settings LoadSettings();
// Writes `settings` as the settings file the way the save file is written (SaveGameData: in one step
// through a temporary file of this write alone), creating the save folder if needed. The save file is
// never touched.
MaybeError SaveSettings(const Settings& settings);

}  // namespace tessarine
