// Applying a Haar stage. Neighbouring windows read neighbouring corners, so a vector evaluates a run of them at once,
// candidates or not, with all its sums in registers. The mask decides only which runs are worth evaluating.

#include <bit>
#include <optional>

#include "core/checks.h"
#include "core/float_block.h"
#include "objdetect/haar_state.h"

namespace vyx {
namespace {

// Four row pointers, one for each corner of a rectangle, already moved to the column that the
// first window of a run needs. For an upright rectangle, corner 0 is the lower right, 1 the lower
// left, 2 the upper right and 3 the upper left.
template <typename T>
struct CornerRows {
  const T* at[4];
};

// Wraps, as the integral image does.
VYX_INLINE I32x4 RectSum(const CornerRows<i32>& rect, i64 x, auto lanes) {
  const auto corner = [&](int i) { return Load(rect.at[i] + x, lanes); };
  return corner(0) - corner(1) - corner(2) + corner(3);
}

// Signed saturation keeps 0 and -1 as they are, so each 32-bit mask lane ends as one byte of 0x00
// or 0xFF; the upper eight bytes are zero.
VYX_INLINE __m128i MaskBytes(__m128i low, __m128i high) {
  return _mm_packs_epi16(_mm_packs_epi32(low, high), __m128i{});
}

// The two arithmetics. Each says how kWidth windows add up a feature, vote on it, and compare the votes.
template <typename T>
struct FloatStage {
  using Integral = T;
  using Number = float;
  using FeatureSum = F32x8;
  static constexpr int kWidth = 8;

  bool IsValid() const { return true; }

  void AddRect(F32x8& sum, float weight, const CornerRows<T>& rect, i64 x, auto lanes) const {
    if constexpr (kIs<T, float>) {
      const auto corner = [&](int i) { return Load(rect.at[i] + x, lanes); };
      // The grouping is fixed because float arithmetic rounds at each step, and another order
      // could tip a vote.
      sum += weight * (((corner(0) - corner(1)) - corner(2)) + corner(3));
    } else {
      // The corners are combined as integers before the conversion: a wrapped integral image still
      // gives the right sum if that sum itself fits 32 bits, and large corners lose no precision.
      sum += weight *
             ToFloat(RectSum(rect, x, lanes.template Slice<4>(0)), RectSum(rect, x + 4, lanes.template Slice<4>(4)));
    }
  }

  // The test is strict, so a sum equal to threshold * norm counts as above.
  F32x8 IsBelow(F32x8 sum, float threshold, F32x8 norm) const { return Greater(threshold * norm, sum); }

  static __m128i AsBytes(F32x8 mask) {
    const __m256i bits = _mm256_castps_si256(mask);
    return MaskBytes(_mm256_castsi256_si128(bits), _mm256_extractf128_si256(bits, 1));
  }
};

struct IntegerStage {
  using Integral = i32;
  using Number = i32;
  static constexpr int kWidth = 4;

  // The 64-bit products of windows 0 and 2, and of windows 1 and 3.
  struct FeatureSum {
    IntVector<i64> even, odd;
  };

  int scaleFactor;

  // A positive factor would need the sums shifted right, which IsBelow does not do; the caller
  // gets StatusBadArgument for it.
  bool IsValid() const { return scaleFactor <= 0; }

  static FeatureSum Products(I32x4 values, i32 factor) {
    // _mm_mul_epi32 multiplies the signed low halves of the 64-bit lanes, so the shift brings
    // windows 1 and 3 down into reach; the zeros it leaves above are ignored.
    return {_mm_mul_epi32(values, Splat(factor)), _mm_mul_epi32(_mm_srli_epi64(values, 32), Splat(factor))};
  }

  void AddRect(FeatureSum& sum, i32 weight, const CornerRows<i32>& rect, i64 x, auto lanes) const {
    const FeatureSum term = Products(RectSum(rect, x, lanes), weight);
    sum = {sum.even + term.even, sum.odd + term.odd};
  }

  I32x4 IsBelow(FeatureSum sum, i32 threshold, I32x4 norm) const {
    // Scales the sums up instead of the limit down: with a factor of -3 the sum is multiplied by
    // 8. Negating as unsigned keeps the lowest int from overflowing, and the count is taken modulo
    // 64, so -64 shifts by nothing.
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(-static_cast<u32>(scaleFactor) % 64));
    const FeatureSum limit = Products(norm, threshold);
    // Each 64-bit comparison fills both halves of its lane, so 0xCC can take 32-bit lanes 1 and 3
    // from odd and leave 0 and 2 from even, which restores the window order.
    return _mm_blend_epi16(Greater<i64>(limit.even, _mm_sll_epi64(sum.even, shift)),
                           Greater<i64>(limit.odd, _mm_sll_epi64(sum.odd, shift)), 0xCC);
  }

  static __m128i AsBytes(I32x4 mask) { return MaskBytes(mask, mask); }
};

// One row of windows.
template <typename Stage>
struct WindowRow {
  using Number = typename Stage::Number;

  Stage stage;
  std::span<const Unaligned<HaarFeatureEntry>> features;
  Number threshold;
  Rows<const typename Stage::Integral> images[2];  // upright and tilted, as the row's first window sees them
  const Number* norms;
  u8* mask;
};

// Clears the mask bytes of the windows that the stage rejects, among the Vectors * kWidth from x on.
template <int Vectors, typename Stage, typename Lanes>
[[gnu::flatten, gnu::noinline]] void RejectWindows(const WindowRow<Stage>& row, i64 x, Lanes lanes) {
  using Number = typename Stage::Number;
  constexpr int kWidth = Stage::kWidth;
  // The state keeps its numbers as bare 32-bit words with no note of their type, so a stage must
  // be applied with the same kind of number it was built with.
  const auto number = [](u32 bits) { return std::bit_cast<Number>(bits); };

  Vector<Number> votes[Vectors] = {};
  for (const HaarFeatureEntry feature : row.features) {
    // The tilted bit of the flags serves as the index: 0 is upright, 1 is tilted.
    const auto image = row.images[feature.flags & kHaarTilted];
    typename Stage::FeatureSum sums[Vectors] = {};
    for (const HaarRectEntry rect : feature.rects()) {
      CornerRows<typename Stage::Integral> corners;
      // Corner coordinates are relative to the window, so adding x moves the whole rectangle to
      // window x; each vector then adds its own v * kWidth.
      Unroll<4>([&](int i) { corners.at[i] = image[rect.corners[i].y] + rect.corners[i].x + x; });
      Unroll<Vectors>([&](int v) { row.stage.AddRect(sums[v], number(rect.weight), corners, v * kWidth, lanes); });
    }
    Unroll<Vectors>([&](int v) {
      const auto below = row.stage.IsBelow(sums[v], number(feature.threshold), Load(row.norms + x + v * kWidth, lanes));
      votes[v] += Select(below, Splat(number(feature.valueBelow)), Splat(number(feature.valueAbove)));
    });
  }
  Unroll<Vectors>([&](int v) {
    u8* const mask = row.mask + x + v * kWidth;
    // A vote equal to the threshold survives. Surviving bytes keep the value they had, and a byte
    // that was already 0 stays 0 whatever its vote.
    const __m128i rejected = Stage::AsBytes(Greater(Splat(row.threshold), votes[v]));
    StoreBits(mask, _mm_andnot_si128(rejected, LoadBits(mask, lanes)), lanes);
  });
}

// Where candidates are dense, four vectors share the walk through the stage; elsewhere only those that hold one go.
// Evaluating a window twice changes nothing, so the end of the row may step back.
template <typename Stage>
void ApplyToRow(const WindowRow<Stage>& row, i64 width) {
  constexpr int kWidth = Stage::kWidth, kRun = 4;
  const auto isWanted = [&](i64 x, auto lanes) { return NonZeroLanes(Load(row.mask + x, lanes)) != 0; };
  const auto sparse = [&](i64 begin, i64 count) {
    ForEachOverlappingBlock<kWidth>(count, [&](i64 x, auto lanes) {
      if (isWanted(begin + x, lanes)) RejectWindows<1>(row, begin + x, lanes);
    });
  };
  ForEachOverlappingBlock<kRun * kWidth>(width, [&](i64 x, auto lanes) {
    int wanted = 0;
    // A run that is not whole leaves wanted at 0 and so goes the sparse way, where lanes.count
    // bounds it.
    if constexpr (kIsWhole<decltype(lanes)>)
      Unroll<kRun>([&](int v) { wanted += isWanted(x + v * kWidth, Whole<kWidth>{}); });
    // With floats a run is 32 windows in 4 vectors: if 3 of them hold a candidate, the fourth is
    // evaluated along with them, while 2 are done one by one.
    if (wanted >= kRun - 1) {
      RejectWindows<kRun>(row, x, Whole<kWidth>{});
    } else {
      sparse(x, lanes.count);
    }
  });
}

// Checks the arguments, then walks the rows and clears mask bytes in place, so successive stages
// can share a mask and each works on what the last one left.
template <typename Stage>
Status ApplyHaarClassifier(Stage stage, Rows<const typename Stage::Integral> upright,
                           std::optional<Rows<const typename Stage::Integral>> tilted,
                           Rows<const typename Stage::Number> norms, Rows<u8> mask, ImageSize roi, int* survivors,
                           typename Stage::Number threshold, const HaarClassifierState* state) {
  if (AnyNull(survivors, state)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, 1, upright, tilted.value_or(upright), norms, mask)) return status;
  if (!stage.IsValid()) return StatusBadArgument;
  const auto header = ReadUnaligned<HaarHeader>(state);
  if (!tilted && header.scratch == nullptr) return StatusNullPointer;

  // A tilted rectangle may reach column -1, the limit that AppendFeatures sets; moving the origin
  // one column and one row in makes that column 0 of the image.
  const auto forTiltedFeatures = tilted ? tilted->From(1, 1) : upright;
  i64 count = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    ApplyToRow<Stage>(
        {stage, header.features(), threshold, {upright.From(0, y), forTiltedFeatures.From(0, y)}, norms[y], mask[y]},
        roi.width);
    // Counts what the mask still holds after the stage; windows that were 0 on entry are not among
    // them.
    count += CountNonZero(mask[y], roi.width);
  }
  *survivors = Saturate<i32>(count);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

// Without a tilted image both image slots of a row point into pSrc, and the state must carry a
// scratch pointer.
Status vyxiApplyHaarClassifier_32f_C1R(const float* pSrc, int srcStep, const float* pNorm, int normStep, uint8_t* pMask,
                                       int maskStep, ImageSize roiSize, int* pPositive, float threshold,
                                       HaarClassifierState* pState) {
  return ApplyHaarClassifier(FloatStage<float>{}, {pSrc, srcStep}, std::nullopt, {pNorm, normStep}, {pMask, maskStep},
                             roiSize, pPositive, threshold, pState);
}

Status vyxiApplyHaarClassifier_32s32f_C1R(const int32_t* pSrc, int srcStep, const float* pNorm, int normStep,
                                          uint8_t* pMask, int maskStep, ImageSize roiSize, int* pPositive,
                                          float threshold, HaarClassifierState* pState) {
  return ApplyHaarClassifier(FloatStage<i32>{}, {pSrc, srcStep}, std::nullopt, {pNorm, normStep}, {pMask, maskStep},
                             roiSize, pPositive, threshold, pState);
}

Status vyxiApplyHaarClassifier_32s_C1RSfs(const int32_t* pSrc, int srcStep, const int32_t* pNorm, int normStep,
                                          uint8_t* pMask, int maskStep, ImageSize roiSize, int* pPositive,
                                          int32_t threshold, HaarClassifierState* pState, int scaleFactor) {
  return ApplyHaarClassifier(IntegerStage{scaleFactor}, {pSrc, srcStep}, std::nullopt, {pNorm, normStep},
                             {pMask, maskStep}, roiSize, pPositive, threshold, pState);
}

Status vyxiApplyMixedHaarClassifier_32f_C1R(const float* pSrc, int srcStep, const float* pTilted, int tiltedStep,
                                            const float* pNorm, int normStep, uint8_t* pMask, int maskStep,
                                            ImageSize roiSize, int* pPositive, float threshold,
                                            const HaarClassifierState* pState) {
  return ApplyHaarClassifier(FloatStage<float>{}, {pSrc, srcStep}, {{pTilted, tiltedStep}}, {pNorm, normStep},
                             {pMask, maskStep}, roiSize, pPositive, threshold, pState);
}

Status vyxiApplyMixedHaarClassifier_32s32f_C1R(const int32_t* pSrc, int srcStep, const int32_t* pTilted, int tiltedStep,
                                               const float* pNorm, int normStep, uint8_t* pMask, int maskStep,
                                               ImageSize roiSize, int* pPositive, float threshold,
                                               const HaarClassifierState* pState) {
  return ApplyHaarClassifier(FloatStage<i32>{}, {pSrc, srcStep}, {{pTilted, tiltedStep}}, {pNorm, normStep},
                             {pMask, maskStep}, roiSize, pPositive, threshold, pState);
}

// Needs a stage built from integer numbers, and a scaleFactor of 0 or below, as the upright call
// does.
Status vyxiApplyMixedHaarClassifier_32s_C1RSfs(const int32_t* pSrc, int srcStep, const int32_t* pTilted, int tiltedStep,
                                               const int32_t* pNorm, int normStep, uint8_t* pMask, int maskStep,
                                               ImageSize roiSize, int* pPositive, int32_t threshold,
                                               const HaarClassifierState* pState, int scaleFactor) {
  return ApplyHaarClassifier(IntegerStage{scaleFactor}, {pSrc, srcStep}, {{pTilted, tiltedStep}}, {pNorm, normStep},
                             {pMask, maskStep}, roiSize, pPositive, threshold, pState);
}
