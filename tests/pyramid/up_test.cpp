/*
 * Compares enlarging pyramid layers with slow reference models. UpLayer asks for the state size,
 * allocates and initialises once, then runs for as many destination sizes as a test wants.
 * Enlarged models the general case by calling Spread on rows and then on columns, while
 * ExpectDoubles has its own formula for rate 2 with the kernel 1 4 6 4 1. The remaining tests pin
 * down state sizes, statuses and that a refused run writes nothing.
 */
#include <numeric>

#include "pyramid/layers.h"

namespace vyx::test {
namespace {

template <typename Form>
struct UpLayer {
  using T = typename Form::T;
  // Filled in the constructor's body, as its size is known only once getSize has answered. Kept
  // beside `state` because init builds the state with it.
  std::optional<Buffer> memory;
  PyramidLayerUpState* state = nullptr;

  UpLayer(ImageSize size, float rate, const std::vector<int>& values) {
    const Array kernel(KernelOf<T>(values));
    typename Form::Int stateSize = -1;
    EXPECT_EQ(Form::getSize(Form::Of(size), rate, kernel.size(), &stateSize), StatusOk);
    memory.emplace(stateSize);
    EXPECT_EQ(Form::init(&state, Form::Of(size), rate, kernel.data(), kernel.size(), PyramidModeLinear, memory->data()),
              StatusOk);
  }

  Image<T> operator()(const Image<T>& src, ImageSize size) const {
    Image<T> dst(size, Form::kChannels);
    EXPECT_EQ(Form::run(src.data(), src.step(), Form::Of(src.size()), dst.data(), dst.step(), Form::Of(size), state),
              StatusOk);
    return dst;
  }
};

// Spreads each sample of a line over the positions that it reaches, then normalises.
template <typename T>
std::vector<float> Spread(const std::vector<float>& line, int length, float rate, const std::vector<int>& kernel,
                          bool vertical) {
  const int half = static_cast<int>(kernel.size()) / 2, count = static_cast<int>(line.size());
  const float total = float(std::accumulate(kernel.begin(), kernel.end(), 0));
  // Integers get taps in units of 1/8192, cut to 16 bits before they are halved: {1, 2, 1} gives
  // 2048, 4096, 2048, but the 7 of {-3, 1, 7, 1, -3} gives 7 * 16384 / 3 = 38229, which wraps to
  // -27307 and halves to -13654. Dividing the centre but multiplying the others by a reciprocal
  // can differ in the last bit, and the comparison allows no error.
  const auto tap = [&](int j) -> float {
    const float k = float(kernel[j]);
    if (kIs<T, float>) return j == half ? k / total : k * (1 / total);
    return float(i16(int((j == half ? k * 16384 / total : k * (16384 * (1 / total))) + 0.5f)) >> 1);
  };
  std::vector<float> weights(length), sums(length);
  std::vector<i64> fixed(length);
  // Begins and ends `half` samples outside the line, with values from Reflect, so that positions
  // at the ends get their full share. At rates above 1, samples further left could not reach
  // position 0.
  for (int i = -half; i < count + half; ++i) {
    const float x = float(i) * rate, s = line[Reflect(i, count)];
    // Adding 100 in float can round a position just below a whole number up to it. `whole` is then
    // that number and `fraction` a tiny negative, not almost 1.
    const int whole = int(std::floor(x + 100)) - 100;
    const float fraction = x - float(whole);
    // Reads the kernel at j - fraction by linear interpolation, which needs tap j - 1 and so
    // starts at 1. At rate 1.5, sample 1 lies at 1.5 and gives positions 1 and 2 a weight of 0.375
    // each with {1, 2, 1} in floats.
    for (int j = fraction == 0 ? 0 : 1; j <= 2 * half; ++j) {
      const int d = whole - half + j;
      if (d < 0 || d >= length) continue;
      const float weight = fraction == 0 ? tap(j) : fraction * tap(j - 1) + (1 - fraction) * tap(j);
      weights[d] += weight;
      sums[d] += weight * s;
      fixed[d] += fraction == 0 ? i64(weight) * i64(s) : i64(double(weight * s) + (vertical ? 0 : 0.5));
    }
  }
  for (int d = 0; d < length; ++d) {
    // A position that no sample reaches becomes 0: at rate 3.5 with three taps, the samples at 0
    // and 3.5 miss position 2.
    const float inverse = weights[d] == 0 ? 0 : (kIs<T, u8> ? 32768 : 1) / weights[d];
    // For 8u, these shifts leave seven fraction bits between the passes: a flat 100 becomes 100 *
    // 32768 >> 8 = 12800 after the rows and 12800 * 32768 >> 22 = 100 after the columns.
    const int shift = vertical ? 22 : 8;
    sums[d] = kIs<T, u8> ? float(i64(float(fixed[d]) * inverse + float(1 << (shift - 1))) >> shift) : sums[d] * inverse;
    // Rows may keep values outside the type's range, which negative taps can cause. Clamping the
    // columns makes the cast in Enlarged valid.
    if (vertical && !kIs<T, float>) sums[d] = std::clamp<float>(sums[d], 0, kHighest<T>);
  }
  return sums;
}

template <typename T>
Image<T> Enlarged(const Image<T>& src, ImageSize size, float rate, const std::vector<int>& kernel) {
  Image<T> dst(size, src.channels());
  for (int c = 0; c < src.channels(); ++c) {
    std::vector<std::vector<float>> columns(size.width);
    for (int y = 0; y < src.height(); ++y) {
      std::vector<float> row(src.width());
      for (int x = 0; x < src.width(); ++x) row[x] = src(x, y, c);
      // Rows must come first, since for 8u the two passes round and scale differently.
      row = Spread<T>(row, size.width, rate, kernel, false);
      for (int x = 0; x < size.width; ++x) columns[x].push_back(row[x]);
    }
    for (int x = 0; x < size.width; ++x) {
      const std::vector<float> column = Spread<T>(columns[x], size.height, rate, kernel, true);
      for (int y = 0; y < size.height; ++y) dst(x, y, c) = static_cast<T>(column[y]);
    }
  }
  return dst;
}

template <typename>
class PyramidUp : public testing::Test {};
TYPED_TEST_SUITE(PyramidUp, UpForms);

TYPED_TEST(PyramidUp, MatchesSpreadingEachSample) {
  // The last two have taps that wrap to large negative values: with the first, 8u sums outgrow floats; the second makes
  // products between positions negative.
  const std::vector<std::vector<int>> kernels = {{1, 2, 1},         {1, 4, 7, 4, 1},
                                                 {0, 1, 3, 1, 0},   {-1, 2, 9, 16, 20, 16, 9, 2, -1},
                                                 {-3, 1, 7, 1, -3}, {-1, 0, 3, 0, -1}};
  for (const auto& [kernel, rate, size] : Combine(kernels, List(1.01f, 1.5f, 2, 3.5f),
                                                  std::vector<ImageSize>{{1, 1}, {2, 3}, {17, 1}, {5, 27}, {16, 9}})) {
    const auto src = RandomImage<typename TypeParam::T>(size, TypeParam::kChannels);
    ImageSize range[2] = {};
    vyxiGetPyramidUpROI(size, &range[0], &range[1], rate);
    const UpLayer<TypeParam> layer(size, rate, kernel);
    for (const ImageSize to : range)
      EXPECT_TRUE(Near(layer(src, to), Enlarged(src, to, rate, kernel), 0))
          << size << " to " << to << ", rate " << rate << ", kernel " << testing::PrintToString(kernel);
  }
}

TEST(PyramidUpValues, PositionsJustBelowAWholeNumberAndVeryLongKernels) {
  for (const auto& [width, rate, kernel] :
       {std::tuple(704, 1.3233189582824707f, List(1, 4, 6, 4, 1)), std::tuple(9, 1.7f, std::vector<int>(251, 1))}) {
    const auto src = RandomImage<float>({width, 2});
    ImageSize smallest{}, to{};
    vyxiGetPyramidUpROI(src.size(), &smallest, &to, rate);
    EXPECT_TRUE(Near(UpLayer<Up32fC1>(src.size(), rate, kernel)(src, to), Enlarged(src, to, rate, kernel), 0));
  }
}

template <typename Form>
void ExpectDoubles() {
  using T = typename Form::T;
  for (const ImageSize size : kAwkwardSizes) {
    const auto src = RandomImage<T>(size);
    // Floats mirror at both ends if the image has several rows and columns. Otherwise the far end
    // repeats the last sample, so that index 3 of 3 samples reads sample 2.
    const bool mirrors = kIs<T, float> && size.width > 1 && size.height > 1;
    const auto index = [&](int i, int length) { return Reflect(mirrors ? i : std::min(i, length - 1), length); };
    // Even positions lie on a sample and see the taps 1, 6, 1; odd ones lie between two samples
    // and see 4, 4. Either way the weights add up to 8, hence the division by 64 for both axes.
    const auto weighted = [](int i, auto at) {
      return i % 2 == 0 ? at(i / 2 - 1) + 6 * at(i / 2) + at(i / 2 + 1) : 4 * (at(i / 2) + at(i / 2 + 1));
    };
    for (const int less : {0, 1}) {
      const ImageSize to = {2 * size.width - less, 2 * size.height - less};
      const auto expected = MakeImage<T>(to, 1, [&](int x, int y, int) {
        const double sum = weighted(y, [&](int row) {
          return weighted(x,
                          [&](int column) { return double(src(index(column, size.width), index(row, size.height))); });
        });
        return sum / 64 + (kIs<T, u8> ? 0.5 : 0);
      });
      EXPECT_TRUE(Near(UpLayer<Form>(size, 2, {1, 4, 6, 4, 1})(src, to), expected, 3e-4)) << size << " to " << to;
    }
  }
}

TEST(PyramidUpValues, DoublingHasItsOwnEdges) {
  ExpectDoubles<Up8uC1>();
  ExpectDoubles<Up32fC1>();
  ExpectDoubles<Up32fC1L>();
}

TEST(PyramidUpSizes, AreThoseThatCallersAllocate) {
  for (const auto& [size, k] :
       Combine(std::vector<ImageSize>{{1, 1}, {8, 8}, {500, 1}, {1, 500}, {300, 9}}, List(3, 5, 31))) {
    const int a = size.width + k - 1, b = size.height + k - 1;
    int integer = 0, real = 0;
    i64 wide = 0;
    Up16uC3::getSize(size, 2, k, &integer);
    Up32fC3::getSize(size, 2, k, &real);
    Up32fC1L::getSize(Widen(size), 2, k, &wide);
    EXPECT_EQ(integer, 30 * a * b + 48 * std::max(a, b) + 4 * k + 304) << size << ", " << k;
    EXPECT_EQ(real, 36 * a * b + 24 * std::max(a, b) + 8 * k + 304) << size << ", " << k;
    EXPECT_EQ(wide, 12 * a * b + 8 * std::max(a, b) + 8 * k + 320) << size << ", " << k;
  }
}

TEST(PyramidUpStatuses, OfTheInitialiser) {
  struct Call {
    u8* memory;
    ImageSize size = {4, 3};
    float rate = 10;
    int mode = PyramidModeLinear;
    Status operator()() const {
      // The last tap is one float step above 1, so a call without other faults still ends in the
      // warning.
      const float kernel[] = {1, 2, 1.0000001f};
      PyramidLayerUpState* state = nullptr;
      return Up32fC1::init(&state, size, rate, kernel, 3, mode, memory);
    }
  };
  const Buffer memory(4096);
  ExpectStatusesInOrder<Call>({memory.data()}, {{"size", [](Call& c) { c.size.width = 0; }, StatusBadSize},
                                                {"rate", [](Call& c) { c.rate = 10.5f; }, StatusBadArgument},
                                                {"state", [](Call& c) { c.memory = nullptr; }, StatusNullPointer},
                                                {"mode", [](Call& c) { c.mode = 1; }, StatusBadArgument},
                                                {"lopsided", [](Call&) {}, StatusWarnKernelNotSymmetric}});
}

TEST(PyramidUpStatuses, RefusesSizesThatDoNotBelongTogether) {
  const UpLayer<Up8uC1> layer({4, 3}, 2, {1, 2, 1});
  const Array<u8> src(64), dst(256);
  // At rate 2, 4 x 3 goes to 8 x 6 or 7 x 5. These are too wide, too narrow, too low and empty;
  // the last pair fits the rate but not the source size of the layer.
  const ImageSize cases[][2] = {
      {{4, 3}, {9, 6}}, {{4, 3}, {6, 6}}, {{4, 3}, {8, 4}}, {{1, 1}, {0, 1}}, {{5, 3}, {10, 6}}};
  for (const auto& [from, to] : cases)
    EXPECT_EQ(Up8uC1::run(src.data(), 8, from, dst.data(), 16, to, layer.state), StatusBadSize) << from << " to " << to;
  EXPECT_TRUE(dst.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
