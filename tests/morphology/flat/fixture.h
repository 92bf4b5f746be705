// Masks, and a form with its spec and buffer on fenced memory.
#pragma once

#include "members.h"
#include "support/support.h"

namespace vyx::test {

using namespace members;

// Stored row by row without padding; any nonzero byte is an element.
struct Mask {
  ImageSize size;
  std::vector<u8> bytes;

  bool operator()(int c, int r) const { return bytes[r * size.width + c] != 0; }
};

inline Mask MakeMask(ImageSize size, const std::function<bool(int, int)>& isSet) {
  Mask mask = {size, {}};
  // Set bytes take random values from 1 to 255, so code that expects exactly 1 or 255 fails.
  for (int i = 0; i < size.width * size.height; ++i)
    mask.bytes.push_back(isSet(i % size.width, i / size.width) ? RandomBetween(1, 255) : 0);
  return mask;
}

inline Mask FullMask(ImageSize size) {
  return MakeMask(size, [](int, int) { return true; });
}

// '#' is an element.
inline Mask MaskOf(int width, const std::string& picture) {
  return MakeMask({width, static_cast<int>(picture.size()) / width},
                  [&](int c, int r) { return picture[r * width + c] == '#'; });
}

struct Prepared {
  Buffer spec, buffer;
};

// Sizes, allocates and initialises in the order the forms require. A nonzero mode needs a
// two-stage form, because SetMode treats the spec as an advanced one.
inline Prepared Prepare(const Form& form, ImageSize roi, const Mask& mask, int mode = 0) {
  i64 specSize = 0, bufferSize = 0;
  EXPECT_EQ(form.GetSizes(roi, mask.size, specSize, bufferSize), StatusOk);
  Prepared prepared = {Buffer(specSize), Buffer(bufferSize)};
  // The mask copy is a temporary that dies with this statement, so a spec that kept a pointer to
  // it would dangle.
  EXPECT_EQ(form.Initialise(roi, Array<u8>(mask.bytes).data(), mask.size, prepared.spec.data(), prepared.buffer.data()),
            StatusOk);
  if (mode != 0) {
    EXPECT_EQ(form.SetMode(mode, prepared.spec.data()), StatusOk);
  }
  return prepared;
}

}  // namespace vyx::test
