// A pass takes a row one vector at a time. The candidates from the rows behind are independent of each other. Those
// along the row form a chain, which is solved as a prefix minimum: within the vector by shifts of 1, 2, 4 and 8 lanes,
// and from the vector before by adding a ramp of costs to its last pixel. Integer sums saturate.

#include "segmentation/distance/chamfer_rows.h"

#include <array>
#include <bit>

#include "core/float_block.h"

namespace vyx {
namespace {

enum Direction { kForward = 1, kBackward = -1 };

template <typename T>
VYX_INLINE IntVector<T> Plus(IntVector<T> distance, IntVector<T> cost) {
  return AddSaturated(distance, cost);
}
VYX_INLINE F32x8 Plus(F32x8 distance, F32x8 cost) { return distance + cost; }

// Moves every lane on by Count, in the direction of the pass. Zeros come in.
template <Direction Way, int Count, typename T>
VYX_INLINE IntVector<T> Advance(IntVector<T> v) {
  return Way == kForward ? _mm_slli_si128(v.bits, Count * sizeof(T)) : _mm_srli_si128(v.bits, Count * sizeof(T));
}

template <Direction Way, int Count>
VYX_INLINE F32x8 Advance(F32x8 v) {
  if constexpr (Count == 4) {
    return _mm256_permute2f128_ps(v, v, Way == kForward ? 0x08 : 0x81);
  } else {
    // Half way between the vector and its shift by twice as much.
    constexpr int kMiddle = Count == 2 ? 0x4E : 0x99;
    const F32x8 twice = Advance<Way, 2 * Count>(v);
    return Way == kForward ? _mm256_shuffle_ps(twice, v, kMiddle) : _mm256_shuffle_ps(v, twice, kMiddle);
  }
}

template <int Lane, typename T>
VYX_INLINE IntVector<T> SplatLane(IntVector<T> v) {
  return _mm_shuffle_epi8(v, Splat<T>(sizeof(T) == 1 ? Lane : 0x0100 + 0x0202 * Lane));
}

template <int Lane>
VYX_INLINE F32x8 SplatLane(F32x8 v) {
  return _mm256_permute_ps(_mm256_permute2f128_ps(v, v, Lane / 4 * 0x11), Lane % 4 * 0x55);
}

// 0 for a zero source pixel, the largest distance for any other.
template <typename T>
VYX_INLINE Vector<T> Seeds(const u8* src) {
  if constexpr (kIs<T, float>) {
    return _mm256_and_ps(Greater(LoadAsFloat(src), Splat(0.0f)), Splat(kHighest<T>));
  } else {
    const __m128i bytes = LoadBits(src, Whole<kLanes<T>>{});
    const Vector<T> pixels = kIs<T, u8> ? bytes : _mm_cvtepu8_epi16(bytes);
    return Equal(pixels, Splat<T>(0)) ^ Splat(kHighest<T>);
  }
}

// Elements from .. from + Count - 1 of a row, with the largest value outside it.
template <int Count, typename T>
std::array<T, Count> Excerpt(const T* row, i64 width, i64 from) {
  std::array<T, Count> part;
  part.fill(kHighest<T>);
  const i64 begin = std::max<i64>(from, 0), end = std::min(from + Count, width);
  std::copy(row + begin, row + end, part.begin() + (begin - from));
  return part;
}

// A mask as vectors.
template <typename T>
struct LaneCosts {
  static constexpr int N = kLanes<T>, kShifts = std::countr_zero(unsigned{N});

  Vector<T> straight, diagonal, knight, twoStraight, twoDiagonal;
  Vector<T> shift[kShifts];  // of 2^i pixels along the row; impassable where that starts outside the vector
  Vector<T> ramp[2];         // from the last pixel of the vector before, and from its last but one

  LaneCosts(const ChamferMask<T>& mask, Direction way)
      : straight(Splat(Narrow(mask.straight))),
        diagonal(Splat(Narrow(mask.diagonal))),
        knight(Splat(Narrow(mask.knight))),
        twoStraight(Splat(Narrow(mask.twoStraight))),
        twoDiagonal(Splat(Narrow(mask.twoDiagonal))) {
    const auto run = [&](int pixels) {
      const int pairs = pixels / 2;
      return Narrow((pairs > 0 ? pairs * mask.twoStraight : 0) + (pixels % 2 != 0 ? mask.straight : 0));
    };
    const auto inOrderOfPass = [&](auto cost) {
      T lanes[N];
      for (int i = 0; i < N; ++i) lanes[way == kForward ? i : N - 1 - i] = cost(i);
      return Load(lanes);
    };
    for (int s = 0; s < kShifts; ++s)
      shift[s] = inOrderOfPass([&](int i) { return i < 1 << s ? kImpassable<T> : run(1 << s); });
    for (int k = 0; k < 2; ++k) ramp[k] = inOrderOfPass([&](int i) { return run(i + 1 + k); });
  }

  static T Narrow(ChamferCost<T> cost) { return static_cast<T>(std::min<ChamferCost<T>>(cost, kImpassable<T>)); }
};

// The mask is data, so this serves as ChamferFwdRow3x3, ChamferFwdRowCross, ChamferFwdRow5x5, ChamferFwdRow5x5Ext and
// their backward counterparts. The prefix minimum needs no ChamferRunTable.
//
// `back1` and `back2` are the rows one and two behind in the pass, or null where the region has none.
template <typename T, Direction Way, int Reach, bool Shortcuts>
[[gnu::flatten]] void ChamferRow(const u8* src, T* row, const T* back1, const T* back2, i64 width,
                                 const LaneCosts<T>& laneCosts) {
  constexpr int N = kLanes<T>;
  const LaneCosts<T> cost = laneCosts;
  Vector<T> previous = Splat(kHighest<T>);

  const auto relax = [&](Vector<T> best, const T* one, const T* two) {
    const auto pair = [](const T* middle, int dx) { return Min(Load(middle - dx), Load(middle + dx)); };
    const auto offer = [&](Vector<T> distance, Vector<T> step) { best = Min(Plus(distance, step), best); };
    if (back1 != nullptr) {
      offer(Load(one), cost.straight);
      offer(pair(one, 1), cost.diagonal);
      if constexpr (Reach == 2) offer(back2 != nullptr ? Min(pair(one, 2), pair(two, 1)) : pair(one, 2), cost.knight);
    }
    if (Reach == 2 && Shortcuts && back2 != nullptr) {
      offer(Load(two), cost.twoStraight);
      offer(pair(two, 2), cost.twoDiagonal);
    }
    Unroll<LaneCosts<T>::kShifts>([&](auto s) { offer(Advance<Way, 1 << decltype(s)::value>(best), cost.shift[s]); });
    if constexpr (Shortcuts) offer(SplatLane<(Way == kForward ? N - 2 : 1)>(previous), cost.ramp[1]);
    offer(SplatLane<(Way == kForward ? N - 1 : 0)>(previous), cost.ramp[0]);
    return previous = best;
  };

  // Near an end of the row the same is done on copies. Lanes outside the row come last in the pass, and reach no other.
  const auto relaxAtEnd = [&](i64 x) {
    std::array<T, N + 2 *Reach> one = {}, two = {};
    if (back1 != nullptr) one = Excerpt<N + 2 * Reach>(back1, width, x - Reach);
    if (Reach == 2 && back2 != nullptr) two = Excerpt<N + 2 * Reach>(back2, width, x - Reach);
    const Vector<T> start =
        Way == kForward ? Seeds<T>(Excerpt<N>(src, width, x).data()) : Load(Excerpt<N>(row, width, x).data());
    T result[N];
    Store(result, relax(start, &one[Reach], &two[Reach]));
    const i64 begin = std::max<i64>(x, 0), end = std::min(x + N, width);
    std::copy(result + (begin - x), result + (end - x), row + begin);
  };

  const T* const one = back1 != nullptr ? back1 : row;  // stand-ins that are never read
  const T* const two = back2 != nullptr ? back2 : row;
  for (i64 x = Way == kForward ? 0 : width - N, left = width; left > 0;) {
    relaxAtEnd(x);
    for (x += Way * N, left -= N; left >= N + Reach; x += Way * N, left -= N)
      Store(row + x, relax(Way == kForward ? Seeds<T>(src + x) : Load(row + x), one + x, two + x));
  }
}

template <typename T, Direction Way>
void ChamferPass(Rows<const u8> src, Rows<T> dst, ImageSize roi, int begin, int end, const ChamferMask<T>& mask) {
  const auto relaxRow = mask.reach == 1
                            ? (mask.hasShortcuts ? ChamferRow<T, Way, 1, true> : ChamferRow<T, Way, 1, false>)
                            : (mask.hasShortcuts ? ChamferRow<T, Way, 2, true> : ChamferRow<T, Way, 2, false>);
  const LaneCosts<T> costs(mask, Way);
  const auto rowOrNull = [&](i64 y) { return y >= 0 && y < roi.height ? dst[y] : nullptr; };
  for (i64 y = Way == kForward ? begin : end - 1; y >= begin && y < end; y += Way)
    relaxRow(Way == kForward ? src[y] : nullptr, dst[y], rowOrNull(y - Way), rowOrNull(y - 2 * Way), roi.width, costs);
}

}  // namespace

template <typename T>
void ChamferFwdRows(Rows<const u8> src, Rows<T> dst, ImageSize roi, int begin, int end, const ChamferMask<T>& mask) {
  ChamferPass<T, kForward>(src, dst, roi, begin, end, mask);
}

template <typename T>
void ChamferBwdRows(Rows<T> dst, ImageSize roi, int begin, int end, const ChamferMask<T>& mask) {
  ChamferPass<T, kBackward>({}, dst, roi, begin, end, mask);
}

template void ChamferFwdRows(Rows<const u8>, Rows<u8>, ImageSize, int, int, const ChamferMask<u8>&);
template void ChamferFwdRows(Rows<const u8>, Rows<u16>, ImageSize, int, int, const ChamferMask<u16>&);
template void ChamferFwdRows(Rows<const u8>, Rows<float>, ImageSize, int, int, const ChamferMask<float>&);
template void ChamferBwdRows(Rows<u8>, ImageSize, int, int, const ChamferMask<u8>&);
template void ChamferBwdRows(Rows<u16>, ImageSize, int, int, const ChamferMask<u16>&);
template void ChamferBwdRows(Rows<float>, ImageSize, int, int, const ChamferMask<float>&);

}  // namespace vyx
