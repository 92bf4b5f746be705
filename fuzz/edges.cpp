/*
 * Exercises the Canny edge detectors and the two Hough line searches, along with their size
 * queries. One case calls only the queries, with extreme arguments; the others draw a modest
 * region, ask for the sizes, allocate exactly that much and run the function. The Hough cases also
 * check what comes back: the count must fit the room offered, and the reported points must be
 * initialised or lie on set pixels.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void QueryAnything(Input& in) {
  const ImageSize roi = {in.HostileInt(), in.HostileInt()};
  const ImagePointPolar delta = {in.HostileFloat(), in.HostileFloat()};
  // Each size starts at 1, so a query that refuses, or is given null and writes nothing, still
  // passes the check at the end. Only a written zero or negative value fails it.
  int given = 1, bordered = 1, spec = 1, buffer = 1, wrapped = 1;
  i64 wide = 1;
  vyxiCannyGetSize(roi, in.MaybeNull(&given));
  vyxiCannyGetSize_L({in.HostileInt64(), in.HostileInt64()}, in.MaybeNull(&wide));
  vyxiCannyBorderGetSize(roi, 0, in.Mostly(MaskSize5x5), 0, in.MaybeNull(&bordered));
  // This size is judged only when the status is StatusOk, because the query may report an overflow
  // through a warning instead. The sizes below are judged whatever their queries returned.
  if (vyxiHoughLineGetSize_8u_C1R(roi, delta, in.HostileInt(), in.MaybeNull(&wrapped)) == StatusOk)
    Require(wrapped > 0, "a size wrapped without the warning");
  vyxiHoughProbLineGetSize_8u_C1R(roi, delta, in.MaybeNull(&spec), &buffer);
  Require(given > 0 && wide > 0 && bordered > 0 && spec > 0 && buffer > 0, "a size wrapped");
}

GradientNorm Norm(Input& in) { return in.Mostly(in.Pick({GradientNormL1, GradientNormL2})); }

// Plain and Wide differ only in the arguments between the destination step and the buffer: Wide
// takes the widened roi and a norm as well. The lambda passes these as rest, and both forms share
// the buffer sized by the plain query.
template <typename T, auto Plain, auto Wide>
void Canny(Input& in) {
  const ImageSize roi = in.Size(70, 20);
  int size = 0;
  if (vyxiCannyGetSize(roi, &size)) return;
  const Buffer buffer(in, size);
  const auto dx = Image<T>::Filled(in, roi), dy = Image<T>::Filled(in, roi);
  const Image<u8> dst(in, roi);
  // The two ranges overlap between 100 and 200, so low can exceed high, as with 180 and 120.
  const float low = in.MostlyBetween(0, 200), high = in.MostlyBetween(100, 500);
  const auto call = [&](auto detect, auto... rest) {
    return detect(in.MaybeNull(dx.data()), dx.HostileStep(in), dy.data(), dy.HostileStep(in), dst.data(),
                  dst.HostileStep(in), rest..., in.MaybeNull(buffer.data()));
  };
  dst.RequireWrittenUnlessRefused(in.Bool() ? call(Plain, roi, low, high)
                                            : call(Wide, Widen(roi), low, high, Norm(in)));
}

void CannyBorder(Input& in) {
  const ImageSize roi = in.Size(70, 20);
  const MaskSizeCode mask = in.Mostly(in.Pick({MaskSize3x3, MaskSize5x5}));
  const GradientFilterType filter = in.Mostly(in.Pick({GradientFilterSobel, GradientFilterScharr}));
  const BorderType border = in.Border();
  int size = 0;
  if (vyxiCannyBorderGetSize(roi, filter, mask, DataType8u, &size)) return;
  const Buffer buffer(in, size);
  // A 3x3 mask reaches one pixel past the roi and a 5x5 mask two. Any mask other than 3x3 gets the
  // margin of two.
  const auto src = Image<u8>::Filled(in, roi, 1, MarginFor(border, mask == MaskSize3x3 ? 1 : 2));
  const Image<u8> dst(in, roi);
  dst.RequireWrittenUnlessRefused(vyxiCannyBorder_8u_C1R(
      in.MaybeNull(src.data()), in.Rarely() ? 0 : src.step(), dst.data(), dst.step(), roi, filter, mask, border,
      in.Value<u8>(), in.MostlyBetween(0, 500), in.MostlyBetween(300, 3000), Norm(in), buffer.data()));
}

// Finer steps only take longer.
constexpr int kMostBytes = 1 << 16;

// The first step is drawn up to 2 or up to 150. A 50 by 20 image has a diagonal of about 54, so a
// step of 150 spans it whole. The limit of 3.3 on the second step lies just past pi.
ImagePointPolar Steps(Input& in) {
  return {in.MostlyBetween(0.2f, in.Pick({2.0f, 150.0f})), in.MostlyBetween(0.02f, 3.3f)};
}

void HoughLine(Input& in) {
  const ImageSize roi = in.Size(50, 20);
  const ImagePointPolar delta = Steps(in);
  // A room of 0 is a valid draw and leaves no space for even one line.
  const int room = in.Between(0, 20), threshold = in.Mostly(in.Between(1, 9));
  int size = 0, count;
  if (vyxiHoughLineGetSize_8u_C1R(roi, delta, room, &size) || size > kMostBytes) return;
  const Buffer buffer(in, size), output(in, room * kSizeOf<ImagePointPolar>, 4);
  const auto src = Image<u8>::Filled(in, roi);
  auto* const lines = in.MaybeNull(output.as<ImagePointPolar>());
  // The corners can come in reversed order, since their ranges overlap: the first may start at 10
  // while the second ends at -10.
  ImagePointPolar region[2] = {{in.MostlyBetween(-90, 20), in.MostlyBetween(-1, 2)},
                               {in.MostlyBetween(-20, 90), in.MostlyBetween(1, 4)}};
  const Status status =
      in.Bool() ? vyxiHoughLine_8u32f_C1R(src.data(), src.HostileStep(in), roi, delta, threshold, lines, room, &count,
                                          buffer.data())
                : vyxiHoughLine_Region_8u32f_C1R(src.data(), src.HostileStep(in), roi, lines, in.MaybeNull(region),
                                                 room, &count, delta, threshold, buffer.data());
  // Negative statuses are errors and end the case. Warnings go on to the checks. count has no
  // initial value, so it must not be read before this test.
  if (status < StatusOk) return;
  Require(count >= 0 && count <= room, "more lines than room");
  // Only the first count entries must be written. With a count of 3 and room for 20, the other 17
  // are not checked.
  output.RequireInitialised(0, count * kSizeOf<ImagePointPolar>);
}

void HoughProbLine(Input& in) {
  const ImageSize roi = in.Size(50, 20);
  const ImagePointPolar delta = Steps(in);
  int specSize = 0, bufferSize = 0, count;
  if (vyxiHoughProbLineGetSize_8u_C1R(roi, delta, &specSize, &bufferSize) ||
      std::max(specSize, bufferSize) > kMostBytes)
    return;
  const int room = in.Between(0, 40);
  // Each segment takes two points, so a room of 40 needs space for 80.
  const Buffer spec(in, specSize), buffer(in, bufferSize), output(in, kSizeOf<ImagePoint> * 2 * room, 4);
  // The search reads the spec that this call fills in, so a nonzero status has to end the case
  // here.
  if (vyxiHoughProbLineInit_8u32f_C1R(roi, delta, in.HostileInt(), in.MaybeNull(spec.as<HoughProbLineSpec>()))) return;
  const auto src = Image<u8>::Filled(in, roi);
  auto* const ends = output.as<ImagePoint>();
  if (vyxiHoughProbLine_8u32f_C1R(in.MaybeNull(src.data()), src.step(), roi, in.Mostly(in.Between(1, 9)),
                                  in.Mostly(in.Between(0, 9)), in.Mostly(in.Between(0, 3)), ends, room, &count,
                                  buffer.data(), spec.as<HoughProbLineSpec>()) < StatusOk)
    return;
  Require(count >= 0 && count <= room, "more segments than room");
  // Segment i has its ends at 2 * i and 2 * i + 1, so a count of 3 checks ends[0] to ends[5].
  for (int i = 0; i < 2 * count; ++i) Require(src.rows()[ends[i].y][ends[i].x] != 0, "a segment ends on a clear pixel");
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      QueryAnything,
      Canny<i16, vyxiCanny_16s8u_C1R, vyxiCanny_16s8u_C1R_L>,
      Canny<float, vyxiCanny_32f8u_C1R, vyxiCanny_32f8u_C1R_L>,
      CannyBorder,
      HoughLine,
      HoughProbLine,
  })(in);
}

}  // namespace vyx::fuzz
