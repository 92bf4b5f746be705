// The separable filter's spec: a header, then the row taps and the column taps, with no gaps and at any address.
#pragma once

#include <cstdlib>

#include "core/memory.h"
#include "vyxkq/separable.h"

namespace vyx {

// The taps that go with a source type.
template <typename Src>
using SeparableTap = std::conditional_t<kIs<Src, u8, i16>, i16, float>;

// The kernel of one direction.
template <typename Tap>
struct SeparableKernel {
  const Unaligned<Tap>* taps;  // null if the spec holds the other kind
  i64 length;
  i32 divisor;

  // An even kernel reaches one pixel further right, or down.
  i64 before() const { return (length - 1) / 2; }
  i64 after() const { return length / 2; }

  float operator[](i64 k) const { return static_cast<Tap>(taps[k]); }
  float reciprocal() const { return 1 / static_cast<float>(divisor); }
};

// Times the largest pixel, this bounds every partial sum.
inline i64 TapMagnitude(SeparableKernel<i16> kernel) {
  i64 magnitude = 0;
  for (i64 k = 0; k < kernel.length; ++k) magnitude += std::abs(i16{kernel.taps[k]});
  return magnitude;
}

template <typename Tap>
struct SeparableKernels {
  SeparableKernel<Tap> row, column;
};

struct SeparableSpecHeader {
  i32 kernelKind;  // 0 for 16-bit taps, 1 for float taps
  i32 kernelWidth;
  i32 kernelHeight;
  i32 divisor;
  i32 scaleFactor;
  i32 padding;
  const Unaligned<i16>* pRowTaps16s;
  const Unaligned<float>* pRowTaps32f;
  const Unaligned<i16>* pColumnTaps16s;
  const Unaligned<float>* pColumnTaps32f;
  i32 numChannels;
  i32 endPadding;
};
static_assert(offsetof(SeparableSpecHeader, pRowTaps16s) == 24 && offsetof(SeparableSpecHeader, numChannels) == 56 &&
              sizeof(SeparableSpecHeader) == 64);

template <typename Tap>
SeparableKernels<Tap> ReadSeparableKernels(const FilterSeparableSpec* spec) {
  const auto header = ReadUnaligned<SeparableSpecHeader>(spec);
  if constexpr (kIs<Tap, i16>) {
    return {{header.pRowTaps16s, header.kernelWidth, header.divisor},
            {header.pColumnTaps16s, header.kernelHeight, header.divisor}};
  } else {
    return {{header.pRowTaps32f, header.kernelWidth, 1}, {header.pColumnTaps32f, header.kernelHeight, 1}};
  }
}

}  // namespace vyx
