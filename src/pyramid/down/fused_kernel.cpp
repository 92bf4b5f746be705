// Five taps and halving in one pass, for one channel of 8u. The ring holds 16-bit values.
#include "core/vector.h"
#include "pyramid/down/kernels.h"

namespace vyx::pyramid {
namespace {

constexpr int kShift = 18;
constexpr i32 kRounding = 3 << (kShift - 2);  // three quarters: the grouped columns lose up to that much

struct FiveTaps {
  i16 centre, inner, outer;

  // Whether the row pass can be done in bytes: nothing is then shifted out, and no sum leaves 16 bits.
  bool AreWholeBytes() const {
    return (centre | inner | outer) % 256 == 0 && std::abs(centre) + 2 * std::abs(inner) + 2 * std::abs(outer) < 32768;
  }
};

[[gnu::flatten]] void FilterEvenColumns(FiveTaps taps, const u8* src, i64 width, i16* dst) {
  const auto mirrored = [&](i64 j) {
    const auto at = [&](i64 d) { return src[MirrorIndex(2 * j + d, width)]; };
    const int sum = taps.centre * at(0) + taps.inner * (at(-1) + at(1)) + taps.outer * (at(-2) + at(2));
    WriteUnaligned(dst + j, Saturate<i16>(sum >> 8));
  };
  // Results 1 .. inside have all six pixels of their three pairs in the row.
  const i64 inside = width >= 20 ? (width - 4) / 2 : 0;
  const auto forEachEight = [&](auto eight) {
    ForEachOverlappingBlock<8>(inside, [&](i64 j, auto lanes) {
      PrefetchAhead(src + 2 * j, lanes);
      Store<i16>(dst + 1 + j, eight(src + 2 * j));
    });
  };

  mirrored(0);
  if (taps.AreWholeBytes()) {
    const auto pairOf = [](int a, int b) { return _mm_unpacklo_epi8(Splat(i8(a >> 8)), Splat(i8(b >> 8))); };
    const __m128i left = pairOf(taps.outer, taps.inner), middle = pairOf(taps.centre, taps.inner);
    const __m128i right = pairOf(taps.outer, 0);
    forEachEight([&](const u8* p) {
      const auto apply = [&](int offset, __m128i pair) { return I16x8{_mm_maddubs_epi16(Load(p + offset), pair)}; };
      return apply(0, left) + apply(2, middle) + apply(4, right);
    });
  } else {
    const auto pairOf = [](i16 a, i16 b) { return _mm_unpacklo_epi16(Splat(a), Splat(b)); };
    const __m128i left = pairOf(taps.outer, taps.inner), middle = pairOf(taps.centre, taps.inner);
    const __m128i right = pairOf(taps.outer, 0);
    forEachEight([&](const u8* p) {
      const auto apply = [&](int offset, __m128i pair) {
        return I32x4{_mm_madd_epi16(LoadAsInt16(p + offset, Whole<8>{}), pair)};
      };
      const auto four = [&](int x) {
        return _mm_srai_epi32(apply(x, left) + apply(x + 2, middle) + apply(x + 4, right), 8);
      };
      return _mm_packs_epi32(four(0), four(8));
    });
  }
  for (i64 j = inside + 1; 2 * j < width; ++j) mirrored(j);
}

[[gnu::flatten]] void FilterColumns(FiveTaps taps, const RowRing<float>& ring, i64 centre, i64 width, u8* dst) {
  const i16* rows[5];
  Unroll<5>([&](int i) { rows[i] = reinterpret_cast<const i16*>(ring[centre + i - 2]); });

  // Whole groups of eight keep only the high half of each product, and add 16-bit values two at a time, so that a carry
  // passes from an even column into its odd neighbour. Callers rely on the results.
  const i64 grouped = width / 16 * 8;
  const I16x8 t0 = Splat(taps.centre), t1 = Splat(taps.inner), t2 = Splat(taps.outer);
  for (i64 x = 0; x < grouped; x += 8) {
    const auto at = [&](int i) { return I32x4{Load(rows[i] + x).bits}; };
    const I32x4 f0 = at(2), f1 = at(1) + at(3), f2 = at(0) + at(4);
    const I32x4 high = I32x4{_mm_mulhi_epi16(t0, f0)} + I32x4{_mm_mulhi_epi16(t1, f1)} + I32x4{_mm_mulhi_epi16(t2, f2)};
    const I16x8 result = _mm_srai_epi16(I16x8{high.bits} + Splat<i16>(kRounding >> 16), kShift - 16);
    StoreBits(dst + x, _mm_packus_epi16(result, result), Whole<8>{});
  }
  for (i64 x = grouped; 2 * x < width; ++x) {
    const auto at = [&](int i) { return i64{ReadUnaligned<i16>(rows[i] + x)}; };
    const i64 sum = taps.centre * at(2) + taps.inner * (at(1) + at(3)) + taps.outer * (at(0) + at(4));
    dst[x] = Saturate<u8>((sum + kRounding) >> kShift);
  }
}

}  // namespace

void PyramidDownFilter5Decimate2_8u_C1R(const DownFilter<u8>& filter, Rows<const u8> src, i64 height, Rows<u8> dst) {
  const FiveTaps taps = {filter.taps[0], filter.taps[1], filter.taps[2]};
  i64 next = -2;
  for (i64 y = 0; y < height; y += 2) {
    const i64 centre = AdvanceRing(filter.work.ring, height, y, next, [&](i64 row, float* slot, bool) {
      FilterEvenColumns(taps, src[row], filter.width, reinterpret_cast<i16*>(slot));
    });
    FilterColumns(taps, filter.work.ring, centre, filter.width, dst[y / 2]);
  }
}

}  // namespace vyx::pyramid
