/*
 * Turns key presses into a sound level, applies it to the audio output, stores it in the settings
 * file and draws it as bars. HandleSoundKeys edits a copy of the level, then passes it to
 * SetSoundLevel and saves it. LoadSoundLevel restores the stored level without showing the
 * indicator, whose countdown runs in HandleSoundKeys.
 */
#include "game/sound_controls.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/input.h"
#include "game/settings.h"

namespace tessarine {

namespace {

// These names are stored in the settings file: renaming one loses the choice saved under it.
constexpr const char* kVolumeKey = "volume";
constexpr const char* kMutedKey = "muted";

// The indicator: a dark plate holding ten bars rising left to right, at the top centre.
constexpr int kBarWidth = 14;
constexpr int kBarGap = 6;
constexpr int kBarMinHeight = 8;
constexpr int kBarRise = 4;
constexpr int kPlatePadding = 12;
constexpr int kPlateTop = 24;

}  // namespace

void SoundControls::applyLevel() {
  // With no output the level is still kept in level_, but nothing is applied until a later call.
  if (audio_.Output() != nullptr) audio_.Output()->SetMasterVolume(level_.Gain());
}

void SoundControls::saveLevel() const {
  // Loads the settings first, so that the other entries read from the file are written back too.
  Settings settings = LoadSettings();
  settings.Set(kVolumeKey, std::to_string(level_.step));
  settings.Set(kMutedKey, level_.muted ? "yes" : "no");
  if (auto err = SaveSettings(settings)) {
    std::printf("settings not saved: %s\n", err->Text().c_str());
    std::fflush(stdout);
  }
}

// The cast avoids integer division: step 7 gives 0.7, not 0.
double SoundLevel::Gain() const { return muted ? 0.0 : static_cast<double>(step) / kVolumeSteps; }

void SoundControls::SetSoundLevel(const SoundLevel& level) {
  level_ = level;
  applyLevel();
  indicatorTicks_ = kVolumeIndicatorTicks;
}

void SoundControls::LoadSoundLevel() {
  const Settings settings = LoadSettings();
  SoundLevel level;
  if (auto step = settings.Get(kVolumeKey)) {
    // Anything but a whole number 0..10 keeps the full level.
    if (step->size() <= 2 && !step->empty() && step->find_first_not_of("0123456789") == std::string::npos) {
      // At most two digits get here, so stoll cannot throw; "07" gives 7 and "42" is cut to 10.
      level.step = std::min<std::int64_t>(std::stoll(*step), kVolumeSteps);
    }
  }
  if (auto muted = settings.Get(kMutedKey)) level.muted = *muted == "yes";
  level_ = level;
  applyLevel();
}

void SoundControls::HandleSoundKeys(const platform::InputState& in) {
  // Counts down before the keys are read, so a change in this tick leaves the full time.
  if (indicatorTicks_ > 0) --indicatorTicks_;
  SoundLevel level = level_;
  if (in.IsJustPressed(platform::Key::M)) level.muted = !level.muted;
  const bool down = in.IsJustPressed(platform::Key::Minus) || in.IsJustPressed(platform::Key::PadLeftShoulder);
  const bool up = in.IsJustPressed(platform::Key::Equals) || in.IsJustPressed(platform::Key::PadRightShoulder);
  // Down and up together cancel out, yet still show the indicator and save below. A step also
  // undoes an M pressed in the same tick.
  if (down != up) {
    level.step = std::clamp<std::int64_t>(level.step + (up ? 1 : -1), 0, kVolumeSteps);
    level.muted = false;
  }
  if (!in.IsJustPressed(platform::Key::M) && !down && !up) return;
  SetSoundLevel(level);
  saveLevel();
}

void SoundControls::DrawSoundIndicator(platform::Image& screen) const {
  if (indicatorTicks_ <= 0) return;
  // Ten bars and nine gaps: 10 * 14 + 9 * 6 = 194 pixels. The tallest bar is 8 + 4 * 9 = 44, which
  // puts the bars' bottom at 24 + 12 + 44 = 80.
  const int barsWidth = static_cast<int>(kVolumeSteps) * kBarWidth + (static_cast<int>(kVolumeSteps) - 1) * kBarGap;
  const int tallest = kBarMinHeight + kBarRise * (static_cast<int>(kVolumeSteps) - 1);
  const int left = (screen.Width() - barsWidth) / 2;
  const int bottom = kPlateTop + kPlatePadding + tallest;
  screen.SubImage({left - kPlatePadding, kPlateTop, left + barsWidth + kPlatePadding, bottom + kPlatePadding})
      .Fill(platform::Color{18, 12, 40, 255});
  for (int i = 0; i < static_cast<int>(kVolumeSteps); ++i) {
    const int x = left + i * (kBarWidth + kBarGap);
    const int h = kBarMinHeight + kBarRise * i;
    platform::Color color{70, 62, 96, 255};  // a step above the level
    // At step 3, bars 0 to 2 are lit. Muting changes their colour but not their number, so the
    // level that unmuting brings back stays visible.
    if (i < level_.step) color = level_.muted ? platform::Color{150, 60, 70, 255} : platform::Color{255, 212, 90, 255};
    screen.SubImage({x, bottom - h, x + kBarWidth, bottom}).Fill(color);
  }
}

}  // namespace tessarine
