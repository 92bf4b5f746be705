// The mixtures of a few neighbouring pixels, one pixel in each lane of a vector.
#pragma once

#include "core/float_block.h"
#include "core/three_channels.h"
#include "motion/mixture_state.h"

namespace vyx {

// The compiler's own integer vector: what comparing two F32x4 gives, and what ?: selects by, lane by lane.
using Ints = i32 __attribute__((vector_size(16)));

VYX_INLINE F32x4 Each(float value) { return _mm_set1_ps(value); }
VYX_INLINE Ints Each(int value) { return Ints{} + value; }
VYX_INLINE bool Any(Ints mask) { return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0; }
VYX_INLINE Ints Min(Ints a, Ints b) { return a < b ? a : b; }

struct Colour {
  F32x4 c0, c1, c2;
};

VYX_INLINE Colour operator-(Colour a, Colour b) { return {a.c0 - b.c0, a.c1 - b.c1, a.c2 - b.c2}; }
VYX_INLINE Colour operator+(Colour a, Colour b) { return {a.c0 + b.c0, a.c1 + b.c1, a.c2 + b.c2}; }
VYX_INLINE Colour operator*(F32x4 factor, Colour a) { return {factor * a.c0, factor * a.c1, factor * a.c2}; }
VYX_INLINE F32x4 Dot(Colour a, Colour b) { return (a.c0 * b.c0 + a.c1 * b.c1) + a.c2 * b.c2; }

VYX_INLINE Colour Select(Ints mask, Colour a, Colour b) {
  return {mask ? a.c0 : b.c0, mask ? a.c1 : b.c1, mask ? a.c2 : b.c2};
}

struct Component {
  Colour mean;
  F32x4 variance;
};

// Width is 4, or 1 for a single pixel, which then fills every lane.
template <int Width>
class MixturePixels {
 public:
  MixturePixels(const FgmmState& state, i64 first) : state_(state), first_(first) {}

  static Colour LoadColour(const u8* pixels) {
    if constexpr (Width == 1) return {Each(1.0f * pixels[0]), Each(1.0f * pixels[1]), Each(1.0f * pixels[2])};
    const __m128i bytes = _mm_insert_epi32(LoadBits(pixels, Whole<8>{}), ReadUnaligned<i32>(pixels + 8), 2);
    // The twelve bytes fit the first part.
    static constexpr std::array<std::array<i8, 16>, 3> kPicks = {ChannelPicks<u8>(0)[0], ChannelPicks<u8>(1)[0],
                                                                 ChannelPicks<u8>(2)[0]};
    const auto channel = [&](int c) {
      return ToFloat(I32x4{_mm_cvtepu8_epi32(_mm_shuffle_epi8(bytes, Load(kPicks[c].data())))});
    };
    return {channel(0), channel(1), channel(2)};
  }

  // Values from 0 to 255, one byte for each pixel.
  static void StoreBytes(u8* dst, Ints values) {
    const __m128i words = _mm_packs_epi32(reinterpret_cast<__m128i>(values), __m128i{});
    StoreBits(dst, _mm_packus_epi16(words, words), Whole<Width>{});
  }

  Ints Count() const {
    const u8* counts = state_.countPlane + first_;
    return Width == 1 ? Each(int{*counts}) : reinterpret_cast<Ints>(LoadAsInt32(counts).bits);
  }
  void SetCount(Ints count) const { StoreBytes(state_.countPlane + first_, count); }

  F32x4 Weight(int position) const { return Read<F32x4>(state_.weightPlanes[position]); }
  void SetWeight(int position, F32x4 weight) const { Write(state_.weightPlanes[position], weight); }

  Component Record(int position) const {
    __m128 r[4];
    for (int lane = 0; lane < 4; ++lane) r[lane] = _mm_loadu_ps(RecordAddress(position, lane % Width));
    _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
    return {{r[0], r[1], r[2]}, r[3]};
  }

  void SetRecord(int position, Component component) const {
    __m128 r[4] = {component.mean.c0, component.mean.c1, component.mean.c2, component.variance};
    _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
    for (int lane = 0; lane < Width; ++lane) _mm_storeu_ps(RecordAddress(position, lane), r[lane]);
  }

  float* RecordAddress(int position, int lane) const {
    return state_.recordPlanes[state_.orderPlanes[position][first_ + lane]] + 4 * (first_ + lane);
  }

  // In the chosen lanes, exchanges a position with the next.
  void SwapWithNext(int position, Ints chosen) const {
    Swap<F32x4>(state_.weightPlanes + position, chosen);
    Swap<Ints>(state_.orderPlanes + position, chosen);
  }

 private:
  template <typename V, typename T>
  V Read(const T* plane) const {
    return Width == 1 ? Each(plane[first_]) : ReadUnaligned<V>(plane + first_);
  }

  template <typename V, typename T>
  void Write(T* plane, V value) const {
    std::memcpy(plane + first_, &value, Width * sizeof(T));
  }

  template <typename V, typename T>
  void Swap(T* const* planes, Ints chosen) const {
    const V upper = Read<V>(planes[0]), lower = Read<V>(planes[1]);
    Write(planes[0], chosen ? lower : upper);
    Write(planes[1], chosen ? upper : lower);
  }

  const FgmmState& state_;
  i64 first_;
};

// Calls visit(pixels, x, y) for the groups of four in each row, then for the single pixels that remain.
template <typename Visit>
VYX_INLINE void ForEachMixtureGroup(const FgmmState& state, ImageSize roi, Visit visit) {
  for (i64 y = 0; y < roi.height; ++y) {
    i64 x = 0;
    for (; x + 4 <= roi.width; x += 4) visit(MixturePixels<4>(state, y * roi.width + x), x, y);
    for (; x < roi.width; ++x) visit(MixturePixels<1>(state, y * roi.width + x), x, y);
  }
}

}  // namespace vyx
