// The direction in which a corner's circle is brightest, as a bin.
#pragma once

#include "features/fastn/circle.h"
#include "features/fastn/spec.h"

namespace vyx {

class FastNCompass {
 public:
  FastNCompass(const FastNRecord& spec, const FastNRing& ring);

  // An angle that rounds to a full turn gives the number of bins, modulo 64.
  u8 Bin(const u8* centre) const;

 private:
  float AngleOfSixteen(const u8* centre) const;
  float AngleOfAny(const u8* centre) const;

  const FastNRing& ring_;
  float binScale_;
  double cosines_[kMaxCircleCount] = {}, sines_[kMaxCircleCount] = {};
};

}  // namespace vyx
