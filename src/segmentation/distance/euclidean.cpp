// The exact Euclidean distance, one axis after the other.
//
// The column pass finds each pixel's distance g to a zero in its own column. It runs across whole rows: downward into
// the destination, as integers, and then upward, just ahead of the row pass. In a row, column v offers pixel x the
// square (x - v)^2 + g(v)^2, and the row pass finds the lower envelope of these parabolas.

#include <bit>

#include "core/byte_count.h"
#include "core/checks.h"
#include "core/float_block.h"
#include "core/scratch.h"
#include "vyxkq/distance.h"

namespace vyx {
namespace {

// x^2 - 2 x column + offset. Two of them meet at half the difference of their offsets over that of their columns.
struct Parabola {
  i64 column;
  i64 offset;  // column^2 + g^2
};

ByteCount BufferSize(ImageSize roi) { return 52 * ByteCount{AlignUp(std::max(roi.width, roi.height), 4)} + 84; }

struct Workspace {
  i32* vertical;       // g, or the height for a column without a zero; from -1 to beyond the last block
  float* squares;      // with room to overrun
  Parabola* envelope;  // left to right

  Workspace(u8* buffer, i64 width) {
    Scratch scratch(buffer);
    vertical = scratch.Take<i32>(AlignUp(width, 8) + 8, 16) + 4;
    squares = scratch.Take<float>(width + 8, 16);
    envelope = scratch.Take<Parabola>(width, 16);
  }
};

// One row further from the same zero. `none` stays `none`.
VYX_INLINE I32x4 OneFurther(I32x4 distance, i32 none) { return Min(distance, Splat(none - 1)) + Splat(1); }

[[gnu::flatten]] void ColumnStepDown(const u8* src, i32* vertical, float* dst, i64 width, i32 none) {
  ForEachBlock<4>(width, [=](i64 x, auto lanes) {
    const I32x4 isZero = Equal(LoadAsInt32(src + x, lanes), Splat(0));
    const I32x4 distance = _mm_andnot_si128(isZero, OneFurther(Load(vertical + x), none));
    Store(vertical + x, distance);
    StoreBits(dst + x, distance, lanes);
  });
}

[[gnu::flatten]] void ColumnStepUp(const float* fromAbove, i32* vertical, i64 width, i32 none) {
  ForEachBlock<4>(width, [=](i64 x, auto lanes) {
    Store(vertical + x, Min(I32x4{LoadBits(fromAbove + x, lanes)}, OneFurther(Load(vertical + x), none)), lanes);
  });
}

// A bit for each of `count` columns that can be nearest to a non-zero pixel of the row: it has a zero, and that is not
// in the middle of a run of them.
VYX_INLINE u64 Contenders(const i32* vertical, i64 count, i32 none) {
  u64 bits = 0;
  for (i64 x = 0; x < count; x += 4) {
    const I32x4 own = Load(vertical + x), around = Load(vertical + x - 1) | own | Load(vertical + x + 1);
    const I32x4 contends = Greater(around, Splat(0)) & Greater(Splat(none), own);
    bits |= static_cast<u64>(_mm_movemask_ps(_mm_castsi128_ps(contends))) << x;
  }
  return bits;
}

// Whether `right` takes over from `middle` no later than that does from `left`.
VYX_INLINE bool IsHidden(Parabola left, Parabola middle, Parabola right) {
  return i128{right.offset - middle.offset} * (middle.column - left.column) <=
         i128{middle.offset - left.offset} * (right.column - middle.column);
}

// Returns the number of parabolas.
i64 BuildEnvelope(const i32* vertical, i64 width, i32 none, Parabola* envelope) {
  i64 count = 0;
  for (i64 block = 0; block < width; block += 64) {
    const i64 columns = std::min<i64>(width - block, 64);
    for (u64 bits = Contenders(vertical + block, columns, none) & ~u64{0} >> (64 - columns); bits != 0;
         bits &= bits - 1) {
      const i64 column = block + std::countr_zero(bits), g = vertical[column];
      const Parabola next = {column, column * column + g * g};
      while (count > 1 && IsHidden(envelope[count - 2], envelope[count - 1], next)) --count;
      envelope[count++] = next;
    }
  }
  return count;
}

// Each parabola writes at least one whole vector, which spares a branch; the next overwrites what is not its own. The
// doubles hold whole numbers below 2^53 for any region that has a buffer size, so the quotient truncates correctly too.
void EvaluateEnvelope(const Parabola* envelope, i64 count, i64 width, float* squares) {
  i64 begin = 0;
  for (i64 k = 0; k < count; ++k) {
    const Parabola own = envelope[k];
    i64 end = width;
    if (k + 1 < count) {
      const Parabola next = envelope[k + 1];
      const double meeting =
          static_cast<double>(next.offset - own.offset) / static_cast<double>(2 * (next.column - own.column));
      end = std::clamp(static_cast<i64>(meeting) + (next.offset >= own.offset), begin, width);
    }
    const double floor = static_cast<double>(own.offset - own.column * own.column);
    F64x4 dx = F64x4{0, 1, 2, 3} + static_cast<double>(begin - own.column);
    do {
      Store(squares + begin, ToFloat(dx * dx + floor));
      dx += 4;
    } while ((begin += 4) < end);
    begin = end;
  }
}

// The envelope does not cover the middle of a run of zeros.
[[gnu::flatten]] void TakeRoots(const float* squares, const i32* vertical, float* dst, i64 width) {
  ForEachBlock<8>(width, [=](i64 x, auto lanes) {
    const F32x8 isNonZero = Greater(LoadAsFloat(vertical + x), Splat(0.0f));
    Store(dst + x, _mm256_sqrt_ps(_mm256_and_ps(isNonZero, Load(squares + x, lanes))), lanes);
  });
}

Status TrueDistanceTransform(Rows<const u8> src, Rows<float> dst, ImageSize roi, u8* buffer) {
  if (IsNull(buffer)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, 1, src, dst)) return status;

  const i64 width = roi.width;
  const i32 none = roi.height;
  const Workspace work(buffer, width);
  std::fill_n(work.vertical - 1, AlignUp(width, 8) + 2, none);
  std::fill_n(work.squares, width, kHighest<float>);  // stays if there is no zero, and so no envelope

  for (i64 y = 0; y < roi.height; ++y) ColumnStepDown(src[y], work.vertical, dst[y], width, none);
  for (i64 y = roi.height - 1; y >= 0; --y) {
    ColumnStepUp(dst[y], work.vertical, width, none);
    EvaluateEnvelope(work.envelope, BuildEnvelope(work.vertical, width, none, work.envelope), width, work.squares);
    TakeRoots(work.squares, work.vertical, dst[y], width);
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiTrueDistanceTransformGetBufferSize_8u32f_C1R(ImageSize roiSize, int* pBufferSize) {
  if (IsNull(pBufferSize)) return StatusNullPointer;
  return IsEmpty(roiSize) ? StatusBadSize : ReportSize(BufferSize(roiSize), pBufferSize);
}

Status vyxiTrueDistanceTransform_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                           ImageSize roiSize, uint8_t* pBuffer) {
  return TrueDistanceTransform({pSrc, srcStep}, {pDst, dstStep}, roiSize, pBuffer);
}
