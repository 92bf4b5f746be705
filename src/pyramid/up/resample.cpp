// Enlarging at any rate: each result is the weighted sum of the samples that reach it, in increasing order, divided by
// the sum of their weights (blends.h).
//
// The horizontal pass widens eight source rows at a time, turned on their side so that one vector holds an element of
// each row, and turns the results back into a ring of rows. The vertical pass blends whole rows of that ring.
#include "core/float_block.h"
#include "pyramid/up/blends.h"
#include "pyramid/up/state.h"

namespace vyx::pyramid {
namespace {

constexpr int kBatch = 8;   // source rows widened at once, one to a lane
constexpr int kChunk = 32;  // elements of a destination row blended at once

VYX_INLINE F32x8 Truncate(F32x8 value) { return _mm256_round_ps(value, _MM_FROUND_TO_ZERO); }
VYX_INLINE F64x4 Truncate(F64x4 value) { return _mm256_round_pd(value, _MM_FROUND_TO_ZERO); }

// Lane j of row i goes to lane i of row j.
VYX_INLINE void Transpose(F32x8* rows) {
  F32x8 pairs[8], quads[8];
  Unroll<4>([&](int i) {
    pairs[2 * i] = _mm256_unpacklo_ps(rows[2 * i], rows[2 * i + 1]);
    pairs[2 * i + 1] = _mm256_unpackhi_ps(rows[2 * i], rows[2 * i + 1]);
  });
  Unroll<2>([&](int i) {
    const int a = 4 * i, b = 4 * i + 2;
    quads[a] = _mm256_shuffle_ps(pairs[a], pairs[b], 0x44);
    quads[a + 1] = _mm256_shuffle_ps(pairs[a], pairs[b], 0xEE);
    quads[a + 2] = _mm256_shuffle_ps(pairs[a + 1], pairs[b + 1], 0x44);
    quads[a + 3] = _mm256_shuffle_ps(pairs[a + 1], pairs[b + 1], 0xEE);
  });
  Unroll<4>([&](int i) {
    rows[i] = _mm256_permute2f128_ps(quads[i], quads[i + 4], 0x20);
    rows[i + 4] = _mm256_permute2f128_ps(quads[i], quads[i + 4], 0x31);
  });
}

// Eight of the 8u sums, which are 32-bit integers that saturate once, at the end. Doubles hold them exactly, and cannot
// wrap on the way.
struct EightInDoubles {
  F64x4 halves[2] = {};

  VYX_INLINE F32x8 Total() const {
    return ClampTo<i32>(F32x8{_mm256_set_m128(ToFloat(halves[1]), ToFloat(halves[0]))});
  }
};

// Whether the 8u horizontal pass can add its whole numbers in floats: no sum of a kernel's worth of them reaches 2^24.
// Each is a product below 255 times the largest tap, rounded by less than one.
bool RowSumsFitFloats(const float* taps, int kernelSize) {
  float largest = 0;
  for (int i = 0; i < kernelSize; ++i) largest = std::max(largest, std::abs(taps[i]));
  return static_cast<double>(kernelSize) * (255.01 * largest + 1) < 0x1p24;
}

// The horizontal pass: for each channel, the weighted sum of the samples of the contributions' pixels, normalised. For
// 8u a product off a position is rounded half up, and the result keeps seven fraction bits; its sums are exact, in
// doubles where floats might not hold them (Sum).
template <typename T, typename Sum, int Channels>
VYX_INLINE void BlendAlongRow(const Blend& blend, const F32x8* turned, F32x8* results) {
  if constexpr (kIs<T, u8> && kIs<Sum, double>) {
    EightInDoubles sums[Channels];
    for (const Contribution& c : blend.contributions) {
      // A product on a position is a whole number below 2^24, so it is exact in either form.
      const double rounding = c.isOnPosition ? 0 : 0.5;
      const F32x8* const samples = turned + c.source * Channels;
      Unroll<Channels>([&](int i) {
        const F32x8 product = c.weight * samples[i];
        sums[i].halves[0] += Truncate(ToDouble(LowHalf(product)) + rounding);
        sums[i].halves[1] += Truncate(ToDouble(HighHalf(product)) + rounding);
      });
    }
    Unroll<Channels>([&](int i) {
      results[i] = _mm256_floor_ps(Truncate(ClampTo<i32>(sums[i].Total() * blend.inverseWeight + 128)) * 0x1p-8f);
    });
  } else {
    F32x8 sums[Channels] = {};
    for (const Contribution& c : blend.contributions) {
      const F32x8 weight = Splat(c.weight), *const samples = turned + c.source * Channels;
      if (kIs<T, u8> && !c.isOnPosition) {
        // A product is a multiple of 2^-23 below 2^23 (whole samples and taps, fractions of positions beyond 1). For
        // such a number adding one half in floats rounds, if at all, without reaching the next whole number.
        Unroll<Channels>([&](int i) { sums[i] += Truncate(weight * samples[i] + 0.5f); });
      } else {
        Unroll<Channels>([&](int i) { sums[i] += weight * samples[i]; });
      }
    }
    Unroll<Channels>([&](int i) {
      results[i] = sums[i] * blend.inverseWeight;
      if constexpr (kIs<T, u8>) results[i] = _mm256_floor_ps(Truncate(ClampTo<i32>(results[i] + 128)) * 0x1p-8f);
    });
  }
}

// Widens rows firstRow .. firstRow + 7 into the ring; a batch that runs past the last row repeats it. `turned` has a
// vector for each element of a source row.
template <typename T, typename Sum, int Channels, typename Columns>
[[gnu::flatten]] void WidenBatch(const UpImages<T>& images, i64 firstRow, Columns columns, F32x8* turned,
                                 RowRing<float> ring) {
  columns.Restart();
  const T* src[kBatch];
  float* dst[kBatch];
  Unroll<kBatch>([&](int i) {
    const i64 y = std::min(firstRow + i, images.srcRoi.height - 1);
    src[i] = images.src[y];
    dst[i] = ring[y % ring.size];
  });

  ForEachBlock<8>(images.srcRoi.width * Channels, [&](i64 x, auto lanes) {
    F32x8 elements[8];
    Unroll<kBatch>([&](int i) { elements[i] = LoadAsFloat(src[i] + x, lanes); });
    Transpose(elements);
    Unroll<8>([&](int i) {
      if (i < lanes.count) turned[x + i] = elements[i];
    });
  });

  // Eight pixels make a whole number of vectors, which turn back into rows.
  const i64 width = images.dstRoi.width;
  for (i64 x = 0; x < width; x += 8) {
    const int pixels = static_cast<int>(std::min<i64>(8, width - x));
    F32x8 results[8 * Channels];  // element p * Channels + c is channel c of pixel x + p
    if (pixels < 8) std::fill_n(results, 8 * Channels, F32x8{});
    for (int p = 0; p < pixels; ++p) BlendAlongRow<T, Sum, Channels>(columns.At(x + p), turned, results + p * Channels);
    Unroll<Channels>([&](int block) {
      F32x8* const eight = results + 8 * block;
      Transpose(eight);
      const Partial<8> lanes = {std::clamp(pixels * Channels - 8 * block, 0, 8)};
      Unroll<kBatch>([&](int i) {
        float* const to = dst[i] + x * Channels + 8 * block;
        lanes.count == 8 ? Store(to, eight[i]) : Store(to, eight[i], lanes);
      });
    });
  }
}

// The vertical pass adds up a chunk of a row in one of three ways. Each gives its totals as floats: for 8u the exact
// 32-bit sums, rounded once.

// 16u and 32f: products and sums in floats, in order.
template <int N>
struct FloatSums {
  F32x8 sums[N] = {};

  template <typename LoadAt>
  VYX_INLINE void Add(const Contribution& c, LoadAt load) {
    const F32x8 weight = Splat(c.weight);
    Unroll<N>([&](int i) { sums[i] += weight * load(i); });
  }
  VYX_INLINE F32x8 Total(int i) const { return sums[i]; }
};

// 8u, for any taps: in doubles, which hold the products on positions and every sum exactly.
template <int N>
struct DoubleSums {
  EightInDoubles sums[N];

  template <typename LoadAt>
  VYX_INLINE void Add(const Contribution& c, LoadAt load) {
    if (c.isOnPosition) {
      const F64x4 weight = Splat(double{c.weight});
      Unroll<N>([&](int i) {
        const F32x8 value = load(i);
        sums[i].halves[0] += ToDouble(LowHalf(value)) * weight;
        sums[i].halves[1] += ToDouble(HighHalf(value)) * weight;
      });
    } else {
      Unroll<N>([&](int i) {
        const F32x8 product = c.weight * load(i);
        sums[i].halves[0] += Truncate(ToDouble(LowHalf(product)));
        sums[i].halves[1] += Truncate(ToDouble(HighHalf(product)));
      });
    }
  }
  VYX_INLINE F32x8 Total(int i) const { return sums[i].Total(); }
};

// A tap as 64 high + low, with |low| at most 32.
struct SplitTap {
  float high, low;
  explicit SplitTap(float tap) : high(std::floor(tap * (1.0f / 64) + 0.5f)), low(tap - 64 * high) {}
};

// 8u, where SplitSumsAreExact: a sum is 64 high + low, and both parts hold whole numbers below 2^24. On a position the
// tap is split; off it the truncated product is, into 64 times its floor / 64 and what remains.
template <int N>
struct SplitSums {
  F32x8 high[N] = {}, low[N] = {};

  template <typename LoadAt>
  VYX_INLINE void Add(const Contribution& c, LoadAt load) {
    if (c.isOnPosition) {
      const SplitTap tap(c.weight);
      Unroll<N>([&](int i) {
        const F32x8 value = load(i);
        high[i] += tap.high * value;
        low[i] += tap.low * value;
      });
    } else {
      Unroll<N>([&](int i) {
        const F32x8 product = Truncate(c.weight * load(i)), above = _mm256_floor_ps(product * (1.0f / 64));
        high[i] += above;
        low[i] += product - 64 * above;
      });
    }
  }
  VYX_INLINE F32x8 Total(int i) const { return 64 * high[i] + low[i]; }
};

// Whether a row's split sums stay exact, given a bound on the magnitude of every widened value. Each term's magnitude
// is bounded; so then is every partial sum.
bool SplitSumsAreExact(const Blend& blend, double largest) {
  double high = 0, low = 0;
  for (const Contribution& c : blend.contributions) {
    if (c.isOnPosition) {
      const SplitTap tap(c.weight);
      high += largest * std::abs(tap.high);
      low += largest * std::abs(tap.low);
    } else {
      high += largest * std::abs(c.weight) * (1 + 0x1p-23) / 64 + 1;
      low += 64;
    }
  }
  return high < 0x1p24 && low < 0x1p24;
}

// A bound on the magnitude of what the 8u horizontal pass leaves: floor((A W + 128) / 256), where |A| is at most the
// sum of 255 |w| + 1 over the contributions, and no more than 2^31, where it saturates.
template <typename Columns>
double LargestWidened(Columns columns, i64 width) {
  columns.Restart();
  double largest = 0;
  for (i64 x = 0; x < width; ++x) {
    const Blend blend = columns.At(x);
    double sum = 0;
    for (const Contribution& c : blend.contributions) sum += 255.01 * std::abs(c.weight) + 1;
    const double scaled = std::min(sum, 0x1p31) * std::abs(double{blend.inverseWeight}) * (1 + 0x1p-22);
    largest = std::max(largest, (scaled + 128) / 256 + 1);
  }
  return std::min(largest, 0x1p23 + 1);
}

// Blends slots of the ring into a destination row. For 8u a product off a position is truncated, and the result is
// rounded half up from 22 fraction bits. Integer results are saturated.
template <typename T, typename Sums>
[[gnu::flatten]] void BlendRows(const Blend& blend, Rows<const float> slots, T* dst, i64 length) {
  ForEachOverlappingBlock<kChunk>(length, [&](i64 x, auto lanes) {
    Sums sums;
    for (const Contribution& c : blend.contributions) {
      sums.Add(c, [&](int i) { return Load(slots[c.source] + x + 8 * i, lanes.template Slice<8>(8 * i)); });
    }
    Unroll<kChunk / 8>([&](int i) {
      F32x8 value = sums.Total(i) * blend.inverseWeight;
      if constexpr (kIs<T, u8>) value = (value + 0x1p21f) * 0x1p-22f;
      if constexpr (!kIs<T, float>) value = ClampTo<T>(value);
      StoreFromFloat<Rounding::kTowardZero>(dst + x + 8 * i, value, lanes.template Slice<8>(8 * i));
    });
  });
}

i64 RingRows(i64 srcHeight, int kernelSize) { return std::min(srcHeight, i64{kernelSize} + kBatch - 1); }

// The windows of short kernels live on the stack; a long kernel leaves room for them in the state.
constexpr i64 kWindowsOnStack = 64;
bool WindowsOnStack(int kernelSize) { return AxisWalk::WindowSize(kernelSize) <= kWindowsOnStack; }

template <typename T, typename Sum, int Channels, typename Columns>
void Resample(const UpImages<T>& images, Columns columns, AxisWalk rows, F32x8* turned, RowRing<float> ring) {
  constexpr int kVectors = kChunk / 8;
  const double largest = kIs<T, u8> ? LargestWidened(columns, images.dstRoi.width) : 0;
  i64 widened = 0;
  for (i64 y = 0; y < images.dstRoi.height; ++y) {
    const Blend blend = rows.At(y);
    for (Contribution& c : blend.contributions) {
      for (; widened <= c.source; widened += kBatch)
        WidenBatch<T, Sum, Channels>(images, widened, columns, turned, ring);
      c.source %= ring.size;
    }
    T* const dst = images.dst[y];
    const i64 length = images.dstRoi.width * Channels;
    if constexpr (kIs<T, u8>) {
      if (SplitSumsAreExact(blend, largest)) {
        BlendRows<T, SplitSums<kVectors>>(blend, ring.slots, dst, length);
      } else {
        BlendRows<T, DoubleSums<kVectors>>(blend, ring.slots, dst, length);
      }
    } else {
      BlendRows<T, FloatSums<kVectors>>(blend, ring.slots, dst, length);
    }
  }
}

template <typename T, int Channels>
void Resample(const UpImages<T>& images, float rate, const Tap<T>* taps, int kernelSize, u8* work, i64 workBytes) {
  const ImageSizeL from = images.srcRoi, to = images.dstRoi;
  const i64 ringRows = RingRows(from.height, kernelSize), windowSize = AxisWalk::WindowSize(kernelSize);
  Scratch scratch(work);  // on a boundary of 32 bytes
  F32x8* const turned = scratch.Take<F32x8>(from.width * Channels);
  float* const floatTaps = scratch.Take<float>(kernelSize);
  std::copy_n(taps, kernelSize, floatTaps);
  Footprint nearby[2 * kWindowsOnStack];
  Footprint* const windows = WindowsOnStack(kernelSize) ? nearby : scratch.Take<Footprint>(2 * windowSize);
  constexpr float kUnit = kIs<T, u8> ? 32768 : 1;
  const AxisWalk columns(from.width, rate, floatTaps, kernelSize, kUnit, windows,
                         scratch.Take<Contribution>(kernelSize));
  const AxisWalk rows(from.height, rate, floatTaps, kernelSize, kUnit, windows + windowSize,
                      scratch.Take<Contribution>(kernelSize));
  const RowRing<float> ring = {scratch.TakeRows<float>(to.width * Channels, ringRows), ringRows};

  // A table pays when there are many batches, and then there is room for it.
  const i64 room = workBytes - (scratch.Rest() - work);
  const auto resample = [&](auto columnBlends) {
    if constexpr (kIs<T, u8>) {
      if (!RowSumsFitFloats(floatTaps, kernelSize))
        return Resample<T, double, Channels>(images, columnBlends, rows, turned, ring);
    }
    Resample<T, float, Channels>(images, columnBlends, rows, turned, ring);
  };
  if (const auto table = ColumnTable::Make(columns, to.width, scratch, room)) {
    resample(*table);
  } else {
    resample(columns);
  }
}

}  // namespace

ByteCount PyramidUpResampleBytes(ImageSizeL srcRoi, ByteCount dstWidth, int channels, int kernelSize) {
  const ByteCount k = kernelSize;
  const ByteCount windows = WindowsOnStack(kernelSize) ? 0 : 2 * AxisWalk::WindowSize(kernelSize) * kSizeOf<Footprint>;
  return 4 * channels * (ByteCount(srcRoi.width) * kBatch + dstWidth * RingRows(srcRoi.height, kernelSize)) + 4 * k +
         2 * k * kSizeOf<Contribution> + windows + 8;
}

template <typename T>
void PyramidUpResample(const UpImages<T>& images, int channels, float rate, const Tap<T>* taps, int kernelSize,
                       u8* work, i64 workBytes) {
  (channels == 1 ? Resample<T, 1> : Resample<T, 3>)(images, rate, taps, kernelSize, work, workBytes);
}

template void PyramidUpResample(const UpImages<u8>&, int, float, const i16*, int, u8*, i64);
template void PyramidUpResample(const UpImages<u16>&, int, float, const i16*, int, u8*, i64);
template void PyramidUpResample(const UpImages<float>&, int, float, const float*, int, u8*, i64);

}  // namespace vyx::pyramid
