// Where the logical screen lies in the window: scaled uniformly, centred, black margins around it.
#pragma once

#include <algorithm>

namespace tessarine::platform {

// Where the logical screen lies in an output of outputW x outputH physical pixels: scaled uniformly by
// min(W / logicalW, H / logicalH) and centred.
struct ScreenPlacement {
  double x = 0;
  double y = 0;
  double scale = 0;
};
inline ScreenPlacement PlaceScreen(int outputW, int outputH, int logicalW, int logicalH) {
  const double s = std::min(static_cast<double>(outputW) / logicalW, static_cast<double>(outputH) / logicalH);
  return ScreenPlacement{(outputW - logicalW * s) / 2, (outputH - logicalH * s) / 2, s};
}

// A window position (device-independent units of a windowW x windowH window whose drawable is
// outputW x outputH pixels) on the logical screen, fractional; outside 0..logical size over a margin.
inline void WindowToLogicalPoint(int windowX, int windowY, int windowW, int windowH, int outputW, int outputH,
                                 int logicalW, int logicalH, double& logicalX, double& logicalY) {
  const double contentScaleX = windowW > 0 ? static_cast<double>(outputW) / windowW : 1.0;
  const double contentScaleY = windowH > 0 ? static_cast<double>(outputH) / windowH : 1.0;
  const ScreenPlacement place = PlaceScreen(outputW, outputH, logicalW, logicalH);
  if (place.scale <= 0) {
    logicalX = 0;
    logicalY = 0;
    return;
  }
  logicalX = (windowX * contentScaleX - place.x) / place.scale;
  logicalY = (windowY * contentScaleY - place.y) / place.scale;
}

}  // namespace tessarine::platform
