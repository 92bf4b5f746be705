// The separable filter, one element at a time, with every order of additions written out.
#pragma once

#include <algorithm>
#include <numeric>

#include "support/support.h"

namespace vyx::test {

using Terms = std::vector<float>;

// Starting at +0 turns a sum of negative zeros into +0; FromFirst below keeps the -0, but needs at
// least one term.
inline float FromZero(const Terms& q) { return std::accumulate(q.begin(), q.end(), 0.0f); }
inline float FromFirst(const Terms& q) { return std::accumulate(q.begin() + 1, q.end(), q[0]); }
inline float Pairs(const Terms& q) { return ((q[0] + q[1]) + (q[2] + q[3])) + q[4]; }
inline float Cross(const Terms& q) { return ((q[0] + q[2]) + (q[1] + q[3])) + q[4]; }

// Adds every fourth or eighth term in its own lane, folds the lanes, then adds the leftovers one
// by one. Seven terms in four lanes give (q0 + q2) + (q1 + q3), then q4, q5 and q6.
inline float InLanes(const Terms& q, size_t lanes) {
  const size_t m = q.size() / lanes * lanes;
  float l[8] = {};
  for (size_t k = 0; k < m; ++k) l[k % lanes] += q[k];
  const float folded =
      lanes == 4 ? (l[0] + l[2]) + (l[1] + l[3]) : ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
  return std::accumulate(q.begin() + m, q.end(), folded);
}

// Takes four terms at a time into a running sum and then the leftovers from the back: of seven
// terms, q6, q5 and q4 come last in that order.
inline float InChunks(const Terms& q, bool crossed) {
  const size_t m = q.size() / 4 * 4;
  float s = 0;
  for (size_t j = 0; j < m; j += 4)
    s = crossed ? s + ((q[j] + q[j + 2]) + (q[j + 1] + q[j + 3])) : ((s + q[j]) + (q[j + 1] + q[j + 2])) + q[j + 3];
  return std::accumulate(q.rbegin(), q.rend() - m, s);
}

// Splits off the last `ringStart` terms, as if line y + t sat in slot (y + t) % length of a ring
// and these had wrapped around. Seven terms with a start of 3 give (q0 + q2) + (q1 + q3), then q4
// + q5, then q6. The start must be below the number of terms.
inline float Grouped(const Terms& q, int ringStart) {
  Terms parts;
  for (const Terms& group : {Terms(q.begin(), q.end() - ringStart), Terms(q.end() - ringStart, q.end())}) {
    Terms byParity[2];
    for (size_t k = 0; k < group.size() / 2 * 2; ++k) byParity[k % 2].push_back(group[k]);
    if (group.size() >= 2) parts.push_back(FromFirst(byParity[0]) + FromFirst(byParity[1]));
    if (group.size() % 2 == 1) parts.push_back(group.back());
  }
  return FromFirst(parts);
}

// The sum for channel c of position x in a row of w pixels.
template <typename Src>
float RowSum(const Terms& q, int x, int c, int w, int channels) {
  // `a` counts the taps before the pixel, `head` the pixels whose taps can reach past the left
  // edge, and `n` the positions with all taps inside the row. For w = 35 and k = 5 they are 2, 2
  // and 31.
  const int k = std::ssize(q), a = (k - 1) / 2, head = std::min(a, w), n = w >= k ? w - k + 1 : 0;
  if constexpr (kIs<Src, u8>) {
    return k == 3 || k == 5 ? static_cast<float>(std::accumulate(q.begin(), q.end(), 0.0)) : InLanes(q, 4);
  } else if constexpr (kIs<Src, i16>) {
    if (channels == 4) return InLanes(q, x < head / 4 * 4 ? 8 : 4);
    if (k == 3) return channels == 3 && x == 0 && c == 2 ? (q[0] + q[2]) + q[1] : FromFirst(q);
    if (k != 5) return InLanes(q, channels == 3 && (x < head / 8 * 8 || (x >= a && x < a + n / 8 * 8)) ? 8 : 4);
    if (channels == 1) {
      if (w == 1) return Pairs(q);
      return x < 2 ? ((q[1] + q[2]) + q[0]) + (q[3] + q[4]) : x <= w - 3 ? Pairs(q) : Cross(q);
    }
    if (x < 2) return c < 2 ? (q[0] + q[1]) + ((q[2] + q[3]) + q[4]) : (q[1] + q[3]) + ((q[0] + q[2]) + q[4]);
    if (x > w - 3 || c == 2) return Pairs(q);
    return c == 0 ? Cross(q) : ((q[0] + q[3]) + (q[1] + q[2])) + q[4];
  } else if constexpr (kIs<Src, u16>) {
    if (channels == 4 || (k != 3 && k != 5)) return InLanes(q, 4);
    if (k == 3) return FromFirst(q);
    if (channels == 3) return w == 1 && c == 2 ? Cross(q) : Pairs(q);
    if (w >= 2 && x < 2) return (q[0] + (q[1] + q[2])) + (q[3] + q[4]);
    return w >= 8 && x <= (w - 4) / 4 * 4 + 1 ? Pairs(q) : Cross(q);
  } else {
    if (channels == 4) return FromZero(q);
    if (k == 3) return FromFirst(q);
    // Subtracting 1 keeps the last full eight out of the blocks: n = 16 gives one block, n = 17
    // two. For longer one-channel kernels the final return adds that eight in eight lanes.
    const int blocks = n == 0 ? 0 : (n - 1) / 8;
    const bool inBlock = x >= a && x < a + 8 * blocks;
    if (channels == 3) return inBlock ? FromFirst(q) : k == 5 ? Pairs(q) : InChunks(q, c == 2);
    if (k == 5) {
      if (inBlock) return ((q[0] + q[1]) + q[4]) + (q[2] + q[3]);
      return w == 1 || x >= std::max(2, w - 2) || (x == w - 3 && x >= 2 && w % 2 == 1) ? Cross(q) : Pairs(q);
    }
    if (inBlock) return FromZero(q);
    return InLanes(q, x < head / 8 * 8 || (x >= a && x < a + n && n % 8 == 0) ? 8 : 4);
  }
}

// The sum for element i of a row of n.
template <typename Dst>
float ColumnSum(const Terms& q, int i, int n, int ringStart) {
  // `i` and `n` count elements, not pixels, so blocks of 8 or 16 may end in the middle of a pixel.
  if (q.size() == 3) return FromFirst(q);
  if (kIs<Dst, u8, i16>) return Grouped(q, ringStart);
  const int block = kIs<Dst, u16> ? 8 : 16;
  if (i < n / block * block) return kIs<Dst, u16> && q.size() == 5 && ringStart == 1 ? Pairs(q) : FromFirst(q);
  return q.size() == 5 && ringStart >= 2 ? FromFirst(q) : Grouped(q, ringStart);
}

template <typename Tap>
struct Kernels {
  std::vector<Tap> row, column;
  // Applied after the rows and again after the columns. It must stay 1 for float taps, because
  // their init call takes no divisor while the model would still apply it.
  int divisor = 1;

  ImageSize size() const { return {static_cast<int>(row.size()), static_cast<int>(column.size())}; }
};

template <typename Dst, typename Src, typename Tap>
Image<Dst> FilterSlowly(const Image<Src>& src, const Kernels<Tap>& kernels, BorderType border, const Src* value) {
  const int w = src.width(), h = src.height(), channels = src.channels();
  const int kw = kernels.size().width, kh = kernels.size().height, left = (kw - 1) / 2, top = (kh - 1) / 2;
  const float divisor = kernels.divisor, reciprocal = 1 / divisor;

  // Filters the rows first, including those above and below the image that the column taps reach.
  // For h = 7 and 5 taps that is 11 lines, of which output row y uses y to y + 4.
  const auto lines = MakeImage<float>({w, h + kh - 1}, channels, [&](int x, int line, int c) {
    const int y = line - top;
    const bool inMemory = border & (y < 0 ? BorderInMemoryTop : BorderInMemoryBottom);
    const auto row = inMemory ? y : BorderRow(y, h, border & 15);
    Terms q(kernels.row.begin(), kernels.row.end());
    // A constant line multiplies the summed taps by the value once, rather than summing products,
    // so its rounding differs from that of a real row.
    if (!row) return channels == 1 ? InLanes(q, 4) * value[c] / divisor : InLanes(q, 4) * value[c] * reciprocal;
    for (int k = 0; k < kw; ++k) {
      const auto column = BorderColumn(x + k - left, w, border);
      // The limit keeps a reflected column within the `left` pixels that a margin in memory has to
      // provide.
      q[k] *= column ? src(std::max(*column, -left), *row, c) : value[c];
    }
    return RowSum<Src>(q, x, c, w, channels) * reciprocal;
  });

  return MakeImage<Dst>(src.size(), channels, [&](int x, int y, int c) {
    Terms q(kernels.column.begin(), kernels.column.end());
    for (int t = 0; t < kh; ++t) q[t] *= lines(x, y + t, c);
    const float v = ColumnSum<Dst>(q, x * channels + c, w * channels, y % kh) * reciprocal;
    // NaN has to be caught before the clamp, which would let it through to the integer conversion.
    return kIs<Dst, float> ? v : std::isnan(v) ? 0 : std::clamp<float>(v, kLowest<Dst>, kHighest<Dst>);
  });
}

}  // namespace vyx::test
