// Fingers on a touch screen as the game sees them: the first finger of a touch steers, and a short touch
// of one finger that stays in place is a tap. Free of SDL so that tests can drive it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tessarine::platform {

// The longest touch that still counts as a tap, in milliseconds. A deliberate tap lasts 50 to 200 ms;
// a finger put down to steer stays longer or moves. Phones take a touch of 500 ms as a long press, so
// this stays well short of that.
inline constexpr std::uint32_t kTapMaxMs = 300;
// How far a tap's finger may wander from where it went down, in logical pixels. On a 915 x 412 phone
// the screen shows 0.38 CSS pixels per logical pixel, so this is 12 CSS pixels (a fingertip wanders by
// up to about 10 while it taps; phones themselves allow 8 to 10 before a touch becomes a drag), and a
// tap moves the paddle no further than that before it launches.
inline constexpr double kTapMaxTravel = 32;

// Whether a finished touch is a tap: `heldMs` from down to up, `travel` the farthest the finger got from
// where it went down (logical pixels), `fingers` how many fingers the touch had in all.
inline bool IsTap(std::uint32_t heldMs, double travel, int fingers) {
  return fingers == 1 && heldMs <= kTapMaxMs && travel <= kTapMaxTravel;
}

// One touch, from the first finger down until the last one is up: which finger may steer, whether it
// drags (it has gone on past what a tap could be: longer or farther), and whether the touch ends as a tap.
class TouchGesture {
 public:
  // A finger went down at (x, y) logical pixels, `ms` on the event clock.
  void Down(std::int64_t finger, double x, double y, std::uint32_t ms) {
    if (fingers_ == 0) {
      primary_ = finger;
      startX_ = x_ = x;
      startY_ = y_ = y;
      downMs_ = ms;
      travel_ = 0;
      dragging_ = false;
      fingersInAll_ = 0;
    }
    ++fingers_;
    ++fingersInAll_;
  }
  // A finger moved to (x, y) at `ms`. True when it is the first finger and it drags.
  bool Move(std::int64_t finger, double x, double y, std::uint32_t ms) {
    if (primary_ != finger) return false;
    x_ = x;
    y_ = y;
    travel_ = std::max(travel_, std::hypot(x - startX_, y - startY_));
    if (!IsTap(ms - downMs_, travel_, 1)) dragging_ = true;
    return dragging_;
  }
  // A finger went up (or the system took the touch away) at (x, y). True when that ends a tap.
  bool Up(std::int64_t finger, double x, double y, std::uint32_t ms) {
    if (fingers_ == 0) return false;  // its down came before the game was looking
    if (primary_ == finger) {
      x_ = x;
      y_ = y;
      travel_ = std::max(travel_, std::hypot(x - startX_, y - startY_));
      primary_.reset();
    }
    if (--fingers_ > 0) return false;
    return IsTap(ms - downMs_, travel_, fingersInAll_);
  }
  // It is on the screen and drags.
  bool Dragging() const { return primary_.has_value() && dragging_; }
  // Where the first finger is, or was when it went up.
  double X() const { return x_; }
  double Y() const { return y_; }

 private:
  int fingers_ = 0;       // fingers on the screen now
  int fingersInAll_ = 0;  // fingers that have been down during this touch
  std::optional<std::int64_t> primary_;
  double startX_ = 0, startY_ = 0, x_ = 0, y_ = 0, travel_ = 0;
  bool dragging_ = false;
  std::uint32_t downMs_ = 0;
};

}  // namespace tessarine::platform
