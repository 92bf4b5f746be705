// The record that describes a pyramid: a header at the caller's address, then its four arrays, aligned.
#include <cstddef>

#include "core/byte_count.h"
#include "core/scratch.h"
#include "pyramid/levels/sizes.h"
#include "vyxkq/pyramid.h"

namespace vyx::pyramid {
namespace {

// Callers get pointers to these structs, so their size and the place of `level` are fixed; a
// change to either stops the build.
static_assert(sizeof(PyramidRecord) == 48 && offsetof(PyramidRecord, level) == 40);
static_assert(sizeof(PyramidRecordL) == 48 && offsetof(PyramidRecordL, level) == 40);

template <typename Size, typename Int>
Status PyramidGetSize(Int* recordSize, Int* chainSize, int level, Size roi, float rate) {
  if (AnyNull(recordSize, chainSize)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (level < 1 || !IsRate(rate)) return StatusBadArgument;
  // `PyramidInit` writes the chain down to 1 x 1 whatever `level` is, so the bound needs only the
  // size. Each step shrinks a side above 1 by at least one: a longer side of 5 leaves at most five
  // sizes.
  const ByteCount chainBytes = SizeChainBytes(roi);
  if (!chainBytes.Fits<Int>()) return StatusSizeOverflow;
  // The count stops at 1 x 1 or at `level`, as in `PyramidInit`, so both calls need the same
  // arguments. A 1 x 1 image takes no steps and gives 152 bytes.
  return ReportSizes(chainBytes, chainSize, 52 * CountSteps(roi, rate, level) + 152, recordSize);
}

template <typename Record, typename Size>
Status PyramidInit(Record** result, int level, Size roi, float rate, u8* memory, u8* chain) {
  if (AnyNull(result, memory, chain)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (!IsRate(rate) || level < 1) return StatusBadArgument;

  Record record{};
  // The stored level can be lower than the requested one: 4 x 4 at rate 2 reaches 1 x 1 after two
  // steps, so a request for 5 becomes 2.
  record.level = static_cast<int>(std::min<i64>(level, WriteSizeChain(roi, rate, chain)));
  const i64 room = i64{record.level} + 2;
  // The header goes to `memory` itself. Skipping its size from the aligned address, which is never
  // lower, keeps the arrays clear of it.
  Scratch arrays(AlignUp(memory, sizeof(Size)) + sizeof record);
  record.pRoi = arrays.Take<Size>(room);
  record.pImage = arrays.Take<u8*>(room);
  record.pRate = arrays.Take<double>(room);
  record.pStep = arrays.Take<decltype(roi.width)>(room);

  double scale = 1;
  for (i64 i = 0; i <= record.level; ++i, scale *= 1.0 / rate) {
    // The sizes are copied, so the record holds no pointer into `chain`.
    record.pRoi[i] = ReadUnaligned<Size>(chain + i * kSizeOf<Size>);
    record.pImage[i] = nullptr;
    record.pRate[i] = scale;
    record.pStep[i] = 0;
  }
  WriteUnaligned(memory, record);
  *result = reinterpret_cast<Record*>(memory);
  return StatusOk;
}

}  // namespace
}  // namespace vyx::pyramid

using namespace vyx::pyramid;

Status vyxiPyramidGetSize(int* pPyrSize, int* pBufSize, int level, ImageSize roiSize, float rate) {
  return PyramidGetSize(pPyrSize, pBufSize, level, roiSize, rate);
}

Status vyxiPyramidInit(PyramidRecord** ppPyr, int level, ImageSize roiSize, float rate, uint8_t* pPyrStrBuffer,
                       uint8_t* pPyrBuffer) {
  return PyramidInit(ppPyr, level, roiSize, rate, pPyrStrBuffer, pPyrBuffer);
}

Status vyxiPyramidGetSize_L(int64_t* pPyrSize, int64_t* pBufSize, int level, ImageSizeL roiSize, float rate) {
  return PyramidGetSize(pPyrSize, pBufSize, level, roiSize, rate);
}

Status vyxiPyramidInit_L(PyramidRecordL** ppPyr, int level, ImageSizeL roiSize, float rate, uint8_t* pPyrStrBuffer,
                         uint8_t* pPyrBuffer) {
  return PyramidInit(ppPyr, level, roiSize, rate, pPyrStrBuffer, pPyrBuffer);
}
