// Cuts a caller's work buffer into arrays, front to back.
#pragma once

#include "core/rows.h"

namespace vyx {

class Scratch {
 public:
  explicit Scratch(void* buffer) : next_(static_cast<u8*>(buffer)) {}

  // Uses up to alignment - 1 bytes more than the array holds. Where the size has no such slack, take Unaligned<T>.
  template <typename T>
  T* Take(i64 count, i64 alignment = alignof(T)) {
    u8* const start = AlignUp(next_, alignment);
    next_ = start + count * kSizeOf<T>;
    return reinterpret_cast<T*>(start);
  }

  // Rows of `length` elements, each starting on a boundary.
  template <typename T>
  Rows<T> TakeRows(i64 length, i64 height, i64 alignment = alignof(T)) {
    const i64 step = AlignUp(length * kSizeOf<T>, alignment);
    return {reinterpret_cast<T*>(Take<u8>(step * height, alignment)), step};
  }

  // What has not been taken, for a routine that cuts it further.
  u8* Rest() const { return next_; }

 private:
  u8* next_;
};

}  // namespace vyx
