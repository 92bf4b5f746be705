/*
 * Checks that a scoped guard undoes its control changes, and that a scoped cache size decides what
 * MaxCacheBytes returns.
 */
#include "core/float_state.h"
#include "core/machine.h"
#include "support/support.h"

namespace vyx::test {
namespace {

TEST(FloatStateGuard, RestoresTheControlsAndKeepsTheNamedFlags) {
  constexpr u32 kInvalid = 0x01, kInexact = 0x20;
  const u32 before = _mm_getcsr() & ~mxcsr::kFlags;
  _mm_setcsr(before);
  {
    const FloatStateGuard guard(mxcsr::kRounding, mxcsr::kRoundTowardZero, kInexact);
    EXPECT_EQ(_mm_getcsr(), before | mxcsr::kRoundTowardZero);
    _mm_setcsr(_mm_getcsr() | kInvalid | kInexact);
  }
  // The rounding mode and the invalid flag are gone; inexact survives because the guard was told
  // to keep it.
  EXPECT_EQ(_mm_getcsr(), before | kInexact);
}

TEST(Machine, CacheSizeIsTheCoreLibrarysAnswer) {
  const ScopedCacheSize small(4096);
  EXPECT_EQ(MaxCacheBytes(), 4096);
  const ScopedCacheSize unknown(kCacheQueryFails);
  EXPECT_EQ(MaxCacheBytes(), std::nullopt);
}

}  // namespace
}  // namespace vyx::test
