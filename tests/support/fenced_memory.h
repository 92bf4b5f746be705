// Memory that makes every test a memory test.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/types.h"

namespace vyx::test {

// Exactly the bytes asked for, filled with garbage, between two inaccessible pages. Allocations take turns at random to
// touch the page after them, touch the page before them, or start at an odd alignment. The slack beside them is
// poisoned for AddressSanitizer, and the test fails if it has changed when the memory is released.
class FencedMemory {
 public:
  // The address is a multiple of `alignment` and, if `offset` is given, that far past a 64-byte boundary.
  explicit FencedMemory(i64 size, i64 alignment = 1, std::optional<int> offset = {});

  u8* data() const { return mapping_.get(); }
  i64 size() const { return mapping_.get_deleter().size; }

  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(data());
  }

  // Whether these bytes still hold the garbage that they started with.
  bool IsUntouched(i64 begin, i64 end) const;
  bool IsUntouched() const { return IsUntouched(0, size()); }

 private:
  struct Release {
    u8* pages;
    i64 pageBytes;
    i64 size;
    void operator()(u8* data) const;
  };
  std::unique_ptr<u8, Release> mapping_;
};

// A work buffer, spec or state record: it may start at any address.
using Buffer = FencedMemory;

// A run of elements, such as a kernel, a border value or an output list.
template <typename T>
class Array {
 public:
  explicit Array(i64 count, std::optional<int> offset = {}) : memory_(count * kSizeOf<T>, alignof(T), offset) {}
  Array(const std::vector<T>& values, std::optional<int> offset = {}) : Array(std::ssize(values), offset) {
    std::copy(values.begin(), values.end(), begin());
  }

  T* data() const { return memory_.as<T>(); }
  int size() const { return static_cast<int>(memory_.size() / kSizeOf<T>); }
  T* begin() const { return data(); }
  T* end() const { return data() + size(); }
  T& operator[](i64 i) const { return data()[i]; }

  std::vector<T> values() const { return {begin(), end()}; }
  bool IsUntouched() const { return memory_.IsUntouched(); }

 private:
  FencedMemory memory_;
};

// `count` elements from any address, such as the fields of a record.
template <typename T>
std::vector<T> Read(const u8* from, int count) {
  std::vector<T> values(count);
  std::memcpy(values.data(), from, count * sizeof(T));
  return values;
}

}  // namespace vyx::test
