#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "appdata.h"

namespace tessarine {

namespace {

namespace fs = std::filesystem;

// A settings file larger than this is not one we wrote.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;
// Tries at a free temporary name before giving up.
constexpr int kTempNameTries = 16;

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

Result<fs::path> settingsFolder() {
  auto dir = detail::getUserSaveDir(AppDirName());
  if (!dir) return dir.error();
  return fs::u8path(dir.value());
}

// Flushes the file's bytes to the disk (where the system lets us).
bool syncFile(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
#ifndef _WIN32
  return ::fsync(::fileno(f)) == 0;
#else
  return true;
#endif
}

// The path as UTF-8 text, for messages (on Windows `string()` would use the system code page, which
// cannot spell every user's folder).
std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Creates `path`, which must not exist yet, and opens it for writing; nullptr with errno set on failure.
std::FILE* createNew(const fs::path& path) {
#ifdef _WIN32
  const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* f = ::_fdopen(fd, "wb");
  if (f == nullptr) ::_close(fd);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) ::close(fd);
#endif
  return f;
}

// Opens a new file beside `target` under a name no one else uses, exclusively; nullptr when none could
// be made. Each writer gets its own name, so two writers never share a temporary file.
std::FILE* openUniqueTemp(const fs::path& target, fs::path& temp) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int i = 0; i < kTempNameTries; ++i) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
    temp = target;
    temp += suffix;
    // Created exclusively: fails if the name exists, so a name is never shared.
    if (std::FILE* f = createNew(temp)) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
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
    const std::string key = eq == std::string::npos ? "" : trim(line.substr(0, eq));
    if (key.empty() || line.find('\0') != std::string::npos) {
      return Error("line " + std::to_string(number) + " is not \"key = value\"");
    }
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
  Result<Settings> parsed = text ? Settings::Parse(text.value()) : Result<Settings>(text.error());
  if (parsed) return std::move(parsed).value();
  std::printf("settings file ignored: %s\n", parsed.error().Text().c_str());
  std::fflush(stdout);
  return Settings();
}

MaybeError SaveSettings(const Settings& settings) {
  auto folder = settingsFolder();
  if (!folder) return folder.error();
  std::error_code ec;
  fs::create_directories(folder.value(), ec);
  if (ec) return Error("mkdir " + utf8(folder.value()) + ": " + ec.message());

  const fs::path target = folder.value() / kSettingsFileName;
  fs::path temp;
  std::FILE* f = openUniqueTemp(target, temp);
  if (f == nullptr) return Error("open " + utf8(target) + ".*.tmp: " + std::generic_category().message(errno));
  const std::string text = settings.Text();
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = syncFile(f) && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) fs::rename(temp, target, ec);
  if (ok && !ec) return std::nullopt;
  const std::string why = ok ? ec.message() : "could not write " + utf8(temp);
  fs::remove(temp, ec);
  return Error("write " + utf8(target) + ": " + why);
}

}  // namespace tessarine
