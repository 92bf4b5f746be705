// The stage that folds taps along a row or across rows, reached directly: the kernels call it with no taps only where
// an element has an empty row or column.
#include "morphology/kernels/fold.h"

#include "support/support.h"

namespace vyx::test {
namespace {

// With no taps the stage writes its start value and reads nothing: here what lies before the first tap, a step of the
// stride back, would win.
template <typename T>
void ExpectStagesWithoutTaps() {
  using E = Element<T>;
  const auto expect = [&]<MorphOp Op>() {
    for (const i64 length : {1, 7, 37, 100}) {
      for (const i64 stride : {1, 3, 4, 48}) {
        for (const i64 taps : {0, -2}) {
          const i64 before = (1 - taps) * stride;
          const Array<E> src(std::vector<E>(before + length, kNeutral<Dual(Op), T>)), dst(length);
          FoldStrided<Op, T>(src.data() + before, stride, (taps - 1) * stride, dst.data(), length, RowEnds::kExact);
          EXPECT_EQ(dst.values(), std::vector<E>(length, kNeutral<Op, T>))
              << (Op == kDilate ? "dilation" : "erosion") << ", length " << length << ", stride " << stride << ", taps "
              << taps;
        }
      }
    }
  };
  expect.template operator()<kDilate>();
  expect.template operator()<kErode>();
}

TEST(MinMaxStage, WithoutTapsWritesTheStartAndReadsNothing) {
  ExpectStagesWithoutTaps<u8>();
  ExpectStagesWithoutTaps<u16>();
  ExpectStagesWithoutTaps<i16>();
  ExpectStagesWithoutTaps<float>();
  ExpectStagesWithoutTaps<Bit>();  // bit-packed rows, a byte at a time
}

}  // namespace
}  // namespace vyx::test
