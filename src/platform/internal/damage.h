// A frame's drawing onto the screen as a list of commands, and the parts of the screen where two such
// lists can differ. Free of SDL, so that tests can check it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/image.h"

namespace tessarine::platform {

namespace detail {
struct Surface;
}

// One drawing operation onto the screen, kept to be compared with the next frame's and replayed.
struct DrawCommand {
  bool fill = false;  // a fill with `color`; otherwise a draw of the source
  Rect target;        // the part of the screen drawn into; nothing outside it changes
  Color color;
  std::shared_ptr<detail::Surface> source;  // the source's pixel store (held until the next frame)
  std::uint64_t sourceId = 0;               // which store
  std::uint64_t sourceStamp = 0;            // its contents when the command was recorded
  Rect sourceRect;                          // the part of the store drawn
  DrawOptions op;                           // transform (in target coordinates), filter, blend
  Rect bounds;                              // every screen pixel the command may change
  bool clipSafe = true;                     // drawing it clipped to any box changes exactly those pixels
};

// Two commands that draw the same way from the same store; its contents may have changed in between.
bool SameShape(const DrawCommand& a, const DrawCommand& b);

// Fills in `bounds` and `clipSafe` of a command from the other fields.
void ComputeBounds(DrawCommand& command);

// The screen box that the command changes where the source rectangle `written` (store coordinates)
// changes; empty when the command does not draw that part.
Rect MapWrittenRect(const DrawCommand& command, const Rect& written);

// Says which parts of a store were written after `stamp`: fills `rects` and returns true, or returns
// false when that is no longer known.
using WrittenSince = std::function<bool(const DrawCommand& command, std::vector<Rect>& rects)>;

// The boxes of the screen whose pixels can differ between drawing `previous` and drawing `next` (each
// onto a cleared screen). `written` tells where a source changed when the same command draws it in both.
std::vector<Rect> DamagedBoxes(const std::vector<DrawCommand>& previous, const std::vector<DrawCommand>& next,
                               const WrittenSince& written);

// Grows the boxes until every command that is not clip-safe and touches a box lies wholly inside it.
void CoverUnsafeCommands(std::vector<Rect>& boxes, const std::vector<DrawCommand>& commands);

// Merges overlapping boxes (and all of them into one when there are more than `maxBoxes`); drops
// empty ones.
void MergeBoxes(std::vector<Rect>& boxes, std::size_t maxBoxes);

// Rectangle helpers.
bool IsEmptyRect(const Rect& r);
Rect Intersect(const Rect& a, const Rect& b);
Rect Union(const Rect& a, const Rect& b);
bool Intersects(const Rect& a, const Rect& b);
bool Contains(const Rect& outer, const Rect& inner);

}  // namespace tessarine::platform
