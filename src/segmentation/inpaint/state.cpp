// Sizing and filling the inpainting state: all that depends on the mask and the distance map alone.

#include "segmentation/inpaint/state.h"

#include <cmath>

#include "core/byte_count.h"
#include "core/float_state.h"
#include "core/order.h"
#include "core/runs.h"
#include "core/scratch.h"
#include "image/threshold.h"

namespace vyx {
namespace {

// Plans, lays out and fills one block of caller memory that holds the state record, two dilation
// specs, the neighbour table, the sorted keys and the planes. The size query and the init both
// scan the mask and go through `PlanState`, so equal arguments give equal sizes in both. Init
// builds the record in a local variable, points it into the block, fills the parts in order and
// copies the record to the front last. The mask and distance planes must be filled before the
// keys, which are read from them.
constexpr i64 kAlignment = 64;
// Without damage only the 144-byte record is written, and this has room for it.
constexpr int kEmptyStateSize = 192;
constexpr u8 kCross[] = {0, 1, 0, 1, 1, 1, 0, 1, 0};

// The number of damaged pixels, and the first and last column and row that have one.
struct Damage {
  i64 count = 0;
  // The high starts let the first damaged pixel set left and top. While `count` is 0 these values
  // describe no box and must not be planned with.
  int left = kHighest<int>, top = kHighest<int>, right = 0, bottom = 0;
};

Damage ScanMask(Rows<const u8> mask, ImageSize roi) {
  Damage damage;
  ForEachMarkedPixel(mask.first, mask.step, roi, [&](int x, int y) {
    // Rows come in ascending order, so the latest y is also the largest.
    damage = {damage.count + 1, Min(damage.left, x), Min(damage.top, y), Max(damage.right, x), y};
  });
  return damage;
}

// A NaN radius fails the comparison and is refused. An infinite one passes here and is stopped by
// `PlanState`.
bool AreValid(float radius, InpaintMethod method) {
  return radius >= 1 && IsOneOf(method, InpaintDistanceWeighted, InpaintIsophoteWeighted);
}

// The state is the record, two specs and then, aligned, the table, the keys and the planes. The buffer is the work
// space of the two dilations and then the mask of the square.
struct StateLayout {
  ImageRect region;
  int side;  // of the square that holds the neighbourhood
  int squareSpecSize, squareBufferSize, crossSpecSize, crossBufferSize;
  i64 maskPitch, distancePitch, gradientPitch, distanceGradientPitch;
  int stateSize, bufferSize;

  ImageSize size() const { return {region.width, region.height}; }
  // Widened first, because a side can reach 65535, whose square does not fit an int.
  i64 cells() const { return i64{side} * side; }
  i64 crossSpecOffset() const { return kSizeOf<InpaintState> + AlignUp(squareSpecSize, 16); }
  // This aligns the offset, not the address. With two specs of 100 bytes, the cross spec lies at
  // 144 + 112 = 256 and ends by 368; 368 + 63 rounds up to 448.
  i64 tableOffset() const { return AlignUp(crossSpecOffset() + AlignUp(crossSpecSize, 16) + 63, kAlignment); }
};

// A state that fits has fewer than 2^28 pixels, so their indices fit a key.
Status PlanState(const Damage& damage, ImageSize roi, float radius, InpaintMethod method, int channels,
                 StateLayout& layout) {
  // Must precede the cast below, since a float beyond the range of int has no defined conversion.
  if (radius >= 1 << 15) return StatusSizeOverflow;  // the table alone would not fit
  const int r = static_cast<int>(radius);
  // The margin is r + 1 pixels, cut at the image's edges, and `after` gives an exclusive end.
  // Radius 3.5 makes r 3; damage in columns 10 to 12 of 100 then gives x = 6, end = 17 and a width
  // of 11.
  const auto before = [&](int first) { return std::max(first - r - 1, 0); };
  const auto after = [&](i64 last, int length) { return static_cast<int>(std::min<i64>(last + r + 2, length)); };
  const int x = before(damage.left), y = before(damage.top);
  const ImageSize size = {after(damage.right, roi.width) - x, after(damage.bottom, roi.height) - y};
  layout.region = {x, y, size.width, size.height};
  layout.side = 2 * r + 1;

  if (const Status status = vyxiMorphologyBorderGetSize_8u_C1R(size, {layout.side, layout.side}, &layout.squareSpecSize,
                                                               &layout.squareBufferSize))
    return status;
  if (const Status status =
          vyxiMorphologyBorderGetSize_8u_C1R(size, {3, 3}, &layout.crossSpecSize, &layout.crossBufferSize))
    return status;

  layout.maskPitch = AlignUp(size.width, kAlignment);
  layout.distancePitch = AlignUp(size.width * kSizeOf<float>, kAlignment);
  layout.gradientPitch = AlignUp(size.width * kSizeOf<InpaintGradient> * channels, kAlignment);
  // A gradient and a float both take 4 bytes, so the pitch can be shared. For the other method the
  // plane has no pitch and takes no room.
  layout.distanceGradientPitch = method == InpaintDistanceWeighted ? layout.distancePitch : 0;
  const ByteCount pitches =
      2 * layout.maskPitch + layout.distancePitch + layout.gradientPitch + layout.distanceGradientPitch;
  // The terms follow the order in which `LayOut` takes the parts, so a part added there needs its
  // term here. The lone `kAlignment` is slack for a block that starts at an unaligned address.
  const ByteCount state = layout.tableOffset() + kAlignment +
                          AlignUp(layout.cells() * kSizeOf<InpaintNeighbour>, kAlignment) +
                          AlignUp(ByteCount{damage.count} * kSizeOf<double>, kAlignment) + pitches * size.height;
  const ByteCount buffer = layout.cells() + layout.squareBufferSize + layout.crossBufferSize;
  return ReportSizes(state, &layout.stateSize, buffer, &layout.bufferSize);
}

// Reads `state.count` and `state.channels`, which must be set before. Only the start of each plane
// is kept from `TakeRows`; the pitches come from the plan, so both must round widths alike.
void LayOut(const StateLayout& layout, u8* memory, InpaintState& state) {
  state.workSize = layout.size();
  state.workRegion = layout.region;
  state.maskPitch = static_cast<i32>(layout.maskPitch);
  state.distancePitch = static_cast<i32>(layout.distancePitch);
  state.gradientPitch = static_cast<i32>(layout.gradientPitch);
  state.distanceGradientPitch = static_cast<i32>(layout.distanceGradientPitch);
  state.squareSpec = reinterpret_cast<MorphBorderSpec*>(memory + sizeof state);
  state.crossSpec = reinterpret_cast<MorphBorderSpec*>(memory + layout.crossSpecOffset());

  const auto [width, height] = layout.size();
  Scratch rest(memory + layout.tableOffset());
  state.neighbours = rest.Take<InpaintNeighbour>(layout.cells(), kAlignment);
  state.keys = rest.Take<double>(state.count, kAlignment);
  state.mask = rest.TakeRows<u8>(width, height, kAlignment).first;
  state.pending = rest.TakeRows<u8>(width, height, kAlignment).first;
  state.distance = rest.TakeRows<float>(width, height, kAlignment).first;
  state.gradient = rest.TakeRows<InpaintGradient>(i64{width} * state.channels, height, kAlignment).first;
  // Stays last: for the isophote method no bytes are planned here, and the pointer must not be
  // followed.
  state.distanceGradient = reinterpret_cast<InpaintGradient*>(rest.Rest());
}

void BuildSpecs(const StateLayout& layout, const InpaintState& state, u8* buffer) {
  u8* const crossBuffer = buffer + layout.squareBufferSize;
  u8* const square = crossBuffer + layout.crossBufferSize;
  SetUnchecked<u8>(1, square, layout.cells());
  vyxiMorphologyBorderInit_8u_C1R(layout.size(), square, {layout.side, layout.side}, state.squareSpec, buffer);
  vyxiMorphologyBorderInit_8u_C1R(layout.size(), kCross, {3, 3}, state.crossSpec, crossBuffer);
}

// Only finite values are stored, so that neither a key nor a weight can be a NaN.
void CopyDistances(Rows<const float> src, Rows<float> dst, ImageSize size) {
  for (int y = 0; y < size.height; ++y) {
    WriteRun(dst[y], size.width, Stores::kOrdinary, [row = src[y]](i64 x, auto lanes) {
      // A NaN does not equal itself, so its mask is all zeros and it becomes 0. The clamps then
      // turn the infinities into the largest finite values of either sign.
      const F32x8 value = Load(row + x, lanes), number = _mm256_and_ps(Equal(value, value), value);
      return Min(Max(number, Splat(kLowest<float>)), Splat(kHighest<float>));
    });
  }
}

// Returns the number of entries. An offset that wraps is never used: its window does not fit the region.
int BuildNeighbours(const InpaintState& state) {
  const int r = static_cast<int>(state.radius);
  int entries = 0;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      // With r at most 32767 the sum is at most 2147352578, which still fits an int.
      const auto d2 = static_cast<float>(dx * dx + dy * dy);
      // Leaving out the centre also avoids a division by zero below. Radius 1 keeps four entries,
      // as the corners have d2 = 2.
      if (d2 == 0 || d2 > state.radius * state.radius) continue;
      // At d2 = 4 the weight is 1 / (4 * 2) = 0.125 by distance, and 1 / (17 * 2), about 0.029, by
      // isophote.
      const float falloff = state.method == InpaintDistanceWeighted ? d2 : d2 * d2 + 1;
      // Each plane counts in its own unit, hence the divided pitches. For dx = 2, dy = -1, three
      // channels and pitches of 64, 64 and 192, the offsets are -62 for the mask, -14 for the
      // distance and -84 for the gradient.
      const auto offset = [&](i64 perRow, i64 perPixel) { return static_cast<i32>(dy * perRow + dx * perPixel); };
      state.neighbours[entries++] = {.minusDx = -dx,
                                     .minusDy = -dy,
                                     .weight = 1 / (falloff * std::sqrt(d2)),
                                     .maskOffset = offset(state.maskPitch, 1),
                                     .distanceOffset = offset(state.distancePitch / 4, 1),
                                     .gradientOffset = offset(state.gradientPitch / 2, 2 * state.channels),
                                     .imageOffset = 0};
    }
  }
  return entries;
}

// Writes one key for each marked pixel of the working region. That is exactly `count` keys,
// because the region holds all the damage. Negative distances count as 0, which keeps the sign bit
// clear; at width 11 the pixel (2, 3) has index 35.
void BuildKeys(const InpaintState& state) {
  const Rows<const float> distance = {state.distance, state.distancePitch};
  double* key = state.keys;
  ForEachMarkedPixel(state.mask, state.maskPitch, state.workSize, [&](int x, int y) {
    *key++ = InpaintKey(Max(distance[y][x], 0.0f), y * state.workSize.width + x);
  });
  // If the processor read subnormals as zero, all these keys would compare equal and their raster
  // order could be lost.
  const FloatStateGuard guard(mxcsr::kDenormalsAreZero, 0);  // the keys of distance 0 are subnormal
  SortAscend_64f_I(state.keys, state.count);
}

Status InpaintGetSize(Rows<const u8> mask, ImageSize roi, float radius, InpaintMethod method, int channels,
                      int* stateSize, int* bufferSize) {
  if (IsNull(mask)) return StatusNullPointer;
  if (AnyStepShorterThan(roi.width, mask)) return StatusBadStep;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyNull(stateSize, bufferSize)) return StatusNullPointer;
  if (!AreValid(radius, method)) return StatusBadArgument;
  if (!IsOneOf(channels, 1, 3)) return StatusNumChannels;

  const Damage damage = ScanMask(mask, roi);
  // Handled before planning, as there is no box to plan for.
  if (damage.count == 0) return ReportSizes(kEmptyStateSize, stateSize, 0, bufferSize);
  StateLayout layout = {};
  if (const Status status = PlanState(damage, roi, radius, method, channels, layout)) return status;
  return ReportSizes(layout.stateSize, stateSize, layout.bufferSize, bufferSize);
}

Status InpaintInit(int channels, InpaintState** result, Rows<const float> distance, Rows<const u8> mask, ImageSize roi,
                   float radius, InpaintMethod method, u8* memory, u8* buffer) {
  if (const Status status = CheckImages(roi, 1, mask)) return status;
  if (IsNull(result)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, 1, distance)) return status;
  const Damage damage = ScanMask(mask, roi);
  // The buffer may be null only if nothing is damaged, so the mask has to be scanned first.
  if (IsNull(memory) || (damage.count > 0 && IsNull(buffer))) return StatusNullPointer;
  if (!AreValid(radius, method)) return StatusBadArgument;

  InpaintState state = {};
  state.imageSize = roi;
  state.channels = channels;
  state.method = method;
  state.radius = radius;
  // Without damage the pointers, the working size and the counts stay zero.
  if (damage.count > 0) {
    StateLayout layout = {};
    if (const Status status = PlanState(damage, roi, radius, method, channels, layout)) return status;
    const ImageRect region = layout.region;
    state.count = static_cast<i32>(damage.count);
    LayOut(layout, memory, state);
    BuildSpecs(layout, state, buffer);
    // Any non-zero mask byte becomes 255. The pending and gradient planes are only given their
    // places here, not their contents.
    ThresholdGTVal<u8>(mask.From(region.x, region.y), {state.mask, state.maskPitch}, Widen(state.workSize), 0, 255);
    CopyDistances(distance.From(region.x, region.y), {state.distance, state.distancePitch}, state.workSize);
    state.entries = BuildNeighbours(state);
    BuildKeys(state);
  }
  // Comes last, so a failed call leaves both the block and `*result` untouched. The record points
  // into its own block, so moving the bytes elsewhere would leave its pointers behind.
  WriteUnaligned(memory, state);
  *result = reinterpret_cast<InpaintState*>(memory);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

// `channels` must match the init function called later: at a width of 11 the gradient pitch is 64
// for one channel and 192 for three.
Status vyxiInpaintGetSize(const uint8_t* pMask, int maskStep, ImageSize roiSize, float radius, InpaintMethod flags,
                          int channels, int* pStateSize, int* pBufferSize) {
  return InpaintGetSize({pMask, maskStep}, roiSize, radius, flags, channels, pStateSize, pBufferSize);
}

Status vyxiInpaintInit_8u_C1R(InpaintState** ppState, const float* pDist, int distStep, const uint8_t* pMask,
                              int maskStep, ImageSize roiSize, float radius, InpaintMethod flags, uint8_t* pStateBuf,
                              uint8_t* pBuffer) {
  return InpaintInit(1, ppState, {pDist, distStep}, {pMask, maskStep}, roiSize, radius, flags, pStateBuf, pBuffer);
}

Status vyxiInpaintInit_8u_C3R(InpaintState** ppState, const float* pDist, int distStep, const uint8_t* pMask,
                              int maskStep, ImageSize roiSize, float radius, InpaintMethod flags, uint8_t* pStateBuf,
                              uint8_t* pBuffer) {
  return InpaintInit(3, ppState, {pDist, distStep}, {pMask, maskStep}, roiSize, radius, flags, pStateBuf, pBuffer);
}
