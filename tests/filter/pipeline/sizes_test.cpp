/*
 * Runs a table of buffer-size queries, which share one signature, through a single loop that
 * checks the byte count for a 9 by 2 image and 5 taps and then the status for several bad
 * arguments.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

TEST(PipelineSizes, FormulasAndStatuses) {
  // For a width of 9 and 5 taps.
  const std::pair<Status (*)(ImageSize, int, int*), int> cases[] = {
      {vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C1R, 324},
      {vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C3R, 444},
      {vyxiFilterRowBorderPipelineGetBufferSize_16s_C1R, 352},
      {vyxiFilterRowBorderPipelineGetBufferSize_16s_C3R, 296},
      {vyxiFilterRowBorderPipelineGetBufferSize_16u_C1R, 416},
      {vyxiFilterRowBorderPipelineGetBufferSize_16u_C3R, 736},
      {vyxiFilterRowBorderPipelineGetBufferSize_32f_C1R, 576},
      {vyxiFilterRowBorderPipelineGetBufferSize_32f_C3R, 1536},
      {vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C1R, 216},
      {vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C3R, 1136},
      {vyxiFilterColumnPipelineGetBufferSize_16s8s_C1R, 208},
      {vyxiFilterColumnPipelineGetBufferSize_16s8s_C3R, 496},
      {vyxiFilterColumnPipelineGetBufferSize_16s8u_C1R, 208},
      {vyxiFilterColumnPipelineGetBufferSize_16s8u_C3R, 496},
      {vyxiFilterColumnPipelineGetBufferSize_16s_C1R, 208},
      {vyxiFilterColumnPipelineGetBufferSize_16s_C3R, 496},
      {vyxiFilterColumnPipelineGetBufferSize_16u_C1R, 320},
      {vyxiFilterColumnPipelineGetBufferSize_16u_C3R, 448},
      {vyxiFilterColumnPipelineGetBufferSize_32f_C1R, 192},
      {vyxiFilterColumnPipelineGetBufferSize_32f_C3R, 192},
      {vyxiFilterColumnPipelineGetBufferSize_Low_16s_C1R, 256},
      {vyxiFilterColumnPipelineGetBufferSize_Low_16s_C3R, 640},
  };
  for (const auto& [query, expected] : cases) {
    int size = 0;
    EXPECT_EQ(query({9, 2}, 5, &size), StatusOk);
    // The image size and the tap count are zero here as well, so the null check must come before
    // the size checks.
    EXPECT_EQ(query({0, 0}, 0, nullptr), StatusNullPointer);
    EXPECT_EQ(query({0, 2}, 5, &size), StatusBadSize);
    EXPECT_EQ(query({9, 0}, 5, &size), StatusBadSize);
    EXPECT_EQ(query({9, 2}, 0, &size), StatusBadSize);
    // Width and tap count are both the largest int, so a size computed in int would wrap; the
    // query must report that instead.
    EXPECT_EQ(query({kHighest<int>, 1}, kHighest<int>, &size), StatusSizeOverflow);
    // Compared only after the refused calls, so it also proves that a refusal leaves the earlier
    // result in place.
    EXPECT_EQ(size, expected);
  }
}

}  // namespace
}  // namespace vyx::test
