// The threshold kernels, for u8, u16, i16 and float in every layout. They test nothing and work in place.
//
// Thresholds and values are given for each channel that takes part: one, three, or four for C4. For floats the order of
// the operands is part of the result.
#pragma once

#include "image/layout.h"
#include "image/region.h"

namespace vyx {

// One element for each channel, seen as the vector that lies over elements x and on of a row.
template <typename T, PixelLayout Layout>
class ChannelPattern {
 public:
  explicit ChannelPattern(const T* perChannel) {
    for (int i = 0; i < kLanes<T> + kChannels; ++i)
      repeated_[i] = Layout == PixelLayout::kAC4 && i % 4 == 3 ? T{} : perChannel[i % kChannels];
  }

  VYX_INLINE Vector<T> At(i64 x) const { return Load(repeated_ + static_cast<u64>(x) % kChannels); }

 private:
  static constexpr int kChannels = ChannelsOf(Layout);
  T repeated_[kLanes<T> + kChannels];
};

// Replaces each vector of the region with map(vector, the vectors of the parameters over it).
template <PixelLayout Layout, typename T, typename Map>
[[gnu::flatten]] void MapRegion(SourceRows<T> src, Rows<T> dst, ImageSizeL size, Stores stores, Map map,
                                const auto*... parameters) {
  const auto run = [&](auto... patterns) {
    const auto mapRow = [&](const T* from, T* to, i64 length) {
      WriteRow<Layout>(to, length, stores,
                       [=](i64 x, auto lanes) { return map(Load(from + x, lanes), patterns.At(x)...); });
    };
    ForEachRun(size.width * ChannelsOf(Layout), size.height, mapRow, src, dst);
  };
  run(ChannelPattern<T, Layout>(parameters)...);
  Fence(stores);
}

// Unlike Greater(threshold, value), true for a NaN.
template <typename T>
VYX_INLINE IntVector<T> NotAtLeast(IntVector<T> value, IntVector<T> threshold) {
  return Greater(threshold, value);
}
VYX_INLINE F32x8 NotAtLeast(F32x8 value, F32x8 threshold) { return _mm256_cmp_ps(value, threshold, _CMP_NGE_UQ); }

// Clamps from below (CompareOpLess) or from above. A NaN, or a zero of the other sign, becomes the threshold.
template <PixelLayout Layout, typename T>
void ThresholdRow(SourceRows<T> src, Rows<T> dst, ImageSizeL size, const T* threshold, CompareOp op,
                  Stores stores = Stores::kOrdinary) {
  const auto raise = [](Vector<T> s, Vector<T> t) { return Max(s, t); };
  const auto lower = [](Vector<T> s, Vector<T> t) { return Min(s, t); };
  if (op == CompareOpLess) return MapRegion<Layout>(src, dst, size, stores, raise, threshold);
  MapRegion<Layout>(src, dst, size, stores, lower, threshold);
}

// Replaces what is strictly below (CompareOpLess) or above the threshold. A NaN counts as below.
// With PixelLayout::kC4 it serves as the four-channel ThresholdLTVal and ThresholdGTVal.
template <PixelLayout Layout, typename T>
void ThresholdVal(SourceRows<T> src, Rows<T> dst, ImageSizeL size, const T* threshold, const T* value, CompareOp op,
                  Stores stores = Stores::kOrdinary) {
  const auto below = [](Vector<T> s, Vector<T> t, Vector<T> v) { return Select(NotAtLeast(s, t), v, s); };
  const auto above = [](Vector<T> s, Vector<T> t, Vector<T> v) { return Select(Greater(s, t), v, s); };
  if (op == CompareOpLess) return MapRegion<Layout>(src, dst, size, stores, below, threshold, value);
  MapRegion<Layout>(src, dst, size, stores, above, threshold, value);
}

// Both at once. With the thresholds crossed, what lies between them becomes the bitwise OR of the two values.
template <PixelLayout Layout, typename T>
void ThresholdLTValGTVal(SourceRows<T> src, Rows<T> dst, ImageSizeL size, const T* thresholdGT, const T* valueGT,
                         const T* thresholdLT, const T* valueLT, Stores stores = Stores::kOrdinary) {
  const auto both = [](Vector<T> s, Vector<T> high, Vector<T> highValue, Vector<T> low, Vector<T> lowValue) {
    Vector<T> eitherValue;
    if constexpr (kIs<T, float>) {
      eitherValue = _mm256_or_ps(highValue, lowValue);
    } else {
      eitherValue = highValue | lowValue;
    }
    const Vector<T> above = Greater(s, high);
    return Select(NotAtLeast(s, low), Select(above, eitherValue, lowValue), Select(above, highValue, s));
  };
  MapRegion<Layout>(src, dst, size, stores, both, thresholdGT, valueGT, thresholdLT, valueLT);
}

}  // namespace vyx
