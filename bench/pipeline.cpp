/*
 * Times the two halves of a separable filter that pass their rows on through tables of row
 * pointers: Row writes through such a table and Column reads from one. Each prepares its planes,
 * kernel and scratch buffer first, so that Measure repeats a single filter call. Integer forms
 * take the divisor as an argument, while KernelOf folds it into the taps of the float forms. The
 * table at the end picks the types, filter, taps and border of each benchmark during static
 * initialisation.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

using Taps = std::vector<int>;

// The sums are 4, 16, 64 and 45, which the entries below pass as divisors so that flat areas keep
// their value. The exception is the first entry, with divisor 1.
const Taps kBinomial3 = {1, 2, 1}, kBinomial5 = {1, 4, 6, 4, 1}, kBinomial7 = {1, 6, 15, 20, 15, 6, 1},
           kRamp9 = {1, 2, 3, 4, 5, 6, 7, 8, 9};
// Taps whose products no longer all fit the 24 bits of a float, so that the 16s row pass adds its sums of four taps in
// single precision.
const Taps kFine7 = {100, 600, 1500, 2000, 1500, 600, 100};

// The float forms have no divisor, so their taps are divided by it.
template <typename Tap>
std::vector<Tap> KernelOf(const Taps& taps, int divisor) {
  // Integer taps stay as they are. For float, {1, 4, 6, 4, 1} over 16 becomes {0.0625, 0.25,
  // 0.375, 0.25, 0.0625}.
  std::vector<Tap> kernel(taps.begin(), taps.end());
  if constexpr (kIs<Tap, float>)
    for (float& tap : kernel) tap /= static_cast<float>(divisor);
  return kernel;
}

// The 8-bit values, not stretched, so that the fixed-point sums fit.
template <typename T>
Plane<T> WidenedScene(int channels) {
  // With the 7 binomial taps a sum reaches at most 255 * 64 = 16320, which still fits an i16.
  const Plane<u8> scene = Scene<u8>(channels);
  return MakePlane<T>(channels, std::cref(scene));
}

// The kernel has the type of the destination here, but that of the source in Column. Source is a
// parameter so that the Low forms can run on WidenedScene instead of the default scene.
template <typename Src, typename Dst, int Channels, auto Filter, auto Query, auto Source = Scene<Src>>
void Row(benchmark::State& state, const Taps& taps, int divisor, BorderType border) {
  const Plane<Src> src = Source(Channels);
  const Plane<Dst> dst(src.size(), Channels);
  const std::vector<Dst> kernel = KernelOf<Dst>(taps, divisor);
  const int k = static_cast<int>(taps.size());
  // The filter takes one pointer for each output row rather than a base and a step.
  std::vector<Dst*> rows;
  for (int y = 0; y < src.size().height; ++y) rows.push_back(dst.rows()[y]);
  std::vector<u8> buffer = Sized(Query, src.size(), k);
  const Src black[3] = {};
  // Holds the arguments that both forms share; `last` is the tail in which they differ. The anchor
  // k / 2 is the middle tap: 2 for five taps.
  const auto run = [&](auto... last) {
    // One channel takes the border value itself, three take a pointer to three values. The pointer
    // starts out null and is then set to `black`, which is declared outside the lambda so that it
    // outlasts the call.
    std::conditional_t<Channels == 1, Src, const Src*> value = {};
    if constexpr (Channels == 3) value = black;
    return Filter(src.data(), src.step(), rows.data(), src.size(), kernel.data(), k, k / 2, border, value, last...);
  };
  if constexpr (kIs<Src, float>) {
    Measure(state, [&] { return run(buffer.data()); });
  } else {
    // The kernel still holds whole numbers here, so the divisor goes along, ahead of the buffer.
    Measure(state, [&] { return run(divisor, buffer.data()); });
  }
}

template <typename Src, typename Dst, int Channels, auto Filter, auto Query>
void Column(benchmark::State& state, const Taps& taps, int divisor) {
  // Column input stands for the output of a row pass, so it uses the small values for every type,
  // float included.
  const Plane<Src> src = WidenedScene<Src>(Channels);
  const Plane<Dst> dst(src.size(), Channels);
  const std::vector<Src> kernel = KernelOf<Src>(taps, divisor);
  const int k = static_cast<int>(taps.size()), height = src.size().height;
  std::vector<const Src*> rows;
  // The filter has no border argument, so the table repeats the first and last rows instead. With
  // k = 5 it runs from y = -2 to height + 1, which is height + 4 pointers; output row r uses
  // entries r to r + 4, centred on source row r. Note that -k / 2 is (-k) / 2, which rounds
  // towards zero: -2, not -3.
  for (int y = -k / 2; y < height + k / 2; ++y) rows.push_back(src.rows()[std::clamp(y, 0, height - 1)]);
  std::vector<u8> buffer = Sized(Query, src.size(), k);
  const auto run = [&](auto... last) {
    return Filter(rows.data(), dst.data(), dst.step(), src.size(), kernel.data(), k, last...);
  };
  if constexpr (kIs<Src, float>) {
    Measure(state, [&] { return run(buffer.data()); });
  } else {
    Measure(state, [&] { return run(divisor, buffer.data()); });
  }
}

// The arguments after each function are its taps and divisor and, for Row, the border. The first
// entry does not divide, yet 255 * 16 = 4080 fits its i16 output.
[[maybe_unused]] const bool kRegistered[] = {
    Add("Pipeline/Row/8u16s_C1/5", 1,
        Row<u8, i16, 1, vyxiFilterRowBorderPipeline_8u16s_C1R, vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C1R>,
        kBinomial5, 1, BorderReplicate),
    Add("Pipeline/Row/16s_C1/7", 1.5,
        Row<i16, i16, 1, vyxiFilterRowBorderPipeline_16s_C1R, vyxiFilterRowBorderPipelineGetBufferSize_16s_C1R>,
        kBinomial7, 64, BorderMirror),
    Add("Pipeline/Row/16s_C1/7/fine", kNoTarget,
        Row<i16, i16, 1, vyxiFilterRowBorderPipeline_16s_C1R, vyxiFilterRowBorderPipelineGetBufferSize_16s_C1R>, kFine7,
        6400, BorderMirror),
    Add("Pipeline/Row/32f_C1/9", 1.2,
        Row<float, float, 1, vyxiFilterRowBorderPipeline_32f_C1R, vyxiFilterRowBorderPipelineGetBufferSize_32f_C1R>,
        kRamp9, 45, BorderReplicate),
    Add("Pipeline/Row/32f_C3/5", 3.3,
        Row<float, float, 3, vyxiFilterRowBorderPipeline_32f_C3R, vyxiFilterRowBorderPipelineGetBufferSize_32f_C3R>,
        kBinomial5, 16, BorderReplicate),
    Add("Pipeline/Row/Low_16s_C1/5", 0.8,
        Row<i16, i16, 1, vyxiFilterRowBorderPipeline_Low_16s_C1R, vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C1R,
            WidenedScene<i16>>,
        kBinomial5, 16, BorderReplicate),
    Add("Pipeline/Row/8u16s_C3/5", kNoTarget,
        Row<u8, i16, 3, vyxiFilterRowBorderPipeline_8u16s_C3R, vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C3R>,
        kBinomial5, 16, BorderReplicate),
    Add("Pipeline/Row/16s_C3/3", kNoTarget,
        Row<i16, i16, 3, vyxiFilterRowBorderPipeline_16s_C3R, vyxiFilterRowBorderPipelineGetBufferSize_16s_C3R>,
        kBinomial3, 4, BorderMirror),
    Add("Pipeline/Row/16u_C1/9", kNoTarget,
        Row<u16, u16, 1, vyxiFilterRowBorderPipeline_16u_C1R, vyxiFilterRowBorderPipelineGetBufferSize_16u_C1R>, kRamp9,
        45, BorderReplicate),
    Add("Pipeline/Row/Low_16s_C3/7", kNoTarget,
        Row<i16, i16, 3, vyxiFilterRowBorderPipeline_Low_16s_C3R, vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C3R,
            WidenedScene<i16>>,
        kBinomial7, 64, BorderMirror),
    Add("Pipeline/Column/32f_C1/5", 0.8,
        Column<float, float, 1, vyxiFilterColumnPipeline_32f_C1R, vyxiFilterColumnPipelineGetBufferSize_32f_C1R>,
        kBinomial5, 16),
    Add("Pipeline/Column/16s8u_C1/5", 1.4,
        Column<i16, u8, 1, vyxiFilterColumnPipeline_16s8u_C1R, vyxiFilterColumnPipelineGetBufferSize_16s8u_C1R>,
        kBinomial5, 16),
    Add("Pipeline/Column/Low_16s_C1/5", 0.6,
        Column<i16, i16, 1, vyxiFilterColumnPipeline_Low_16s_C1R, vyxiFilterColumnPipelineGetBufferSize_Low_16s_C1R>,
        kBinomial5, 16),
    Add("Pipeline/Column/16s_C1/9", kNoTarget,
        Column<i16, i16, 1, vyxiFilterColumnPipeline_16s_C1R, vyxiFilterColumnPipelineGetBufferSize_16s_C1R>, kRamp9,
        45),
    Add("Pipeline/Column/16u_C3/5", kNoTarget,
        Column<u16, u16, 3, vyxiFilterColumnPipeline_16u_C3R, vyxiFilterColumnPipelineGetBufferSize_16u_C3R>,
        kBinomial5, 16),
    Add("Pipeline/Column/32f_C1/9", kNoTarget,
        Column<float, float, 1, vyxiFilterColumnPipeline_32f_C1R, vyxiFilterColumnPipelineGetBufferSize_32f_C1R>,
        kRamp9, 45),
};

}  // namespace
}  // namespace vyx::bench
