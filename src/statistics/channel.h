// What every statistic reads: one channel of an image, and the mask that selects among its pixels.
#pragma once

#include <bit>

#include "core/checks.h"
#include "core/float_block.h"
#include "core/three_channels.h"

namespace vyx::statistics {

// A block is the pixels whose channel fills 128 bits.
template <typename T>
inline constexpr int kBlock = 16 / sizeof(T);

template <typename T, int Channels>
class Channel {
 public:
  using Element = T;
  static constexpr int kChannels = Channels;

  Channel(Rows<const T> rows, int index) : rows_(rows), index_(index) {
    if constexpr (Channels == 3) {
      for (int part = 0; part < 3; ++part) {
        i8 pick[16];
        WriteChannelPick<T>(index, part, pick);
        picks_[part] = Load(pick);
      }
    }
  }

  Rows<const T> rows() const { return rows_; }
  int index() const { return index_; }

  VYX_INLINE T At(i64 x, i64 y) const { return ReadUnaligned<T>(rows_[y] + x * Channels + index_); }

  // The block from pixel x on. Lanes past the row are zero.
  template <typename Lanes = Whole<kBlock<T>>>
  VYX_INLINE __m128i Block(i64 x, i64 y, Lanes lanes = {}) const {
    const T* pixels = rows_[y] + x * Channels;
    if constexpr (Channels == 1) return LoadBits(pixels, lanes);
    const auto part = [&](int i) {
      return _mm_shuffle_epi8(LoadBits(pixels + i * kBlock<T>, PartLanes(lanes, i)), picks_[i]);
    };
    return _mm_or_si128(_mm_or_si128(part(0), part(1)), part(2));
  }

  template <typename Lanes = Whole<4>>
  VYX_INLINE F32x4 Four(i64 x, i64 y, Lanes lanes = {}) const {
    return _mm_castsi128_ps(Block(x, y, lanes));
  }

  template <typename Lanes = Whole<8>>
  VYX_INLINE F32x8 Eight(i64 x, i64 y, Lanes lanes = {}) const {
    if constexpr (Channels == 1) return Load(rows_[y] + x, lanes);
    return _mm256_set_m128(Four(x + 4, y, lanes.template Slice<4>(4)), Four(x, y, lanes.template Slice<4>(0)));
  }

 private:
  Rows<const T> rows_;
  int index_;
  // For each 16 bytes of 48, where the channel's bytes go. Serves as ChannelGatherTable and ChannelLaneTable.
  IntVector<i8> picks_[3] = {};
};

template <int Channels>
using Floats = Channel<float, Channels>;

using Mask = Rows<const u8>;
struct EveryPixel {};

VYX_INLINE bool IsSelected(Mask mask, i64 x, i64 y) { return mask[y][x] != 0; }
VYX_INLINE bool IsSelected(EveryPixel, i64, i64) { return true; }

// All ones in the lanes of a block of T whose pixel is not selected, or lies past the row.
template <typename T, typename Lanes = Whole<kBlock<T>>>
VYX_INLINE __m128i Excluded(Mask mask, i64 x, i64 y, Lanes lanes = {}) {
  const __m128i bytes = _mm_cmpeq_epi8(LoadBits(mask[y] + x, lanes), __m128i{});
  return sizeof(T) == 1 ? bytes : sizeof(T) == 2 ? _mm_cvtepi8_epi16(bytes) : _mm_cvtepi8_epi32(bytes);
}

template <typename T, typename Lanes = Whole<kBlock<T>>>
VYX_INLINE __m128i Excluded(EveryPixel, i64, i64, Lanes lanes = {}) {
  if constexpr (kIsWhole<Lanes>) return __m128i{};
  const __m128i positions = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  return _mm_cmpgt_epi8(positions, _mm_set1_epi8(static_cast<char>(lanes.count * sizeof(T))));
}

template <typename Lanes = Whole<8>>
VYX_INLINE F32x8 ExcludedEight(auto mask, i64 x, i64 y, Lanes lanes = {}) {
  return _mm256_castsi256_ps(_mm256_set_m128i(Excluded<float>(mask, x + 4, y, lanes.template Slice<4>(4)),
                                              Excluded<float>(mask, x, y, lanes.template Slice<4>(0))));
}

// A block with zeros for the pixels that are not selected.
template <typename T, int Channels, typename Lanes = Whole<kBlock<T>>>
VYX_INLINE __m128i SelectedBlock(const Channel<T, Channels>& src, auto mask, i64 x, i64 y, Lanes lanes = {}) {
  return _mm_andnot_si128(Excluded<T>(mask, x, y, lanes), src.Block(x, y, lanes));
}

inline i64 CountSelected(EveryPixel, ImageSize roi) { return i64{roi.width} * roi.height; }

inline i64 CountSelected(Mask mask, ImageSize roi) {
  i64 count = 0;
  for (i64 y = 0; y < roi.height; ++y) count += CountNonZero(mask[y], roi.width);
  return count;
}

// The order in which four lanes are summed wherever that shows.
VYX_INLINE auto FoldLanes(auto lanes) { return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]); }

// Members differ in whether they find a short mask step before or after a misaligned source step.
enum class MaskStep { kBeforeAlignment, kAfterAlignment };

template <typename Selection>
Status CheckMeasured(ImageSize roi, int channels, int coi, Selection mask, MaskStep order, auto... sources) {
  bool maskStepIsShort = false;
  if constexpr (kIs<Selection, Mask>) {
    if (IsNull(mask)) return StatusNullPointer;
    maskStepIsShort = AnyStepShorterThan(roi.width, mask);
  }
  const Status status = CheckImages(roi, channels, sources...);
  if (maskStepIsShort &&
      (status == StatusOk || (status == StatusMisalignedStep && order == MaskStep::kBeforeAlignment)))
    return StatusBadStep;
  if (status != StatusOk) return status;
  return coi >= 1 && coi <= channels ? StatusOk : StatusBadChannelOfInterest;
}

}  // namespace vyx::statistics
