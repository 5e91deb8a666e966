// Sound heard through SDL's disk audio driver: the tests build small WAVs, reopen the game's audio
// context on a driver, and read back the samples that were really mixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessarine::test {

using Bytes = std::vector<std::uint8_t>;

// One stereo frame of 16-bit samples.
struct StereoFrame {
  std::int16_t left = 0;
  std::int16_t right = 0;
};

// A 44100 Hz 16-bit stereo WAV of `count` frames, frame i being sample(i).
Bytes MakeWav(int count, const std::function<StereoFrame(int)>& sample);

// Opens the test program's audio output on `driver`, dropping the one that is open with the test's
// services (music and effects stop first); the test's services are made anew on it. Returns what
// opening printed on standard output.
std::string ReopenAudio(const std::string& driver);

// The disk driver's output file (SDL_DISKAUDIOFILE points at it while this lives; removed at the end).
class DiskOutput {
 public:
  explicit DiskOutput(const std::string& name);
  ~DiskOutput();
  DiskOutput(const DiskOutput&) = delete;
  DiskOutput& operator=(const DiskOutput&) = delete;

  // Frames written so far.
  std::size_t Written() const;
  // Waits until frames [from, from + count) have been mixed, calling `poll` about every 10 ms meanwhile
  // (as a screen's tick would), and returns them; fewer only when the wait runs out (a test failure).
  std::vector<StereoFrame> Collect(std::size_t from, std::size_t count, const std::function<void()>& poll = {}) const;
  // Waits until a frame from `from` on satisfies `pred`; returns whether one came.
  bool WaitFor(std::size_t from, const std::function<bool(const StereoFrame&)>& pred) const;

 private:
  std::vector<StereoFrame> read(std::size_t from, std::size_t count) const;
  std::filesystem::path file_;
};

}  // namespace tessarine::test
