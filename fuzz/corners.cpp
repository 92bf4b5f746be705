/*
 * Fuzzes corner and peak detection: size queries, eigenvalues, the Harris response, line
 * suppression, FastN and 3 x 3 peaks. Run lets the input pick one target, and templates cover the
 * pixel types that share a call shape. Apart from the queries, each target asks for its buffer
 * size, draws filled images, makes the call, and then checks that outputs are complete, padding is
 * untouched or counts are consistent.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void Queries(Input& in) {
  const ImageSize roi = {in.HostileInt(), in.HostileInt()};
  // A refused query leaves its 1 in place, so only a size that was stored wrongly can fail the
  // check.
  int sizes[3] = {1, 1, 1};
  vyxiMinEigenValGetBufferSize_32f_C1R(roi, in.Pick({3, 5}), in.Pick({3, 5}), &sizes[0]);
  vyxiHarrisCornerGetBufferSize(roi, in.Pick({33, 55}), in.HostileInt(), in.Pick({1, 13}), 1, &sizes[1]);
  vyxiFindPeaks3x3GetBufferSize_32s_C1R(roi.width, &sizes[2]);
  Require(*std::min_element(sizes, sizes + 3) > 0, "a size wrapped");
}

// Floats is the number of values written per pixel, 1 or 6; Query must be the size query that
// belongs to Function.
template <typename T, int Floats, auto Query, auto Function>
void Eigen(Input& in) {
  const ImageSize roi = in.Size(36, 52);
  const int aperture = in.Pick({3, 5}), window = in.Mostly(in.Pick({3, 5}));
  const BorderType border = in.Border();
  const Buffer buffer = Sized(in, Query, roi, aperture, window);
  // Only the aperture sets the margin: 1 pixel for 3 and 2 for 5. The window adds nothing to it.
  const auto src = Image<T>::Filled(in, roi, 1, MarginFor(border, aperture / 2));
  const Image<float> dst(in, roi, Floats);
  dst.RequireWrittenUnlessRefused(Function(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(),
                                           dst.HostileStep(in), roi, in.Mostly(in.Between(0, 2)), aperture, window,
                                           border, in.Value<T>(), buffer.data()));
}

// The Harris response, or with a byte destination line suppression.
template <typename T, typename Dst, auto Function>
void Harris(Input& in) {
  // Large images are drawn rarely.
  const ImageSize roi = in.Rarely() ? in.Size(130, 130) : in.Size(30, 30);
  const int mask = in.Pick({33, 55}), window = in.Between(0, 12), filter = in.Mostly(in.Pick({2, 2, 5, 8}));
  // Dividing by 22 turns the mask codes 33 and 55 into reaches of 1 and 2. With a window of 4 and
  // mask 55, the lead is 1 + 2 = 3 and the trail 2 + 2 = 4; an even window reaches further after
  // the pixel than before it.
  const int lead = (window - 1) / 2 + mask / 22, trail = window / 2 + mask / 22;
  const BorderType border = in.Border();
  const Margin before = MarginFor(border, lead), after = MarginFor(border, trail);
  const Buffer buffer = Sized(in, vyxiHarrisCornerGetBufferSize, roi, mask, window, kDataType<T>, 1);
  // The top and left need the lead, the bottom and right the trail.
  const auto src = Image<T>::Filled(in, roi, 1, {before.top, after.bottom, before.left, after.right});
  const Image<Dst> dst(in, roi);
  // The two kinds of function take different arguments, so the choice must be made at compile
  // time: line suppression also reads a feature image and takes one float fewer.
  if constexpr (kIs<Dst, u8>) {
    const auto features = Image<u8>::Filled(in, roi);
    dst.RequireWrittenUnlessRefused(Function(src.data(), src.HostileStep(in), in.MaybeNull(features.data()),
                                             features.HostileStep(in), dst.data(), dst.step(), roi, filter, mask,
                                             window, in.HostileFloat(), border, in.Value<T>(), buffer.data()));
  } else {
    dst.RequireWrittenUnlessRefused(Function(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(), dst.step(), roi,
                                             filter, mask, window, in.HostileFloat(), in.HostileFloat(), border,
                                             in.Value<T>(), buffer.data()));
  }
}

void FastN(Input& in) {
  // The spec is made for one size and used on a region drawn independently, so the region can be
  // the larger.
  const ImageSize size = in.Size(60, 30), roi = in.Size(60, 30);
  const int radius = in.Mostly(in.Pick({1, 2, 3, 5, 7, 9})), bins = in.Mostly(in.Between(1, 64));
  // A radius of 3 gives arcs from 9 to 14. Masking the radius with 15 keeps the product small when
  // the radius is an extreme value.
  const int arc = in.Mostly(3 * (radius & 15) + in.Between(0, 5)),
            option = in.Mostly(in.Pick({4, 5, 0x24, 0x26, 0x27}));
  const Buffer specBytes = Sized(in, vyxiFastNGetSize, size, radius, arc, bins, option, DataType8u, 1);
  auto* const spec = specBytes.as<FastNSpec>();
  if (vyxiFastNInit(size, radius, arc, bins, option, in.MostlyBetween(0, 90), DataType8u, 1, spec) != StatusOk) return;
  // The first byte is changed after a successful Init, and before the buffer query, so that both
  // the query and the detector meet the altered spec.
  if (in.Rarely()) specBytes.data()[0] = in.Between(9, 255);

  const Buffer buffer = Sized(in, vyxiFastNGetBufferSize, spec, roi);
  const auto src = Image<u8>::Filled(in, size), corners = Image<u8>::Filled(in, roi),
             scores = Image<u8>::Filled(in, roi);
  const ImagePoint offset = {in.Mostly(in.Between(-9, 30)), in.Mostly(in.Between(-9, 15))};
  int count = 0, listed = 0;
  const Status status =
      vyxiFastN_8u_C1R(src.data(), src.step(), corners.data(), corners.step(), in.MaybeNull(scores.data()),
                       scores.step(), &count, offset, roi, spec, buffer.data());
  // The padding must be intact whatever the status, since a refused call may not write there
  // either.
  corners.RequirePaddingUntouched();
  scores.RequirePaddingUntouched();

  const int capacity = in.Between(0, 40);
  // The list has room for exactly the capacity, possibly none.
  const Buffer list(in, capacity * kSizeOf<FastNCorner>, alignof(FastNCorner));
  vyxiFastN2DToVec_8u(corners.data(), corners.step(), scores.data(), scores.step(), list.as<FastNCorner>(), roi,
                      capacity, &listed, spec);
  // The number listed is compared with the full count, not with the capacity: 50 corners and room
  // for 40 must still report 50. The comparison applies only if the detector returned StatusOk.
  Require(status != StatusOk || listed == count, "the list and the detector disagree");
}

template <typename T, auto Function>
void Peaks(Input& in) {
  const ImageSize roi = in.Size(40, 12);
  const int capacity = in.Between(0, 40);
  const Buffer buffer = Sized(in, vyxiFindPeaks3x3GetBufferSize_32f_C1R, roi.width);
  const Buffer peaks(in, capacity * kSizeOf<ImagePoint>, alignof(ImagePoint));
  const auto src = Image<T>::Filled(in, roi);
  // It has no initial value, so a status of StatusOk or above must mean that the function has
  // written it.
  int count;
  if (Function(src.data(), src.HostileStep(in), roi, in.Value<T>(), peaks.as<ImagePoint>(), capacity,
               in.MaybeNull(&count), in.Mostly(in.Bool()), in.Mostly(in.Between(1, 3)), buffer.data()) < StatusOk)
    return;
  Require(count >= 0 && count <= capacity, "more peaks than room");
  // Only the first entries, as many as were counted, have to be written; the rest of the list may
  // stay untouched.
  peaks.RequireInitialised(0, count * kSizeOf<ImagePoint>);
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      Queries,
      Eigen<u8, 1, vyxiMinEigenValGetBufferSize_8u32f_C1R, vyxiMinEigenValBorder_8u32f_C1R>,
      Eigen<float, 6, vyxiEigenValsVecsGetBufferSize_32f_C1R, vyxiEigenValsVecsBorder_32f_C1R>,
      Harris<u8, float, vyxiHarrisCorner_8u32f_C1R>,
      Harris<float, float, vyxiHarrisCorner_32f_C1R>,
      Harris<u8, u8, vyxiLineSuppression_8u_C1R>,
      FastN,
      Peaks<i32, vyxiFindPeaks3x3_32s_C1R>,
      Peaks<float, vyxiFindPeaks3x3_32f_C1R>,
  })(in);
}

}  // namespace vyx::fuzz
