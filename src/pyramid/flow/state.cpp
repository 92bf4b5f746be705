/*
 * Sizes and sets up the caller's memory that the tracker works in. The caller asks for a size,
 * then passes a block of that many bytes to the init call for its pixel type, with the same roi
 * and winSize. Init writes the state at the front and points it at the work area behind. Nothing
 * is allocated here, so the block must outlive the state.
 */
#include "pyramid/flow/state.h"

#include "core/checks.h"

namespace vyx::flow {
namespace {

Status OpticalFlowPyrLKGetSize(int winSize, ImageSize roi, DataType type, int* stateSize) {
  if (winSize < 1 || IsEmpty(roi)) return StatusBadSize;
  if (!IsOneOf(type, DataType8u, DataType16u, DataType32f)) return StatusBadDataType;
  if (IsNull(stateSize)) return StatusNullPointer;

  const ByteCount level = (ByteCount(roi.width) + 5) * (ByteCount(roi.height) + 5);
  if (!level.Fits<int>()) return StatusSizeOverflow;
  const ByteCount window = (ByteCount(winSize) + 3) * (ByteCount(winSize) + 3);
  const ByteCount filter = FilterDerivBorderBufferSize({roi.width + 5, roi.height + 5}, MaskSize3x3,
                                                       type == DataType8u ? DataType8u : DataType32f);
  // Two i16 slope planes take 4 bytes per level pixel. Below, two float planes take 8, and 16u
  // adds 4 for its float copy of the image.
  if (type == DataType8u) return ReportSize(4 * level + 40 * window + 2 * filter + 130, stateSize);
  return ReportSize((type == DataType16u ? 12 : 8) * level + 48 * window + 4 * filter + 124, stateSize);
}

template <typename T>
Status OpticalFlowPyrLKInit(OpticalFlowPyrLKState** result, ImageSize roi, int winSize, int hint, u8* memory) {
  if (winSize < 1 || IsEmpty(roi)) return StatusBadSize;
  if (AnyNull(result, memory)) return StatusNullPointer;
  u8* const work = AlignUp(memory + sizeof(OpticalFlowPyrLKState), 16);
  // pWork is an absolute address inside this block, so a state copied elsewhere still points into
  // the old one.
  WriteUnaligned(memory, OpticalFlowPyrLKState{roi, 1, kDataType<T>, hint, winSize, work});
  *result = reinterpret_cast<OpticalFlowPyrLKState*>(memory);
  return StatusOk;
}

}  // namespace
}  // namespace vyx::flow

using namespace vyx;
using namespace vyx::flow;

// The hint has no influence on the size.
Status vyxiOpticalFlowPyrLKGetSize(int winSize, ImageSize roiSize, DataType dataType, int /*hint*/, int* pStateSize) {
  return OpticalFlowPyrLKGetSize(winSize, roiSize, dataType, pStateSize);
}

Status vyxiOpticalFlowPyrLKInit_8u_C1R(OpticalFlowPyrLKState** ppState, ImageSize roiSize, int winSize, int hint,
                                       uint8_t* pStateBuf) {
  return OpticalFlowPyrLKInit<u8>(ppState, roiSize, winSize, hint, pStateBuf);
}

Status vyxiOpticalFlowPyrLKInit_16u_C1R(OpticalFlowPyrLKState** ppState, ImageSize roiSize, int winSize, int hint,
                                        uint8_t* pStateBuf) {
  return OpticalFlowPyrLKInit<u16>(ppState, roiSize, winSize, hint, pStateBuf);
}

Status vyxiOpticalFlowPyrLKInit_32f_C1R(OpticalFlowPyrLKState** ppState, ImageSize roiSize, int winSize, int hint,
                                        uint8_t* pStateBuf) {
  return OpticalFlowPyrLKInit<float>(ppState, roiSize, winSize, hint, pStateBuf);
}
