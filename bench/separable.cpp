/*
 * Times separable filters, which apply a row kernel and a column kernel in one call. Separable
 * asks for the sizes of the spec and the scratch buffer, initialises the spec from 16-bit or float
 * taps depending on the source type, and measures the filter alone. The table at the end supplies
 * the filter, both kernels and the divisor.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

using Taps = std::vector<i16>;

// Float taps are the 16-bit ones over the divisor.
template <typename Src, typename Dst, int Channels, auto Filter>
void Separable(benchmark::State& state, const Taps& row, const Taps& column, int divisor) {
  // u8 and i16 sources use 16-bit taps, u16 and float ones use float taps. Both size queries and
  // the choice of Init depend on this one constant, so they cannot disagree.
  constexpr DataType kKernelType = kIs<Src, u8, i16> ? DataType16s : DataType32f;
  const Plane<Src> src = Scene<Src>(Channels);
  const Plane<Dst> dst(src.size(), Channels);
  const ImageSize kernelSize = {static_cast<int>(row.size()), static_cast<int>(column.size())};
  int specSize = 0, bufferSize = 0;
  Check(vyxiFilterSeparableGetSpecSize(kernelSize, kKernelType, Channels, &specSize));
  Check(vyxiFilterSeparableGetBufferSize(src.size(), kernelSize, kDataType<Src>, kKernelType, Channels, &bufferSize));
  std::vector<u8> specBytes(specSize), buffer(bufferSize);
  // The spec lives in specBytes, which must stay in place until the last filter call.
  auto* spec = reinterpret_cast<FilterSeparableSpec*>(specBytes.data());
  if constexpr (kKernelType == DataType16s) {
    Check(
        vyxiFilterSeparableInit_16s(row.data(), column.data(), kernelSize, divisor, 0, kDataType<Src>, Channels, spec));
  } else {
    std::vector<float> taps(row.begin(), row.end());
    // Row taps come first and column taps follow, so one loop divides both. The pointer to the
    // column taps is taken after the insertion, which may move the vector. With {1, 4, 6, 4, 1}
    // over 16, each direction sums to 1.
    taps.insert(taps.end(), column.begin(), column.end());
    for (float& tap : taps) tap /= divisor;
    Check(vyxiFilterSeparableInit_32f(taps.data(), &taps[row.size()], kernelSize, kDataType<Src>, Channels, spec));
  }
  const Src values[Channels] = {};
  // One channel passes the border value itself, more channels pass a pointer to an array of zeros
  // that outlives the lambda's calls.
  std::conditional_t<Channels == 1, Src, const Src*> value = {};
  if constexpr (Channels > 1) value = values;
  Measure(state, [&] {
    return Filter(src.data(), src.step(), dst.data(), dst.step(), src.size(), BorderReplicate, value, spec,
                  buffer.data());
  });
}

const Taps kDifference = {-1, 0, 1}, kBinomial3 = {1, 2, 1}, kBinomial5 = {1, 4, 6, 4, 1};
// The parentheses matter: they make 15 taps of 1, where braces would make the two taps 15 and 1.
const Taps kBinomial7 = {1, 6, 15, 20, 15, 6, 1}, kBox15(15, 1);
// 16s sums are not exact.
const Taps kLarge3 = {2000, 4000, 2000}, kLarge5 = {1000, 4000, 6000, 4000, 1000};
// A single product can reach 32767 * 20000 = 655340000, far above 16777216, up to which a float
// holds every whole number. The sum of one pass, at most 32767 * 64000 = 2097088000, still fits a
// signed 32-bit integer.
const Taps kLarge7 = {1000, 6000, 15000, 20000, 15000, 6000, 1000};

// The row kernel comes before the column kernel. kDifference with kBinomial3 therefore takes
// differences across and smooths down; its results stay within 255 * 4 = 1020 either way, which
// fits i16 with a divisor of 1.
[[maybe_unused]] const bool kRegistered[] = {
    Add("Separable/32f_C1/5", 1.4, Separable<float, float, 1, vyxiFilterSeparable_32f_C1R>, kBinomial5, kBinomial5, 16),
    Add("Separable/8u16s_C1/3", 0.8, Separable<u8, i16, 1, vyxiFilterSeparable_8u16s_C1R>, kDifference, kBinomial3, 1),
    Add("Separable/8u_C1/5", 1.6, Separable<u8, u8, 1, vyxiFilterSeparable_8u_C1R>, kBinomial5, kBinomial5, 16),
    Add("Separable/8u_C3/7", 6, Separable<u8, u8, 3, vyxiFilterSeparable_8u_C3R>, kBinomial7, kBinomial7, 64),
    Add("Separable/8u_C4/3", kNoTarget, Separable<u8, u8, 4, vyxiFilterSeparable_8u_C4R>, kBinomial3, kBinomial3, 4),
    Add("Separable/16s_C1/5", kNoTarget, Separable<i16, i16, 1, vyxiFilterSeparable_16s_C1R>, kLarge5, kLarge5, 16000),
    Add("Separable/16s_C3/5", kNoTarget, Separable<i16, i16, 3, vyxiFilterSeparable_16s_C3R>, kLarge5, kLarge5, 16000),
    Add("Separable/16s_C4/5", kNoTarget, Separable<i16, i16, 4, vyxiFilterSeparable_16s_C4R>, kLarge5, kLarge5, 16000),
    Add("Separable/16s_C3/3", kNoTarget, Separable<i16, i16, 3, vyxiFilterSeparable_16s_C3R>, kLarge3, kLarge3, 8000),
    Add("Separable/16s_C3/7", kNoTarget, Separable<i16, i16, 3, vyxiFilterSeparable_16s_C3R>, kLarge7, kLarge7, 32000),
    Add("Separable/8u16s_C3/3", kNoTarget, Separable<u8, i16, 3, vyxiFilterSeparable_8u16s_C3R>, kDifference,
        kBinomial3, 1),
    Add("Separable/16u_C3/5", kNoTarget, Separable<u16, u16, 3, vyxiFilterSeparable_16u_C3R>, kBinomial5, kBinomial5,
        16),
    Add("Separable/32f_C4/5", kNoTarget, Separable<float, float, 4, vyxiFilterSeparable_32f_C4R>, kBinomial5,
        kBinomial5, 16),
    Add("Separable/16u_C1/15", kNoTarget, Separable<u16, u16, 1, vyxiFilterSeparable_16u_C1R>, kBox15, kBox15, 15),
    Add("Separable/32f_C3/7", kNoTarget, Separable<float, float, 3, vyxiFilterSeparable_32f_C3R>, kBinomial7,
        kBinomial7, 64),
};

}  // namespace
}  // namespace vyx::bench
