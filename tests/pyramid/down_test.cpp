/*
 * Runs the pyramid down layer in its various pixel forms and compares it bit for bit with
 * DownReference. Layer follows the calls a user makes: ask for sizes, allocate, initialise, ask
 * for the destination size, run. The typed tests sweep widths, kernels and rates chosen to reach
 * the reference's different summation orders, and the plain ones pin down particular values,
 * allocation sizes and status codes.
 */
#include "pyramid/down_reference.h"

namespace vyx::test {
namespace {

template <typename Form>
struct Layer {
  using T = typename Form::T;
  float rate;
  // Optional because its size is known only after the query in the constructor. It must live as
  // long as state is used.
  std::optional<Buffer> memory;
  PyramidLayerDownState* state = nullptr;

  Layer(ImageSize size, float layerRate, const std::vector<int>& values, Status expected = StatusOk) : rate(layerRate) {
    const Array kernel(KernelOf<T>(values));
    typename Form::Int stateSize = -1, bufferSize = -1;
    EXPECT_EQ(Form::getSize(Form::Of(size), rate, kernel.size(), &stateSize, &bufferSize), StatusOk);
    memory.emplace(stateSize);
    // The work buffer is gone once the constructor ends, so it serves initialisation alone. The
    // minimum of 1 keeps the allocation valid when no buffer is needed, in which case null is
    // passed.
    const Buffer buffer(std::max<i64>(bufferSize, 1));
    EXPECT_EQ(Form::init(&state, Form::Of(size), rate, kernel.data(), kernel.size(), PyramidModeLinear, memory->data(),
                         bufferSize > 0 ? buffer.data() : nullptr),
              expected);
  }

  Image<T> operator()(const Image<T>& src) const {
    ImageSize size{};
    vyxiGetPyramidDownROI(src.size(), &size, rate);
    Image<T> dst(size, Form::kChannels);
    EXPECT_EQ(Form::run(src.data(), src.step(), Form::Of(src.size()), dst.data(), dst.step(), Form::Of(size), state),
              StatusOk);
    return dst;
  }
};

// The state may be made for a larger image than the one that is run, so the two sizes are
// separate.
template <typename Form>
void ExpectMatchesReference(ImageSize stateSize, ImageSize size, float rate, const std::vector<int>& kernel) {
  const auto src = RandomImage<typename Form::T>(size, Form::kChannels);
  const auto dst = Layer<Form>(stateSize, rate, kernel)(src);
  EXPECT_TRUE(Identical(dst, DownReference(src, kernel).Result(dst.size(), rate)))
      << size << ", rate " << rate << ", kernel " << testing::PrintToString(kernel);
}

template <typename>
class PyramidDown : public testing::Test {};
TYPED_TEST_SUITE(PyramidDown, DownForms);

TYPED_TEST(PyramidDown, MatchesTheReferenceAtEveryWidth) {
  const std::vector<std::vector<int>> kernels = {
      {1, 2, 1}, {3, 7, 3}, {1, 4, 6, 4, 1}, {-1, 4, 11, 4, -1}, {1, 6, 15, 21, 15, 6, 1}};
  for (const auto& [kernel, rate] : Combine(kernels, List(2.0f, 1.3f)))
    for (const int width : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 19, 20, 21, 22, 29, 30, 47}) {
      // The height exceeds the kernel's length by 1 or 2, so the width alone decides whether the
      // reference treats the image as large.
      const ImageSize size = {width, static_cast<int>(kernel.size()) + 1 + width % 2};
      ExpectMatchesReference<TypeParam>(size, size, rate, kernel);
    }
}

TYPED_TEST(PyramidDown, MatchesTheReferenceWithLongKernels) {
  for (const auto& [length, width] : Combine(List(9, 13, 21), List(2, 12, 22, 31, 42))) {
    std::vector<int> kernel(length);
    // One random number goes to both mirrored places, which keeps the kernel symmetric.
    for (int i = 0; i <= length / 2; ++i) kernel[i] = kernel[length - 1 - i] = RandomBetween(1, 40);
    const ImageSize size = {width, length + 2};
    ExpectMatchesReference<TypeParam>(size, size, width == 31 ? 4.7f : 2, kernel);
  }
}

// Sums pass 32 bits, or the kernel cannot be normalised.
TYPED_TEST(PyramidDown, SaturatesUnderNegativeTaps) {
  for (const std::vector<int>& kernel :
       {List(-1, 3, -1), List(3, -3, 1, -3, 3), List(-1, 2, -1), List(1, -1, -1, 3, -1, -1, 1)})
    for (const float rate : {2.0f, 1.5f}) ExpectMatchesReference<TypeParam>({23, 9}, {23, 9}, rate, kernel);
}

TYPED_TEST(PyramidDown, StaysInsideItsStateForAnySmallerSource) {
  // Some sources cross a border that their state does not: with five taps, a width of 6 is large
  // and 5 is not. The rate 1.99999 lies within the reference's tolerance around 2.
  const std::tuple<ImageSize, ImageSize, float> cases[] = {
      {{4, 300}, {4, 300}, 2},   {{6, 300}, {5, 300}, 2},    {{300, 6}, {250, 5}, 1.2f},
      {{20, 100}, {20, 100}, 2}, {{40, 30}, {20, 15}, 2},    {{40, 30}, {1, 1}, 10},
      {{40, 30}, {39, 30}, 10},  {{8, 8}, {8, 8}, 1.99999f}, {{9, 9}, {9, 9}, 1.99999f}};
  for (const auto& [stateSize, size, rate] : cases)
    ExpectMatchesReference<TypeParam>(stateSize, size, rate, {1, 4, 6, 4, 1});
}

TEST(PyramidDownValues, FusedColumnsLoseTheirCarries) {
  const auto src = MakeImage<u8>({18, 6}, 1, [](int, int y, int) { return 1 + y % 2; });
  // Taps are 1638 and rows filter to 31 or 63. In an inner row the exact sum 358722 rounds to 2.
  // In the first 8 columns the low halves 50778, 9780 and 36020 lose their carry of 65536, leaving
  // 293186, which rounds to 1.
  const auto expected = MakeImage<u8>({9, 3}, 1, [](int x, int, int) { return x < 8 ? 1 : 2; });
  EXPECT_TRUE(Identical(Layer<Down8uC1>(src.size(), 2, {1, 1, 1, 1, 1})(src), expected));
}

TEST(PyramidDownValues, OnlyTheWideFormOverflowsInTheFirstColumn) {
  const auto src = MakeImage<float>({8, 8}, 1, [](int x, int, int) { return x == 1 ? kHighest<float> : 0; });
  // Adding two of the greatest floats before applying the tap of 0.25 overflows, whereas a quarter
  // of each adds up to half the greatest float.
  EXPECT_TRUE(std::isfinite(Layer<Down32fC1>(src.size(), 2, {1, 2, 1})(src)(0, 0)));
  EXPECT_TRUE(std::isinf(Layer<Down32fC1L>(src.size(), 2, {1, 2, 1})(src)(0, 0)));
}

TEST(PyramidDownValues, UsesTheFirstHalfOfALopsidedKernel) {
  const auto src = RandomImage<u16>({12, 12});
  // Mirroring 1, 4, 6 gives the second kernel. The status is a warning, so the state is still fit
  // to run. DownReference reads the other half, which is why two layers are compared instead.
  EXPECT_TRUE(Identical(Layer<Down16uC1>(src.size(), 2, {1, 4, 6, 9, 2}, StatusWarnKernelNotSymmetric)(src),
                        Layer<Down16uC1>(src.size(), 2, {1, 4, 6, 4, 1})(src)));
}

// Returns i64 so that forms with different size types fit into one table.
template <typename Form>
std::pair<i64, i64> Sizes(ImageSize size, int kernelSize) {
  typename Form::Int state = -1, buffer = -1;
  EXPECT_EQ(Form::getSize(Form::Of(size), 2, kernelSize, &state, &buffer), StatusOk);
  return {state, buffer};
}

TEST(PyramidDownSizes, AreThoseThatCallersAllocate) {
  const std::pair<i64, i64> cases[][2] = {
      {Sizes<Down8uC1>({100, 80}, 5), {20646, 800}},    {Sizes<Down8uC3>({100, 80}, 5), {57566, 800}},
      {Sizes<Down16uC1>({100, 80}, 5), {36066, 800}},   {Sizes<Down16uC3>({100, 80}, 5), {105106, 800}},
      {Sizes<Down32fC1>({100, 80}, 5), {36324, 800}},   {Sizes<Down32fC3>({100, 80}, 5), {105604, 800}},
      {Sizes<Down32fC1L>({100, 80}, 5), {36396, 1600}}, {Sizes<Down8uC1>({4, 80}, 5), {5612, 0}},
      {Sizes<Down16uC1>({4, 80}, 5), {5682, 0}},        {Sizes<Down32fC1>({4, 80}, 5), {4392, 0}},
      {Sizes<Down8uC1>({1, 1}, 3), {822, 0}},           {Sizes<Down32fC1>({1, 1}, 3), {772, 0}}};
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
  int state = 0, buffer = 0;
  EXPECT_EQ(Down32fC3::getSize({20000, 20000}, 2, 5, &state, &buffer), StatusSizeOverflow);
}

TEST(PyramidDownStatuses, OfTheInitialiser) {
  struct Call {
    u8 *memory, *buffer;
    ImageSize size = {8, 8};
    float rate = 2;
    int kernelSize = 3, mode = PyramidModeLinear;
    Status operator()() const {
      // The fourth element is zero and keeps the even kernel size of 4 within the array.
      const i16 kernel[4] = {1, 2, 1};
      PyramidLayerDownState* state = nullptr;
      return Down8uC1::init(&state, size, rate, kernel, kernelSize, mode, memory, buffer);
    }
  };
  const Buffer memory(4096), buffer(64);
  ExpectStatusesInOrder<Call>({memory.data(), buffer.data()},
                              {{"mode", [](Call& c) { c.mode = 3; }, StatusBadArgument},
                               {"state", [](Call& c) { c.memory = nullptr; }, StatusNullPointer},
                               {"size", [](Call& c) { c.size.height = 0; }, StatusBadSize},
                               {"rate", [](Call& c) { c.rate = 1; }, StatusBadArgument},
                               {"kernel", [](Call& c) { c.kernelSize = 4; }, StatusBadArgument}});
  // An 8 by 8 image with three taps needs the work buffer, so null is refused. The extra brackets
  // shield the commas from the macro.
  EXPECT_EQ((Call{memory.data(), nullptr}()), StatusNullPointer);
  EXPECT_TRUE(memory.IsUntouched());
}

TEST(PyramidDownStatuses, OfTheRun) {
  struct Call {
    const u16* src;
    u16* dst;
    PyramidLayerDownState* state;
    ImageSize from = {8, 8}, to = {4, 4};
    // Both steps are longer than needed, so the case with 10 columns still has valid steps and
    // fails on its size.
    int srcStep = 32, dstStep = 16;
    Status operator()() const { return Down16uC1::run(src, srcStep, from, dst, dstStep, to, state); }
  };
  const Layer<Down16uC1> layer({8, 8}, 2, {1, 2, 1});
  const Array<u16> src(128), dst(32);
  ExpectStatusesInOrder<Call>({src.data(), dst.data(), layer.state},
                              {{"state", [](Call& c) { c.state = nullptr; }, StatusNullPointer},
                               {"empty", [](Call& c) { c.from.height = 0; }, StatusBadSize},
                               {"short step", [](Call& c) { c.dstStep = 6; }, StatusBadStep},
                               {"odd step", [](Call& c) { c.srcStep = 33; }, StatusMisalignedStep},
                               {"destination", [](Call& c) { c.to.height = 3; }, StatusBadSize},
                               {"too large", [](Call& c) { c.from.width = 10, c.to.width = 5; }, StatusBadSize}});
  EXPECT_TRUE(dst.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
