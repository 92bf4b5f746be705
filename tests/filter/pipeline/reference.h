// The arithmetic of one output, the slow way.
#pragma once

#include <numeric>
#include <string_view>

#include "support/support.h"

namespace vyx::test {

// The taps and the samples under them. Doubles hold every element type, and every integer sum, exactly.
struct Window {
  std::vector<double> taps, samples;
  int divisor;

  int size() const { return static_cast<int>(taps.size()); }
  float Reciprocal() const { return 1.0f / static_cast<float>(divisor); }
  float Tap(int t, float scale) const { return static_cast<float>(taps[t]) * scale; }
  bool IsSymmetric() const { return std::equal(taps.begin(), taps.end(), taps.rbegin()); }
  i64 ExactSum() const { return static_cast<i64>(std::inner_product(taps.begin(), taps.end(), samples.begin(), 0.0)); }

  // The exact sum of each four taps in a row, then the product of each tap left over, added in single precision.
  float SumOfFours() const {
    const int grouped = size() / 4 * 4;
    float sum = 0;
    for (int t = 0; t < grouped; t += 4)
      sum += static_cast<float>(std::inner_product(taps.begin() + t, taps.begin() + t + 4, samples.begin() + t, 0.0));
    for (int t = grouped; t < size(); ++t) sum += static_cast<float>(taps[t] * samples[t]);
    return sum;
  }

  std::vector<float> Products(float scale = 1) const {
    std::vector<float> products(size());
    for (int t = 0; t < size(); ++t) products[t] = Tap(t, scale) * static_cast<float>(samples[t]);
    return products;
  }

  // With scaled, symmetric taps, each applied once to the sum of its two samples.
  float FoldedSum() const {
    float sum = 0;
    for (int t = 0, u = size() - 1; t <= u; ++t, --u)
      sum += Tap(t, Reciprocal()) * static_cast<float>(samples[t] + (t < u ? samples[u] : 0));
    return sum;
  }

  i16 FixedPointFrom16Bits() const {
    const double scaled = std::floor(static_cast<i16>(ExactSum()) * std::trunc(16384.0 / divisor) / 16384);
    return static_cast<i16>(std::min(scaled, 32767.0));
  }
  i16 FixedPointFrom32Bits() const { return static_cast<i16>(ExactSum() * (16384 / divisor) >> 14); }
};

// Evaluates an order of additions in postfix: a digit is that product, and 's' the running sum. "01+2+" is tap order.
inline float Add(std::string_view order, const float* products, float running = 0) {
  std::vector<float> stack;
  for (const char token : order) {
    if (token == '+') {
      stack.end()[-2] += stack.back();
      stack.pop_back();
    } else {
      stack.push_back(token == 's' ? running : products[token - '0']);
    }
  }
  return stack.back();
}

inline float InTapOrder(const std::vector<float>& p) { return std::accumulate(p.begin() + 1, p.end(), p[0]); }

enum class Then { kForward, kBackward };

inline float InGroups(const std::vector<float>& p, i64 groups, i64 size, std::string_view order, Then rest) {
  float sum = 0;
  for (i64 g = 0; g < groups; ++g) sum = Add(order, &p[g * size], sum);
  return rest == Then::kForward ? std::accumulate(p.begin() + groups * size, p.end(), sum)
                                : std::accumulate(p.rbegin(), p.rend() - groups * size, sum);
}

template <typename T>
T Rounded(float value) {
  return static_cast<T>(std::clamp<float>(std::nearbyint(value), kLowest<T>, kHighest<T>));
}

template <typename Tap>
struct Weights {
  std::vector<Tap> taps;
  int divisor = 1;
};

// Taps of every magnitude, often symmetric, mostly with a divisor that keeps the results from saturating.
template <typename Tap>
Weights<Tap> RandomWeights(int size) {
  Weights<Tap> weights = {RandomValues<Tap>(size)};
  std::vector<Tap>& taps = weights.taps;
  if (RandomBetween(0, 1)) std::copy_n(taps.begin(), size / 2, taps.rbegin());
  if constexpr (std::is_integral_v<Tap>) {
    const int shift = List(0, 0, 3, 9, 12)[RandomBetween(0, 4)];
    int gain = 1;
    for (Tap& tap : taps) {
      tap = static_cast<Tap>(tap >> shift);
      gain += std::abs(int{tap});
    }
    weights.divisor = List(1, 1, 2, 6, 16, 16, 1024, gain, gain, gain / 4 + 1)[RandomBetween(0, 9)];
    if (std::is_signed_v<Tap> && RandomBetween(0, 3) == 0) weights.divisor = -weights.divisor;
  }
  return weights;
}

inline const std::vector<int> kKernelSizes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 20};

}  // namespace vyx::test
