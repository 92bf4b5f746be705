#include "filter/box/box.h"

#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void QueryAnything(Input& in) {
  const ImageSize roi = {in.HostileInt(), in.HostileInt()}, mask = {in.HostileInt(), in.HostileInt()};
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
  if (filterInto(src) == StatusOk) src.RequireWrittenUnlessRefused(StatusOk);
}

}  // namespace

void Run(Input& in) { in.Pick({QueryAnything, Filter})(in); }

}  // namespace vyx::fuzz
