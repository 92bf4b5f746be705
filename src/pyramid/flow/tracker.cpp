// The pyramidal Lucas-Kanade tracker.
//
// The small levels come first, each differentiated once and visited by all points. The large ones would not fit the
// state, so each point goes through them alone and differentiates its own window.
#include <cmath>
#include <optional>

#include "core/runs.h"
#include "image/arithmetic.h"
#include "pyramid/flow/kernels.h"
#include "pyramid/subpixel/subpixel.h"

namespace vyx::flow {
namespace {

// Two to the 7th is the 128 for one grey level. The highest 8u sample becomes 255 * 128 = 32640,
// which still fits the signed 16-bit lanes of the sums.
constexpr int kFixedPointScale = -7;

// Window pixels, both ends included.
struct Bounds {
  ImagePoint min, max;

  // Disjoint bounds leave Within with max below min, which makes a side zero or negative here: min
  // 5 and max 4 give 0.
  ImageSize Size() const { return {max.x - min.x + 1, max.y - min.y + 1}; }
  Bounds Within(const Bounds& other) const {
    return {{std::max(min.x, other.min.x), std::max(min.y, other.min.y)},
            {std::min(max.x, other.max.x), std::min(max.y, other.max.y)}};
  }
  bool operator==(const Bounds& other) const {
    return min.x == other.min.x && min.y == other.min.y && max.x == other.max.x && max.y == other.max.y;
  }
};

ImagePoint32f Narrow(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }
ImagePoint32f Times(ImagePoint32f point, double factor) { return Narrow(point.x * factor, point.y * factor); }

template <typename T>
struct Level {
  Rows<const T> first, second;
  ImageSize size;
  double scale;

  // Size and scale come from the first pyramid alone, so the second must have levels of the same
  // sizes.
  Level(const PyramidRecord& a, const PyramidRecord& b, int l)
      : first{reinterpret_cast<const T*>(a.pImage[l]), a.pStep[l]},
        second{reinterpret_cast<const T*>(b.pImage[l]), b.pStep[l]},
        size(a.pRoi[l]),
        scale(a.pRate[l]) {}

  // With a scale of 0.5, (10, 6) on level 0 is (5, 3) here.
  ImagePoint32f FromBase(ImagePoint32f point) const { return Times(point, scale); }
  ImagePoint32f ToBase(ImagePoint32f point) const { return Narrow(point.x / scale, point.y / scale); }
};

// The slopes of a whole level, in the units of the planes; nothing if its first image is unusable.
template <typename T>
std::optional<Slopes<T>> DifferentiateLevel(const Level<T>& level, Scratch scratch) {
  if (CheckImages(level.size, 1, level.first) != StatusOk) return std::nullopt;
  const ImageSizeL size = Widen(level.size);
  // The scratch came by value, so the caller's does not advance: the next level reuses this
  // memory, and the slopes hold only until then.
  const Slopes<T> slopes = {scratch.TakeRows<Slope<T>>(size.width, size.height),
                            scratch.TakeRows<Slope<T>>(size.width, size.height)};
  const auto filter = [&]<typename U>(Rows<const U> image) {
    // The scratch is captured by reference, so for 16u the rest begins behind the float image
    // taken below.
    FilterScharrXBorder<U>(image, slopes.x, level.size, MaskSize3x3, BorderReplicate, 0, scratch.Rest());
    FilterScharrYBorder<U>(image, slopes.y, level.size, MaskSize3x3, BorderReplicate, 0, scratch.Rest());
  };
  if constexpr (kIs<T, u16>) {
    const Rows<float> image = scratch.TakeRows<float>(size.width, size.height);
    Convert_16u32f_C1R(level.first, image, size);
    MulC_32f_C1R(image, 1.0f / 32, image, size);
    filter(Rows<const float>(image));
  } else {
    filter(level.first);
    for (const Rows<Slope<T>> plane : {slopes.x, slopes.y}) {
      if constexpr (kIs<T, u8>) {
        // The Scharr weights 3 + 10 + 3, across two pixels, give 32 for a slope of one, so a
        // factor of 4 makes it 128. The largest response, 16 * 255 = 4080, becomes 16320 and fits
        // i16.
        MulC_16s_C1RSfs(plane, 128 / 32, plane, size, 0);
      } else {
        MulC_32f_C1R(plane, 1.0f / 32, plane, size);
      }
    }
  }
  return slopes;
}

enum class Outcome { kFound, kLost, kLeftTheImage };

// Follows one point on one level at a time.
template <typename T>
class PointTracker {
 public:
  // Advances the caller's scratch past the planes, so build the tracker before placing level
  // slopes behind them.
  PointTracker(Scratch& scratch, int winSize, int maxIterations, float threshold)
      : planes_(scratch, winSize),
        winSize_(winSize),
        maxIterations_(maxIterations),
        squaredThreshold_(threshold * threshold) {}

  // `point` is on level 0 and `estimate` on this one.
  Outcome Track(const Level<T>& level, const std::optional<Slopes<T>>& levelSlopes, ImagePoint32f point,
                ImagePoint32f& estimate) {
    const ImagePoint32f centre = level.FromBase(point);
    Bounds bordered{};
    // The extra pixel on each side is for DerivScharrWindow, which reads one beyond the window.
    if (subpixel::CopySubpixIntersect(level.first, level.size, planes_.first.From(-1, -1), {winSize_ + 2, winSize_ + 2},
                                      centre, &bordered.min, &bordered.max, kFixedPointScale) != StatusOk)
      return Outcome::kLost;

    // Shifts the bounds from the bordered copy to the window proper, then cuts off the border.
    // With winSize 5, a copy wholly inside the image has 0..6, which becomes -1..5 and then 0..4.
    const Bounds valid =
        Bounds{{bordered.min.x - 1, bordered.min.y - 1}, {bordered.max.x - 1, bordered.max.y - 1}}.Within(
            {{0, 0}, {winSize_ - 1, winSize_ - 1}});
    // An empty overlap is not settled here: Iterate returns kLeftTheImage for it, or kLost if the
    // second window cannot be copied.
    if (!IsEmpty(valid.Size())) {
      const Planes<T> part = planes_.From(valid.min.x, valid.min.y);
      if (levelSlopes) {
        SampleSlopes(*levelSlopes, level.size, centre, valid, part.slopes);
      } else {
        DerivScharrWindow<T>(part.first, part.slopes, valid.Size());
      }
    }
    return Iterate(level, valid, estimate);
  }

  // The root mean square difference of the windows, as they were before the last step.
  float Residual() const {
    // The bounds and planes are those of the latest Track call, so ask before following another
    // point or level.
    const ImageSize size = compared_.Size();
    const double sum = SumSquaredDifferences(planes_.From(compared_.min.x, compared_.min.y), size);
    // Brings fixed point back to grey levels: a root mean square of 256 reads as 2.
    const double unit = kIs<T, u8> ? 1.0 / 128 : 1.0;
    return sum > 0 ? static_cast<float>(std::sqrt(sum / (double{1} * size.width * size.height)) * unit) : 0;
  }

 private:
  // Placed as the first window is, so that the two cannot round to different pixels.
  void SampleSlopes(const Slopes<T>& whole, ImageSize size, ImagePoint32f centre, Bounds valid, Slopes<T> dst) const {
    const subpixel::WindowAxis x = subpixel::PlaceWindow(centre.x, winSize_ + 2, size.width);
    const subpixel::WindowAxis y = subpixel::PlaceWindow(centre.y, winSize_ + 2, size.height);
    // The corner is that of the bordered window, hence the 1. The destination already starts at
    // valid.min, so the source has to move by as much.
    const Slopes<T> src = whole.From(x.corner + 1 + valid.min.x, y.corner + 1 + valid.min.y);
    for (const auto plane : {&Slopes<T>::x, &Slopes<T>::y}) {
      if constexpr (kIs<T, u8>) {
        subpixel::CopySubpixKernel<i16, i16>(src.*plane, dst.*plane, valid.Size(),
                                             {x.ProperFraction(), y.ProperFraction()});
      } else {
        subpixel::CopySubpix<float, float>(src.*plane, dst.*plane, valid.Size(), x.ProperFraction(),
                                           y.ProperFraction());
      }
    }
  }

  Outcome Iterate(const Level<T>& level, Bounds valid, ImagePoint32f& estimate) {
    constexpr double kSmallestDeterminant = 0x1p-52, kOscillation = 3.4526698e-4f;
    // No real step is near minus this, so the first iteration cannot pass for an oscillation.
    double previousX = double{1} * level.size.width + level.size.height, previousY = previousX;
    std::array<double, 3> slopeProducts{};
    for (int iteration = 0; iteration < maxIterations_; ++iteration) {
      Bounds inside{};
      if (subpixel::CopySubpixWindow(level.second, level.size, planes_.second, {winSize_, winSize_}, estimate,
                                     &inside.min, &inside.max, kFixedPointScale) != StatusOk)
        return Outcome::kLost;
      inside = inside.Within(valid);
      if (IsEmpty(inside.Size())) return Outcome::kLeftTheImage;

      const Planes<T> part = planes_.From(inside.min.x, inside.min.y);
      // The first window stays put while the second moves, so these sums change only with the
      // bounds. The first iteration always computes them, because compared_ may still describe
      // another point or level.
      if (iteration == 0 || inside != compared_) slopeProducts = SumSlopeProducts(part, inside.Size());
      compared_ = inside;
      const auto [xx, xy, yy] = slopeProducts;
      const double determinant = xx * yy - xy * xy;
      // A flat window, or one whose slopes all point the same way, does not determine a step: with
      // slopes along x only, xy and yy are 0 and so is the determinant.
      if (!std::isfinite(determinant) || determinant < kSmallestDeterminant) return Outcome::kLost;

      const auto [bx, by] = SumMismatch(part, inside.Size());
      // Solves the two by two system by Cramer's rule. With xx = 4, xy = 0, yy = 2, bx = 2 and by
      // = 1, the determinant is 8 and both steps are 0.5. The fixed-point factor cancels out.
      const double stepX = (yy * bx - xy * by) * (1 / determinant), stepY = (xx * by - xy * bx) * (1 / determinant);
      estimate = Narrow(estimate.x + stepX, estimate.y + stepY);
      if (!std::isfinite(estimate.x) || !std::isfinite(estimate.y)) return Outcome::kLost;

      // The comparison is strict, so a threshold of 0 never stops the loop.
      if (squaredThreshold_ > stepX * stepX + stepY * stepY) break;
      if (std::abs(stepX + previousX) < kOscillation && std::abs(stepY + previousY) < kOscillation) {
        // The last step undid the one before, so settle halfway. After +0.3 and -0.3 the estimate
        // is back where it was, and this moves it to +0.15.
        estimate = Narrow(estimate.x - 0.5 * stepX, estimate.y - 0.5 * stepY);
        break;
      }
      previousX = stepX;
      previousY = stepY;
    }
    // Running out of iterations counts as found too.
    return Outcome::kFound;
  }

  Planes<T> planes_;
  int winSize_;
  int maxIterations_;
  double squaredThreshold_;
  Bounds compared_{};  // where both windows were inside their images in the last iteration
};

template <typename T>
Status OpticalFlowPyrLK(const PyramidRecord* pyramid1, const PyramidRecord* pyramid2, const ImagePoint32f* points,
                        ImagePoint32f* estimates, i8* statuses, float* errors, int count, int winSize, int maxLevel,
                        int maxIterations, float threshold, OpticalFlowPyrLKState* memory) {
  if (AnyNull(pyramid1, pyramid2, memory, points, estimates, statuses, errors)) return StatusNullPointer;
  const auto state = ReadUnaligned<OpticalFlowPyrLKState>(memory);
  // The work area was sized for exactly this window.
  if (count < 1 || winSize < 1 || winSize != state.winSize) return StatusBadSize;
  if (maxLevel < 0 || maxIterations < 1 || threshold < 0) return StatusBadArgument;
  const auto first = ReadUnaligned<PyramidRecord>(pyramid1), second = ReadUnaligned<PyramidRecord>(pyramid2);
  // Statuses start at maxLevel + 1 and must fit i8, so the highest level allowed is 126.
  if (maxLevel > std::min({first.level, second.level, kHighest<i8> - 1})) return StatusBadArgument;
  if (!Serves(state.dataType, kDataType<T>)) return StatusSpecMismatch;

  // All calls with this state write the same work area, so they must not overlap in time.
  Scratch scratch(state.pWork);
  PointTracker<T> tracker(scratch, winSize, maxIterations, threshold);

  // A point waits for level l with status l + 1, and keeps that status if it is lost there.
  SetUnchecked<i8>(static_cast<i8>(maxLevel + 1), statuses, count);
  const auto follow = [&](int i, int l, const std::optional<Slopes<T>>& levelSlopes, ImagePoint32f& estimate) {
    const Level<T> level(first, second, l);
    const Outcome outcome = tracker.Track(level, levelSlopes, points[i], estimate);
    const bool found = outcome == Outcome::kFound;
    // With maxLevel 3, statuses start at 4. A point found on level 3 and lost on level 2 keeps 3,
    // so level 1 passes it over. A final 0 means it was followed all the way down.
    if (found) statuses[i] = static_cast<i8>(l);
    errors[i] = found && l == 0 ? tracker.Residual() : 0;
    // A lost point keeps the position stored before. On large levels a found one is not stored
    // until level 0, as its estimate travels on in the caller's variable.
    if (outcome == Outcome::kLeftTheImage || (found && levelSlopes)) estimates[i] = level.ToBase(estimate);
    if (found && l == 0) estimates[i] = estimate;
    return found;
  };

  int l = maxLevel;
  // Level slopes fit the state only below its roi. The loop stops at the first level that is as
  // wide or as high, and leaves l there for the points to continue from.
  for (; l >= 0 && first.pRoi[l].width < state.roiSize.width && first.pRoi[l].height < state.roiSize.height; --l) {
    const Level<T> level(first, second, l);
    const std::optional<Slopes<T>> levelSlopes = DifferentiateLevel(level, scratch);
    for (int i = 0; i < count; ++i) {
      if (statuses[i] != l + 1) continue;
      ImagePoint32f estimate = level.FromBase(estimates[i]);
      follow(i, l, levelSlopes, estimate);
    }
  }
  for (int i = 0; l >= 0 && i < count; ++i) {
    if (statuses[i] != l + 1) continue;
    ImagePoint32f estimate = Times(estimates[i], first.pRate[l]);
    // Goes down a level without passing through level 0: at a rate of 0.5, (12, 8) becomes (24,
    // 16). This relies on the same rate between all levels. Level 1 exists here, since large is
    // above 0.
    for (int large = l; follow(i, large, std::nullopt, estimate) && large > 0; --large)
      estimate = Times(estimate, 1 / first.pRate[1]);
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx::flow

using namespace vyx;
using namespace vyx::flow;

// Takes a state made for any of the three types.
Status vyxiOpticalFlowPyrLK_8u_C1R(const PyramidRecord* pPyr1, const PyramidRecord* pPyr2, const ImagePoint32f* pPrev,
                                   ImagePoint32f* pNext, int8_t* pStatus, float* pError, int numFeat, int winSize,
                                   int maxLev, int maxIter, float threshold, OpticalFlowPyrLKState* pState) {
  return OpticalFlowPyrLK<u8>(pPyr1, pPyr2, pPrev, pNext, pStatus, pError, numFeat, winSize, maxLev, maxIter, threshold,
                              pState);
}

// Takes only a 16u state, as the others have no room for the float image.
Status vyxiOpticalFlowPyrLK_16u_C1R(const PyramidRecord* pPyr1, const PyramidRecord* pPyr2, const ImagePoint32f* pPrev,
                                    ImagePoint32f* pNext, int8_t* pStatus, float* pError, int numFeat, int winSize,
                                    int maxLev, int maxIter, float threshold, OpticalFlowPyrLKState* pState) {
  return OpticalFlowPyrLK<u16>(pPyr1, pPyr2, pPrev, pNext, pStatus, pError, numFeat, winSize, maxLev, maxIter,
                               threshold, pState);
}

// Takes a 32f or a 16u state.
Status vyxiOpticalFlowPyrLK_32f_C1R(const PyramidRecord* pPyr1, const PyramidRecord* pPyr2, const ImagePoint32f* pPrev,
                                    ImagePoint32f* pNext, int8_t* pStatus, float* pError, int numFeat, int winSize,
                                    int maxLev, int maxIter, float threshold, OpticalFlowPyrLKState* pState) {
  return OpticalFlowPyrLK<float>(pPyr1, pPyr2, pPrev, pNext, pStatus, pError, numFeat, winSize, maxLev, maxIter,
                                 threshold, pState);
}
