/*
 * Times the box filter on a float scene, in one function with separate source and destination and
 * in another with the two being the same plane. Planes and the work buffer are set up first, and
 * the closure handed to Measure holds just the filter call and returns its status. The table at
 * the end ties each mask and border to a name and a target, or to kNoTarget.
 */
#include "filter/box/box.h"

#include "image/copy.h"
#include "support/bench.h"

namespace vyx::bench {
namespace {

// With the border in memory, the scene is the window.
void Box(benchmark::State& state, ImageSize mask, BorderType border) {
  const Plane<float> src = Scene<float>(), dst(src.size());
  // With a 5x5 mask in memory the margin is 4x4, so the region loses four columns and rows and
  // starts at (2, 2). That leaves two real pixels on each side for the filter to read. Other
  // borders get a zero margin and cover the whole scene.
  const ImageSize margin = border == BorderInMemory ? ImageSize{mask.width - 1, mask.height - 1} : ImageSize{};
  const ImageSize roi = {src.size().width - margin.width, src.size().height - margin.height};
  const Rows<float> first = src.rows().From(margin.width / 2, margin.height / 2);
  std::vector<u8> buffer = Sized(FilterBoxBorderGetBufferSize, roi, mask, DataType32f, 1);
  Measure(state, [&] { return FilterBoxBorder_32f_C1R(first, dst.rows(), roi, mask, border, nullptr, buffer.data()); });
}

void BoxInPlace(benchmark::State& state, ImageSize mask) {
  const Plane<float> scene = Scene<float>(), image(scene.size());
  const Rows<float> rows = image.rows();
  std::vector<u8> buffer = Sized(FilterBoxBorderGetBufferSize, image.size(), mask, DataType32f, 1);
  // The filter overwrites its input, so the second closure copies the scene back. Without it,
  // repeated runs would smooth an already smoothed image.
  Measure(
      state,
      [&] { return FilterBoxBorder_32f_C1R(rows, rows, image.size(), mask, BorderReplicate, nullptr, buffer.data()); },
      [&] { Copy<float>(scene.rows(), rows, Widen(scene.size())); });
}

// The initialisers call Add while static objects are being initialised, which is what registers
// the benchmarks. Nothing reads the array itself, hence the maybe_unused.
[[maybe_unused]] const bool kRegistered[] = {
    Add("Box/3x3", 1.2, Box, ImageSize{3, 3}, BorderReplicate),
    Add("Box/5x5", 1.2, Box, ImageSize{5, 5}, BorderReplicate),
    Add("Box/15x15", 2.0, Box, ImageSize{15, 15}, BorderReplicate),
    Add("Box/31x31", 2.0, Box, ImageSize{31, 31}, BorderReplicate),
    Add("Box/3x3/in_memory", kNoTarget, Box, ImageSize{3, 3}, BorderInMemory),
    Add("Box/5x5/in_memory", kNoTarget, Box, ImageSize{5, 5}, BorderInMemory),
    Add("Box/4x4", kNoTarget, Box, ImageSize{4, 4}, BorderMirror),
    Add("Box/6x6", kNoTarget, Box, ImageSize{6, 6}, BorderReplicate),
    Add("Box/1x5", kNoTarget, Box, ImageSize{1, 5}, BorderReplicate),
    Add("Box/5x1", kNoTarget, Box, ImageSize{5, 1}, BorderReplicate),
    Add("Box/5x5/in_place", kNoTarget, BoxInPlace, ImageSize{5, 5}),
};

}  // namespace
}  // namespace vyx::bench
