/*
 * Subtracts, multiplies by a constant and converts to float over whole regions. The public
 * functions check the region first, and the integer ones then settle the scale factors and
 * constants that need no arithmetic. The rest goes to ForEachRun with a row function, which may
 * receive the whole region as one long run. Scaled integer rows pass through ScaledRow, where
 * results are formed exactly in 32 bits, shifted, and only then saturated to the element type.
 */
#include "image/arithmetic.h"

#include "core/machine.h"
#include "core/runs.h"
#include "image/convert_rows.h"
#include "image/copy.h"

namespace vyx {
namespace {

// Divides by 2^shift, for a shift of 1 to 30. Half less one, plus the lowest kept bit, sends a tie to the even side.
VYX_INLINE I32x4 ShiftRight(I32x4 value, int shift) {
  // With a shift of 2, 6 (1.5) has the odd quotient 1 and gives (6 + 1 + 1) >> 2 = 2, while 10
  // (2.5) has the even quotient 2 and gives (10 + 1 + 0) >> 2 = 2.
  const __m128i count = _mm_cvtsi32_si128(shift);
  const I32x4 odd = I32x4(_mm_sra_epi32(value, count)) & Splat(1);
  return _mm_sra_epi32(value + Splat((1 << (shift - 1)) - 1) + odd, count);
}

// Multiplies by 2^shift, for a shift of 0 to 16, up to 2^16: enough to saturate any type. At 16 only the sign is left.
VYX_INLINE I32x4 ShiftLeft(I32x4 value, int shift) {
  // Clamping before the shift keeps high bits from being lost. At a shift of 14 the bound is 4: 3
  // gives exactly 49152, and 1000 gives 65536, which the packing then saturates.
  const i32 bound = 1 << (16 - shift);
  return _mm_sll_epi32(Min(Max(value, Splat(-bound)), Splat(bound)), _mm_cvtsi32_si128(shift));
}

// Writes the scaled row of exact(x, lanes), which gives four 32-bit results.
template <typename T, typename Exact>
VYX_INLINE void ScaledRow(T* dst, i64 length, int scaleFactor, Exact exact) {
  const auto write = [&](auto scale) {
    WriteRun(dst, length, Stores::kOrdinary, [&](i64 x, auto lanes) {
      return PackSaturated<T>(lanes, [&](int first, auto four) { return scale(exact(x + first, four)); });
    });
  };
  if (scaleFactor > 0) return write([=](I32x4 value) { return ShiftRight(value, scaleFactor); });
  // The factor is limited before it is negated, so the lowest int cannot overflow; -20 acts as
  // -16.
  write([shift = -std::max(scaleFactor, -16)](I32x4 value) { return ShiftLeft(value, shift); });
}

// With a scale factor it serves as SubRowShiftRight1, SubRowShiftRight, SubRowShiftLeft and, at the widest shift,
// SubRowSign.
template <typename T>
[[gnu::flatten]] void SubRow(const T* src1, const T* src2, T* dst, i64 length, int scaleFactor) {
  if constexpr (kIs<T, float>) {
    WriteRun(dst, length, Stores::kOrdinary,
             [=](i64 x, auto lanes) { return Load(src2 + x, lanes) - Load(src1 + x, lanes); });
  } else if (scaleFactor == 0) {
    WriteRun(dst, length, Stores::kOrdinary,
             [=](i64 x, auto lanes) { return SubSaturated(Load(src2 + x, lanes), Load(src1 + x, lanes)); });
  } else {
    // Widening must come before the subtraction. For i16, 30000 - (-30000) at factor 1 is 30000,
    // but a difference saturated first would give 16384.
    ScaledRow(dst, length, scaleFactor,
              [=](i64 x, auto lanes) { return LoadAsInt32(src2 + x, lanes) - LoadAsInt32(src1 + x, lanes); });
  }
}

// Likewise as MulCRowShiftRight1, MulCRowShiftRight, MulCRowShiftLeft and MulCRowSign.
[[gnu::flatten]] void MulCRow(const i16* src, i16 value, i16* dst, i64 length, int scaleFactor) {
  if (scaleFactor == 0) {
    WriteRun(dst, length, Stores::kOrdinary, [=](i64 x, auto lanes) -> I16x8 {
      // Interleaving the low and high halves rebuilds the 32-bit products. For 300 * 200 the
      // halves are -5536 and 0, together 60000, which the pack saturates to 32767.
      const I16x8 pixels = Load(src + x, lanes), low = pixels * Splat(value),
                  high = _mm_mulhi_epi16(pixels, Splat(value));
      return _mm_packs_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high));
    });
  } else {
    ScaledRow(dst, length, scaleFactor,
              [=](i64 x, auto lanes) { return LoadAsInt32(src + x, lanes) * Splat<i32>(value); });
  }
}

[[gnu::flatten]] void MulCRow(const float* src, float value, float* dst, i64 length) {
  WriteRun(dst, length, Stores::kOrdinary, [=](i64 x, auto lanes) { return value * Load(src + x, lanes); });
}

}  // namespace

template <typename T>
Status SubElements(Rows<const T> src1, Rows<const T> src2, Rows<T> dst, ImageSizeL size, int scaleFactor) {
  if (const Status status = CheckRegion(size, src1, src2, dst)) return status;
  // For u8 at factor 9, 255 / 512 is below one half; at factor 8, 255 / 256 still rounds to 1. The
  // test also keeps the shift within the range of ShiftRight.
  if (std::integral<T> && scaleFactor > 8 * kSizeOf<T>) return Set(0, dst, size);  // every difference rounds to 0

  const auto subRow = [=](const T* a, const T* b, T* to, i64 length) { SubRow(a, b, to, length, scaleFactor); };
  ForEachRun(size.width, size.height, subRow, src1, src2, dst);
  return StatusOk;
}

// The body is in a source file, so an element type without a line here compiles in callers but
// does not link.
template Status SubElements(Rows<const u8>, Rows<const u8>, Rows<u8>, ImageSizeL, int);
template Status SubElements(Rows<const u16>, Rows<const u16>, Rows<u16>, ImageSizeL, int);
template Status SubElements(Rows<const i16>, Rows<const i16>, Rows<i16>, ImageSizeL, int);
template Status SubElements(Rows<const float>, Rows<const float>, Rows<float>, ImageSizeL, int);

Status MulC_16s_C1RSfs(Rows<const i16> src, i16 value, Rows<i16> dst, ImageSizeL size, int scaleFactor) {
  if (const Status status = CheckRegion(size, src, dst)) return status;
  // At factor 31 even 2^30 is only a tie at one half, which goes to the even 0.
  if (value == 0 || scaleFactor > 30) return Set(0, dst, size);  // no product exceeds 2^30
  if (value == 1 && scaleFactor == 0) return Copy(src, dst, size);

  const auto mulRow = [=](const i16* from, i16* to, i64 length) { MulCRow(from, value, to, length, scaleFactor); };
  ForEachRun(size.width, size.height, mulRow, src, dst);
  return StatusOk;
}

Status MulC_32f_C1R(Rows<const float> src, float value, Rows<float> dst, ImageSizeL size) {
  if (const Status status = CheckRegion(size, src, dst)) return status;
  // A value of 0 gets no fill here, because a NaN or infinite pixel times 0 is NaN.
  const auto mulRow = [=](const float* from, float* to, i64 length) { MulCRow(from, value, to, length); };
  ForEachRun(size.width, size.height, mulRow, src, dst);
  return StatusOk;
}

Status Convert_16u32f_C1R(Rows<const u16> src, Rows<float> dst, ImageSizeL size) {
  if (const Status status = CheckRegionAndSteps(size, src, dst)) return status;

  const i64 traffic = size.width * size.height * (kSizeOf<u16> + kSizeOf<float>);
  // The cache size is asked for only above 512 KiB of reads and writes together, 6 bytes a pixel.
  // If it is unknown, the row is not streamed.
  const std::optional<i64> cache = traffic > 512 << 10 ? MaxCacheBytes() : std::nullopt;
  const Stores stores = StreamIf(cache && traffic >= *cache);
  const auto convertRow = [=](const u16* from, float* to, i64 length) { ConvertRow(from, to, length, stores); };
  ForEachRun(size.width, size.height, convertRow, src, dst);
  return StatusOk;
}

}  // namespace vyx
