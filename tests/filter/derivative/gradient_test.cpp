/*
 * Checks the gradient filters, which can give the x and y derivatives, the magnitude and the angle
 * in one call, with any of these outputs left out. The expected derivatives are built pixel by
 * pixel from a smoothing and a difference function, and the magnitude and angle are then worked
 * out from those two images. A random subset of outputs is requested for each size, kernel and
 * border, and only the requested ones are compared. The last tests pin the buffer sizes and the
 * refusal of bad arguments.
 */
#include "filter/derivative/derivative.h"

#include "support/support.h"

namespace vyx::test {
namespace {

enum class Kernel { kSobel3, kSobel5, kScharr };

// One pass of each kernel, in the grouping that float results keep. p(d) is the value at offset d.
float Smooth(Kernel kernel, const std::function<float(int)>& p) {
  if (kernel == Kernel::kSobel3) return (p(-1) + p(0)) + (p(0) + p(1));
  if (kernel == Kernel::kScharr) return 10 * p(0) + 3 * (p(-1) + p(1));
  return 4 * (p(-1) + p(1)) + (6 * p(0) + (p(-2) + p(2)));
}

// The far value minus the near one, with weights -1, 0, 1 or -1, -2, 0, 2, 1.
float Rise(Kernel kernel, const std::function<float(int)>& p) {
  return kernel == Kernel::kSobel5 ? (p(2) - p(-2)) + 2 * (p(1) - p(-1)) : p(1) - p(-1);
}

template <typename T>
void ExpectGradient(ImageSize size, Kernel kernel, BorderType border) {
  using Out = Derivative<T>;
  const int k = kernel == Kernel::kSobel5 ? 5 : 3;
  const auto src = RandomImage<T>(size, 1, {MarginFor(border, k / 2)});
  const T value = RandomValue<T>();
  const auto pixel = [&](int x, int y) -> float { return Extended(src, x, y, 0, border, &value); };
  const auto expectedX = MakeImage<Out>(size, 1, [&](int x, int y, int) {
    // Sobel's x derivative is left minus right and Scharr's is right minus left. Negating the
    // offset turns the rising difference into a falling one: at i = 1 Sobel reads x - 1.
    const int toward = kernel == Kernel::kScharr ? 1 : -1;
    return Rise(kernel, [&](int i) { return Smooth(kernel, [&](int j) { return pixel(x + toward * i, y + j); }); });
  });
  const auto expectedY = MakeImage<Out>(size, 1, [&](int x, int y, int) {
    // In both derivatives the vertical pass is the inner one and is rounded first. Swapping the
    // two could change the last bits of float results, which are compared exactly.
    return Smooth(kernel, [&](int i) { return Rise(kernel, [&](int j) { return pixel(x + i, y + j); }); });
  });
  const auto ofBoth = [&](auto f) {
    return MakeImage<double>(size, 1, [&](int x, int y, int) { return f(expectedX(x, y), expectedY(x, y)); });
  };

  const Image<Out> dx(size), dy(size), magnitude(size);
  const Image<float> angle(size);
  // An output that is left out gets a null pointer and a step of -3. The call must still succeed,
  // so the step of an absent output may not be checked.
  const auto maybe = [](auto rows) { return RandomBetween(0, 2) != 0 ? rows : decltype(rows){nullptr, -3}; };
  const GradientOutputs<T> outputs = {maybe(dx.rows()), maybe(dy.rows()), maybe(magnitude.rows()), maybe(angle.rows()),
                                      RandomBetween(0, 1) != 0 ? GradientNormL1 : GradientNormL2};
  int bufferSize = 0;
  ASSERT_EQ(DerivBorderGetBufferSize(size, 11 * k, kDataType<T>, 1, &bufferSize), StatusOk);
  const auto filter = kernel == Kernel::kScharr ? DerivScharrBorder<T> : DerivSobelBorder<T>;
  ASSERT_EQ(filter(src.rows(), outputs, size, 11 * k, border, value, Buffer(bufferSize).data()), StatusOk);

  ASSERT_TRUE(!outputs.dx.first || Identical(dx, expectedX));
  ASSERT_TRUE(!outputs.dy.first || Identical(dy, expectedY));
  ASSERT_TRUE(!outputs.angle.first || Near(angle, ofBoth([](double x, double y) { return std::atan2(y, x); }), 1e-5));
  if (!outputs.magnitude.first) return;
  if (outputs.norm == GradientNormL1) {
    // The parameters have the output's own type, so floats are added in single precision as the
    // exact comparison needs. For bytes the sum is at most 2 * 12240 = 24480, which still fits 16
    // bits.
    ASSERT_TRUE(Near(magnitude, ofBoth([](Out x, Out y) { return std::abs(x) + std::abs(y); }), 0));
  } else {
    // For byte sources the magnitude is a whole number, so rounding to the nearest one may put it
    // 0.5 away from the true root.
    ASSERT_TRUE(Near(magnitude, ofBoth([](double x, double y) { return std::hypot(x, y); }), kIs<T, u8> ? 0.5 : 0.05));
  }
}

template <typename T>
class Gradient : public testing::Test {};
using Types = testing::Types<u8, float>;
TYPED_TEST_SUITE(Gradient, Types, );

TYPED_TEST(Gradient, GivesAnyChoiceOfItsOutputs) {
  auto sizes = kAwkwardSizes;
  sizes.insert(sizes.end(), {{4, 4}, {7, 20}, {140, 9}});  // either side of a small region; several chunks of angles
  for (const auto& [size, kernel, border] :
       Combine(sizes, List(Kernel::kSobel3, Kernel::kSobel5, Kernel::kScharr), kBordersAndInMemorySides)) {
    // A failed assertion leaves only the helper it stands in. This wrapper ends the loop too, and
    // names the case that failed.
    ASSERT_NO_FATAL_FAILURE(ExpectGradient<TypeParam>(size, kernel, border))
        << size << ", kernel " << static_cast<int>(kernel) << ", border " << border;
  }
}

TEST(Gradient, ReportsItsBufferSizes) {
  const auto query = [](ImageSize roi, MaskSizeCode mask, DataType type, int channels) {
    return SizeOrStatus(DerivBorderGetBufferSize, roi, mask, type, channels);
  };
  EXPECT_EQ(query({640, 480}, 33, DataType32f, 1), 12824);
  EXPECT_EQ(query({640, 480}, 55, DataType32f, 1), 20576);
  // The size does not simply grow with the region: at the same width, 8 rows need less than 7.
  EXPECT_EQ(query({100, 7}, 55, DataType8u, 1), 1544);
  EXPECT_EQ(query({100, 8}, 55, DataType8u, 1), 1024);
  // Three channels are accepted, while the two in the last lines below are refused.
  EXPECT_EQ(query({3, 100}, 33, DataType16u, 3), 3084);

  // Each call keeps the faults that later lines report, which fixes the order of the checks. The
  // height alone is enough to overflow the size.
  EXPECT_EQ(DerivBorderGetBufferSize({}, 0, 0, 0, nullptr), StatusNullPointer);
  EXPECT_EQ(query({0, 1}, 3, DataType32s, 2), StatusBadSize);
  EXPECT_EQ(query({1, 1}, 3, DataType32s, 2), StatusBadMaskSize);
  EXPECT_EQ(query({1, 1}, 33, DataType32s, 2), StatusBadDataType);
  EXPECT_EQ(query({1, 1}, 33, DataType16s, 2), StatusChannelCount);
  EXPECT_EQ(query({1, kHighest<int>}, 33, DataType8u, 1), StatusSizeOverflow);
}

struct Call {
  Rows<const float> src;
  GradientOutputs<float> outputs;
  u8* buffer;
  ImageSize roi = {1, 1};
  MaskSizeCode mask = MaskSize3x3;
  BorderType border = BorderMirror;

  Status operator()() const { return DerivScharrBorder<float>(src, outputs, roi, mask, border, 0, buffer); }
};

TEST(Gradient, RefusesBadArgumentsInOrder) {
  // One image serves as all four outputs, which does no harm because each call in the table is
  // refused before it writes.
  const Image<float> src = FlatImage<float>({1, 1}, 1), dst({1, 1});
  const Buffer buffer(DerivBorderBufferSize({1, 1}, MaskSize3x3, DataType32f).value());
  ExpectStatusesInOrder<Call>({src.rows(), {dst.rows(), dst.rows(), dst.rows(), dst.rows()}, buffer.data()},
                              {{"a bad border", [](Call& c) { c.border = 0x70; }, StatusBadBorder},
                               {"no source", [](Call& c) { c.src.first = nullptr; }, StatusNullPointer},
                               {"a negative source step", [](Call& c) { c.src.step = -2; }, StatusBadStep},
                               {"an odd source step", [](Call& c) { c.src.step = 6; }, StatusMisalignedStep},
                               {"no buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer},
                               {"a zero dx step", [](Call& c) { c.outputs.dx.step = 0; }, StatusBadStep},
                               {"an odd dy step", [](Call& c) { c.outputs.dy.step = 2; }, StatusMisalignedStep},
                               {"a zero magnitude step", [](Call& c) { c.outputs.magnitude.step = 0; }, StatusBadStep},
                               {"a bad norm", [](Call& c) { c.outputs.norm = 1; }, StatusBadArgument},
                               {"an odd angle step", [](Call& c) { c.outputs.angle.step = 6; }, StatusMisalignedStep},
                               {"no rows", [](Call& c) { c.roi.height = 0; }, StatusBadSize},
                               {"Scharr 5x5", [](Call& c) { c.mask = MaskSize5x5; }, StatusBadMaskSize}});
  EXPECT_TRUE(dst.IsUntouched() && buffer.IsUntouched());
  // Stands after the check for untouched memory, since this call is accepted and may use the
  // buffer.
  EXPECT_EQ((Call{src.rows(), {.norm = 0}, buffer.data()}()), StatusOk) << "no outputs, and so no use for the norm";
}

}  // namespace
}  // namespace vyx::test
