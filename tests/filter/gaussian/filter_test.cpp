/*
 * Tests the Gaussian filter in two ways: loosely against a direct convolution in double, and bit
 * for bit against a float model that repeats the order of additions. Member gives the three call
 * forms of a pixel format one signature, and Prepare sizes and initialises the spec and work
 * buffer that a form needs before it can run. The exact model takes its taps from the prepared
 * spec, so it checks the filtering apart from how the taps were computed. The remaining tests
 * cover edge columns, wide and in-place images, borders held in memory, and the order in which bad
 * arguments are reported.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

// The plain form takes its border as an argument, kBorderFromSpec uses the one stored at
// initialisation, and kWide takes 64-bit sizes. Tests cast a random 0 to 2 to this type, so the
// values must stay consecutive from 0.
enum class Form { kPlain, kBorderFromSpec, kWide };

// The three exports of one pixel format.
template <typename T, int Channels, auto Plain, auto BorderFromSpec, auto Wide>
struct Member {
  using Element = T;
  static constexpr int kChannels = Channels;

  static Status Filter(Form form, Rows<const T> src, Rows<T> dst, ImageSize roi, BorderType border, const T* value,
                       const FilterGaussianSpec* spec, u8* buffer) {
    const int srcStep = static_cast<int>(src.step), dstStep = static_cast<int>(dst.step);
    if (form == Form::kPlain) return Plain(src.first, srcStep, dst.first, dstStep, roi, border, value, spec, buffer);
    if (form == Form::kWide)
      return Wide(src.first, srcStep, dst.first, dstStep, Widen(roi), border, value, spec, buffer);
    // The one-channel export takes the constant itself and the three-channel one a pointer, hence
    // the compile-time choice. With one channel, value is dereferenced here whatever the border,
    // so this form cannot be called with null.
    if constexpr (Channels == 1) {
      return BorderFromSpec(src.first, srcStep, dst.first, dstStep, roi, *value, spec, buffer);
    } else {
      return BorderFromSpec(src.first, srcStep, dst.first, dstStep, roi, value, spec, buffer);
    }
  }
};

using Gray8u = Member<u8, 1, vyxiFilterGaussian_8u_C1R, vyxiFilterGaussianBorder_8u_C1R, vyxiFilterGaussian_8u_C1R_L>;
using Gray16u =
    Member<u16, 1, vyxiFilterGaussian_16u_C1R, vyxiFilterGaussianBorder_16u_C1R, vyxiFilterGaussian_16u_C1R_L>;
using Members = testing::Types<
    Gray8u, Gray16u,
    Member<i16, 1, vyxiFilterGaussian_16s_C1R, vyxiFilterGaussianBorder_16s_C1R, vyxiFilterGaussian_16s_C1R_L>,
    Member<float, 1, vyxiFilterGaussian_32f_C1R, vyxiFilterGaussianBorder_32f_C1R, vyxiFilterGaussian_32f_C1R_L>,
    Member<u8, 3, vyxiFilterGaussian_8u_C3R, vyxiFilterGaussianBorder_8u_C3R, vyxiFilterGaussian_8u_C3R_L>,
    Member<u16, 3, vyxiFilterGaussian_16u_C3R, vyxiFilterGaussianBorder_16u_C3R, vyxiFilterGaussian_16u_C3R_L>,
    Member<i16, 3, vyxiFilterGaussian_16s_C3R, vyxiFilterGaussianBorder_16s_C3R, vyxiFilterGaussian_16s_C3R_L>,
    Member<float, 3, vyxiFilterGaussian_32f_C3R, vyxiFilterGaussianBorder_32f_C3R, vyxiFilterGaussian_32f_C3R_L>>;

struct Prepared {
  Buffer spec, buffer;
};

// Asks for the sizes, allocates just that much and initialises the spec, checking each status. The
// arguments must match those of the later filter call, since the buffer is sized for this roi,
// kernel and format.
Prepared Prepare(Form form, ImageSize roi, int k, float sigma, BorderType border, DataType type, int channels) {
  if (form == Form::kWide) {
    i64 specSize = 0, initSize = 0, bufferSize = 0;
    EXPECT_EQ(vyxiFilterGaussianGetSpecSize_L(k, type, channels, &specSize, &initSize), StatusOk);
    EXPECT_EQ(vyxiFilterGaussianGetBufferSize_L(Widen(roi), k, type, border, channels, &bufferSize), StatusOk);
    Prepared prepared = {Buffer(specSize), Buffer(bufferSize)};
    // The wide initialisation has scratch memory of its own, a temporary that is gone after this
    // statement. The other forms initialise in the same buffer that they later filter with.
    EXPECT_EQ(vyxiFilterGaussianInit_L(Widen(roi), k, sigma, border, type, channels,
                                       prepared.spec.as<FilterGaussianSpec>(), Buffer(initSize).data()),
              StatusOk);
    return prepared;
  }
  int specSize = 0, bufferSize = 0;
  EXPECT_EQ(vyxiFilterGaussianGetBufferSize(roi, k, type, channels, &specSize, &bufferSize), StatusOk);
  Prepared prepared = {Buffer(specSize), Buffer(bufferSize)};
  const BorderType stored = form == Form::kPlain ? BorderInMemory : border;  // the plain form must ignore it
  EXPECT_EQ(vyxiFilterGaussianInit(roi, k, sigma, stored, type, channels, prepared.spec.as<FilterGaussianSpec>(),
                                   prepared.buffer.data()),
            StatusOk);
  return prepared;
}

template <typename M, typename T>
Image<T> Blur(Form form, const Image<T>& src, int k, float sigma, BorderType border, const T* value) {
  const Prepared prepared = Prepare(form, src.size(), k, sigma, border, kDataType<T>, M::kChannels);
  Image<T> dst(src.size(), M::kChannels);
  EXPECT_EQ(M::Filter(form, src.rows(), dst.rows(), src.size(), border, value, prepared.spec.as<FilterGaussianSpec>(),
                      prepared.buffer.data()),
            StatusOk);
  return dst;
}

// Reference result: every output is the k by k weighted mean in double, with no separate passes
// and no rounding. Dividing by the total normalises the weights. For k = 3 and sigma 1 they are
// 0.6065, 1, 0.6065, the total is 2.213 squared = 4.897, and the centre pixel counts for 0.204.
template <typename T>
Image<double> Convolve(const Image<T>& src, int k, double sigma, BorderType border, const T* value) {
  std::vector<double> weights;
  for (int d = -k / 2; d <= k / 2; ++d) weights.push_back(std::exp(-d * d / (2 * sigma * sigma)));
  return MakeImage<double>(src.size(), src.channels(), [&](int x, int y, int c) {
    double sum = 0, total = 0;
    for (int j = 0; j < k; ++j) {
      for (int i = 0; i < k; ++i) {
        sum += weights[i] * weights[j] * Extended(src, x + i - k / 2, y + j - k / 2, c, border, value);
        total += weights[i] * weights[j];
      }
    }
    return sum / total;
  });
}

// The half kernel that a filter reads from its spec: the outermost tap first, the centre last.
std::vector<float> HalfKernel(Form form, const Buffer& spec, int k, DataType type) {
  // Specs of the other two forms put a block with the full kernel first, while a wide spec begins
  // directly with the half kernel's block. For nine taps of bytes the second block starts at 16 *
  // 9 + 36 = 180, and the taps at the first 64-byte boundary from byte 200 on. The boundary is one
  // of addresses, so the offset depends on where the buffer lies.
  const int block = form == Form::kWide ? 0 : type == DataType32f ? 32 * k + 32 : 16 * k + 36;
  return Read<float>(AlignUp(spec.data() + block + 20, 64), k / 2 + 1);
}

// Kernels of nine taps and more, in single precision and in their one order of additions: the two samples at each
// distance are added before they are weighed, the weighed pairs are added from the outermost inward and the centre
// last; along the rows first, then down the columns. A row outside the image that takes the constant is the value
// itself, unfiltered.
template <typename T>
Image<T> InOrderOfAdditions(const Image<T>& src, const std::vector<float>& t, BorderType border, const T* value) {
  const int r = std::ssize(t) - 1, width = src.width(), channels = src.channels();
  // Tap j belongs to the samples at distance r - j. Sums stay in float, because wider ones would
  // round differently and no longer match bit for bit.
  const auto weigh = [&](auto sample) {
    float sum = t[0] * (sample(-r) + sample(r));
    for (int j = 1; j < r; ++j) sum += t[j] * (sample(j - r) + sample(r - j));
    return sum + t[r] * sample(0);
  };
  // Rows -r .. height + r - 1, filtered along.
  std::vector<float> across(i64{src.height() + 2 * r} * width * channels);
  // Row y is stored at index y + r, so the rows above the image, from -r on, land at index 0 and
  // up.
  const auto at = [&](int x, int y, int c) -> float& { return across[(i64{y + r} * width + x) * channels + c]; };
  for (int y = -r; y < src.height() + r; ++y) {
    const auto row = BorderRow(y, src.height(), border);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Weighing a row of constants could miss the value by a last bit when the rounded taps do
        // not add up to exactly 1, so such a row takes the value directly. A single missing
        // column, by contrast, is weighed like any sample. Only these two cases read value, which
        // may be null for borders that never reach them.
        at(x, y, c) = !row ? static_cast<float>(value[c]) : weigh([&](int d) {
          const auto column = BorderColumn(x + d, width, border);
          return static_cast<float>(column ? src(*column, *row, c) : value[c]);
        });
      }
    }
  }
  return MakeImage<T>(src.size(), channels, [&](int x, int y, int c) {
    const float sum = weigh([&](int d) { return at(x, y + d, c); });
    // Floats are returned unrounded. Integers are rounded half to even, then clamped, so that the
    // conversion to T stays within its range.
    if constexpr (kIs<T, float>) return sum;
    return std::clamp<float>(std::nearbyint(sum), kLowest<T>, kHighest<T>);
  });
}

// Takes a prepared spec instead of making one, so that the filter and the model share the same
// taps, including taps that a test has overwritten.
template <typename M, typename T>
testing::AssertionResult FollowsTheOrderOfAdditions(Form form, const Image<T>& src, int k, BorderType border,
                                                    const T* value, const Prepared& prepared) {
  const Image<T> dst(src.size(), M::kChannels);
  EXPECT_EQ(M::Filter(form, src.rows(), dst.rows(), src.size(), border, value, prepared.spec.as<FilterGaussianSpec>(),
                      prepared.buffer.data()),
            StatusOk);
  return Identical(dst, InOrderOfAdditions(src, HalfKernel(form, prepared.spec, k, kDataType<T>), border, value));
}

template <typename M>
class Gaussian : public testing::Test {};
TYPED_TEST_SUITE(Gaussian, Members, );

TYPED_TEST(Gaussian, MatchesDirectConvolution) {
  using T = typename TypeParam::Element;
  // Allowed error before rounding: larger for 16-bit pixels, whose values and fixed-point errors
  // are larger than those of bytes.
  const double floatError = kIs<T, u16, i16> ? 0.03 : 0.001;
  for (const auto& [size, k, border] : Combine(kAwkwardSizes, List(3, 5, 7, 11), kBordersAndInMemorySides)) {
    // One form drawn at random per case keeps the run short; the failure message names it.
    const auto form = static_cast<Form>(RandomBetween(0, 2));
    const auto src = RandomImage<T>(size, TypeParam::kChannels, {MarginFor(border, k / 2)});
    const Array value(RandomValues<T>(TypeParam::kChannels));
    const float sigma = RandomBetween(0.5f, 3.0f);

    // Five-tap results for i16 are cut off towards zero instead of rounded. Either side of a whole
    // number is accepted when the error could cross it: an exact 10.98 may give 10 or 11, while
    // 10.5 must give 10.
    const bool truncates = kIs<T, i16> && k == 5;
    const auto agree = [&](double actual, double exact) {
      if (truncates) return actual >= std::trunc(exact - floatError) && actual <= std::trunc(exact + floatError);
      return std::abs(actual - exact) <= floatError + (kIs<T, float> ? 0 : 0.5);
    };
    ASSERT_TRUE(AllElements(Blur<TypeParam>(form, src, k, sigma, border, value.data()),
                            Convolve(src, k, sigma, border, value.data()), agree))
        << size << ", kernel " << k << ", border " << border << ", form " << static_cast<int>(form);
  }
}

// Another order of the additions changes the last bit of a float, and now and then the integer that it rounds to.
TYPED_TEST(Gaussian, GeneralKernelsAreExactInTheirOrderOfAdditions) {
  using T = typename TypeParam::Element;
  constexpr int kChannels = TypeParam::kChannels;
  auto cases = Combine(kAwkwardSizes, List(9, 13, 23), kBordersAndInMemorySides);
  // Bytes show another order in about one pixel of 40000.
  if constexpr (kIs<T, u8>) cases.emplace_back(ImageSize{640, 480}, 11, BorderMirror);
  for (const auto& [size, k, border] : cases) {
    const auto form = static_cast<Form>(RandomBetween(0, 2));
    const auto src = RandomImage<T>(size, kChannels, {MarginFor(border, k / 2)});
    const Array value(RandomValues<T>(kChannels));
    const Prepared prepared = Prepare(form, size, k, RandomBetween(1.0f, 6.0f), border, kDataType<T>, kChannels);
    ASSERT_TRUE(FollowsTheOrderOfAdditions<TypeParam>(form, src, k, border, value.data(), prepared))
        << size << ", kernel " << k << ", border " << border << ", form " << static_cast<int>(form);
  }

  // Outer taps of one half and zeros elsewhere put a quarter of the integer results on a tie, which goes to even.
  const auto src = RandomImage<T>({40, 30}, kChannels);
  // The wide spec keeps its half kernel at byte 20, aligned up, where the taps are replaced below;
  // nine taps make five entries. Each output becomes a quarter of the sum of four samples, four
  // columns and four rows away: a sum of 10 gives 2.5 and rounds to 2, a sum of 14 gives 3.5 and
  // rounds to 4.
  const Prepared halves = Prepare(Form::kWide, src.size(), 9, 1, BorderReplicate, kDataType<T>, kChannels);
  const float taps[] = {0.5f, 0, 0, 0, 0};
  std::memcpy(AlignUp(halves.spec.data() + 20, 64), taps, sizeof taps);
  EXPECT_TRUE(FollowsTheOrderOfAdditions<TypeParam>(Form::kWide, src, 9, BorderReplicate,
                                                    static_cast<const T*>(nullptr), halves));
}

// With 16-bit pixels, a sum that differs in its last bit rounds to another integer about once in 300.
TEST(Gaussian, FiveTapEdgeColumnsKeepTheirOrderOfAddition) {
  // At width 4 a five-tap kernel reaches past an edge in every column. The 16000 pixels would show
  // some 50 differences if the order changed.
  const auto src = RandomImage<u16>({4, 4000});
  const Buffer spec = Prepare(Form::kWide, src.size(), 5, 1.1f, BorderMirror, DataType16u, 1).spec;
  const float* t = reinterpret_cast<const float*>(AlignUp(spec.data() + 20, 64));

  const auto rowSum = [&](int x, int y) {
    const auto e = [&](int d) -> float { return Extended<u16>(src, x + d, y, 0, BorderMirror, nullptr); };
    const float outer = t[0] * (e(-2) + e(2)), inner = t[1] * (e(-1) + e(1)), centre = t[2] * e(0);
    // Column 1 adds the centre to the outer pair first; the other columns add the two pairs first.
    return x == 1 ? inner + (outer + centre) : (inner + outer) + centre;
  };
  const auto expected = MakeImage<u16>(src.size(), 1, [&](int x, int y, int) {
    return std::nearbyint(t[0] * (rowSum(x, y - 2) + rowSum(x, y + 2)) + t[1] * (rowSum(x, y - 1) + rowSum(x, y + 1)) +
                          t[2] * rowSum(x, y));
  });
  EXPECT_TRUE(Identical(Blur<Gray16u, u16>(Form::kWide, src, 5, 1.1f, BorderMirror, nullptr), expected));
}

TEST(Gaussian, WideImagesShowNoSeamsAndWorkInPlace) {
  const auto image = RandomImage<u8>({2500, 8});
  const u8 value = 77;
  for (const BorderType border : {BorderConstant, BorderMirror, BorderReplicate})
    EXPECT_TRUE(
        Near(Blur<Gray8u>(Form::kWide, image, 9, 2, border, &value), Convolve(image, 9, 2, border, &value), 0.501));

  // Must be computed before the in-place call, which overwrites image through rows() although it
  // is declared const.
  const auto expected = Blur<Gray8u>(Form::kWide, image, 9, 2, BorderReplicate, &value);
  const auto [spec, buffer] = Prepare(Form::kWide, image.size(), 9, 2, BorderReplicate, DataType8u, 1);
  EXPECT_EQ(Gray8u::Filter(Form::kWide, image.rows(), image.rows(), image.size(), BorderReplicate, nullptr,
                           spec.as<FilterGaussianSpec>(), buffer.data()),
            StatusOk);
  EXPECT_TRUE(Identical(image, expected));
}

TEST(Gaussian, AllSidesInMemoryNeedNeitherKindNorValue) {
  const auto src = RandomImage<u8>({9, 4}, 1, {MarginFor(BorderInMemory, 1)});
  const auto expected = Blur<Gray8u, u8>(Form::kPlain, src, 3, 1, BorderInMemory, nullptr);
  // Both codes must match BorderInMemory, and the null value must go unread, since all samples
  // come from the margin.
  for (const BorderType border : {0xF4, 0xF6})
    EXPECT_TRUE(Identical(Blur<Gray8u, u8>(Form::kPlain, src, 3, 1, border, nullptr), expected));
}

// A filter call whose fields a fault can change one at a time. Its constant is always null, so
// choosing BorderConstant is itself an error.
struct FilterCall {
  Form form;
  Rows<const u16> src;
  Rows<u16> dst;
  const FilterGaussianSpec* spec;
  u8* buffer;
  ImageSize roi = {5, 3};
  BorderType border = BorderReplicate;

  Status operator()() const { return Gray16u::Filter(form, src, dst, roi, border, nullptr, spec, buffer); }
};

TEST(Gaussian, Statuses) {
  // Stands in for a spec whose first word, the kernel size, is even. Being static, it can be used
  // in the lambda below without a capture.
  static constexpr u32 kEvenKernel[32] = {4};
  // Five u16 pixels take 10 bytes, so a step of 8 is too short, while 11 is long enough but not a
  // whole number of pixels.
  const Fault<FilterCall> nullSource = {"null source", [](auto&c) { c.src.first = nullptr; }, StatusNullPointer},
                          nullSpec = {"null spec", [](auto&c) { c.spec = nullptr; }, StatusNullPointer},
                          nullBuffer = {"null buffer", [](auto&c) { c.buffer = nullptr; }, StatusNullPointer},
                          zeroStep = {"zero step", [](auto&c) { c.dst.step = 0; }, StatusBadStep},
                          shortStep = {"short step", [](auto&c) { c.src.step = 8; }, StatusBadStep},
                          oddStep = {"odd step", [](auto&c) { c.dst.step = 11; }, StatusMisalignedStep},
                          noRows = {"no rows", [](auto&c) { c.roi.height = 0; }, StatusBadSize},
                          badSpec = {"even kernel",
                                     [](auto&c) { c.spec = reinterpret_cast<const FilterGaussianSpec*>(kEvenKernel); },
                                     StatusBadArgument},
                          badBorder = {"stage flag", [](auto&c) { c.border = 0x106; }, StatusBadBorder},
                          noValue = {"constant without a value", [](auto&c) { c.border = BorderConstant; },
                                     StatusNullPointer};

  for (const Form form : {Form::kPlain, Form::kWide}) {
    const Image<u16> src({5, 3}), dst({5, 3});
    const Prepared prepared = Prepare(form, src.size(), 3, 1, BorderReplicate, DataType16u, 1);
    const FilterCall call = {form, src.rows(), dst.rows(), prepared.spec.as<FilterGaussianSpec>(),
                             prepared.buffer.data()};
    // The lists follow the order of the checks, which differs between the forms: the plain one
    // looks into the spec before it compares steps with the width, the wide one after everything
    // else.
    if (form == Form::kPlain) {
      ExpectStatusesInOrder(
          call, {nullSource, nullSpec, nullBuffer, zeroStep, noRows, badSpec, shortStep, oddStep, badBorder, noValue});
    } else {
      ExpectStatusesInOrder(
          call, {nullSource, nullSpec, nullBuffer, shortStep, noRows, oddStep, badBorder, noValue, badSpec});
    }
    EXPECT_TRUE(dst.IsUntouched());
  }
  EXPECT_EQ(vyxiFilterGaussianBorder_8u_C1R(nullptr, 1, nullptr, 1, {1, 1}, 0, nullptr, nullptr), StatusNullPointer);
}

}  // namespace
}  // namespace vyx::test
