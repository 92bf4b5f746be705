// What the fills share. They work on a plane of bits, set where a pixel is open: where it may still join the region.
// A span of open pixels is claimed by clearing its bits, and waits on a stack until the rows beside it have been
// scanned. So no pixel is claimed twice, whatever value it is painted with.
#pragma once

#include <bit>

#include "core/byte_count.h"
#include "core/checks.h"
#include "core/runs.h"
#include "core/scratch.h"
#include "segmentation/flood_fill/pixel_tests.h"
#include "vyxkq/flood_fill.h"

namespace vyx::fill {

static_assert(sizeof(FilledRegion) == 48 && offsetof(FilledRegion, value) == 8 && offsetof(FilledRegion, rect) == 32);

// Columns begin .. end - 1 of row y.
struct Span {
  i64 y, begin, end;
};

// Rows are tested only when the fill comes to them, so a small region is cheap in a large image. Each row ends with at
// least one clear bit, and a word of clear bits lies on both sides of the tested rows: searches need no bounds.
class OpenPixels {
 public:
  OpenPixels(ImageSize roi, i64 firstRow, Scratch& scratch)
      : width_(roi.width),
        rowBytes_(width_ / 8 + 1),
        bytes_(scratch.Take<u8>(rowBytes_ * roi.height + 16, 8) + 8),
        top_(firstRow),
        bottom_(firstRow) {
    WriteUnaligned(bytes_ + firstRow * rowBytes_ - 8, u64{0});
  }

  // Makes row y, which is or adjoins a tested row, ready. testRow(y) returns a function from x to the open pixels of
  // the block that starts there.
  template <typename TestRow>
  VYX_INLINE void Reach(i64 y, const TestRow& testRow) {
    if (y < top_ || y >= bottom_) Extend(y, testRow(y));
  }

  // The block that starts at x. Bits past the end of the row mean nothing.
  VYX_INLINE u32 Block(i64 y, i64 x) const {
    return ReadUnaligned<u32>(bytes_ + y * rowBytes_ + (x >> 3)) >> (x & 7) & LowBits(kBlock);
  }

  // The first open column of the span; if there is none, some column from its end on.
  VYX_INLINE i64 FirstOpen(Span span) const {
    const i64 origin = Origin(span.y);
    for (i64 at = origin + span.begin; at < origin + span.end; at = (at | 63) + 1)
      if (const u64 open = Word(at) >> (at & 63)) return at + std::countr_zero(open) - origin;
    return span.end;
  }

  // Column x and the open pixels on both its sides.
  // Serves as ExtendFillSpan and ExtendRangeSpan: the pixels were compared when their row was reached.
  VYX_INLINE Span RunAround(i64 y, i64 x) const {
    const i64 origin = Origin(y);
    i64 left = origin + x - 1, right = origin + x + 1;
    u64 closed;
    while ((closed = ~Word(left) << (~left & 63)) == 0) left = (left & ~i64{63}) - 1;
    left -= std::countl_zero(closed);
    while ((closed = ~Word(right) >> (right & 63)) == 0) right = (right | 63) + 1;
    right += std::countr_zero(closed);
    return {y, left + 1 - origin, right - origin};
  }

  VYX_INLINE void Close(Span span) {
    const i64 last = Origin(span.y) + span.end - 1;
    i64 at = Origin(span.y) + span.begin;
    u64 bits = ~u64{0} << (at & 63);
    for (; at >> 6 < last >> 6; at += 64, bits = ~u64{0}) Clear(at, bits);
    Clear(last, bits & ~u64{0} >> (~last & 63));
  }

 private:
  VYX_INLINE i64 Origin(i64 y) const { return y * rowBytes_ * 8; }
  VYX_INLINE u64 Word(i64 bit) const { return ReadUnaligned<u64>(bytes_ + (bit >> 6) * 8); }
  VYX_INLINE void Clear(i64 bit, u64 bits) { WriteUnaligned(bytes_ + (bit >> 6) * 8, Word(bit) & ~bits); }

  template <typename TestBlock>
  [[gnu::flatten, gnu::noinline]] void Extend(i64 y, const TestBlock testBlock) {
    u8* const row = bytes_ + y * rowBytes_;
    WriteUnaligned(y < top_ ? row - 8 : row + rowBytes_, u64{0});
    (y < top_ ? top_ : bottom_) += y < top_ ? -1 : 1;

    const i64 width = width_;
    i64 x = 0;
#pragma GCC unroll 4
    for (; x + kBlock <= width; x += kBlock) WriteUnaligned(row + (x >> 3), static_cast<u16>(testBlock(x, kBlock)));
    const u32 rest = testBlock(x, width - x);
    row[x >> 3] = static_cast<u8>(rest);
    if (width - x >= 8) row[(x >> 3) + 1] = static_cast<u8>(rest >> 8);
  }

  i64 width_, rowBytes_;
  u8* bytes_;
  i64 top_, bottom_;  // rows top_ .. bottom_ - 1 have been tested
};

// The claimed spans whose neighbours have not been scanned, at 8 bytes each.
class SpanStack {
 public:
  SpanStack(ImageSize roi, u8* memory)
      : columnBits_(static_cast<int>(std::bit_width(roi.width - 1u))), bottom_(memory), top_(memory) {}

  VYX_INLINE bool IsEmpty() const { return top_ == bottom_; }

  VYX_INLINE void Push(Span span) {
    WriteUnaligned(
        top_, FillSpan{static_cast<u32>(span.y << columnBits_ | span.begin), static_cast<u32>(span.end - span.begin)});
    top_ += sizeof(FillSpan);
  }

  VYX_INLINE Span Pop() {
    top_ -= sizeof(FillSpan);
    const auto entry = ReadUnaligned<FillSpan>(top_);
    const i64 begin = entry.firstPixel & LowBits(columnBits_);
    return {entry.firstPixel >> columnBits_, begin, begin + entry.length};
  }

 private:
  struct FillSpan {
    u32 firstPixel;  // the row above the column's bits: less than twice the number of pixels
    u32 length;
  };

  int columnBits_;
  u8 *bottom_, *top_;
};

// Paints spans, and sums them up for the caller.
template <typename T, int Channels>
class Painter {
 public:
  Painter(Rows<T> image, const T* value) : image_(image), value_(PixelAt<T, Channels>(value)) {}

  VYX_INLINE void operator()(Span span) {
    SetRow<sizeof value_>(value_.data(), image_[span.y] + span.begin * Channels, span.end - span.begin);
    area_ += span.end - span.begin;
    left_ = std::min(left_, span.begin);
    right_ = std::max(right_, span.end);
    top_ = std::min(top_, span.y);
    bottom_ = std::max(bottom_, span.y + 1);
  }

  void Report(FilledRegion* result) const {
    FilledRegion region = {static_cast<double>(area_),
                           {},
                           {static_cast<int>(left_), static_cast<int>(top_), static_cast<int>(right_ - left_),
                            static_cast<int>(bottom_ - top_)}};
    std::copy(value_.begin(), value_.end(), region.value);
    WriteUnaligned(result, region);
  }

 private:
  Rows<T> image_;
  Pixel<T, Channels> value_;
  i64 area_ = 0, left_ = kHighest<i64>, right_ = 0, top_ = kHighest<i64>, bottom_ = 0;
};

// How far beyond the ends of a span its neighbours in the next row lie.
constexpr int ReachOf(int neighbours) { return neighbours == 8 ? 1 : 0; }

// Paints the seed, open or not, and every open pixel that is connected to it.
template <typename TestRow, typename Paint>
VYX_INLINE void FillConnected(OpenPixels& open, SpanStack stack, ImageSize roi, ImagePoint seed, int neighbours,
                              const TestRow& testRow, Paint&& paint) {
  const auto claim = [&](i64 y, i64 x) __attribute__((always_inline)) {
    const Span run = open.RunAround(y, x);
    open.Close(run);
    stack.Push(run);
    paint(run);
    return run.end;
  };

  open.Reach(seed.y, testRow);
  claim(seed.y, seed.x);
  const int reach = ReachOf(neighbours);
  while (!stack.IsEmpty()) {
    const Span span = stack.Pop();
    const i64 begin = std::max<i64>(span.begin - reach, 0), end = std::min<i64>(span.end + reach, roi.width);
    for (const i64 y : {span.y - 1, span.y + 1}) {
      if (y < 0 || y >= roi.height) continue;
      open.Reach(y, testRow);
      for (i64 x = begin; (x = open.FirstOpen({y, x, end})) < end;) x = claim(y, x);
    }
  }
}

// The buffer of FillConnected. A row holds at most a span for every two columns, rounded up, and a single column has at
// most two waiting, which leaves room for the bits.
inline Status GetSpanBufferSize(ImageSize roi, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  return ReportSize(ByteCount{roi.width} * roi.height * 6 + 32, size);
}

template <typename T>
Status CheckFill(Rows<T> image, ImageSize roi, int channels, ImagePoint seed, auto*... pointers) {
  if (AnyNull(pointers...)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, channels, image)) return status;
  if (seed.x < 0 || seed.x >= roi.width || seed.y < 0 || seed.y >= roi.height) return StatusOutOfRange;
  return StatusOk;
}

}  // namespace vyx::fill
