#include "filter/derivative/kernels.h"

#include "core/scratch.h"
#include "filter/derivative/columns_first.h"
#include "filter/fixed/row_sweep.h"

namespace vyx {
namespace {

// The row results of the window's other rows wait in a ring, so a source row is done with before it is overwritten.
template <typename Mask>
[[gnu::flatten]] void FilterRowsFirst(Rows<const float> src, Rows<float> dst, ImageSize size, u8* work) {
  constexpr int kRadius = Mask::kRadius, kKept = 2 * kRadius;
  const Rows<float> ring = Scratch(work).TakeRows<float>(size.width, kKept, 32);
  const auto rowPass = [](const float* pixels, auto lanes) {
    return Mask::kAlongRows(RowWindow<kRadius>(pixels, lanes));
  };

  // Slot (y + radius) % kKept holds source row y.
  for (int slot = 0; slot < kKept; ++slot) {
    ForEachBlockThenPixel(
        size.width, [&](i64 x, auto lanes) { Store(ring[slot] + x, rowPass(src[slot - kRadius] + x, lanes), lanes); });
  }
  for (i64 y = 0; y < size.height; ++y) {
    const auto kept = Gather<kRadius>([&](int offset) { return ring[(y + offset + kRadius) % kKept]; });
    const float* const lowest = src[y + kRadius];
    float* const out = dst[y];
    ForEachBlockThenPixel(size.width, [&](i64 x, auto lanes) {
      const auto window = Gather<kRadius>(
          [&](int offset) { return offset < kRadius ? Load(kept[offset] + x, lanes) : rowPass(lowest + x, lanes); });
      Store(kept[kRadius] + x, window[kRadius], lanes);
      Store(out + x, Mask::kDownColumns(window), lanes);
    });
  }
}

template <typename T, typename Mask3, typename Mask5>
void DerivRegion(Rows<const T> src, Rows<Derivative<T>> dst, ImageSize size, MaskSizeCode mask, u8* work);

template <typename T, typename Mask3, typename Mask5>
void DerivStrip(Rows<const T> src, Rows<Derivative<T>> dst, ImageSize size, MaskSizeCode mask, u8* work) {
  if constexpr (kIs<T, float>) {
    (mask == MaskSize3x3 ? FilterRowsFirst<Mask3> : FilterRowsFirst<Mask5>)(src, dst, size, work);
  } else {
    DerivRegion<T, Mask3, Mask5>(src, dst, size, mask, work);  // integers are exact in either order
  }
}

template <typename T, typename Mask3, typename Mask5>
void DerivRegion(Rows<const T> src, Rows<Derivative<T>> dst, ImageSize size, MaskSizeCode mask, u8* work) {
  if constexpr (kIs<T, float>) {
    if (src.first == dst.first) return DerivStrip<T, Mask3, Mask5>(src, dst, size, mask, work);
  }
  for (int y = 0; y < size.height; ++y) {
    if (mask == MaskSize3x3) {
      FilterColumnsFirst<Mask3>(src.From(0, y), {dst[y]}, size.width);
    } else {
      FilterColumnsFirst<Mask5>(src.From(0, y), {dst[y]}, size.width);
    }
  }
}

// The pixel minus the one above it and `Shift` to the right. It goes upward, and so works in place.
template <typename T, int Shift>
void DerivDiagonal(Rows<const T> src, Rows<Derivative<T>> dst, ImageSize size, MaskSizeCode /*mask*/, u8* /*work*/) {
  for (int y = size.height - 1; y >= 0; --y) {
    const T *const row = src[y], *const above = src[y - 1] + Shift;
    Derivative<T>* const out = dst[y];
    ForEachBlockThenPixel(size.width, [&](i64 x, auto lanes) {
      Store(out + x, LoadAsSum(row + x, lanes) - LoadAsSum(above + x, lanes), lanes);
    });
  }
}

template <typename T, typename Mask3, typename Mask5 = Mask3>
constexpr DerivKernels<T> kSeparable = {DerivStrip<T, Mask3, Mask5>, DerivRegion<T, Mask3, Mask5>};

// Its strip kernel alone adds the outer rows first.
using PrewittX = SeparableMask<Deriv3, Box3InOrder>;
using PrewittXStrip = SeparableMask<Deriv3, Box3>;

template <typename T>
constexpr DerivKernels<T> DerivKernelTable[DerivKindSobelNegX + 1] = {
    // DerivSobelXStrip, DerivSobelXRegion
    kSeparable<T, SeparableMask<Deriv3, Smooth3>, SeparableMask<Deriv5, Smooth5>>,
    // DerivSobelYStrip, DerivSobelYRegion
    kSeparable<T, SeparableMask<Smooth3, NegDeriv3>, SeparableMask<Smooth5, NegDeriv5>>,
    // DerivScharrXStrip, DerivScharrXRegion
    kSeparable<T, SeparableMask<NegDeriv3, ScharrSmooth3>>,
    // DerivScharrYStrip, DerivScharrYRegion
    kSeparable<T, SeparableMask<ScharrSmooth3, NegDeriv3>>,
    // DerivPrewittXStrip, DerivPrewittXRegion
    {DerivStrip<T, PrewittXStrip, PrewittXStrip>, DerivRegion<T, PrewittX, PrewittX>},
    // DerivPrewittYStrip, DerivPrewittYRegion
    kSeparable<T, SeparableMask<Box3InOrder, NegDeriv3>>,
    // DerivDiagonalStrip, DerivDiagonalRegion
    {DerivDiagonal<T, -1>, DerivDiagonal<T, -1>},
    // DerivAntiDiagonalStrip, DerivAntiDiagonalRegion
    {DerivDiagonal<T, 1>, DerivDiagonal<T, 1>},
    // DerivSobelXXStrip, DerivSobelXXRegion
    kSeparable<T, SeparableMask<SecondDeriv3, Smooth3>, SeparableMask<SecondDeriv5, Smooth5>>,
    // DerivSobelYYStrip, DerivSobelYYRegion
    kSeparable<T, SeparableMask<Smooth3, SecondDeriv3>, SeparableMask<Smooth5, SecondDeriv5>>,
    // DerivSobelNegXStrip, DerivSobelNegXRegion
    kSeparable<T, SeparableMask<NegDeriv3, Smooth3>, SeparableMask<NegDeriv5, Smooth5>>,
};

}  // namespace

template <typename T>
DerivKernels<T> DerivKernelsOf(DerivFilterKind kind) {
  return DerivKernelTable<T>[kind];
}

template DerivKernels<u8> DerivKernelsOf(DerivFilterKind);
template DerivKernels<float> DerivKernelsOf(DerivFilterKind);

}  // namespace vyx
