// Enlarging at any rate. Source sample i lies at i * rate and reaches the positions within the kernel's radius; each
// result is the weighted sum of the samples that reach it, in order, divided by the sum of their weights.
//
// Both passes blend whole vectors with scalar weights. The vertical one takes eight columns at a time; the horizontal
// one takes eight rows, turned on their side, and leaves them in a ring.
#include <span>

#include "core/border.h"
#include "core/float_block.h"
#include "core/scratch.h"
#include "pyramid/up/state.h"

namespace vyx::pyramid {
namespace {

constexpr int kBatch = 8;

struct Contribution {
  i64 source;  // inside the image
  float weight;
  bool isOnPosition;  // the sample lies on a destination position, so its weight is a plain tap
};

struct Blend {
  std::span<Contribution> contributions;
  float inverseWeight;  // 0 where no sample reaches
};

// Walks along one axis of the destination.
template <typename T>
class BlendWalk {
 public:
  BlendWalk(i64 sourceLength, float rate, const Tap<T>* taps, int kernelSize, Contribution* room)
      : sourceLength_(sourceLength), rate_(rate), taps_(taps), radius_(kernelSize / 2), room_(room) {
    oldest_ = -static_cast<i64>(std::floor(double{static_cast<float>(radius_) / rate} + 0.5));
    footprint_ = FootprintOf(oldest_);
  }

  // `position` never decreases.
  Blend At(i64 position) {
    while (footprint_.last < position) footprint_ = FootprintOf(++oldest_);
    i64 count = 0;
    float total = 0;
    for (Footprint f = footprint_; f.first <= position && count <= 2 * radius_; f = FootprintOf(oldest_ + ++count)) {
      const Tap<T>* const tap = taps_ + (position - f.floor + radius_);
      const float weight = f.isOnPosition ? tap[0] : f.fraction * tap[-1] + (1 - f.fraction) * tap[0];
      room_[count] = {MirrorIndex(oldest_ + count, sourceLength_), weight, f.isOnPosition};
      total += weight;
    }
    constexpr float kUnit = kIs<T, u8> ? 32768 : 1;
    return {{room_, static_cast<size_t>(count)}, std::abs(total) > kNegligible ? kUnit / total : total};
  }

 private:
  struct Footprint {
    i64 floor, first, last;
    float fraction;
    bool isOnPosition;
  };

  Footprint FootprintOf(i64 source) const {
    // The detour by 100 rounds a position just below a whole number up to it, and leaves a slightly negative fraction.
    const float x = static_cast<float>(source) * rate_;
    const float whole = std::floor(x + 100), fraction = x - (whole - 100);
    const i64 floor = static_cast<i64>(whole) - 100;
    const bool isOnPosition = std::abs(fraction) <= kNegligible;
    if (!isOnPosition) return {floor, floor + 1 - radius_, floor + radius_, fraction, false};
    const i64 reach = taps_[0] == 0 ? radius_ - 1 : radius_;
    return {floor, floor - reach, floor + reach, fraction, true};
  }

  i64 sourceLength_;
  float rate_;
  const Tap<T>* taps_;
  i64 radius_;
  Contribution* room_;
  i64 oldest_;  // the first sample that can still reach a position
  Footprint footprint_;
};

enum class Pass { kHorizontal, kVertical };

VYX_INLINE F32x8 Truncate(F32x8 value) { return _mm256_round_ps(value, _MM_FROUND_TO_ZERO); }

// The 8u sums are 32-bit integers that saturate. Doubles hold them exactly, and cannot wrap on the way.
template <Pass Direction, typename SamplesOf>
VYX_INLINE F32x8 FixedPointSum(const Blend& blend, SamplesOf samplesOf) {
  F64x4 sums[2] = {};
  for (const Contribution& c : blend.contributions) {
    const F32x8 samples = samplesOf(c.source);
    const F32x4 halves[2] = {LowHalf(samples), HighHalf(samples)};
    Unroll<2>([&](int i) {
      if (c.isOnPosition) {
        sums[i] += ToDouble(halves[i]) * double{c.weight};
      } else {
        const F64x4 product = ToDouble(halves[i] * c.weight);
        sums[i] += _mm256_round_pd(Direction == Pass::kHorizontal ? product + 0.5 : product, _MM_FROUND_TO_ZERO);
      }
    });
  }
  return ClampTo<i32>(F32x8{_mm256_set_m128(ToFloat(sums[1]), ToFloat(sums[0]))});
}

// For 8u the horizontal pass leaves seven fraction bits. Results of the vertical pass are yet to be truncated.
template <typename T, Pass Direction, typename SamplesOf>
VYX_INLINE F32x8 Apply(const Blend& blend, SamplesOf samplesOf) {
  if constexpr (kIs<T, u8>) {
    const F32x8 scaled = FixedPointSum<Direction>(blend, samplesOf) * blend.inverseWeight;
    if (Direction == Pass::kVertical) return (scaled + 0x1p21f) * 0x1p-22f;
    return _mm256_floor_ps(Truncate(ClampTo<i32>(scaled + 128)) * 0x1p-8f);
  } else {
    F32x8 sum{};
    for (const Contribution& c : blend.contributions) sum += c.weight * samplesOf(c.source);
    return sum * blend.inverseWeight;
  }
}

// A batch that runs past the last row repeats it.
template <typename T, int Channels>
[[gnu::flatten]] void WidenBatch(const UpImages<T>& images, i64 firstRow, BlendWalk<T> walk, float* turned,
                                 RowRing<float> ring) {
  const T* src[kBatch];
  float* dst[kBatch];
  Unroll<kBatch>([&](int i) {
    const i64 y = std::min(firstRow + i, images.srcRoi.height - 1);
    src[i] = images.src[y];
    dst[i] = ring[y % ring.size];
  });
  for (i64 x = 0, length = images.srcRoi.width * Channels; x < length; ++x) {
    const auto four = [&](int i) {
      if constexpr (kIs<T, float>) {
        return _mm_setr_ps(src[i][x], src[i + 1][x], src[i + 2][x], src[i + 3][x]);
      } else {
        return _mm_cvtepi32_ps(_mm_setr_epi32(src[i][x], src[i + 1][x], src[i + 2][x], src[i + 3][x]));
      }
    };
    Store(turned + x * kBatch, F32x8{_mm256_set_m128(four(4), four(0))});
  }
  for (i64 x = 0, width = images.dstRoi.width; x < width; ++x) {
    const Blend blend = walk.At(x);
    for (int c = 0; c < Channels; ++c) {
      const F32x8 column = Apply<T, Pass::kHorizontal>(
          blend, [&](i64 source) { return Load(turned + (source * Channels + c) * kBatch); });
      Unroll<kBatch>([&](int i) { dst[i][x * Channels + c] = column[i]; });
    }
  }
}

// The sources of `blend` are slots of the ring.
template <typename T>
[[gnu::flatten]] void BlendRows(Blend blend, Rows<const float> slots, T* dst, i64 length) {
  ForEachOverlappingBlock<8>(length, [&](i64 x, auto lanes) {
    F32x8 value = Apply<T, Pass::kVertical>(blend, [&](i64 slot) { return Load(slots[slot] + x, lanes); });
    if constexpr (!kIs<T, float>) value = ClampTo<T>(value);
    StoreFromFloat<Rounding::kTowardZero>(dst + x, value, lanes);
  });
}

i64 RingRows(i64 srcHeight, int kernelSize) { return std::min(srcHeight, i64{kernelSize} + kBatch - 1); }

}  // namespace

ByteCount PyramidUpResampleBytes(ImageSizeL srcRoi, ByteCount dstWidth, int channels, int kernelSize) {
  return 4 * channels * (ByteCount(srcRoi.width) * kBatch + dstWidth * RingRows(srcRoi.height, kernelSize)) +
         2 * kSizeOf<Contribution> * kernelSize;
}

template <typename T>
void PyramidUpResample(const UpImages<T>& images, int channels, float rate, const Tap<T>* taps, int kernelSize,
                       u8* work) {
  const ImageSizeL from = images.srcRoi, to = images.dstRoi;
  const i64 ringRows = RingRows(from.height, kernelSize);
  Scratch scratch(work);
  float* const turned = scratch.Take<float>(from.width * channels * kBatch);
  const BlendWalk<T> columns(from.width, rate, taps, kernelSize, scratch.Take<Contribution>(kernelSize));
  BlendWalk<T> rows(from.height, rate, taps, kernelSize, scratch.Take<Contribution>(kernelSize));
  const RowRing<float> ring = {scratch.TakeRows<float>(to.width * channels, ringRows), ringRows};
  const auto widenBatch = channels == 1 ? WidenBatch<T, 1> : WidenBatch<T, 3>;

  i64 widened = 0;
  for (i64 y = 0; y < to.height; ++y) {
    const Blend blend = rows.At(y);
    for (Contribution& c : blend.contributions) {
      for (; widened <= c.source; widened += kBatch) widenBatch(images, widened, columns, turned, ring);
      c.source %= ringRows;
    }
    BlendRows<T>(blend, ring.slots, images.dst[y], to.width * channels);
  }
}

template void PyramidUpResample(const UpImages<u8>&, int, float, const i16*, int, u8*);
template void PyramidUpResample(const UpImages<u16>&, int, float, const i16*, int, u8*);
template void PyramidUpResample(const UpImages<float>&, int, float, const float*, int, u8*);

}  // namespace vyx::pyramid
