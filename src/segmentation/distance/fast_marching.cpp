// Arrival times by Gauss-Seidel sweeps of the upwind update.
//
// Sweeps go down and up in turn, and take each row to the right and then to the left. So a pixel is updated from two
// neighbours at a time: the one in the row before, and the one just passed. After the first two sweeps, flags say which
// rows, and marks which pixels, have a neighbour that changed.
//
// The arithmetic and the order of the updates are fixed: inpainting orders its pixels by these times, ties included.

#include <cmath>

#include "core/byte_count.h"
#include "core/checks.h"
#include "core/runs.h"
#include "core/scratch.h"
#include "vyxkq/distance.h"

namespace vyx {
namespace {

constexpr float kUnreached = 999999;

// In the band mode, 0 on a zero pixel means that it has no time. This stands for a time of 0.
constexpr float kShore = -1e-10f;

// A mark asks one pass of one sweep to look at its pixel. An upward sweep's bits are two higher.
constexpr u8 kRightward = 1, kLeftward = 2;

enum class Sweep { kFirstDown, kFirstUp, kLater };

ByteCount BufferSize(ImageSize roi) { return ByteCount{AlignUp(roi.width, 32) + 5} * (i64{roi.height} + 34) + 40; }

VYX_INLINE float Upwind(float a, float b) {
  const float d = a - b;
  return std::abs(d) >= 1 ? Min(a, b) + 1 : ((b + a) + std::sqrt(2 - d * d)) * 0.5f;
}

// With Band, the front also runs back over the zero pixels, in negative times.
template <bool Band>
class Marcher {
 public:
  Marcher(Rows<const u8> src, Rows<float> dst, ImageSize roi, float radius, u8* buffer)
      : src_(src), dst_(dst), width_(roi.width), height_(roi.height), limit_(-(radius + 0.00001f)) {
    // Both have a row to spare at each end.
    Scratch scratch(buffer);
    marks_ = scratch.TakeRows<u8>(width_, height_ + 2, 32).From(0, 1);
    rowFlags_ = scratch.Take<u8>(height_ + 2) + 1;
  }

  void Run() const {
    SetZeroUnchecked(marks_[-1], (height_ + 2) * marks_.step);
    SetUnchecked<u8>(1, rowFlags_ - 1, height_ + 2);

    FirstRow();
    SweepRows<Sweep::kFirstDown>(1);
    if (!SweepRows<Sweep::kFirstUp>(-1)) return;
    for (int dy = 1; SweepRows<Sweep::kLater>(dy);) dy = -dy;
  }

 private:
  // Improves a pixel from one neighbour or two, and returns whether that counts as a change.
  template <Sweep Kind>
  VYX_INLINE bool Update(u8 source, float& time, float a, auto... b) const {
    if (source == 0) return Band && UpdateBand<Kind>(time, a, b...);

    float t = (Band ? Max(a, 0.0f) : a) + 1;
    if constexpr (sizeof...(b) > 0) t = Band ? Upwind(Max(a, 0.0f), Max(b, 0.0f)...) : Upwind(a, b...);
    if (!(t < time)) return false;
    time = t;
    return true;
  }

  template <Sweep Kind>
  VYX_INLINE bool UpdateBand(float& time, float a, float b = 0) const {
    if (a > 0 || b > 0) {
      time = kShore;
      return Kind != Sweep::kLater;  // it happens at every visit, and the sweeps have to end
    }
    if (a == 0 && b == 0) return false;
    const float t = a == 0 || b == 0 ? Min(a, b) - 1 : -Upwind(-a, -b);
    if ((time != 0 && time >= t) || t < limit_) return false;
    time = t;
    return true;
  }

  // A start that any update of a non-zero pixel improves on.
  static float Unset(u8 source) { return source != 0 ? kHighest<float> : 0; }

  void FirstRow() const {
    const u8* const src = src_[0];
    float* const row = dst_[0];
    row[0] = src[0] != 0 ? kUnreached : 0;
    for (i64 x = 1; x < width_; ++x) Update<Sweep::kFirstDown>(src[x], row[x] = Unset(src[x]), row[x - 1]);
    for (i64 x = width_ - 2; x >= 0; --x) Update<Sweep::kFirstDown>(src[x], row[x], row[x + 1]);
  }

  // `carry` says whether the pixel just before, in the order of the sweep, changed. Returns whether any did.
  template <Sweep Kind>
  [[gnu::flatten]] bool SweepRow(i64 y, int dy, bool& carry) const {
    const u8* const src = src_[y];
    const float* const before = dst_[y - dy];
    float* const row = dst_[y];
    u8 *const marks = marks_[y], *const marksBefore = marks_[y - dy], *const marksNext = marks_[y + dy];
    const int thisSweep = dy > 0 ? 0 : 2, otherSweep = 2 - thisSweep;
    const i64 width = width_;
    bool changed = false, justChanged = carry;

    const auto visit = [&](i64 x, u8 pass, auto... passed) {
      if constexpr (Kind == Sweep::kLater) {
        if (!justChanged && (marks[x] & pass << thisSweep) == 0) return;
        marks[x] &= ~(pass << thisSweep);
      }
      if (Kind == Sweep::kFirstDown && pass == kRightward) row[x] = Unset(src[x]);
      justChanged = Update<Kind>(src[x], row[x], before[x], passed...);
      if (Kind == Sweep::kFirstDown || !justChanged) return;

      changed = true;
      if (x + 1 < width) marks[x + 1] |= kRightward << otherSweep;
      if (x > 0) marks[x - 1] |= kLeftward << otherSweep;
      marksBefore[x] |= (kRightward | kLeftward) << otherSweep;
      if constexpr (Kind == Sweep::kLater) marksNext[x] |= (kRightward | kLeftward) << thisSweep;
    };
    visit(0, kRightward);
    for (i64 x = 1; x < width; ++x) visit(x, kRightward, row[x - 1]);
    for (i64 x = width - 2; x >= 0; --x) visit(x, kLeftward, row[x + 1]);
    carry = justChanged;
    return changed;
  }

  // Downward for a `dy` of 1, upward for -1. Returns whether anything changed.
  template <Sweep Kind>
  bool SweepRows(int dy) const {
    const i64 start = dy > 0 ? 0 : height_ - 1;
    if (Kind != Sweep::kFirstDown) rowFlags_[start] = 0;
    bool anyChanged = false, carry = false;
    for (i64 y = start + dy; y >= 0 && y < height_; y += dy) {
      if (rowFlags_[y] == 0) continue;
      const bool changed = SweepRow<Kind>(y, dy, carry);
      if (Kind != Sweep::kFirstDown) rowFlags_[y] = changed;
      if (changed) rowFlags_[y - 1] = rowFlags_[y + 1] = 1;
      anyChanged |= changed;
    }
    return anyChanged;
  }

  Rows<const u8> src_;
  Rows<float> dst_;
  i64 width_, height_;
  float limit_;  // the lowest time in the band
  Rows<u8> marks_;
  u8* rowFlags_;
};

Status FastMarching(Rows<const u8> src, Rows<float> dst, ImageSize roi, float radius, u8* buffer) {
  if (IsNull(buffer)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, 1, src, dst)) return status;
  if (radius < 0) return StatusBadArgument;

  if (radius > 0) {
    Marcher<true>(src, dst, roi, radius, buffer).Run();
  } else {
    Marcher<false>(src, dst, roi, radius, buffer).Run();
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiFastMarchingGetBufferSize_8u32f_C1R(ImageSize roiSize, int* pBufferSize) {
  if (IsNull(pBufferSize)) return StatusNullPointer;
  return IsEmpty(roiSize) ? StatusBadSize : ReportSize(BufferSize(roiSize), pBufferSize);
}

Status vyxiFastMarching_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                  float radius, uint8_t* pBuffer) {
  return FastMarching({pSrc, srcStep}, {pDst, dstStep}, roiSize, radius, pBuffer);
}
