// Sixteen pixels are tested at once, a lane each. The score of a bright corner is the highest level that a whole arc
// reaches, less the centre; the pixel is a corner exactly when that exceeds the threshold. Dark corners are the dual.

#include "features/fastn/arcs.h"

#include "morphology/kernels/fold.h"
#include "vyxkq/corners.h"

namespace vyx {
namespace {

// Op is kDilate for the bright side and kErode for the dark.
template <MorphOp Op>
struct Side {
  VYX_INLINE static U8x16 Stronger(U8x16 a, U8x16 b) { return Extremum<Op, u8>(a, b); }
  VYX_INLINE static U8x16 Weaker(U8x16 a, U8x16 b) { return Extremum<Dual(Op), u8>(a, b); }
  VYX_INLINE static U8x16 Contrast(U8x16 level, U8x16 centre) {
    return Op == kDilate ? SubSaturated(level, centre) : SubSaturated(centre, level);
  }

  // No score is above this: an arc is more than half the circle, so it holds one of any two opposite pixels.
  VYX_INLINE static U8x16 Bound(const U8x16 (&compass)[4], U8x16 centre) {
    return Contrast(Weaker(Stronger(compass[0], compass[2]), Stronger(compass[1], compass[3])), centre);
  }

  // Cuts the ring into runs as long as an arc. Every arc is then the tail of one run and the head of the next.
  template <typename Pixel>
  VYX_INLINE static U8x16 Score(Pixel pixel, int count, int arc, U8x16 centre) {
    U8x16 best = centre, tails[kMaxCircleCount];
#pragma GCC unroll 2
    for (int first = 0; first < count; first += arc) {
      U8x16 tail = Splat(kNeutral<Dual(Op), u8>), head = tail;
#pragma GCC unroll 9
      for (int i = arc - 1; i >= 0; --i) tails[i] = tail = Weaker(tail, pixel(first + i));
      best = Stronger(best, tail);
      const int starts = std::min(arc, count - first);
#pragma GCC unroll 9
      for (int i = 1; i < starts; ++i) {
        head = Weaker(head, pixel(first + arc + i - 1));
        best = Stronger(best, Weaker(tails[i], head));
      }
    }
    return Contrast(best, centre);
  }
};

template <bool NineOfSixteen, typename Lanes>
VYX_INLINE void TestBlock(const u8* centres, const FastNRing& ring, U8x16 threshold, u8* kinds, u8* scores,
                          Lanes lanes) {
  const int count = NineOfSixteen ? 16 : ring.count, arc = NineOfSixteen ? 9 : ring.arc;
  const auto pixel = [&](int i) { return Load(centres + ring.offsets[i], lanes); };
  const auto anyPasses = [&](U8x16 contrast) {
    const U8x16 excess = SubSaturated(contrast, threshold);
    return _mm_testz_si128(excess, excess) == 0;
  };

  const U8x16 centre = Load(centres, lanes), zero = Splat<u8>(0);
  const U8x16 compass[4] = {pixel(0), pixel(count / 4), pixel(count / 2), pixel(count / 4 * 3)};
  const U8x16 brightBound = Side<kDilate>::Bound(compass, centre), darkBound = Side<kErode>::Bound(compass, centre);
  if (!anyPasses(Max(brightBound, darkBound))) return;

  // At most one of the two is not zero.
  const U8x16 bright = anyPasses(brightBound) ? Side<kDilate>::Score(pixel, count, arc, centre) : zero;
  const U8x16 dark = anyPasses(darkBound) ? Side<kErode>::Score(pixel, count, arc, centre) : zero;
  const U8x16 score = bright | dark, isCorner = Greater(score, threshold);
  Store(kinds, isCorner & Select(Equal(dark, zero), Splat<u8>(FastNCornerBright), Splat<u8>(FastNCornerDark)), lanes);
  Store(scores, isCorner & score, lanes);
}

template <bool NineOfSixteen>
[[gnu::flatten]] void TestRow(const u8* centres, i64 length, const FastNRing& ring, U8x16 threshold, u8* kinds,
                              u8* scores) {
  ForEachOverlappingBlock<16>(length, [&](i64 x, auto lanes) {
    TestBlock<NineOfSixteen>(centres + x, ring, threshold, kinds + x, scores + x, lanes);
  });
}

}  // namespace

void SegmentTestRow(const u8* centres, i64 length, const FastNRing& ring, u8 threshold, u8* kinds, u8* scores) {
  (ring.IsNineOfSixteen() ? TestRow<true> : TestRow<false>)(centres, length, ring, Splat(threshold), kinds, scores);
}

}  // namespace vyx
