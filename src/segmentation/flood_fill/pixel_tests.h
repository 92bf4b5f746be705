// Tests of sixteen pixels at a time, with a bit for each pixel as the answer.
#pragma once

#include <array>

#include "core/vector.h"

namespace vyx::fill {

inline constexpr int kBlock = 16;

template <typename T, int Channels>
using Pixel = std::array<T, Channels>;

template <typename T, int Channels>
Pixel<T, Channels> PixelAt(const T* elements) {
  return ReadUnaligned<Pixel<T, Channels>>(elements);
}

// `count` is from 0 to 31.
// A value for each channel, repeated along a row.
template <typename T, int Channels>
class ChannelPattern {
 public:
  explicit ChannelPattern(const Pixel<T, Channels>& pixel) {
    for (int i = 0; i < Channels * kLanes<T>; ++i) elements_[i] = pixel[i % Channels];
  }

  // The vector that lies this many elements, a whole number of vectors, after the start of a pixel.
  VYX_INLINE Vector<T> At(int offset) const { return Load(elements_ + offset % (Channels * kLanes<T>)); }

 private:
  T elements_[Channels * kLanes<T>];
};

// A bit for each lane with lower <= value <= upper.
template <typename T>
VYX_INLINE u32 Within(IntVector<T> value, IntVector<T> lower, IntVector<T> upper) {
  return LaneBits(Equal(Max(value, lower), value) & Equal(Min(value, upper), value));
}
VYX_INLINE u32 Within(F32x8 value, F32x8 lower, F32x8 upper) {
  return LaneBits(_mm256_and_ps(_mm256_cmp_ps(lower, value, _CMP_LE_OQ), _mm256_cmp_ps(value, upper, _CMP_LE_OQ)));
}

// Bit i of the result is the AND of bits 3i to 3i + 2.
constexpr u32 AllOfEachThree(u64 bits) {
  bits &= bits >> 1 & bits >> 2 & 0x249249249249;
  bits = (bits | bits >> 2) & 0x0C30C30C30C3;
  bits = (bits | bits >> 4) & 0x00F00F00F00F;
  bits = (bits | bits >> 8) & 0x0000FF0000FF;
  return static_cast<u32>((bits | bits >> 16) & 0xFFFF);
}

// Which of the next `available` pixels, at most a block of them, pass in every channel. test(offset, lanes) gives a bit
// for each element of the vector that starts `offset` elements into the block.
template <typename T, int Channels, typename Test>
VYX_INLINE u32 TestPixels(i64 available, Test test) {
  constexpr int kElements = kBlock * Channels;
  u64 bits = 0;
  if (available >= kBlock) [[likely]] {
    Unroll<kElements / kLanes<T>>(
        [&](auto i) { bits |= u64{test(i * kLanes<T>, Whole<kLanes<T>>{})} << i * kLanes<T>; });
  } else {
    const int length = static_cast<int>(available) * Channels;
    for (int i = 0; i < length; i += kLanes<T>)
      bits |= u64{test(i, Partial<kLanes<T>>{std::min(length - i, kLanes<T>)})} << i;
    bits &= (u64{1} << length) - 1;
  }
  return Channels == 1 ? static_cast<u32>(bits) : AllOfEachThree(bits);
}

}  // namespace vyx::fill
