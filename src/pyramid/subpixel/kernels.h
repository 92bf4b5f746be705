// Bilinear interpolation of a block at one fractional offset. 8u sources with an integer destination work in fixed
// point, all other pairs of types in single precision.
#pragma once

#include "core/rows.h"

namespace vyx::subpixel {

template <typename Src, typename Dst>
inline constexpr bool kIsFixedPoint = kIs<Src, u8> && !kIs<Dst, float>;

struct SubpixWeights32f {
  float w00, w01, w10, w11;  // by row, then column
  float fx, fy;

  SubpixWeights32f(float x, float y, int /*scaleFactor*/ = 0)
      : w00((1 - y) * (1 - x)), w01((1 - y) * x), w10(y * (1 - x)), w11(y * x), fx(x), fy(y) {}
};

// 16384 stands for 1. Results are multiplied by 2^-scaleFactor, rounded half up and saturated.
struct SubpixWeightsQ14 {
  static constexpr int kOne = 16384;
  int w00, w01, w10, w11;
  int fx, fy;
  int rounding, rightShift, leftShift;

  SubpixWeightsQ14(float fractionX, float fractionY, int scaleFactor = 0);
};

template <typename Src, typename Dst>
using SubpixWeights = std::conditional_t<kIsFixedPoint<Src, Dst>, SubpixWeightsQ14, SubpixWeights32f>;

// In the ratio form each odd row takes its upper half from the lower half of the row before, scaled by (1 - fy) / fy.
// It differs in the last bits, and needs fy above 0.
enum class OddRows { kDirect, kRatio };

// Reads one column and one row more than `size`, which may be empty. With the right `oddRows` it also serves as
// CopySubpixKernelSmall and CopySubpixKernelWide.
template <typename Src, typename Dst>
void CopySubpixKernel(Rows<const Src> src, Rows<Dst> dst, ImageSize size, const SubpixWeights<Src, Dst>& weights,
                      OddRows oddRows = OddRows::kDirect);

// Between the pixels of one row, for the rows above and below an image. Reads one pixel more than `width`.
// A 16u result that comes from floats is truncated.
template <typename Src, typename Dst>
void InterpolateAlongRow(const Src* src, Dst* dst, int width, const SubpixWeights<Src, Dst>& weights);

}  // namespace vyx::subpixel
