/*
 * Compares what the library reports about the processor, its time stamps, caches and
 * floating-point controls with known answers. The first test needs hardware that has each listed
 * feature, AVX included. The two tests of the control registers change the state of the running
 * thread, so they save it first and restore it last.
 */
#include "core/processor.h"

#include "core/cache_probe.h"
#include "core/float_control.h"
#include "support/support.h"

namespace vyx::test {
namespace {

TEST(Processor, ReportsWhatTheLibraryRunsOn) {
  for (const auto has : {HasTsc, HasMmx, HasSse, HasSse2, HasSse3, HasSsse3, HasSse41, HasSse42, HasLongMode,
                         HasAvxEnabled, HasDenormalsAreZero})
    EXPECT_TRUE(has());
  EXPECT_EQ(HasAvx512StateEnabled(), __builtin_cpu_supports("avx512f") != 0);
  FillVolatileVectorRegisters();  // picks instructions that this processor has

  std::array<u32, 23> fields;
  fields.fill(0xDEADBEEF);
  auto info = std::bit_cast<ProcessorInfo>(fields);
  GetProcessorInfo(&info);
  fields = std::bit_cast<decltype(fields)>(info);
  // Every field but the one at index 8 has to be overwritten; the marker filled in above shows
  // which were not.
  for (int i = 0; i < 23; ++i) EXPECT_EQ(fields[i] == 0xDEADBEEF, i == 8) << i;
  EXPECT_EQ(info.hasAvx + info.hasOsxsave + info.hasSse42, 3u);
  EXPECT_EQ(info.hasMovbe, HasMovbe());
}

TEST(Processor, TimeStampsAdvance) {
  u64 last = ReadTsc();
  for (const auto read : {ReadTscAfterSerialise, ReadTscThenSerialise, ReadTscpAfterSerialise, ReadTscpThenSerialise}) {
    const u64 now = read();
    EXPECT_GT(now, last);
    last = now;
  }
}

TEST(CacheProbe, FindsTheLargestValidDescriptor) {
  EXPECT_EQ(DescribedCacheBytes({0x4301, 0, 0, 0}), kSmallestProbedCache);
  EXPECT_EQ(DescribedCacheBytes({0x4301, 0, 0, 0x00EC0000}), 24 << 20);
  EXPECT_EQ(DescribedCacheBytes({0x4301, 0x800000EC, 0x48, 0}), 3 << 20);  // the top bit voids a register
  EXPECT_EQ(DescribedCacheBytes({0x4302, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(DescribedCacheBytes({0xFF01, 0, 0, 0}), std::nullopt);

  const CacheDescriptor table[] = {{0x01, 5}, {0x177, 6}, {0x66, 7}, {0, 0}};
  // The result 6 comes from the 0x177 entry, which therefore answers for byte 0x77. Looking up the
  // low byte 0x01 would have given 5.
  EXPECT_EQ(LookupCacheDescriptor(table, {0x776601, 0, 0, 0}), 6);  // the count is no descriptor
}

TEST(FloatControl, VectorUnit) {
  const u32 saved = ResetMxcsr();
  // The setters return the previous value. The register goes from 0x1F80 to 0x9F80, then to
  // 0xFF80, and back to 0x9F80, since SetRoundMode takes only the rounding bits of kept.
  EXPECT_EQ(SetMxcsrMasked(0xFFFF, mxcsr::kFlushToZero), 0x1F80u);
  const u32 kept = SetRoundMode(mxcsr::kRoundTowardZero);
  EXPECT_EQ(kept, 0x9F80u);
  EXPECT_EQ(SetRoundMode(kept), 0xFF80u);
  EXPECT_EQ(ResetMxcsr(), kept);
  SetMxcsr(saved);
}

TEST(FloatControl, X87Unit) {
  using namespace float_control;
  const u16 saved = SetX87ControlMasked(0x033F, 0xFFFF);
  EXPECT_EQ(SetX87ControlCommon(0, 0), 0x8001Fu);
  // The Common form returns the new settings in a layout of its own, whereas the Masked form
  // returns the previous control word. So 0x063D still shows the precision bits that its own call
  // clears.
  EXPECT_EQ(SetX87ControlCommon(0x100 | kPrecision53, kRounding | kPrecision53 | kDenormal), 0x1011Fu);
  EXPECT_EQ(SetX87ControlMasked(0, 0x0300) & 0x1F3F, 0x063D);
  EXPECT_EQ(SetX87ControlCommon(0, 0), 0x2011Fu);

  GetClearX87StatusWord();
  // The volatile operand keeps the division from being folded at compile time, so it really raises
  // the flag.
  volatile long double quotient = 0;
  quotient = 1 / quotient;
  EXPECT_EQ(GetX87StatusCommon(), kZeroDivide);
  EXPECT_EQ(ClearX87StatusCommon(), kZeroDivide);
  EXPECT_EQ(GetX87StatusCommon(), 0u);
  SetX87Control(saved);
}

TEST(FloatControl, Classification) {
  for (const double value : List<double>(0, -5e-324, kHighest<double>, INFINITY, -INFINITY, NAN, -NAN)) {
    EXPECT_EQ(IsNan_64f(value), std::isnan(value));
    EXPECT_EQ(IsFinite_64f(value), std::isfinite(value));
  }
}

}  // namespace
}  // namespace vyx::test
