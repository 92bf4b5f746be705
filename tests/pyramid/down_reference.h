// The down layer, one element at a time.
#pragma once

#include <numeric>

#include "pyramid/layers.h"

namespace vyx::test {

// The sample at a distance from the one being filtered.
using Samples = std::function<float(int)>;

// The order of a float sum depends on the kernel's radius and on where element e lies in its row.
struct FloatOrders {
  // Index 0 is the centre and index d serves both distances -d and d, so the kernel is taken to be
  // symmetric.
  std::vector<float> taps;  // from the centre outwards
  int width, channels;

  int Radius() const { return static_cast<int>(taps.size()) - 1; }

  // Here e counts elements, not pixels, and belowImage says that the row was reflected from
  // beneath the bottom edge, which matters for one pixel of the three-channel case.
  float Row(const Samples& x, int e, bool belowImage) const {
    const int h = Radius(), w = width, n = w * channels, pixel = e / channels, channel = e % channels;
    const auto p = [&](int d) { return taps[std::abs(d)] * x(d); };
    // Adds two samples before multiplying once, which rounds differently from two products.
    const auto pair = [&](int d) { return taps[d] * (x(-d) + x(d)); };
    const float c = p(0);
    if (h == 1) {
      // With one channel and a width of 30, elements 4 to 27 are summed from left to right and the
      // others by pairs.
      const bool inOrder = channels == 1 ? w >= 22 && e >= 4 && e <= 8 * ((w - 6) / 8) + 3
                                         : w >= 9 && e >= 4 && e < 16 + 12 * ((n - 22) / 12);
      return inOrder ? p(-1) + c + p(1) : c + pair(1);
    }
    if (h == 2) {
      const float f1 = c + pair(1) + pair(2), f2 = c + pair(2) + pair(1), f3 = pair(1) + pair(2) + c;
      if (channels == 1) {
        if (e < 2 || e >= w - 2) return f2;
        // At a width of 21, elements 2 to 17 go in order, 18 takes f1, and the two at either end
        // have already taken f2.
        return w <= 10 || e <= 8 * ((w - 3) / 8) + 1 ? p(-2) + p(-1) + c + p(1) + p(2) : f1;
      }
      if (pixel == 0 || pixel == w - 1) return f3;
      if (pixel == w - 2) return channel == 2 ? f3 : channel == 1 ? (belowImage ? f3 : f1) : (belowImage ? f1 : f2);
      if (w == 6) return pixel == 1 ? f3 : f1;
      return pixel == 1 || (pixel == w - 3 && channel > 0) ? f1 : f3;
    }

    const int grouped = h / 4 * 4;
    // The lambdas below add onto this shared sum, so its value when they are called is part of the
    // order.
    float sum = c;
    const auto inwardsTo = [&](int last) {
      for (int d = h; d >= last; --d) sum += pair(d);
      return sum;
    };
    const auto outwardsFrom = [&](int first) {
      for (int d = first; d <= h; ++d) sum += pair(d);
      return sum;
    };
    if (channels == 1 && (e < h || e >= w - h)) {
      for (int g = 0; g < grouped; g += 4) sum += (pair(g + 4) + pair(g + 2)) + (pair(g + 3) + pair(g + 1));
      return inwardsTo(grouped + 1);
    }
    if (channels == 1) {
      // Whole blocks of 8 elements share a group size. With h = 4 and w = 42, elements 4 to 35
      // take six taps at a time, and 36 and 37 take three.
      const int group = (e - h) / 8 * 8 < w - h - std::max(12, h) ? 6 : 3;
      int d = -h;
      sum = 0;
      for (int g = 0; g < 2 * h / group; ++g, d += group)
        sum = group == 6 ? ((p(d + 2) + p(d + 3)) + (p(d) + p(d + 1))) + (sum + (p(d + 4) + p(d + 5)))
                         : (p(d) + p(d + 1)) + (sum + p(d + 2));
      // Taps that fill no group follow singly: h = 4 has 9 taps, so one group of six leaves three.
      for (; d <= h; ++d) sum += p(d);
      return sum;
    }
    if (pixel < h) return outwardsFrom(1);
    if (pixel >= w - h) {
      // Every fourth pair goes to the same lane, and the lanes are joined crosswise before the
      // remaining pairs.
      float lanes[4] = {};
      for (int d = 1; d <= grouped; ++d) lanes[(d - 1) % 4] += pair(d);
      sum += (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
      return outwardsFrom(grouped + 1);
    }
    if (w >= 3 * h + 1 && (pixel < w - h - 1 || channel == 0)) {
      // Starts afresh from the two inner pairs, since c is already in sum and would otherwise
      // count twice.
      sum = pair(2) + pair(1) + c;
      return inwardsTo(3);
    }
    for (int g = 0; g < grouped; g += 4) sum = pair(g + 4) + ((pair(g + 3) + pair(g + 2)) + (sum + pair(g + 1)));
    return inwardsTo(grouped + 1);
  }

  float Column(const Samples& b, int e) const {
    const auto p = [&](int d) { return taps[std::abs(d)] * b(d); };
    if (Radius() != 2) return InOrder(b);
    // Whole blocks of 16 elements start from the centre; the rest of the row uses the order below.
    if (e < width * channels / 16 * 16) return p(0) + taps[1] * (b(-1) + b(1)) + taps[2] * (b(-2) + b(2));
    return (p(-2) + p(-1)) + (p(0) + p(1)) + p(2);
  }

  float InOrder(const Samples& x) const {
    float sum = 0;
    for (int d = -Radius(); d <= Radius(); ++d) sum += taps[std::abs(d)] * x(d);
    return sum;
  }
};

template <typename T>
class DownReference {
 public:
  DownReference(const Image<T>& src, const std::vector<int>& kernel)
      : src_(src), h_(static_cast<int>(kernel.size()) / 2), orders_{{}, src.width(), src.channels()} {
    const int sum = std::accumulate(kernel.begin(), kernel.end(), 0);
    for (int d = 0; d <= h_; ++d) {
      const int k = kernel[h_ + d];
      // The centre is divided while the others are multiplied by a reciprocal, which may round
      // differently.
      const float real = d == 0 ? float(k) / float(sum) : float(k) * (1 / float(sum));
      // Integer taps add up to about 8192 for u8 and 4096 for u16: {1, 4, 6, 4, 1} becomes 512,
      // 2048, 3072 and back for u8. A kernel with a zero sum is used as it is.
      orders_.taps.push_back(sum == 0 ? k : kIs<T, float> ? real : i16(k * 16384 / sum >> sizeof(T)));
    }
  }

  Image<T> Result(ImageSize size, float rate) const {
    // A rate this near to 2 counts as exact halving, provided the size agrees, and reads smoothed
    // pixels without interpolation.
    const bool halves =
        std::abs(rate - 2.0) < 2e-5 && size.width == (src_.width() + 1) / 2 && size.height == (src_.height() + 1) / 2;
    return MakeImage<T>(size, src_.channels(), [&](int x, int y, int c) -> double {
      if (halves && kIs<T, u8> && src_.channels() == 1 && h_ == 2 && IsLarge()) return Fused(x, y);
      const float v = halves ? Smoothed(2 * x, 2 * y, c) : Sample(y, rate, src_.height(), [&](int row) {
        return Sample(x, rate, src_.width(), [&](int column) { return Smoothed(column, row, c); });
      });
      if constexpr (kIs<T, float>) {
        return v;
      } else {
        // Integer values arrive with three extra bits, so 11 gives 1 and 12 gives 2. Negative taps
        // can push them outside the range, hence the clamp.
        return std::clamp<i64>((i64(v) + 4) >> 3, 0, kHighest<T>);
      }
    });
  }

 private:
  static constexpr int kRowShift = kIs<T, u8> ? 8 : 10, kColumnShift = kIs<T, u8> ? 15 : 11;

  bool IsLarge() const { return std::min(src_.width(), src_.height()) > 2 * h_ + 1; }
  i64 Tap(int d) const { return i64(orders_.taps[std::abs(d)]); }
  T At(int x, int y, int c) const { return src_(Reflect(x, src_.width()), Reflect(y, src_.height()), c); }

  static float Sample(int i, float rate, int length, const Samples& at) {
    const float position = float(i) * rate;
    const int whole = int(position);
    const float a = at(whole);
    // The last row or column has no successor to interpolate with.
    if (whole + 1 >= length) return a;
    const float change = (position - float(whole)) * (at(whole + 1) - a);
    // Integers are rounded here: between 10 and 13 at a fraction of 0.3, 11.4 is cut to 11.
    return kIs<T, float> ? a + change : std::trunc(a + 0.5f + change);
  }

  i64 IntegerRow(int x, int y, int c) const {
    i64 exact = 0, floored = 0;
    for (int d = -h_; d <= h_; ++d) {
      exact += Tap(d) * i64(At(x + d, y, c));
      floored += Tap(d) * i64(At(x + d, y, c)) >> kRowShift;
    }
    // Large images shift the whole sum, cut to 32 bits; small ones shift each product. For u8
    // pixels of 10 and kernel {3, 7, 3} that gives 319 against 318.
    return IsLarge() ? i32(exact) >> kRowShift : floored;
  }

  float Smoothed(int x, int y, int c) const {
    const int e = x * src_.channels() + c;
    if constexpr (kIs<T, float>) {
      const Samples rows = [&](int dy) {
        const Samples row = [&](int dx) { return At(x + dx, y + dy, c); };
        // The row order is chosen by the position before reflection, so y + dy is passed on
        // unreflected.
        return IsLarge() ? orders_.Row(row, e, y + dy >= src_.height()) : orders_.InOrder(row);
      };
      return IsLarge() ? orders_.Column(rows, e) : orders_.InOrder(rows);
    }
    const auto pair = [&](int d) { return Tap(d) * (IntegerRow(x, y - d, c) + IntegerRow(x, y + d, c)); };
    const i64 centre = Tap(0) * IntegerRow(x, y, c), half = 1 << (kColumnShift - 1);
    i64 exact = centre;
    float real = float(centre);
    for (int d = 1; d <= h_; ++d) exact += pair(d), real += float(pair(d));
    // For five taps the float sum runs from the inner pair outwards and takes the centre last.
    if (h_ == 2) real = float(pair(1)) + float(pair(2)) + float(centre);

    i64 v = ((h_ <= 2 ? i64(real) : exact) + half) >> kColumnShift;
    // Whole blocks of 8 elements round ties to even, so 2.5 becomes 2 where the line above makes
    // it 3.
    if (e < src_.width() * src_.channels() / 8 * 8) v = std::llrint(real / float(2 * half));
    // Placed last so that it overrides both roundings for small images. With several channels the
    // result is simply cut off.
    if (!IsLarge()) v = (exact + (src_.channels() == 1 ? half : 0)) >> kColumnShift;
    return float(kIs<T, u8> ? std::clamp<i64>(v, -32768, 32767) : v);
  }

  int Fused(int x, int y) const {
    const auto value = [&](int column, int d) {
      return std::clamp<i64>(IntegerRow(2 * column, 2 * y + d, 0), -32768, 32767);
    };
    i64 sum = 0;
    // Columns after the last whole block of 8 use exact sums; a width of 18 leaves column 8.
    if (x >= src_.width() / 16 * 8) {
      for (int d = -2; d <= 2; ++d) sum += Tap(d) * value(x, d);
      return int(std::clamp<i64>((sum + 196608) >> 18, 0, 255));
    }
    // Two columns share each 32-bit word.
    const auto word = [&](auto of) { return u32(u16(of(x & ~1))) | u32(u16(of(x | 1))) << 16; };
    const auto half = [](u32 both, int column) { return i16(both >> column % 2 * 16); };
    u32 low = 0, high = 0;
    for (int d = 0; d <= 2; ++d) {
      // Adding whole words lets a carry out of the even column spill into the odd one.
      const u32 factors =
          word([&](int j) { return value(j, d); }) + word([&](int j) { return d > 0 ? value(j, -d) : 0; });
      low += word([&](int j) { return Tap(d) * half(factors, j); });
      high += word([&](int j) { return Tap(d) * half(factors, j) >> 16; });
    }
    // The low halves were summed without passing their carries to the high halves, so a result can
    // come out too small.
    return std::clamp(i32((u32(u16(half(high, x))) << 16 | u16(half(low, x))) + 196608) >> 18, 0, 255);
  }

  // Held by reference, so the source must outlive this object.
  const Image<T>& src_;
  int h_;
  FloatOrders orders_;
};

}  // namespace vyx::test
