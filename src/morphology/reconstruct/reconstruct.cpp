// Morphological reconstruction, by passes that go down and up the image in turn.
//
// A visit offers a row the values of the row before it in the pass, and settles it. A row is visited only if that
// neighbour has changed since its last offer. The fixed point is unique, so the order of visits does not show.

#include "vyxkq/reconstruct.h"
#include "core/byte_count.h"
#include "core/runs.h"
#include "core/scratch.h"
#include "morphology/reconstruct/row_extrema.h"
#include "morphology/reconstruct/row_scans.h"

namespace vyx {
namespace {

// A row's flags name the passes that have to visit it.
enum Direction : u8 { kDown = 1, kUp = 2 };

template <typename T>
struct ReconstructWorkBuffer {
  T* window;     // what the neighbour row offers with eight neighbours
  i32* touched;  // positions of blocks
  u8* flags;     // rows -1 to height, so that the outermost rows need no special care

  ReconstructWorkBuffer(ImageSize roi, u8* buffer) {
    Scratch scratch(buffer);
    window = scratch.Take<T>(roi.width, 32);
    touched = scratch.Take<i32>(DivideRoundingUp(roi.width, kLanes<T>));
    flags = scratch.Take<u8>(i64{roi.height} + 2) + 1;
    SetUnchecked(kDown | kUp, flags - 1, i64{roi.height} + 2);
  }
};

// More than the layout needs. Callers size other buffers by these figures, so they never change.
Status MorphReconstructGetBufferSize(ImageSize roi, DataType type, int channels, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (!IsOneOf(type, DataType8u, DataType16u, DataType32f, DataType64f)) return StatusBadDataType;
  if (channels != 1) return StatusChannelCount;

  if (type == DataType16u) return ReportSize(2 * (4 * i64{roi.width} + roi.height + 161), size);
  const i64 elementSize = type == DataType8u ? 1 : type == DataType32f ? 4 : 8;
  return ReportSize((4 * i64{roi.width} + 1) * elementSize + roi.height + 160, size);
}

template <MorphOp Op, typename T>
struct Passes {
  Rows<const T> mask;
  Rows<T> marker;
  ImageSize roi;
  bool diagonals;
  ReconstructWorkBuffer<T> work;

  const T* OfferOf(i64 y) const {
    if (!diagonals) return marker[y];
    if (roi.width < 4) {
      MinMaxWindowRow<Op>(marker[y], work.window, roi.width, 3, 1);
    } else {
      MinMaxWindow3Row<Op>(marker[y], work.window, roi.width);
    }
    return work.window;
  }

  bool Visit(i64 y, const T* offer, bool settled) const {
    return MarkerRow<Op, T>{marker[y], mask[y], roi.width}.Absorb(offer, settled, work.touched);
  }

  // Clips every row to the mask, and settles it for the first time.
  void ReconstructFirstDown() const {
    for (i64 y = 0; y < roi.height; ++y) {
      MinMaxEvery<Dual(Op)>(mask[y], marker[y], marker[y], roi.width);
      Visit(y, y == 0 ? marker[y] : OfferOf(y - 1), false);
      work.flags[y] = kUp;
    }
  }

  // Returns whether a row has changed. If none has, no flag of either direction is left. Serves as
  // ReconstructDown, ReconstructUp and, since the first pass leaves every row flagged, ReconstructFirstUp.
  bool ReconstructPass(Direction direction) const {
    const i64 step = direction == kDown ? 1 : -1, end = direction == kDown ? roi.height : -1;
    bool changed = false;
    for (i64 y = direction == kDown ? 1 : roi.height - 2; y != end; y += step) {
      if ((work.flags[y] & direction) == 0) continue;
      work.flags[y] ^= direction;
      if (!Visit(y, OfferOf(y - step), true)) continue;
      work.flags[y - 1] |= kUp;
      work.flags[y + 1] |= kDown;
      changed = true;
    }
    return changed;
  }
};

template <MorphOp Op, typename T>
Status MorphReconstruct(Rows<const T> mask, Rows<T> marker, ImageSize roi, u8* buffer, NormType norm) {
  if (AnyNull(buffer)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, 1, mask, marker)) return status;
  if (!IsOneOf(norm, NormInf, NormL1)) return StatusBadArgument;

  const Passes<Op, T> passes = {mask, marker, roi, norm == NormInf, {roi, buffer}};
  passes.ReconstructFirstDown();
  for (Direction direction = kUp; passes.ReconstructPass(direction);) direction = direction == kUp ? kDown : kUp;
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiMorphReconstructGetBufferSize(ImageSize roiSize, DataType dataType, int numChannels, int* pBufferSize) {
  return MorphReconstructGetBufferSize(roiSize, dataType, numChannels, pBufferSize);
}

Status vyxiMorphReconstructDilate_8u_C1IR(const uint8_t* pSrc, int srcStep, uint8_t* pSrcDst, int srcDstStep,
                                          ImageSize roiSize, uint8_t* pBuffer, NormType norm) {
  return MorphReconstruct<kDilate, u8>({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize, pBuffer, norm);
}

Status vyxiMorphReconstructDilate_16u_C1IR(const uint16_t* pSrc, int srcStep, uint16_t* pSrcDst, int srcDstStep,
                                           ImageSize roiSize, uint8_t* pBuffer, NormType norm) {
  return MorphReconstruct<kDilate, u16>({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize, pBuffer, norm);
}

Status vyxiMorphReconstructDilate_32f_C1IR(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                           ImageSize roiSize, uint8_t* pBuffer, NormType norm) {
  return MorphReconstruct<kDilate, float>({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize, pBuffer, norm);
}

Status vyxiMorphReconstructDilate_64f_C1IR(const double* pSrc, int srcStep, double* pSrcDst, int srcDstStep,
                                           ImageSize roiSize, uint8_t* pBuffer, NormType norm) {
  return MorphReconstruct<kDilate, double>({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize, pBuffer, norm);
}

Status vyxiMorphReconstructErode_8u_C1IR(const uint8_t* pSrc, int srcStep, uint8_t* pSrcDst, int srcDstStep,
                                         ImageSize roiSize, uint8_t* pBuffer, NormType norm) {
  return MorphReconstruct<kErode, u8>({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize, pBuffer, norm);
}

Status vyxiMorphReconstructErode_16u_C1IR(const uint16_t* pSrc, int srcStep, uint16_t* pSrcDst, int srcDstStep,
                                          ImageSize roiSize, uint8_t* pBuffer, NormType norm) {
  return MorphReconstruct<kErode, u16>({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize, pBuffer, norm);
}

Status vyxiMorphReconstructErode_32f_C1IR(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                          ImageSize roiSize, uint8_t* pBuffer, NormType norm) {
  return MorphReconstruct<kErode, float>({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize, pBuffer, norm);
}

Status vyxiMorphReconstructErode_64f_C1IR(const double* pSrc, int srcStep, double* pSrcDst, int srcDstStep,
                                          ImageSize roiSize, uint8_t* pBuffer, NormType norm) {
  return MorphReconstruct<kErode, double>({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize, pBuffer, norm);
}
