#include "engine/render/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "engine/render/raster.h"

namespace eng {

namespace {

std::uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

Vec2 EdgeNormal(Vec2 a, Vec2 b) {
  Vec2 d = b - a;
  float len = d.Length();
  if (len < 1e-6f) return {0, 0};
  return {d.y / len, -d.x / len};
}

// Mitred vertex normal from the normals of the edges before and after it,
// limited so sharp corners do not throw spikes.
Vec2 VertexNormal(Vec2 n0, Vec2 n1) {
  if (n0.x == 0 && n0.y == 0) return n1;
  if (n1.x == 0 && n1.y == 0) return n0;
  Vec2 m = (n0 + n1) * 0.5f;
  float d2 = m.x * m.x + m.y * m.y;
  if (d2 < 0.25f) d2 = 0.25f;
  return m / d2;
}

bool Coincide(Vec2 a, Vec2 b) {
  Vec2 d = b - a;
  return d.x * d.x + d.y * d.y < 1e-8f;
}

float SignedArea(std::span<const Vec2> pts, OutlineLoop loop) {
  float a = 0;
  for (std::uint32_t i = 0; i < loop.count; ++i) {
    Vec2 p = pts[loop.start + i], q = pts[loop.start + (i + 1) % loop.count];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

}  // namespace

void MakeRingSegment(Outline& out, Vec2 centre, float innerRadius, float outerRadius, float startDeg,
                     float endDeg, int segments) {
  out.Clear();
  if (!std::isfinite(innerRadius) || !std::isfinite(outerRadius) || !std::isfinite(startDeg) ||
      !std::isfinite(endDeg))
    return;
  if (innerRadius > outerRadius) std::swap(innerRadius, outerRadius);
  if (innerRadius < 0) innerRadius = 0;
  if (outerRadius <= 0) return;
  if (endDeg < startDeg) std::swap(startDeg, endDeg);
  float span = endDeg - startDeg;
  bool full = span >= 360.0f - 1e-3f;
  if (full) span = 360.0f;
  if (span <= 0) return;
  int n = segments > 0 ? segments : static_cast<int>(std::ceil(span / 6.0f));
  n = std::clamp(n, full ? 3 : 1, 4096);
  auto at = [&](float r, int k) {
    float a = (startDeg + span * static_cast<float>(k) / static_cast<float>(n)) * kDegToRad;
    return Vec2{centre.x + r * std::sin(a), centre.y + r * std::cos(a)};
  };
  auto u16 = [](std::size_t i) { return static_cast<std::uint16_t>(i); };
  if (full) {
    for (int k = 0; k < n; ++k) out.points.push_back(at(outerRadius, k));
    out.loops.push_back({0, static_cast<std::uint32_t>(n)});
    std::size_t N = static_cast<std::size_t>(n);
    if (innerRadius <= 0) {
      for (std::size_t i = 1; i + 1 < N; ++i) out.tris.insert(out.tris.end(), {0, u16(i), u16(i + 1)});
      return;
    }
    // The hole's loop runs the other way so the fill stays on the same side.
    for (int k = n - 1; k >= 0; --k) out.points.push_back(at(innerRadius, k));
    out.loops.push_back({static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n)});
    auto inner = [&](std::size_t k) { return N + (N - 1 - k % N); };
    for (std::size_t k = 0; k < N; ++k) {
      std::size_t k1 = (k + 1) % N;
      out.tris.insert(out.tris.end(), {u16(k), u16(k1), u16(inner(k1))});
      out.tris.insert(out.tris.end(), {u16(k), u16(inner(k1)), u16(inner(k))});
    }
    return;
  }
  std::size_t N = static_cast<std::size_t>(n);
  for (int k = 0; k <= n; ++k) out.points.push_back(at(outerRadius, k));
  if (innerRadius <= 0) {
    out.points.push_back(centre);
    out.loops.push_back({0, static_cast<std::uint32_t>(N + 2)});
    for (std::size_t k = 0; k < N; ++k) out.tris.insert(out.tris.end(), {u16(N + 1), u16(k), u16(k + 1)});
    return;
  }
  for (int k = n; k >= 0; --k) out.points.push_back(at(innerRadius, k));
  out.loops.push_back({0, static_cast<std::uint32_t>(2 * N + 2)});
  auto inner = [&](std::size_t k) { return 2 * N + 1 - k; };
  for (std::size_t k = 0; k < N; ++k) {
    out.tris.insert(out.tris.end(), {u16(k), u16(k + 1), u16(inner(k + 1))});
    out.tris.insert(out.tris.end(), {u16(k), u16(inner(k + 1)), u16(inner(k))});
  }
}

void MakeDisc(Outline& out, Vec2 centre, float radius, int segments) {
  MakeRingSegment(out, centre, 0, radius, 0, 360, segments > 0 ? segments : 48);
}

void MakeConvex(Outline& out, std::span<const Vec2> points) {
  out.Clear();
  if (points.size() < 3 || points.size() > 65535) return;
  out.points.assign(points.begin(), points.end());
  out.loops.push_back({0, static_cast<std::uint32_t>(points.size())});
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    out.tris.insert(out.tris.end(),
                    {0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
}

int CircleSegments(float radiusPixels, float sag) {
  if (!(radiusPixels > 0)) return 8;
  float step = 2.0f * std::acos(std::clamp(1.0f - sag / radiusPixels, -1.0f, 1.0f));
  int n = step > 1e-4f ? static_cast<int>(std::ceil(2.0f * std::numbers::pi_v<float> / step)) : 256;
  return std::clamp(n, 8, 256);
}

float StraddlingRadius(float radius, float stepDeg) {
  float c = std::cos(0.5f * stepDeg * kDegToRad);
  return c > 0 ? radius * 2.0f / (1.0f + c) : radius;
}

SDL_Color ToSdlColor(Color c) { return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

GeometryBatch::GeometryBatch(SDL_Renderer* renderer) : renderer_(renderer) {
#ifndef __EMSCRIPTEN__  // the browser sends WebGL work on by itself
  SDL_RendererInfo info{};
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
      (std::strcmp(info.name, "opengl") == 0 || std::strcmp(info.name, "opengles2") == 0))
    glFlush_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
#endif
}

namespace {

// Vertices handed to the driver at a time in a busy frame. Mesa's software
// GL bins all it is given before its threads rasterise any of it; given a
// frame in parts, the threads fill one part while the next is binned
// (measured at 720x1280: the busiest frame, sent in three parts, is done
// about a tenth sooner).
constexpr std::size_t kStartVertices = 4096;

}  // namespace

void GeometryBatch::StartDriverIfBusy() {
  if (!glFlush_ || signing_ || queue_.size() < kStartVertices) return;
  Flush();
  SDL_RenderFlush(renderer_);
  glFlush_();
}

GeometryBatch::GeometryBatch(SDL_Renderer* renderer, SDL_Surface* target) : renderer_(renderer), target_(target) {}

void GeometryBatch::Rasterize() {
  // What SDL still holds (clears, texture copies) lands first: painter's order.
  SDL_RenderFlush(renderer_);
  PixelRect clip{0, 0, target_->w, target_->h};
  if (SDL_RenderIsClipEnabled(renderer_)) {
    SDL_Rect r;
    SDL_RenderGetClipRect(renderer_, &r);
    clip = {r.x, r.y, r.x + r.w, r.y + r.h};
  }
  PixelBuffer px{static_cast<std::uint32_t*>(target_->pixels), target_->w, target_->h, target_->pitch / 4};
  RasterizeTriangles(px, queue_, clip);
}

void GeometryBatch::BeginSignature() {
  Flush();
  signing_ = true;
  signature_ = 14695981039346656037ull;  // FNV-1a
}

std::uint64_t GeometryBatch::EndSignature() {
  Flush();
  signing_ = false;
  return signature_;
}

void GeometryBatch::Sign(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) signature_ = (signature_ ^ p[i]) * 1099511628211ull;
}

void GeometryBatch::BeginFrame(SDL_Color c, int width, int height) {
  clear_ = SDL_Color{c.r, c.g, c.b, 255};
  targetW_ = static_cast<float>(width);
  targetH_ = static_cast<float>(height);
  clearPending_ = true;
}

void GeometryBatch::SendClear() {
  if (!clearPending_) return;
  clearPending_ = false;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, 255);
  SDL_RenderClear(renderer_);
}

bool GeometryBatch::CoversTarget(std::span<const Vec2> inset, OutlineLoop loop,
                                 std::span<const std::uint16_t> tris, float sign) const {
  if (loop.count < 3 || loop.start + loop.count > inset.size()) return false;
  // Every corner inside every edge's half-plane puts the target inside the
  // loop (in its kernel, for a loop that is not convex)...
  const Vec2 corners[4] = {{0, 0}, {targetW_, 0}, {targetW_, targetH_}, {0, targetH_}};
  for (std::uint32_t i = 0; i < loop.count; ++i) {
    Vec2 a = inset[loop.start + i], b = inset[loop.start + (i + 1) % loop.count];
    Vec2 n = EdgeNormal(a, b) * sign;  // outward
    if (n.x == 0 && n.y == 0) continue;
    for (Vec2 p : corners)
      if ((p.x - a.x) * n.x + (p.y - a.y) * n.y > -0.01f) return false;
  }
  // ...and triangles of the loop's own area fill all of it.
  double area = 0;
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    if (tris[i] >= inset.size() || tris[i + 1] >= inset.size() || tris[i + 2] >= inset.size()) return false;
    Vec2 a = inset[tris[i]], b = inset[tris[i + 1]], c = inset[tris[i + 2]];
    area += std::fabs(static_cast<double>((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y))) * 0.5;
  }
  const double loopArea = std::fabs(static_cast<double>(SignedArea(inset, loop)));
  return std::fabs(area - loopArea) <= 1e-4 * loopArea;
}

void GeometryBatch::Flush() {
  if (!signing_) SendClear();
  if (queue_.empty()) return;
  if (signing_) {
    Sign(queue_.data(), queue_.size() * sizeof(SDL_Vertex));
    queue_.clear();
    return;
  }
  if (target_) {
    Rasterize();
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, queue_.data(), static_cast<int>(queue_.size()), nullptr, 0);
  }
  vertices_ += queue_.size();
  queue_.clear();
  ++drawCalls_;
}

void GeometryBatch::FillShape(std::span<const Vec2> points, std::span<const OutlineLoop> loops,
                              std::span<const std::uint16_t> tris, SDL_Color c) {
  if (c.a == 0 || points.empty()) return;
  StartDriverIfBusy();
  // The first loop decides which side of an edge is outside, whatever the
  // winding became after mirroring or projection.
  float sign = 1.0f;
  for (const auto& l : loops)
    if (l.count >= 3) {
      sign = SignedArea(points, l) >= 0 ? 1.0f : -1.0f;
      break;
    }

  inner_.assign(points.begin(), points.end());
  outer_.assign(points.begin(), points.end());
  for (const auto& l : loops) {
    if (l.count < 3 || l.start + l.count > points.size()) continue;
    for (std::uint32_t i = 0; i < l.count; ++i) {
      std::uint32_t cur = l.start + i;
      // Neighbours are the nearest points that are not on top of this one:
      // two copies of a point (where a rounded corner meets a straight side of
      // length 0) must move together, or their insets cross and the fill
      // folds over itself.
      std::uint32_t back = 1, ahead = 1;
      while (back < l.count && Coincide(points[l.start + (i + l.count - back) % l.count], points[cur])) ++back;
      while (ahead < l.count && Coincide(points[l.start + (i + ahead) % l.count], points[cur])) ++ahead;
      std::uint32_t prev = l.start + (i + l.count - back % l.count) % l.count,
                    next = l.start + (i + ahead) % l.count;
      Vec2 n = VertexNormal(EdgeNormal(points[prev], points[cur]) * sign,
                            EdgeNormal(points[cur], points[next]) * sign);
      inner_[cur] = points[cur] - n * 0.5f;
      outer_[cur] = points[cur] + n * 0.5f;
    }
  }

  if (clearPending_ && !signing_ && queue_.empty() && c.a == 255 && loops.size() == 1 &&
      CoversTarget(inner_, loops[0], tris, sign)) {
    clear_ = c;  // nothing drawn yet: the fill is the background, its fringe off the target
    return;
  }
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    if (tris[i] >= points.size() || tris[i + 1] >= points.size() || tris[i + 2] >= points.size()) continue;
    // Copies of a point (a rounded corner meeting a side of length 0) move
    // together, so a triangle on two of them covers nothing.
    if (Coincide(points[tris[i]], points[tris[i + 1]]) || Coincide(points[tris[i + 1]], points[tris[i + 2]]) ||
        Coincide(points[tris[i + 2]], points[tris[i]]))
      continue;
    Queue(inner_[tris[i]], c);
    Queue(inner_[tris[i + 1]], c);
    Queue(inner_[tris[i + 2]], c);
  }
  SDL_Color clear{c.r, c.g, c.b, 0};
  for (const auto& l : loops) {
    if (l.count < 3 || l.start + l.count > points.size()) continue;
    for (std::uint32_t i = 0; i < l.count; ++i) {
      std::uint32_t a = l.start + i, b = l.start + (i + 1) % l.count;
      if (Coincide(points[a], points[b])) continue;  // its strip has no area either
      Queue(inner_[a], c);
      Queue(inner_[b], c);
      Queue(outer_[b], clear);
      Queue(inner_[a], c);
      Queue(outer_[b], clear);
      Queue(outer_[a], clear);
    }
  }
}

void GeometryBatch::FillConvex(std::span<const Vec2> points, SDL_Color c) {
  if (points.size() < 3 || points.size() > 65535) return;
  fan_.clear();
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    fan_.push_back(0);
    fan_.push_back(static_cast<std::uint16_t>(i));
    fan_.push_back(static_cast<std::uint16_t>(i + 1));
  }
  OutlineLoop loop{0, static_cast<std::uint32_t>(points.size())};
  FillShape(points, std::span(&loop, 1), fan_, c);
}

void GeometryBatch::FillTriangles(std::span<const SDL_Vertex> v) {
  std::size_t n = v.size() - v.size() % 3;
  if (n == 0) return;
  StartDriverIfBusy();
  queue_.insert(queue_.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));

  // Boundary edges (used by one triangle) get a fringe outward; vertices are
  // matched by position so neighbouring fringes meet at shared corners.
  using Key = std::pair<float, float>;
  auto key = [](SDL_FPoint p) { return Key{p.x, p.y}; };
  std::map<std::pair<Key, Key>, int> edgeUse;
  auto edgeKey = [&](std::size_t a, std::size_t b) {
    Key ka = key(v[a].position), kb = key(v[b].position);
    return ka < kb ? std::pair{ka, kb} : std::pair{kb, ka};
  };
  for (std::size_t t = 0; t < n; t += 3)
    for (int e = 0; e < 3; ++e) ++edgeUse[edgeKey(t + static_cast<std::size_t>(e), t + static_cast<std::size_t>((e + 1) % 3))];

  std::map<Key, Vec2> normalSum;
  struct Edge {
    std::size_t a, b;
  };
  std::vector<Edge> boundary;
  for (std::size_t t = 0; t < n; t += 3)
    for (int e = 0; e < 3; ++e) {
      std::size_t a = t + static_cast<std::size_t>(e), b = t + static_cast<std::size_t>((e + 1) % 3),
                  o = t + static_cast<std::size_t>((e + 2) % 3);
      if (edgeUse[edgeKey(a, b)] != 1) continue;
      Vec2 pa{v[a].position.x, v[a].position.y}, pb{v[b].position.x, v[b].position.y},
          po{v[o].position.x, v[o].position.y};
      Vec2 nrm = EdgeNormal(pa, pb);
      Vec2 toOther = po - pa;
      if (nrm.x * toOther.x + nrm.y * toOther.y > 0) nrm = nrm * -1.0f;
      normalSum[key(v[a].position)] = normalSum[key(v[a].position)] + nrm;
      normalSum[key(v[b].position)] = normalSum[key(v[b].position)] + nrm;
      boundary.push_back({a, b});
    }
  if (boundary.empty()) return;
  auto offset = [&](std::size_t i) {
    Vec2 s = normalSum[key(v[i].position)];
    float len = s.Length();
    Vec2 nrm = len > 1e-6f ? s / len : Vec2{};
    return Vec2{v[i].position.x, v[i].position.y} + nrm;
  };
  for (const auto& e : boundary) {
    Vec2 pa{v[e.a].position.x, v[e.a].position.y}, pb{v[e.b].position.x, v[e.b].position.y};
    Vec2 qa = offset(e.a), qb = offset(e.b);
    SDL_Color ca = v[e.a].color, cb = v[e.b].color;
    SDL_Color za{ca.r, ca.g, ca.b, 0}, zb{cb.r, cb.g, cb.b, 0};
    Queue(pa, ca);
    Queue(pb, cb);
    Queue(qb, zb);
    Queue(pa, ca);
    Queue(qb, zb);
    Queue(qa, za);
  }
}

}  // namespace eng
