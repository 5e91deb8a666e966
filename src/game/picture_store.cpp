/*
 * Turns a picture into two JPEG files and one index line, and keeps the three in step. The object
 * caches no entries: each read parses the index file afresh and leaves out pictures whose stage
 * copy is gone. Adding writes the files before the line, and removing rewrites the index before
 * deleting files, so stopping halfway leaves unlisted files rather than entries that point at
 * nothing. Add, SetCleared and Remove hold the lock from their readIndex to their writeIndex; List
 * and LoadThumbnail take no lock.
 */
#include "game/picture_store.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "game/appdata.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/photo.h"
#include "platform/web.h"

namespace tessarine {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLockName = "index.lock";
constexpr std::size_t kHashDigits = 16;

// Paths travel through the game as UTF-8 strings. Going through char8_t makes the path read them
// as UTF-8; plain char would be read in the system's own narrow encoding, which on Windows can
// differ.
fs::path toPath(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string fromPath(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string join(const std::string& folder, const std::string& name) { return fromPath(toPath(folder) / toPath(name)); }

// Upper-case digits are refused, matching what PictureHash prints. The hash becomes part of file
// names, so ParseIndexLine lets nothing else through.
bool isHash(std::string_view text) {
  if (text.size() != kHashDigits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "YYYY-MM-DDTHH:MM:SSZ" with digits where digits belong.
bool isIndexTime(std::string_view text) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    // A '0' in the shape stands for any digit and the other characters must match exactly. Only
    // the shape is checked, not the calendar: month 99 passes.
    if (kShape[i] == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != kShape[i]) return false;
  }
  return true;
}

// The exclusive lock on the folder's lock file, held while the index is read, changed and written.
// Without a lock file (a read-only folder) the change goes ahead unlocked and fails on its write.
using IndexLock = platform::FileLock;

// The last element of a path, with either separator.
std::string baseName(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// The hash names files on disk and is compared with stored index lines, so changing any step here
// makes a kept picture count as new when it is added again.
std::string PictureHash(const platform::Picture& picture) {
  // FNV-1a's offset and prime over 64-bit words, with a final avalanche: ~1 ms for 1920 x 1080.
  constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto mix = [&](std::uint64_t word) {
    h ^= word;
    h *= kPrime;
    // Multiplying carries changes only towards the high bits; the shift brings them back down, so
    // that later words meet them in the low bits too.
    h ^= h >> 29;
  };
  // The size goes in first, so a 2 x 8 and a 4 x 4 picture with the same bytes hash differently.
  // The 32-bit cast keeps the height out of the width's half.
  mix(static_cast<std::uint64_t>(picture.width) << 32 | static_cast<std::uint32_t>(picture.height));
  const std::size_t words = picture.rgba.size() / 8;
  for (std::size_t i = 0; i < words; ++i) {
    // Copied with memcpy because the bytes need not be aligned for a 64-bit read. A 1920 x 1080
    // picture at 4 bytes a pixel makes 1,036,800 words.
    std::uint64_t w;
    std::memcpy(&w, picture.rgba.data() + i * 8, 8);
    mix(w);
  }
  // The up to 7 bytes left over, filled up with zeros. It is mixed in even when nothing is left,
  // so the steps are the same for every size.
  std::uint64_t tail = 0;
  std::memcpy(&tail, picture.rgba.data() + words * 8, picture.rgba.size() - words * 8);
  mix(tail);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  char text[kHashDigits + 1];
  // Padding with zeros keeps small values at 16 digits, the length isHash insists on.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string IndexLine(const StoredPicture& entry) {
  std::string name = entry.name;
  // A tab or line break in a file name would split the line when it is read back. The replacement
  // is one-way: the name read later holds the '?'.
  for (char& c : name) {
    if (c == '\t' || c == '\n' || c == '\r') c = '?';
  }
  return entry.hash + '\t' + (entry.cleared ? '1' : '0') + '\t' + entry.added + '\t' + name;
}

std::optional<StoredPicture> ParseIndexLine(std::string_view line) {
  // An index saved with Windows line endings leaves a '\r' at the end, which would otherwise
  // become part of the name.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view fields[4];
  // Only the first three tabs split the line; whatever follows the third is the name, which may be
  // empty.
  for (int i = 0; i < 3; ++i) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[3] = line;
  if (!isHash(fields[0]) || (fields[1] != "0" && fields[1] != "1") || !isIndexTime(fields[2])) return std::nullopt;
  return StoredPicture{std::string(fields[0]), fields[1] == "1", std::string(fields[2]), std::string(fields[3])};
}

std::string IndexTimeNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm utc = platform::UtcTime(now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

PictureStore::PictureStore(std::string folder, PictureLimits limits) : folder_(std::move(folder)), limits_(limits) {}

Result<PictureStore> PictureStore::InSaveFolder() {
  auto saveFolder = SaveFolder();
  if (!saveFolder) return saveFolder.error();
  return PictureStore(join(saveFolder.value(), kPicturesFolderName));
}

std::string PictureStore::CoverPath(const std::string& hash) const { return join(folder_, hash + ".jpg"); }
std::string PictureStore::ThumbPath(const std::string& hash) const { return join(folder_, hash + "-thumb.jpg"); }
std::string PictureStore::IndexPath() const { return join(folder_, kPictureIndexName); }

// Keeps the file's order, which is age order because Add appends. The changing methods write back
// what this returns, so lines skipped here disappear from the file at the next change.
std::vector<StoredPicture> PictureStore::readIndex(bool report) const {
  std::vector<StoredPicture> entries;
  auto text = ReadWholeFile(IndexPath());
  if (!text) return entries;  // no index yet, or unreadable: no pictures
  std::size_t damaged = 0;
  std::string_view rest = text.value();
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    // On a last line without a line break, end is npos: substr then takes all that remains, and
    // the next statement empties rest to finish the loop.
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line == "\r") continue;
    auto entry = ParseIndexLine(line);
    if (!entry) {
      ++damaged;
      continue;
    }
    // The first line of a hash wins, so a repeated line cannot count a picture twice against the
    // limits.
    bool seen = false;
    for (const auto& e : entries) seen = seen || e.hash == entry->hash;
    if (seen) continue;
    std::error_code ec;
    if (!fs::is_regular_file(toPath(CoverPath(entry->hash)), ec)) continue;
    entries.push_back(std::move(*entry));
  }
  if (damaged > 0 && report) {
    PrintLine("Your pictures: skipped " + std::to_string(damaged) + (damaged == 1 ? " damaged line" : " damaged lines") +
              " in " + IndexPath());
  }
  return entries;
}

std::vector<StoredPicture> PictureStore::List() const { return readIndex(true); }

MaybeError PictureStore::writeIndex(const std::vector<StoredPicture>& entries) const {
  std::string text;
  for (const auto& e : entries) text += IndexLine(e) + '\n';
  MaybeError err = ReplaceFileAtomically(IndexPath(), text);
  // The browser keeps the folder only once told to: the pictures' files were written before their line.
  if (!err) platform::PersistSaves();
  return err;
}

// A file that is missing or cannot be measured counts as 0 bytes.
std::int64_t PictureStore::bytesOf(const std::string& hash) const {
  std::int64_t total = 0;
  for (const std::string& path : {CoverPath(hash), ThumbPath(hash)}) {
    std::error_code ec;
    const auto size = fs::file_size(toPath(path), ec);
    if (!ec) total += static_cast<std::int64_t>(size);
  }
  return total;
}

// Errors are dropped: a file already gone is as good as removed, and the index no longer lists the
// picture by the time this runs.
void PictureStore::removeFiles(const std::string& hash) const {
  std::error_code ec;
  fs::remove(toPath(CoverPath(hash)), ec);
  fs::remove(toPath(ThumbPath(hash)), ec);
}

// `now` is stored unchecked, and a value that fails isIndexTime makes the line count as damaged at
// the next read. The hash is taken from the uncompressed pixels, so hashing the decoded JPEG would
// not give the file's name.
Result<AddedPicture> PictureStore::Add(const platform::Picture& cover, const std::string& originalName,
                                       const std::string& now) {
  if (auto err = MakeFolders(folder_)) return *err;
  AddedPicture added;
  added.entry = StoredPicture{PictureHash(cover), false, now, baseName(originalName)};
  const std::string& hash = added.entry.hash;

  // The files first: named by content, so a copy writing the same picture at once writes the same bytes.
  std::error_code ec;
  // Also restores the file of a listed picture whose stage copy was lost; readIndex below then
  // finds its old entry again.
  if (!fs::is_regular_file(toPath(CoverPath(hash)), ec)) {
    auto jpeg = platform::CompressJpeg(cover, kCoverQuality);
    if (!jpeg) return jpeg.error();
    if (auto err = ReplaceFileAtomically(CoverPath(hash), std::string(jpeg.value().begin(), jpeg.value().end()))) {
      return *err;
    }
  }
  if (!fs::is_regular_file(toPath(ThumbPath(hash)), ec)) {
    auto thumb = platform::CompressJpeg(platform::CoverScale(cover, kThumbWidth, kThumbHeight), kThumbQuality);
    if (!thumb) return thumb.error();
    if (auto err = ReplaceFileAtomically(ThumbPath(hash), std::string(thumb.value().begin(), thumb.value().end()))) {
      return *err;
    }
  }

  // Taken only now, so that compressing does not hold up another copy of the game. The index must
  // be read after this point, or a change made meanwhile would be overwritten.
  IndexLock lock(join(folder_, kLockName));
  std::vector<StoredPicture> entries = readIndex(true);
  for (const auto& e : entries) {
    if (e.hash == hash) {
      // The old entry keeps its date, name and cleared mark; the new name and time are discarded.
      added.entry = e;
      return added;
    }
  }
  added.isNew = true;
  entries.push_back(added.entry);

  // Oldest first: the uncleared ones, then, if that is not enough, the cleared ones. Never the new one.
  std::int64_t bytes = 0;
  for (const auto& e : entries) bytes += bytesOf(e.hash);
  std::vector<std::string> evicted;
  for (const bool clearedPass : {false, true}) {
    // The bound i + 1 spares the last entry, the one just added, even if it alone exceeds
    // maxBytes. Erasing moves the next entry to i, so i advances only on a skip. With maxCount 2,
    // A cleared, B and C uncleared and D new, the first pass drops B and C, and A stays.
    for (std::size_t i = 0; i + 1 < entries.size();) {
      if (entries.size() <= limits_.maxCount && bytes <= limits_.maxBytes) break;
      if (entries[i].cleared != clearedPass) {
        ++i;
        continue;
      }
      bytes -= bytesOf(entries[i].hash);
      evicted.push_back(entries[i].hash);
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (auto err = writeIndex(entries)) return *err;
  // Only after the index was written: had that failed, the old index would still list these
  // pictures and need their files.
  for (const auto& gone : evicted) removeFiles(gone);
  if (!evicted.empty()) platform::PersistSaves();
  added.evicted = evicted.size();
  if (!evicted.empty()) {
    PrintLine("Your pictures: removed the " + std::to_string(evicted.size()) +
              (evicted.size() == 1 ? " oldest picture" : " oldest pictures") + " to keep within " +
              std::to_string(limits_.maxCount) + " pictures and " + std::to_string(limits_.maxBytes / (1024 * 1024)) +
              " MB");
  }
  return added;
}

MaybeError PictureStore::SetCleared(const std::string& hash) {
  IndexLock lock(join(folder_, kLockName));
  std::vector<StoredPicture> entries = readIndex(false);
  bool changed = false;
  for (auto& e : entries) {
    if (e.hash == hash && !e.cleared) {
      e.cleared = true;
      changed = true;
    }
  }
  // An unknown hash or a picture already cleared ends here without rewriting the index.
  if (!changed) return std::nullopt;
  return writeIndex(entries);
}

MaybeError PictureStore::Remove(const std::string& hash) {
  {
    IndexLock lock(join(folder_, kLockName));
    std::vector<StoredPicture> entries = readIndex(false);
    const auto before = entries.size();
    std::erase_if(entries, [&](const StoredPicture& e) { return e.hash == hash; });
    if (entries.size() == before) return std::nullopt;
    if (auto err = writeIndex(entries)) return err;
  }
  removeFiles(hash);
  // writeIndex asked for the folder to be kept before the files were deleted, so the deletion
  // needs a request of its own.
  platform::PersistSaves();
  return std::nullopt;
}

// A thumbnail that exists but does not decode is remade too. Neither the index nor the lock is
// consulted.
Result<platform::Picture> PictureStore::LoadThumbnail(const std::string& hash) const {
  if (auto bytes = platform::ReadPhotoFile(ThumbPath(hash))) {
    if (auto thumb = platform::DecodePicture(bytes.value())) return thumb;
  }
  auto bytes = platform::ReadPhotoFile(CoverPath(hash));
  if (!bytes) return bytes.error();
  auto cover = platform::DecodePicture(bytes.value());
  if (!cover) return cover.error();
  platform::Picture thumb = platform::CoverScale(cover.value(), kThumbWidth, kThumbHeight);
  // Saving the remade thumbnail only spares the next call the work; if it fails, the picture in
  // memory is still returned.
  if (auto jpeg = platform::CompressJpeg(thumb, kThumbQuality)) {
    (void)ReplaceFileAtomically(ThumbPath(hash), std::string(jpeg.value().begin(), jpeg.value().end()));
  }
  return thumb;
}

}  // namespace tessarine
