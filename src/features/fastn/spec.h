// The FastN spec: one byte that gives the distance to the record, 1 to 8, and the record on an 8-byte boundary.
#pragma once

#include "core/memory.h"
#include "vyxkq/corners.h"

namespace vyx {

// The head of the record. With FastNOrientation three float fields follow: sinTable[count], cosTable[count], binScale.
struct FastNRecord {
  u32 identifier;
  DataType dataType;
  i32 numChannels;
  ImageSize srcSize;
  i32 radius;
  i32 N;
  i32 orientationBins;
  i32 option;
  float threshold;
  i32 thresholdInt;
  u32 padding;
  const ImagePoint* circle;

  bool Has(i32 bit) const { return (option & bit) != 0; }

  Status CheckFormat() const;
  Status CheckOption() const;
  Status CheckCircle() const;

  // Bins for each radian.
  float BinScale() const;
};
static_assert(offsetof(FastNRecord, thresholdInt) == 40 && offsetof(FastNRecord, circle) == 48 &&
              sizeof(FastNRecord) == 56);

// StatusSpecMismatch, then the statuses of CheckFormat.
Status ReadFastNSpec(const FastNSpec* spec, FastNRecord& record);

}  // namespace vyx
