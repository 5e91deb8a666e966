#include "platform/internal/damage.h"

#include <algorithm>
#include <cmath>

namespace tessarine::platform {

namespace {

bool sameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool sameGeoM(const GeoM& a, const GeoM& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// The command's transform in screen coordinates.
GeoM screenTransform(const DrawCommand& c) {
  GeoM m = c.op.geoM;
  m.Translate(c.target.left, c.target.top);
  return m;
}

bool isWholeTranslation(const GeoM& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == std::floor(m.tx) && m.ty == std::floor(m.ty);
}

// How far past the exact image of a source box the drawing may reach: SDL rounds positions, turned
// pictures are rasterised a pixel wider, and the linear filter blends each source pixel into the
// output pixels around it.
int reach(const DrawCommand& c, const GeoM& m) {
  if (isWholeTranslation(m)) return 0;
  if (c.op.filter == Filter::Nearest) return 2;
  const double scale = std::max(std::hypot(m.a, m.c), std::hypot(m.b, m.d));
  return 2 + static_cast<int>(std::ceil(scale));
}

// The screen box covering the source box (x0, y0)-(x1, y1) (source-image coordinates) under `m`.
Rect mapBox(const GeoM& m, double x0, double y0, double x1, double y1, int grow) {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
  bool first = true;
  for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
    double px = 0;
    double py = 0;
    m.Apply(x, y, px, py);
    if (first || px < minX) minX = px;
    if (first || px > maxX) maxX = px;
    if (first || py < minY) minY = py;
    if (first || py > maxY) maxY = py;
    first = false;
  }
  // Far outside positions are clamped first: the screen is small, the doubles may not be.
  auto clampInt = [](double v) {
    constexpr double kLimit = 1 << 24;
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
  };
  return Rect{clampInt(std::floor(minX)) - grow, clampInt(std::floor(minY)) - grow, clampInt(std::ceil(maxX)) + grow,
              clampInt(std::ceil(maxY)) + grow};
}

void addBox(std::vector<Rect>& boxes, const Rect& r) {
  if (!IsEmptyRect(r)) boxes.push_back(r);
}

// The damage of one pair of commands at the same place in both lists.
void addPair(std::vector<Rect>& boxes, const DrawCommand& before, const DrawCommand& now, const WrittenSince& written) {
  if (!SameShape(before, now)) {
    addBox(boxes, before.bounds);
    addBox(boxes, now.bounds);
    return;
  }
  if (now.fill || before.sourceStamp == now.sourceStamp) return;
  std::vector<Rect> rects;
  if (!written || !written(before, rects)) {
    addBox(boxes, now.bounds);
    return;
  }
  for (const Rect& r : rects) addBox(boxes, MapWrittenRect(now, r));
}

}  // namespace

bool IsEmptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (IsEmptyRect(r)) return Rect{};
  return r;
}

Rect Union(const Rect& a, const Rect& b) {
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool Intersects(const Rect& a, const Rect& b) { return !IsEmptyRect(Intersect(a, b)); }

bool Contains(const Rect& outer, const Rect& inner) {
  return IsEmptyRect(inner) || (outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
                                outer.bottom >= inner.bottom);
}

bool SameShape(const DrawCommand& a, const DrawCommand& b) {
  if (a.fill != b.fill || !sameRect(a.target, b.target)) return false;
  if (a.fill) {
    return a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a;
  }
  return a.sourceId == b.sourceId && sameRect(a.sourceRect, b.sourceRect) && sameGeoM(a.op.geoM, b.op.geoM) &&
         a.op.filter == b.op.filter && a.op.blend == b.op.blend;
}

void ComputeBounds(DrawCommand& command) {
  if (command.fill) {
    command.bounds = IsEmptyRect(command.target) ? Rect{} : command.target;
    command.clipSafe = true;
    return;
  }
  const GeoM m = screenTransform(command);
  command.bounds = Intersect(
      mapBox(m, 0, 0, command.sourceRect.Width(), command.sourceRect.Height(), reach(command, m)), command.target);
  // An unscaled, unturned copy is a plain blit, and a clipped blit changes exactly the pixels of the
  // clip. Scaled, turned and sheared drawing may round differently when clipped.
  command.clipSafe = m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1;
}

Rect MapWrittenRect(const DrawCommand& command, const Rect& written) {
  const Rect part = Intersect(written, command.sourceRect);
  if (IsEmptyRect(part)) return Rect{};
  const GeoM m = screenTransform(command);
  const double x0 = part.left - command.sourceRect.left;
  const double y0 = part.top - command.sourceRect.top;
  return Intersect(mapBox(m, x0, y0, x0 + part.Width(), y0 + part.Height(), reach(command, m)), command.bounds);
}

std::vector<Rect> DamagedBoxes(const std::vector<DrawCommand>& previous, const std::vector<DrawCommand>& next,
                               const WrittenSince& written) {
  std::vector<Rect> boxes;
  // Commands match from the front and from the back; what lies between is damage where it was and
  // where it is now, pair by pair when both lists have the same number there.
  std::size_t front = 0;
  const std::size_t shorter = std::min(previous.size(), next.size());
  while (front < shorter && SameShape(previous[front], next[front])) {
    addPair(boxes, previous[front], next[front], written);
    ++front;
  }
  std::size_t back = 0;
  while (back < shorter - front && SameShape(previous[previous.size() - 1 - back], next[next.size() - 1 - back])) {
    addPair(boxes, previous[previous.size() - 1 - back], next[next.size() - 1 - back], written);
    ++back;
  }
  const std::size_t previousMiddle = previous.size() - front - back;
  const std::size_t nextMiddle = next.size() - front - back;
  if (previousMiddle == nextMiddle) {
    for (std::size_t i = 0; i < nextMiddle; ++i) addPair(boxes, previous[front + i], next[front + i], written);
  } else {
    for (std::size_t i = 0; i < previousMiddle; ++i) addBox(boxes, previous[front + i].bounds);
    for (std::size_t i = 0; i < nextMiddle; ++i) addBox(boxes, next[front + i].bounds);
  }
  return boxes;
}

void CoverUnsafeCommands(std::vector<Rect>& boxes, const std::vector<DrawCommand>& commands) {
  for (bool grown = true; grown;) {
    grown = false;
    for (Rect& box : boxes) {
      for (const DrawCommand& c : commands) {
        if (c.clipSafe || !Intersects(box, c.bounds) || Contains(box, c.bounds)) continue;
        box = Union(box, c.bounds);
        grown = true;
      }
    }
    // Grown boxes may now overlap; merged, a later pass sees the larger box.
    if (grown) MergeBoxes(boxes, boxes.size());
  }
}

void MergeBoxes(std::vector<Rect>& boxes, std::size_t maxBoxes) {
  std::erase_if(boxes, [](const Rect& r) { return IsEmptyRect(r); });
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        if (!Intersects(boxes[i], boxes[j])) continue;
        boxes[i] = Union(boxes[i], boxes[j]);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
  if (boxes.size() > maxBoxes) {
    Rect all;
    for (const Rect& r : boxes) all = Union(all, r);
    boxes.assign(1, all);
  }
}

}  // namespace tessarine::platform
