/*
 * Times the Gaussian filter for several pixel types, channel counts and kernel sizes. The library
 * splits the work into a size query, an initialisation that fills a spec, and the filter call, and
 * just the last is inside the closure given to Measure.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

template <typename T, int Channels, auto Filter>
void Gaussian(benchmark::State& state, int kernelSize, float sigma) {
  const Plane<T> src = Scene<T>(Channels), dst(src.size(), Channels);
  int specSize = 0, bufferSize = 0;
  // One query yields both sizes, so it must precede both allocations.
  Check(vyxiFilterGaussianGetBufferSize(src.size(), kernelSize, kDataType<T>, Channels, &specSize, &bufferSize));
  std::vector<u8> specBytes(specSize), buffer(bufferSize);
  auto* spec = reinterpret_cast<FilterGaussianSpec*>(specBytes.data());
  // Init must see the same size, kernel, type and channels as the query. It borrows the work
  // buffer that the filter uses later.
  Check(vyxiFilterGaussianInit(src.size(), kernelSize, sigma, BorderReplicate, kDataType<T>, Channels, spec,
                               buffer.data()));
  // The empty braces stand for a zero border value, which replicated edges do not need.
  Measure(state,
          [&] { return Filter(src.data(), src.step(), dst.data(), dst.step(), src.size(), {}, spec, buffer.data()); });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("Gaussian/8u_C1/5", 1.3, Gaussian<u8, 1, vyxiFilterGaussianBorder_8u_C1R>, 5, 1.1f),
    Add("Gaussian/8u_C3/3", 2.9, Gaussian<u8, 3, vyxiFilterGaussianBorder_8u_C3R>, 3, 0.8f),
    Add("Gaussian/8u_C1/15", 3.3, Gaussian<u8, 1, vyxiFilterGaussianBorder_8u_C1R>, 15, 2.6f),
    Add("Gaussian/32f_C1/7", 1.6, Gaussian<float, 1, vyxiFilterGaussianBorder_32f_C1R>, 7, 1.5f),
    Add("Gaussian/16u_C1/5", kNoTarget, Gaussian<u16, 1, vyxiFilterGaussianBorder_16u_C1R>, 5, 1.1f),
    Add("Gaussian/16s_C3/9", kNoTarget, Gaussian<i16, 3, vyxiFilterGaussianBorder_16s_C3R>, 9, 1.8f),
    Add("Gaussian/32f_C3/3", kNoTarget, Gaussian<float, 3, vyxiFilterGaussianBorder_32f_C3R>, 3, 0.8f),
};

}  // namespace
}  // namespace vyx::bench
