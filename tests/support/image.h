// Test images, on fenced memory.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "core/rows.h"
#include "support/fenced_memory.h"
#include "support/random.h"

namespace vyx::test {

// Pixels that exist around the region.
struct Margin {
  int top = 0, bottom = 0, left = 0, right = 0;

  // Only on the sides that the border type says are in memory.
  constexpr Margin InMemory(BorderType border) const {
    return {border & BorderInMemoryTop ? top : 0, border & BorderInMemoryBottom ? bottom : 0,
            border & BorderInMemoryLeft ? left : 0, border & BorderInMemoryRight ? right : 0};
  }
};

constexpr Margin MarginFor(BorderType border, int reach) { return Margin{reach, reach, reach, reach}.InMemory(border); }

// What is not given is chosen at random.
struct Layout {
  Margin margin = {};
  std::optional<int> padding = {};  // elements between the end of a row and the start of the next
  std::optional<int> offset = {};   // bytes from a 64-byte boundary to the start of the allocation
};

// Starts as garbage and ends with its last pixel. The test fails if the padding between rows changes.
template <typename T>
class Image {
 public:
  explicit Image(ImageSize size, int channels = 1, Layout layout = {})
      : size_(size),
        channels_(channels),
        margin_(layout.margin),
        rowBytes_(i64{margin_.left + size.width + margin_.right} * channels * kSizeOf<T>),
        step_(rowBytes_ + layout.padding.value_or(std::max(0, RandomBetween(-3, 9))) * kSizeOf<T>),
        memory_((margin_.top + size.height + margin_.bottom - 1) * step_ + rowBytes_, alignof(T), layout.offset) {}

  Image(Image&&) noexcept = default;

  ~Image() {
    if (memory_.data() == nullptr) return;
    for (i64 row = 0; row + step_ < memory_.size(); row += step_) {
      if (memory_.IsUntouched(row + rowBytes_, row + step_)) continue;
      ADD_FAILURE() << "the padding after row " << row / step_ - margin_.top << " was written";
      return;
    }
  }

  ImageSize size() const { return size_; }
  int width() const { return size_.width; }
  int height() const { return size_.height; }
  int channels() const { return channels_; }
  Margin margin() const { return margin_; }
  int step() const { return static_cast<int>(step_); }
  T* data() const { return Rows<T>{memory_.as<T>(), step_}[margin_.top] + margin_.left * channels_; }
  Rows<T> rows() const { return {data(), step_}; }

  // Coordinates may reach into the margin.
  T& operator()(i64 x, i64 y, int c = 0) const { return rows()[y][x * channels_ + c]; }

  // Sets every element, those of the margin too, to value(x, y, c).
  template <typename Value>
  void Fill(Value value) const {
    for (int y = -margin_.top; y < height() + margin_.bottom; ++y)
      for (int x = -margin_.left; x < width() + margin_.right; ++x)
        for (int c = 0; c < channels_; ++c) (*this)(x, y, c) = static_cast<T>(value(x, y, c));
  }

  Image Clone() const {
    Image copy(size_, channels_, {margin_});
    copy.Fill(std::cref(*this));
    return copy;
  }

  bool IsUntouched() const { return memory_.IsUntouched(); }

 private:
  ImageSize size_;
  int channels_;
  Margin margin_;
  i64 rowBytes_;
  i64 step_;
  FencedMemory memory_;
};

// The image of value(x, y, c).
template <typename T, typename Value>
Image<T> MakeImage(ImageSize size, int channels, Value value, Layout layout = {}) {
  Image<T> image(size, channels, layout);
  image.Fill(value);
  return image;
}

template <typename T>
Image<T> RandomImage(ImageSize size, int channels = 1, Layout layout = {}) {
  return MakeImage<T>(
      size, channels, [](int, int, int) { return RandomValue<T>(); }, layout);
}

template <typename T>
Image<T> FlatImage(ImageSize size, T value, int channels = 1, Layout layout = {}) {
  return MakeImage<T>(
      size, channels, [=](int, int, int) { return value; }, layout);
}

// One channel, from its elements in raster order.
template <typename T>
Image<T> ImageOf(ImageSize size, const std::vector<T>& values) {
  return MakeImage<T>(size, 1, [&](int x, int y, int) { return values.at(y * size.width + x); });
}

// Calls an export with the pointer and step of each image, then the first one's size and the other arguments, and
// expects success: On(src, dst)(vyxiAbsDiffC_8u_C1R, 7).
template <typename... Images>
auto On(const Images&... images) {
  return [&](auto function, auto... rest) {
    const ImageSize size = std::get<0>(std::tie(images...)).size();
    const auto arguments = std::tuple_cat(std::tuple(images.data(), images.step())..., std::tuple(size, rest...));
    EXPECT_EQ(std::apply(function, arguments), StatusOk);
  };
}

// Whether agree(actual, expected) holds for every element of the region; if not, says where it first fails.
template <typename T, typename U, typename Agree>
testing::AssertionResult AllElements(const Image<T>& actual, const Image<U>& expected, Agree agree) {
  if (actual.width() != expected.width() || actual.height() != expected.height() ||
      actual.channels() != expected.channels())
    return testing::AssertionFailure() << "the images differ in shape";
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      for (int c = 0; c < actual.channels(); ++c)
        if (!agree(actual(x, y, c), expected(x, y, c)))
          return testing::AssertionFailure() << "channel " << c << " of pixel (" << x << ", " << y << ") is "
                                             << +actual(x, y, c) << ", not " << +expected(x, y, c);
  return testing::AssertionSuccess();
}

// Bit for bit.
template <typename T>
testing::AssertionResult Identical(const Image<T>& actual, const Image<T>& expected) {
  return AllElements(actual, expected, [](const T& a, const T& b) { return std::memcmp(&a, &b, sizeof a) == 0; });
}

template <typename T, typename U>
testing::AssertionResult Near(const Image<T>& actual, const Image<U>& expected, double tolerance) {
  return AllElements(actual, expected, [=](double a, double b) { return a == b || std::abs(a - b) <= tolerance; });
}

}  // namespace vyx::test
