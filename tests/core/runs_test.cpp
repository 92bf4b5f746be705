/*
 * Checks fills, copies, sorting, maxima and thresholds over runs of elements, mostly against the
 * standard algorithms or a scalar loop. Lengths and offsets vary so that whole blocks and the ends
 * of a run are both exercised. Where NaNs or signed zeros matter, bit patterns are compared,
 * because == cannot tell them apart. ScopedCacheSize sets the cache size on which the choice of
 * streaming stores depends.
 */
#include "core/runs.h"

#include <bit>

#include "core/order.h"
#include "support/support.h"

namespace vyx::test {
namespace {

constexpr Stores kStoreKinds[] = {Stores::kOrdinary, Stores::kStreaming};

template <int... PixelBytes>
void ExpectRowsFilled() {
  const auto check = [](int bytes, auto setRow) {
    const Array pixel(RandomValues<u8>(bytes));
    for (const Stores stores : kStoreKinds) {
      for (int count = 0; count * bytes < 700; ++count) {
        const Array<u8> row(count * bytes);
        setRow(pixel.data(), row.data(), count, stores);
        // Pixels of 3, 6 or 12 bytes do not divide a 32-byte block evenly, so the pattern shifts
        // from one block to the next: with 3 bytes, byte 32 must hold pixel[2].
        for (int x = 0; x < row.size(); ++x) ASSERT_EQ(row[x], pixel[x % bytes]) << count << " pixels of " << bytes;
      }
    }
  };
  (check(PixelBytes, SetRow<PixelBytes>), ...);
}

TEST(Runs, FillsKeepThePixelInPhaseAtAnyAddress) { ExpectRowsFilled<1, 2, 3, 4, 6, 8, 12, 16>(); }

TEST(Runs, CopiesAndClearsExactlyTheRun) {
  for (int length = 1; length < 300; ++length) {
    const Array src(RandomValues<i16>(length));
    const Array<i16> copied(length), streamed(length);
    EXPECT_EQ(Copy(src.data(), copied.data(), length), StatusOk);
    CopyBytes(src.data(), streamed.data(), 2 * length, Stores::kStreaming);
    ASSERT_EQ(copied.values(), src.values());
    ASSERT_EQ(streamed.values(), src.values());
    EXPECT_EQ(SetZero(copied.data(), length), StatusOk);
    ASSERT_EQ(copied.values(), std::vector<i16>(length));
  }
}

// Long runs take a loop of their own, whose ends are written unaligned.
TEST(Runs, LongCopiesAreExactWhereverTheirEndsLie) {
  for (const int length : {2047, 2048, 2049, 2111, 5805, 40001}) {
    const Array src(RandomValues<u8>(length + 64));
    for (const int from : {0, 1, 31, 32}) {
      for (const int to : {0, 1, 2, 31, 33}) {
        // Random contents reveal a stray write outside the copied range. The 64 spare bytes leave
        // room for the largest offset, 33.
        const Array dst(RandomValues<u8>(length + 64));
        std::vector<u8> expected = dst.values();
        std::copy_n(src.values().begin() + from, length, expected.begin() + to);
        CopyUnchecked(src.data() + from, dst.data() + to, length);
        ASSERT_EQ(dst.values(), expected) << length << " bytes from +" << from << " to +" << to;
      }
    }
  }
}

TEST(Runs, FillsLargerThanTheCacheStream) {
  constexpr int kLength = (512 << 10) + 3;
  constexpr u32 kSignallingNan = 0xFF800001;
  const Array<float> run(kLength);
  // Only a cache one byte smaller than the fill brings streaming; an equal size, a size of 0 and a
  // failed query do not.
  for (const int cache : {kCacheQueryFails, 0, 4 * kLength, 4 * kLength - 1}) {
    const ScopedCacheSize size(cache);
    EXPECT_EQ(StoresForLargeFill(run.data(), 4, 4 * kLength), StreamIf(cache == 4 * kLength - 1)) << cache;
    SetZeroUnchecked(run.data(), kLength);
    EXPECT_EQ(Set(std::bit_cast<float>(kSignallingNan), run.data(), kLength), StatusOk);
    // A NaN never equals itself, so the bits are compared. Arithmetic on the value would have set
    // its quiet bit and failed here.
    EXPECT_TRUE(std::all_of(run.begin(), run.end(), [](float v) { return std::bit_cast<u32>(v) == kSignallingNan; }));
  }
}

TEST(Runs, PointersAreTestedBeforeTheLength) {
  const Array<float> run(1);
  float* const none = nullptr;
  // The lengths are invalid in every call of the loop, so a null pointer has to win when both are
  // wrong.
  for (const auto& [pointer, status] : {std::pair{none, StatusNullPointer}, std::pair{run.data(), StatusBadSize}}) {
    EXPECT_EQ(SetZero(pointer, 0), status);
    EXPECT_EQ(Set(1, pointer, -1), status);
    EXPECT_EQ(Copy(pointer, run.data(), 0), status);
    EXPECT_EQ(ThresholdLT_32f(run.data(), pointer, 0, 0), status);
    EXPECT_EQ(MaxIndx_32f(run.data(), 0, pointer, nullptr), status);
  }
  EXPECT_EQ(SortAscend_64f_I(nullptr, 0), StatusNullPointer);
  EXPECT_TRUE(run.IsUntouched());
}

TEST(Sort, OrdersNumbersThenNansByTheirBits) {
  for (const int length : {1, 2, 9, 10, 1000}) {
    std::vector<u64> expected;
    double value = -INFINITY;
    // Each value is 0 or 1 above the last, so the run ascends with duplicates. The max lifts the
    // start from -infinity to -20, as adding to -infinity would change nothing.
    for (int i = 0; i < length; ++i, value = std::max(value, -20.0) + RandomBetween(0, 1))
      expected.push_back(std::bit_cast<u64>(value));
    for (const u64 nan : {0x7FF0000000000001u, 0x7FF0000000000007u, 0x7FF8000000000000u}) expected.push_back(nan);
    // Read as unsigned bits the negative NaN is the largest, so it comes after the positive ones.
    expected.push_back(0xFFF8000000000000u);

    const Array<double> run(std::ssize(expected));
    std::memcpy(run.data(), expected.data(), 8 * expected.size());
    for (int i = 1; i < run.size(); ++i) std::swap(run[i], run[RandomBetween(0, i)]);
    EXPECT_EQ(SortAscend_64f_I(run.data(), run.size()), StatusOk);
    EXPECT_EQ(std::memcmp(run.data(), expected.data(), 8 * expected.size()), 0) << length;
  }
}

TEST(Max, IsThatOfAScanWhereverNansStand) {
  for (int round = 0; round < 2000; ++round) {
    const Array<float> run(RandomBetween(1, 150));
    // All numbers are negative, so a maximum that wrongly started from 0 would show.
    for (float& value : run) value = RandomBetween(0, 7) == 0 ? NAN : static_cast<float>(RandomBetween(-90, -20));
    int expected = 0;
    // A comparison with NaN is false: a NaN at index 0 stays the answer, a later one is passed
    // over, and of equal maxima the first wins.
    for (int x = 1; x < run.size(); ++x) expected = run[x] > run[expected] ? x : expected;

    float max = 0, alone = 0;
    int index = -1;
    EXPECT_EQ(MaxIndx_32f(run.data(), run.size(), &max, &index), StatusOk);
    EXPECT_EQ(MaxIndx_32f(run.data(), run.size(), &alone, nullptr), StatusOk);
    ASSERT_EQ(index, expected);
    ASSERT_EQ(std::bit_cast<u32>(max), std::bit_cast<u32>(run[expected]));
    ASSERT_EQ(std::bit_cast<u32>(alone), std::bit_cast<u32>(max));
  }
}

TEST(Max, OtherTypes) {
  for (const int length : kAwkwardLengths) {
    const Array doubles(RandomValues<double>(length));
    const Array<i16> words(length);
    for (i16& word : words) word = RandomBetween<i16>(-32768, -1);
    EXPECT_EQ(MaxVec(doubles.data(), length), *std::max_element(doubles.begin(), doubles.end()));
    EXPECT_EQ(MaxVec(words.data(), length), *std::max_element(words.begin(), words.end()));
  }
}

TEST(ThresholdLT, NansAndTheOtherZeroBecomeTheLevel) {
  const Array<float> run({-2, 3, NAN, -0.0f});
  const float expected[] = {0, 3, 0, 0};
  EXPECT_EQ(ThresholdLT_32f(run.data(), run.data(), 4, 0), StatusOk);
  // The bytes are compared because == would accept -0 for 0.
  EXPECT_EQ(std::memcmp(run.data(), expected, sizeof expected), 0);
}

}  // namespace
}  // namespace vyx::test
