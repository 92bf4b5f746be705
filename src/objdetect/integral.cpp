// Integral images. Each output row is made from a source row and the output above it; a squared image is the same pass
// over the squares of the pixels.

#include "core/checks.h"
#include "core/float_block.h"
#include "vyxkq/objdetect.h"

namespace vyx {
namespace {

enum class Terms { kPixels, kSquares };

template <Terms Of>
VYX_INLINE I32x4 Term(I32x4 pixels) {
  // Each 32-bit lane holds a pixel of 0 to 255, so its upper 16 bits are zero and the pairwise
  // multiply-add leaves just the square: 255 gives 65025 + 0. Lane values beyond a signed 16-bit
  // number would break this.
  return Of == Terms::kSquares ? I32x4{_mm_madd_epi16(pixels, pixels)} : pixels;
}

// Four sums as an output type computes with them: wrapping integers for 32s, doubles for the others.
template <typename Sum>
VYX_INLINE auto Widened(auto four) {
  if constexpr (kIs<Sum, i32>) {
    return four;
  } else {
    return ToDouble(four);
  }
}

VYX_INLINE I32x4 LastLane(I32x4 four) { return _mm_shuffle_epi32(four, 0xFF); }
VYX_INLINE F32x4 LastLane(F32x4 four) { return _mm_permute_ps(four, 0xFF); }

struct EightSums {
  // Entry i covers terms 0 through i. `low` has entries 0 to 3; `high` has 4 to 7 and already
  // includes the total of `low`.
  I32x4 low, high;
};

// The running sums of the terms of eight pixels.
template <Terms Of, typename Lanes>
VYX_INLINE EightSums PrefixSums(const u8* src, Lanes lanes) {
  if constexpr (Of == Terms::kPixels) {  // eight pixels fit 16 bits
    U16x8 sums = _mm_cvtepu8_epi16(LoadBits(src, lanes));
    // In each 64-bit half, pixels a, b, c, d become a, a+b, b+c, c+d here, and a, a+b, a+b+c,
    // a+b+c+d after the next shift.
    sums += _mm_slli_epi64(sums, 16);
    sums += _mm_slli_epi64(sums, 32);
    // The shifts stop at the 64-bit border, so the lower half's total is added to the upper four
    // lanes; the -1 indices give zero for the others.
    sums += _mm_shuffle_epi8(sums, _mm_setr_epi16(-1, -1, -1, -1, 0x0706, 0x0706, 0x0706, 0x0706));
    return {_mm_cvtepu16_epi32(sums), _mm_unpackhi_epi16(sums, __m128i{})};
  } else {
    const auto prefix = [&](int first) {
      I32x4 sums = Term<Of>(LoadAsInt32(src + first, lanes.template Slice<4>(first)));
      sums += _mm_slli_si128(sums, 4);
      return sums += _mm_slli_si128(sums, 8);
    };
    const I32x4 low = prefix(0);
    return {low, prefix(4) + LastLane(low)};
  }
}

// Finishes a float row one pixel at a time.
template <typename T>
void FinishFloatRow(const T* src, const float* above, float* dst, i64 x, i64 width, float carry) {
  // Takes over at the x where the vector loop stopped, with `carry` holding the sum of the pixels
  // before it. Here the carry is rounded after each pixel.
  for (; x < width; ++x) {
    carry += src[x];
    dst[x] = carry + above[x];
  }
}

// Row sums of 32s and 64f outputs are exact (or wrap exactly), so their order is free.
template <Terms Of, typename Sum>
[[gnu::flatten]] void IntegralRow(const u8* src, const Sum* above, Sum* dst, i64 width) {
  // Starts at zero even when the caller gives an offset. The offset is already in the row above
  // and comes in through it; adding it here would count it twice.
  Vector<Sum> carry = Splat(Sum{});
  const auto eight = [&](i64 x, auto lanes) {
    const auto store = [&](int first, auto sums) {
      const auto four = lanes.template Slice<4>(first);
      // Each output is the sum of its own row so far plus the output above. For source rows 1 2
      // and 3 4 with offset 10, the outputs are 10 10 10, then 10 11 13, then 10 14 20.
      Store(dst + x + first, sums + Load(above + x + first, four), four);
    };
    const EightSums sums = PrefixSums<Of>(src + x, lanes);
    const auto low = carry + Widened<Sum>(sums.low), high = carry + Widened<Sum>(sums.high);
    store(0, low);
    store(4, high);
    // A 32-bit carry is the last sum, spread by one shuffle; doubles would need two, after the addition.
    if constexpr (kIs<Sum, i32>) {
      carry = LastLane(high);
    } else {
      // The last sum covers all eight pixels, so one addition moves the carry past them.
      carry += Widened<Sum>(LastLane(sums.high));
    }
  };
  ForEachBlock<16>(width, [&](i64 x, auto lanes) {
    eight(x, lanes.template Slice<8>(0));
    if (lanes.count > 8) eight(x + 8, lanes.template Slice<8>(8));
  });
}

// A float carry is rounded once for each eight pixels.
template <Terms Of>
void IntegralRow(const u8* src, const float* above, float* dst, i64 width) {
  F32x8 carry = {};
  i64 x = 0;
  for (; x + 8 <= width; x += 8) {
    const EightSums sums = PrefixSums<Of>(src + x, Whole<8>{});
    // The carry and the block's sums are added before the row above, as in FinishFloatRow. Float
    // addition is not associative, so regrouping could change results.
    Store(dst + x, (carry + ToFloat(sums.low, sums.high)) + Load(above + x));
    carry += ToFloat(LastLane(sums.high), LastLane(sums.high));
  }
  FinishFloatRow(src, above, dst, x, width, carry[0]);
}

// Float pixels are summed in fours, by doubling; that order is part of the result.
template <Terms Of>
void IntegralRow(const float* src, const float* above, float* dst, i64 width) {
  F32x4 carry = {};
  i64 x = 0;
  for (; x + 4 <= width; x += 4) {
    F32x4 sums = LoadFour(src + x);
    // Pixels a, b, c, d become a, a+b, b+c, c+d. After the next step the last lane is (c+d) +
    // (a+b), not a left-to-right sum.
    sums += _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(sums), 4));
    sums += _mm_movelh_ps(__m128{}, sums);
    Store(dst + x, (carry + sums) + LoadFour(above + x));
    carry += LastLane(sums);
  }
  FinishFloatRow(src, above, dst, x, width, carry[0]);
}

// The two layouts. Outputs have kExtra more columns and rows than the source, and Row() makes the one for source row y.
struct Upright {
  // Row 0 and column 0 hold the offset, so a window that touches the top or left edge of the image
  // needs no special case.
  static constexpr int kExtra = 1;

  template <Terms Of, typename T, typename Sum>
  static void Row(const T* src, Rows<Sum> dst, i64 y, i64 width, Sum offset) {
    dst[y + 1][0] = offset;
    IntegralRow<Of>(src, static_cast<const Sum*>(dst[y] + 1), dst[y + 1] + 1, width);
  }
};

struct Tilted {
  // Each row reads the two output rows above it, so two must exist before the first source row.
  // The extra column on each side supplies diagonal neighbours at the ends.
  static constexpr int kExtra = 2;

  // A triangle is the two that end diagonally above it, less their overlap, plus the two pixels of its tip.
  template <Terms Of, typename Sum>
  [[gnu::flatten]] static void Row(const u8* src, Rows<Sum> dst, i64 y, i64 width, Sum /*offset*/) {
    const Sum *twoUp = dst[y], *oneUp = dst[y + 1];
    Sum* const row = dst[y + 2];
    const auto triangles = [&](i64 x, auto lanes, I32x4 tips) {
      const auto at = [&](const Sum* sums) { return Widened<Sum>(LoadFour(sums, lanes)); };
      // No term comes from the row being written, so no carry is needed. All three sums contain
      // the offset, and offset - offset + offset keeps it once, which is why Row can ignore its
      // last parameter.
      const auto sum = ((at(oneUp + x) - at(twoUp + x + 1)) + at(oneUp + x + 2)) + Widened<Sum>(tips);
      if constexpr (kIs<Sum, float>) {
        Store(row + x + 1, ToFloat(sum), lanes);
      } else {
        Store(row + x + 1, sum, lanes);
      }
    };
    const auto terms = [&](i64 x, auto lanes) { return Term<Of>(LoadAsInt32(src + x, lanes)); };

    // An end column lacks a diagonal neighbour on one side, so it copies the one it has. For a
    // single source row 1 2 and offset 0, the new row is 0 3 2 0.
    row[0] = oneUp[1];
    // Stops one pixel short because the tip at x also reads pixel x + 1. The last pixel has no
    // right neighbour and is done alone.
    ForEachBlock<4>(width - 1, [&](i64 x, auto lanes) { triangles(x, lanes, terms(x, lanes) + terms(x + 1, lanes)); });
    triangles(width - 1, Partial<4>{1}, terms(width - 1, Partial<4>{1}));
    row[width + 1] = oneUp[width];
  }
};

template <typename Layout>
Status CheckIntegral(ImageSize roi, auto src, auto... outputs) {
  // The first failing test decides the status. Widths are extended in i64, so one near the int
  // limit does not overflow. The number of rows is not tested: the caller must supply roi.height +
  // kExtra of them in each output.
  if (AnyNull(src, outputs...)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepShorterThan(roi.width, src) || AnyStepShorterThan(i64{roi.width} + Layout::kExtra, outputs...))
    return StatusBadStep;
  if (AnyStepMisaligned(src, outputs...)) return StatusMisalignedStep;
  return StatusOk;
}

template <typename Layout, Terms Of, typename T, typename Sum>
void Integrate(Rows<const T> src, Rows<Sum> dst, ImageSize roi, Sum offset) {
  // These rows stand in for the output above the first source row, and bring the offset into the
  // sums. The loop below must run from top to bottom, as each row reads earlier output.
  for (int y = 0; y < Layout::kExtra; ++y) std::fill_n(dst[y], i64{roi.width} + Layout::kExtra, offset);
  for (int y = 0; y < roi.height; ++y) Layout::template Row<Of>(src[y], dst, y, roi.width, offset);
}

template <typename Layout, typename T, typename Sum>
Status Integral(Rows<const T> src, Rows<Sum> dst, ImageSize roi, Sum offset) {
  if (const Status status = CheckIntegral<Layout>(roi, src, dst)) return status;
  Integrate<Layout, Terms::kPixels>(src, dst, roi, offset);
  return StatusOk;
}

template <typename Layout, typename Sum, typename Square>
Status SqrIntegral(Rows<const u8> src, Rows<Sum> dst, Rows<Square> squares, ImageSize roi, Sum offset,
                   Square squareOffset) {
  if (const Status status = CheckIntegral<Layout>(roi, src, dst, squares)) return status;
  Integrate<Layout, Terms::kPixels>(src, dst, roi, offset);
  // The source is read again after `dst` is complete, so `dst` must not overlap it.
  Integrate<Layout, Terms::kSquares>(src, squares, roi, squareOffset);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiIntegral_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize) {
  return Integral<Upright, float, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, 0);
}

// A float holds whole numbers exactly up to 2^24. With `val` 0, 65793 pixels of 255 still fit
// (16777215); larger sums may be rounded.
Status vyxiIntegral_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                              float val) {
  return Integral<Upright, u8, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, val);
}

Status vyxiIntegral_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, ImageSize roiSize,
                              int32_t val) {
  return Integral<Upright, u8, i32>({pSrc, srcStep}, {pDst, dstStep}, roiSize, val);
}

Status vyxiSqrIntegral_8u32f64f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, double* pSqr,
                                    int sqrStep, ImageSize roiSize, float val, double valSqr) {
  return SqrIntegral<Upright, float, double>({pSrc, srcStep}, {pDst, dstStep}, {pSqr, sqrStep}, roiSize, val, valSqr);
}

Status vyxiSqrIntegral_8u32s64f_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, double* pSqr,
                                    int sqrStep, ImageSize roiSize, int32_t val, double valSqr) {
  return SqrIntegral<Upright, i32, double>({pSrc, srcStep}, {pDst, dstStep}, {pSqr, sqrStep}, roiSize, val, valSqr);
}

// With `valSqr` 0, squares wrap from 33026 pixels of 255 on, as 33026 * 65025 exceeds 2^31 - 1.
// Differences of corners stay right while the window's own sum fits 32 bits.
Status vyxiSqrIntegral_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int32_t* pSqr,
                                 int sqrStep, ImageSize roiSize, int32_t val, int32_t valSqr) {
  return SqrIntegral<Upright, i32, i32>({pSrc, srcStep}, {pDst, dstStep}, {pSqr, sqrStep}, roiSize, val, valSqr);
}

// The output takes roiSize.width + 2 sums in each of roiSize.height + 2 rows.
Status vyxiTiltedIntegral_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                    float val) {
  return Integral<Tilted, u8, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, val);
}

Status vyxiTiltedIntegral_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, ImageSize roiSize,
                                    int32_t val) {
  return Integral<Tilted, u8, i32>({pSrc, srcStep}, {pDst, dstStep}, roiSize, val);
}

Status vyxiTiltedSqrIntegral_8u32f64f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, double* pSqr,
                                          int sqrStep, ImageSize roiSize, float val, double valSqr) {
  return SqrIntegral<Tilted, float, double>({pSrc, srcStep}, {pDst, dstStep}, {pSqr, sqrStep}, roiSize, val, valSqr);
}

Status vyxiTiltedSqrIntegral_8u32s64f_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, double* pSqr,
                                          int sqrStep, ImageSize roiSize, int32_t val, double valSqr) {
  return SqrIntegral<Tilted, i32, double>({pSrc, srcStep}, {pDst, dstStep}, {pSqr, sqrStep}, roiSize, val, valSqr);
}

Status vyxiTiltedSqrIntegral_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int32_t* pSqr,
                                       int sqrStep, ImageSize roiSize, int32_t val, int32_t valSqr) {
  return SqrIntegral<Tilted, i32, i32>({pSrc, srcStep}, {pDst, dstStep}, {pSqr, sqrStep}, roiSize, val, valSqr);
}
