#include "platform/image.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/sdl/sdl_util.h"

namespace tessarine::platform {

namespace {

// The live graphics' renderer handle, or nullptr.
RendererHandle* currentHandle() {
  Graphics* g = CurrentGraphics();
  return g != nullptr ? GraphicsAccess::Of(*g).handle.get() : nullptr;
}

// The most writes a store remembers; older ones count as a change of the whole store.
constexpr std::size_t kWriteLogLength = 32;

}  // namespace

ScreenRecorder* ActiveRecorder() {
  RendererHandle* handle = currentHandle();
  return handle != nullptr ? handle->recorder : nullptr;
}

std::size_t LiveImageBytes() {
  RendererHandle* handle = currentHandle();
  return handle != nullptr ? handle->liveBytes : 0;
}

std::uint64_t ImageWrites() {
  RendererHandle* handle = currentHandle();
  return handle != nullptr ? handle->writes : 0;
}

void SetActiveRecorder(ScreenRecorder* recorder) {
  if (RendererHandle* handle = currentHandle()) handle->recorder = recorder;
}

namespace detail {

Surface::Surface(std::weak_ptr<RendererHandle> owner, SDL_Texture* texture, int width, int height)
    : owner(std::move(owner)), texture(texture), width(width), height(height) {
  if (auto handle = this->owner.lock()) {
    id = ++handle->lastStamp;
    ++handle->writes;
    handle->liveBytes += static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
  stamp = id;
  loggedAfter = id;
}

Surface::~Surface() {
  auto handle = owner.lock();
  if (!handle) return;
  handle->liveBytes -= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (handle->renderer != nullptr) SDL_DestroyTexture(texture);
}

void Surface::NoteWrite(const Rect& r) {
  if (auto handle = owner.lock()) {
    stamp = ++handle->lastStamp;
    ++handle->writes;
  }
  recentWrites.emplace_back(stamp, r);
  if (recentWrites.size() > kWriteLogLength) {
    loggedAfter = recentWrites.front().first;
    recentWrites.erase(recentWrites.begin());
  }
}

bool Surface::WrittenSince(std::uint64_t since, std::vector<Rect>& rects) const {
  if (since < loggedAfter) return false;
  for (const auto& [when, r] : recentWrites) {
    if (when > since) rects.push_back(r);
  }
  return true;
}

}  // namespace detail

void GeoM::Translate(double dx, double dy) {
  tx += dx;
  ty += dy;
}

void GeoM::Scale(double sx, double sy) {
  a *= sx;
  b *= sx;
  tx *= sx;
  c *= sy;
  d *= sy;
  ty *= sy;
}

void GeoM::Rotate(double radians) {
  const double cs = std::cos(radians);
  const double sn = std::sin(radians);
  const GeoM m = *this;
  a = cs * m.a - sn * m.c;
  b = cs * m.b - sn * m.d;
  tx = cs * m.tx - sn * m.ty;
  c = sn * m.a + cs * m.c;
  d = sn * m.b + cs * m.d;
  ty = sn * m.tx + cs * m.ty;
}

void GeoM::Apply(double x, double y, double& outX, double& outY) const {
  outX = a * x + b * y + tx;
  outY = c * x + d * y + ty;
}

SDL_Texture* ImageAccess::Texture(const Image& image) { return image.surface_ ? image.surface_->texture : nullptr; }

Rect ImageAccess::Bounds(const Image& image) { return image.rect_; }

detail::Surface* ImageAccess::Store(const Image& image) { return image.surface_.get(); }

Image ImageAccess::Make(std::shared_ptr<detail::Surface> surface, Rect rect) { return Image(std::move(surface), rect); }

namespace {

// Cross-platform SDL rectangle of one of our rectangles.
SDL_Rect toSdl(const Rect& r) { return SDL_Rect{r.left, r.top, r.Width(), r.Height()}; }

// Makes `texture` the render target with no viewport offset and drawing clipped to `clip`.
void targetTexture(SDL_Renderer* r, SDL_Texture* texture, const Rect& clip) {
  SDL_SetRenderTarget(r, texture);
  SDL_RenderSetViewport(r, nullptr);
  const SDL_Rect c = toSdl(clip);
  SDL_RenderSetClipRect(r, &c);
}

// A new render-target texture of w x h (in the renderer's texture format) as a shared surface; cleared to transparent
// unless the caller is about to overwrite every pixel anyway.
std::shared_ptr<detail::Surface> newSurface(int width, int height, bool clear) {
  Graphics* g = CurrentGraphics();
  if (g == nullptr || width <= 0 || height <= 0) return nullptr;
  SDL_Renderer* r = GraphicsAccess::Of(*g).renderer.get();
  SDL_Texture* texture =
      SDL_CreateTexture(r, GraphicsAccess::Of(*g).handle->textureFormat, SDL_TEXTUREACCESS_TARGET, width, height);
  if (texture == nullptr) return nullptr;
  auto surface = std::make_shared<detail::Surface>(GraphicsAccess::Of(*g).handle, texture, width, height);
  if (!clear) return surface;
  targetTexture(r, texture, Rect{0, 0, width, height});
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
  SDL_RenderClear(r);
  return surface;
}

// Straight RGBA bytes to native ARGB8888 words; returns whether every pixel is opaque.
bool rgbaToArgb(const std::uint8_t* src, std::size_t pixels, Uint32* dst) {
  std::uint8_t alphaAnd = 255;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = src + i * 4;
    alphaAnd &= p[3];
    dst[i] = (Uint32{p[3]} << 24) | (Uint32{p[0]} << 16) | (Uint32{p[1]} << 8) | Uint32{p[2]};
  }
  return alphaAnd == 255;
}

// Pixels converted per texture update: a small reused buffer instead of a second full-size copy of
// the picture, whose fresh pages would cost more than the conversion.
constexpr std::size_t kUploadChunkPixels = 64 * 1024;

bool coversSurface(const Rect& r, const detail::Surface& s) {
  return r.left == 0 && r.top == 0 && r.right == s.width && r.bottom == s.height;
}

// A store that the frame being recorded draws from keeps its pixels until the frame is drawn: writing
// to it first draws the frame.
void beforeWrite(const detail::Surface& s) {
  if (!s.recordedSource) return;
  if (ScreenRecorder* recorder = ActiveRecorder()) recorder->StopRecording();
}

// Angles this close to a whole degree count as that degree (keeps 90-degree turns exact).
constexpr double kAngleSnapDegrees = 1e-6;
// Matrix terms this close to zero count as zero.
constexpr double kMatrixEpsilon = 1e-9;

}  // namespace

Image Image::Blank(int width, int height) {
  auto surface = newSurface(width, height, /*clear=*/true);
  if (!surface) return Image();
  return Image(std::move(surface), Rect{0, 0, width, height});
}

Image Image::FromPicture(const Picture& picture) {
  auto surface = newSurface(picture.width, picture.height, /*clear=*/false);
  if (!surface) return Image();
  Image image(std::move(surface), Rect{0, 0, picture.width, picture.height});
  image.WritePixels(picture.rgba);
  return image;
}

Image Image::SubImage(Rect r) const {
  if (!surface_) return Image();
  Rect clipped{std::clamp(r.left, 0, Width()), std::clamp(r.top, 0, Height()), std::clamp(r.right, 0, Width()),
               std::clamp(r.bottom, 0, Height())};
  clipped.right = std::max(clipped.right, clipped.left);
  clipped.bottom = std::max(clipped.bottom, clipped.top);
  return Image(surface_, Rect{rect_.left + clipped.left, rect_.top + clipped.top, rect_.left + clipped.right,
                              rect_.top + clipped.bottom});
}

void Image::Fill(Color color) {
  if (!surface_ || CurrentRenderer() == nullptr || Width() <= 0 || Height() <= 0) return;
  if (surface_->recording) {
    ActiveRecorder()->RecordFill(rect_, color);
    return;
  }
  beforeWrite(*surface_);
  detail::FillRect(*surface_, rect_, rect_, color);
  surface_->NoteWrite(rect_);
}

void Image::DrawImage(const Image& src, const DrawOptions& op) {
  if (!surface_ || !src.surface_ || CurrentRenderer() == nullptr || src.Width() <= 0 || src.Height() <= 0) return;
  // The screen as a source needs its real pixels.
  if (src.surface_->recording) ActiveRecorder()->StopRecording();
  if (src.surface_ == surface_) {
    // Drawing a texture onto itself is undefined in SDL: go through a copy.
    Image copy = Blank(src.Width(), src.Height());
    DrawOptions exact;
    exact.blend = Blend::Copy;
    copy.DrawImage(src, exact);
    DrawImage(copy, op);
    return;
  }
  if (surface_->recording) {
    ActiveRecorder()->RecordDraw(rect_, src.surface_, src.rect_, op);
    return;
  }
  beforeWrite(*surface_);
  detail::DrawRect(*surface_, rect_, rect_, *src.surface_, src.rect_, op);
  surface_->NoteWrite(rect_);
}

void detail::FillRect(Surface& dst, const Rect& target, const Rect& clip, Color color) {
  SDL_Renderer* r = CurrentRenderer();
  if (r == nullptr) return;
  targetTexture(r, dst.texture, clip);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, color.r, color.g, color.b, color.a);
  const SDL_Rect rect = toSdl(target);
  SDL_RenderFillRect(r, &rect);
  dst.opaque = color.a == 255 && (dst.opaque || coversSurface(target, dst));
}

void detail::DrawRect(Surface& dst, const Rect& target, const Rect& clip, Surface& src, const Rect& srcBounds,
                      const DrawOptions& op) {
  SDL_Renderer* r = CurrentRenderer();
  if (r == nullptr) return;
  SDL_Texture* texture = src.texture;
  const bool srcOpaque = src.opaque;
  // Whatever is drawn, the destination stays opaque only if an opaque source covers it unturned.
  const bool wasOpaque = dst.opaque;
  dst.opaque = false;
  SDL_SetTextureBlendMode(texture, op.blend == Blend::Copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, op.filter == Filter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  targetTexture(r, dst.texture, clip);

  // The transform in the destination texture's coordinates.
  GeoM m = op.geoM;
  m.Translate(target.left, target.top);
  const SDL_Rect srcRect = toSdl(srcBounds);
  const double w = srcBounds.Width();
  const double h = srcBounds.Height();

  const double sx = std::hypot(m.a, m.c);
  const double det = m.a * m.d - m.b * m.c;
  const bool orthogonal = std::abs(m.a * m.b + m.c * m.d) <= kMatrixEpsilon * std::max(1.0, sx * sx);
  if (sx > kMatrixEpsilon && std::abs(det) > kMatrixEpsilon && orthogonal) {
    // m = rotate(angle) * scale(sx, sy): a rotated, possibly flipped rectangle.
    const double sy = det / sx;
    double degrees = std::atan2(m.c, m.a) * 180.0 / std::numbers::pi;
    if (std::abs(degrees - std::round(degrees)) < kAngleSnapDegrees) degrees = std::round(degrees);
    if (degrees == 0.0 && sy > 0) {
      // An unturned opaque source blends exactly like a copy, and a copy is several times cheaper.
      if (srcOpaque) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
      dst.opaque = wasOpaque && srcOpaque;
      const SDL_FRect to{static_cast<float>(m.tx), static_cast<float>(m.ty), static_cast<float>(sx * w),
                         static_cast<float>(sy * h)};
      SDL_RenderCopyF(r, texture, &srcRect, &to);
      return;
    }
    // SDL turns the rectangle about `center` (relative to its corner); a vertical flip mirrors the
    // source inside the rectangle, so the pivot moves to the far edge to keep source (0, 0) at (tx, ty).
    const double flipShift = sy < 0 ? -sy * h : 0.0;
    const SDL_FPoint center{0.0F, static_cast<float>(flipShift)};
    const SDL_FRect to{static_cast<float>(m.tx), static_cast<float>(m.ty - flipShift), static_cast<float>(sx * w),
                       static_cast<float>(std::abs(sy) * h)};
    SDL_RenderCopyExF(r, texture, &srcRect, &to, degrees, &center, sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    return;
  }

  // Any other affine transform (shear): two textured triangles.
  int texW = 0;
  int texH = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &texW, &texH);
  const std::array<std::array<double, 2>, 4> corners{{{0, 0}, {w, 0}, {0, h}, {w, h}}};
  std::array<SDL_Vertex, 4> vertices{};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    double x = 0;
    double y = 0;
    m.Apply(corners[i][0], corners[i][1], x, y);
    vertices[i].position = SDL_FPoint{static_cast<float>(x), static_cast<float>(y)};
    vertices[i].color = SDL_Color{255, 255, 255, 255};
    vertices[i].tex_coord = SDL_FPoint{static_cast<float>((srcRect.x + corners[i][0]) / texW),
                                       static_cast<float>((srcRect.y + corners[i][1]) / texH)};
  }
  constexpr std::array<int, 6> indices{0, 1, 2, 2, 1, 3};
  SDL_RenderGeometry(r, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

void Image::WritePixels(const std::vector<std::uint8_t>& rgba) {
  const std::size_t pixels = static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height());
  if (!surface_ || pixels == 0 || rgba.size() < pixels * 4) return;
  if (surface_->recording) ActiveRecorder()->StopRecording();
  beforeWrite(*surface_);
  // Texture updates bypass the render queue: draws into this texture queued before must land first.
  if (SDL_Renderer* r = CurrentRenderer()) SDL_RenderFlush(r);
  auto handle = surface_->owner.lock();
  if (!handle) return;
  if (handle->textureFormat == SDL_PIXELFORMAT_RGBA32) {
    // The texture keeps the picture's own byte order: no conversion.
    std::uint8_t alphaAnd = 255;
    for (std::size_t i = 0; i < pixels; ++i) alphaAnd &= rgba[i * 4 + 3];
    const SDL_Rect dst{rect_.left, rect_.top, Width(), Height()};
    SDL_UpdateTexture(surface_->texture, &dst, rgba.data(), Width() * 4);
    surface_->opaque = alphaAnd == 255 && (surface_->opaque || coversSurface(rect_, *surface_));
    surface_->NoteWrite(rect_);
    return;
  }
  std::vector<Uint32>& chunk = handle->uploadChunk;
  const int rowsPerChunk = std::max(1, static_cast<int>(kUploadChunkPixels / static_cast<std::size_t>(Width())));
  chunk.resize(static_cast<std::size_t>(rowsPerChunk) * static_cast<std::size_t>(Width()));
  bool allOpaque = true;
  for (int row = 0; row < Height(); row += rowsPerChunk) {
    const int rows = std::min(rowsPerChunk, Height() - row);
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(Width());
    allOpaque &= rgbaToArgb(rgba.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(Width()) * 4, count,
                            chunk.data());
    const SDL_Rect dst{rect_.left, rect_.top + row, Width(), rows};
    SDL_UpdateTexture(surface_->texture, &dst, chunk.data(), Width() * 4);
  }
  surface_->opaque = allOpaque && (surface_->opaque || coversSurface(rect_, *surface_));
  surface_->NoteWrite(rect_);
}

std::vector<std::uint8_t> Image::ReadPixels() const {
  const std::size_t pixels = static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height());
  std::vector<std::uint8_t> rgba(pixels * 4);
  SDL_Renderer* r = CurrentRenderer();
  if (!surface_ || r == nullptr || pixels == 0) return rgba;
  if (surface_->recording) ActiveRecorder()->StopRecording();
  targetTexture(r, surface_->texture, rect_);
  const SDL_Rect src = toSdl(rect_);
  SDL_RenderReadPixels(r, &src, SDL_PIXELFORMAT_RGBA32, rgba.data(), Width() * 4);
  return rgba;
}

}  // namespace tessarine::platform
