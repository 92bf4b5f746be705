// Elements of any shape. The plain way loads every element; masks made of long runs load each run in a few chords.

#include "morphology/kernels/kernels.h"

namespace vyx {
namespace {

// DilateMaskGeneral and ErodeMaskGeneral. Folds in mask order.
template <MorphOp Op, typename T>
[[gnu::flatten]] void ErodeDilateMaskGeneral(const Window<T> window, const StructElemMaskBlock block) {
  for (i64 y = 0; y < window.height; ++y) {
    Fold<Op, T>(window.dst[y], window.length, kNeutral<Op, T>, window.srcEnds, [&](auto visit) {
      for (i64 r = 0; r < block.height; ++r) {
        const Unaligned<u16>* const list = block.RowList(r);
        const T* const row = window.src[y + r];
        for (i64 k = 1, count = list[0]; k <= count; ++k) visit(row + i64{list[k]} * window.channels);
      }
    });
  }
}

// A chord is the extremum of `span` neighbours in a row. It is formed once for each source pixel, and serves every run
// that is at least as long.
struct ChordPlan {
  i64 span = 1;
  i64 top = 0, bottom = 0, left = 0, right = 0;  // the part of the frame that holds those runs; the ends are exclusive
};

// The span that needs the fewest loads; 1 if chords do not pay.
ChordPlan PlanChords(const StructElemMaskBlock& block) {
  constexpr i64 kLongestSpan = 24, kCostOfPass = 3;
  const auto loads = [&](i64 span) {
    i64 count = span == 1 ? 0 : span + kCostOfPass;
    for (i64 r = 0; r < block.height; ++r) {
      const StructElemRowRun run = block.RowRuns()[r];
      count += run.length < span ? run.length : DivideRoundingUp(run.length, span);
    }
    return count;
  };
  ChordPlan plan = {.top = block.height, .left = block.width};
  for (i64 span = 2, fewest = loads(1); span <= std::min(block.width, kLongestSpan); ++span) {
    if (const i64 count = loads(span); count < fewest) {
      fewest = count;
      plan.span = span;
    }
  }
  for (i64 r = 0; r < block.height; ++r) {
    const StructElemRowRun run = block.RowRuns()[r];
    if (run.length < plan.span) continue;
    plan.top = std::min(plan.top, r);
    plan.bottom = r + 1;
    plan.left = std::min<i64>(plan.left, run.first);
    plan.right = std::max<i64>(plan.right, run.first + run.length);
  }
  return plan;
}

// `overhang` is how much longer a row of chords is than a row of the window.
template <MorphOp Op, typename T>
[[gnu::flatten]] void ErodeDilateMaskRuns(const Window<T> window, const StructElemMaskBlock block, const ChordPlan plan,
                                          i64 overhang, Rows<T> slots) {
  const i64 channels = window.channels;
  const RowRing<T> chords = {slots, plan.bottom - plan.top};
  const auto formChords = [&](i64 row, i64 slot) {
    FoldStrided<Op, T>(window.src[row] + plan.left * channels, channels, (plan.span - 1) * channels, chords[slot],
                       window.length + overhang, window.srcEnds);
  };
  for (i64 slot = 0; slot < chords.size - 1; ++slot) formChords(plan.top + slot, slot);

  // Slot `oldest` holds the chords under frame row plan.top.
  for (i64 y = 0, oldest = 0; y < window.height; ++y, oldest = chords.Wrap(oldest + 1)) {
    formChords(y + plan.bottom - 1, oldest - 1);
    Fold<Op, T>(window.dst[y], window.length, kNeutral<Op, T>, window.srcEnds, [&](auto visit) {
      for (i64 r = 0; r < block.height; ++r) {
        const StructElemRowRun run = block.RowRuns()[r];
        if (run.length == 0) continue;
        const bool isLong = run.length >= plan.span;
        const i64 span = isLong ? plan.span : 1;
        const T* const first = isLong ? chords[oldest + r - plan.top] + (run.first - plan.left) * channels
                                      : window.src[y + r] + run.first * channels;
        StridedTaps<T>{first, span * channels, (run.length - span) * channels}(visit);
      }
    });
  }
}

// Returns false, with nothing done, where the general kernel is the faster.
template <MorphOp Op, typename T>
bool TryChords(const Window<T>& window, const StructElem& element, Rows<T> ring) {
  constexpr i64 kShortestPart = 2 * kLanes<T>;
  if (!element.Is(kShapeOneRunPerRow) || element.Is(kShapeCross) || window.length < kShortestPart) return false;
  const ChordPlan plan = PlanChords(element.block);
  if (plan.span == 1) return false;
  const i64 overhang = (plan.right - plan.left - plan.span) * window.channels;
  const i64 longestPart = ring.step / kSizeOf<T> - overhang;
  if (longestPart < kShortestPart) return false;

  // Rows whose chords do not fit a slot are cut into equal parts.
  const i64 partLength = DivideRoundingUp(window.length, DivideRoundingUp(window.length, longestPart));
  for (i64 x = 0; x < window.length; x += partLength) {
    Window<T> part = window;
    part.src.first += x;
    part.dst.first += x;
    part.length = std::min(partLength, window.length - x);
    ErodeDilateMaskRuns<Op>(part, element.block, plan, overhang, ring);
  }
  return true;
}

}  // namespace

template <MorphOp Op, typename T>
void ErodeDilateMask(const Window<T>& window, const StructElem& element, Rows<T> ring) {
  if constexpr (std::integral<T>) {
    if (element.Is(kShapeBuiltIn | kShapeCross)) return ErodeDilateCross3x3<Op>(window);
    if (TryChords<Op>(window, element, ring)) return;
  }
  ErodeDilateMaskGeneral<Op>(window, element.block);
}

template void ErodeDilateMask<kDilate>(const Window<u8>&, const StructElem&, Rows<u8>);
template void ErodeDilateMask<kErode>(const Window<u8>&, const StructElem&, Rows<u8>);
template void ErodeDilateMask<kDilate>(const Window<u16>&, const StructElem&, Rows<u16>);
template void ErodeDilateMask<kErode>(const Window<u16>&, const StructElem&, Rows<u16>);
template void ErodeDilateMask<kDilate>(const Window<i16>&, const StructElem&, Rows<i16>);
template void ErodeDilateMask<kErode>(const Window<i16>&, const StructElem&, Rows<i16>);
template void ErodeDilateMask<kDilate>(const Window<float>&, const StructElem&, Rows<float>);
template void ErodeDilateMask<kErode>(const Window<float>&, const StructElem&, Rows<float>);

}  // namespace vyx
