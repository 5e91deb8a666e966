/*
 * Builds WAV data in memory and reads back, as stereo frames, the raw samples that SDL's disk
 * driver writes to a file. A DiskOutput has to exist before ReopenAudio opens that driver, since
 * the driver takes its file name from the environment when the device opens. The waiting methods
 * then poll the file's size and read the part they need; positions and lengths are in frames, not
 * bytes.
 */
#include "support/disk_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>

#include "game/assets.h"
#include "game/audio.h"
#include "platform/audio.h"
#include "support/test_support.h"

namespace tessarine::test {

namespace {

constexpr int kRate = platform::kSampleRate;
// Two 16-bit samples, the same size as StereoFrame, so file bytes can be read straight into
// frames.
constexpr std::size_t kBytesPerFrame = 4;
// Upper bound for any wait on the output; the disk driver writes about in real time, so normal runs
// take a fraction of it.
constexpr auto kPatience = std::chrono::seconds(30);

void putLE(Bytes& out, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

Bytes MakeWav(int count, const std::function<StereoFrame(int)>& sample) {
  const auto dataSize = static_cast<std::uint32_t>(count) * kBytesPerFrame;
  Bytes out{'R', 'I', 'F', 'F'};
  // The RIFF size leaves out the first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36. 100 frames give 400 data bytes and 436 here.
  putLE(out, 36 + dataSize, 4);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  putLE(out, 16, 4);                      // fmt chunk size
  putLE(out, 1, 2);                       // PCM
  putLE(out, 2, 2);                       // channels
  putLE(out, kRate, 4);                   // sample rate
  putLE(out, kRate * kBytesPerFrame, 4);  // byte rate
  putLE(out, kBytesPerFrame, 2);          // block align
  putLE(out, 16, 2);                      // bits per sample
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  putLE(out, dataSize, 4);
  for (int i = 0; i < count; ++i) {
    const StereoFrame f = sample(i);
    putLE(out, static_cast<std::uint16_t>(f.left), 2);
    putLE(out, static_cast<std::uint16_t>(f.right), 2);
  }
  return out;
}

std::string ReopenAudio(const std::string& driver) {
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  std::string printed;
  ReopenTestAudio(&printed);
  return printed;
}

DiskOutput::DiskOutput(const std::string& name)
    : file_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".raw")) {
  // A file left under the same name would make Written count old frames.
  std::filesystem::remove(file_);
  setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
}

DiskOutput::~DiskOutput() {
  std::error_code ec;
  // A failed removal is ignored, since a destructor must not throw.
  std::filesystem::remove(file_, ec);
}

std::size_t DiskOutput::Written() const {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_, ec);
  // No file yet counts as 0 frames, and the division drops a partly written frame: 4098 bytes are
  // 1024 frames.
  return ec ? 0 : static_cast<std::size_t>(size) / kBytesPerFrame;
}

std::vector<StereoFrame> DiskOutput::read(std::size_t from, std::size_t count) const {
  std::ifstream in(file_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from * kBytesPerFrame));
  std::vector<StereoFrame> frames(count);
  in.read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(frames.size() * kBytesPerFrame));
  // A short read keeps the whole frames that arrived; 10 bytes leave 2.
  frames.resize(static_cast<std::size_t>(in.gcount()) / kBytesPerFrame);
  return frames;
}

std::vector<StereoFrame> DiskOutput::Collect(std::size_t from, std::size_t count,
                                             const std::function<void()>& poll) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Written() < from + count && std::chrono::steady_clock::now() < deadline) {
    if (poll) poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<StereoFrame> frames = read(from, count);
  // Not fatal, so the caller still receives the short vector.
  EXPECT_EQ(frames.size(), count) << "the output stalled";
  return frames;
}

bool DiskOutput::WaitFor(std::size_t from, const std::function<bool(const StereoFrame&)>& pred) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Frames before this one are done with, so each round reads just the new ones.
  std::size_t seen = from;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::size_t end = Written();
    if (end > seen) {
      for (const StereoFrame& f : read(seen, end - seen)) {
        if (pred(f)) return true;
      }
      seen = end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace tessarine::test
