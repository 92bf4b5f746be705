/*
 * Times image pyramids, pyramidal optical flow and subpixel copies. The pyramid benchmarks follow
 * one pattern: ask for the sizes, allocate, initialise a layer inside a byte vector, then measure
 * only the call that uses it. Flow combines these parts: it reduces two images level by level with
 * one shared layer, then tracks a grid of points between them. The layers, the tracker and the
 * pyramid records are pointers set up over byte vectors, which have to stay alive and unresized
 * while the pointers are in use.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

// A row of Pascal's triangle.
template <typename T>
auto Binomial(int size) {
  // Integer pixels get i16 taps. These hold every row up to size 18, whose largest entry is 24310;
  // size 19 would need 48620.
  std::vector<std::conditional_t<kIs<T, float>, float, i16>> kernel(size, 0);
  // Writes the first entry unconditionally, so size must be at least 1.
  kernel[0] = 1;
  // Each pass turns one row into the next in place: {1, 2, 1} becomes {1, 3, 3, 1}, then {1, 4, 6,
  // 4, 1}. i runs downwards so that kernel[i - 1] still belongs to the old row; upwards, {1, 1, 0}
  // would become {1, 2, 2}.
  for (int n = 1; n < size; ++n)
    for (int i = n; i > 0; --i) kernel[i] += kernel[i - 1];
  return kernel;
}

// Returns a layer set up in `memory`, which belongs to the caller and must outlive it. The scratch
// buffer and the kernel last only as long as the initialisation. The layer is made for sources up
// to the size of the scene.
template <typename T, auto GetSize, auto Init>
PyramidLayerDownState* MakeDownLayer(std::vector<u8>& memory, float rate, int kernelSize) {
  int stateSize = 0, bufferSize = 0;
  Check(GetSize(SceneSize(), rate, kernelSize, &stateSize, &bufferSize));
  memory.resize(stateSize);
  std::vector<u8> buffer(bufferSize);
  PyramidLayerDownState* layer = nullptr;
  Check(Init(&layer, SceneSize(), rate, Binomial<T>(kernelSize).data(), kernelSize, PyramidModeLinear, memory.data(),
             buffer.data()));
  return layer;
}

template <typename T, int Channels, auto GetSize, auto Init, auto Run>
void Down(benchmark::State& state, float rate, int kernelSize) {
  ImageSize size{};
  // The rate decides the size of the destination, so this comes before the planes are made.
  Check(vyxiGetPyramidDownROI(SceneSize(), &size, rate));
  const Plane<T> src = Scene<T>(Channels), dst(size, Channels);
  std::vector<u8> memory;
  PyramidLayerDownState* layer = MakeDownLayer<T, GetSize, Init>(memory, rate, kernelSize);
  Measure(state, [&] { return Run(src.data(), src.step(), src.size(), dst.data(), dst.step(), size, layer); });
}

template <typename T, int Channels, auto GetSize, auto Init, auto Run>
void Up(benchmark::State& state, float rate) {
  ImageSize smallest{}, size{};
  // Two possible sizes come back for the enlarged image; the second is used for the destination
  // and the first is dropped.
  Check(vyxiGetPyramidUpROI(SceneSize(), &smallest, &size, rate));
  const Plane<T> src = Scene<T>(Channels), dst(size, Channels);
  // The rate and the 5 taps must be the same here and in Init, as this sizes the memory that Init
  // fills.
  std::vector<u8> memory = Sized(GetSize, src.size(), rate, 5);
  PyramidLayerUpState* layer = nullptr;
  Check(Init(&layer, src.size(), rate, Binomial<T>(5).data(), 5, PyramidModeLinear, memory.data()));
  Measure(state, [&] { return Run(src.data(), src.step(), src.size(), dst.data(), dst.step(), size, layer); });
}

// The levels of one image together with the record that describes them to the tracker. Only level
// 0 has its pixels after construction; the others are merely allocated, and Flow fills them.
template <typename T>
struct Pyramid {
  std::vector<u8> memory;
  std::vector<Plane<T>> levels;
  PyramidRecord* record = nullptr;

  Pyramid(Plane<T> base, int lastLevel) {
    int recordSize = 0, bufferSize = 0;
    Check(vyxiPyramidGetSize(&recordSize, &bufferSize, lastLevel, base.size(), 2));
    memory.resize(recordSize);
    Check(vyxiPyramidInit(&record, lastLevel, base.size(), 2, memory.data(), std::vector<u8>(bufferSize).data()));
    // Moves the base away, so its size has to be read before this line.
    levels.push_back(std::move(base));
    // lastLevel is itself a level, so 3 makes four planes. The record supplies the size of each
    // reduced level and receives its address and step in return.
    for (int l = 0; l <= lastLevel; ++l) {
      if (l > 0) levels.emplace_back(record->pRoi[l]);
      // Later levels may make the vector reallocate, so moving a Plane must leave its pixels where
      // they are, or the addresses stored here would go stale.
      record->pImage[l] = AsBytes(levels[l].rows()).first;
      record->pStep[l] = levels[l].step();
    }
  }
};

// Builds both pyramids, then tracks a grid of points.
template <typename T, auto GetSize, auto Init, auto Run, auto InitTracker, auto Track>
void Flow(benchmark::State& state) {
  constexpr int kLastLevel = 3, kWindow = 21, kSpacing = 32;
  const Pyramid<T> first(Scene<T>(), kLastLevel), second(ShiftedScene<T>(), kLastLevel);
  std::vector<u8> layerMemory;
  // One layer serves every level of both pyramids, since level 0 is the largest source. Its rate
  // of 2 has to match the rate given to the pyramid records, or the level sizes would disagree.
  PyramidLayerDownState* layer = MakeDownLayer<T, GetSize, Init>(layerMemory, 2, 5);
  std::vector<u8> memory = Sized(vyxiOpticalFlowPyrLKGetSize, kWindow, SceneSize(), kDataType<T>, 0);
  OpticalFlowPyrLKState* tracker = nullptr;
  Check(InitTracker(&tracker, SceneSize(), kWindow, 0, memory.data()));

  std::vector<ImagePoint32f> points, estimates;
  // Starts one spacing in from the top left and stops before the far edge: a width of 100 gives x
  // = 32, 64 and 96.
  for (int y = kSpacing; y < SceneSize().height; y += kSpacing)
    for (int x = kSpacing; x < SceneSize().width; x += kSpacing) points.push_back({float(x), float(y)});
  std::vector<i8> statuses(points.size());
  std::vector<float> errors(points.size());
  const auto run = [&] {
    for (const Pyramid<T>* pyramid : {&first, &second}) {
      // Goes upwards because each level is made from the one just filled; with last level 3 that
      // is three reductions per pyramid in every run.
      for (int l = 0; l < kLastLevel; ++l) {
        const Plane<T>&src = pyramid->levels[l], &dst = pyramid->levels[l + 1];
        Check(Run(src.data(), src.step(), src.size(), dst.data(), dst.step(), dst.size(), layer));
      }
    }
    return Track(first.record, second.record, points.data(), estimates.data(), statuses.data(), errors.data(),
                 static_cast<int>(points.size()), kWindow, kLastLevel, 30, 0.01f, tracker);
  };
  // The tracker takes the estimates as starting points and overwrites them, so they are reset for
  // each run. The first reset also gives the vector its size, as it is empty until then.
  Measure(state, run, [&] { estimates = points; });
}

// ScaleFactor is a pack so that it can be empty: forms without a scale factor then get no extra
// argument.
template <typename Src, typename Dst, auto Copy, int... ScaleFactor>
void Shifted(benchmark::State& state) {
  const Plane<Src> src = Scene<Src>();
  const Plane<Dst> dst(src.size());
  // One pixel less each way, because interpolating at a shift of (0.25, 0.75) also reads the
  // neighbours to the right and below.
  const ImageSize block = {src.size().width - 1, src.size().height - 1};
  Measure(state,
          [&] { return Copy(src.data(), src.step(), dst.data(), dst.step(), block, 0.25f, 0.75f, ScaleFactor...); });
}

template <typename T, auto Copy>
void Window(benchmark::State& state) {
  const Plane<T> src = Scene<T>(), dst(src.size());
  // The quarters keep the centre off whole and half pixels whether the size is even or odd: a
  // width of 100 gives 49.75 and 101 gives 50.25. The window is as large as the image, so its
  // shift pushes part of it outside.
  const ImagePoint32f centre = {0.5f * src.size().width - 0.25f, 0.5f * src.size().height + 0.25f};
  ImagePoint min{}, max{};
  Measure(state, [&] {
    return Copy(src.data(), src.step(), src.size(), dst.data(), dst.step(), dst.size(), centre, &min, &max);
  });
}

void Diagonal(benchmark::State& state) {
  const Plane<u8> src = Scene<u8>(3);
  const ImageSize size = src.size();
  // A line from corner to corner has one point for each step along the longer side: 640 x 480
  // gives 640 points, or 1920 bytes of three channels.
  const int count = std::max(size.width, size.height);
  std::vector<u8> line(3 * i64{count});
  MeasurePer(state, "point", count, [&] {
    return vyxiSampleLine_8u_C3R(src.data(), src.step(), size, line.data(), {0, 0}, {size.width - 1, size.height - 1});
  });
}

// Named instances keep the table below readable. The pixel type and channel count must agree with
// the suffix of the three functions, since the planes are made from them.
constexpr auto kDown8uC1 =
    Down<u8, 1, vyxiPyramidLayerDownGetSize_8u_C1R, vyxiPyramidLayerDownInit_8u_C1R, vyxiPyramidLayerDown_8u_C1R>;
constexpr auto kDown8uC3 =
    Down<u8, 3, vyxiPyramidLayerDownGetSize_8u_C3R, vyxiPyramidLayerDownInit_8u_C3R, vyxiPyramidLayerDown_8u_C3R>;
constexpr auto kDown32fC1 =
    Down<float, 1, vyxiPyramidLayerDownGetSize_32f_C1R, vyxiPyramidLayerDownInit_32f_C1R, vyxiPyramidLayerDown_32f_C1R>;
constexpr auto kDown16uC1 =
    Down<u16, 1, vyxiPyramidLayerDownGetSize_16u_C1R, vyxiPyramidLayerDownInit_16u_C1R, vyxiPyramidLayerDown_16u_C1R>;
constexpr auto kDown32fC3 =
    Down<float, 3, vyxiPyramidLayerDownGetSize_32f_C3R, vyxiPyramidLayerDownInit_32f_C3R, vyxiPyramidLayerDown_32f_C3R>;
constexpr auto kUp8uC1 =
    Up<u8, 1, vyxiPyramidLayerUpGetSize_8u_C1R, vyxiPyramidLayerUpInit_8u_C1R, vyxiPyramidLayerUp_8u_C1R>;
constexpr auto kUp8uC3 =
    Up<u8, 3, vyxiPyramidLayerUpGetSize_8u_C3R, vyxiPyramidLayerUpInit_8u_C3R, vyxiPyramidLayerUp_8u_C3R>;
constexpr auto kUp16uC1 =
    Up<u16, 1, vyxiPyramidLayerUpGetSize_16u_C1R, vyxiPyramidLayerUpInit_16u_C1R, vyxiPyramidLayerUp_16u_C1R>;
constexpr auto kUp16uC3 =
    Up<u16, 3, vyxiPyramidLayerUpGetSize_16u_C3R, vyxiPyramidLayerUpInit_16u_C3R, vyxiPyramidLayerUp_16u_C3R>;
constexpr auto kUp32fC1 =
    Up<float, 1, vyxiPyramidLayerUpGetSize_32f_C1R, vyxiPyramidLayerUpInit_32f_C1R, vyxiPyramidLayerUp_32f_C1R>;
constexpr auto kUp32fC3 =
    Up<float, 3, vyxiPyramidLayerUpGetSize_32f_C3R, vyxiPyramidLayerUpInit_32f_C3R, vyxiPyramidLayerUp_32f_C3R>;
constexpr auto kFlow8u =
    Flow<u8, vyxiPyramidLayerDownGetSize_8u_C1R, vyxiPyramidLayerDownInit_8u_C1R, vyxiPyramidLayerDown_8u_C1R,
         vyxiOpticalFlowPyrLKInit_8u_C1R, vyxiOpticalFlowPyrLK_8u_C1R>;
constexpr auto kFlow32f =
    Flow<float, vyxiPyramidLayerDownGetSize_32f_C1R, vyxiPyramidLayerDownInit_32f_C1R, vyxiPyramidLayerDown_32f_C1R,
         vyxiOpticalFlowPyrLKInit_32f_C1R, vyxiOpticalFlowPyrLK_32f_C1R>;

// The values after each function are its rate and, for Down, the number of taps.
[[maybe_unused]] const bool kRegistered[] = {
    Add("Pyramid/Down/8u_C1/rate2/5", 0.55, kDown8uC1, 2.0f, 5),
    Add("Pyramid/Down/8u_C3/rate2/5", 2.3, kDown8uC3, 2.0f, 5),
    Add("Pyramid/Down/32f_C1/rate2/5", 0.75, kDown32fC1, 2.0f, 5),
    Add("Pyramid/Down/8u_C1/rate2/7", kNoTarget, kDown8uC1, 2.0f, 7),
    Add("Pyramid/Down/8u_C1/rate1.5/5", kNoTarget, kDown8uC1, 1.5f, 5),
    Add("Pyramid/Down/8u_C3/rate1.5/5", kNoTarget, kDown8uC3, 1.5f, 5),
    Add("Pyramid/Down/16u_C1/rate2/3", kNoTarget, kDown16uC1, 2.0f, 3),
    Add("Pyramid/Down/16u_C1/rate2/5", kNoTarget, kDown16uC1, 2.0f, 5),
    Add("Pyramid/Down/16u_C1/rate1.5/5", kNoTarget, kDown16uC1, 1.5f, 5),
    Add("Pyramid/Down/32f_C1/rate1.5/5", kNoTarget, kDown32fC1, 1.5f, 5),
    Add("Pyramid/Down/32f_C3/rate2/9", kNoTarget, kDown32fC3, 2.0f, 9),
    Add("Pyramid/Up/8u_C1/rate2", 3, kUp8uC1, 2.0f),
    Add("Pyramid/Up/8u_C1/rate1.5", kNoTarget, kUp8uC1, 1.5f),
    Add("Pyramid/Up/8u_C3/rate2", kNoTarget, kUp8uC3, 2.0f),
    Add("Pyramid/Up/16u_C1/rate2", kNoTarget, kUp16uC1, 2.0f),
    Add("Pyramid/Up/16u_C3/rate2", kNoTarget, kUp16uC3, 2.0f),
    Add("Pyramid/Up/32f_C1/rate2", kNoTarget, kUp32fC1, 2.0f),
    Add("Pyramid/Up/32f_C1/rate1.5", kNoTarget, kUp32fC1, 1.5f),
    Add("Pyramid/Up/32f_C3/rate2", kNoTarget, kUp32fC3, 2.0f),
    Add("Pyramid/Flow/8u", 28, kFlow8u),
    Add("Pyramid/Flow/32f", kNoTarget, kFlow32f),
    Add("Subpixel/Window/8u", 0.9, Window<u8, vyxiCopySubpixIntersect_8u_C1R>),
    Add("Subpixel/Window/16u", kNoTarget, Window<u16, vyxiCopySubpixIntersect_16u_C1R>),
    Add("Subpixel/Shifted/32f", 0.7, Shifted<float, float, vyxiCopySubpix_32f_C1R>),
    Add("Subpixel/Shifted/8u16u", kNoTarget, Shifted<u8, u16, vyxiCopySubpix_8u16u_C1R_Sfs, -7>),
    Add("Subpixel/Shifted/8u32f", kNoTarget, Shifted<u8, float, vyxiCopySubpix_8u32f_C1R>),
    Add("Subpixel/Line/8u_C3", kNoTarget, Diagonal),
};

}  // namespace
}  // namespace vyx::bench
