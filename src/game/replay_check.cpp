/*
 * Reads a replay, finds the block map its stage was played on, runs the inputs through a new stage
 * and turns the outcome into an exit status. Verdicts go to standard output, and reasons a file
 * cannot be checked to standard error.
 */
#include "game/replay_check.h"

#include <cstdio>
#include <utility>

#include "game/assets.h"
#include "game/block_map.h"
#include "game/replay_store.h"
#include "stage/replay.h"

namespace tessarine {

int CheckReplayFile(const AssetFS& assets, const std::string& path) {
  auto unreadable = [&path](const std::string& why) {
    std::fprintf(stderr, "tessarine: cannot check replay %s: %s\n", path.c_str(), why.c_str());
    std::fflush(stderr);
    return kReplayUnreadable;
  };
  auto replay = ReadReplayFile(path);
  if (!replay) return unreadable(replay.error().Text());
  const Replay& r = replay.value();
  // A copy, because the map is moved into the stage below while r must stay whole for
  // DescribeCheck.
  BlockMap map = r.pictureMap;
  if (r.stage != kReplayPictureStage) {
    // A player's picture comes with its blocks; the six stages take theirs from this game's pictures.
    auto foreground = assets.LoadImage("assets/" + r.StageCode() + "/game_front_image.png");
    if (!foreground) return unreadable("stage " + r.StageCode() + "'s picture: " + foreground.error().Text());
    map = BuildBlockMap(foreground.value());
  }
  // The last argument is true for the six stages and false for a player's picture.
  const ReplayCheck check = CheckReplay(r, NewStage(r.StageCode(), std::move(map), r.stage != kReplayPictureStage));
  std::printf("%s\n", DescribeCheck(r, check).c_str());
  std::fflush(stdout);
  return check.matches ? kReplayMatches : kReplayDiffers;
}

}  // namespace tessarine
