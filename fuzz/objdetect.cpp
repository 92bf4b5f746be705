/*
 * Calls the integral image, rectangle deviation and Haar classifier routines with arguments drawn
 * from one Input. Run picks one instantiation out of a table and calls it; the template arguments
 * tie the element types to the routines that take them. Integrate and Deviate hand the returned
 * status to the destination image's check. Classify instead runs a chain over one state: size
 * query, init, tilting, window query, then the two apply calls. It leaves early if the size query
 * or the init returns a non-zero status.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

ImageSize Grown(ImageSize size, int by) { return {size.width + by, size.height + by}; }

// Extra is how many columns and rows the sum image has beyond the roi. A 10 by 4 roi gives 11 by 5
// with Extra 1, and 12 by 6 with the 2 used for the tilted routines.
template <typename T, typename Sum, int Extra, auto Integral>
void Integrate(Input& in) {
  const ImageSize roi = in.Size(70, 8);
  const auto src = Image<T>::Filled(in, roi);
  const Image<Sum> dst(in, Grown(roi, Extra));
  const auto call = [&](auto... offset) {
    return Integral(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(), dst.HostileStep(in), roi, offset...);
  };
  // The float source form ends at roi; the u8 forms take one more value of the sum type, which the
  // parameter pack of call passes on.
  if constexpr (kIs<T, float>) {
    dst.RequireWrittenUnlessRefused(call());
  } else {
    dst.RequireWrittenUnlessRefused(call(in.Value<Sum>()));
  }
}

// Works in two independent halves. The squared integral is run first and only its squares image is
// checked; StdDev then reads freshly filled images, so it also meets sums that no real picture
// would give.
template <typename Sum, typename Square, typename Out, bool Tilted, auto SqrIntegral, auto StdDev>
void Deviate(Input& in) {
  const ImageSize roi = in.Size(40, 6);
  const auto src = Image<u8>::Filled(in, roi);
  const Image<Sum> sums(in, Grown(roi, 1 + Tilted));
  const Image<Square> squares(in, Grown(roi, 1 + Tilted));
  squares.RequireWrittenUnlessRefused(SqrIntegral(src.data(), src.step(), sums.data(), sums.HostileStep(in),
                                                  in.MaybeNull(squares.data()), squares.step(), roi, in.Value<Sum>(),
                                                  in.Value<Square>()));

  // Any numbers will do as corners, in images that just hold them.
  const ImageRect r = {in.Between(-1, 4), in.Between(-1, 4), in.Between(0, 5), in.Between(0, 5)};
  // Margin runs top, bottom, left, right. In the tilted case a corner (x, y) lands at column x - y
  // and row x + y. For x=1, y=2, width=3, height=4 that needs 10 below, 5 to the left and 2 to the
  // right; upright needs 6 below and 4 to the right. The max with 0 matters because x and y may be
  // -1.
  const Margin reach = Tilted ? Margin{0, std::max(r.x + r.y + r.width + r.height, 0),
                                       std::max(r.y + r.height - r.x, 0), std::max(r.x - r.y + r.width, 0)}
                              : Margin{0, std::max(r.y + r.height, 0), 0, std::max(r.x + r.width, 0)};
  const auto anySums = Image<Sum>::Filled(in, roi, 1, reach);
  const auto anySquares = Image<Square>::Filled(in, roi, 1, reach);
  const Image<Out> dst(in, roi);
  const auto call = [&](auto... scaleFactor) {
    return StdDev(anySums.data(), anySums.step(), anySquares.data(), anySquares.step(), dst.data(), dst.HostileStep(in),
                  roi, r, scaleFactor...);
  };
  // Only the integer output form takes a scale factor.
  if constexpr (kIs<Out, i32>) {
    dst.RequireWrittenUnlessRefused(call(in.HostileInt()));
  } else {
    dst.RequireWrittenUnlessRefused(call());
  }
}

template <typename T, typename Number, auto Init, auto TiltedInit, auto Apply, auto ApplyMixed>
void Classify(Input& in) {
  constexpr int kMostFeatures = 5, kMostRects = 4;
  const int length = in.Between(0, kMostFeatures);
  int counts[kMostFeatures], size = 0;
  for (int& count : counts) count = in.Rarely() ? 0 : in.Between(1, kMostRects);
  // The cap of 1048576 stops a huge size before Buffer is asked for it.
  if (vyxiHaarClassifierGetSize(kDataType<Number>, {in.Mostly(1), 1}, counts, length, &size) || size > 1 << 20) return;

  const bool wild = in.Rarely();  // such a stage can be built and measured, but no image holds it
  ImageRect rects[kMostFeatures * kMostRects];
  for (ImageRect& r : rects) r = {in.Between(2, 4), in.Between(0, 3), in.Between(1, 3), in.Between(1, 3)};
  if (wild) rects[0] = {in.HostileInt(), in.HostileInt(), in.HostileInt(), in.HostileInt()};
  // Init gets three arrays of length values that overlap, starting at 0, 1 and 2. The last one
  // ends at length + 2, so 5 features need 7 numbers.
  const auto weights = Values<Number>(in, kMostFeatures * kMostRects), numbers = Values<Number>(in, length + 2);
  const Buffer memory(in, size);
  auto* state = memory.as<HaarClassifierState>();
  if ((in.Bool() ? TiltedInit : Init)(state, rects, in.MaybeNull(weights.data()), numbers.data(), numbers.data() + 1,
                                      numbers.data() + 2, counts, length))
    return;
  // The temporary flags live until the end of this full expression, so they outlast the call.
  vyxiTiltHaarFeatures_32f(in.MaybeNull(Values<u8>(in, length).data()), in.Bool(), state);
  ImageSize window;
  vyxiGetHaarClassifierSize_32f(state, &window);
  if (wild) return;

  const ImageSize roi = in.Size(70, 3);
  // The margin must cover the rectangles drawn above. An upright one reaches at most 4 + 3 = 7 to
  // the right and 3 + 3 = 6 down, within the 8 and 10 given here.
  const auto image = Image<T>::Filled(in, roi, 1, {3, 10, 1, 8});
  const auto norms = Image<Number>::Filled(in, roi);
  const auto mask = Image<u8>::Filled(in, roi);
  int survivors;
  // Both routines work on the same mask, one after the other, so ApplyMixed starts from what Apply
  // left. Their statuses are dropped, which leaves only the padding to check at the end.
  const auto call = [&](auto... scaleFactor) {
    Apply(image.data(), image.HostileStep(in), norms.data(), norms.step(), mask.data(), mask.HostileStep(in), roi,
          &survivors, in.Value<Number>(), state, scaleFactor...);
    ApplyMixed(image.data(), image.step(), in.MaybeNull(image.data()), image.step(), norms.data(),
               norms.HostileStep(in), mask.data(), mask.step(), roi, &survivors, in.Value<Number>(), state,
               scaleFactor...);
  };
  if constexpr (kIs<Number, i32>) {
    call(in.Mostly(-in.Between(0, 70)));
  } else {
    call();
  }
  mask.RequirePaddingUntouched();
}

}  // namespace

void Run(Input& in) {
  // Keep Extra and Tilted in step with the routine named beside them, since they decide how large
  // the images are.
  in.Pick({
      Integrate<float, float, 1, vyxiIntegral_32f_C1R>,
      Integrate<u8, float, 1, vyxiIntegral_8u32f_C1R>,
      Integrate<u8, i32, 1, vyxiIntegral_8u32s_C1R>,
      Integrate<u8, float, 2, vyxiTiltedIntegral_8u32f_C1R>,
      Integrate<u8, i32, 2, vyxiTiltedIntegral_8u32s_C1R>,
      Deviate<float, double, float, false, vyxiSqrIntegral_8u32f64f_C1R, vyxiRectStdDev_32f_C1R>,
      Deviate<i32, double, float, false, vyxiSqrIntegral_8u32s64f_C1R, vyxiRectStdDev_32s32f_C1R>,
      Deviate<i32, i32, i32, false, vyxiSqrIntegral_8u32s_C1R, vyxiRectStdDev_32s_C1RSfs>,
      Deviate<float, double, float, true, vyxiTiltedSqrIntegral_8u32f64f_C1R, vyxiTiltedRectStdDev_32f_C1R>,
      Deviate<i32, double, float, true, vyxiTiltedSqrIntegral_8u32s64f_C1R, vyxiTiltedRectStdDev_32s32f_C1R>,
      Deviate<i32, i32, i32, true, vyxiTiltedSqrIntegral_8u32s_C1R, vyxiTiltedRectStdDev_32s_C1RSfs>,
      Classify<float, float, vyxiHaarClassifierInit_32f, vyxiTiltedHaarClassifierInit_32f,
               vyxiApplyHaarClassifier_32f_C1R, vyxiApplyMixedHaarClassifier_32f_C1R>,
      Classify<i32, float, vyxiHaarClassifierInit_32f, vyxiTiltedHaarClassifierInit_32f,
               vyxiApplyHaarClassifier_32s32f_C1R, vyxiApplyMixedHaarClassifier_32s32f_C1R>,
      Classify<i32, i32, vyxiHaarClassifierInit_32s, vyxiTiltedHaarClassifierInit_32s,
               vyxiApplyHaarClassifier_32s_C1RSfs, vyxiApplyMixedHaarClassifier_32s_C1RSfs>,
  })(in);
}

}  // namespace vyx::fuzz
