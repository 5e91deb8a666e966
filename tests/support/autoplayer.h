// A player for recording replays: steers the paddle under the ball, aiming each return at a zone of the
// paddle picked by a seeded generator (centre for the super ball, the normal zone or the edges), so that
// the ball's paths spread until every block is broken. Pure: it reads a Stage and gives a TickInput.
#pragma once

#include <cstdint>

#include "stage/stage.h"

namespace tessarine::test {

class AutoPlayer {
 public:
  explicit AutoPlayer(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}

  // The input for the next tick of `stage`.
  TickInput Next(const Stage& stage) {
    TickInput in;
    ++tick_;
    if (tick_ <= 12) {
      // A few ticks on the keys and the stick first, so that their part of the rules is recorded too.
      in.steer = true;
      in.keyDirection = tick_ <= 8 ? 1 : 0;
      in.stickStep = tick_ <= 8 ? 0 : -12;
      in.cursorX = lastCursor_;
      return in;
    }
    if (stage.gameState == 0) {
      if (waitTicks_ == 0) waitTicks_ = 10 + static_cast<int>(random() % 50);
      // Wander a little, then launch.
      in.cursorX = static_cast<std::int32_t>(400 + random() % 1100);
      if (--waitTicks_ == 0) in.launch = true;
      aim_ = pickAim();
    } else {
      if (stage.ballVY < 0 && !aimedUp_) {
        aimedUp_ = true;
        aim_ = pickAim();
      }
      if (stage.ballVY > 0) aimedUp_ = false;
      // After this tick's move the ball's centre stands at centre + vx; put that `aim_` from the paddle's
      // left edge (the wall bounce may spoil it now and then, which only adds variety).
      const std::int64_t centre = stage.ballX + kBallSize / 2 + stage.ballVX;
      in.cursorX = static_cast<std::int32_t>(centre + kPanelHalfWidth - aim_);
    }
    in.cursorMoved = in.cursorX != lastCursor_;
    lastCursor_ = in.cursorX;
    return in;
  }

 private:
  std::uint32_t random() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Where the ball's centre should meet the paddle, from its left edge: 120 makes the super ball,
  // 50 to 190 a normal bounce, below 35 or above 205 a flat fast one.
  std::int64_t pickAim() {
    const std::uint32_t r = random() % 10;
    if (r < 3) return 120;
    if (r < 7) return 50 + static_cast<std::int64_t>(random() % 141);
    return r < 9 ? 15 : 225;
  }

  std::uint32_t state_;
  std::int64_t tick_ = 0;
  std::int32_t lastCursor_ = 960;
  int waitTicks_ = 0;
  std::int64_t aim_ = 120;
  bool aimedUp_ = false;
};

}  // namespace tessarine::test
