// Stage settings: ball speed and the inset animation of each stage.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tessarine {

// One stage's settings.
struct StageConfig {
  std::int64_t BallSpeed;      // pixels per tick on each axis
  std::int64_t AnimeSheet;     // frames of the animation picture; 0 = no animation
  std::int64_t AnimeInterval;  // ticks of pause between two runs
  std::int64_t AnimeSpeed;     // ticks each frame is shown
  std::int64_t AnimeX;         // top-left corner of the animation on the screen
  std::int64_t AnimeY;
};

// Settings for a stage code that the table lacks.
inline constexpr StageConfig defaultStageConfig{9, 0, 0, 0, 0, 0};

// The stage settings by stage code ("01" .. "06"); filled at start, never changed.
extern const std::map<std::string, StageConfig> stageConfigs;

// The settings of `code`, or defaultStageConfig.
StageConfig GetStageConfig(const std::string& code);

}  // namespace tessarine
