/*
 * Fuzzes the box filter at three levels: the size query with arbitrary numbers, the full filter,
 * and the in-place kernels beneath it. Run lets the input pick one of them. The filter may refuse
 * its arguments, and its output is judged by the status; the kernels get only valid ones, with
 * buffers of exactly the promised size.
 */
#include "filter/box/box.h"
#include "filter/box/kernels.h"

#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void QueryAnything(Input& in) {
  const ImageSize roi = {in.HostileInt(), in.HostileInt()}, mask = {in.HostileInt(), in.HostileInt()};
  // Starting at 1 means that a refused query, or one given null, passes unless it stores a bad
  // size.
  int size = 1;
  FilterBoxBorderGetBufferSize(roi, mask, in.Between(0, 19), in.Between(0, 4), in.MaybeNull(&size));
  Require(size > 0, "a size wrapped");
}

void Filter(Input& in) {
  const ImageSize roi = in.Size(80, 30), mask = in.Bool() ? in.Size(7, 7) : in.Size(40, 24);
  const BorderType border = in.Border();
  int size = 0;
  if (FilterBoxBorderGetBufferSize(roi, mask, DataType32f, 1, &size)) return;

  const Margin near = MarginFor(border, 1);
  // The margin for a reach of one is scaled by the mask's reach on each side: a height of 4
  // reaches 1 row up and 2 down.
  const Margin margin = {near.top * ((mask.height - 1) / 2), near.bottom * (mask.height / 2),
                         near.left * ((mask.width - 1) / 2), near.right * (mask.width / 2)};
  const Buffer buffer(in, size);
  const auto src = Image<float>::Filled(in, roi, 1, margin), value = Values<float>(in, 1);
  const auto filterInto = [&](const Image<float>& dst) {
    return FilterBoxBorder_32f_C1R({in.MaybeNull(src.data()), src.HostileStep(in)}, {dst.data(), dst.HostileStep(in)},
                                   roi, mask, border, in.MaybeNull(value.data()), in.MaybeNull(buffer.data()));
  };
  const Image<float> dst(in, roi);
  dst.RequireWrittenUnlessRefused(filterInto(dst));
  // The second run uses the source as its own destination.
  if (filterInto(src) == StatusOk) src.RequireWrittenUnlessRefused(StatusOk);
}

// The kernels in place test nothing. They get windows in memory and only the buffer that they are promised.
void KernelsInPlace(Input& in) {
  const ImageSize roi = {in.Between(1, 40), in.Between(1, 12)}, mask = {in.Between(1, 30), in.Between(1, 14)};
  const Margin margin = {(mask.height - 1) / 2, mask.height / 2, (mask.width - 1) / 2, mask.width / 2};
  const auto image = Image<float>::Filled(in, roi, 1, margin);
  // No more rows are buffered than the mask or the image has.
  const i64 slots = std::min(roi.height, mask.height);
  if (roi.width < 9 || roi.height < 2 || mask.width < 2 || mask.height < 2) {
    // Four bytes per float, aligned only to a float: an 8 x 5 image with a 3 x 3 mask gets 4 * 3 *
    // 8 = 96 bytes.
    const Buffer buffer(in, 4 * (mask.height == 1 ? mask.width : slots * roi.width), 4);
    BoxMeanKernelsInPlace_32f(image.rows(), Widen(roi), mask, buffer.data());
  } else {
    const i64 block = mask.width == 2 || mask.width == 4 || mask.width == 6 ? 4 : 8;
    // Rows are rounded up to whole blocks, and 63 bytes are enough to reach a 64-byte boundary.
    // Width 21 with a mask 5 wide and 3 slots gives 63 + 4 * 3 * 24 = 351.
    const Buffer buffer(in, 63 + 4 * slots * ((roi.width + block - 1) / block * block));
    BoxMeanKernelsInPlace_32f(image.rows(), Widen(roi), mask, buffer.data());
  }
  image.RequirePaddingUntouched();
}

}  // namespace

void Run(Input& in) { in.Pick({QueryAnything, Filter, KernelsInPlace})(in); }

}  // namespace vyx::fuzz
