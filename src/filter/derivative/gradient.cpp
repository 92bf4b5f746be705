/*
 * Computes both derivatives of an image row by row and, where asked, derives the magnitude and
 * angle from the two rows just written. The Sobel and Scharr entry points check their arguments,
 * pick a row kernel and pass it to DerivBorderRows, which walks the pieces of the region. A
 * derivative the caller leaves out is still computed, into a spare row at the start of the work
 * buffer, because the magnitude and angle may need it. The central differences walk the pieces in
 * the same way but have their own kernel, no spare rows and no checks.
 */
#include "filter/derivative/derivative.h"

#include "core/float_block.h"
#include "core/polar.h"
#include "filter/derivative/columns_first.h"
#include "filter/derivative/pieces.h"

namespace vyx {
namespace {

// A region with a shorter side is copied whole.
constexpr int MinSideForStrips(int radius) { return 4 * radius; }

// The i16 sum does not saturate, so it needs |dx| + |dy| to stay within 32767. A 3x3 Sobel of
// bytes gives at most 4 * 255 = 1020 for each, 2040 together.
template <typename T>
void MagnitudeL1Row(const T* dx, const T* dy, T* dst, int length) {
  ForEachOverlappingBlock<8>(length, [&](i64 x, auto lanes) {
    const Vector<T> a = Load(dx + x, lanes), b = Load(dy + x, lanes);
    if constexpr (kIs<T, float>) {
      Store(dst + x, Abs(a) + Abs(b), lanes);
    } else {
      Store(dst + x, _mm_add_epi16(_mm_abs_epi16(a), _mm_abs_epi16(b)), lanes);
    }
  });
}

// Any norm other than L1 is taken as L2 here; DerivBorderCheckArgs has already refused other
// values whenever a magnitude is wanted. The 0 passed for integers is the scale factor, which
// leaves the result unscaled.
template <typename T>
void MagnitudeRow(GradientNorm norm, const T* dx, const T* dy, T* dst, int length) {
  if (norm == GradientNormL1) {
    MagnitudeL1Row(dx, dy, dst, length);
  } else if constexpr (kIs<T, float>) {
    Magnitude_32f(dx, dy, dst, length);
  } else {
    Magnitude_16s_Sfs(dx, dy, dst, length, 0);
  }
}

void AngleRow(const float* dy, const float* dx, float* dst, int length) { Atan2_32f(dy, dx, dst, length); }

// The arctangent takes floats, so the integers are converted in chunks of at most 64 on the stack,
// which keeps the work buffer free of any room for them. Every i16 is exact as a float.
void AngleRow(const i16* dy, const i16* dx, float* dst, int length) {
  ForEachBlock<64>(length, [&](i64 x, auto chunk) {
    float floatY[64], floatX[64];
    ForEachBlock<8>(chunk.count, [&](i64 i, auto lanes) {
      Store(floatY + i, LoadAsFloat(dy + x + i, lanes));
      Store(floatX + i, LoadAsFloat(dx + x + i, lanes));
    });
    Atan2_32f(floatY, floatX, dst + x, chunk.count);
  });
}

// Both derivatives of the first row of `src`. Each kernel finishes its own row, and so serves as DerivSobelTail,
// DerivSobel5Tail or DerivScharrTail too.
template <typename T>
using DerivRowKernel = void (*)(Rows<const T> src, std::array<Derivative<T>*, 2> dxAndDy, i64 width);

// The first mask yields dx and the second dy, the order in which DerivBorderRows passes its two
// row pointers. Swapping the masks would swap the outputs without any error.
template <typename T>
constexpr DerivRowKernel<T> DerivSobelRows =
    FilterColumnsFirst<SeparableMask<Deriv3, Smooth3InPairs>, SeparableMask<Smooth3InPairs, NegDeriv3>>;
template <typename T>
constexpr DerivRowKernel<T> DerivSobel5Rows =
    FilterColumnsFirst<SeparableMask<Deriv5, Smooth5>, SeparableMask<Smooth5, NegDeriv5>>;
// Both masks use NegDeriv3, so dx has the opposite sign to Sobel's. Where every row reads 10, 20,
// 30, Sobel gives (10 - 30) * 4 = -80 at the middle pixel and Scharr (30 - 10) * 16 = 320.
template <typename T>
constexpr DerivRowKernel<T> DerivScharrRows =
    FilterColumnsFirst<SeparableMask<NegDeriv3, ScharrSmooth3>, SeparableMask<ScharrSmooth3, NegDeriv3>>;

// The buffer holds two rows for derivatives that the caller does not want, then one bordered copy. There is no room to
// align either.
template <typename T>
void DerivBorderRows(DerivRowKernel<T> kernel, int radius, Rows<const T> src, const GradientOutputs<T>& outputs,
                     ImageSize roi, BorderType border, T borderValue, u8* buffer) {
  using Out = Derivative<T>;
  Out* const spareRows = reinterpret_cast<Out*>(buffer);
  const i64 rowBytes = roi.width * kSizeOf<Out>;
  // A step of zero makes every y land on the same spare row, so each image row overwrites the one
  // before. For a byte source 100 pixels wide, the spare rows start at bytes 0 and 200 and the
  // bordered copy at 400.
  const Rows<Out> dxRows = IsNull(outputs.dx) ? Rows<Out>{spareRows, 0} : outputs.dx;
  const Rows<Out> dyRows = IsNull(outputs.dy) ? Rows<Out>{AddBytes(spareRows, rowBytes), 0} : outputs.dy;

  const bool small = std::min(roi.width, roi.height) < MinSideForStrips(radius);
  ForEachPiece(src, roi, border, borderValue, radius, small, buffer + 2 * rowBytes, [&](const Piece<T>& piece) {
    const auto [x, top, width, height] = piece.rect;
    // The magnitude and angle must follow their own row's kernel call at once: a spare row keeps
    // its values only until the next y. Source rows count from the top of the piece, output rows
    // from the top of the region.
    for (int y = top; y < top + height; ++y) {
      Out *const dx = dxRows[y] + x, *const dy = dyRows[y] + x;
      kernel(piece.src.From(0, y - top), {dx, dy}, width);
      if (!IsNull(outputs.magnitude)) MagnitudeRow(outputs.norm, dx, dy, outputs.magnitude[y] + x, width);
      if (!IsNull(outputs.angle)) AngleRow(dy, dx, outputs.angle[y] + x, width);
    }
  });
}

// Right minus left and above minus below, not halved.
template <typename T>
[[gnu::flatten]] void CentralDifferences(const Piece<T>& piece, const GradientOutputs<T>& outputs) {
  // Reads one pixel beyond the piece on all four sides, hence the radius of 1 in
  // DerivCentralBorder. Both dx and dy are written without a null test, so the caller must supply
  // both. With 10 to the left, 50 to the right, 7 above and 9 below, dx is 40 and dy is -2.
  for (i64 y = 0; y < piece.rect.height; ++y) {
    const T *const above = piece.src[y - 1], *const row = piece.src[y], *const below = piece.src[y + 1];
    Derivative<T>* const dx = outputs.dx[piece.rect.y + y] + piece.rect.x;
    Derivative<T>* const dy = outputs.dy[piece.rect.y + y] + piece.rect.x;
    ForEachOverlappingBlock<8>(piece.rect.width, [=](i64 x, auto lanes) {
      Store(dx + x, LoadAsSum(row + x + 1, lanes) - LoadAsSum(row + x - 1, lanes), lanes);
      Store(dy + x, LoadAsSum(above + x, lanes) - LoadAsSum(below + x, lanes), lanes);
    });
  }
}

// A null image passes whatever its step. Callers test the returned status as a condition, which
// works because StatusOk converts to false.
template <typename T>
Status CheckStepIfGiven(Rows<T> image) {
  if (IsNull(image)) return StatusOk;
  if (AnyStepNotPositive(image)) return StatusBadStep;
  return AnyStepMisaligned(image) ? StatusMisalignedStep : StatusOk;
}

template <typename T>
Status DerivBorderCheckArgs(Rows<const T> src, const GradientOutputs<T>& outputs, ImageSize roi, BorderType border,
                            const u8* buffer) {
  if (!IsFilterBorder(border)) return StatusBadBorder;
  if (IsNull(src)) return StatusNullPointer;
  if (const Status status = CheckStepIfGiven(src)) return status;
  if (IsNull(buffer)) return StatusNullPointer;
  for (const auto& output : {outputs.dx, outputs.dy, outputs.magnitude})
    if (const Status status = CheckStepIfGiven(output)) return status;
  // The norm matters only with a magnitude, so any value passes when none is requested.
  if (!IsNull(outputs.magnitude) && !IsOneOf(outputs.norm, GradientNormL1, GradientNormL2)) return StatusBadArgument;
  // The angle is float for every pixel type, so it cannot join the list above, whose elements must
  // share one type.
  if (const Status status = CheckStepIfGiven(outputs.angle)) return status;
  return IsEmpty(roi) ? StatusBadSize : StatusOk;
}

}  // namespace

template <typename T>
Status DerivSobelBorder(Rows<const T> src, const GradientOutputs<T>& outputs, ImageSize roi, MaskSizeCode mask,
                        BorderType border, T borderValue, u8* buffer) {
  if (const Status status = DerivBorderCheckArgs(src, outputs, roi, border, buffer)) return status;
  if (!IsFixedMask(mask)) return StatusBadMaskSize;

  // IsFixedMask has already passed, so a mask that is not 3x3 is 5x5.
  const DerivRowKernel<T> kernel = mask == MaskSize3x3 ? DerivSobelRows<T> : DerivSobel5Rows<T>;
  DerivBorderRows(kernel, MaskRadius(mask), src, outputs, roi, border, borderValue, buffer);
  return StatusOk;
}

template <typename T>
Status DerivScharrBorder(Rows<const T> src, const GradientOutputs<T>& outputs, ImageSize roi, MaskSizeCode mask,
                         BorderType border, T borderValue, u8* buffer) {
  if (const Status status = DerivBorderCheckArgs(src, outputs, roi, border, buffer)) return status;
  if (mask != MaskSize3x3) return StatusBadMaskSize;

  DerivBorderRows(DerivScharrRows<T>, 1, src, outputs, roi, border, borderValue, buffer);
  return StatusOk;
}

template <typename T>
void DerivCentralBorder(Rows<const T> src, const GradientOutputs<T>& outputs, ImageSize roi, BorderType border,
                        T borderValue, u8* buffer) {
  // Two strips one pixel thick need a side of at least two, so only a side of one pixel has the
  // region copied whole.
  ForEachPiece(src, roi, border, borderValue, 1, std::min(roi.width, roi.height) == 1, buffer,
               [&](const Piece<T>& piece) { CentralDifferences(piece, outputs); });
}

template <typename T>
using GradientFilter = Status(Rows<const T>, const GradientOutputs<T>&, ImageSize, MaskSizeCode, BorderType, T, u8*);

template GradientFilter<u8> DerivSobelBorder<u8>;
template GradientFilter<float> DerivSobelBorder<float>;
template GradientFilter<u8> DerivScharrBorder<u8>;
template GradientFilter<float> DerivScharrBorder<float>;
template void DerivCentralBorder(Rows<const u8>, const GradientOutputs<u8>&, ImageSize, BorderType, u8, u8*);
template void DerivCentralBorder(Rows<const float>, const GradientOutputs<float>&, ImageSize, BorderType, float, u8*);

// Mirrors the buffer use of DerivBorderRows, including its threshold for copying the region whole,
// so the two must change together. For bytes with radius 1, a 100 by 3 region is copied whole and
// takes 102 * 5 + 400 = 910 bytes, while 100 by 4 needs only strips and takes 102 * 3 + 400 = 706.
// The channel count scales the copy but not the two spare rows.
ByteCount DerivBorderBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, int channels) {
  const int radius = MaskRadius(mask);
  const i64 shorter = std::min(roi.width, roi.height), longer = std::max(roi.width, roi.height);
  const i64 thickness = shorter < MinSideForStrips(radius) ? shorter : radius;
  const i64 elementSize = srcType == DataType8u ? 1 : srcType == DataType32f ? 4 : 2;
  const i64 derivativeSize = srcType == DataType8u ? 2 : 4;
  return ByteCount(longer + 2 * radius) * (thickness + 2 * radius) * channels * elementSize +
         2 * derivativeSize * roi.width;
}

Status DerivBorderGetBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, int channels, int* size) {
  if (size == nullptr) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (!IsFixedMask(mask)) return StatusBadMaskSize;
  if (!IsOneOf(srcType, DataType8u, DataType16u, DataType16s, DataType32f)) return StatusBadDataType;
  if (!IsOneOf(channels, 1, 3)) return StatusChannelCount;
  return ReportSize(DerivBorderBufferSize(roi, mask, srcType, channels), size);
}

}  // namespace vyx
