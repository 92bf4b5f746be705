// The two distance floods, one pixel and one list of neighbours at a time.
#pragma once

#include <algorithm>

#include "support/image.h"

namespace vyx::test {

using Moves = std::vector<ImagePoint>;

// A key holds the level from bit 23 up and the distance walked at that level below, so one
// comparison ranks both. Row 0 is flooded first, then full sweeps go down and up, then flagged
// ones until an upward sweep changes nothing. Sweeps start at the second row of their direction,
// so a single row is done after the first two loops.
inline void SweepKeys(const Image<u8>& src, const Image<u16>& m, int metric) {
  const int w = m.width(), h = m.height();
  if (w == 1) metric = 1;
  const bool eight = metric % 2 == 0;
  // One less than the cost of a step, as `visit` adds 1: metric 2 pays 11 and 15, metric 3 pays
  // 64.
  const int side = metric == 2 ? 10 : metric == 3 ? 63 : 0, diagonal = metric == 2 ? 14 : 0;
  const auto seeds = m.Clone();
  // Unset keys lie 2^22 above the highest level, so distances have to stay below that. A path over
  // all pixels of a 96 x 64 image costs at most 6144 * 64 = 393216.
  const auto key =
      MakeImage<int>(m.size(), 1, [&](int x, int y, int) { return m(x, y) ? src(x, y) << 23 : 0x7FC00000; });
  const auto parent = FlatImage<int>(m.size(), 0, 2), flag = FlatImage<int>(m.size(), 0, 1, {{1, 1, 1, 1}});
  std::vector<int> rowFlag(h + 2, 1);
  enum { kFirst, kFull, kFlagged } role = kFirst;

  const auto visit = [&](int x, int y, const Moves& moves, bool forced) {
    // A flagged seed passes, but no offer is below its own level, so it keeps its key and label.
    if (role == kFlagged ? !flag(x, y) : seeds(x, y) != 0) return false;
    const auto value = [&](ImagePoint d) { return key(x + d.x, y + d.y) + (d.x && d.y ? diagonal : side); };
    const ImagePoint best = std::ranges::min(moves, {}, value);
    int v = value(best);
    // Two neighbours at equal distance t act as a slanted front: 64 - 45.25 rounds to 19, so the
    // pixel gets t + 63 - 19 + 1 = t + 45, near 64 / sqrt(2), in place of t + 64. The correction
    // fades to 0 at d = 64.
    if (const int d = std::abs(value(moves[0]) - value(moves.back())); metric == 3 && moves.size() == 2 && d < 64)
      v -= static_cast<int>(std::lround(64 - d / 2.0 - std::sqrt(8192 - d * d) / 2));
    // A climb restarts the distance: from the key (5 << 23) + 30, a pixel of 10 gets 10 << 23. A
    // descent keeps the higher level.
    const int offered = std::max(src(x, y) << 23, v + 1);
    const bool takes = forced || key(x, y) > offered;
    if (takes) key(x, y) = offered, parent(x, y, 0) = best.x, parent(x, y, 1) = best.y;
    const u16 label = m(x + parent(x, y, 0), y + parent(x, y, 1));
    const bool changed = takes || (role != kFirst && label != m(x, y));
    if (changed) m(x, y) = label;
    // Odd k are the side neighbours. With `eight` the pixel flags itself too, so its own flag must
    // be cleared afterwards.
    for (int k = 0; k < 9 && changed && role != kFirst; ++k) flag(x + k % 3 - 1, y + k / 3 - 1) |= eight || k % 2;
    flag(x, y) = 0;
    return changed;
  };
  const auto sweep = [&](int b) {
    bool any = false;
    for (int y = b < 0 ? 1 : h - 2; y >= 0 && y < h; y -= b) {
      if (role == kFlagged && !rowFlag[y + 1]) continue;
      // Among equal offers the first in the list wins, so the order of the diagonals can decide a
      // label.
      const int first = role == kFlagged && b > 0 ? 1 : -1;
      bool changed = visit(0, y, {{0, b}}, role == kFirst);
      for (int x = 1; x < w; ++x)
        changed |= visit(x, y,
                         !eight       ? Moves{{-1, 0}, {0, b}}
                         : x == w - 1 ? Moves{{-1, 0}, {-1, b}, {0, b}}
                                      : Moves{{-1, 0}, {first, b}, {0, b}, {-first, b}},
                         role == kFirst);
      for (int x = w - 2; x >= 0; --x)
        changed |= visit(x, y, metric == 3 || (eight && role == kFirst) ? Moves{{1, 0}, {0, b}} : Moves{{1, 0}}, false);
      if (role != kFirst) rowFlag[y] |= changed, rowFlag[y + 1] = 0, rowFlag[y + 2] |= changed;
      any |= changed;
    }
    return any;
  };

  for (int x = 1; x < w; ++x) visit(x, 0, {{-1, 0}}, true);
  for (int x = w - 2; x >= 0; --x) visit(x, 0, {{1, 0}}, false);
  sweep(-1);
  role = kFull;
  sweep(1);
  role = kFlagged;
  do sweep(-1);
  while (sweep(1));
}

// For sources without negative zeros, so that levels compare as numbers.
inline void SweepKeys(const Image<float>& src, const Image<u16>& m, int metric) {
  const int w = m.width(), h = m.height();
  if (w == 1) metric = 1;
  const bool eight = metric % 2 == 0;
  // Full costs here: `value` takes off 1 and `next` puts it back. Level and distance are kept
  // apart instead of sharing a key.
  const int side = metric == 2 ? 11 : metric == 3 ? 256 : 1, diagonal = metric == 2 ? 15 : 1;
  constexpr float kUnset = kHighest<float>;
  const auto seeds = m.Clone();
  const auto level = MakeImage<float>(m.size(), 1, [&](int x, int y, int) { return m(x, y) ? src(x, y) : kUnset; });
  const auto distance = FlatImage<int>(m.size(), 0), parent = FlatImage<int>(m.size(), 0, 2);
  std::vector<int> rowFlag(h + 2);

  const auto visit = [&](int x, int y, const Moves& moves, bool forced) {
    if (seeds(x, y)) return false;
    const auto value = [&](ImagePoint d) -> std::pair<float, i64> {
      if (!m(x + d.x, y + d.y)) return {kUnset, kHighest<int>};
      return {level(x + d.x, y + d.y), distance(x + d.x, y + d.y) + (d.x && d.y ? diagonal : side) - 1};
    };
    ImagePoint best = std::ranges::min(moves, {}, value);
    auto [v, run] = value(best);
    // At equal distances t, a and b are t + 255, and 0.5 + t + 255 + 181.02 truncates to t + 436.
    // Less 255 and plus 1 that makes t + 182, in place of t + 256.
    if (metric == 3 && moves.size() == 2 && v != kUnset && value(moves[0]).first == value(moves[1]).first) {
      const auto a = static_cast<double>(value(moves[0]).second), b = static_cast<double>(value(moves[1]).second);
      if (std::abs(a - b) <= 255)
        run = static_cast<int>(0.5 + 0.5 * (a + b + std::sqrt(131072 - (a - b) * (a - b)))) - 255;
    }
    const float s = src(x, y), p = level(x, y);
    const int q = distance(x, y), next = static_cast<int>(run + 1);
    // A pixel at its own source level cannot sink, so a lower offer could just reset its distance
    // to 0. That is taken up only from a distance of 2 on.
    if (forced || (p > v && (p != s || q >= 2)) || (p == v && q > next)) {
      m(x, y) = m(x + best.x, y + best.y);
      if (v == kUnset) best = {};
      level(x, y) = std::max(s, v), distance(x, y) = s > v ? 0 : next;
      parent(x, y, 0) = best.x, parent(x, y, 1) = best.y;
      return true;
    }
    // The parent may have changed its label since. The pixel then follows, and its distance grows
    // by 1 whatever the step costs.
    const int px = x + parent(x, y, 0), py = y + parent(x, y, 1);
    if (m(px, py) == m(x, y)) return false;
    m(x, y) = m(px, py);
    distance(x, y) = p == level(px, py) ? distance(px, py) + 1 : 0;
    level(x, y) = std::max(s, level(px, py));
    return true;
  };
  // Rows from `y` to `end`. Row 0 of a downward sweep has no row behind it.
  const auto sweep = [&](int y, int end, int b, bool all) {
    bool any = false;
    for (; y != end; y -= b) {
      if (!all && !rowFlag[y + 1]) continue;
      bool changed = false;
      for (const int back : {b, -b}) {
        for (int i = 0; i < w; ++i) {
          const int x = back < 0 ? i : w - 1 - i;
          Moves moves = eight ? Moves{{back, 0}, {back, b}, {0, b}, {-back, b}} : Moves{{back, 0}, {0, b}};
          // The first pixel of a pass keeps only its vertical move, as nothing in its row lies
          // behind it. On row 0 of a downward sweep it has no move left and is not visited.
          std::erase_if(moves,
                        [&](ImagePoint d) { return x + d.x < 0 || x + d.x >= w || y + d.y < 0 || (i == 0 && d.x); });
          const bool forced = all && b < 0 && back < 0 && !(eight && y > 0 && i == w - 1);
          if (!moves.empty()) changed |= visit(x, y, moves, forced);
        }
      }
      rowFlag[y] |= changed, rowFlag[y + 1] = changed, rowFlag[y + 2] |= changed;
      any |= changed;
    }
    return any;
  };

  // With one row the upward sweep starts at its end and does nothing. The loop stops as soon as
  // either direction changes nothing.
  sweep(0, h, -1, true);
  sweep(h - 2, -1, 1, true);
  while (sweep(0, h, -1, false) && sweep(h - 2, -1, 1, false)) continue;
}

}  // namespace vyx::test
