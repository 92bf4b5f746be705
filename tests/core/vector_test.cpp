/*
 * Runs the vector helpers block by block and compares the outcome with scalar results. The typed
 * tests cover loading, storing and comparing for integer and float elements. The last test covers
 * conversion from float, where clamping, rounding and NaN decide the result.
 */
#include "core/float_block.h"
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename T>
class Vectors : public testing::Test {};
using ElementTypes = testing::Types<u8, u16, i16, float>;
TYPED_TEST_SUITE(Vectors, ElementTypes, );

TYPED_TEST(Vectors, BlocksStopAtTheLastElement) {
  using T = TypeParam;
  for (int length = 0; length <= 70; ++length) {
    const Array src(RandomValues<T>(length));
    const Array<T> copied(length), throughFloat(length);
    ForEachBlock<kLanes<T>>(length, [&](i64 x, auto lanes) { Store(&copied[x], Load(&src[x], lanes), lanes); });
    ForEachOverlappingBlock<32>(
        length, [&](i64 x, auto lanes) { StoreFromFloat(&throughFloat[x], LoadAsFloat(&src[x], lanes), lanes); });
    EXPECT_EQ(copied.values(), src.values());
    // The integer types have at most 16 bits, so a float holds each value exactly and the round
    // trip loses nothing.
    EXPECT_EQ(throughFloat.values(), src.values());
  }
}

TYPED_TEST(Vectors, ComparisonsFollowTheElementType) {
  using T = TypeParam;
  const Array a(RandomValues<T>(64)), b(RandomValues<T>(64));
  const Array<T> larger(64), smaller(64);
  for (int x = 0; x < 64; x += kLanes<T>) {
    const Vector<T> first = Load(&a[x]), second = Load(&b[x]);
    // Signedness matters here: read as signed bytes, 200 would compare below 100.
    Store(&larger[x], Select(Greater(first, second), first, second));
    Store(&smaller[x], Min(first, second));
  }
  for (int x = 0; x < 64; ++x) {
    EXPECT_EQ(larger[x], std::max(a[x], b[x]));
    EXPECT_EQ(smaller[x], std::min(a[x], b[x]));
  }
}

TEST(FloatBlock, StoresRoundAndSaturate) {
  const F32x8 values = {-0.3f, 253.5f, 254.5f, 255.6f, -2.7f, 7e4f, 1e20f, NAN};
  const Array<u8> bytes(8);
  const Array<i16> words(8);
  StoreFromFloat(bytes.data(), ClampTo<u8>(values));
  StoreFromFloat<Rounding::kTowardZero>(words.data(), ClampTo<i16>(values));
  // Ties go to even, so 253.5 and 254.5 both give 254. NaN becomes 0 as a byte but -32768 as a
  // word.
  EXPECT_EQ(bytes.values(), (std::vector<u8>{0, 254, 254, 255, 0, 255, 255, 0}));
  EXPECT_EQ(words.values(), (std::vector<i16>{0, 253, 254, 255, -2, 32767, 32767, -32768}));
}

}  // namespace
}  // namespace vyx::test
