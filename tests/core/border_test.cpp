/*
 * Checks how positions beyond a row map back to its pixels, first for the mirror index alone, then
 * for whole spans. The second test compares what each span shows with what Extended returns for
 * the same position.
 */
#include "core/border.h"

#include "support/support.h"

namespace vyx::test {
namespace {

TEST(Border, MirrorKeepsReflecting) {
  std::vector<i64> positions;
  // Mirroring three pixels has a period of 4, since the end pixels are not repeated: -4, 0 and 4
  // all give 0, and 3 gives 1.
  for (int i = -4; i <= 6; ++i) positions.push_back(MirrorIndex(i, 3));
  EXPECT_EQ(positions, (std::vector<i64>{0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2}));
}

TEST(Border, RowSpansShowEachOutputItsExtendedWindow) {
  for (const auto& test : Combine(List(1, 2, 3, 5, 12), List(0, 1, 4), List(0, 2, 5), kBordersAndInMemorySides)) {
    const int width = get<0>(test), before = get<1>(test), after = get<2>(test);
    const BorderType border = get<3>(test);
    const auto row = RandomImage<u16>({width, 1}, 3, {MarginFor(border, std::max(before, after))});
    const Array value(RandomValues<u16>(3));
    const Array<u16> edge(3 * (before + after + std::max(before, after)));

    int next = 0;
    ForEachRowSpan<3>(row.data(), BorderAxis::Horizontal(border, width), value.data(), before, after, edge.data(),
                      [&](const u16* pixels, i64 x, i64 count) {
                        // Spans must arrive in order without gap or overlap, so each starts where
                        // the counts so far end.
                        EXPECT_EQ(x, next);
                        for (int i = -before; i < count + after; ++i)
                          EXPECT_EQ(pixels[3 * i + 2], Extended(row, next + i, 0, 2, border, value.data()));
                        next += static_cast<int>(count);
                      });
    ASSERT_EQ(next, width) << testing::PrintToString(test);
  }
}

}  // namespace
}  // namespace vyx::test
