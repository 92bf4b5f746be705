// Which source samples reach each position of an enlarged axis, and with what weights. Source sample i lies at
// i * rate and reaches the positions within the kernel's radius: with plain taps where it lies on a position, else with
// taps interpolated at its offset.
#pragma once

#include <bit>
#include <optional>
#include <span>

#include "core/border.h"
#include "core/byte_count.h"
#include "core/scratch.h"
#include "pyramid/levels/layer.h"

namespace vyx::pyramid {

// The positions that one source sample reaches.
struct Footprint {
  i64 source;  // inside the image
  i64 first, last;
  i64 tapOffset;  // position + tapOffset indexes the tap that weighs it, the later of two between positions
  float fraction, coFraction;
  bool isOnPosition;  // the sample lies on a destination position, so its weights are plain taps
};

struct Contribution {
  i64 source;
  float weight;
  bool isOnPosition;
};

struct Blend {
  std::span<Contribution> contributions;
  float inverseWeight;  // 0 where no sample reaches
};

// Walks along one axis of the destination. Each sample's footprint is worked out once, when it comes into reach.
class AxisWalk {
 public:
  // A window holds footprints of consecutive samples, at most a kernel's worth and the next one to arrive.
  static i64 WindowSize(int kernelSize) { return static_cast<i64>(std::bit_ceil(static_cast<u64>(kernelSize) + 1)); }

  // `taps` are the kernel's as floats; `unit` is what an inverse weight divides. `window` holds WindowSize()
  // footprints, `room` kernelSize contributions.
  AxisWalk(i64 sourceLength, float rate, const float* taps, int kernelSize, float unit, Footprint* window,
           Contribution* room)
      : sourceLength_(sourceLength),
        rate_(rate),
        taps_(taps),
        kernelSize_(kernelSize),
        radius_(kernelSize / 2),
        unit_(unit),
        window_(window),
        mask_(WindowSize(kernelSize) - 1),
        room_(room),
        start_(-static_cast<i64>(std::floor(double{static_cast<float>(radius_) / rate} + 0.5))) {
    Restart();
  }

  // Back to the first position. The window's memory is shared by copies of a walk, so each copy restarts before use.
  void Restart() {
    oldest_ = newest_ = start_;
    window_[newest_ & mask_] = FootprintOf(newest_);
  }

  // `position` never decreases. A position takes no more than a kernel's worth of samples.
  Blend At(i64 position) {
    while (InWindow(oldest_).last < position) {
      if (oldest_ == newest_) Arrive();
      ++oldest_;
    }
    while (newest_ - oldest_ < kernelSize_ && InWindow(newest_).first <= position) Arrive();

    i64 count = 0;
    float total = 0;
    for (i64 i = oldest_; i < newest_; ++i) {
      const Footprint& f = InWindow(i);
      const float* const tap = taps_ + (position + f.tapOffset);
      const float weight = f.isOnPosition ? tap[0] : f.fraction * tap[-1] + f.coFraction * tap[0];
      room_[count++] = {f.source, weight, f.isOnPosition};
      total += weight;
    }
    return {{room_, static_cast<size_t>(count)}, std::abs(total) > kNegligible ? unit_ / total : total};
  }

 private:
  const Footprint& InWindow(i64 source) const { return window_[source & mask_]; }
  void Arrive() {
    ++newest_;
    window_[newest_ & mask_] = FootprintOf(newest_);
  }

  Footprint FootprintOf(i64 source) const {
    // The detour by 100 rounds a position just below a whole number up to it, and leaves a slightly negative fraction.
    const float x = static_cast<float>(source) * rate_;
    const float whole = std::floor(x + 100), fraction = x - (whole - 100);
    const i64 floor = static_cast<i64>(whole) - 100;
    const i64 inside = MirrorIndex(source, sourceLength_);
    if (std::abs(fraction) > kNegligible)
      return {inside, floor + 1 - radius_, floor + radius_, radius_ - floor, fraction, 1 - fraction, false};
    const i64 reach = taps_[0] == 0 ? radius_ - 1 : radius_;
    return {inside, floor - reach, floor + reach, radius_ - floor, fraction, 1 - fraction, true};
  }

  i64 sourceLength_;
  float rate_;
  const float* taps_;
  i64 kernelSize_, radius_;
  float unit_;
  Footprint* window_;
  i64 mask_;
  Contribution* room_;
  i64 start_;   // no earlier sample reaches a position
  i64 oldest_;  // the first sample that can still reach a position
  i64 newest_;  // the first sample not yet taken in
};

// The blends of every destination column, worked out once for all batches of rows.
class ColumnTable {
 public:
  static ByteCount Bytes(i64 width, i64 contributions) {
    return ByteCount(width) * (kSizeOf<i64> + kSizeOf<float>)+ByteCount(contributions) * kSizeOf<Contribution> + 8;
  }

  // Takes its memory from `scratch`, which has `room` bytes left.
  static std::optional<ColumnTable> Make(AxisWalk walk, i64 width, Scratch& scratch, i64 room) {
    i64 contributions = 0;
    for (i64 x = 0; x < width; ++x) contributions += static_cast<i64>(walk.At(x).contributions.size());
    if (room < Bytes(width, contributions).value()) return std::nullopt;

    const ColumnTable table = {scratch.Take<i64>(width), scratch.Take<float>(width),
                               scratch.Take<Contribution>(contributions)};
    walk.Restart();
    for (i64 x = 0, end = 0; x < width; ++x) {
      const Blend blend = walk.At(x);
      end = std::copy(blend.contributions.begin(), blend.contributions.end(), table.items_ + end) - table.items_;
      table.ends_[x] = end;
      table.inverseWeights_[x] = blend.inverseWeight;
    }
    return table;
  }

  void Restart() const {}

  Blend At(i64 x) const {
    const i64 begin = x == 0 ? 0 : ends_[x - 1];
    return {{items_ + begin, static_cast<size_t>(ends_[x] - begin)}, inverseWeights_[x]};
  }

 private:
  ColumnTable(i64* ends, float* inverseWeights, Contribution* items)
      : ends_(ends), inverseWeights_(inverseWeights), items_(items) {}

  i64* ends_;
  float* inverseWeights_;
  Contribution* items_;
};

}  // namespace vyx::pyramid
