// The tracker's state, and how it cuts its work area.
#pragma once

#include "core/scratch.h"
#include "filter/derivative/derivative.h"
#include "vyxkq/optical_flow.h"

// At the caller's address, however aligned.
struct OpticalFlowPyrLKState {
  ImageSize roiSize;  // levels that are smaller both ways are differentiated whole
  int32_t slotCount;
  DataType dataType;
  int32_t hint;
  int32_t winSize;
  uint8_t* pWork;
};

namespace vyx::flow {

// A state serves its own type and those whose work area is smaller.
constexpr bool Serves(DataType stateType, DataType imageType) {
  return stateType == imageType || stateType == DataType16u || (stateType == DataType32f && imageType == DataType8u);
}

// The 8u tracker works in fixed point, with 128 for one grey level; the others in floats.
template <typename T>
using Sample = std::conditional_t<kIs<T, u8>, u16, float>;
template <typename T>
using Slope = Derivative<T>;

template <typename T>
struct Slopes {
  Rows<Slope<T>> x, y;

  Slopes From(i64 column, i64 row) const { return {x.From(column, row), y.From(column, row)}; }
};

// Windows around one point. The sums read whole vectors, so some memory follows each.
template <typename T>
struct Planes {
  Rows<Sample<T>> first;  // has a border of one pixel
  Rows<Sample<T>> second;
  Slopes<T> slopes;  // of the first

  Planes(Scratch& scratch, i64 winSize)
      : first(scratch.TakeRows<Sample<T>>(winSize + 2, winSize + 2).From(1, 1)),
        second(scratch.TakeRows<Sample<T>>(winSize, winSize)),
        slopes{scratch.TakeRows<Slope<T>>(winSize, winSize), scratch.TakeRows<Slope<T>>(winSize, winSize)} {
    scratch.Take<Slope<T>>(8);
  }

  Planes From(i64 x, i64 y) const {
    Planes moved = *this;
    moved.first = first.From(x, y);
    moved.second = second.From(x, y);
    moved.slopes = slopes.From(x, y);
    return moved;
  }
};

}  // namespace vyx::flow
