// The gradient fill: a pixel joins if it is near enough to a neighbour that has joined. The test has a direction and
// reads the old values, so every pixel starts open, and a span is painted only when its neighbours have been scanned.

#include "segmentation/flood_fill/span_fill.h"

namespace vyx::fill {
namespace {

// Answers for a vector of elements at once: an element passes if it lies from `from` - minDelta to
// `from` + maxDelta, both ends included. The order of the arguments matters. With a minDelta of 0
// and a maxDelta of 5, 105 joins from 100, but 100 does not join from 105.
template <typename T, int Channels>
class JoinTest {
 public:
  JoinTest(Pixel<T, Channels> minDelta, Pixel<T, Channels> maxDelta) : below_(minDelta), above_(maxDelta) {}

  // `offset` counts elements from the start of the block and picks the channel at which the deltas
  // begin. With three channels, the vector at offset 16 starts on channel 1, as 16 = 5 * 3 + 1.
  VYX_INLINE u32 operator()(Vector<T> value, Vector<T> from, int offset) const {
    // Saturation keeps the bounds in order at the ends of the type. In 8 bits, 250 + 10 stops at
    // 255; wrapped round to 4, it would shut out every value above `from`.
    return Within(value, SubSaturated(from, below_.At(offset)), AddSaturated(from, above_.At(offset)));
  }

 private:
  ChannelPattern<T, Channels> below_, above_;
};

// Floats are measured from the middle of the range, which does not round as two comparisons would.
template <int Channels>
class JoinTest<float, Channels> {
 public:
  using Deltas = Pixel<float, Channels>;

  // -minDelta <= d <= maxDelta is rewritten as |d + half| <= reach. For deltas of 1 and 3, half is
  // -1 and reach is 2: a difference of 3 gives |2| and one of -1 gives |-2|, which both pass,
  // while 4 gives |3| and fails.
  JoinTest(Deltas minDelta, Deltas maxDelta)
      : half_(HalfSum(minDelta, -1, maxDelta)), reach_(HalfSum(minDelta, 1, maxDelta)) {}

  // A difference that is not a number fails; a delta that is not a number lets every other difference pass.
  VYX_INLINE u32 operator()(F32x8 value, F32x8 from, int offset) const {
    // Two infinities of the same sign differ by a value that is not a number, so such pixels do
    // not join each other.
    const F32x8 difference = value - from;
    const F32x8 tooFar = Greater(Abs(difference + half_.At(offset)), reach_.At(offset));
    return LaneBits(_mm256_andnot_ps(tooFar, Equal(difference, difference)));
  }

 private:
  // With a sign of -1 this gives the offset of the middle, and with 1 half the width of the range.
  // `a` is a copy, so the caller's deltas stay as they are for the second call.
  static Deltas HalfSum(Deltas a, float sign, Deltas b) {
    for (int c = 0; c < Channels; ++c) a[c] = (a[c] + sign * b[c]) * 0.5f;
    return a;
  }

  ChannelPattern<float, Channels> half_, reach_;
};

// Holds the state of one fill. A pixel is claimed once: it is closed in `open_` and goes on
// `stack_` as part of a span. It keeps its old value in the image until that span has been popped
// and its neighbours scanned.
template <typename T, int Channels>
class GradientScan {
 public:
  // The seed joins without a test. Its row has to be reached before the claim, which reads the
  // row's open bits. The claim leaves the first span on the stack for Run.
  GradientScan(Rows<T> image, ImageSize roi, ImagePoint seed, JoinTest<T, Channels> test, Scratch scratch)
      : test_(test), image_(image), roi_(roi), open_(roi, seed.y, scratch), stack_(roi, scratch.Rest()) {
    Reach(seed.y);
    Claim(seed.y, seed.x, seed.x + 1);
  }

  void Run(int neighbours, Painter<T, Channels>& paint) {
    const int reach = ReachOf(neighbours);
    // Each turn takes one span off and may push many. It ends because a claimed pixel is closed
    // and cannot be pushed again.
    while (!stack_.IsEmpty()) {
      const Span span = stack_.Pop();
      for (const i64 y : {span.y - 1, span.y + 1}) {
        if (y < 0 || y >= roi_.height) continue;
        // This has to come before the scans, which look for open pixels in the row.
        Reach(y);
        Scan(span, y, 0);
        // A reach of 0 leaves out the diagonal neighbours, so only the pixels straight above and
        // below are offered a place.
        if (reach == 0) continue;
        Scan(span, y, -1);
        Scan(span, y, 1);
      }
      // Painting comes last because the scans compare against the old values of this very span.
      // Spans still on the stack are unpainted too, so the order in which they are popped does not
      // spoil a comparison.
      paint(span);
    }
  }

 private:
  // The inner function is the row's test, and it passes all `count` pixels. The row above or below
  // a span may have been here before, so the fill relies on closed pixels staying closed.
  void Reach(i64 y) {
    open_.Reach(y, [](i64) { return [](i64, i64 count) { return LowBits(count); }; });
  }

  // Which pixels of the block at (x, y) are open and pass against those of the block at (fromX, fromY).
  [[gnu::flatten]] VYX_INLINE u32 Joining(i64 x, i64 y, i64 fromX, i64 fromY) const {
    // Columns become elements here, as a pixel takes up `Channels` of them.
    const T *const values = image_[y] + x * Channels, *const from = image_[fromY] + fromX * Channels;
    // Both blocks have to stay inside the row, so the one further right sets the limit. In a row
    // of 20, with x at 10 and fromX at 11, 9 pixels are tested and the last column, which has no
    // right neighbour, is left out.
    return open_.Block(y, x) & TestPixels<T, Channels>(roi_.width - std::max(x, fromX), [&](int i, auto lanes) {
             return test_(Load(values + i, lanes), Load(from + i, lanes), i);
           });
  }

  // Claims pixels that have joined, and those that join from them along the row. Returns the end of the span.
  i64 Claim(i64 y, i64 begin, i64 end) {
    // Each pixel is tested against the one on its left. Bits after the first 0 compare with a
    // pixel that did not join, so only the unbroken run from bit 0 counts. A full block means that
    // the run may go on: from an `end` of 5, runs of 16 and 3 give 24.
    for (int grown = kBlock; grown == kBlock && end < roi_.width; end += grown)
      grown = std::countr_one(Joining(end, y, end - 1, y));
    for (int grown = kBlock; grown == kBlock && begin > 0; begin -= grown) {
      // Here each pixel is tested against the one on its right, so the run starts at pixel begin -
      // 1, which is bit count - 1. The shift brings that bit to the top and drops those above it.
      // For a `begin` of 5, x is 0 and the shift is 27, which takes bit 4 to bit 31.
      const i64 count = std::min<i64>(begin, kBlock), x = begin - count;
      grown = std::countl_one(Joining(x, y, x + 1, y) << (32 - count));
    }
    // Closing the pixels at once keeps later scans, from this span or another, from claiming them
    // again.
    open_.Close({y, begin, end});
    stack_.Push({y, begin, end});
    return end;
  }

  // Offers each pixel of the span to the pixel of row y that lies dx columns from it.
  void Scan(Span span, i64 y, int dx) {
    // The shifted span is cut to the row: for a dx of -1 at column 0 or of 1 at the last column,
    // there is no pixel to offer.
    const i64 end = std::min<i64>(span.end + dx, roi_.width);
    for (i64 x = std::max<i64>(span.begin + dx, 0); (x = open_.FirstOpen({y, x, end})) < end;) {
      // Pixels from `end` on would be compared with pixels outside the span, so their bits are
      // dropped.
      const u32 joining = Joining(x, y, x - dx, span.y) & LowBits(std::min<i64>(end - x, kBlock));
      if (joining == 0) {
        x += kBlock;
      } else {
        const int skipped = std::countr_zero(joining);
        // For bits 11100, `skipped` is 2 and the run is 3, so x + 2 up to x + 5 is claimed. Claim
        // may grow the span further both ways, and the scan goes on from the end that it returns.
        x = Claim(y, x + skipped, x + skipped + std::countr_one(joining >> skipped));
      }
    }
  }

  JoinTest<T, Channels> test_;
  Rows<T> image_;
  ImageSize roi_;
  // Members are built in this order, so the open pixels are set up from the scratch memory before
  // the stack is given the rest.
  OpenPixels open_;
  SpanStack stack_;
};

// Spans may adjoin, so the stack needs room for one on every pixel.
Status GetGradientBufferSize(ImageSize roi, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  // The wide type matters: 12000 * 12000 * 16 is already more than an int holds.
  const ByteCount width = roi.width, height = roi.height;
  return ReportSize((width + 2) * (height + 2) + width * height * 16 + 64, size);
}

template <typename T, int Channels>
Status GradientFill(int neighbours, Rows<T> image, ImageSize roi, ImagePoint seed, const T* newValue, const T* minDelta,
                    const T* maxDelta, FilledRegion* region, u8* buffer) {
  if (const Status status = CheckFill(image, roi, Channels, seed, newValue, minDelta, maxDelta, region, buffer))
    return status;
  // A delta that is not a number is not below 0, so it gets through to the test. The integer types
  // here are unsigned and need no check.
  if constexpr (kIs<T, float>)
    for (int c = 0; c < Channels; ++c)
      if (minDelta[c] < 0 || maxDelta[c] < 0) return StatusOutOfRange;

  const JoinTest<T, Channels> test(PixelAt<T, Channels>(minDelta), PixelAt<T, Channels>(maxDelta));
  Painter<T, Channels> painter(image, newValue);
  GradientScan<T, Channels>(image, roi, seed, test, Scratch(buffer)).Run(neighbours, painter);
  painter.Report(region);
  return StatusOk;
}

}  // namespace
}  // namespace vyx::fill

using namespace vyx;
using namespace vyx::fill;

// The size depends on the region alone, so one buffer size serves every pixel type, channel count
// and connectivity of the gradient fill.
Status vyxiFloodFillGetSize_Grad(ImageSize roiSize, int* pBufferSize) {
  return GetGradientBufferSize(roiSize, pBufferSize);
}

// The values arrive by copy, and their addresses serve as arrays of one channel.
Status vyxiFloodFill_Grad4Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                      uint8_t newVal, uint8_t minDelta, uint8_t maxDelta, FilledRegion* pRegion,
                                      uint8_t* pBuffer) {
  return GradientFill<u8, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

// Each of the three pointers is read for three elements, and a pixel joins only if all its
// channels pass.
Status vyxiFloodFill_Grad4Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                      const uint8_t* pNewVal, const uint8_t* pMinDelta, const uint8_t* pMaxDelta,
                                      FilledRegion* pRegion, uint8_t* pBuffer) {
  return GradientFill<u8, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Grad4Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       uint16_t newVal, uint16_t minDelta, uint16_t maxDelta, FilledRegion* pRegion,
                                       uint8_t* pBuffer) {
  return GradientFill<u16, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Grad4Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       const uint16_t* pNewVal, const uint16_t* pMinDelta, const uint16_t* pMaxDelta,
                                       FilledRegion* pRegion, uint8_t* pBuffer) {
  return GradientFill<u16, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

// A negative delta gives StatusOutOfRange, and the image is not painted.
Status vyxiFloodFill_Grad4Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, float newVal,
                                       float minDelta, float maxDelta, FilledRegion* pRegion, uint8_t* pBuffer) {
  return GradientFill<float, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Grad4Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       const float* pNewVal, const float* pMinDelta, const float* pMaxDelta,
                                       FilledRegion* pRegion, uint8_t* pBuffer) {
  return GradientFill<float, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

// With 8 neighbours, a pixel can also join from one that touches it at a corner.
Status vyxiFloodFill_Grad8Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                      uint8_t newVal, uint8_t minDelta, uint8_t maxDelta, FilledRegion* pRegion,
                                      uint8_t* pBuffer) {
  return GradientFill<u8, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Grad8Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                      const uint8_t* pNewVal, const uint8_t* pMinDelta, const uint8_t* pMaxDelta,
                                      FilledRegion* pRegion, uint8_t* pBuffer) {
  return GradientFill<u8, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Grad8Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       uint16_t newVal, uint16_t minDelta, uint16_t maxDelta, FilledRegion* pRegion,
                                       uint8_t* pBuffer) {
  return GradientFill<u16, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Grad8Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       const uint16_t* pNewVal, const uint16_t* pMinDelta, const uint16_t* pMaxDelta,
                                       FilledRegion* pRegion, uint8_t* pBuffer) {
  return GradientFill<u16, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Grad8Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, float newVal,
                                       float minDelta, float maxDelta, FilledRegion* pRegion, uint8_t* pBuffer) {
  return GradientFill<float, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Grad8Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       const float* pNewVal, const float* pMinDelta, const float* pMaxDelta,
                                       FilledRegion* pRegion, uint8_t* pBuffer) {
  return GradientFill<float, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}
