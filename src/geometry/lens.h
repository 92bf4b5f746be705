// Where a pixel of the corrected image lies in the distorted one. The order of every operation is part of the result.
//
// The terms of a column cost less to compute again than to fetch, so nothing here uses the caller's buffer.
#pragma once

#include <array>

#include "core/checks.h"
#include "core/float_block.h"

namespace vyx {

struct Camera {
  float fx, fy, cx, cy, k1, k2;
};

inline Status CheckCamera(const Camera& camera, ImageSize roi, int channels, auto... images) {
  if (const Status status = CheckImages(roi, channels, images...)) return status;
  return camera.fx == 0 || camera.fy == 0 ? StatusBadArgument : StatusOk;
}

struct Positions {
  F32x8 x, y;
};

// Column x + Offsets[l] in lane l.
template <std::array<int, 8> Offsets = std::array{0, 1, 2, 3, 4, 5, 6, 7}>
VYX_INLINE F32x8 ColumnsFrom(i64 x) {
  constexpr std::array<int, 8> o = Offsets;
  const I32x4 first = Splat(static_cast<i32>(x));
  return ToFloat(first + I32x4{_mm_setr_epi32(o[0], o[1], o[2], o[3])},
                 first + I32x4{_mm_setr_epi32(o[4], o[5], o[6], o[7])});
}

// Three associations of one formula; callers rely on the last bits of each.
enum class RadialRecipe { kUnbuffered, kBufferedInteger, kBufferedFloat };

// With r2 = rx2 + ry2, the distortion k1 r2 + k2 r2^2 splits into a term of the column, one of the row and a cross
// term.
class RadialLens {
 public:
  RadialLens(const Camera& camera, RadialRecipe recipe)
      : camera_(camera),
        recipe_(recipe),
        overFx2_(1 / (camera.fx * camera.fx)),
        overFy2_(1 / (camera.fy * camera.fy)),
        twiceK2_(camera.k2 + camera.k2) {}

  // Returns the function from eight columns of row y to their positions.
  VYX_INLINE auto Row(float y) const {
    const float dy = y - camera_.cy;
    const float ry2 = recipe_ == RadialRecipe::kBufferedFloat ? (dy * dy) * overFy2_ : (overFy2_ * dy) * dy;
    const float cross = twiceK2_ * ry2, ofRow = (camera_.k2 * ry2 + camera_.k1) * ry2;
    return [=, *this](F32x8 x) {
      const F32x8 dx = x - camera_.cx;
      const F32x8 rx2 = recipe_ == RadialRecipe::kUnbuffered ? (overFx2_ * dx) * dx : (dx * dx) * overFx2_;
      const F32x8 ofColumn = (camera_.k2 * rx2 + camera_.k1) * rx2;
      const F32x8 t =
          recipe_ == RadialRecipe::kBufferedFloat ? cross * rx2 + (ofColumn + ofRow) : ofColumn + (cross * rx2 + ofRow);
      return Positions{dx * t + x, dy * t + y};
    };
  }

 private:
  Camera camera_;
  RadialRecipe recipe_;
  float overFx2_, overFy2_, twiceK2_;
};

class TangentialLens {
 public:
  TangentialLens(const Camera& camera, float p1, float p2) : camera_(camera), p1_(p1), p2_(p2) {}

  VYX_INLINE auto Row(float y) const {
    const float overFx = 1 / camera_.fx, dy = y - camera_.cy, v = dy * (1 / camera_.fy);
    return [=, *this](F32x8 x) {
      const F32x8 dx = x - camera_.cx, u = dx * overFx, r2 = u * u + v * v;
      const F32x8 s = ((camera_.k2 * r2 + camera_.k1) * r2 + u * (p2_ + p2_)) + v * (p1_ + p1_);
      return Positions{s * dx + ((p2_ * camera_.fx) * r2 + x), s * dy + ((p1_ * camera_.fy) * r2 + y)};
    };
  }

 private:
  Camera camera_;
  float p1_, p2_;
};

}  // namespace vyx
