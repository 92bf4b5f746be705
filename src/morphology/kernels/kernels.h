// Erosion and dilation of a rectangle of pixels whose surroundings are readable. Channels are only a tap stride.
//
// Integer results are exact whatever the method. With floats, the order of the steps decides what becomes of a NaN, of
// zeros of either sign and of losing infinities, so each kernel keeps to one order.
#pragma once

#include "core/rows.h"
#include "morphology/element/struct_elem.h"
#include "morphology/kernels/fold.h"

namespace vyx {

// dst[y][i] is the extremum of src[y + r][i + c * channels] over the elements (r, c) of the frame.
template <typename T>
struct Window {
  Rows<const T> src;  // from the frame's top left corner
  RowEnds srcEnds;
  Rows<T> dst;
  i64 length;  // elements of a destination row
  i64 height;
  int channels;
};

// Op makes each kernel a pair: DilateMask and ErodeMask, DilateRect3x3 and ErodeRect3x3, and so on.
// `ring` has as many slots as the frame has rows, each at least as long as a destination row, and is padded.
template <MorphOp Op, typename T>
void ErodeDilateMask(const Window<T>& window, const StructElem& element, Rows<T> ring);

template <MorphOp Op, typename T>
void ErodeDilateRect(const Window<T>& window, ImageSizeL frame, Rows<T> ring);

template <MorphOp Op, typename T>
void ErodeDilateRect3x3(const Window<T>& window);

template <MorphOp Op, std::integral T>
void ErodeDilateCross3x3(const Window<T>& window);

}  // namespace vyx
