#include "engine/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

namespace {

constexpr int kSubBits = 8;  // 1/256 pixel
constexpr std::int64_t kSub = 1 << kSubBits;
constexpr std::int64_t kHalf = kSub / 2;
constexpr float kLimit = static_cast<float>(1 << 21);  // keeps edge products inside 64 bits
constexpr double kSlopeLimit = 1 << 29;                 // colour levels in 1/65536, inside 32 bits

bool Snap(float v, std::int64_t& out) {
  if (!(std::fabs(v) <= kLimit)) return false;  // also NaN
  out = static_cast<std::int64_t>(std::lrint(v * static_cast<float>(kSub)));
  return true;
}

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
  std::int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// floor(n / d) for d > 0 with n - q * d in [0, d) as the remainder: estimated
// in floating point (a 64-bit integer division costs far more) and settled
// exactly. |n| < 2^62 and d < 2^31 here.
std::int64_t FloorDivRem(std::int64_t n, std::int64_t d, std::int64_t& rem) {
  auto q = static_cast<std::int64_t>(std::floor(static_cast<double>(n) / static_cast<double>(d)));
  rem = n - q * d;
  while (rem < 0) {
    --q;
    rem += d;
  }
  while (rem >= d) {
    ++q;
    rem -= d;
  }
  return q;
}

// Source-over of colour `rgb` at alpha `a` (1..254) on an opaque pixel, two
// channels per multiply, each rounded to nearest.
inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t rgb, std::uint32_t a) {
  const std::uint32_t ia = 255 - a;
  std::uint32_t rb = (rgb & 0xFF00FFu) * a + (dst & 0xFF00FFu) * ia + 0x800080u;
  std::uint32_t g = (rgb & 0x00FF00u) * a + (dst & 0x00FF00u) * ia + 0x008000u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  g = ((g + ((g >> 8) & 0x00FF00u)) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

inline int Level(std::int32_t v) { return std::clamp(v >> 16, 0, 255); }

inline std::uint32_t Pack(int r, int g, int b) {
  return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}

struct Edge {
  std::int64_t step;  // change per pixel to the right
  std::int64_t row;   // value at the first row's x = 0, bias included
  std::int64_t down;  // change per row
};

// E(p) = (b - a) x (p - a) over pixel centres, positive inside a triangle
// whose area (v1 - v0) x (v2 - v0) is positive. Edges that are not top or
// left need E > 0, i.e. E - 1 >= 0, so a centre on a shared edge is filled once.
Edge MakeEdge(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, int firstRow) {
  const std::int64_t dx = bx - ax, dy = by - ay;
  const bool topLeft = dy < 0 || (dy == 0 && dx > 0);  // y grows downwards
  const std::int64_t py = static_cast<std::int64_t>(firstRow) * kSub + kHalf;
  Edge e;
  e.step = -dy * kSub;
  e.down = dx * kSub;
  e.row = dx * (py - ay) - dy * (kHalf - ax) - (topLeft ? 0 : 1);
  return e;
}

// An edge's limit on the pixels x of each row, E = step * x + c >= 0 with c
// growing by `down` a row, followed exactly from row to row with a quotient
// and a remainder (as in Bresenham's walk): no division per row, no branch.
//   step > 0: x >= at, at = ceil(-c / step), rem = at * step + c in [0, step)
//   step < 0: x <= at, at = floor(c / -step), rem = c - at * -step - (-step) in [-(-step), 0)
struct Limit {
  std::int64_t at = 0, rem = 0, q = 0, r = 0, div = 1;

  static Limit From(const Edge& e) {
    Limit l;
    l.div = e.step;
    l.at = -FloorDivRem(e.row, l.div, l.rem);
    l.q = FloorDivRem(-e.down, l.div, l.r);
    return l;
  }
  static Limit UpTo(const Edge& e) {
    Limit l;
    l.div = -e.step;
    l.at = FloorDivRem(e.row, l.div, l.rem);
    l.rem -= l.div;
    l.q = FloorDivRem(e.down, l.div, l.r);
    return l;
  }
  static Limit Fixed(std::int64_t x, bool upper) {
    Limit l;
    l.at = x;
    l.rem = upper ? -1 : 0;
    return l;
  }
  void NextFrom() {
    at += q;
    rem -= r;
    const std::int64_t borrow = rem >> 63;  // all ones when negative
    rem += div & borrow;
    at -= borrow;
  }
  void NextUpTo() {
    at += q;
    rem += r;
    const std::int64_t carry = ~(rem >> 63);  // all ones when no longer negative
    rem -= div & carry;
    at -= carry;
  }
};

void FillOne(const PixelBuffer& dst, const SDL_Vertex* tri, const PixelRect& clip) {
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i)
    if (!Snap(tri[i].position.x, X[i]) || !Snap(tri[i].position.y, Y[i])) return;
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  int i0 = 0, i1 = 1, i2 = 2;
  if (area < 0) {
    std::swap(i1, i2);
    area = -area;
  }
  const SDL_Color c0 = tri[i0].color, c1 = tri[i1].color, c2 = tri[i2].color;
  const bool flat = c0.r == c1.r && c0.r == c2.r && c0.g == c1.g && c0.g == c2.g && c0.b == c1.b &&
                    c0.b == c2.b && c0.a == c1.a && c0.a == c2.a;
  if (c0.a == 0 && c1.a == 0 && c2.a == 0) return;

  // Pixels whose centre can lie inside, within the clip.
  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  const std::int64_t x0 = std::max<std::int64_t>(clip.x0, FloorDiv(minX, kSub)),
                     x1 = std::min<std::int64_t>(clip.x1 - 1, FloorDiv(maxX, kSub));
  const std::int64_t y0 = std::max<std::int64_t>(clip.y0, FloorDiv(minY, kSub)),
                     y1 = std::min<std::int64_t>(clip.y1 - 1, FloorDiv(maxY, kSub));
  if (x0 > x1 || y0 > y1) return;

  const int firstRow = static_cast<int>(y0);
  Edge e[3] = {MakeEdge(X[i0], Y[i0], X[i1], Y[i1], firstRow), MakeEdge(X[i1], Y[i1], X[i2], Y[i2], firstRow),
               MakeEdge(X[i2], Y[i2], X[i0], Y[i0], firstRow)};

  // Colour planes: value at a pixel centre = base + dx * x + dy * y, in
  // 1/65536 of a level. Barycentric weights of v1 and v2 are the edge
  // functions opposite them over the area.
  struct Plane {
    double base, dx, dy;
  } planes[4];
  if (!flat) {
    const double inv = 1.0 / static_cast<double>(area);
    const double fx0 = static_cast<double>(X[i0]), fy0 = static_cast<double>(Y[i0]);
    const double ux = static_cast<double>(X[i1] - X[i0]), uy = static_cast<double>(Y[i1] - Y[i0]);
    const double vx = static_cast<double>(X[i2] - X[i0]), vy = static_cast<double>(Y[i2] - Y[i0]);
    const std::uint8_t v0[4] = {c0.r, c0.g, c0.b, c0.a}, v1[4] = {c1.r, c1.g, c1.b, c1.a},
                       v2[4] = {c2.r, c2.g, c2.b, c2.a};
    for (int k = 0; k < 4; ++k) {
      const double d1 = (v1[k] - v0[k]) * 65536.0, d2 = (v2[k] - v0[k]) * 65536.0;
      // With p = P - v0: w1 = (p x (v2 - v0)) / area, w2 = ((v1 - v0) x p) / area.
      const double gx = (d1 * vy - d2 * uy) * inv, gy = (d2 * ux - d1 * vx) * inv;  // per grid unit
      planes[k].dx = gx * kSub;
      planes[k].dy = gy * kSub;
      planes[k].base = v0[k] * 65536.0 + gx * (kHalf - fx0) + gy * (kHalf - fy0) + 32768.0;
    }
  }
  // Inside a triangle the values stay within 0..255 levels; a sliver's
  // steep slopes are clamped only so that nothing overflows.
  std::int32_t dv[4] = {};
  if (!flat)
    for (int k = 0; k < 4; ++k)
      dv[k] = static_cast<std::int32_t>(std::clamp(planes[k].dx, -kSlopeLimit, kSlopeLimit));
  const std::uint32_t flatRgb = (static_cast<std::uint32_t>(c0.r) << 16) |
                                (static_cast<std::uint32_t>(c0.g) << 8) | c0.b;

  // Two limits on each side (one may be the box's own); a level edge only
  // shortens the run of rows.
  Limit from[2] = {Limit::Fixed(x0, false), Limit::Fixed(x0, false)};
  Limit upTo[2] = {Limit::Fixed(x1, true), Limit::Fixed(x1, true)};
  int nFrom = 0, nUpTo = 0;
  std::int64_t firstY = y0, lastY = y1;
  for (const Edge& ed : e) {
    if (ed.step > 0 && nFrom < 2) {
      from[nFrom++] = Limit::From(ed);
    } else if (ed.step < 0 && nUpTo < 2) {
      upTo[nUpTo++] = Limit::UpTo(ed);
    } else if (ed.step == 0) {
      // c(y) = row + down * (y - y0) >= 0; down != 0 as the edge has length.
      std::int64_t rem = 0;
      if (ed.down > 0)
        firstY = std::max(firstY, y0 - FloorDivRem(ed.row, ed.down, rem));
      else
        lastY = std::min(lastY, y0 + FloorDivRem(ed.row, -ed.down, rem));
    }
  }
  for (std::int64_t y = y0; y <= lastY; ++y) {
    const std::int64_t lo = std::max({x0, from[0].at, from[1].at}), hi = std::min({x1, upTo[0].at, upTo[1].at});
    from[0].NextFrom();
    from[1].NextFrom();
    upTo[0].NextUpTo();
    upTo[1].NextUpTo();
    if (lo > hi || y < firstY) continue;
    std::uint32_t* row = dst.pixels + static_cast<std::ptrdiff_t>(y) * dst.stride;
    if (flat) {
      if (c0.a == 255) {
        std::fill(row + lo, row + hi + 1, 0xFF000000u | flatRgb);
      } else {
        for (std::int64_t x = lo; x <= hi; ++x) row[x] = Blend(row[x], flatRgb, c0.a);
      }
      continue;
    }
    std::int32_t v[4];
    for (int k = 0; k < 4; ++k) {
      const double at = planes[k].base + planes[k].dx * static_cast<double>(lo) + planes[k].dy * static_cast<double>(y);
      v[k] = static_cast<std::int32_t>(std::clamp(at, -kSlopeLimit, kSlopeLimit));
    }
    for (std::int64_t x = lo; x <= hi; ++x) {
      const int a = Level(v[3]);
      if (a > 0) {
        const std::uint32_t rgb = Pack(Level(v[0]), Level(v[1]), Level(v[2]));
        row[x] = a == 255 ? rgb : Blend(row[x], rgb, static_cast<std::uint32_t>(a));
      }
      for (int k = 0; k < 4; ++k) v[k] += dv[k];
    }
  }
}

}  // namespace

void RasterizeTriangles(const PixelBuffer& dst, std::span<const SDL_Vertex> v, PixelRect clip) {
  if (!dst.pixels || dst.width <= 0 || dst.height <= 0) return;
  clip.x0 = std::max(clip.x0, 0);
  clip.y0 = std::max(clip.y0, 0);
  clip.x1 = std::min(clip.x1, dst.width);
  clip.y1 = std::min(clip.y1, dst.height);
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) FillOne(dst, &v[i], clip);
}

}  // namespace eng
