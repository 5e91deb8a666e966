// The player's sound controls: mute and ten volume steps for music and effects together, a small
// level indicator, and the choice kept in the settings file between runs.
#pragma once

#include <cstdint>

#include "game/audio.h"
#include "platform/image.h"
#include "platform/input.h"

namespace tessarine {

// Volume steps: 0 (silent) .. 10 (the recorded level, the start).
inline constexpr std::int64_t kVolumeSteps = 10;
// Ticks the indicator stays up after a change.
inline constexpr std::int64_t kVolumeIndicatorTicks = 60;

// The level the player chose.
struct SoundLevel {
  std::int64_t step = kVolumeSteps;
  bool muted = false;
  // The gain on every sound: 0 when muted, else step / 10.
  double Gain() const;
  bool operator==(const SoundLevel&) const = default;
};

// The player's sound controls, applied to the game's audio output.
class SoundControls {
 public:
  explicit SoundControls(Audio& audio) : audio_(audio) {}

  // The level now in force.
  const SoundLevel& CurrentSoundLevel() const { return level_; }
  // Sets the level, applies it to the audio output and shows the indicator. Does not save it.
  void SetSoundLevel(const SoundLevel& level);

  // Reads the level from the settings file (start-up) and applies it; defaults when it has none.
  void LoadSoundLevel();
  // One tick: M mutes or unmutes, '-' and '=' (or the pad's shoulders) step the volume down and up
  // (unmuting it). A change is applied, saved and shown. Also counts the indicator down.
  void HandleSoundKeys(const platform::InputState& in);
  // Draws the indicator while it is up: ten bars at the top centre of the screen.
  void DrawSoundIndicator(platform::Image& screen) const;
  // Ticks left before the indicator goes (0: not shown).
  std::int64_t SoundIndicatorTicks() const { return indicatorTicks_; }

 private:
  void applyLevel();
  void saveLevel() const;

  Audio& audio_;
  SoundLevel level_;
  std::int64_t indicatorTicks_ = 0;
};

}  // namespace tessarine
