/*
 * Calls the pyramid size queries, the layer filters for both directions, the subpixel copies, the
 * line sampler and the optical flow tracker. Run picks one of them by element type and channel
 * count. Layer and Flow follow the order the library needs: query sizes, allocate, initialise a
 * state inside that memory, then run with it. Their init statuses are ignored, so the final call
 * also meets states that were not set up.
 */
#include <vector>

#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

// The outputs start at values that pass, so a query that refuses and writes nothing is accepted,
// and only a stored size out of range fails. The a and aL filled by the down queries are reused as
// outputs of the up queries.
void QueryAnything(Input& in) {
  const ImageSize roi = {in.HostileInt(), in.HostileInt()};
  const ImageSizeL wide = {in.HostileInt64(), in.HostileInt64()};
  const float rate = in.MostlyBetween(1, 10);
  const int k = in.HostileInt();
  ImageSize a = {1, 1}, b = {1, 1};
  ImageSizeL aL = {1, 1}, bL = {1, 1};
  int state = 1, buffer = 0;
  i64 stateL = 1, bufferL = 0;
  vyxiGetPyramidDownROI(roi, &a, rate);
  vyxiGetPyramidDownROI_L(wide, &aL, rate);
  vyxiGetPyramidUpROI(roi, in.MaybeNull(&a), &b, rate);
  vyxiGetPyramidUpROI_L(wide, &aL, &bL, rate);
  Require(a.width > 0 && b.height > 0 && aL.width > 0 && bL.height > 0, "a level size wrapped");

  // The parameter exists only so that the query runs, as the argument, before the body looks at
  // the outputs. The status itself is not used.
  const auto requirePositive = [&](Status) {
    Require(state > 0 && buffer >= 0 && stateL > 0 && bufferL >= 0, "a size wrapped");
  };
  requirePositive(vyxiPyramidLayerUpGetSize_8u_C3R(roi, rate, k, &state));
  requirePositive(vyxiPyramidLayerUpGetSize_32f_C1R_L(wide, rate, k, &stateL));
  requirePositive(vyxiOpticalFlowPyrLKGetSize(k, roi, in.Between(0, 13), 0, &state));
  // With a rate of 1.01 even a side of 2^63 shrinks to 1 in about 4400 divisions, so the level
  // count stays small from here on.
  if (rate < 1.01f) return;  // the others count levels, of which there can be many millions
  requirePositive(vyxiPyramidGetSize(&state, &buffer, k, roi, rate));
  requirePositive(vyxiPyramidGetSize_L(&stateL, &bufferL, k, wide, rate));
  requirePositive(vyxiPyramidLayerDownGetSize_16u_C3R(roi, rate, k, &state, in.MaybeNull(&buffer)));
  requirePositive(vyxiPyramidLayerDownGetSize_32f_C1R_L(wide, rate, k, &stateL, &bufferL));
}

// One body serves both directions and both size types. It draws the kernel, sizes and initialises
// the state for the size called largest, then filters an image of size from, which may be bigger
// than that.
template <typename T, int Channels, auto GetSize, auto Init, auto RunLayer, typename Size = ImageSize>
void Layer(Input& in) {
  using Int = decltype(Size::width);
  using Tap = std::conditional_t<kIs<T, float>, float, i16>;
  // The direction is read off the signature: an up query has one size output, while a down query
  // has a second one for the work buffer and cannot be called with these four arguments.
  constexpr bool kUp = std::is_invocable_v<decltype(GetSize), Size, float, int, Int*>;
  const auto sized = [](ImageSize size) { return Size{size.width, size.height}; };
  const ImageSize largest = in.Size(kUp ? 30 : 70, 24), from = in.Bool() ? largest : in.Size(30, 24);
  // The listed rates include values just beside 2 and just above 1, and 2 itself is listed twice
  // to come up more often.
  const float rate = in.Bool() ? in.Pick({2.0f, 2.0f, 1.99999f, 2.00001f, 1.0000001f, 10.0f}) : in.MostlyBetween(1, 4);
  const bool binomial = in.Bool();
  // The last form gives odd sizes from 3 to 13. The rare one also gives even, zero and negative
  // sizes.
  const int k = binomial ? 5 : in.Rarely() ? in.Between(-3, 45) : 2 * in.Between(1, 6) + 1;
  const auto kernel = Values<Tap>(in, k);
  // Five taps fit because binomial fixed k at 5.
  if (binomial) std::ranges::copy(std::initializer_list<Tap>{1, 4, 6, 4, 1}, kernel.data());

  Int stateSize = 0, bufferSize = 0;
  // Stays null until Init stores a pointer, and goes to RunLayer as Init left it.
  std::conditional_t<kUp, PyramidLayerUpState, PyramidLayerDownState>* state = nullptr;
  ImageSize to = {1, 1}, other = {1, 1};
  if constexpr (kUp) {
    if (GetSize(sized(largest), rate, k, &stateSize) != StatusOk) return;
    // The query yields two sizes, and the destination is drawn between them side by side. Both
    // start at 1 by 1, so there is something to draw from even if the query writes nothing.
    vyxiGetPyramidUpROI(from, &to, &other, rate);
    to = {in.Between(to.width, other.width), in.Between(to.height, other.height)};
  } else {
    if (GetSize(sized(largest), rate, k, &stateSize, &bufferSize) != StatusOk) return;
    vyxiGetPyramidDownROI(from, &to, rate);
  }
  // For the up direction bufferSize is still 0 here, and that buffer is not passed on.
  const Buffer memory(in, stateSize), buffer(in, bufferSize);
  const auto init = [&](auto... rest) {
    Init(&state, sized(largest), rate, in.MaybeNull(kernel.data()), k, in.Mostly(PyramidModeLinear), memory.data(),
         rest...);
  };
  if constexpr (kUp) {
    init();
  } else {
    init(in.MaybeNull(buffer.data()));
  }

  // Must come before dst is built: the image then has the very size that is passed, even when that
  // size does not suit the rate.
  if (in.Rarely()) to = in.Size(70, 24);
  const auto src = Image<T>::Filled(in, from, Channels);
  const Image<T> dst(in, to, Channels);
  dst.RequireWrittenUnlessRefused(RunLayer(in.MaybeNull(src.data()), src.HostileStep(in), sized(from), dst.data(),
                                           dst.HostileStep(in), sized(to), state));
}

// The ranges extend beyond the 40 by 20 bounds used for the images, so a window can lie partly or
// wholly outside.
ImagePoint32f AnyPoint(Input& in) { return {in.MostlyBetween(-10, 50), in.MostlyBetween(-10, 40)}; }

template <typename Src, typename Dst, auto Shift, auto Window>
void Subpixel(Input& in) {
  const ImageSize from = in.Size(40, 20), to = in.Size(40, 20);
  const ImagePoint32f point = AnyPoint(in);
  const Image<Dst> dst(in, to);
  // Appends a scale factor for the u8 to u16 pair only, whose routines take one more argument than
  // the others.
  const auto call = [&](auto copy, auto... arguments) {
    if constexpr (kIs<Src, u8> && kIs<Dst, u16>) {
      dst.RequireWrittenUnlessRefused(copy(arguments..., in.Mostly(in.Between(-20, 20))));
    } else {
      dst.RequireWrittenUnlessRefused(copy(arguments...));
    }
  };
  if (in.Bool()) {
    // This form is given no source size and blends neighbouring pixels, so the source needs one
    // more row and column than the output: 11 by 6 for 10 by 5.
    const auto src = Image<Src>::Filled(in, to, 1, {.bottom = 1, .right = 1});
    call(Shift, in.MaybeNull(src.data()), src.HostileStep(in), dst.data(), dst.HostileStep(in), to, point.x, point.y);
  } else {
    // This form knows the source size, so from is drawn apart from to and no margin is needed.
    const auto src = Image<Src>::Filled(in, from);
    ImagePoint min, max;
    call(Window, src.data(), src.HostileStep(in), from, dst.data(), dst.HostileStep(in), to, point, in.MaybeNull(&min),
         &max);
  }
}

template <typename T, int Channels, auto Sample>
void Line(Input& in) {
  const ImageSize roi = in.Size(20, 20);
  const auto src = Image<T>::Filled(in, roi, Channels);
  const auto coordinate = [&] { return in.Mostly(in.Between(0, 19)); };
  const ImagePoint a = {coordinate(), coordinate()}, b = {coordinate(), coordinate()};
  // A line has as many steps as its longer axis, plus one pixel: (2, 3) to (9, 5) is max(7, 2) = 7
  // steps and 8 pixels. Widening to 64 bits before subtracting keeps extreme coordinates from
  // overflowing.
  const i64 steps = std::max(std::abs(i64{a.x} - b.x), std::abs(i64{a.y} - b.y));
  // Coordinates from 0 to 19 need at most 20 pixels. The cap keeps the cast in range and the image
  // small when a coordinate is far larger.
  const Image<T> dst(in, {static_cast<int>(std::min<i64>(steps, 20)) + 1, 1}, Channels);
  dst.RequireWrittenUnlessRefused(Sample(src.data(), src.HostileStep(in), roi, dst.data(), a, b));
}

// Builds two pyramids over random images, then tracks a few points from one to the other. The
// state is sized for region and window, drawn independently of the image size.
template <typename T, auto Init, auto Track>
void Flow(Input& in) {
  const ImageSize roi = in.Size(48, 36), region = in.Size(56, 44);
  const float rate = in.MostlyBetween(1.2f, 3);
  const int levels = in.Between(1, 4), window = in.Between(1, 18), count = in.Between(1, 4);
  int recordSize = 0, chainSize = 0, stateSize = 0;
  if (vyxiPyramidGetSize(&recordSize, &chainSize, levels, roi, rate) != StatusOk ||
      vyxiOpticalFlowPyrLKGetSize(window, region, kDataType<T>, 0, &stateSize) != StatusOk)
    return;

  const Buffer records[2] = {{in, recordSize}, {in, recordSize}}, chain(in, chainSize), memory(in, stateSize);
  PyramidRecord* pyramids[2] = {};
  // Owns the level images until Track has run. Growing the vector moves the Image objects, so the
  // pointers stored in the records rely on the pixels staying where they are.
  std::vector<Image<T>> images;
  for (const int p : {0, 1}) {
    vyxiPyramidInit(&pyramids[p], levels, roi, rate, records[p].data(), chain.data());
    // The record is a copy, but its pRoi, pImage and pStep members point to the pyramid's own
    // arrays, so the assignments below reach the pyramid that Track reads.
    const auto record = ReadUnaligned<PyramidRecord>(pyramids[p]);
    // The bound is inclusive: level is the index of the last level, so a value of 3 means four
    // images.
    for (int l = 0; l <= record.level; ++l) {
      const Image<T>& image = images.emplace_back(Image<T>::Filled(in, record.pRoi[l]));
      record.pImage[l] = in.MaybeNull(AsBytes(image.rows()).first);
      record.pStep[l] = image.HostileStep(in);
    }
  }
  OpticalFlowPyrLKState* state = nullptr;
  Init(&state, region, window, 0, memory.data());
  std::vector<ImagePoint32f> points(count), estimates(count);
  for (int i = 0; i < count; ++i) {
    points[i] = AnyPoint(in);
    // The estimate starts either at the point itself or somewhere unrelated.
    estimates[i] = in.Bool() ? AnyPoint(in) : points[i];
  }
  const Image<i8> statuses(in, {count, 1});
  const Image<float> errors(in, {count, 1});
  // The window mostly matches the one given to Init, and the level mostly lies between 0 and the
  // number requested.
  const Status status = Track(pyramids[0], in.MaybeNull(pyramids[1]), points.data(), estimates.data(), statuses.data(),
                              errors.data(), count, in.Mostly(window), in.Mostly(in.Between(0, levels)),
                              in.Between(0, 9), in.MostlyBetween(0, 0.1f), state);
  statuses.RequireWrittenUnlessRefused(status);
  errors.RequireWrittenUnlessRefused(status);
}

}  // namespace

void Run(Input& in) {
  // The entries ending in ImageSizeL switch Layer to the 64-bit sizes that the _L routines take.
  in.Pick({
      QueryAnything,
      Layer<u8, 1, vyxiPyramidLayerDownGetSize_8u_C1R, vyxiPyramidLayerDownInit_8u_C1R, vyxiPyramidLayerDown_8u_C1R>,
      Layer<u8, 3, vyxiPyramidLayerDownGetSize_8u_C3R, vyxiPyramidLayerDownInit_8u_C3R, vyxiPyramidLayerDown_8u_C3R>,
      Layer<u16, 1, vyxiPyramidLayerDownGetSize_16u_C1R, vyxiPyramidLayerDownInit_16u_C1R,
            vyxiPyramidLayerDown_16u_C1R>,
      Layer<u16, 3, vyxiPyramidLayerDownGetSize_16u_C3R, vyxiPyramidLayerDownInit_16u_C3R,
            vyxiPyramidLayerDown_16u_C3R>,
      Layer<float, 1, vyxiPyramidLayerDownGetSize_32f_C1R, vyxiPyramidLayerDownInit_32f_C1R,
            vyxiPyramidLayerDown_32f_C1R>,
      Layer<float, 3, vyxiPyramidLayerDownGetSize_32f_C3R, vyxiPyramidLayerDownInit_32f_C3R,
            vyxiPyramidLayerDown_32f_C3R>,
      Layer<float, 1, vyxiPyramidLayerDownGetSize_32f_C1R_L, vyxiPyramidLayerDownInit_32f_C1R_L,
            vyxiPyramidLayerDown_32f_C1R_L, ImageSizeL>,
      Layer<u8, 1, vyxiPyramidLayerUpGetSize_8u_C1R, vyxiPyramidLayerUpInit_8u_C1R, vyxiPyramidLayerUp_8u_C1R>,
      Layer<u8, 3, vyxiPyramidLayerUpGetSize_8u_C3R, vyxiPyramidLayerUpInit_8u_C3R, vyxiPyramidLayerUp_8u_C3R>,
      Layer<u16, 1, vyxiPyramidLayerUpGetSize_16u_C1R, vyxiPyramidLayerUpInit_16u_C1R, vyxiPyramidLayerUp_16u_C1R>,
      Layer<u16, 3, vyxiPyramidLayerUpGetSize_16u_C3R, vyxiPyramidLayerUpInit_16u_C3R, vyxiPyramidLayerUp_16u_C3R>,
      Layer<float, 1, vyxiPyramidLayerUpGetSize_32f_C1R, vyxiPyramidLayerUpInit_32f_C1R, vyxiPyramidLayerUp_32f_C1R>,
      Layer<float, 3, vyxiPyramidLayerUpGetSize_32f_C3R, vyxiPyramidLayerUpInit_32f_C3R, vyxiPyramidLayerUp_32f_C3R>,
      Layer<float, 1, vyxiPyramidLayerUpGetSize_32f_C1R_L, vyxiPyramidLayerUpInit_32f_C1R_L,
            vyxiPyramidLayerUp_32f_C1R_L, ImageSizeL>,
      Subpixel<u8, u8, vyxiCopySubpix_8u_C1R, vyxiCopySubpixIntersect_8u_C1R>,
      Subpixel<u8, u16, vyxiCopySubpix_8u16u_C1R_Sfs, vyxiCopySubpixIntersect_8u16u_C1R_Sfs>,
      Subpixel<u8, float, vyxiCopySubpix_8u32f_C1R, vyxiCopySubpixIntersect_8u32f_C1R>,
      Subpixel<u16, u16, vyxiCopySubpix_16u_C1R, vyxiCopySubpixIntersect_16u_C1R>,
      Subpixel<u16, float, vyxiCopySubpix_16u32f_C1R, vyxiCopySubpixIntersect_16u32f_C1R>,
      Subpixel<float, float, vyxiCopySubpix_32f_C1R, vyxiCopySubpixIntersect_32f_C1R>,
      Line<u8, 3, vyxiSampleLine_8u_C3R>,
      Line<float, 1, vyxiSampleLine_32f_C1R>,
      Flow<u8, vyxiOpticalFlowPyrLKInit_8u_C1R, vyxiOpticalFlowPyrLK_8u_C1R>,
      Flow<u16, vyxiOpticalFlowPyrLKInit_16u_C1R, vyxiOpticalFlowPyrLK_16u_C1R>,
      Flow<float, vyxiOpticalFlowPyrLKInit_32f_C1R, vyxiOpticalFlowPyrLK_32f_C1R>,
  })(in);
}

}  // namespace vyx::fuzz
