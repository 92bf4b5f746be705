/*
 * Checks Haar classifier stages against a plain evaluation of one window at a time. Stage fills
 * flat arrays and builds the library's state from them; Votes recomputes a window's total through
 * RectSum, and ExpectStage turns those totals into an expected mask and count before the library
 * overwrites the mask in place. A state has to be sized, initialised and, where wanted, tilted
 * before it is applied. The remaining tests pin down state sizes, window sizes and the status
 * codes for bad arguments.
 */
#include <numeric>

#include "support/support.h"

namespace vyx::test {
namespace {

// Tells which corner a turned rectangle hangs from: kTop puts its top corner at (x, y), kBottom
// puts its bottom corner at (x, y + h).
enum class Tilt { kNone, kTop, kBottom };

// A stage as a caller holds it.
template <typename Number>
struct Stage {
  // Rectangles per feature. They cut up rects and weights, which are flat: {3, 2} gives entries 0
  // to 2 to feature 0 and entries 3 and 4 to feature 1.
  std::vector<int> counts;
  std::vector<ImageRect> rects;
  // Weights run parallel to rects, while the other three hold one number per feature.
  std::vector<Number> weights, thresholds, below, above;

  // Rectangles stay within 10 pixels of the window's origin, however they are turned.
  static Stage Random(const std::vector<int>& counts) {
    Stage stage = {counts, {}, {}, {}, {}, {}};
    for (const int count : counts) {
      for (int k = 0; k < count; ++k) {
        // With x at least 2 and h at most 3, the left corner x - h of a turned rectangle lies no
        // further out than column -1.
        stage.rects.push_back({RandomBetween(2, 4), RandomBetween(0, 3), RandomBetween(1, 3), RandomBetween(1, 3)});
        stage.weights.push_back(RandomValue<Number>());
      }
      for (auto* numbers : {&stage.thresholds, &stage.below, &stage.above}) numbers->push_back(RandomValue<Number>());
    }
    return stage;
  }

  Buffer Allocate() const {
    return Sized(vyxiHaarClassifierGetSize, kDataType<Number>, ImageSize{1, 1}, counts.data(), std::ssize(counts));
  }

  Status Init(const Buffer& state, bool tilted = false) const {
    const auto init = [&](auto function) {
      // The Array temporaries live until the end of this full expression, so the pointers are good
      // just for the duration of the call.
      return function(state.as<HaarClassifierState>(), Array(rects).data(), Array(weights).data(),
                      Array(thresholds).data(), Array(below).data(), Array(above).data(), Array(counts).data(),
                      std::ssize(counts));
    };
    // The branch not taken is discarded at compile time, which it must be, because the float and
    // integer initialisers take different pointer types.
    if constexpr (kIs<Number, float>) {
      return init(tilted ? vyxiTiltedHaarClassifierInit_32f : vyxiHaarClassifierInit_32f);
    } else {
      return init(tilted ? vyxiTiltedHaarClassifierInit_32s : vyxiHaarClassifierInit_32s);
    }
  }
};

// at(x, y) reads the integral image.
auto RectSum(ImageRect r, Tilt tilt, auto at) {
  const auto [x, y, w, h] = r;
  // For {2, 0, 3, 1} the corners are bottom (4, 4), left (1, 1), right (5, 3) and top (2, 0).
  if (tilt == Tilt::kTop) return at(x + w - h, y + w + h) - at(x - h, y + h) - at(x + w, y + w) + at(x, y);
  // The same {2, 0, 3, 1} now reaches upwards: bottom (2, 1), left (1, 0), right (5, -2) and top
  // (4, -3).
  if (tilt == Tilt::kBottom) return at(x, y + h) - at(x - h, y) - at(x + w, y + h - w) + at(x + w - h, y - w);
  return at(x + w, y + h) - at(x, y + h) - at(x + w, y) + at(x, y);
}

// Adds the votes in the given order because a float total depends on it, and a window that ties
// with the stage's threshold could flip on a difference in the last bit.
template <typename T, typename Number>
Number Votes(const Stage<Number>& stage, const std::vector<int>& order, const std::vector<Tilt>& tilts,
             const Image<T>& upright, const Image<T>* tilted, int x, int y, Number norm, int scaleFactor) {
  using Wrapping = std::conditional_t<kIs<T, float>, float, u32>;
  std::conditional_t<kIs<Number, float>, float, u32> votes = 0;
  for (const int i : order) {
    // Integer corners are combined as u32, so their differences wrap instead of overflowing a
    // signed type. Turned features read the second image, if there is one, a column and a row
    // further on.
    const auto at = [&](int cx, int cy) -> Wrapping {
      return tilted && tilts[i] != Tilt::kNone ? (*tilted)(x + cx + 1, y + cy + 1) : upright(x + cx, y + cy);
    };
    std::conditional_t<kIs<Number, float>, float, u64> sum = 0;
    // The counts before i add up to the feature's first rectangle: with counts {3, 2, 1, 2, 5},
    // feature 3 starts at 6 and ends before 8.
    for (int k = std::reduce(&stage.counts[0], &stage.counts[i]), end = k + stage.counts[i]; k < end; ++k) {
      const T area = static_cast<T>(RectSum(stage.rects[k], tilts[i], at));
      if constexpr (kIs<Number, float>) {
        sum += stage.weights[k] * static_cast<float>(area);
      } else {
        // A product of two 32-bit numbers fits in 64 bits, but a sum of several may not, hence the
        // unsigned addition that wraps.
        sum += static_cast<u64>(i64{stage.weights[k]} * area);
      }
    }
    bool below;
    if constexpr (kIs<Number, float>) {
      below = sum < stage.thresholds[i] * norm;
    } else {
      // A negative scale factor enlarges the sum: 5 with a factor of -2 is compared as 20. The
      // factor must not be positive here, as the shift count would be negative. Equality counts as
      // above.
      below = static_cast<i64>(sum << -scaleFactor) < i64{stage.thresholds[i]} * norm;
    }
    votes += below ? stage.below[i] : stage.above[i];
  }
  return static_cast<Number>(votes);
}

// The images are noise: only the arithmetic on their corners matters, and 32s sums then wrap all the time.
template <typename T, typename Number>
void ExpectStage(auto plain, auto mixed, auto... scaleFactor) {
  // The grouped order takes the features with two rectangles first (1 and 3), then the one with
  // three (0), then the rest (2 and 4).
  const std::vector<int> counts = {3, 2, 1, 2, 5}, groupedOrder = {1, 3, 0, 2, 4}, indexOrder = {0, 1, 2, 3, 4};
  for (const auto& test : Combine(List(1, 3, 8, 15, 32, 45, 70), List(1, 12), List(0, 1, 2, 3), List(0, 1))) {
    const ImageSize roi = {get<0>(test), 3};
    const int sparseness = get<1>(test), route = get<2>(test), isMixed = get<3>(test);
    const auto stage = Stage<Number>::Random(counts);
    const Buffer memory = stage.Allocate();
    auto* state = memory.as<HaarClassifierState>();
    // Route 0 stays upright, routes 1 and 2 tilt some features afterwards, and route 3 initialises
    // the whole stage as tilted.
    ASSERT_EQ(stage.Init(memory, route == 3), StatusOk);

    std::vector<Tilt> tilts(5, route == 3 ? Tilt::kTop : Tilt::kNone);
    if (route == 1 || route == 2) {
      const auto tilt = kIs<Number, float> ? vyxiTiltHaarFeatures_32f : vyxiTiltHaarFeatures_32s;
      // The 9 checks that a nonzero flag other than 1 also selects its feature.
      ASSERT_EQ(tilt(Array<u8>({1, 9, 0, 0, 1}).data(), route == 1, state), StatusOk);
      tilts[0] = tilts[1] = tilts[4] = route == 1 ? Tilt::kTop : Tilt::kBottom;
    }

    // Relative to a window, corners reach from column -1 to 8 and from row -3 to 10, counting the
    // extra step into the tilted image.
    const Layout around = {{3, 10, 1, 8}};
    const auto upright = RandomImage<T>(roi, 1, around), tilted = RandomImage<T>(roi, 1, around);
    const auto norms = RandomImage<Number>(roi);
    // A larger sparseness leaves fewer windows to evaluate. The random nonzero values show whether
    // a survivor keeps its own mask value.
    const auto mask = MakeImage<u8>(
        roi, 1, [&](int, int, int) { return RandomBetween(0, sparseness) <= 0 ? RandomBetween(1, 255) : 0; });
    const auto votes = [&](int x, int y) {
      // The fold yields 0 for the float forms, which pass no scale factor.
      return Votes(stage, route == 3 ? indexOrder : groupedOrder, tilts, upright, isMixed ? &tilted : nullptr, x, y,
                   norms(x, y), (scaleFactor + ... + 0));
    };
    const Number threshold = votes(0, 0);  // so that some windows tie with it

    int survivors = 0, reported = -1;
    const auto expected = MakeImage<u8>(roi, 1, [&](int x, int y, int) {
      // A tie survives. This has to be worked out before the call below, which writes its result
      // into the same mask.
      const u8 kept = threshold > votes(x, y) ? 0 : mask(x, y);
      survivors += kept != 0;
      return kept;
    });
    if (isMixed) {
      On(upright, tilted, norms, mask)(mixed, &reported, threshold, state, scaleFactor...);
    } else {
      On(upright, norms, mask)(plain, &reported, threshold, state, scaleFactor...);
    }
    ASSERT_TRUE(Identical(mask, expected)) << testing::PrintToString(test);
    ASSERT_EQ(reported, survivors);
  }
}

TEST(Haar, StagesMatchAWindowByWindowEvaluation) {
  ExpectStage<float, float>(vyxiApplyHaarClassifier_32f_C1R, vyxiApplyMixedHaarClassifier_32f_C1R);
  ExpectStage<i32, float>(vyxiApplyHaarClassifier_32s32f_C1R, vyxiApplyMixedHaarClassifier_32s32f_C1R);
  ExpectStage<i32, i32>(vyxiApplyHaarClassifier_32s_C1RSfs, vyxiApplyMixedHaarClassifier_32s_C1RSfs, 0);
  ExpectStage<i32, i32>(vyxiApplyHaarClassifier_32s_C1RSfs, vyxiApplyMixedHaarClassifier_32s_C1RSfs, -2);
}

TEST(Haar, WindowSizeAndTiltingOnce) {
  auto stage = Stage<i32>::Random({2});
  stage.rects = {{2, 3, 4, 5}, {0, 0, 1, 1}};
  const Buffer memory = stage.Allocate();
  auto* state = memory.as<HaarClassifierState>();
  ASSERT_EQ(stage.Init(memory), StatusOk);
  ImageSize window = {};
  EXPECT_EQ(vyxiGetHaarClassifierSize_32s(state, &window), StatusOk);
  // The window ends at the furthest right and bottom edges: 2 + 4 = 6 and 3 + 5 = 8.
  EXPECT_EQ(List(window.width, window.height), List(6, 8));

  const u8 no = 0, yes = 1;
  // A call that selects no feature leaves the stage open to tilting; after one that does, even an
  // empty selection is refused.
  EXPECT_EQ(vyxiTiltHaarFeatures_32s(&no, 1, state), StatusOk);
  EXPECT_EQ(vyxiTiltHaarFeatures_32s(&yes, 1, state), StatusOk);
  EXPECT_EQ(vyxiTiltHaarFeatures_32s(&no, 1, state), StatusBadArgument);
  EXPECT_EQ(vyxiGetHaarClassifierSize_32f(state, &window), StatusOk);
  // Tilted, the first rectangle's bottom corner is at row 3 + 4 + 5 = 12, while its right corner
  // stays at column 6.
  EXPECT_EQ(List(window.width, window.height), List(6, 12));
}

TEST(Haar, SizesAndStatusesOfBuilding) {
  const int counts[] = {2, 3, 0}, huge[] = {kHighest<int>, kHighest<int>};
  int size = 0;
  EXPECT_EQ(vyxiHaarClassifierGetSize(DataType32s, {10, 1}, counts, 2, &size), StatusOk);
  EXPECT_EQ(size, 128 + 64 + 260);
  EXPECT_EQ(vyxiHaarClassifierGetSize(DataType32f, {10, 1}, counts, 2, &size), StatusOk);
  EXPECT_EQ(size, 144 + 64 + 260 + 96);
  // The null pointer is reported ahead of the zero length, and below the empty feature ahead of
  // the data type.
  EXPECT_EQ(vyxiHaarClassifierGetSize(DataType8u, {10, 1}, nullptr, 0, &size), StatusNullPointer);
  EXPECT_EQ(vyxiHaarClassifierGetSize(DataType8u, {10, 1}, counts, 3, &size), StatusBadSize);
  EXPECT_EQ(vyxiHaarClassifierGetSize(DataType8u, {10, 1}, counts, 2, &size), StatusBadDataType);
  EXPECT_EQ(vyxiHaarClassifierGetSize(DataType32s, {10, 1}, huge, 2, &size), StatusSizeOverflow);

  auto stage = Stage<float>::Random({1});
  const Buffer memory = stage.Allocate();
  const auto init = [&](ImageRect rect, bool tilted) { return stage.rects = {rect}, stage.Init(memory, tilted); };
  EXPECT_EQ(init({-1, 0, 1, 1}, false), StatusBadArgument);
  EXPECT_EQ(ReadUnaligned<i32>(memory.data()), 1) << "the feature count is written even so";
  EXPECT_EQ(init({0, 0, 0, 1}, false), StatusBadArgument);
  // The left corner x - h would be at column -2; the next rectangle's is at -1, which is accepted.
  EXPECT_EQ(init({0, 0, 2, 2}, true), StatusBadArgument);
  EXPECT_EQ(init({0, 0, 2, 1}, true), StatusOk);
  stage.counts = {0};
  EXPECT_EQ(stage.Init(memory), StatusBadSize);
}

// The defaults describe two columns of 4-byte pixels, and the image doubles as the norms. Test
// cases change single members from there.
struct ApplyCall {
  const i32* image;
  u8* mask;
  int* count;
  HaarClassifierState* state;
  int width = 2, normStep = 8, maskStep = 2, scaleFactor = 0;

  Status operator()() const {
    return vyxiApplyHaarClassifier_32s_C1RSfs(image, 8, image, normStep, mask, maskStep, {width, 1}, count, 0, state,
                                              scaleFactor);
  }
};

TEST(Haar, StatusesOfApplying) {
  static u64 zeroed[8];
  const auto stage = Stage<i32>::Random({1});
  const Buffer memory = stage.Allocate(), mask(2);
  ASSERT_EQ(stage.Init(memory), StatusOk);
  const Array<i32> image(1), count(1);
  ExpectStatusesInOrder(ApplyCall{image.data(), mask.data(), count.data(), memory.as<HaarClassifierState>()},
                        {
                            {"no count", [](auto& c) { c.count = nullptr; }, StatusNullPointer},
                            {"no columns", [](auto& c) { c.width = 0; }, StatusBadSize},
                            {"short mask step", [](auto& c) { c.maskStep = 1; }, StatusBadStep},
                            {"odd norm step", [](auto& c) { c.normStep = 9; }, StatusMisalignedStep},
                            {"positive scale factor", [](auto& c) { c.scaleFactor = 1; }, StatusBadArgument},
                            {"zeroed state", [](auto& c) { c.state = reinterpret_cast<HaarClassifierState*>(zeroed); },
                             StatusNullPointer},
                        });
  EXPECT_TRUE(mask.IsUntouched() && count.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
