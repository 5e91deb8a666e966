// The asset tree on disk: every file the screens load exists with the format, size and layout they cut it
// into, the sounds are MP3s the decoder accepts, repeated pictures are shared exactly where intended, and the
// stage foregrounds make a playable block map.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// TESSARINE_SOURCE_DIR has to be defined by the build. The tests here read the source tree
// directly, not the copies embedded in the program.
const fs::path& AssetsDir() {
  static const fs::path dir = fs::path(TESSARINE_SOURCE_DIR) / "assets";
  return dir;
}

// Opening at the end makes tellg give the file size. A file that cannot be opened, a short read
// and a file of no bytes all come back as an empty vector, so callers need a single check.
Bytes ReadAsset(const std::string& rel) {
  std::ifstream in(AssetsDir() / rel, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes b(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return in ? b : Bytes{};
}

// PNG stores its numbers with the high byte first: 00 00 07 80 is 1920. Each byte is widened
// before shifting, since a plain byte would be promoted to a signed int and could overflow at 24
// bits. The caller makes sure that four bytes are there.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}
std::uint16_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }

// --- PNG header ---------------------------------------------------------------------------------------

struct PngInfo {
  std::uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  bool hasTrns = false;
  bool hasPlte = false;
};

// Walks the chunks from the signature to IEND, noting the header fields and whether a palette and
// its transparency are present. Reaching IEND is the only way to succeed, so a file cut off
// earlier gives nullopt.
std::optional<PngInfo> ParsePng(const Bytes& b) {
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 33 bytes are the 8-byte signature plus a whole IHDR chunk: 4 for the length, 4 for the type,
  // 13 of data and 4 for the CRC.
  if (b.size() < 33 || std::memcmp(b.data(), sig, 8) != 0) return std::nullopt;
  PngInfo info;
  std::size_t at = 8;
  bool first = true;
  // A chunk takes 12 bytes besides its data, so fewer than 12 left cannot hold another one.
  while (at + 12 <= b.size()) {
    std::uint32_t len = Be32(b, at);
    std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
    // The declared length comes from the file, so it is checked against the buffer before chunk
    // data is read or skipped.
    if (at + 12 + len > b.size()) return std::nullopt;
    if (first) {
      // The format requires IHDR first and exactly 13 bytes long, which the fixed offsets below
      // rely on. They count from the chunk start, so the data begins at +8.
      if (type != "IHDR" || len != 13) return std::nullopt;
      info.width = Be32(b, at + 8);
      info.height = Be32(b, at + 12);
      info.bitDepth = b[at + 16];
      info.colourType = b[at + 17];
      first = false;
    }
    if (type == "PLTE") info.hasPlte = true;
    if (type == "tRNS") info.hasTrns = true;
    if (type == "IEND") return info;
    at += 12 + len;
  }
  return std::nullopt;
}

// --- JPEG header --------------------------------------------------------------------------------------

struct JpegInfo {
  int sofMarker = 0;  // 0xC0 for baseline
  int width = 0, height = 0, components = 0;
};

// Steps from segment to segment after the start marker until a frame header gives the size.
// Nothing is decoded; a file without such a header before its scan data gives nullopt.
std::optional<JpegInfo> ParseJpeg(const Bytes& b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    int marker = b[at + 1];
    // A marker may be preceded by extra 0xFF fill bytes. Moving on by one byte tries the next 0xFF
    // as the start of the marker.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    std::uint16_t len = Be16(b, at + 2);
    // Frame headers use 0xC0 to 0xCF except three codes in that range: C4 defines Huffman tables,
    // C8 is reserved and CC sets arithmetic coding conditions. Reading one of those as a frame
    // would give a nonsense size.
    bool isSof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (isSof) {
      if (at + 2 + len > b.size()) return std::nullopt;
      JpegInfo info;
      info.sofMarker = marker;
      // Height is stored before width. The byte at +4, between the length and the height, is the
      // sample precision.
      info.height = Be16(b, at + 5);
      info.width = Be16(b, at + 7);
      info.components = b[at + 9];
      return info;
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan before any frame header
    // The stored length includes its own two bytes but not the two of the marker. A segment of
    // length 16 therefore moves the position on by 18.
    at += 2 + len;
  }
  return std::nullopt;
}

// --- MP3 frames ---------------------------------------------------------------------------------------

struct Mp3Info {
  bool id3v2First = false;
  // Version, layer and channel mode keep the raw two-bit codes from the frame header, which is why
  // Layer III appears as 1.
  int version = 0;  // 3 = MPEG-1
  int layer = 0;    // 1 = Layer III
  int sampleRate = 0;
  int channelMode = 0;  // 0 stereo, 1 joint stereo, 2 dual, 3 mono
  bool allFramesAlike = true;
  long frames = 0;
  double seconds = 0;
};

// Skips a leading ID3v2 tag, then hops from one frame header to the next, counting frames. The
// result is nullopt only when not even one frame header is found; later damage is reported through
// allFramesAlike.
std::optional<Mp3Info> ParseMp3(const Bytes& b) {
  Mp3Info info;
  std::size_t at = 0;
  if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
    info.id3v2First = true;
    // ID3v2 sizes use only seven bits of each byte, hence shifts of 7 rather than 8. The bytes 00
    // 00 02 01 mean 2 * 128 + 1 = 257, so the audio starts at 267, after the 10-byte tag header.
    std::size_t size = (std::size_t{b[6]} << 21) | (std::size_t{b[7]} << 14) | (std::size_t{b[8]} << 7) | b[9];
    // Flag 0x10 announces a 10-byte footer that the stored size does not include.
    at = 10 + size + ((b[5] & 0x10) ? 10 : 0);
  }
  // Bit rates are in kbit/s for MPEG-1 Layer III. The zeros at index 0 and 15, like the one in
  // kRates, mark codes from which no frame length can be worked out, and the loop stops on them.
  static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kRates[4] = {44100, 48000, 32000, 0};
  bool first = true;
  while (at + 4 <= b.size()) {
    // A frame starts with eleven set bits: one full byte and the top three bits of the next.
    if (b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0) break;
    int version = (b[at + 1] >> 3) & 3;
    int layer = (b[at + 1] >> 1) & 3;
    int bitrateIndex = b[at + 2] >> 4;
    int rateIndex = (b[at + 2] >> 2) & 3;
    int padding = (b[at + 2] >> 1) & 1;
    int mode = b[at + 3] >> 6;
    // The first frame sets what the others are compared with. Bit rate may vary from frame to
    // frame, and so may stereo and joint stereo, but a change between mono and two channels counts
    // as a mixed stream.
    if (first) {
      info.version = version;
      info.layer = layer;
      info.sampleRate = kRates[rateIndex];
      info.channelMode = mode;
      first = false;
    } else if (version != info.version || layer != info.layer || kRates[rateIndex] != info.sampleRate ||
               (mode == 3) != (info.channelMode == 3)) {
      info.allFramesAlike = false;
    }
    // This guards the division below. Stopping here normally leaves the position short of the end,
    // which the check after the loop reports.
    if (version != 3 || layer != 1 || kBitrates[bitrateIndex] == 0 || kRates[rateIndex] == 0) break;
    // A frame holds 1152 samples, so its bytes are 1152 / 8 * 1000 * kbit/s / rate. At 128 kbit/s
    // and 44100 Hz that is 417 after rounding down, or 418 with the padding byte.
    std::size_t length = 144000 * kBitrates[bitrateIndex] / kRates[rateIndex] + padding;
    // A last frame that is cut short carries the position past the end of the buffer, so the
    // comparison after the loop catches that as well as leftover bytes.
    at += length;
    ++info.frames;
  }
  if (first) return std::nullopt;
  // Trailing bytes after the last whole frame would mean a damaged stream (or a tag we do not write).
  if (at != b.size()) info.allFramesAlike = false;
  // 4600 frames at 44100 Hz come to about 120.2 seconds.
  info.seconds = info.sampleRate ? static_cast<double>(info.frames) * 1152.0 / info.sampleRate : 0;
  return info;
}

// --- the catalogue ------------------------------------------------------------------------------------

enum class Kind { Jpeg, PngRgba, PngPalette4, PngPalette8, Mp3 };

// Entries are filled by position, so a sound passes 0, 0 for its size to reach the two length
// limits, and a picture leaves those at 0.
struct Entry {
  std::string path;
  Kind kind;
  int width = 0, height = 0;              // pictures
  double minSeconds = 0, maxSeconds = 0;  // sounds
};

// The list of expected files, used both for the per-file checks and for the comparison with the
// folder. There are 27 fixed entries, 12 for each of the six stages and one more for the first
// stage, which makes 100. Adding an asset means adding it here and raising the total checked in
// the tree test.
std::vector<Entry> Catalogue() {
  std::vector<Entry> c = {
      {"assets/title_back_image.jpg", Kind::Jpeg, 1920, 1080},
      {"assets/title_image.png", Kind::PngRgba, 2400, 320},
      {"assets/title_album_icon.png", Kind::PngRgba, 440, 160},
      {"assets/winsow_size_button.png", Kind::PngRgba, 640, 64},
      {"assets/album_back_image.jpg", Kind::Jpeg, 1920, 1080},
      {"assets/album_title_image.png", Kind::PngRgba, 800, 207},
      {"assets/return_menu_button.png", Kind::PngRgba, 800, 84},
      {"assets/start_button.png", Kind::PngRgba, 840, 226},
      {"assets/paused.png", Kind::PngRgba, 840, 226},
      {"assets/paused_touch.png", Kind::PngRgba, 840, 226},
      {"assets/start_touch.png", Kind::PngRgba, 840, 226},
      {"assets/pause_button.png", Kind::PngRgba, 96, 96},
      {"assets/boll_image.png", Kind::PngPalette4, 88, 44},
      {"assets/panel_image.png", Kind::PngPalette4, 240, 64},
      {"assets/life_image.png", Kind::PngPalette8, 60, 60},
      {"assets/title_bgm.mp3", Kind::Mp3, 0, 0, 118, 126},
      {"assets/album_bgm.mp3", Kind::Mp3, 0, 0, 98, 106},
      {"assets/button_select_se.mp3", Kind::Mp3, 0, 0, 1.8, 2.0},
      {"assets/game_panel_se.mp3", Kind::Mp3, 0, 0, 1.8, 2.0},
      {"assets/game_block_se.mp3", Kind::Mp3, 0, 0, 1.7, 1.9},
      // The player's own pictures: the title's button to them, their screen, the banner of a clear.
      {"assets/title_pictures_button.png", Kind::PngRgba, 720, 104},
      {"assets/pictures_title_image.png", Kind::PngRgba, 800, 150},
      {"assets/pictures_add_tile.png", Kind::PngRgba, 768, 216},
      {"assets/pictures_buttons.png", Kind::PngRgba, 672, 84},
      {"assets/pictures_cleared_mark.png", Kind::PngRgba, 150, 44},
      {"assets/picture_clear_banner.png", Kind::PngRgba, 1000, 230},
      // The lettering set at run time (the picture screens' lines): a glyph atlas.
      {"assets/lettering.png", Kind::PngRgba, 1024, 1233},
  };
  for (int n = 1; n <= 6; ++n) {
    // Building the digit from '0' + n works for a single digit only, so a tenth stage would need
    // another way to form the folder name.
    std::string dir = std::string("assets/0") + char('0' + n) + "/";
    c.push_back({dir + "menu.jpg", Kind::Jpeg, 1360, 340});
    c.push_back({dir + "album.jpg", Kind::Jpeg, 1360, 340});
    c.push_back({dir + "game_back_image.jpg", Kind::Jpeg, 1920, 1080});
    c.push_back({dir + "game_front_image.png", Kind::PngRgba, 1920, 1080});
    // Only the first stage has an animation sheet, and its foreground leaves a window clear for
    // it, as a test further down checks.
    if (n == 1) c.push_back({dir + "game_anime_image.jpg", Kind::Jpeg, 800, 400});
    c.push_back({dir + "game_bgm.mp3", Kind::Mp3, 0, 0, 115, 148});
    c.push_back({dir + "game_win_bgm.mp3", Kind::Mp3, 0, 0, 2, 7});
    c.push_back({dir + "game_lose_bgm.mp3", Kind::Mp3, 0, 0, 2.5, 7});
    c.push_back({dir + "win_back_image.jpg", Kind::Jpeg, 1920, 1080});
    c.push_back({dir + "lose_back_image.jpg", Kind::Jpeg, 1920, 1080});
    for (int i = 1; i <= 3; ++i) c.push_back({dir + "game_image" + char('0' + i) + ".jpg", Kind::Jpeg, 1920, 1080});
  }
  return c;
}

// Path relative to the assets folder ("assets/01/menu.jpg" -> "01/menu.jpg").
std::string Rel(const std::string& path) { return path.substr(std::strlen("assets/")); }

// Each catalogue entry becomes a test of its own, so one bad file does not hide the others.
class CatalogueEntry : public ::testing::TestWithParam<Entry> {};

TEST_P(CatalogueEntry, HasTheFormatTheScreensCutItInto) {
  const Entry& e = GetParam();
  Bytes b = ReadAsset(Rel(e.path));
  ASSERT_FALSE(b.empty()) << e.path << " is missing or empty";
  switch (e.kind) {
    case Kind::Jpeg: {
      auto j = ParseJpeg(b);
      ASSERT_TRUE(j.has_value()) << e.path << " is not a JPEG with a frame header";
      EXPECT_EQ(j->sofMarker, 0xC0) << e.path << " must be baseline";
      EXPECT_EQ(j->components, 3);
      EXPECT_EQ(j->width, e.width);
      EXPECT_EQ(j->height, e.height);
      break;
    }
    case Kind::PngRgba:
    case Kind::PngPalette4:
    case Kind::PngPalette8: {
      auto p = ParsePng(b);
      ASSERT_TRUE(p.has_value()) << e.path << " is not a whole PNG";
      EXPECT_EQ(p->width, static_cast<std::uint32_t>(e.width));
      EXPECT_EQ(p->height, static_cast<std::uint32_t>(e.height));
      if (e.kind == Kind::PngRgba) {
        EXPECT_EQ(p->colourType, 6) << e.path << " must be RGBA";
        EXPECT_EQ(p->bitDepth, 8);
      } else {
        EXPECT_EQ(p->colourType, 3) << e.path << " must use a palette";
        // A 4-bit palette picture can use at most 16 colours, an 8-bit one 256. The depth is
        // compared exactly, so saving a file again with a different depth fails even if it looks
        // the same.
        EXPECT_EQ(p->bitDepth, e.kind == Kind::PngPalette4 ? 4 : 8);
        EXPECT_TRUE(p->hasPlte);
        EXPECT_TRUE(p->hasTrns) << e.path << " needs palette transparency around the piece";
      }
      break;
    }
    case Kind::Mp3: {
      auto m = ParseMp3(b);
      ASSERT_TRUE(m.has_value()) << e.path << " has no MPEG frame after its tag";
      EXPECT_TRUE(m->id3v2First) << e.path << " must begin with an ID3v2 tag";
      EXPECT_EQ(m->version, 3) << "MPEG-1";
      EXPECT_EQ(m->layer, 1) << "Layer III";
      EXPECT_EQ(m->sampleRate, 44100);
      EXPECT_TRUE(m->channelMode == 0 || m->channelMode == 1) << "stereo or joint stereo, got mode " << m->channelMode;
      EXPECT_TRUE(m->allFramesAlike) << e.path << " has a broken or mixed frame sequence";
      EXPECT_GE(m->seconds, e.minSeconds) << e.path;
      EXPECT_LE(m->seconds, e.maxSeconds) << e.path;
      break;
    }
  }
}

// Test names may hold only letters, digits and underscores, so "01/menu.jpg" becomes
// "01_menu_jpg". Names must also be unique: two paths differing only in punctuation would clash.
std::string EntryName(const ::testing::TestParamInfo<Entry>& info) {
  std::string s = Rel(info.param.path);
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Assets, CatalogueEntry, ::testing::ValuesIn(Catalogue()), EntryName);

// --- the tree as a whole ------------------------------------------------------------------------------

// Files the embedding step skips (notes next to the assets).
bool IsAssetFile(const fs::path& p) {
  std::string name = p.filename().string();
  return !name.empty() && name[0] != '.' && p.extension() != ".md" && p.extension() != ".txt";
}

TEST(AssetTree, HoldsExactlyTheCatalogueInSevenFolders) {
  std::set<std::string> onDisk;
  // The directory walk reports what is inside the root but not the root itself, so it is put in by
  // hand.
  std::set<std::string> folders = {"assets"};
  for (const auto& de : fs::recursive_directory_iterator(AssetsDir())) {
    // generic_string gives forward slashes on any platform, which is how the catalogue writes its
    // paths.
    std::string rel = "assets/" + fs::relative(de.path(), AssetsDir()).generic_string();
    if (de.is_directory()) {
      folders.insert(rel);
    } else if (IsAssetFile(de.path())) {
      onDisk.insert(rel);
    }
  }
  std::set<std::string> expected;
  for (const Entry& e : Catalogue()) expected.insert(e.path);
  // A set drops repeated paths, so a count below 100 also reveals an entry listed twice.
  EXPECT_EQ(expected.size(), 100u);
  EXPECT_EQ(onDisk, expected);
  EXPECT_EQ(folders, (std::set<std::string>{"assets", "assets/01", "assets/02", "assets/03", "assets/04", "assets/05",
                                            "assets/06"}));
}

TEST(AssetTree, RepeatsContentOnlyWhereTheStagesShareIt) {
  // Content groups we expect: each listed set is byte-identical; every other file stands alone.
  std::vector<std::set<std::string>> shared;
  // Stages 2 to 6 each use one picture for both their second and third image; the first stage is
  // not listed, so its two must differ.
  for (int n = 2; n <= 6; ++n) {
    std::string dir = std::string("assets/0") + char('0' + n) + "/";
    shared.push_back({dir + "game_image2.jpg", dir + "game_image3.jpg"});
  }
  // Stages 2 to 5 share one album strip and, below, one menu strip. Stages 1 and 6 must have their
  // own.
  shared.push_back({"assets/02/album.jpg", "assets/03/album.jpg", "assets/04/album.jpg", "assets/05/album.jpg"});
  shared.push_back({"assets/02/menu.jpg", "assets/03/menu.jpg", "assets/04/menu.jpg", "assets/05/menu.jpg"});

  // The key is the whole content, so files group together only when they match byte for byte.
  // Missing files read as empty, so two of them would form a group that is not expected and fail
  // the test.
  std::map<Bytes, std::set<std::string>> byContent;
  for (const Entry& e : Catalogue()) byContent[ReadAsset(Rel(e.path))].insert(e.path);

  std::set<std::set<std::string>> groups;
  for (auto& [bytes, paths] : byContent) {
    if (paths.size() > 1) groups.insert(paths);
  }
  // Sets of sets are compared, so the order in which the groups were listed or found does not
  // matter.
  EXPECT_EQ(groups, std::set<std::set<std::string>>(shared.begin(), shared.end()));
}

// --- stage foregrounds --------------------------------------------------------------------------------

struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> px;
  // Pixels are stored row by row, four bytes each with alpha last. In a picture 88 wide, (1, 2) is
  // pixel 177 and its alpha is byte 711. The coordinates are not checked, so callers stay inside
  // the picture.
  int Alpha(int x, int y) const { return px[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
};

// Turns any PNG libpng can read, palette pictures included, into RGBA with eight bits per channel,
// so the alpha tests need not care how a file is stored. Damaged or empty input gives nullopt.
std::optional<Rgba> DecodePng(const Bytes& b) {
  png_image image;
  // libpng's simplified interface requires the structure to be zeroed and its version set before
  // the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) return std::nullopt;
  // The output format must be chosen after the header is read and before the buffer is sized,
  // because PNG_IMAGE_SIZE depends on it. The row stride of 0 passed below means tightly packed
  // rows, which Alpha relies on.
  image.format = PNG_FORMAT_RGBA;
  Rgba out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.px.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

struct CellCounts {
  int blocks = 0, imageParts = 0, empty = 0;
};

// The game's rule: a 64x64 cell (cut short at the edges) is a block when more than a tenth of its pixels
// have any alpha, image parts when it has some but no more than a tenth, else empty.
CellCounts CountCells(const Rgba& p) {
  CellCounts c;
  // A 1920x1080 picture gives 30 columns and 17 rows. The last row starts at 1024 and is only 56
  // pixels high.
  for (int top = 0; top < p.height; top += 64) {
    for (int left = 0; left < p.width; left += 64) {
      // The total is counted rather than taken as 4096, so the short bottom cells are judged by
      // their own size. A full cell becomes a block from 410 visible pixels, a 64x56 one from 359.
      int total = 0, opaque = 0;
      for (int y = top; y < std::min(top + 64, p.height); ++y) {
        for (int x = left; x < std::min(left + 64, p.width); ++x) {
          ++total;
          // Any alpha above zero counts, so a faint, nearly invisible pixel weighs as much as a
          // solid one.
          if (p.Alpha(x, y) != 0) ++opaque;
        }
      }
      if (static_cast<double>(opaque) / total > 0.1) {
        ++c.blocks;
      } else if (opaque > 0) {
        ++c.imageParts;
      } else {
        ++c.empty;
      }
    }
  }
  return c;
}

class StageForeground : public ::testing::TestWithParam<std::string> {};

TEST_P(StageForeground, MakesAPlayableBlockMap) {
  auto p = DecodePng(ReadAsset(GetParam() + "/game_front_image.png"));
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->width, 1920);
  ASSERT_EQ(p->height, 1080);
  CellCounts c = CountCells(*p);
  // Each cell falls into exactly one of the three kinds, so the counts add up to 510. The lower
  // limit for blocks below is half of that.
  ASSERT_EQ(c.blocks + c.imageParts + c.empty, 30 * 17);
  // Mostly picture, some background showing from the start, and a few loose pieces.
  EXPECT_GE(c.blocks, 255) << "blocks " << c.blocks;
  EXPECT_GE(c.empty, 20) << "see-through cells " << c.empty;
  EXPECT_GE(c.imageParts, 3) << "image-parts cells " << c.imageParts;
  // The row the paddle runs on is open, so a launched ball does not break a block at once.
  int openOnPaddleRow = 0;
  // Each clear pixel adds 1, so the sum reaches 1920 only if the row is open across its full
  // width. Row 1040 lies in the bottom row of cells.
  for (int x = 0; x < 1920; ++x) openOnPaddleRow += p->Alpha(x, 1040) == 0;
  EXPECT_EQ(openOnPaddleRow, 1920);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageForeground, ::testing::Values("01", "02", "03", "04", "05", "06"));

TEST(StageForegroundInset, FirstStageLeavesTheAnimationWindowClear) {
  auto p = DecodePng(ReadAsset("01/game_front_image.png"));
  ASSERT_TRUE(p.has_value());
  int visible = 0;
  // The window is 400 by 400 pixels, x from 989 to 1388 and y from 86 to 485. Even one faint pixel
  // in it fails the test.
  for (int y = 86; y < 486; ++y)
    for (int x = 989; x < 1389; ++x) visible += p->Alpha(x, y) != 0;
  EXPECT_EQ(visible, 0);
}

TEST(AssetTree, BallAndPaddleCellsHaveTransparentSurroundings) {
  // The corners of each ball cell and the ends of each paddle cell must be see-through, or a square would
  // be drawn around the round piece.
  auto ball = DecodePng(ReadAsset("boll_image.png"));
  auto panel = DecodePng(ReadAsset("panel_image.png"));
  auto life = DecodePng(ReadAsset("life_image.png"));
  // All three pictures are checked before any is used, since reading through an empty optional is
  // undefined.
  ASSERT_TRUE(ball && panel && life);
  // The two ball cells lie side by side, 44 pixels apart, while the two paddle cells are stacked,
  // 32 pixels apart. The middle of each cell must be fully opaque, which keeps an entirely blank
  // picture from passing.
  for (int cell = 0; cell < 2; ++cell) {
    EXPECT_EQ(ball->Alpha(cell * 44, 0), 0);
    EXPECT_EQ(ball->Alpha(cell * 44 + 43, 43), 0);
    EXPECT_EQ(ball->Alpha(cell * 44 + 22, 22), 255);
    EXPECT_EQ(panel->Alpha(0, cell * 32), 0);
    EXPECT_EQ(panel->Alpha(120, cell * 32 + 16), 255);
  }
  EXPECT_EQ(life->Alpha(0, 0), 0);
  EXPECT_EQ(life->Alpha(30, 30), 255);
}

}  // namespace
