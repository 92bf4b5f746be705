// Carries values along one row of the marker, as far as the mask lets them go.
//
// The step from a pixel to the next is a clamp between marker and mask. Clamps compose, so a vector is scanned in
// log2(lanes) steps. A row is *settled* when no pixel can improve the one beside it; new values then matter only in the
// blocks that they enter, and in those that they spill into.
//
// The comments speak of dilation. For erosion, exchange high and low.
#pragma once

#include "morphology/kernels/fold.h"

namespace vyx {

template <MorphOp Op, typename T>
struct MarkerRow {
  static constexpr int kBlock = kLanes<T>;

  T* marker;
  const T* mask;
  i64 width;

  // Raises the row to `offer`, as far as the mask allows, and settles it. Returns whether a settled row has changed.
  // `touched` has room for the position of each block.
  [[gnu::flatten]] bool Absorb(const T* offer, bool settled, i32* touched) const {
    if (width < kBlock) return AbsorbNarrow(offer);
    const MarkerRow row = *this;  // out of reach of the stores
    const i64 count = row.ReconstructRowFwdFrom(offer, settled, touched);
    row.ReconstructRowBwd(touched, count);
    return count > 0;
  }

 private:
  // A NaN offer counts as the mask, so it raises the pixel to the mask; a NaN pixel stays. So pixels only ever rise,
  // and the passes come to an end.
  template <typename V>
  VYX_INLINE static V Raise(V pixel, V offer, V limit) {
    return Extremum<Op, T>(Extremum<Dual(Op), T>(offer, limit), pixel);
  }

  VYX_INLINE static bool Rose(T before, T after) { return Op == kDilate ? after > before : after < before; }

  VYX_INLINE static bool Rose(Vector<T> before, Vector<T> after) {
    if constexpr (std::integral<T>) {
      return _mm_movemask_epi8(Equal(before, after)) != 0xFFFF;
    } else {
      const Vector<T> rose = Op == kDilate ? Greater(after, before) : Greater(before, after);
      return _mm256_movemask_ps(reinterpret_cast<F32x8>(rose)) != 0;
    }
  }

  VYX_INLINE bool Spills(i64 from, i64 to) const { return Rose(marker[to], Raise(marker[to], marker[from], mask[to])); }

  // Pairs runs of Run lanes. The later run of each pair, in the order of the scan, gets the last lane of the earlier.
  template <bool Forward, int Run, int... Lane>
  VYX_INLINE static Vector<T> EndOfEarlierRun(Vector<T> value, std::integer_sequence<int, Lane...>) {
    typedef T Elements __attribute__((vector_size(sizeof(Vector<T>))));
    const auto lanes = __builtin_bit_cast(Elements, value);
    const Elements moved = __builtin_shufflevector(
        lanes, lanes, (((Lane & Run) != 0) == Forward ? (Lane & -2 * Run) + Run - Forward : Lane)...);
    return __builtin_bit_cast(Vector<T>, moved);
  }

  // On entry each run of Run lanes has been scanned, and `limit` is the lowest mask between a lane and its run's start.
  template <bool Forward, int Run = 1>
  VYX_INLINE static Vector<T> Scan(Vector<T> pixels, Vector<T> limit, T entering) {
    if constexpr (Run == kBlock) {
      return Raise(pixels, Splat(entering), limit);
    } else {
      constexpr auto kAll = std::make_integer_sequence<int, kBlock>{};
      return Scan<Forward, 2 * Run>(Raise(pixels, EndOfEarlierRun<Forward, Run>(pixels, kAll), limit),
                                    Extremum<Dual(Op), T>(EndOfEarlierRun<Forward, Run>(limit, kAll), limit), entering);
    }
  }

  // Left to right. Lists the blocks that it had to scan, and returns their number. With the row as its own offer,
  // serves as ReconstructRowFwd and ReconstructRowFwdFlag.
  i64 ReconstructRowFwdFrom(const T* offer, bool settled, i32* touched) const {
    const i64 last = width - kBlock;
    i64 count = 0;
    bool pending = !settled;
    for (i64 next = 0; next < width; next += kBlock) {
      const i64 x = std::min(next, last);
      const Vector<T> before = Load(marker + x), limit = Load(mask + x), raised = Raise(before, Load(offer + x), limit);
      if (!pending && !Rose(before, raised)) [[likely]]
        continue;
      Store(marker + x, Scan<true>(raised, limit, marker[std::max<i64>(x - 1, 0)]));
      touched[count++] = static_cast<i32>(x);
      pending = !settled || (x < last && Spills(x + kBlock - 1, x + kBlock));
    }
    return count;
  }

  // Right to left, over the listed blocks and those that they spill into. The offer is in the row by now, so this
  // serves as ReconstructRowBwdFrom too.
  void ReconstructRowBwd(const i32* touched, i64 count) const {
    for (i64 x = width; count-- > 0;) {
      if (touched[count] >= x) continue;
      for (x = touched[count];; x = std::max<i64>(x - kBlock, 0)) {
        Store(marker + x, Scan<false>(Load(marker + x), Load(mask + x), marker[std::min(x + kBlock, width - 1)]));
        if (x == 0 || !Spills(x, x - 1)) break;
      }
    }
  }

  bool AbsorbNarrow(const T* offer) const {
    bool changed = false;
    const auto raise = [&](i64 x, T value) {
      const T before = marker[x];
      marker[x] = Raise(before, value, mask[x]);
      changed |= Rose(before, marker[x]);
    };
    for (i64 x = 0; x < width; ++x) raise(x, offer[x]);
    for (i64 x = 1; x < width; ++x) raise(x, marker[x - 1]);
    for (i64 x = width - 2; x >= 0; --x) raise(x, marker[x + 1]);
    return changed;
  }
};

}  // namespace vyx
