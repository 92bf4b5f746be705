// What a fuzz target needs: arguments drawn from the fuzzer's bytes, and memory of exactly the promised size.
//
// A target may lie to the library about anything that the library can check, but not about how much memory there is.
// So a hostile size is an empty one, and a hostile step one that must be refused; huge numbers are for size queries.
#pragma once

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

#include "core/rows.h"
#include "vyxkq.h"

namespace vyx::fuzz {

// Stops the run, as a crash does.
void Require(bool condition, const char* what);

// The fuzzer's bytes, as arguments. Once they run out, every draw gives its tamest value.
class Input {
 public:
  explicit Input(std::span<const u8> bytes) : bytes_(bytes) {}

  u64 Bits(int bytes);
  bool Bool() { return Bits(1) & 1; }
  bool Rarely() { return Bits(1) >= 248; }
  int Between(int low, int high);

  template <typename T>
  T Pick(std::initializer_list<T> choices) {
    return choices.begin()[Between(0, static_cast<int>(choices.size()) - 1)];
  }

  // Anything at all, with a liking for the ends of the range and powers of two.
  int HostileInt();
  i64 HostileInt64();
  float HostileFloat();

  // Mostly the sane value, rarely a hostile one.
  int Mostly(int sane) { return Rarely() ? HostileInt() : sane; }
  float MostlyBetween(float low, float high);

  template <typename T>
  T* MaybeNull(T* pointer) {
    return Bits(1) == 255 ? nullptr : pointer;
  }

  // Rarely an empty one.
  ImageSize Size(int maxWidth, int maxHeight);

  // Mostly one of the kinds with any in-memory flags, or BorderInMemory; rarely anything.
  BorderType Border(std::initializer_list<BorderType> kinds = {BorderReplicate, BorderMirror, BorderConstant});

  template <typename T>
  T Value() {
    if constexpr (std::is_floating_point_v<T>) {
      return MostlyBetween(-256, 256);
    } else {
      return static_cast<T>(Bits(sizeof(T)));
    }
  }

  // Noise, a few levels, long runs, or any bit pattern, NaNs and infinities included.
  template <typename T>
  void Fill(Rows<T> rows, i64 length, i64 height) {
    const int style = Between(0, 3);
    const T levels[4] = {T{}, Value<T>(), Value<T>(), Value<T>()};
    u64 state = Bits(2);
    T last = levels[1];
    for (i64 y = 0; y < height; ++y) {
      for (i64 x = 0; x < length; ++x) {
        state = state * 6364136223846793005 + 1442695040888963407;
        const u64 bits = std::rotl(state, 32);
        if (style == 0) last = static_cast<T>(bits >> 24 & 0xFF);
        if (style == 1 || (style == 2 && state >> 61 == 0)) last = levels[bits >> 24 & 3];
        if (style == 3) last = ReadUnaligned<T>(&bits);
        rows[y][x] = last;
      }
    }
    for (int specks = Between(0, 3); specks > 0 && length > 0 && height > 0; --specks) {
      const i64 y = static_cast<i64>(Bits(2)) % height, x = static_cast<i64>(Bits(2)) % length;
      rows[y][x] = Value<T>();
    }
  }

 private:
  std::span<const u8> bytes_;
};

// Exactly `size` bytes at an address that is any multiple of `alignment`. They are uninitialised as far as
// MemorySanitizer is concerned.
class Buffer {
 public:
  Buffer(Input& in, i64 size, int alignment = 1);

  u8* data() const { return data_; }
  i64 size() const { return size_; }

  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(data_);
  }

  bool IsUntouched(i64 begin, i64 end) const;
  void RequireInitialised(i64 begin, i64 end) const;

 private:
  struct Release {
    i64 offset;
    void operator()(u8* block) const;
  };
  std::unique_ptr<u8, Release> block_;
  u8* data_;
  i64 size_;
};

// Memory of the size that query(arguments..., &size) reports; none if the query refuses them. No size may be negative.
Buffer Sized(Input& in, auto query, auto... arguments) {
  int size = 0;
  query(arguments..., &size);
  Require(size >= 0, "a size wrapped");
  return {in, size};
}

// The same, or nothing at all if the query refuses them.
std::optional<Buffer> SizedUnlessRefused(Input& in, auto query, auto... arguments) {
  int size = 0;
  if (query(arguments..., &size) != StatusOk) return std::nullopt;
  std::optional<Buffer> buffer;
  buffer.emplace(in, size);
  return buffer;
}

// Asks query(region, &size) about a hostile region, maybe without a place for the answer. It may refuse the region,
// but must not report a size below 1.
void QueryHostileRegion(Input& in, auto query) {
  int size = 1;
  query(ImageSize{in.HostileInt(), in.HostileInt()}, in.MaybeNull(&size));
  Require(size > 0, "a size wrapped");
}

// Pixels that exist around the region.
struct Margin {
  int top = 0, bottom = 0, left = 0, right = 0;
};

inline Margin MarginFor(BorderType border, int reach) {
  return {border & BorderInMemoryTop ? reach : 0, border & BorderInMemoryBottom ? reach : 0,
          border & BorderInMemoryLeft ? reach : 0, border & BorderInMemoryRight ? reach : 0};
}

// An image that ends with its last pixel. An empty size still gets one pixel.
template <typename T>
class Image {
 public:
  // A destination: uninitialised.
  Image(Input& in, ImageSize size, int channels = 1, Margin margin = {})
      : length_(i64{margin.left + std::max(size.width, 1) + margin.right} * channels),
        height_(margin.top + std::max(size.height, 1) + margin.bottom),
        step_((length_ + in.Pick({0, 0, 1, 3, 16})) * kSizeOf<T>),
        memory_(in, (height_ - 1) * step_ + length_ * kSizeOf<T>, alignof(T)),
        first_(all()[margin.top] + margin.left * channels) {}

  // A source: filled.
  static Image Filled(Input& in, ImageSize size, int channels = 1, Margin margin = {}) {
    Image image(in, size, channels, margin);
    in.Fill(image.all(), image.length_, image.height_);
    return image;
  }

  T* data() const { return first_; }
  int step() const { return static_cast<int>(step_); }
  Rows<T> rows() const { return {first_, step_}; }

  // Mostly the step, rarely one that covers no row. For functions that test their steps.
  int HostileStep(Input& in) const { return in.Rarely() ? in.Pick({0, -1, -step(), kLowest<int>}) : step(); }

  void RequirePaddingUntouched() const {
    for (i64 y = 0; y + 1 < height_; ++y)
      Require(memory_.IsUntouched(y * step_ + length_ * kSizeOf<T>, (y + 1) * step_), "padding was written");
  }

  // For a destination: after an error nothing has been written; otherwise every pixel has, and nothing else.
  void RequireWrittenUnlessRefused(Status status) const {
    if (status < StatusOk) return Require(memory_.IsUntouched(0, memory_.size()), "a refused call wrote pixels");
    RequirePaddingUntouched();
    for (i64 y = 0; y < height_; ++y) memory_.RequireInitialised(y * step_, y * step_ + length_ * kSizeOf<T>);
  }

 private:
  Rows<T> all() const { return {memory_.as<T>(), step_}; }

  i64 length_;
  i64 height_;
  i64 step_;
  Buffer memory_;
  T* first_;
};

// A filled run of elements, such as a kernel or a border value.
template <typename T>
Image<T> Values(Input& in, int count) {
  return Image<T>::Filled(in, {count, 1});
}

// Each target defines this. The frame around it draws the cache size, and requires that the floating-point controls
// come back unchanged.
void Run(Input& in);

}  // namespace vyx::fuzz
