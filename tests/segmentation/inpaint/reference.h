// Inpainting the slow way: over the whole image, with no table, no keys and no dilation.
#pragma once

#include <array>

#include "support/support.h"

namespace vyx::test {

// Works on one channel of `image`, in place.
class InpaintReference {
 public:
  // Image and map are held by reference and must outlive the object. The mask is copied, because
  // Run clears it.
  InpaintReference(const Image<u8>& image, int channel, const Image<u8>& mask, const Image<float>& map, float radius,
                   InpaintMethod method)
      : image_(image),
        channel_(channel),
        pending_(mask.Clone()),
        map_(map),
        gradient_(FlatImage<int>(mask.size(), 0, 2)),
        radius_(radius),
        method_(method) {}

  // Fills damaged pixels by rising map value, with negative values taken as 0 and ties broken by
  // row, then column. The map must hold no NaN: std::max would pass it on, and std::sort needs a
  // strict order. A second Run finds nothing pending.
  void Run() {
    std::vector<std::tuple<float, int, int>> order;
    for (int y = 0; y < map_.height(); ++y) {
      for (int x = 0; x < map_.width(); ++x) {
        if (!Known(x, y)) {
          order.emplace_back(std::max(map_(x, y), 0.0f), y, x);
          continue;
        }
        for (const auto [ux, uy] : kAxes) Estimate(x, y, ux, uy, Known(x - ux, y - uy), Known(x + ux, y + uy));
      }
    }
    std::sort(order.begin(), order.end());
    for (const auto& [distance, y, x] : order) {
      // Value has to run while the pixel is still pending, or the pixel would count itself at
      // distance 0.
      image_(x, y, channel_) = Value(x, y);
      pending_(x, y) = 0;
      for (const auto [ux, uy] : kAxes) {
        const bool before = Known(x - ux, y - uy), after = Known(x + ux, y + uy);
        const bool farBefore = Known(x - 2 * ux, y - 2 * uy), farAfter = Known(x + 2 * ux, y + 2 * uy);
        if (before || after) Estimate(x, y, ux, uy, before, after);
        // When just the far pixel is known, this writes the slope of a pixel still pending. It is
        // not read before that pixel is filled, and is then worked out again. The condition also
        // keeps Estimate inside the image.
        if (before || farBefore) Estimate(x - ux, y - uy, ux, uy, farBefore, true);
        if (after || farAfter) Estimate(x + ux, y + uy, ux, uy, true, farAfter);
      }
    }
  }

 private:
  static constexpr std::array<ImagePoint, 2> kAxes = {{{1, 0}, {0, 1}}};

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < map_.width() && y < map_.height(); }
  bool Known(int x, int y) const { return Inside(x, y) && pending_(x, y) == 0; }
  int At(int x, int y) const { return image_(x, y, channel_); }

  void Estimate(int x, int y, int ux, int uy, bool before, bool after) {
    const int back = before ? At(x, y) - At(x - ux, y - uy) : 0, ahead = after ? At(x + ux, y + uy) - At(x, y) : 0;
    int& result = gradient_(x, y, uy);
    if (before && after) {
      // For 10, 20, 50 this gives 2 * (10 + 30) = 80 or 10 + 30 = 40. With only the 10 known, the
      // other branch gives 10 or 20.
      result = method_ == InpaintDistanceWeighted ? 2 * (back + ahead) : std::abs(back) + std::abs(ahead);
    } else {
      result = method_ == InpaintDistanceWeighted ? back + ahead : 2 * std::abs(back + ahead);
    }
  }

  int MapSlope(int x, int y, int ux, int uy) const {
    const int back = Inside(x - ux, y - uy), ahead = Inside(x + ux, y + uy);
    const double rise = map_(x + ahead * ux, y + ahead * uy) - map_(x - back * ux, y - back * uy);
    // In steps of 1/4096: a rise of 2 over two pixels gives 4096, and a rise of 16 gives 32768,
    // cut to 32767. The divisor is at least 1 for images one pixel wide.
    return static_cast<int>(std::clamp(rise * 4096 / std::max(back + ahead, 1), -32768.0, 32767.0));
  }

  float Weight(int x, int y, int dx, int dy, bool whole) const {
    // The forms for `whole` multiply in another order and so round differently, which matters to
    // an exact comparison. Where c is 0 they differ in value: at d2 = 4, 1e-6 / 34 against 1e-6 /
    // 17.
    const float d2 = dx * dx + dy * dy;
    if (method_ == InpaintDistanceWeighted) {
      const int dot = -dx * MapSlope(x, y, 1, 0) - dy * MapSlope(x, y, 0, 1);
      // On a flat map 2.5e-25 keeps the weights above 0, yet so small that Value falls back on the
      // plain mean.
      const float e = dot != 0 ? dot : 2.5e-25f, l = 0x1p-12f / (std::abs(map_(x + dx, y + dy) - map_(x, y)) + 1);
      const float falloff = 1 / (d2 * std::sqrt(d2));
      return std::abs(whole ? l * falloff * e : l * e * falloff);
    }
    const float gx = gradient_(x + dx, y + dy, 0), gy = gradient_(x + dx, y + dy, 1), c = std::abs(dx * gy - dy * gx);
    if (whole) return (c != 0 ? c / std::sqrt(gx * gx + gy * gy) : 1e-6f) * (1 / ((d2 * d2 + 1) * std::sqrt(d2)));
    return (c != 0 ? c / std::sqrt((gx * gx + gy * gy) * d2) : 1e-6f) * (1 / (d2 * d2 + 1));
  }

  u8 Value(int x, int y) const {
    const int r = static_cast<int>(radius_);
    // Near the border the disc shrinks to the truncated radius: at 3.7 the offset (3, 2), with 13,
    // passes 13.69 but not 9.
    const bool whole = Inside(x - r, y - r) && Inside(x + r, y + r);
    // The tiny start keeps the division defined when nothing around is known; the result is then
    // 0.
    float s = 0, ws = 1e-30f, gxs = 0, gys = 0;
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (!Known(x + dx, y + dy) || dx * dx + dy * dy > (whole ? radius_ * radius_ : r * r)) continue;
        const float w = Weight(x, y, dx, dy, whole);
        s += w * At(x + dx, y + dy);
        gxs += w * gradient_(x + dx, y + dy, 0) * dx;
        gys += w * gradient_(x + dx, y + dy, 1) * dy;
        ws += w;
      }
    }
    if (ws < 0.0001f) {
      int total = 0, count = 0;
      for (const auto [dx, dy] : {ImagePoint{0, -1}, {-1, 0}, {1, 0}, {0, 1}}) {
        if (!Known(x + dx, y + dy)) continue;
        total += At(x + dx, y + dy), ++count;
        if (!whole) s += At(x + dx, y + dy), ws += 1;
      }
      // Four neighbours of 70 give 71400 / 1020 = 70.
      if (whole) s = 255 * total, ws += 255 * count;
      gxs = gys = 0;
    }
    if (method_ == InpaintIsophoteWeighted) return static_cast<u8>(s / ws + 0.5f);
    // The slope term reaches about 1.41 either way, so a mean of 255 could leave the range of u8
    // without the clamp.
    const float h = std::sqrt(double{gxs} * gxs + double{gys} * gys);
    return static_cast<u8>(std::clamp(s / ws + 0.5 + (gxs + gys) / (h + 1e-20), 0.0, 255.0));
  }

  const Image<u8>& image_;
  int channel_;
  Image<u8> pending_;
  const Image<float>& map_;
  Image<int> gradient_;
  float radius_;
  InpaintMethod method_;
};

}  // namespace vyx::test
