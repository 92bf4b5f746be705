/*
 * Calls the row and column filters that work through arrays of row pointers, in their integer and
 * float forms. Run picks one instantiation, which draws a roi and a kernel size, gets a work
 * buffer through BufferFor and fills its images. Row writes through an array of destination rows,
 * while Column reads through an array of source rows. Both leave the trailing arguments to
 * WithLastArguments and pass the filter's status to the destination's check.
 */
#include <vector>

#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

// A buffer for the arguments, empty if they are refused; the filter is then called all the same.
Buffer BufferFor(Input& in, Status (*query)(ImageSize, int, int*), ImageSize roi, int k) {
  // Starts at 1 so that a query which refuses and writes nothing still passes. Only a stored zero
  // or negative size fails the check below.
  int hostile = 1;
  query({in.HostileInt(), in.HostileInt()}, in.HostileInt(), in.MaybeNull(&hostile));
  Require(hostile > 0, "a size wrapped");
  // The size for the real arguments comes from a second query, made inside Sized.
  return Sized(in, query, roi, k);
}

// The rare range takes in zero, negative sizes and kernels far longer than the 80 that bounds the
// roi draws here.
int KernelSize(Input& in) { return in.Rarely() ? in.Between(-3, 300) : in.Between(1, 13); }

// Calls filter(divisor, buffer), or filter(buffer) for the float forms.
template <typename Src>
Status WithLastArguments(Input& in, const Buffer& buffer, auto filter) {
  // The source type decides which form is called, so the float filters get no divisor.
  if constexpr (kIs<Src, float>) {
    return filter(in.MaybeNull(buffer.data()));
  } else {
    return filter(in.Mostly(in.Pick({1, 16, 2, -1, 3, 1000})), in.MaybeNull(buffer.data()));
  }
}

template <typename Src, typename Dst, int Channels, auto Filter, auto Query>
void Row(Input& in) {
  const ImageSize roi = in.Size(80, 3);
  // k goes to the filter as drawn, while taps is the count used for memory. With k = -3, taps is
  // 1, so the kernel still has one value and the anchor range is 0 to 0 instead of being reversed.
  const int k = KernelSize(in), taps = std::max(k, 1), anchor = in.Mostly(in.Between(0, taps - 1));
  const BorderType border = in.Border();
  const Buffer buffer = BufferFor(in, Query, roi, k);
  // Only bits 0x40 and 0x80 of the border reach MarginFor. A width of taps - 1 is enough for any
  // anchor inside the kernel: with 5 taps, anchor 0 puts four of them on one side and anchor 4
  // puts four on the other.
  const auto src = Image<Src>::Filled(in, roi, Channels, MarginFor(border & 0xC0, taps - 1));
  const auto value = Values<Src>(in, Channels);
  const auto kernel = Values<Dst>(in, taps);
  const Image<Dst> dst(in, roi, Channels);
  // A negative height must not reach the vector, where it would convert to an enormous size. The
  // loop below then does not run.
  std::vector<Dst*> rows(std::max(roi.height, 0));
  for (int y = 0; y < roi.height; ++y) rows[y] = in.MaybeNull(dst.rows()[y]);

  dst.RequireWrittenUnlessRefused(WithLastArguments<Src>(in, buffer, [&](auto... last) {
    // The single channel filters take the border value itself, the others a pointer to it, so run
    // leaves the type of that argument open.
    const auto run = [&](auto passedValue) {
      return Filter(in.MaybeNull(src.data()), src.HostileStep(in), in.MaybeNull(rows.data()), roi,
                    in.MaybeNull(kernel.data()), k, anchor, border, passedValue, last...);
    };
    if constexpr (Channels == 1) {
      return run(*value.data());
    } else {
      return run(in.MaybeNull(value.data()));
    }
  }));
}

template <typename Src, typename Dst, int Channels, auto Filter, auto Query>
void Column(Input& in) {
  const ImageSize roi = in.Size(80, 4);
  const int k = KernelSize(in), taps = std::max(k, 1);
  const Buffer buffer = BufferFor(in, Query, roi, k);
  // The source has four rows whatever the roi height, because the filter reaches them only through
  // the pointers below.
  const auto src = Image<Src>::Filled(in, {roi.width, 4}, Channels), kernel = Values<Src>(in, taps);
  const Image<Dst> dst(in, roi, Channels);
  // A column filter needs taps - 1 rows more than it writes: 4 output rows with 5 taps take 8
  // pointers. The max keeps the count at 1 or more for an empty or negative height.
  std::vector<const Src*> rows(std::max(roi.height, 1) + taps - 1);
  // Rows are drawn independently, so they may repeat, come in any order or be null one by one.
  for (const Src*& row : rows) row = in.MaybeNull(src.rows()[in.Between(0, 3)]);

  dst.RequireWrittenUnlessRefused(WithLastArguments<Src>(in, buffer, [&](auto... last) {
    return Filter(in.MaybeNull(rows.data()), in.MaybeNull(dst.data()), dst.HostileStep(in), roi,
                  in.MaybeNull(kernel.data()), k, last...);
  }));
}

}  // namespace

void Run(Input& in) {
  // Each filter must stand beside its own size query, because the buffer sized by the one is
  // handed to the other.
  in.Pick({
      Row<u8, i16, 1, vyxiFilterRowBorderPipeline_8u16s_C1R, vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C1R>,
      Row<u8, i16, 3, vyxiFilterRowBorderPipeline_8u16s_C3R, vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C3R>,
      Row<i16, i16, 1, vyxiFilterRowBorderPipeline_16s_C1R, vyxiFilterRowBorderPipelineGetBufferSize_16s_C1R>,
      Row<i16, i16, 3, vyxiFilterRowBorderPipeline_16s_C3R, vyxiFilterRowBorderPipelineGetBufferSize_16s_C3R>,
      Row<u16, u16, 1, vyxiFilterRowBorderPipeline_16u_C1R, vyxiFilterRowBorderPipelineGetBufferSize_16u_C1R>,
      Row<u16, u16, 3, vyxiFilterRowBorderPipeline_16u_C3R, vyxiFilterRowBorderPipelineGetBufferSize_16u_C3R>,
      Row<float, float, 1, vyxiFilterRowBorderPipeline_32f_C1R, vyxiFilterRowBorderPipelineGetBufferSize_32f_C1R>,
      Row<float, float, 3, vyxiFilterRowBorderPipeline_32f_C3R, vyxiFilterRowBorderPipelineGetBufferSize_32f_C3R>,
      Row<i16, i16, 1, vyxiFilterRowBorderPipeline_Low_16s_C1R, vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C1R>,
      Row<i16, i16, 3, vyxiFilterRowBorderPipeline_Low_16s_C3R, vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C3R>,
      Column<i16, i8, 1, vyxiFilterColumnPipeline_16s8s_C1R, vyxiFilterColumnPipelineGetBufferSize_16s8s_C1R>,
      Column<i16, i8, 3, vyxiFilterColumnPipeline_16s8s_C3R, vyxiFilterColumnPipelineGetBufferSize_16s8s_C3R>,
      Column<i16, u8, 1, vyxiFilterColumnPipeline_16s8u_C1R, vyxiFilterColumnPipelineGetBufferSize_16s8u_C1R>,
      Column<i16, u8, 3, vyxiFilterColumnPipeline_16s8u_C3R, vyxiFilterColumnPipelineGetBufferSize_16s8u_C3R>,
      Column<i16, i16, 1, vyxiFilterColumnPipeline_16s_C1R, vyxiFilterColumnPipelineGetBufferSize_16s_C1R>,
      Column<i16, i16, 3, vyxiFilterColumnPipeline_16s_C3R, vyxiFilterColumnPipelineGetBufferSize_16s_C3R>,
      Column<u16, u16, 1, vyxiFilterColumnPipeline_16u_C1R, vyxiFilterColumnPipelineGetBufferSize_16u_C1R>,
      Column<u16, u16, 3, vyxiFilterColumnPipeline_16u_C3R, vyxiFilterColumnPipelineGetBufferSize_16u_C3R>,
      Column<float, float, 1, vyxiFilterColumnPipeline_32f_C1R, vyxiFilterColumnPipelineGetBufferSize_32f_C1R>,
      Column<float, float, 3, vyxiFilterColumnPipeline_32f_C3R, vyxiFilterColumnPipelineGetBufferSize_32f_C3R>,
      Column<i16, i16, 1, vyxiFilterColumnPipeline_Low_16s_C1R, vyxiFilterColumnPipelineGetBufferSize_Low_16s_C1R>,
      Column<i16, i16, 3, vyxiFilterColumnPipeline_Low_16s_C3R, vyxiFilterColumnPipelineGetBufferSize_Low_16s_C3R>,
  })(in);
}

}  // namespace vyx::fuzz
