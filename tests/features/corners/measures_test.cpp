// The measures that stand on the structure matrix: eigenvalues, the Harris response and line suppression.

#include "support/mask_reference.h"
#include "support/support.h"

namespace vyx::test {
namespace {

// A separable derivative mask. For dx the difference taps run along x and the smoothing taps along
// y, and for dy they change places, so both lists need the same length.
struct Gradient {
  Taps difference, smoothing;
  int xSign = 1;

  int radius() const { return static_cast<int>(difference.size()) / 2; }
};

const Gradient kSobel3 = {{-1, 0, 1}, {1, 2, 1}}, kSobel5 = {{-1, -2, 0, 2, 1}, {1, 4, 6, 4, 1}};
const Gradient kScharr = {{-1, 0, 1}, {3, 10, 3}}, kCentral = {{-1, 0, 1}, {0, 1, 0}};

// Channels a, b and c. The products exist on the sides that `productBorder` has in memory, and are extended from there.
template <typename T>
Image<double> WindowMeans(const Image<T>& src, const Gradient& gradient, int window, BorderType border, T value,
                          BorderType productBorder, double productValue) {
  // An even window reaches one pixel further right and down than left and up: 4 has a lead of 1
  // and a trail of 2.
  const int lead = (window - 1) / 2, trail = window / 2;
  // The product plane grows only by the margins that are in memory, so pixel (0, 0) of the image
  // sits at (m.left, m.top) in it.
  const Margin m = Margin{lead, trail, lead, trail}.InMemory(productBorder);
  const ImageSize extended = {m.left + src.width() + m.right, m.top + src.height() + m.bottom};
  const auto products = MakeImage<double>(extended, 3, [&](int u, int v, int c) {
    const int x = u - m.left, y = v - m.top;
    const double dx = gradient.xSign * MaskSum(src, x, y, gradient.difference, gradient.smoothing, border, value);
    const double dy = MaskSum(src, x, y, gradient.smoothing, gradient.difference, border, value);
    return c == 0 ? dx * dx : c == 1 ? dx * dy : dy * dy;
  });

  const double outside[3] = {productValue, productValue, productValue};
  return MakeImage<double>(src.size(), 3, [&](int x, int y, int c) {
    double sum = 0;
    // The mask with 15 leaves the kind of border without its side flags. Sides in memory need no
    // extension, because the plane already holds their products.
    for (int v = y - lead; v <= y + trail; ++v)
      for (int u = x - lead; u <= x + trail; ++u)
        sum += Extended(products, m.left + u, m.top + v, c, productBorder & 15, outside);
    return sum / (window * window);
  });
}

template <typename T>
auto ForType(auto of8u, auto of32f) {
  // The two functions have different types, so a conditional expression could not choose between
  // them. The pair holds both, and the bool serves as the index: 0 for bytes, 1 for float.
  return std::get<kIs<T, float>>(std::pair(of8u, of32f));
}

template <typename T>
class Measures : public testing::Test {};
using Types = testing::Types<u8, float>;
// The trailing comma passes an empty argument for the macro's optional name generator.
TYPED_TEST_SUITE(Measures, Types, );

TYPED_TEST(Measures, EigenvaluesAndVectorsSolveTheMatrix) {
  using T = TypeParam;
  const std::vector<ImageSize> sizes = {{1, 1}, {2, 9}, {7, 3}, {17, 32}, {3, 49}, {33, 12}};
  const auto kernels = List(std::pair(EigenKernelSobel, 3), std::pair(EigenKernelSobel, 5),
                            std::pair(EigenKernelScharr, 3), std::pair(EigenKernelSobelNegX, 5));
  for (const auto& [size, kernel, border] : Combine(sizes, kernels, kBordersAndInMemorySides)) {
    const auto [type, aperture] = kernel;
    const int window = 3 + 2 * RandomBetween(0, 1);
    SCOPED_TRACE(testing::Message() << size << ", type " << +type << ", aperture " << aperture << ", window " << window
                                    << ", border " << border);
    // The margin covers the reach of the derivative mask but not that of the window, because the
    // products beyond the image are extended rather than computed from memory.
    const auto src = RandomByteValues<T>(size, {MarginFor(border, aperture / 2)});
    const Image<float> smaller(size), all(size, 6);
    // One buffer serves both functions, sized by the query that belongs to the six-float one.
    const Buffer buffer(
        Reported(ForType<T>(vyxiEigenValsVecsGetBufferSize_8u32f_C1R, vyxiEigenValsVecsGetBufferSize_32f_C1R), size,
                 aperture, window));
    On(src, smaller)(ForType<T>(vyxiMinEigenValBorder_8u32f_C1R, vyxiMinEigenValBorder_32f_C1R), type, aperture, window,
                     border, T{200}, buffer.data());
    On(src, all)(ForType<T>(vyxiEigenValsVecsBorder_8u32f_C1R, vyxiEigenValsVecsBorder_32f_C1R), type, aperture, window,
                 border, T{200}, buffer.data());

    Gradient gradient = type == EigenKernelScharr ? kScharr : aperture == 3 ? kSobel3 : kSobel5;
    // For Sobel this sign and the minus on b below cancel inside the image. Constant products
    // outside it never meet xSign, so their 200 enters b as -200 for both Sobel kinds.
    gradient.xSign = type == EigenKernelSobel ? -1 : 1;
    // Passing the bare kind drops the side flags, so the products are extended from the image's
    // own edge even where the source pixels continue in memory.
    const auto means =
        WindowMeans(src, gradient, window, border, T{200}, border == BorderInMemory ? 3 : border & 15, 200);
    // 4080 is 4 * 4 * 255 and 65280 is 16 * 16 * 255, where 4 and 16 are the sums of the Sobel
    // smoothing taps. Scharr takes the first divisor with a further factor of 0.6125.
    const double scale = (type == EigenKernelScharr ? 0.6125 : 1) / (aperture == 3 ? 4080 : 65280);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const double a = scale * means(x, y, 0), c = scale * means(x, y, 2), t = 0.001 * std::max(a, c);
        const double b = scale * means(x, y, 1) * (type == EigenKernelScharr ? 1 : -1), tolerance = 1e-6 * (a + c);
        // The closed form for a symmetric 2 x 2 matrix, larger value first. With a = 5, b = 2 and
        // c = 2 the gap is hypot(3, 4) = 5, so the values are 6 and 1.
        const double gap = std::hypot(a - c, 2 * b), values[2] = {(a + c + gap) / 2, (a + c - gap) / 2};
        ASSERT_NEAR(smaller(x, y), values[1], tolerance);

        // Negative when the determinant or the smaller diagonal entry is below t, and then all six
        // fields must be 0.
        const double margin = std::min(a * c - b * b, std::min(a, c)) - t;
        // Near either limit float rounding may choose the other branch, so such pixels are left
        // out of the six-field check. The smaller eigenvalue has no branch and was compared
        // before.
        if (std::abs(margin) < tolerance * (1 + a + c) || std::abs(std::abs(b) - t) < tolerance) continue;
        for (int i = 0; i < 2; ++i) {
          // The floor avoids dividing by zero. On a flat patch a, b, c and t are all 0, no branch
          // applies, and 0 / 0x1p-23 gives the expected 0.
          const double length = std::max(std::hypot(b, values[i] - a), 0x1p-23);
          ASSERT_NEAR(all(x, y, i), margin < 0 ? 0 : values[i], tolerance);
          // An eigenvector is (b, value - a) scaled to length 1: the matrix above gives (2, 1) /
          // sqrt(5) for the value 6. When b is below t the vectors are fixed at (0, 1) for the
          // larger value and (1, 0) for the smaller, whichever of a and c is greater.
          ASSERT_NEAR(all(x, y, 2 + 2 * i), margin < 0 ? 0 : std::abs(b) < t ? i : b / length, 1e-3);
          ASSERT_NEAR(all(x, y, 3 + 2 * i), margin < 0 ? 0 : std::abs(b) < t ? 1 - i : (values[i] - a) / length, 1e-3);
        }
      }
    }
  }
}

// To the bit, from the means that the low-pass filter gives for whole planes.
TEST(Eigen, RoundsInAFixedOrder) {
  const ImageSize size = {21, 40};
  const auto src = RandomByteValues<float>(size);
  const Buffer buffer = Sized(vyxiMinEigenValGetBufferSize_32f_C1R, size, 3, 3);
  const Image<float> smaller(size), all(size, 6);
  On(src, smaller)(vyxiMinEigenVal_32f_C1R, EigenKernelScharr, 3, 3, buffer.data());
  On(src, all)(vyxiEigenValsVecs_32f_C1R, EigenKernelScharr, 3, 3, buffer.data());

  // A window of 1 leaves the bare products. With source values up to 255 a Scharr sum reaches 16 *
  // 255 = 4080, whose square 16646400 is below 2^24, so turning the products into float loses
  // nothing.
  const auto products = WindowMeans(src, kScharr, 1, BorderReplicate, 0.0f, BorderReplicate, 0);
  const Image<float> means[3] = {Image<float>(size), Image<float>(size), Image<float>(size)};
  for (int i = 0; i < 3; ++i) {
    const auto plane = MakeImage<float>(size, 1, [&](int x, int y, int) { return products(x, y, i); });
    On(plane, means[i])(vyxiFilterLowpassBorder_32f_C1R, MaskSize3x3, BorderReplicate, 0, buffer.data());
  }

  // The order of operations matters from here on, since regrouping any of these float expressions
  // can change the last bit.
  const float scale = 1.0f / 4080 * 0.6125f;
  const auto gap = [](float a, float b, float c) { return std::sqrt((a - c) * (a - c) + (b * b) * 4); };
  EXPECT_TRUE(Identical(smaller, MakeImage<float>(size, 1, [&](int x, int y, int) {
                          const float a = means[0](x, y), b = means[1](x, y), c = means[2](x, y);
                          // Here the scale is applied once at the end, together with the half,
                          // whereas the six-field result below scales a, b and c first. The two
                          // may therefore differ in their last bits.
                          return ((a + c) - gap(a, b, c)) * (0.5f * scale);
                        })));
  EXPECT_TRUE(Identical(all, MakeImage<float>(size, 6, [&](int x, int y, int field) {
                          const float a = scale * means[0](x, y), b = scale * means[1](x, y),
                                      c = scale * means[2](x, y), t = 0.001f * std::max(a, c);
                          const float values[2] = {((a + c) + gap(a, b, c)) * 0.5f, ((a + c) - gap(a, b, c)) * 0.5f};
                          if (a * c - b * b < t || std::min(a, c) < t) return 0.0f;
                          if (field < 2) return values[field];
                          if (std::abs(b) < t) return field == 3 || field == 4 ? 1.0f : 0.0f;
                          // Fields 2 and 3 belong to values[0], fields 4 and 5 to values[1].
                          // Multiplying by the reciprocal rounds twice, so a plain division would
                          // not match to the bit.
                          const float q = values[field / 2 - 1] - a;
                          return (field % 2 == 0 ? b : q) * (1 / std::max(std::sqrt(b * b + q * q), 0x1p-23f));
                        })));
}

TEST(Eigen, ReplicatesByDefaultAndWorksInPlace) {
  const ImageSize size = {19, 50};
  const auto image = RandomImage<float>(size);
  const Image<float> expected(size);
  const Buffer buffer = Sized(vyxiMinEigenValGetBufferSize_32f_C1R, size, 5, 5);
  // The reference has to be computed first, because the next call overwrites its own source.
  On(image, expected)(vyxiMinEigenValBorder_32f_C1R, EigenKernelSobel, 5, 5, BorderReplicate, 0, buffer.data());
  On(image, image)(vyxiMinEigenVal_32f_C1R, EigenKernelSobel, 5, 5, buffer.data());
  EXPECT_TRUE(Identical(image, expected));
}

TEST(Eigen, SizesAndStatuses) {
  int size = 0;
  // The byte version's size includes what the float low-pass filter asks for with a mask as large
  // as the window.
  EXPECT_EQ(Reported(vyxiMinEigenValGetBufferSize_8u32f_C1R, ImageSize{17, 9}, 3, 5),
            16 * 32 * 9 + 224 + Reported(vyxiFilterLowpassGetBufferSize_32f_C1R, ImageSize{17, 9}, 55));
  EXPECT_EQ(Reported(vyxiMinEigenValGetBufferSize_32f_C1R, ImageSize{1, 998}, 3, 3),
            20 * 16 * 998 + 224 + (12000 + 64 + 8000 + 32));
  EXPECT_EQ(vyxiMinEigenValGetBufferSize_32f_C1R({0, 1}, 3, 3, nullptr), StatusNullPointer);
  EXPECT_EQ(vyxiMinEigenValGetBufferSize_32f_C1R({1, 1}, 3, 4, &size), StatusBadSize);
  EXPECT_EQ(vyxiMinEigenValGetBufferSize_32f_C1R({1 << 14, 1 << 14}, 3, 3, &size), StatusSizeOverflow);

  // Two pixels of six floats, which also serve as the source. That makes 48 bytes the shortest
  // destination step, and 44 is one float short.
  const Array<float> image(12);
  struct Call {
    float* dst;
    int width = 2, srcStep = 8, dstStep = 48, type = EigenKernelScharr, aperture = 3, window = 3;
    BorderType border = BorderMirror;
    Status operator()() const {
      // One byte is enough because the calls are expected to be refused before they use it.
      u8 buffer[1];
      return vyxiEigenValsVecsBorder_32f_C1R(dst, srcStep, dst, dstStep, {width, 1}, type, aperture, window, border, 0,
                                             buffer);
    }
  };
  ExpectStatusesInOrder(Call{image.data()}, {
                                                {"null", [](Call& c) { c.dst = nullptr; }, StatusNullPointer},
                                                {"empty", [](Call& c) { c.width = 0; }, StatusBadSize},
                                                {"short of six floats", [](Call& c) { c.dstStep = 44; }, StatusBadStep},
                                                {"misaligned", [](Call& c) { c.srcStep = 10; }, StatusMisalignedStep},
                                                {"kernel", [](Call& c) { c.type = -1; }, StatusBadArgument},
                                                {"Scharr 5x5", [](Call& c) { c.aperture = 5; }, StatusBadSize},
                                                {"window", [](Call& c) { c.window = 4; }, StatusBadSize},
                                                {"neutral", [](Call& c) { c.border = BorderNeutral; }, StatusBadBorder},
                                                {"stage flag", [](Call& c) { c.border = 0x101; }, StatusBadBorder},
                                            });
  EXPECT_TRUE(image.IsUntouched());
}

// Ties the library's codes for a filter and its mask to the taps that the reference uses for them.
struct Filter {
  GradientFilterType type;
  MaskSizeCode mask;
  const Gradient* gradient;
};

TYPED_TEST(Measures, HarrisAndLineSuppressionMatchOnePassOverTheRegion) {
  using T = TypeParam;
  const std::vector<Filter> filters = {{GradientFilterSobel, 33, &kSobel3},
                                       {GradientFilterSobel, 55, &kSobel5},
                                       {GradientFilterScharr, 33, &kScharr},
                                       {GradientFilterCentral, 33, &kCentral}};
  // The last two have several tiles.
  const std::vector<ImageSize> sizes = {{1, 1}, {1, 6}, {9, 2}, {5, 5}, {17, 13}, {107, 11}, {11, 101}};
  for (const auto& [size, filter, border] : Combine(sizes, filters, kBordersAndInMemorySides)) {
    // Derivatives are taken at every pixel of the window, so the two reaches add up: window 4 with
    // radius 1 needs 2 pixels before and 3 after.
    const int window = RandomBetween(1, 6), radius = filter.gradient->radius(), lead = (window - 1) / 2 + radius,
              trail = window / 2 + radius;
    SCOPED_TRACE(testing::Message() << size << ", filter " << filter.type << ", mask " << filter.mask << ", window "
                                    << window << ", border " << border);
    // So faint that the running sums are exact.
    const auto src = MakeImage<T>(size, 1, [](int, int, int) { return RandomBetween(0, 7); },
                                  {Margin{lead, trail, lead, trail}.InMemory(border)});
    // Unlike in the eigenvalue test, the full border is passed for the products, so those beyond a
    // side in memory come from real pixels. Constant borders use 9 for the source but 0 for the
    // products.
    const auto means = WindowMeans(src, *filter.gradient, window, border, T{9}, border, 0);

    const Buffer buffer = Sized(vyxiHarrisCornerGetBufferSize, size, filter.mask, window, kDataType<T>, 1);
    const Image<float> response(size);
    On(src, response)(ForType<T>(vyxiHarrisCorner_8u32f_C1R, vyxiHarrisCorner_32f_C1R), filter.type, filter.mask,
                      window, 0.04f, 0.5f, border, T{9}, buffer.data());

    const auto features = RandomImage<u8>(size);
    const Image<u8> kept(size);
    const bool suppresses = kIs<T, u8> && (border & 15) != BorderMirror;
    // The condition has to be settled at compile time, as the byte function would not accept a
    // float image.
    if constexpr (kIs<T, u8>) {
      if (suppresses)
        On(src, features, kept)(vyxiLineSuppression_8u_C1R, filter.type, filter.mask, window, 5.0f, border, T{9},
                                buffer.data());
    }

    // The library works on window sums, which are window^2 times the means, and the response is
    // quadratic in them. A window of 3 gives 0.5 * 81 = 40.5.
    const double scale = 0.5 * std::pow(window, 4);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const double a = means(x, y, 0), b = means(x, y, 1), c = means(x, y, 2);
        const double det = a * c - b * b, trace2 = (a + c) * (a + c), tolerance = 1e-5 * trace2;
        ASSERT_NEAR(response(x, y), (det - 0.04 * trace2) * scale, tolerance * scale) << x << ", " << y;
        // Ties within rounding are skipped. A flat patch has a tolerance of 0, so it is not
        // skipped, and since 0 > 0 is false it keeps its feature.
        if (!suppresses || std::abs(trace2 - 5 * det) < tolerance) continue;
        // With b = 0, a = 4 and c = 1 give 25 > 20 and the feature is cleared, while a = 2 and c =
        // 1 give 9 against 10 and it stays.
        ASSERT_EQ(kept(x, y), trace2 > 5 * det ? 0 : features(x, y)) << x << ", " << y;
      }
    }
  }
}

// To the bit: central differences of bytes, over sixteen pixels, have exact means.
TEST(Harris, RoundsInAFixedOrder) {
  const ImageSize size = {21, 12};
  const auto src = RandomImage<u8>(size);
  const Buffer buffer = Sized(vyxiHarrisCornerGetBufferSize, size, 33, 4, DataType8u, 1);
  const Image<float> response(size);
  On(src, response)(vyxiHarrisCorner_8u32f_C1R, GradientFilterCentral, 33, 4, 0.04f, 0.3f, BorderReplicate, 0,
                    buffer.data());

  const auto means = WindowMeans(src, kCentral, 4, BorderReplicate, u8{0}, BorderReplicate, 0);
  const auto expected = MakeImage<float>(size, 1, [&](int x, int y, int) {
    const auto mean = [&](int i) { return static_cast<float>(means(x, y, i)); };
    const float a = mean(0), b = mean(1), c = mean(2);
    // The factor 256 is the window of 4 to the fourth power, and it is multiplied by 0.3f before
    // it meets the rest.
    return (c * a - ((c + a) * (c + a) * 0.04f + b * b)) * (0.3f * 256);
  });
  EXPECT_TRUE(Identical(response, expected));
}

TEST(Harris, SizesAndStatuses) {
  // Five planes, their alignment, a bordered plane and the box filter's 124 bytes.
  EXPECT_EQ(Reported(vyxiHarrisCornerGetBufferSize, ImageSize{1, 1}, 33, 1, DataType32f, 1), 5 * 32 + 64 + 32 + 124);
  // A tile of 96 x 88 with its windows, and the box filter's buffer.
  EXPECT_EQ(Reported(vyxiLineSuppressionGetBufferSize, ImageSize{200, 200}, 33, 3, DataType8u, 1),
            (3 * 416 + 448) * 90 + 64 + (4512 + 408 + 1216));

  int size = 0;
  // Each of the next six calls mends the fault just reported and keeps the later ones, which pins
  // the order of the checks: pointer, size, mask, type, channels, window.
  EXPECT_EQ(vyxiHarrisCornerGetBufferSize({0, 1}, 3, -1, DataType16u, 3, nullptr), StatusNullPointer);
  EXPECT_EQ(vyxiHarrisCornerGetBufferSize({0, 1}, 3, -1, DataType16u, 3, &size), StatusBadSize);
  EXPECT_EQ(vyxiHarrisCornerGetBufferSize({1, 1}, 3, -1, DataType16u, 3, &size), StatusBadMaskSize);
  EXPECT_EQ(vyxiHarrisCornerGetBufferSize({1, 1}, 33, -1, DataType16u, 3, &size), StatusBadDataType);
  EXPECT_EQ(vyxiHarrisCornerGetBufferSize({1, 1}, 33, -1, DataType8u, 3, &size), StatusChannelCount);
  EXPECT_EQ(vyxiHarrisCornerGetBufferSize({1, 1}, 33, -1, DataType8u, 1, &size), StatusBadSize);
  EXPECT_EQ(vyxiHarrisCornerGetBufferSize({9, 9}, 55, kHighest<int>, DataType8u, 1, &size), StatusSizeOverflow);

  // One float for the source and one for the destination, so that the valid call is not in place.
  const Array<float> image(2);
  struct Call {
    float *src, *dst;
    int width = 1, srcStep = 4, dstStep = 4, filter = GradientFilterScharr, mask = 33, window = 3;
    BorderType border = BorderMirror;
    Status operator()() const {
      u8 buffer[1];
      return vyxiHarrisCorner_32f_C1R(src, srcStep, dst, dstStep, {width, 1}, filter, mask, window, 0, 1, border, 0,
                                      buffer);
    }
  };
  ExpectStatusesInOrder(Call{image.data(), image.data() + 1},
                        {
                            {"null", [](Call& c) { c.src = nullptr; }, StatusNullPointer},
                            {"empty", [](Call& c) { c.width = 0; }, StatusBadSize},
                            {"misaligned", [](Call& c) { c.dstStep = 6; }, StatusMisalignedStep},
                            {"filter", [](Call& c) { c.filter = 3; }, StatusBadFilterType},
                            {"Scharr 5x5", [](Call& c) { c.mask = 55; }, StatusBadMaskSize},
                            {"flags without a kind", [](Call& c) { c.border = 0x30; }, StatusBadBorder},
                            {"window", [](Call& c) { c.window = 0; }, StatusBadSize},
                            {"negative step", [](Call& c) { c.dstStep = -4; }, StatusBadStep},
                            {"zero source step", [](Call& c) { c.srcStep = 0; }, StatusBadStep},
                            {"in place", [](Call& c) { c.dst = c.src; }, StatusInPlaceRefused},
                        });
  EXPECT_TRUE(image.IsUntouched());

  const Array<u8> pixels(List<u8>(1, 2));
  const Buffer buffer = Sized(vyxiLineSuppressionGetBufferSize, ImageSize{1, 1}, 33, 1, DataType8u, 1);
  const auto suppress = [&](BorderType border, int featureStep, u8* dst) {
    return vyxiLineSuppression_8u_C1R(pixels.data(), 0, pixels.data(), featureStep, dst, 0, {1, 1},
                                      GradientFilterCentral, 33, 1, 5, border, 0, buffer.data());
  };
  // The next three calls share the in-place destination and drop one earlier fault at a time:
  // border, then step, then the overlap itself.
  EXPECT_EQ(suppress(0xF3, -1, pixels.data()), StatusBadBorder);
  EXPECT_EQ(suppress(BorderReplicate, -1, pixels.data()), StatusBadStep);
  EXPECT_EQ(suppress(BorderReplicate, 0, pixels.data()), StatusInPlaceRefused);
  EXPECT_EQ(suppress(BorderReplicate, 0, pixels.data() + 1), StatusOk);
  // A single replicated pixel has no gradient, so its feature value 1 is kept and replaces the 2.
  EXPECT_EQ(pixels[1], 1);
}

}  // namespace
}  // namespace vyx::test
