// A shortcut for the commonest row pass: 8u pixels under taps so small that every sum fits in 16 bits. The sums are
// exact, so they are those of any order of additions.
#pragma once

#include <optional>

#include "core/vector.h"
#include "filter/separable/spec.h"

namespace vyx {

class ByteRowFilter {
 public:
  // Nothing if the kernel is too large.
  static std::optional<ByteRowFilter> For(SeparableKernel<i16> kernel);

  // Writes `count` elements. `window` is the element under tap 0 for the first of them.
  void Apply(const u8* window, int channels, float* dst, i64 count) const;

 private:
  static constexpr int kMaxLength = 32;

  I16x8 tapPairs_[kMaxLength / 2];  // two signed bytes in every lane; an odd kernel ends with a zero
  i64 length_;
  float scale_;
};

}  // namespace vyx
