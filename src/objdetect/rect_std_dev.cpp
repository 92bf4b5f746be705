// The standard deviation of a window, from four corners of an integral image and four of a squared one.
//
// All six forms take the root of (mean square - squared mean), but each rounds at places of its own, and callers rely
// on the results. So each has its recipe written out, as an overload on the types of its corners.

#include "core/checks.h"
#include "core/float_block.h"
#include "vyxkq/objdetect.h"

namespace vyx {
namespace {

// The window's sum is a - b - c + d.
template <typename V>
struct Corners {
  // CornersOf fills these in the order that Sum expects, so the two must change together. Map
  // carries the four from offsets to row pointers to loaded vectors.
  V a, b, c, d;

  template <typename Convert>
  auto Map(Convert convert) const {
    return Corners<decltype(convert(a))>{convert(a), convert(b), convert(c), convert(d)};
  }
};

struct Offset {
  // Counted in elements and rows from the output pixel. A tilted window can have a negative x.
  i64 x, y;
};

struct Factors {
  float count, reciprocal;
  double wideReciprocal;
  double scale;
};

// 2^-scaleFactor, with the exponent's magnitude taken modulo 32.
double Scale(int scaleFactor) {
  // Negating as unsigned also covers the most negative int. A factor of 3 gives 1/8, -3 gives 8,
  // and 33 acts like 1, giving 1/2.
  const u32 magnitude = scaleFactor < 0 ? -static_cast<u32>(scaleFactor) : scaleFactor;
  const double power = 1u << magnitude % 32;
  return scaleFactor < 0 ? power : 1 / power;
}

// A NaN stays.
VYX_INLINE auto Variance(auto mean, auto meanSquare) { return Max(decltype(mean){}, meanSquare - mean * mean); }

VYX_INLINE F32x4 Sqrt(F32x4 value) { return _mm_sqrt_ps(value); }
// Adding 0.5 and truncating rounds halves up, so 2.5 gives 3. This relies on the value not being
// negative, which holds for a root. A result too large for 32 bits becomes the smallest int.
VYX_INLINE I32x4 ScaleAndRound(F64x4 value, const Factors& f) { return _mm256_cvttpd_epi32(value * f.scale + 0.5); }

struct UprightWindow {
  // The last output pixel reads column Reach + roi.width - 1, hence the step that RectStdDev asks
  // for.
  static i64 Reach(ImageRect r) { return i64{r.x} + r.width; }

  static Corners<Offset> CornersOf(ImageRect r) {
    const i64 right = i64{r.x} + r.width, bottom = i64{r.y} + r.height;
    return {{r.x, r.y}, {right, r.y}, {r.x, bottom}, {right, bottom}};
  }

  static Factors FactorsOf(ImageRect r, double scale) {
    const auto count = static_cast<float>(i64{r.width} * r.height);
    // Both reciprocals start from the count as rounded to float: a window of 4097 x 4097 has
    // 16785409 pixels but counts as 16785408. TiltedWindow takes its wide reciprocal from the
    // exact count.
    return {count, 1 / count, 1.0 / count, scale};
  }

  template <typename V>
  static V Sum(Corners<V> at) {
    return ((at.a - at.b) - at.c) + at.d;
  }

  static F32x4 Deviation(Corners<F32x4> sums, Corners<F64x4> squares, const Factors& f) {
    // The sum's corners are subtracted in single precision and widened afterwards, while the
    // squares stay in doubles until the variance is known.
    const F64x4 mean = ToDouble(Sum(sums)) * f.wideReciprocal;
    return Sqrt(Max(ToFloat(Sum(squares) * f.wideReciprocal - mean * mean), F32x4{}));  // here a NaN gives 0
  }

  static F32x4 Deviation(Corners<I32x4> sums, Corners<F64x4> squares, const Factors& f) {
    // Each squared corner is rounded to float before the subtraction, not after it. The means
    // below are divided by the count, which can round differently from multiplying by a
    // reciprocal.
    const F32x4 coarse = Sum(squares.Map([](F64x4 corner) { return ToFloat(corner); }));
    return Sqrt(Variance(ToFloat(Sum(sums)) / f.count, coarse / f.count));
  }

  static I32x4 Deviation(Corners<I32x4> sums, Corners<I32x4> squares, const Factors& f) {
    const F32x4 variance = Variance(ToFloat(Sum(sums)) * f.reciprocal, ToFloat(Sum(squares)) * f.reciprocal);
    // The variance is single precision, but its root is taken and scaled in doubles; the tilted
    // integer form takes a single-precision root instead.
    return ScaleAndRound(_mm256_sqrt_pd(ToDouble(variance)), f);
  }
};

struct TiltedWindow {
  // A bound rather than an exact column: the right corner is at x - y + width, which this covers
  // because y is at least 0 and height at least 1.
  static i64 Reach(ImageRect r) { return i64{r.x} + r.y + r.width + r.height - 1; }

  // Top, left, right, bottom.
  static Corners<Offset> CornersOf(ImageRect r) {
    // Width runs down to the right and height down to the left. The rect x 5, y 1, width 3, height
    // 2 gives top (4, 6), left (2, 8), right (7, 9) and bottom (5, 11).
    const i64 x = i64{r.x} - r.y, y = i64{r.x} + r.y, w = r.width, h = r.height;
    return {{x, y}, {x - h, y + h}, {x + w, y + w}, {x + w - h, y + w + h}};
  }

  static Factors FactorsOf(ImageRect r, double scale) {
    // A tilted window covers twice width * height pixels, so 3 x 2 counts 12.
    const i64 count = i64{2} * r.width * r.height;
    return {static_cast<float>(count), 1 / static_cast<float>(count), 1 / static_cast<double>(count), scale};
  }

  template <typename V>
  static V Sum(Corners<V> at) {
    return (at.a - (at.b + at.c)) + at.d;
  }

  // The corner type picks the precision. Integer corners are summed exactly, then rounded to float
  // and multiplied in float; float corners are widened before they are summed, unlike in
  // UprightWindow.
  static F64x4 Mean(Corners<I32x4> at, const Factors& f) { return ToDouble(ToFloat(Sum(at)) * f.reciprocal); }
  static F64x4 Mean(Corners<F64x4> at, const Factors& f) { return Sum(at) * f.wideReciprocal; }
  static F64x4 Mean(Corners<F32x4> at, const Factors& f) {
    return Mean(at.Map([](F32x4 corner) { return ToDouble(corner); }), f);
  }

  // A double root rounded to single precision is the single-precision root.
  template <typename S, typename Q>
  static auto Deviation(Corners<S> sums, Corners<Q> squares, const Factors& f) {
    const F32x4 root = Sqrt(ToFloat(Variance(Mean(sums, f), Mean(squares, f))));
    if constexpr (kIs<Q, I32x4>) {
      return ScaleAndRound(ToDouble(root), f);
    } else {
      return root;
    }
  }
};

template <typename Window, typename Sum, typename Square, typename Out>
[[gnu::flatten]] Status RectStdDev(Rows<const Sum> sums, Rows<const Square> squares, Rows<Out> dst, ImageSize roi,
                                   ImageRect rect, int scaleFactor = 0) {
  if (AnyNull(sums, dst, squares)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepShorterThan(Window::Reach(rect) + roi.width, sums, squares) || AnyStepShorterThan(roi.width, dst))
    return StatusBadStep;
  if (AnyStepMisaligned(sums, squares, dst)) return StatusMisalignedStep;
  // Tested after the steps, so a bad rect can be reported as StatusBadStep first. Reach works in
  // i64 and therefore tolerates a rect not yet tested.
  if (rect.x < 0 || rect.y < 0 || rect.width < 1 || rect.height < 1) return StatusBadSize;

  const Corners<Offset> corners = Window::CornersOf(rect);
  const Factors factors = Window::FactorsOf(rect, Scale(scaleFactor));
  for (i64 y = 0; y < roi.height; ++y) {
    // Row counts are not tested. The caller must supply roi.height plus the bottom corner's y rows
    // in both images, and for a tilted window also the columns left of the pointer when the left
    // corner's x is negative.
    const auto sumRows = corners.Map([&](Offset at) { return sums[y + at.y] + at.x; });
    const auto squareRows = corners.Map([&](Offset at) { return squares[y + at.y] + at.x; });
    ForEachBlock<4>(roi.width, [&](i64 x, auto lanes) {
      const auto load = [&](const auto* row) { return LoadFour(row + x, lanes); };
      Store(dst[y] + x, Window::Deviation(sumRows.Map(load), squareRows.Map(load), factors), lanes);
    });
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiRectStdDev_32f_C1R(const float* pSrc, int srcStep, const double* pSqr, int sqrStep, float* pDst, int dstStep,
                              ImageSize roiSize, ImageRect rect) {
  return RectStdDev<UprightWindow, float, double, float>({pSrc, srcStep}, {pSqr, sqrStep}, {pDst, dstStep}, roiSize,
                                                         rect);
}

Status vyxiRectStdDev_32s32f_C1R(const int32_t* pSrc, int srcStep, const double* pSqr, int sqrStep, float* pDst,
                                 int dstStep, ImageSize roiSize, ImageRect rect) {
  return RectStdDev<UprightWindow, i32, double, float>({pSrc, srcStep}, {pSqr, sqrStep}, {pDst, dstStep}, roiSize,
                                                       rect);
}

// The result is the deviation times 2^-scaleFactor. A 2 x 1 window over pixels 1 and 3 has mean 2,
// mean square 5 and deviation 1, so a scaleFactor of -3 gives 8.
Status vyxiRectStdDev_32s_C1RSfs(const int32_t* pSrc, int srcStep, const int32_t* pSqr, int sqrStep, int32_t* pDst,
                                 int dstStep, ImageSize roiSize, ImageRect rect, int scaleFactor) {
  return RectStdDev<UprightWindow, i32, i32, i32>({pSrc, srcStep}, {pSqr, sqrStep}, {pDst, dstStep}, roiSize, rect,
                                                  scaleFactor);
}

Status vyxiTiltedRectStdDev_32f_C1R(const float* pSrc, int srcStep, const double* pSqr, int sqrStep, float* pDst,
                                    int dstStep, ImageSize roiSize, ImageRect rect) {
  return RectStdDev<TiltedWindow, float, double, float>({pSrc, srcStep}, {pSqr, sqrStep}, {pDst, dstStep}, roiSize,
                                                        rect);
}

Status vyxiTiltedRectStdDev_32s32f_C1R(const int32_t* pSrc, int srcStep, const double* pSqr, int sqrStep, float* pDst,
                                       int dstStep, ImageSize roiSize, ImageRect rect) {
  return RectStdDev<TiltedWindow, i32, double, float>({pSrc, srcStep}, {pSqr, sqrStep}, {pDst, dstStep}, roiSize, rect);
}

// The sums are 32-bit and may have wrapped; the window's sum and squared sum must each fit a
// signed 32-bit number for the result to hold.
Status vyxiTiltedRectStdDev_32s_C1RSfs(const int32_t* pSrc, int srcStep, const int32_t* pSqr, int sqrStep,
                                       int32_t* pDst, int dstStep, ImageSize roiSize, ImageRect rect, int scaleFactor) {
  return RectStdDev<TiltedWindow, i32, i32, i32>({pSrc, srcStep}, {pSqr, sqrStep}, {pDst, dstStep}, roiSize, rect,
                                                 scaleFactor);
}
