// Prints what sound costs: checking and opening the longest music asset as a stream, loading each effect
// into its player (first play of an effect), and the CPU time that streaming music takes while it plays.
// Runs on SDL's "dummy" audio driver unless SDL_AUDIODRIVER says otherwise; the dummy driver mixes in
// real time like a device, so the CPU figure includes the mixer's work.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "platform/audio.h"

namespace {

using tessarine::platform::AudioContext;
using tessarine::platform::OpenMp3Stream;
using Bytes = std::vector<std::uint8_t>;

using tessarine::bench::cpuMs;
using tessarine::bench::medianMs;
using tessarine::bench::msSince;

// CPU share of one core (percent) used while waiting `seconds` with the output running.
double cpuPercentOver(double seconds) {
  const double cpu0 = cpuMs();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return 100.0 * (cpuMs() - cpu0) / msSince(start);
}

Bytes readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main() {
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto opened = AudioContext::Open();
  if (!opened) {
    std::printf("cannot open the audio output: %s\n", opened.error().Text().c_str());
    return 1;
  }
  AudioContext& context = *opened.value();
  std::printf("audio driver: %s\n", context.DriverName().c_str());

  std::vector<std::filesystem::path> music, effects;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TESSARINE_ASSETS_DIR)) {
    if (entry.path().extension() != ".mp3") continue;
    (entry.path().filename().string().ends_with("_se.mp3") ? effects : music).push_back(entry.path());
  }
  if (music.empty() && effects.empty()) {
    std::printf("no MP3 assets under %s\n", TESSARINE_ASSETS_DIR);
    return 0;
  }

  if (!music.empty()) {
    const auto longest = *std::max_element(music.begin(), music.end(), [](const auto& a, const auto& b) {
      return std::filesystem::file_size(a) < std::filesystem::file_size(b);
    });
    const Bytes bytes = readFile(longest);
    std::printf("longest music: %s (%.1f MB)\n",
                std::filesystem::relative(longest, TESSARINE_ASSETS_DIR).string().c_str(), bytes.size() / 1e6);
    const double checkMs = medianMs(21, [&] { (void)OpenMp3Stream(bytes); });
    auto stream = OpenMp3Stream(bytes);
    if (!stream) {
      std::printf("  cannot open: %s\n", stream.error().Text().c_str());
      return 1;
    }
    const double openMs = medianMs(21, [&] { (void)context.NewMusicPlayer(stream.value()); });
    std::printf("  check the MP3 (LoadAudioStream's decoder open): %.2f ms median\n", checkMs);
    std::printf("  open a streaming music player on it:             %.2f ms median\n", openMs);

    const double idle = cpuPercentOver(5.0);
    auto player = context.NewMusicPlayer(stream.value());
    player.value()->Play();
    const double playing = cpuPercentOver(10.0);
    std::printf("  CPU while the output runs: %.2f %% of a core idle, %.2f %% streaming this music\n", idle, playing);
    player.value()->Close();
  }

  for (const auto& path : effects) {
    const Bytes bytes = readFile(path);
    auto stream = OpenMp3Stream(bytes);
    if (!stream) {
      std::printf("effect %s: cannot open: %s\n", path.filename().string().c_str(), stream.error().Text().c_str());
      continue;
    }
    const double loadMs = medianMs(21, [&] { (void)context.NewEffectPlayer(stream.value()); });
    const double firstPlayMs = medianMs(21, [&] {
      auto s = OpenMp3Stream(bytes);
      auto p = context.NewEffectPlayer(s.value());
      p.value()->Play();
    });
    std::printf("effect %s: decode into its player %.2f ms, check + decode + play (a first play) %.2f ms\n",
                std::filesystem::relative(path, TESSARINE_ASSETS_DIR).string().c_str(), loadMs, firstPlayMs);
  }
  return 0;
}
