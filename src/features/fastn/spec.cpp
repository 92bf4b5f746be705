/*
 * Tests the arguments of a FastN call, sizes the caller's memory for a spec, fills that memory and
 * reads it back. Both public calls pack their arguments into a FastNRecord and share
 * CheckArguments, so they refuse the same settings. The init call stores the record and, with
 * orientation, the tables behind it. ReadFastNSpec finds the record through the spec's first byte
 * and repeats only the format test. The record points to a circle table held here, so a spec is of
 * use only within the process that wrote it.
 */
#include "features/fastn/spec.h"

#include <cmath>
#include <numbers>

#include "core/byte_count.h"
#include "core/checks.h"
#include "features/fastn/circle.h"

namespace vyx {
namespace {

// Stored at the head of the record by FastNInit; ReadFastNSpec refuses a block with any other
// value there.
constexpr u32 kIdentifier = 0x4B617390;
constexpr int kRecordAlignment = 8;

// A quarter starts at (0, radius) and stops before (-radius, 0), where the next one starts, so no
// point repeats: 4 points give 16. The order matters, because orientation.cpp weighs the ring's
// pixels by index, from down towards left.
constexpr std::array<ImagePoint, 8> kCircle1 = CircleFromQuarter({{0, 1}, {-1, 1}});
constexpr std::array<ImagePoint, 12> kCircle2 = CircleFromQuarter({{0, 2}, {-1, 2}, {-2, 1}});
constexpr std::array<ImagePoint, 16> kCircle3 = CircleFromQuarter({{0, 3}, {-1, 3}, {-2, 2}, {-3, 1}});
constexpr std::array<ImagePoint, 28> kCircle5 =
    CircleFromQuarter({{0, 5}, {-1, 5}, {-2, 5}, {-3, 4}, {-4, 3}, {-5, 2}, {-5, 1}});
constexpr std::array<ImagePoint, 40> kCircle7 =
    CircleFromQuarter({{0, 7}, {-1, 7}, {-2, 7}, {-3, 6}, {-4, 6}, {-5, 5}, {-6, 4}, {-6, 3}, {-7, 2}, {-7, 1}});
constexpr std::array<ImagePoint, kMaxCircleCount> kCircle9 = CircleFromQuarter({{0, 9},
                                                                                {-1, 9},
                                                                                {-2, 9},
                                                                                {-3, 9},
                                                                                {-4, 8},
                                                                                {-5, 8},
                                                                                {-6, 7},
                                                                                {-7, 6},
                                                                                {-8, 5},
                                                                                {-8, 4},
                                                                                {-9, 3},
                                                                                {-9, 2},
                                                                                {-9, 1}});

// The record of a call, as far as it can be filled before the arguments are tested.
FastNRecord RecordOf(ImageSize srcSize, int radius, int arc, int bins, int option, float threshold, DataType type,
                     int channels) {
  // The zero after the threshold is thresholdInt, which FastNInit sets. For a radius without a
  // circle the pointer is null, and CheckCircle refuses the record later.
  return {kIdentifier, type, channels, srcSize, radius, arc, bins, option, threshold, 0, 0, FastNCircle(radius).data()};
}

// The order decides which status a call with several bad arguments gets.
Status CheckArguments(const FastNRecord& record) {
  if (IsEmpty(record.srcSize)) return StatusBadSize;
  if (record.threshold < 0) return StatusBadThreshold;
  if (const Status status = record.CheckFormat()) return status;
  if (const Status status = record.CheckOption()) return status;
  return record.CheckCircle();
}

// The tables are counted whatever the option is. Radius 3 has 16 points, so the size is 8 + 56 +
// 33 * 4 = 196 bytes.
Status FastNGetSize(const FastNRecord& record, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (const Status status = CheckArguments(record)) return status;
  return ReportSize(
      kRecordAlignment + kSizeOf<FastNRecord> + (2 * FastNCircleCount(record.radius) + 1) * kSizeOf<float>, size);
}

// The caller's memory stays untouched unless all tests pass.
Status FastNInit(FastNRecord record, FastNSpec* spec) {
  if (AnyNull(spec)) return StatusNullPointer;
  if (const Status status = CheckArguments(record)) return status;

  u8* const first = reinterpret_cast<u8*>(spec);
  // Aligning first + 1 keeps the distance byte outside the record. An address that is already a
  // multiple of 8 gives the largest distance, 8, which the size allows for.
  u8* const start = AlignUp(first + 1, kRecordAlignment);
  *first = static_cast<u8>(start - first);
  // Drops the fraction, so 10.7 becomes 10. From 2^31 on the conversion would be undefined, so the
  // highest i32 is taken; a NaN also ends there, as its comparison is false.
  record.thresholdInt = record.threshold < 0x1p31f ? static_cast<i32>(record.threshold) : kHighest<i32>;
  WriteUnaligned(start, record);
  if (!record.Has(FastNOrientation)) return StatusOk;

  const int count = FastNCircleCount(record.radius);
  // With 16 points the sines take fields 0 to 15, the cosines 16 to 31 and the bin scale 32.
  auto* const tables = reinterpret_cast<Unaligned<float>*>(start + sizeof record);
  for (int i = 0; i < count; ++i) {
    // The product is rounded in float and widened only for the sine and cosine, so another order
    // of factors could change the last bits of the tables.
    const double angle = i * (2 * std::numbers::pi_v<float>)*(1.0f / count);
    tables[i] = static_cast<float>(std::sin(angle));
    tables[count + i] = static_cast<float>(std::cos(angle));
  }
  tables[2 * count] = record.BinScale();
  return StatusOk;
}

}  // namespace

// The spans refer to constants that live as long as the program, so a record may keep the pointer.
std::span<const ImagePoint> FastNCircle(int radius) {
  switch (radius) {
    case 1: return kCircle1;
    case 2: return kCircle2;
    case 3: return kCircle3;
    case 5: return kCircle5;
    case 7: return kCircle7;
    case 9: return kCircle9;
    default: return {};
  }
}

Status FastNRecord::CheckFormat() const {
  if (dataType != DataType8u) return StatusBadDataType;
  return numChannels != 1 ? StatusChannelCount : StatusOk;
}

Status FastNRecord::CheckOption() const {
  // Once the three flags are removed, exactly FastNCornerMap has to remain, which refuses unknown
  // bits.
  if ((option & ~(FastNOrientation | FastNSuppression | FastNScore)) != FastNCornerMap) return StatusBadArgument;
  if (Has(FastNSuppression) && !Has(FastNScore)) return StatusBadArgument;
  // Without orientation the number of bins is not tested.
  return Has(FastNOrientation) && (orientationBins < 1 || orientationBins > 64) ? StatusOutOfRange : StatusOk;
}

Status FastNRecord::CheckCircle() const {
  const int count = FastNCircleCount(radius);
  if (count == 0) return StatusBadArgument;
  // The arc has to be longer than half the circle: 9 to 16 of 16 points, or 7 to 12 of 12.
  return N <= count / 2 || N > count ? StatusOutOfRange : StatusOk;
}

// Computed in double and rounded once; 8 bins give about 1.273.
float FastNRecord::BinScale() const { return static_cast<float>(orientationBins * (std::numbers::inv_pi / 2)); }

Status ReadFastNSpec(const FastNSpec* spec, FastNRecord& record) {
  const u8* const first = reinterpret_cast<const u8*>(spec);
  // The distance is tested before it serves as an offset. The spec itself is read without a null
  // test, which is left to the caller.
  if (*first < 1 || *first > kRecordAlignment) return StatusSpecMismatch;
  record = ReadUnaligned<FastNRecord>(first + *first);
  return record.identifier != kIdentifier ? StatusSpecMismatch : record.CheckFormat();
}

}  // namespace vyx

using namespace vyx;

Status vyxiFastNGetSize(ImageSize srcSize, int circleRadius, int N, int orientationBins, int option, DataType dataType,
                        int nChannels, int* pSpecSize) {
  // The size does not depend on the threshold, so 0 is given, which passes the test.
  return FastNGetSize(RecordOf(srcSize, circleRadius, N, orientationBins, option, 0, dataType, nChannels), pSpecSize);
}

Status vyxiFastNInit(ImageSize srcSize, int circleRadius, int N, int orientationBins, int option, float threshold,
                     DataType dataType, int nChannels, FastNSpec* pSpec) {
  return FastNInit(RecordOf(srcSize, circleRadius, N, orientationBins, option, threshold, dataType, nChannels), pSpec);
}
