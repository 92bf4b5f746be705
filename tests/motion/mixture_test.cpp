/*
 * Checks a background model that keeps a mixture of weighted colour components per pixel against a
 * plain copy that must agree bit for bit. Model owns the library's state, while Update drives the
 * copy, calling Visit for each component. Weights, mask and background image are compared after
 * every frame. Pixels are updated in fours or singly, and the two paths differ in rounding and in
 * how they treat the component limit, so the copy follows both. Smaller tests cover labels, zero
 * divisors and refusals.
 */
#include <array>
#include <span>

#include "support/support.h"

namespace vyx::test {
namespace {

constexpr FgmmParams kParams = {500, 4, 15, 4, 75, 16, 0.9f, 9, 0.05f, 127, 1, 0.5f};

class Model {
 public:
  Model(ImageSize size, int components, const FgmmParams& params) : state_(StateSize(size, components)) {
    EXPECT_EQ(vyxiFGMMInit_8u_C3R(size, components, &params, state_.data()), StatusOk);
  }

  static int StateSize(ImageSize size, int components) {
    int bytes = 0;
    EXPECT_EQ(vyxiFGMMGetBufferSize_8u_C3R(size, components, &bytes), StatusOk);
    return bytes;
  }

  // Updates the state although it is const, as the buffer's bytes are not part of that promise.
  // Null params keep those from the last Init or Feed in force.
  Image<u8> Feed(const Image<u8>& frame, double rate, const FgmmParams* params = nullptr) const {
    Image<u8> mask(frame.size());
    On(frame, mask)(vyxiFGMMForeground_8u_C3R, state(), params, rate);
    return mask;
  }

  Image<u8> Background(ImageSize size) const {
    Image<u8> background(size, 3);
    On(background)(vyxiFGMMBackground_8u_C3R, state());
    return background;
  }

  u8* state() const { return state_.data(); }

  // The weights of a position, through the header's table of planes.
  const float* Weights(int position) const { return ReadUnaligned<float**>(AlignUp(state(), 32) + 64)[position]; }

 private:
  Buffer state_;
};

// One pixel's mixture as a plain sorted list, and its progress through a frame.
struct Pixel {
  // Components are kept heaviest first. Matching, pruning and the background sums all rely on this
  // order.
  struct Component {
    float weight = 0, mean[3] = {}, variance = 0;
  };
  std::array<Component, 4> at;
  int count = 0;

  float colour[3], total, matchedWeight;
  // The number of components still to visit, and the position of the match or -1. The position is
  // not updated when the matched component moves up.
  int remaining, matchedAt;
  bool background;
};

float SquaredLength(float a, float b, float c) { return (a * a + b * b) + c * c; }

// Visits position k. A matching component is moved up afterwards, by the caller.
void Visit(Pixel& p, int k, const FgmmParams& params, float alpha, float drain) {
  auto& [stored, mean, variance] = p.at[k];
  // Every component fades and loses the drain: with alpha 0.1 and drain 0.005, a weight of 0.5
  // becomes 0.445, or 0.545 if it matches.
  float weight = (1 - alpha) * stored - drain;
  const float d[3] = {mean[0] - p.colour[0], mean[1] - p.colour[1], mean[2] - p.colour[2]};
  const float distance = SquaredLength(d[0], d[1], d[2]);
  if (p.remaining > 0 && p.matchedAt < 0) {
    // The total here covers only the heavier components before this one. The test is separate from
    // matching, so a component can mark the pixel as background without taking its colour.
    p.background |= p.total < params.backgroundWeight && distance < params.backgroundThreshold * variance;
    if (distance < params.matchThreshold * variance) {
      p.matchedAt = k;
      p.matchedWeight = weight += alpha;
      // A zero rate can leave the matched weight at 0, and the guard avoids dividing by it. The
      // mean moves by q of the distance: from 100 towards 110 with q = 0.2 it reaches 102.
      const float q = weight == 0 ? 0 : alpha / weight;
      for (int c = 0; c < 3; ++c) mean[c] -= q * d[c];
      variance = std::clamp(variance + q * (distance - variance), params.minVariance, params.maxVariance);
    }
  }
  // A cut component takes two off remaining, one for this visit and one for the shortened list.
  // Its weight becomes 0 unless it has just matched.
  const bool cut = weight < drain;
  stored = cut && p.matchedAt != k ? 0 : weight;
  p.total += cut ? 0 : weight;
  p.remaining -= cut ? 2 : 1;
}

u8 Classify(const Pixel& p, const FgmmParams& params, bool single) {
  if (p.background) return 0;
  float covered = 0;
  // A single pixel looks at all its components, even beyond a limit lowered later; a group stops
  // at the limit.
  for (int j = 0; j < p.count && (single || j < int(params.componentCount)) && covered <= params.backgroundWeight;
       ++j) {
    const float *m = p.at[j].mean, *c = p.colour, spread = params.backgroundThreshold * p.at[j].variance;
    // Float addition is not associative, so each path needs its own order of terms to match in the
    // last bit.
    const float den = single ? SquaredLength(m[2], m[0], m[1]) : SquaredLength(m[0], m[1], m[2]);
    // A black mean has no brightness ratio. This ends the search rather than skipping the
    // component, so the pixel becomes foreground.
    if (den == 0) break;
    // Here a is the brightness of the colour relative to the mean: grey 70 against grey 100 gives
    // 21000 / 30000 = 0.7. The colour is a shadow if the ratio is in range and the scaled mean
    // lies close to it.
    const float num = (m[0] * c[0] + m[1] * c[1]) + m[2] * c[2], a = num / den;
    if (num <= den && num >= params.shadowMinRatio * den &&
        SquaredLength(a * m[0] - c[0], a * m[1] - c[1], a * m[2] - c[2]) <
            (single ? (a * a) * spread : a * (spread * a)))
      return params.shadowLabel;
    covered += p.at[j].weight;
  }
  return 255;
}

// Updates four pixels in lockstep, or one alone.
void Update(std::span<Pixel> group, const FgmmParams& params, double rate) {
  const bool single = group.size() == 1;
  const int n = static_cast<int>(params.componentCount);
  const auto alpha = static_cast<float>(rate), drain = static_cast<float>(rate * params.pruneFactor);
  const auto any = [&](auto test) { return std::any_of(group.begin(), group.end(), test); };
  for (Pixel& p : group) p.total = 0, p.remaining = p.count, p.matchedAt = -1, p.background = false;

  int k = 0;
  // A group continues until its last pixel is done. Finished pixels are still visited, so their
  // weights fade and add to the total, but they can no longer match.
  for (; (single || k < n) && any([](Pixel& p) { return p.remaining > 0; }); ++k) {
    for (Pixel& p : group) Visit(p, k, params, alpha, drain);
    // Moves the component matched at k towards the front, past weights that are lower or equal,
    // until no pixel of the group moves.
    for (int j = k - 1; j >= 0; --j) {
      const auto overtakes = [&](Pixel& p) { return p.matchedAt == k && p.at[j].weight <= p.matchedWeight; };
      if (!any(overtakes)) break;
      for (Pixel& p : group)
        if (overtakes(p)) std::swap(p.at[j], p.at[j + 1]);
    }
  }

  const bool anyUnmatched = any([](Pixel& p) { return p.matchedAt < 0; });
  for (Pixel& p : group) {
    const float total = p.total == 0 ? 1 : p.total;
    // For a single pixel, k + remaining is the old count less one for each cut. It multiplies by
    // the reciprocal where a group divides, which can differ in the last bit.
    for (int j = 0; j < (single ? k + p.remaining : n); ++j)
      p.at[j].weight = single ? p.at[j].weight * (1 / total) : p.at[j].weight / total;
    if (p.matchedAt >= 0) {
      // A lowered limit shortens a matched pixel's list only if another pixel in its group found
      // no match.
      if (anyUnmatched) p.count = std::min(p.count, n);
      continue;
    }
    // The new component takes the next free place or, when the list is full, replaces the lightest
    // one at the end.
    const int position = std::min(p.count, n - 1);
    p.count = position + 1;
    // Scaling the others by 1 - alpha makes room for the new weight. A first component gets the
    // whole weight of 1 instead.
    for (int j = 0; j < (single ? position : n); ++j) p.at[j].weight *= 1 - alpha;
    p.at[position] = {p.count == 1 ? 1 : alpha, {p.colour[0], p.colour[1], p.colour[2]}, params.initialVariance};
    for (int j = position; j > 0; --j)
      if (p.at[j - 1].weight <= alpha) std::swap(p.at[j - 1], p.at[j]);
  }
}

u8 BackgroundOf(const Pixel& p, int c, float backgroundWeight) {
  float sum = 0, covered = 0;
  // Averages the heaviest components until their weight passes the limit: with weights 0.6, 0.35,
  // 0.05 and a limit of 0.9, the third is left out.
  for (int j = 0; j < p.count && covered <= backgroundWeight; ++j) {
    sum += p.at[j].weight * p.at[j].mean[c];
    covered += p.at[j].weight;
  }
  return covered == 0 ? 0 : static_cast<u8>(std::clamp(std::nearbyint(sum / covered), 0.0f, 255.0f));
}

TEST(Mixture, FollowsAPlainModelToTheBit) {
  constexpr ImageSize kSize = {11, 6};
  for (const double givenRate : {-1.0, 0.1, 0.35}) {
    FgmmParams params = kParams;
    // At rate 0.35 the drain becomes 0.105, heavy enough to cut components often.
    params.pruneFactor = givenRate > 0.3 ? 0.3f : 0.05f;
    const Model model(kSize, 4, params);
    std::vector<Pixel> pixels(kSize.width * kSize.height);

    for (int frameNumber = 1; frameNumber <= 80; ++frameNumber) {
      // A few brightnesses of one hue, with a little noise: matches, shadows and new components.
      const auto frame = MakeImage<u8>(kSize, 3, [level = 0](int, int, int c) mutable {
        if (c == 0) level = 8 * RandomBetween(2, 7);
        return level * (c + 2) + RandomBetween(0, 5);
      });
      // Frame 60 is also one that passes params, so model and copy lower the limit together, while
      // pixels may still hold more than two components.
      if (frameNumber == 60) params.componentCount = 2;
      const auto mask = model.Feed(frame, givenRate, frameNumber % 20 == 0 ? &params : nullptr);

      // The first frame ignores the given rate and uses 0.5; a negative rate goes on with 0.5 /
      // frame.
      const double rate = givenRate >= 0 && frameNumber > 1 ? givenRate : 0.5 / frameNumber;
      for (int i = 0; i < std::ssize(pixels); ++i)
        for (int c = 0; c < 3; ++c) pixels[i].colour[c] = frame(i % kSize.width, i / kSize.width, c);
      for (int i = 0, step; i < std::ssize(pixels); i += step) {
        // Eleven columns make two groups of four and three single pixels.
        step = i % kSize.width < 8 ? 4 : 1;
        Update(std::span(pixels).subspan(i, step), params, rate);
      }

      const auto pixel = [&](int x, int y) -> const Pixel& { return pixels[y * kSize.width + x]; };
      // All four planes are compared, including places beyond a pixel's count, so the copy must
      // leave the same leftovers there.
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i < std::ssize(pixels); ++i)
          ASSERT_EQ(model.Weights(k)[i], pixels[i].at[k].weight) << "frame " << frameNumber << ", pixel " << i;
      ASSERT_TRUE(Identical(
          mask, MakeImage<u8>(kSize, 1, [&](int x, int y, int) { return Classify(pixel(x, y), params, x >= 8); })));
      ASSERT_TRUE(Identical(model.Background(kSize), MakeImage<u8>(kSize, 3, [&](int x, int y, int c) {
                              return BackgroundOf(pixel(x, y), c, params.backgroundWeight);
                            })));
    }
  }
}

TEST(Mixture, TellsBackgroundShadowAndForegroundApart) {
  constexpr ImageSize kSize = {5, 1};
  const Model model(kSize, 3, kParams);
  const auto grey = [&](u8 level) { return FlatImage(kSize, level, 3); };
  EXPECT_TRUE(Identical(model.Background(kSize), grey(0)));
  for (int i = 0; i < 20; ++i) model.Feed(grey(100), NAN);
  EXPECT_TRUE(Identical(model.Feed(grey(102), 0.01), FlatImage<u8>(kSize, 0)));
  // 70 is 0.7 times the learnt 100 and counts as shadow. 180 is brighter than the background, so
  // it cannot be one.
  EXPECT_TRUE(Identical(model.Feed(grey(70), 0.01), FlatImage<u8>(kSize, 127)));
  EXPECT_TRUE(Identical(model.Feed(grey(180), 0.01), FlatImage<u8>(kSize, 255)));
  EXPECT_TRUE(Identical(model.Background(kSize), grey(100)));
}

TEST(Mixture, NeverDividesByZero) {
  const auto grey = [](u8 level) { return FlatImage({1, 1}, level, 3); };
  FgmmParams params = kParams;
  params.historyLength = 0;
  params.backgroundWeight = 1;

  const Model noHistory({1, 1}, 2, params);
  for (int i = 0; i < 3; ++i) noHistory.Feed(grey(90), -1);
  EXPECT_TRUE(Identical(noHistory.Background({1, 1}), grey(90)));

  const Model noWeight({1, 1}, 2, params);
  // The first frame gives 50 the full weight. At rate 0 the 200 joins with weight 0, and the third
  // frame matches it, so alpha / weight would be 0 / 0.
  for (const u8 level : {50, 200, 200}) noWeight.Feed(grey(level), 0);
  EXPECT_TRUE(Identical(noWeight.Background({1, 1}), grey(50)));
}

TEST(Mixture, SizesAndStatuses) {
  EXPECT_EQ(Model::StateSize({1, 1}, 1), 640);
  EXPECT_EQ(Model::StateSize({7, 3}, 5), 3232);

  int size = 0;
  // One byte is enough, because both Init calls must be refused before anything is written.
  const Buffer unused(1);
  EXPECT_EQ(vyxiFGMMGetBufferSize_8u_C3R({0, 1}, 0, nullptr), StatusNullPointer);
  EXPECT_EQ(vyxiFGMMGetBufferSize_8u_C3R({0, 1}, 0, &size), StatusBadSize);
  EXPECT_EQ(vyxiFGMMGetBufferSize_8u_C3R({1, 1}, 0, &size), StatusBadArgument);
  EXPECT_EQ(vyxiFGMMInit_8u_C3R({1, 1}, 256, &kParams, unused.data()), StatusBadArgument);
  EXPECT_EQ(vyxiFGMMInit_8u_C3R({8192, 8192}, 5, &kParams, unused.data()), StatusSizeOverflow);

  const Model model({1, 1}, 4, kParams);
  const Image<u8> image({2, 1}, 3);
  const auto feed = [&](int step, int width, u32 components) {
    FgmmParams params = kParams;
    params.componentCount = components;
    return vyxiFGMMForeground_8u_C3R(image.data(), step, image.data(), 6, {width, 1}, model.state(), &params, 0);
  };
  EXPECT_EQ(feed(0, 0, 0), StatusBadStep);
  EXPECT_EQ(feed(1, 2, 0), StatusBadSize);
  EXPECT_EQ(feed(1, 1, 0), StatusBadArgument);
  // The model was set up for four components, so a frame may ask for fewer but not for five.
  EXPECT_EQ(feed(1, 1, 5), StatusBadArgument);
  EXPECT_EQ(vyxiFGMMBackground_8u_C3R(image.data(), 6, {2, 1}, model.state()), StatusBadSize);
  EXPECT_EQ(vyxiFGMMBackground_8u_C3R(image.data(), 0, {2, 1}, nullptr), StatusNullPointer);
  EXPECT_TRUE(image.IsUntouched() && unused.IsUntouched());
  // The frame counter is the first word of the aligned state. It sets the rate of later frames, so
  // a refused call must not advance it.
  EXPECT_EQ(ReadUnaligned<u32>(AlignUp(model.state(), 32)), 0u) << "a refused frame was counted";
}

}  // namespace
}  // namespace vyx::test
