/*
 * Pins down the Gaussian spec's memory layout, the sizes reported for it, and the statuses of the
 * queries and of initialisation. MakeSpec builds a spec that two tests then read byte by byte, so
 * a change of layout shows up here and must be matched wherever tests compute offsets into a spec.
 * The size queries and InitCall cover both the int and the 64-bit entry points.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

// A two-block spec, initialised with no more memory than the spec query reports.
Buffer MakeSpec(int kernelSize, float sigma, DataType type) {
  int specSize = 0, bufferSize = 0;
  EXPECT_EQ(vyxiFilterGaussianGetSpecSize(kernelSize, type, 1, &specSize, &bufferSize), StatusOk);
  Buffer spec(specSize, 4);
  EXPECT_EQ(vyxiFilterGaussianInit({1, 1}, kernelSize, sigma, 0x16, type, 1, spec.as<FilterGaussianSpec>(),
                                   Buffer(bufferSize).data()),
            StatusOk);
  return spec;
}

// Each tap is its normalised weight times 2^fractionBits, rounded by itself, so the sum may be off
// by one: 0.27407 * 4096 = 1122.6 gives 1123, and 1123 + 1851 + 1123 = 4097. For i16 a full centre
// tap of 32768 would not fit and becomes 32767. A sigma of 1e-20 puts the exponent near -5e39,
// beyond float range, yet the outer taps must come out as 0.
TEST(GaussianSpec, FullBlockHoldsTheQuantisedKernel) {
  const struct {
    DataType type;
    float sigma;
    u32 fractionBits;
    std::vector<u16> taps;
  } kCases[] = {
      {DataType8u, 1, 12, {1123, 1851, 1123}},   {DataType8u, 1, 12, {223, 1000, 1649, 1000, 223}},
      {DataType16u, 1, 15, {8981, 14807, 8981}}, {DataType16u, 0.01f, 15, {0, 32768, 0}},
      {DataType16s, 0.01f, 15, {0, 32767, 0}},   {DataType8u, 1e-20f, 12, {0, 4096, 0}},
  };
  for (const auto& [type, sigma, fractionBits, taps] : kCases) {
    const int k = static_cast<int>(taps.size());
    const Buffer spec = MakeSpec(k, sigma, type);
    // The header is five 32-bit words, the fourth being the border given to MakeSpec. The taps
    // follow at the next 16-byte boundary.
    EXPECT_EQ(Read<u32>(spec.data(), 5), List<u32>(k, 20, type, 0x16, fractionBits));
    EXPECT_EQ(Read<u16>(AlignUp(spec.data() + 20, 16), k), taps);
  }
}

TEST(GaussianSpec, FloatSpecHoldsBothKernels) {
  const Buffer spec = MakeSpec(5, 1, DataType32f);
  // The full kernel holds every tap eight times in a row, 160 bytes for five taps; with the
  // 20-byte header and up to 12 bytes of padding that makes 192.
  constexpr int kHalfBlock = 32 * 5 + 32;
  const auto full = Read<float>(AlignUp(spec.data() + 20, 16), 40);
  const auto half = Read<float>(AlignUp(spec.data() + kHalfBlock + 20, 64), 3);
  const float kTaps[] = {0.054489f, 0.244201f, 0.402620f, 0.244201f, 0.054489f};
  for (int i = 0; i < 40; ++i) EXPECT_NEAR(full[i], kTaps[i / 8], 1e-6);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(half[i], kTaps[i], 1e-6);
  EXPECT_EQ(Read<u32>(spec.data() + kHalfBlock, 3), List<u32>(5, 64, DataType32f));
  // The second header leaves unwritten the word where the first block keeps its border.
  EXPECT_TRUE(spec.IsUntouched(kHalfBlock + 12, kHalfBlock + 16));
}

TEST(GaussianSpec, ReportedSizes) {
  const struct {
    DataType type;
    int channels, spec, buffer;
  } kCases[] = {
      {DataType16s, 1, 256, 5384},  {DataType8u, 1, 256, 5356},   {DataType8u, 3, 256, 13700},
      {DataType16s, 3, 256, 13552}, {DataType16u, 1, 256, 5208},  {DataType16u, 3, 256, 12952},
      {DataType32f, 1, 332, 7760},  {DataType32f, 3, 332, 21200},
  };
  int spec = 0, buffer = 0;
  for (const auto& c : kCases) {
    // Spec sizes ignore the channels: for five taps they are 116 + 140 = 256 bytes, or 192 + 140 =
    // 332 with a float block in front.
    ASSERT_EQ(vyxiFilterGaussianGetBufferSize({100, 50}, 5, c.type, c.channels, &spec, &buffer), StatusOk);
    EXPECT_EQ(List(spec, buffer), List(c.spec, c.buffer)) << "type " << c.type << ", channels " << c.channels;
  }
  ASSERT_EQ(vyxiFilterGaussianGetSpecSize(3, DataType8u, 1, &spec, &buffer), StatusOk);
  EXPECT_EQ(List(spec, buffer), List(220, 64));
  // 400 is the first block's 16 * 13 + 36 = 244 plus the 156 bytes that the wide query reports
  // below.
  ASSERT_EQ(vyxiFilterGaussianGetSpecSize(13, DataType8u, 1, &spec, &buffer), StatusOk);
  EXPECT_EQ(List(spec, buffer), List(400, 67));

  i64 specL = 0, initL = 0, bufferL = 0;
  ASSERT_EQ(vyxiFilterGaussianGetSpecSize_L(13, DataType8u, 1, &specL, &initL), StatusOk);
  ASSERT_EQ(vyxiFilterGaussianGetBufferSize_L({100, 50}, 5, DataType16s, 0xF4, 1, &bufferL), StatusOk);
  EXPECT_EQ(List(specL, initL, bufferL), List<i64>(156, 64, 2812));
}

// Calls with several faults at once show which check comes first: the null pointer before the
// empty roi, and that before the even kernel.
TEST(GaussianSpec, QueriesRefuseWithoutWriting) {
  const Array<int> out(2);
  const Array<i64> outL(2);
  EXPECT_EQ(vyxiFilterGaussianGetBufferSize({0, 1}, 4, 0, 2, nullptr, &out[1]), StatusNullPointer);
  EXPECT_EQ(vyxiFilterGaussianGetBufferSize({0, 1}, 4, 0, 2, &out[0], &out[1]), StatusBadSize);
  EXPECT_EQ(vyxiFilterGaussianGetBufferSize({1 << 28, 1}, 3, DataType8u, 1, &out[0], &out[1]), StatusSizeOverflow);
  // The largest int is odd, so it passes as a kernel size and fails only when the spec size is
  // computed.
  EXPECT_EQ(vyxiFilterGaussianGetSpecSize(kHighest<int>, DataType8u, 1, &out[0], &out[1]), StatusSizeOverflow);
  EXPECT_EQ(vyxiFilterGaussianGetSpecSize_L(-3, 0, 2, &outL[0], &outL[1]), StatusBadArgument);
  EXPECT_EQ(vyxiFilterGaussianGetBufferSize_L({1, 1}, 3, DataType8u, 2, 1, &outL[0]), StatusBadBorder);
  EXPECT_EQ(vyxiFilterGaussianGetBufferSize_L({i64{1} << 62, 1}, 3, DataType8u, 1, 1, &outL[0]), StatusSizeOverflow);
  EXPECT_TRUE(out.IsUntouched() && outL.IsUntouched());
}

// The defaults make a valid call, so each fault below is the only thing wrong with it.
struct InitCall {
  bool wide;
  FilterGaussianSpec* spec;
  u8* buffer;
  ImageSize roi = {4, 4};
  int kernelSize = 3;
  float sigma = 1;
  BorderType border = BorderMirror;
  DataType type = DataType8u;
  int channels = 1;

  Status operator()() const {
    return wide ? vyxiFilterGaussianInit_L(Widen(roi), kernelSize, sigma, border, type, channels, spec, buffer)
                : vyxiFilterGaussianInit(roi, kernelSize, sigma, border, type, channels, spec, buffer);
  }
};

TEST(GaussianSpec, InitStatuses) {
  for (const bool wide : {false, true}) {
    // Exactly the sizes reported for three taps of bytes.
    const Buffer spec(220), buffer(64);
    InitCall call = {wide, spec.as<FilterGaussianSpec>(), buffer.data()};
    // NaN compares false with everything, so a check written as sigma <= 0 would let it through.
    ExpectStatusesInOrder(call, {
                                    {"null spec", [](auto& c) { c.spec = nullptr; }, StatusNullPointer},
                                    {"null buffer", [](auto& c) { c.buffer = nullptr; }, StatusNullPointer},
                                    {"no rows", [](auto& c) { c.roi.height = 0; }, StatusBadSize},
                                    {"even kernel", [](auto& c) { c.kernelSize = 4; }, StatusBadArgument},
                                    {"kernel of 1", [](auto& c) { c.kernelSize = 1; }, StatusBadArgument},
                                    {"32s", [](auto& c) { c.type = DataType32s; }, StatusBadDataType},
                                    {"four channels", [](auto& c) { c.channels = 4; }, StatusNumChannels},
                                    {"zero sigma", [](auto& c) { c.sigma = 0; }, StatusBadArgument},
                                    {"NaN sigma", [](auto& c) { c.sigma = NAN; }, StatusBadArgument},
                                    {"neutral border", [](auto& c) { c.border = BorderNeutral; }, StatusBadBorder},
                                    {"stage flag", [](auto& c) { c.border = 0x1F1; }, StatusBadBorder},
                                });
    EXPECT_TRUE(spec.IsUntouched() && buffer.IsUntouched());
    // Only the wide initialisation accepts this border. This comes after the check for untouched
    // memory because success writes the spec.
    call.border = 0xF4;
    EXPECT_EQ(call(), wide ? StatusOk : StatusBadBorder);
  }
}

}  // namespace
}  // namespace vyx::test
