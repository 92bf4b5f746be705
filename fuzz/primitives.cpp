/*
 * Calls the core and image routines directly and checks more than their memory use. Border copies
 * an image into a larger frame, Region runs one operation over two-dimensional images, and Runs
 * passes one-dimensional arrays through the math, conversion, maximum and sort routines. Most
 * calls end in a check of the destination against the returned status. Runs also checks the
 * floating point control state, the index of the maximum and the sorted order.
 */
#include <cmath>

#include "core/convert.h"
#include "core/float_state.h"
#include "core/order.h"
#include "core/polar.h"
#include "core/sqrt.h"
#include "image/arithmetic.h"
#include "image/copy.h"
#include "image/copy_border.h"
#include "image/threshold.h"
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void Border(Input& in) {
  const BorderType kind = in.Pick({BorderReplicate, BorderMirror, BorderConstant, BorderNeutral});
  const int bytes = in.Between(1, 16);
  const ImageSize size = in.Size(40, 6);
  const Margin frame = {in.Between(0, 9), in.Between(0, 9), in.Between(0, 90), in.Between(0, 90)};
  // Sides below 1 count as 1, so the outer size stays positive even when the source is empty.
  const ImageSize outer = {frame.left + std::max(size.width, 1) + frame.right,
                           frame.top + std::max(size.height, 1) + frame.bottom};
  // Source and destination are the same rows here, so the border goes into the margin allocated
  // around the image. BorderConstant stays out because this call passes null for the value.
  if (in.Bool() && kind != BorderConstant) {
    const auto image = Image<u8>::Filled(in, size, bytes, frame);
    CopyBorder(kind, bytes, image.rows(), Widen(size), image.rows(), Widen(outer), frame.top, frame.left, nullptr);
    return image.RequirePaddingUntouched();
  }
  const auto src = Image<u8>::Filled(in, size, bytes), value = Values<u8>(in, bytes);
  const Image<u8> dst(in, outer, bytes);
  // Now and then an offset no longer agrees with the frame that outer was built from. Both
  // branches become 64-bit, the wider of the two types.
  const auto offset = [&](int sane) { return in.Rarely() ? in.HostileInt64() : sane; };
  dst.RequireWrittenUnlessRefused(CopyBorder(kind, bytes, {in.MaybeNull(src.data()), src.HostileStep(in)}, Widen(size),
                                             {dst.data(), dst.HostileStep(in)}, Widen(outer), offset(frame.top),
                                             offset(frame.left), in.MaybeNull(value.data())));
}

template <typename T>
void Region(Input& in) {
  const ImageSize roi = in.Size(80, 5);
  const ImageSizeL size = Widen(roi);
  const auto first = Image<T>::Filled(in, roi), second = Image<T>::Filled(in, roi);
  const Image<T> result(in, roi);
  const Rows<const T> src = {in.MaybeNull(first.data()), first.step()};
  const Rows<T> dst = result.rows();
  const T value = in.Value<T>();
  const int scale = in.Mostly(in.Between(-17, 32));

  // For u8 and u16, operations 3 and 4 both end in ThresholdGTVal. For i16 and float, 3 is
  // Threshold and 4 is the multiplication. Another element type would need its own branch for 4,
  // or the lambda would end without a return.
  const auto run = [&]() -> Status {
    const int operation = in.Between(0, 4);
    if (operation == 0) return Copy(src, dst, size);
    if (operation == 1) return Set(value, dst, size);
    if (operation == 2) return Sub_L(src, second.rows(), dst, IsEmpty(size) ? ImageSizeL{} : size, scale);
    if constexpr (kIs<T, u8, u16>) {
      return ThresholdGTVal(src, dst, size, value, in.Value<T>());
    } else {
      if (operation == 3) return Threshold(src, dst, size, value, in.Between(0, 4));
      if constexpr (kIs<T, i16>) return MulC_16s_C1RSfs(src, value, dst, size, scale);
      if constexpr (kIs<T, float>) return MulC_32f_C1R(src, value, dst, size);
    }
  };
  result.RequireWrittenUnlessRefused(run());
}

void Runs(Input& in) {
  const int length = in.Between(-1, 100), scale = in.Mostly(in.Between(-17, 18));
  const auto x = Values<float>(in, length), y = Values<float>(in, length);
  const auto words = Values<i16>(in, length);
  // The first argument serves only to deduce T. The destination is a one-row image, so the same
  // check as for pictures covers a plain array.
  const auto check = [&]<typename T>(T, auto routine) {
    const Image<T> dst(in, {length, 1});
    dst.RequireWrittenUnlessRefused(routine(in.MaybeNull(dst.data())));
  };
  check(0.0f, [&](float* dst) { return SqrtCheck_32f(x.data(), dst, length); });
  check(0.0f, [&](float* dst) { return Magnitude_32f(x.data(), y.data(), dst, length); });
  check(0.0f, [&](float* dst) { return Atan2_32f(y.data(), x.data(), dst, length); });
  check(i16{}, [&](i16* dst) { return Magnitude_16s_Sfs(words.data(), words.data(), dst, length, scale); });
  // Whatever rounding and invalid flag the caller has, the conversions give them back.
  const u32 callerState = mxcsr::kExceptionMasks | in.Pick<u32>({0x0000, 0x2000, 0x4000, 0x6000}) |
                          (in.Bool() ? mxcsr::kInvalidFlag : 0) | (in.Bool() ? mxcsr::kDenormalsAreZero : 0);
  const auto convert = [&](auto* dst, RoundMode mode) {
    const u32 entry = _mm_getcsr();
    // The exception masks are part of this state, so an invalid conversion sets a flag instead of
    // trapping.
    _mm_setcsr(callerState);
    const Status status = Convert_Sfs(x.data(), dst, length, mode, scale);
    const u32 exit = _mm_getcsr();
    // The harness gets its own state back before Require runs, so a failed check is not reported
    // under the caller's rounding mode.
    _mm_setcsr(entry);
    // The xor leaves the bits that changed, and the mask picks those that must not. Going in with
    // 0x2000 and out with 0x4000 leaves 0x6000 and fails; a newly raised inexact flag is outside
    // the mask and passes.
    Require(((exit ^ callerState) & (mxcsr::kRounding | mxcsr::kInvalidFlag | mxcsr::kDenormalsAreZero)) == 0,
            "the caller's rounding, invalid flag or subnormals did not come back");
    return status;
  };
  check(u8{}, [&](u8* dst) { return convert(dst, in.Mostly(in.Between(0, 2))); });
  check(u16{}, [&](u16* dst) { return convert(dst, in.Mostly(in.Between(0, 2))); });

  float max;
  int index;
  if (MaxIndx_32f(x.data(), length, &max, &index) == StatusOk)
    Require(std::none_of(x.data(), x.data() + length, [&](float v) { return v > x.data()[index]; }), "not the maximum");

  const auto keys = Values<double>(in, length);
  // NaN ranks after all numbers. A plain < would call it equal to everything and so accept NaN
  // followed by 1, which this order rejects.
  const auto precedes = [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); };
  if (SortAscend_64f_I(keys.data(), length) == StatusOk)
    Require(std::is_sorted(keys.data(), keys.data() + length, precedes), "not sorted");
}

}  // namespace

void Run(Input& in) { in.Pick({Border, Runs, Region<u8>, Region<u16>, Region<i16>, Region<float>})(in); }

}  // namespace vyx::fuzz
