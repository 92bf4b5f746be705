// The state of a down layer. The layer streams, so its work memory is a few rows, never a whole smoothed image.
#pragma once

#include "pyramid/levels/layer.h"

namespace vyx::pyramid {

// The kernels work in whole blocks of this many elements, and may run up to one block past the end of a work row.
inline constexpr int kDownBlock = 16;

struct PyramidDownWork {
  RowRing<float> ring;    // the last kernelSize rows after the row pass
  float* line;            // a source row laid out for the row pass; afterwards, the result of the column pass
  Rows<float> resampled;  // the two smoothed rows around a destination row, at the destination's width
};

// What a PyramidLayerDownState holds, at the caller's address, however aligned.
template <typename Size>
struct DownState {
  const void* pTaps;
  u8* pBuf;  // where the work rows start
  const PyramidDownWork* pWork;
  const Size* pRoiChain;  // null unless the source is large
  i32 chainLength;
  i32 kernelSize;
  DataType dataType;
  Size srcRoi;
  i32 mode;
  float rate;
  i32 ready;
};

// Smaller sources take a route of their own, with its own rounding.
constexpr bool IsLarge(auto roi, int kernelSize) { return roi.width > kernelSize && roi.height > kernelSize; }

}  // namespace vyx::pyramid
