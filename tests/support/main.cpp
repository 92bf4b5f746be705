#include <gtest/gtest.h>
#include <immintrin.h>

#ifdef VYXKQ_TEST_STACK_BYTES
#include <sys/resource.h>
#endif

#include "core/float_state.h"
#include "support/cache_size.h"
#include "support/random.h"

namespace vyx::test {
namespace {

// Starts every test from the same state, so that it behaves alike alone and in company, and fails one that leaves the
// floating-point controls changed.
class CleanSlate : public testing::EmptyTestEventListener {
  static u32 Controls() { return _mm_getcsr() & ~mxcsr::kFlags; }

  void OnTestStart(const testing::TestInfo&) override {
    randomState = 0;
    vyxStandInSetCacheSize(kDefaultCacheSize);
    controls_ = Controls();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    EXPECT_EQ(Controls(), controls_) << "the floating-point controls were not restored";
    _mm_setcsr(controls_);
  }

  u32 controls_ = 0;
};

}  // namespace
}  // namespace vyx::test

int main(int argc, char** argv) {
#ifdef VYXKQ_TEST_STACK_BYTES
  const rlimit stack = {VYXKQ_TEST_STACK_BYTES, VYXKQ_TEST_STACK_BYTES};
  if (setrlimit(RLIMIT_STACK, &stack) != 0) return EXIT_FAILURE;
#endif
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new vyx::test::CleanSlate);
  return RUN_ALL_TESTS();
}
