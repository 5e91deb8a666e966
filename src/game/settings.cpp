/*
 * Holds settings as an ordered list of key and value pairs. LoadSettings reads the file and passes
 * it to Parse, which hands each pair to Set; SaveSettings writes what Text builds from the list.
 * Set keeps keys unique, so the order of entries survives a load and a save, while blank and '#'
 * lines do not.
 */
#include "game/settings.h"

#include <cstdio>

#include "game/appdata.h"

namespace tessarine {

namespace {

// A settings file larger than this is not one we wrote.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// Dropping '\r' as well lets files with Windows line endings parse.
std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

Result<Settings> Settings::Parse(const std::string& text) {
  if (text.size() > kMaxSettingsBytes) return Error("too large");
  Settings settings;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    // The first '=' splits the line, so "a = b=c" has the value "b=c". Without one the key is
    // empty and the line fails below, before eq + 1 is used.
    const std::string key = eq == std::string::npos ? "" : trim(line.substr(0, eq));
    if (key.empty() || line.find('\0') != std::string::npos) {
      return Error("line " + std::to_string(number) + " is not \"key = value\"");
    }
    // A repeated key keeps its first place but takes the last value.
    settings.Set(key, trim(line.substr(eq + 1)));
  }
  return settings;
}

std::string Settings::Text() const {
  std::string text;
  for (const auto& [key, value] : entries_) text += key + " = " + value + "\n";
  return text;
}

std::optional<std::string> Settings::Get(const std::string& key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

void Settings::Set(const std::string& key, const std::string& value) {
  for (auto& [k, v] : entries_) {
    if (k == key) {
      v = value;
      return;
    }
  }
  entries_.emplace_back(key, value);
}

Settings LoadSettings() {
  if (!SaveDataExists(kSettingsFileName)) return Settings();
  auto text = LoadGameData(kSettingsFileName);
  // A failed read becomes a failed result, so one message below reports both kinds of failure.
  Result<Settings> parsed = text ? Settings::Parse(text.value()) : Result<Settings>(text.error());
  if (parsed) return std::move(parsed).value();
  std::printf("settings file ignored: %s\n", parsed.error().Text().c_str());
  std::fflush(stdout);
  return Settings();
}

MaybeError SaveSettings(const Settings& settings) { return SaveGameData(kSettingsFileName, settings.Text()); }

}  // namespace tessarine
