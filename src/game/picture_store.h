// The player's pictures kept between runs: a "pictures" folder beside the save file holding, per picture,
// the 1920 x 1080 copy its stage is made from and a small thumbnail, both named by a hash of the
// picture's pixels, and an index file listing them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/picture.h"

namespace tessarine {

// The folder inside the save folder, and the index file inside it.
inline constexpr const char* kPicturesFolderName = "pictures";
inline constexpr const char* kPictureIndexName = "index.txt";
// Thumbnails: 16:9 like the screen, the size the "Your pictures" tiles show them at.
inline constexpr int kThumbWidth = 384;
inline constexpr int kThumbHeight = 216;
// JPEG qualities: the stage copy is looked at full screen, the thumbnail only small.
inline constexpr int kCoverQuality = 92;
inline constexpr int kThumbQuality = 85;

// One picture of the index.
struct StoredPicture {
  std::string hash;     // 16 lowercase hex digits: PictureHash of the stage copy as first added
  bool cleared = false;  // its stage has been cleared at least once
  std::string added;     // when it was added, UTC, "2026-12-15T18:44:31Z"
  std::string name;      // the original file's name (no folder); tabs and line breaks shown as '?'
  bool operator==(const StoredPicture&) const = default;
};

// How many pictures the folder keeps, and how many bytes their files may take together.
struct PictureLimits {
  std::size_t maxCount = 200;
  std::int64_t maxBytes = std::int64_t{500} * 1024 * 1024;
};

// What Add did.
struct AddedPicture {
  StoredPicture entry;    // the picture's entry (the existing one when it was already kept)
  bool isNew = false;     // false: the same picture was already kept
  std::size_t evicted = 0;  // older pictures removed to stay within the limits
};

// A hash of the pixels and size of `picture`, as 16 lowercase hex digits; equal pictures, equal hashes.
std::string PictureHash(const platform::Picture& picture);

// The index line of `entry` (no line break): hash, 0 or 1, date added, name, separated by tabs.
std::string IndexLine(const StoredPicture& entry);
// The entry a line holds, or nothing when the line is damaged.
std::optional<StoredPicture> ParseIndexLine(std::string_view line);
// The current time as the index writes it.
std::string IndexTimeNow();

// The pictures folder at `folder` (created when first written). Every change re-reads the index under
// a lock file, so that two copies of the game writing at once both keep their changes.
class PictureStore {
 public:
  explicit PictureStore(std::string folder, PictureLimits limits = {});
  // The store in the save folder's "pictures" folder, or why the save folder cannot be named.
  static Result<PictureStore> InSaveFolder();

  const std::string& Folder() const { return folder_; }
  // The files of the picture `hash`.
  std::string CoverPath(const std::string& hash) const;
  std::string ThumbPath(const std::string& hash) const;
  std::string IndexPath() const;

  // The pictures kept, oldest first. Damaged lines are skipped with one line on standard output, and
  // a picture whose stage copy is gone is left out. No index yet: none.
  std::vector<StoredPicture> List() const;
  // Keeps `cover` (1920 x 1080) under its hash with a thumbnail, added `now` (IndexTimeNow() format),
  // then removes the oldest uncleared pictures (the oldest cleared ones once none is left) while the
  // limits are exceeded, saying so in one line. The same picture twice stays one entry.
  Result<AddedPicture> Add(const platform::Picture& cover, const std::string& originalName, const std::string& now);
  // Marks the picture `hash` cleared; a picture no longer kept is not an error.
  MaybeError SetCleared(const std::string& hash);
  // Removes the picture `hash` and its files; a picture no longer kept is not an error.
  MaybeError Remove(const std::string& hash);
  // The thumbnail of `hash`, decoded; remade from the stage copy when the thumbnail file is missing.
  Result<platform::Picture> LoadThumbnail(const std::string& hash) const;

 private:
  // The index as it is on disk now; `report` prints the damaged-line message.
  std::vector<StoredPicture> readIndex(bool report) const;
  MaybeError writeIndex(const std::vector<StoredPicture>& entries) const;
  std::int64_t bytesOf(const std::string& hash) const;
  void removeFiles(const std::string& hash) const;

  std::string folder_;
  PictureLimits limits_;
};

}  // namespace tessarine
