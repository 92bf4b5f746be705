/*
 * Times corner detectors: eigenvalue and Harris responses, the FastN detector with its conversion
 * to a list, and a peak search. The function under test is a template argument where several pixel
 * types or outputs share a signature, so one body serves them all. Each benchmark asks the library
 * for its buffer size, allocates, and then passes Measure a closure around the calls. FastN also
 * needs an initialised spec before its buffer can be sized.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

template <typename T, int Floats, auto Function>
void Eigen(benchmark::State& state, int side) {
  const Plane<T> src = Scene<T>();
  // Floats is the number of output values per pixel: 1 for the smallest eigenvalue alone, 6 for
  // the entries that yield eigenvalues and eigenvectors.
  const Plane<float> dst(src.size(), Floats);
  // The size query has to match the source type of Function, so it is picked from T.
  auto buffer = Sized(kIs<T, u8> ? vyxiMinEigenValGetBufferSize_8u32f_C1R : vyxiMinEigenValGetBufferSize_32f_C1R,
                      src.size(), side, side);
  Measure(state, [&] {
    return Function(src.data(), src.step(), dst.data(), dst.step(), src.size(), EigenKernelSobel, side, side,
                    buffer.data());
  });
}

template <typename T, auto Function>
void Harris(benchmark::State& state, GradientFilterType filter, int window) {
  const Plane<T> src = Scene<T>();
  const Plane<float> dst(src.size());
  auto buffer = Sized(vyxiHarrisCornerGetBufferSize, src.size(), MaskSize3x3, window, kDataType<T>, 1);
  Measure(state, [&] {
    return Function(src.data(), src.step(), dst.data(), dst.step(), src.size(), filter, MaskSize3x3, window, 0.04f, 1,
                    BorderReplicate, 0, buffer.data());
  });
}

void FastN(benchmark::State& state, int radius, int arc, int option) {
  const Plane<u8> src = Scene<u8>(), corners(src.size()), scores(src.size());
  const ImageSize size = src.size();
  // The order matters here: the first query sizes the spec, Init fills it, and the buffer query
  // then reads the filled spec. The spec lives inside specBytes, which must outlast each use of
  // the pointer.
  auto specBytes = Sized(vyxiFastNGetSize, size, radius, arc, 8, option, DataType8u, 1);
  auto* const spec = reinterpret_cast<FastNSpec*>(specBytes.data());
  Check(vyxiFastNInit(size, radius, arc, 8, option, 40, DataType8u, 1, spec));
  auto buffer = Sized(vyxiFastNGetBufferSize, spec, size);
  // One entry per pixel, so the list has room even if each pixel were reported as a corner.
  std::vector<FastNCorner> list(size.width * size.height);
  // Detection and conversion are timed as a pair. The first call writes count, which the second
  // receives both by value, as found so far, and by address, for its own result. The first status
  // goes through Check because the closure can return just one.
  Measure(state, [&] {
    int count = 0;
    Check(vyxiFastN_8u_C1R(src.data(), src.step(), corners.data(), corners.step(), scores.data(), scores.step(), &count,
                           {0, 0}, size, spec, buffer.data()));
    return vyxiFastN2DToVec_8u(corners.data(), corners.step(), scores.data(), scores.step(), list.data(), size, count,
                               &count, spec);
  });
}

template <typename T, auto Function>
void Peaks(benchmark::State& state) {
  const Plane<T> src = Scene<T>();
  auto buffer = Sized(vyxiFindPeaks3x3GetBufferSize_32f_C1R, src.size().width);
  // Room for a peak at each pixel, so the search can't run out of space whatever the scene holds.
  const int capacity = src.size().width * src.size().height;
  std::vector<ImagePoint> peaks(capacity);
  int count = 0;
  Measure(state, [&] {
    return Function(src.data(), src.step(), src.size(), 100, peaks.data(), capacity, &count, NormInf, 1, buffer.data());
  });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("Corners/MinEigenVal_8u", 8, Eigen<u8, 1, vyxiMinEigenVal_8u32f_C1R>, 3),
    Add("Corners/MinEigenVal_32f_5x5", kNoTarget, Eigen<float, 1, vyxiMinEigenVal_32f_C1R>, 5),
    Add("Corners/EigenValsVecs_8u", 20, Eigen<u8, 6, vyxiEigenValsVecs_8u32f_C1R>, 3),
    Add("Corners/Harris_8u", 8, Harris<u8, vyxiHarrisCorner_8u32f_C1R>, GradientFilterSobel, 3),
    Add("Corners/Harris_32f_central_7", kNoTarget, Harris<float, vyxiHarrisCorner_32f_C1R>, GradientFilterCentral, 7),
    Add("Corners/FastN_9_of_16", 3.5, FastN, 3, 9, FastNCornerMap | FastNScore | FastNSuppression),
    Add("Corners/FastN_9_of_16_oriented", kNoTarget, FastN, 3, 9, FastNCornerMap | FastNOrientation),
    Add("Corners/FastN_21_of_40", kNoTarget, FastN, 7, 21, FastNCornerMap | FastNScore | FastNSuppression),
    Add("Corners/FindPeaks_32f", kNoTarget, Peaks<float, vyxiFindPeaks3x3_32f_C1R>),
    Add("Corners/FindPeaks_32s", kNoTarget, Peaks<i32, vyxiFindPeaks3x3_32s_C1R>),
};

}  // namespace
}  // namespace vyx::bench
