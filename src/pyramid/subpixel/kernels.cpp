/*
 * Computes bilinear blends of four neighbouring pixels for a block, or of two for a single row.
 * The pair of types decides at compile time between an SSE integer loop and a single-precision
 * loop, and the weights come ready-made from the caller. The single-row form reuses the integer
 * loop with its lower half switched off. Every loop reads one pixel past the width, and the block
 * form also one row past the height.
 */
#include "pyramid/subpixel/kernels.h"

#include <algorithm>

#include "core/float_block.h"

namespace vyx::subpixel {

SubpixWeightsQ14::SubpixWeightsQ14(float fractionX, float fractionY, int scaleFactor)
    : fx(TruncateToInt(fractionX * kOne + 0.5f)), fy(TruncateToInt(fractionY * kOne + 0.5f)) {
  // Each weight is one too large, and the first of the largest gives up the excess. Callers rely on the results.
  const auto weight = [](int a, int b) { return a * b / kOne + 1; };
  // With both fractions 0.25, `fx` and `fy` are 4096 and the weights 9217, 3073, 3073 and 1025.
  // Their sum is 4 above 16384, so `w00` drops to 9213. The exact sum keeps a flat area at its
  // value.
  w00 = weight(kOne - fx, kOne - fy);
  w01 = weight(fx, kOne - fy);
  w10 = weight(kOne - fx, fy);
  w11 = weight(fx, fy);
  *std::max({&w00, &w10, &w01, &w11}, [](const int* a, const int* b) { return *a < *b; }) -=
      w00 + w01 + w10 + w11 - kOne;

  // Sums stay below 2^22, so shifting further in either direction changes nothing.
  const int shift = 14 + std::clamp(scaleFactor, -30, 10);
  // A scale factor of 2 gives a right shift of 16 and a rounding of 32768. At -15 the right shift
  // and the rounding are 0 and the left shift is 1.
  rightShift = std::max(shift, 0);
  leftShift = std::max(-shift, 0);
  rounding = (1 << rightShift) / 2;
}

namespace {

// A multiply-add of eight neighbouring pixels gives every other result: the even ones from x, the odd ones from x + 1.
template <typename Dst>
[[gnu::flatten]] void FixedPointRows(Rows<const u8> src, i64 lowerOffset, Rows<Dst> dst, ImageSize size,
                                     const SubpixWeightsQ14& w) {
  // The multiply-add pairs the low half with pixel x and the high half with x + 1, so the left
  // weight must be in the low 16 bits.
  const I32x4 upperPairs = Splat(w.w00 | w.w01 << 16), lowerPairs = Splat(w.w10 | w.w11 << 16);
  const I32x4 rounding = Splat(w.rounding), rightShift = _mm_cvtsi32_si128(w.rightShift);
  const int leftShift = w.leftShift;
  // After packing, the even results fill the lower four words and the odd ones the upper four. For
  // u8 the low byte of each word is enough, because weights that sum to 16384 can't give more than
  // 255.
  const __m128i interleave = kIs<Dst, u8> ? _mm_setr_epi8(0, 8, 2, 10, 4, 12, 6, 14, 0, 0, 0, 0, 0, 0, 0, 0)
                                          : _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  for (i64 y = 0; y < size.height; ++y) {
    const u8 *upper = src[y], *lower = upper + lowerOffset;
    Dst* const out = dst[y];
    ForEachOverlappingBlock<8>(size.width, [&](i64 x, auto lanes) {
      const auto everyOther = [&](i64 from, auto pixels) -> I32x4 {
        const I32x4 top = _mm_madd_epi16(LoadAsInt16(upper + from, pixels), upperPairs);
        const I32x4 bottom = _mm_madd_epi16(LoadAsInt16(lower + from, pixels), lowerPairs);
        // A u8 destination has a fixed shift and ignores the scale shifts in `w`.
        if constexpr (kIs<Dst, u8>) return _mm_srai_epi32(top + bottom + rounding, 14);
        if (leftShift == 0) return _mm_sra_epi32(top + bottom + rounding, rightShift);
        // The rounding is 0 here. The cap prevents 32-bit overflow and still saturates: for a left
        // shift of 1, sums from 32768 up become 65536, which packing turns into 65535.
        return _mm_slli_epi32(Min(top + bottom, Splat(65536 >> leftShift)), leftShift);
      };
      auto evenPixels = lanes;
      // In a partial block of n pixels the last even result may need pixel x + n, so this load
      // takes one more. The odd load starts one further on and gets there with n.
      if constexpr (!kIsWhole<decltype(lanes)>) ++evenPixels.count;
      const __m128i words = _mm_packus_epi32(everyOther(x, evenPixels), everyOther(x + 1, lanes));
      StoreBits(out + x, _mm_shuffle_epi8(words, interleave), lanes);
    });
  }
}

template <typename Src>
VYX_INLINE F32x8 WeighPair(const Src* pixels, float left, float right, auto lanes) {
  return LoadAsFloat(pixels, lanes) * left + LoadAsFloat(pixels + 1, lanes) * right;
}

template <typename Src, typename Dst>
[[gnu::flatten]] void FloatRows(Rows<const Src> src, Rows<Dst> dst, ImageSize size, SubpixWeights32f w,
                                OddRows oddRows) {
  for (i64 y = 0; y < size.height; ++y) {
    const Src *upper = src[y], *lower = src[y + 1];
    Dst* const out = dst[y];
    // The upper half is passed in, so that both forms of a row share one loop.
    const auto addLowerHalf = [&](auto upperHalf) {
      ForEachOverlappingBlock<8>(size.width, [&](i64 x, auto lanes) {
        PrefetchAhead(lower + x, lanes);
        PrefetchAhead(out + x, lanes);
        StoreFromFloat(out + x, upperHalf(upper + x, lanes) + WeighPair(lower + x, w.w10, w.w11, lanes), lanes);
      });
    };
    if (kIs<Dst, float> && oddRows == OddRows::kRatio && y % 2 == 1) {
      // The lower half of the row before used this same source row with `w10` and `w11`. At `fy`
      // 0.25 the ratio is 3, which brings their row share of 0.25 to the 0.75 an upper half needs.
      // The half is computed again, not carried over.
      const float rowRatio = (1 - w.fy) / w.fy;
      addLowerHalf([&](const Src* pixels, auto lanes) { return WeighPair(pixels, w.w10, w.w11, lanes) * rowRatio; });
    } else {
      addLowerHalf([&](const Src* pixels, auto lanes) { return WeighPair(pixels, w.w00, w.w01, lanes); });
    }
  }
}

}  // namespace

template <typename Src, typename Dst>
void CopySubpixKernel(Rows<const Src> src, Rows<Dst> dst, ImageSize size, const SubpixWeights<Src, Dst>& weights,
                      OddRows oddRows) {
  if constexpr (kIsFixedPoint<Src, Dst>) {
    // For u8 pixels the step is also the distance to the lower row. `oddRows` has no effect on
    // this path.
    FixedPointRows(src, src.step, dst, size, weights);
  } else {
    FloatRows(src, dst, size, weights, oddRows);
  }
}

template <typename Src, typename Dst>
void InterpolateAlongRow(const Src* src, Dst* dst, int width, const SubpixWeights<Src, Dst>& weights) {
  if constexpr (kIsFixedPoint<Src, Dst>) {
    // The copy keeps the shifts and rounding. With zero lower weights, a step of 0 and an offset
    // of 0, the lower half rereads the same row and adds nothing, so no second row is touched.
    SubpixWeightsQ14 oneRow = weights;
    oneRow.w00 = SubpixWeightsQ14::kOne - weights.fx;
    oneRow.w01 = weights.fx;
    oneRow.w10 = oneRow.w11 = 0;
    FixedPointRows<Dst>({src, 0}, 0, {dst, 0}, {width, 1}, oneRow);
  } else {
    ForEachOverlappingBlock<8>(width, [=, fx = weights.fx](i64 x, auto lanes) {
      // Uses `fx` alone, as `w00` and `w01` already contain the row fraction.
      StoreFromFloat<Rounding::kTowardZero>(dst + x, WeighPair(src + x, 1 - fx, fx, lanes), lanes);
    });
  }
}

// The bodies are in this file, so a pair of types missing from this list fails to link elsewhere.
template void CopySubpixKernel(Rows<const u8>, Rows<u8>, ImageSize, const SubpixWeightsQ14&, OddRows);
template void CopySubpixKernel(Rows<const u8>, Rows<u16>, ImageSize, const SubpixWeightsQ14&, OddRows);
template void CopySubpixKernel(Rows<const u8>, Rows<float>, ImageSize, const SubpixWeights32f&, OddRows);
template void CopySubpixKernel(Rows<const u16>, Rows<u16>, ImageSize, const SubpixWeights32f&, OddRows);
template void CopySubpixKernel(Rows<const u16>, Rows<float>, ImageSize, const SubpixWeights32f&, OddRows);
template void CopySubpixKernel(Rows<const float>, Rows<float>, ImageSize, const SubpixWeights32f&, OddRows);
// i16 has only the block form, with float weights, since fixed point is kept for u8 sources.
template void CopySubpixKernel(Rows<const i16>, Rows<i16>, ImageSize, const SubpixWeights32f&, OddRows);
template void InterpolateAlongRow(const u8*, u8*, int, const SubpixWeightsQ14&);
template void InterpolateAlongRow(const u8*, u16*, int, const SubpixWeightsQ14&);
template void InterpolateAlongRow(const u8*, float*, int, const SubpixWeights32f&);
template void InterpolateAlongRow(const u16*, u16*, int, const SubpixWeights32f&);
template void InterpolateAlongRow(const u16*, float*, int, const SubpixWeights32f&);
template void InterpolateAlongRow(const float*, float*, int, const SubpixWeights32f&);

}  // namespace vyx::subpixel
