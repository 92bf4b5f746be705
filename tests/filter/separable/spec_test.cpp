/*
 * Pins the size queries, the refusals and the memory layout of the separable filter's spec. The
 * refusal tests pass several bad arguments at once, so the status shows which check comes first,
 * and then prove that the output was not touched. The calls run while each table is being built,
 * and the loop after it only compares.
 */
#include <array>

#include "support/support.h"

namespace vyx::test {
namespace {

TEST(SeparableSizes, FollowTheirFormulas) {
  int size = 0;
  i64 sizeL = 0;
  // Both spec sizes fit 127 bytes plus the taps: 8 taps of 2 bytes make 143, and 8 of 4 bytes make
  // 159. The _L query still writes an int here, while the _L buffer query writes an i64.
  EXPECT_EQ(vyxiFilterSeparableGetSpecSize({3, 5}, DataType16s, 4, &size), StatusOk);
  EXPECT_EQ(size, 143);
  EXPECT_EQ(vyxiFilterSeparableGetSpecSize_L({3, 5}, DataType32f, 1, &size), StatusOk);
  EXPECT_EQ(size, 159);
  EXPECT_EQ(vyxiFilterSeparableGetBufferSize({100, 50}, {3, 5}, DataType8u, DataType16s, 1, &size), StatusOk);
  EXPECT_EQ(size, 2872);
  EXPECT_EQ(vyxiFilterSeparableGetBufferSize_L({640, 480}, {5, 5}, DataType32f, DataType32f, 4, &sizeL), StatusOk);
  EXPECT_EQ(sizeL, 53160);
  EXPECT_EQ(vyxiFilterSeparableGetBufferSize_L({i64{1} << 40, 1}, {1, 1}, DataType8u, DataType16s, 1, &sizeL),
            StatusOk);
  // Four bytes for each of 2^40 pixels plus 272, a result that is right only if no step is done in
  // 32 bits.
  EXPECT_EQ(sizeL, (i64{4} << 40) + 272);
}

TEST(SeparableSizes, AreRefusedInOrderWithNothingWritten) {
  const Array<int> size(1);
  const Array<i64> sizeL(1);
  const ImageSize k = {3, 3}, none = {0, 3};
  // The two families differ in order: the plain queries report a null pointer before a bad size,
  // the _L queries a bad size first. After those come the data type and then the channel count. In
  // the last row, 2^62 pixels at four bytes each pass even the range of i64.
  const std::pair<Status, Status> cases[] = {
      {vyxiFilterSeparableGetSpecSize(none, 0, 2, nullptr), StatusNullPointer},
      {vyxiFilterSeparableGetSpecSize_L(none, 0, 2, nullptr), StatusBadSize},
      {vyxiFilterSeparableGetSpecSize_L(k, 0, 2, nullptr), StatusNullPointer},
      {vyxiFilterSeparableGetSpecSize(k, DataType8u, 2, size.data()), StatusBadDataType},
      {vyxiFilterSeparableGetSpecSize(k, DataType16s, 2, size.data()), StatusNumChannels},
      {vyxiFilterSeparableGetSpecSize_L({kHighest<int>, kHighest<int>}, DataType16s, 1, size.data()),
       StatusSizeOverflow},
      {vyxiFilterSeparableGetBufferSize(none, k, 0, 0, 2, nullptr), StatusNullPointer},
      {vyxiFilterSeparableGetBufferSize(k, none, 0, 0, 2, size.data()), StatusBadSize},
      {vyxiFilterSeparableGetBufferSize_L({9, 0}, k, 0, 0, 2, nullptr), StatusBadSize},
      {vyxiFilterSeparableGetBufferSize_L({9, 9}, k, 0, 0, 2, nullptr), StatusNullPointer},
      {vyxiFilterSeparableGetBufferSize(k, k, DataType32s, DataType16s, 2, size.data()), StatusBadDataType},
      {vyxiFilterSeparableGetBufferSize(k, k, DataType16u, DataType16u, 2, size.data()), StatusBadDataType},
      {vyxiFilterSeparableGetBufferSize(k, k, DataType16u, DataType32f, 2, size.data()), StatusNumChannels},
      {vyxiFilterSeparableGetBufferSize({1 << 28, 1}, k, DataType8u, DataType16s, 1, size.data()), StatusSizeOverflow},
      {vyxiFilterSeparableGetBufferSize_L({i64{1} << 62, 1}, k, DataType8u, DataType16s, 1, sizeL.data()),
       StatusSizeOverflow},
  };
  // The loop variable is a reference into the table, so the pointer difference is the index of the
  // case, counted from 0.
  for (const auto& row : cases) EXPECT_EQ(row.first, row.second) << "case " << &row - cases;
  EXPECT_TRUE(size.IsUntouched() && sizeL.IsUntouched());
}

TEST(SeparableInit, IsRefusedInOrderWithNothingWritten) {
  // Enough for either kind of 1 by 1 spec: 127 + 2 * 4 = 135 with float taps, 131 with 16s.
  const Buffer bytes(135);
  auto* spec = bytes.as<FilterSeparableSpec>();
  const i16 tap = 1;
  const float floatTap = 1;
  // Each row puts right what the row of the status before it reported, so the order is null
  // pointers, size, data type, channels and, for 16s taps, the divisor.
  const std::pair<Status, Status> cases[] = {
      {vyxiFilterSeparableInit_16s(nullptr, &tap, {0, 1}, 0, 0, DataType16u, 2, spec), StatusNullPointer},
      {vyxiFilterSeparableInit_16s(&tap, nullptr, {0, 1}, 0, 0, DataType16u, 2, spec), StatusNullPointer},
      {vyxiFilterSeparableInit_16s(&tap, &tap, {0, 1}, 0, 0, DataType16u, 2, nullptr), StatusNullPointer},
      {vyxiFilterSeparableInit_16s(&tap, &tap, {1, 0}, 0, 0, DataType16u, 2, spec), StatusBadSize},
      {vyxiFilterSeparableInit_16s(&tap, &tap, {1, 1}, 0, 0, DataType16u, 2, spec), StatusBadDataType},
      {vyxiFilterSeparableInit_16s(&tap, &tap, {1, 1}, 0, 0, DataType16s, 2, spec), StatusNumChannels},
      {vyxiFilterSeparableInit_16s(&tap, &tap, {1, 1}, 0, 0, DataType16s, 4, spec), StatusZeroDivisor},
      {vyxiFilterSeparableInit_32f(&floatTap, &floatTap, {1, 1}, DataType16s, 2, spec), StatusBadDataType},
      {vyxiFilterSeparableInit_32f(&floatTap, &floatTap, {1, 1}, DataType8u, 2, spec), StatusNumChannels},
  };
  for (const auto& row : cases) EXPECT_EQ(row.first, row.second) << "case " << &row - cases;
  EXPECT_TRUE(bytes.IsUntouched());
}

TEST(SeparableInit, LaysOutTheRecord) {
  const Buffer bytes(133);
  const i16 row[] = {5, -6}, column[] = {7};
  ASSERT_EQ(vyxiFilterSeparableInit_16s(row, column, {2, 1}, -3, 9, DataType8u, 4, bytes.as<FilterSeparableSpec>()),
            StatusOk);
  const u8* record = bytes.data();
  EXPECT_EQ((ReadUnaligned<std::array<i32, 5>>(record)), (std::array{0, 2, 1, -3, 9}));
  // The taps follow the 64-byte header directly, the column after 2 row taps of 2 bytes, at 68.
  // Since these addresses point into the record itself, a byte copy of it would still refer to the
  // original.
  EXPECT_EQ((ReadUnaligned<std::array<const u8*, 4>>(record + 24)),
            (std::array<const u8*, 4>{record + 64, nullptr, record + 68, nullptr}));
  EXPECT_EQ(ReadUnaligned<i32>(record + 56), 4);
  EXPECT_EQ((ReadUnaligned<std::array<i16, 3>>(record + 64)), (std::array<i16, 3>{5, -6, 7}));
}

}  // namespace
}  // namespace vyx::test
