// The two forms differ in their rounding, which shows in corners that lie on the boundary between two bins.

#include "features/fastn/orientation.h"

#include <cmath>
#include <numbers>

namespace vyx {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

}  // namespace

FastNCompass::FastNCompass(const FastNRecord& spec, const FastNRing& ring) : ring_(ring), binScale_(spec.BinScale()) {
  if (!spec.Has(FastNOrientation) || ring.IsNineOfSixteen()) return;
  binScale_ = spec.orientationBins * static_cast<float>(1 / kTurn);
  for (int i = 0; i < ring.count; ++i) {
    const double theta = static_cast<float>(kTurn) / ring.count * i;
    cosines_[i] = std::cos(theta);
    sines_[i] = std::sin(theta);
  }
}

u8 FastNCompass::Bin(const u8* centre) const {
  const float angle = ring_.IsNineOfSixteen() ? AngleOfSixteen(centre) : AngleOfAny(centre);
  return static_cast<int>(angle * binScale_) & FastNCornerBinMask;
}

// Opposite pixels have opposite weights, so the centre drops out.
float FastNCompass::AngleOfSixteen(const u8* centre) const {
  constexpr float kCos1 = 0.9238795f, kCos2 = 0.70710677f, kCos3 = 0.38268343f;  // of sixteenths of a turn
  int d[8];
  for (int i = 0; i < 8; ++i) d[i] = centre[ring_.offsets[i]] - centre[ring_.offsets[i + 8]];
  const float down = d[0] + (d[1] - d[7]) * kCos1 + (d[2] - d[6]) * kCos2 + (d[3] - d[5]) * kCos3;
  const float left = d[4] + (d[3] + d[5]) * kCos1 + (d[2] + d[6]) * kCos2 + (d[1] + d[7]) * kCos3;
  const float angle = std::atan2(down, left + 0.00001f);
  return angle < 0 ? angle + static_cast<float>(kTurn) : angle;
}

float FastNCompass::AngleOfAny(const u8* centre) const {
  float down = 0, left = 0;
  for (int i = 0; i < ring_.count; ++i) {
    const int difference = centre[ring_.offsets[i]] - *centre;
    down += static_cast<float>(difference * cosines_[i]);
    left += static_cast<float>(difference * sines_[i]);
  }
  const auto angle = static_cast<float>(std::atan2(double{down}, double{left}));
  return angle < 0 ? static_cast<float>(angle + kTurn) : angle;
}

}  // namespace vyx
