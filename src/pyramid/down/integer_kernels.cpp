// The 8u and 16u kernels of the down layer. One row pass and one column pass serve as PyramidDownFilter3,
// PyramidDownFilter5 and PyramidDownFilterGeneral, for one channel and for three.
//
// The row pass is exact. It lays the row out as pairs, each element beside the same channel of the next pixel, so that
// one multiply-add applies two taps whatever the channels and the stride. Its results are below 2^23, so floats hold
// them, and the sum of any two, exactly.
#include "pyramid/down/sums.h"

namespace vyx::pyramid {
namespace {

// The multiply-add is signed, so 16u samples move down by this much and the sum moves back.
template <typename T>
constexpr i32 kBias = kIs<T, u16> ? 32768 : 0;

template <typename T>
VYX_INLINE I16x8 LoadWords(const T* src) {
  if constexpr (kIs<T, u8>) {
    return _mm_cvtepu8_epi16(LoadBits(src, Whole<8>{}));
  } else {
    return Load(src).bits ^ Splat<u16>(kBias<T>).bits;
  }
}

// The pairs of one three-channel pixel, and a fourth lane of no use.
template <typename T>
VYX_INLINE I16x8 LoadPixelPairs(const T* src) {
  if constexpr (kIs<T, u8>) {
    return _mm_shuffle_epi8(LoadBits(src, Whole<8>{}),
                            _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1));
  } else {
    return _mm_shuffle_epi8(LoadWords(src), _mm_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1));
  }
}

// Pairs up the first pixels of a run as far as whole vectors go, and returns how many pixels of pairs it has written.
template <typename T>
i64 PairUp(const T* src, i64 length, i64 channels, i64 stride, i16* pairs) {
  i64 x = 0;
  if (stride == 1) {
    for (; x + channels + 8 <= length; x += 8) {
      PrefetchAhead(src + x, Whole<8>{});
      const I16x8 left = LoadWords(src + x), right = LoadWords(src + x + channels);
      Store<i16>(pairs + 2 * x, _mm_unpacklo_epi16(left, right));
      Store<i16>(pairs + 2 * x + 8, _mm_unpackhi_epi16(left, right));
    }
  } else if (channels == 1) {
    for (; x + 16 <= length; x += 16) {
      PrefetchAhead(src + x, Whole<16>{});
      Unroll<2>([&](int i) { Store(pairs + x + 8 * i, LoadWords(src + x + 8 * i)); });
    }
  } else if constexpr (kIs<T, u8>) {
    // Four pixel pairs, 24 bytes, widen into three whole vectors of pairs, each from one load.
    const auto widen = [&](i64 from, __m128i order) {
      return _mm_shuffle_epi8(LoadBits(src + from, Whole<16>{}), order);
    };
    for (; x + 24 <= length; x += 24) {
      PrefetchAhead(src + x, Whole<24>{});
      Store(pairs + x, widen(x, _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, 6, -1, 9, -1)));
      Store(pairs + x + 8, widen(x + 4, _mm_setr_epi8(3, -1, 6, -1, 4, -1, 7, -1, 8, -1, 11, -1, 9, -1, 12, -1)));
      Store(pairs + x + 16, widen(x + 8, _mm_setr_epi8(6, -1, 9, -1, 10, -1, 13, -1, 11, -1, 14, -1, 12, -1, 15, -1)));
    }
  } else {
    for (; x + 26 <= length; x += 24) {
      PrefetchAhead(src + x, Whole<24>{});
      Unroll<4>([&](int i) { Store(pairs + x + 6 * i, LoadPixelPairs(src + x + 6 * i)); });
    }
  }
  return x / (stride * channels);
}

// Pixel j of the pairs holds source pixels j * stride - radius and the next.
template <typename T>
void FillPairs(const DownFilter<T>& f, const T* src, i16* pairs) {
  const auto onePixelAtATime = [&](i64 from, i64 to) {
    for (i64 j = from; j < to; ++j) {
      for (const int side : {0, 1}) {
        const T* const pixel = src + MirrorIndex(j * f.stride - f.radius + side, f.width) * f.channels;
        for (i64 c = 0; c < f.channels; ++c)
          WriteUnaligned(pairs + 2 * (j * f.channels + c) + side, static_cast<i16>(pixel[c] - kBias<T>));
      }
    }
  };
  const i64 inside = DivideRoundingUp(f.radius, f.stride), first = inside * f.stride - f.radius;
  onePixelAtATime(0, inside);
  const i64 paired = PairUp(src + first * f.channels, (f.width - first) * f.channels, f.channels, f.stride,
                            pairs + 2 * inside * f.channels);
  onePixelAtATime(inside + paired, DivideRoundingUp(f.width + 2 * f.radius, f.stride));
}

// Radius is 0 where it is known only at run time. Sums wrap.
template <typename T, int Radius>
[[gnu::flatten]] void SumPairs(const DownFilter<T>& f, const i16* pairs, float* __restrict dst) {
  constexpr int kQuads = kDownBlock / 4;
  const i64 radius = Radius > 0 ? Radius : f.radius, length = f.Length(), twoPixels = 4 / f.stride * f.channels;
  const i16* const taps = f.taps - radius;
  u32 bias = 0;
  for (i64 i = 0; i <= 2 * radius; ++i) bias += static_cast<u32>(taps[i] * kBias<T>);
  const I32x4 lastTap = Splat<i32>(static_cast<u16>(taps[2 * radius]));

  for (i64 x = 0; x < length; x += kDownBlock) {
    const auto apply = [&](I32x4 twoTaps, i64 i, i64 quad) {
      return I32x4{_mm_madd_epi16(twoTaps, Load(pairs + i * twoPixels + 2 * x + 8 * quad))};
    };
    I32x4 sums[kQuads];
    Unroll<kQuads>([&](int q) {
      sums[q] = apply(lastTap, radius, q);
      if (kBias<T> != 0) sums[q] += Splat(static_cast<i32>(bias));
    });
    for (i64 i = 0; i < radius; ++i) {
      const I32x4 twoTaps = Splat(ReadUnaligned<i32>(taps + 2 * i));
      Unroll<kQuads>([&](int q) { sums[q] += apply(twoTaps, i, q); });
    }
    Unroll<kQuads>([&](i64 q) { Store(dst + x + 4 * q, ToFloat(I32x4{_mm_srai_epi32(sums[q], kRowShift<T>)})); });
  }
}

// Whole groups of eight source elements round ties to even; the rest of the row rounds them up, from tailSum(x).
template <typename T>
void RoundColumns(const DownFilter<T>& f, i64 centre, T* dst, auto sum, auto tailSum) {
  const i64 grouped = f.Kept(f.width * f.channels / 8 * 8), length = f.Length();
  SumColumns(
      f, centre, 0, grouped,
      [=](const auto& window) {
        constexpr float kScale = ScalePow2_32f(kColumnShift<T>);
        const DownBlock scaled = ClampTo<Smoothed<T>>(kScale * sum(window));
        return DownBlock::Of([&](int i) { return _mm256_round_ps(scaled.vectors[i], _MM_FROUND_CUR_DIRECTION); });
      },
      dst);
  for (i64 x = grouped; x < length; ++x)
    f.work.line[x] = Saturate<Smoothed<T>>((tailSum(x) + (1 << (kColumnShift<T> - 1))) >> kColumnShift<T>);
  const float* const tail = f.work.line + grouped;
  if (dst != nullptr && grouped < length) StoreRow(dst + grouped, length - grouped, tail);
}

}  // namespace

template <typename T>
void PyramidDownFilterRow(const DownFilter<T>& filter, const T* src, float* dst, bool /*belowImage*/) {
  auto* const pairs = reinterpret_cast<i16*>(filter.work.line);
  FillPairs(filter, src, pairs);
  (filter.radius == 1 ? SumPairs<T, 1> : filter.radius == 2 ? SumPairs<T, 2> : SumPairs<T, 0>)(filter, pairs, dst);
}

template <typename T>
void PyramidDownFilterColumns(const DownFilter<T>& filter, i64 centre, T* dst) {
  const RowRing<float>& ring = filter.work.ring;
  const auto withTruncatedTail = [&](auto sum) {
    RoundColumns(filter, centre, dst, sum, [&](i64 x) {
      return static_cast<i64>(sum(Window{filter.taps, filter.radius, [&](i64 d) { return ring[centre + d][x]; }}));
    });
  };
  if (filter.radius == 1) return withTruncatedTail(kPaired3);
  if (filter.radius == 2) return withTruncatedTail(kCentreLast5);
  RoundColumns(filter, centre, dst, kOutwards, [&](i64 x) {
    i64 exact = 0;
    for (i64 d = -filter.radius; d <= filter.radius; ++d)
      exact += filter.taps[d] * static_cast<i64>(ring[centre + d][x]);
    return exact;
  });
}

template void PyramidDownFilterRow(const DownFilter<u8>&, const u8*, float*, bool);
template void PyramidDownFilterRow(const DownFilter<u16>&, const u16*, float*, bool);
template void PyramidDownFilterColumns(const DownFilter<u8>&, i64, u8*);
template void PyramidDownFilterColumns(const DownFilter<u16>&, i64, u16*);

}  // namespace vyx::pyramid
