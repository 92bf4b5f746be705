// Building a Haar stage, tilting its features and measuring its window.

#include "objdetect/haar_state.h"

#include "core/byte_count.h"
#include "core/checks.h"
#include "core/scratch.h"

namespace vyx {
namespace {

constexpr i64 kHeaderBytes = 64;
constexpr i64 kScratchAlignment = 64;

// Upright, or tilted by 45 degrees about the upper left corner or about the lower left one.
enum class Form { kUpright, kTiltedFromTop, kTiltedFromBottom };

// Coordinates that leave 32 bits wrap; no image could hold them.
HaarRectEntry MakeRect(Form form, i64 x, i64 y, i64 w, i64 h, u32 weight) {
  const auto at = [](i64 column, i64 row) { return ImagePoint{static_cast<i32>(column), static_cast<i32>(row)}; };
  switch (form) {
    // Each form is ordered so that corner 0 - 1 - 2 + 3 gives the sum. Here x 2, y 3, w 4, h 5
    // gives (6,8), (2,8), (6,3), (2,3).
    case Form::kUpright: return {{at(x + w, y + h), at(x, y + h), at(x + w, y), at(x, y)}, weight};
    case Form::kTiltedFromTop:
      // (x, y) is the top; the width runs down to the right and the height down to the left. x 5,
      // y 0, w 3, h 2 gives (6,5), (3,2), (8,3), (5,0).
      return {{at(x + w - h, y + w + h), at(x - h, y + h), at(x + w, y + w), at(x, y)}, weight};
    // (x, y + h) is the bottom; the width runs up to the right and the height up to the left. x 5,
    // y 4, w 3, h 2 gives (5,6), (3,4), (8,3), (6,1).
    default: return {{at(x, y + h), at(x - h, y), at(x + w, y + h - w), at(x + w - h, y - w)}, weight};
  }
}

// Floats and integers alike are carried as raw words, so one writer serves both and the bits reach
// the state unchanged.
const Unaligned<u32>* Words(const void* numbers) { return static_cast<const Unaligned<u32>*>(numbers); }

// A stage as the caller describes it.
struct StageArrays {
  // Rectangles and weights run on from feature to feature: with rectCounts {2, 3}, feature 0 owns
  // entries 0 and 1, and feature 1 owns 2 to 4.
  const ImageRect* rects;
  const Unaligned<u32>*weights, *thresholds, *valuesBelow, *valuesAbove;
  const int* rectCounts;
  int length;
};

// 0 if there is no feature, or one without a rectangle.
i64 TotalRects(const int* rectCounts, int length) {
  i64 total = 0;
  for (int i = 0; i < length; ++i) {
    if (rectCounts[i] < 1) return 0;
    total += rectCounts[i];
  }
  return total;
}

// Builds a stage straight into the caller's block. The constructor divides the block into feature
// table, rectangles and scratch; Write fills the first two and copies the header in last. The
// header and the features hold addresses inside the block, so a built state must stay where it is.
class StageWriter {
 public:
  StageWriter(HaarClassifierState* state, const StageArrays& stage, i64 rectCount, Form form)
      : state_(state), stage_(stage), form_(form) {
    Scratch block(AddBytes(state, kHeaderBytes));
    header_.featureCount = stage.length;
    header_.rectCount = static_cast<i32>(rectCount);
    header_.flags = form == Form::kUpright ? 0 : kHaarTilted;
    header_.table = block.Take<Unaligned<HaarFeatureEntry>>(stage.length);
    nextRect_ = block.Take<Unaligned<HaarRectEntry>>(rectCount);
    header_.scratch = AlignUp(block.Rest(), kScratchAlignment);
  }

  Status Write() {
    const bool valid = form_ == Form::kUpright ? AppendByRectCount() : AppendFeatures([](int) { return true; });
    // Only a finished stage gets its scratch pointer, which is the header's last field.
    std::memcpy(state_, &header_, valid ? sizeof header_ : offsetof(HaarHeader, scratch));
    return valid ? StatusOk : StatusBadArgument;
  }

 private:
  // The table's order is the order in which the votes are added, so it shows in a float sum.
  bool AppendByRectCount() {
    // Three passes over the same features, with running totals taken after the first two. Counts
    // {3, 2, 4, 2} give the table order 1, 3, 0, 2, with twoRectEntries 2 and
    // twoAndThreeRectEntries 3.
    if (!AppendFeatures([](int rects) { return rects == 2; })) return false;
    header_.twoRectEntries = entries_;
    if (!AppendFeatures([](int rects) { return rects == 3; })) return false;
    header_.twoAndThreeRectEntries = entries_;
    return AppendFeatures([](int rects) { return rects != 2 && rects != 3; });
  }

  bool AppendFeatures(bool (*wanted)(int rects)) {
    i64 firstRect = 0;
    // The step also runs for skipped features, so firstRect stays in line with feature i in every
    // pass.
    for (int i = 0; i < stage_.length; firstRect += stage_.rectCounts[i++]) {
      const int count = stage_.rectCounts[i];
      if (!wanted(count)) continue;
      // The feature's index in the caller's arrays goes into the upper flag bits, because grouping
      // may have moved it and TiltHaarFeatures needs it to find the feature's mask byte.
      header_.table[entries_++] = HaarFeatureEntry{count,
                                                   nextRect_,
                                                   stage_.thresholds[i],
                                                   stage_.valuesBelow[i],
                                                   stage_.valuesAbove[i],
                                                   static_cast<u32>(i) << kHaarIndexShift | header_.flags};
      for (i64 k = firstRect; k < firstRect + count; ++k) {
        const ImageRect r = stage_.rects[k];
        if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1) return false;
        // Column x - height is the leftmost corner; -1 is allowed because the tilted image is read
        // from its second column on. With x 2, height 3 passes and height 4 fails.
        if (form_ != Form::kUpright && r.x - r.height < -1) return false;
        *nextRect_++ = MakeRect(form_, r.x, r.y, r.width, r.height, stage_.weights[k]);
      }
    }
    return true;
  }

  HaarClassifierState* state_;
  StageArrays stage_;
  Form form_;
  HaarHeader header_ = {};
  int entries_ = 0;
  Unaligned<HaarRectEntry>* nextRect_;
};

Status HaarClassifierInit(HaarClassifierState* state, const StageArrays& stage, Form form = Form::kUpright) {
  if (AnyNull(state, stage.rects, stage.weights, stage.thresholds, stage.valuesBelow, stage.valuesAbove,
              stage.rectCounts))
    return StatusNullPointer;
  // A length below 1 also ends as StatusBadSize, as TotalRects then adds nothing up.
  const i64 rectCount = TotalRects(stage.rectCounts, stage.length);
  if (rectCount == 0) return StatusBadSize;
  return StageWriter(state, stage, rectCount, form).Write();
}

Status TiltedHaarClassifierInit(HaarClassifierState* state, const StageArrays& stage) {
  return HaarClassifierInit(state, stage, Form::kTiltedFromTop);
}

// Tilts the features whose byte in chosen is not 0, rebuilding their rectangles in place from the
// upright corners. chosen follows the caller's original feature order, not the table's.
Status TiltHaarFeatures(const u8* chosen, bool fromTop, HaarClassifierState* state) {
  if (AnyNull(state, chosen)) return StatusNullPointer;
  auto header = ReadUnaligned<HaarHeader>(state);
  // One tilted feature marks the whole stage, so a second call is refused: the corners of a tilted
  // rectangle no longer give back its width and height by the subtraction below.
  if (header.flags & kHaarTilted) return StatusBadArgument;
  if (header.featureCount < 1) return StatusOk;

  for (auto& entry : header.features()) {
    HaarFeatureEntry feature = entry;
    if (!chosen[feature.flags >> kHaarIndexShift]) continue;
    // This drops the original index, which would matter only to another tilting call, and the
    // header flag now refuses that.
    header.flags = feature.flags = kHaarTilted;
    entry = feature;
    for (auto& rect : feature.rects()) {
      const HaarRectEntry upright = rect;
      const ImagePoint origin = upright.corners[3], end = upright.corners[0];
      // The differences are taken in 64 bits and cannot overflow. Origin (5,4) and end (8,6) give
      // back width 3 and height 2.
      rect = MakeRect(fromTop ? Form::kTiltedFromTop : Form::kTiltedFromBottom, origin.x, origin.y,
                      i64{end.x} - origin.x, i64{end.y} - origin.y, upright.weight);
    }
  }
  WriteUnaligned(state, header);
  return StatusOk;
}

// In every form, corner 2 is the rightmost and corner 0 the lowest.
Status GetHaarClassifierSize(const HaarClassifierState* state, ImageSize* size) {
  if (AnyNull(state, size)) return StatusNullPointer;
  ImageSize window = {0, 0};
  for (const HaarFeatureEntry feature : ReadUnaligned<HaarHeader>(state).features())
    for (const HaarRectEntry rect : feature.rects())
      window = {std::max(window.width, rect.corners[2].x), std::max(window.height, rect.corners[0].y)};
  *size = window;
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiHaarClassifierInit_32f(HaarClassifierState* pState, const ImageRect* pRects, const float* pWeights,
                                  const float* pThresholds, const float* pValuesBelow, const float* pValuesAbove,
                                  const int* pRectCounts, int length) {
  return HaarClassifierInit(pState, {pRects, Words(pWeights), Words(pThresholds), Words(pValuesBelow),
                                     Words(pValuesAbove), pRectCounts, length});
}

Status vyxiHaarClassifierInit_32s(HaarClassifierState* pState, const ImageRect* pRects, const int32_t* pWeights,
                                  const int32_t* pThresholds, const int32_t* pValuesBelow, const int32_t* pValuesAbove,
                                  const int* pRectCounts, int length) {
  return HaarClassifierInit(pState, {pRects, Words(pWeights), Words(pThresholds), Words(pValuesBelow),
                                     Words(pValuesAbove), pRectCounts, length});
}

Status vyxiTiltedHaarClassifierInit_32f(HaarClassifierState* pState, const ImageRect* pRects, const float* pWeights,
                                        const float* pThresholds, const float* pValuesBelow, const float* pValuesAbove,
                                        const int* pRectCounts, int length) {
  return TiltedHaarClassifierInit(pState, {pRects, Words(pWeights), Words(pThresholds), Words(pValuesBelow),
                                           Words(pValuesAbove), pRectCounts, length});
}

Status vyxiTiltedHaarClassifierInit_32s(HaarClassifierState* pState, const ImageRect* pRects, const int32_t* pWeights,
                                        const int32_t* pThresholds, const int32_t* pValuesBelow,
                                        const int32_t* pValuesAbove, const int* pRectCounts, int length) {
  return TiltedHaarClassifierInit(pState, {pRects, Words(pWeights), Words(pThresholds), Words(pValuesBelow),
                                           Words(pValuesAbove), pRectCounts, length});
}

// Any non-zero fromTop pivots on the upper left corner, 0 on the lower left.
Status vyxiTiltHaarFeatures_32f(const uint8_t* pMask, int fromTop, HaarClassifierState* pState) {
  return TiltHaarFeatures(pMask, fromTop != 0, pState);
}

Status vyxiTiltHaarFeatures_32s(const uint8_t* pMask, int fromTop, HaarClassifierState* pState) {
  return TiltHaarFeatures(pMask, fromTop != 0, pState);
}

// The corners are integers whichever type the weights have, so both size queries share one body.
Status vyxiGetHaarClassifierSize_32f(const HaarClassifierState* pState, ImageSize* pSize) {
  return GetHaarClassifierSize(pState, pSize);
}

Status vyxiGetHaarClassifierSize_32s(const HaarClassifierState* pState, ImageSize* pSize) {
  return GetHaarClassifierSize(pState, pSize);
}

Status vyxiHaarClassifierGetSize(DataType dataType, ImageSize roiSize, const int* pRectCounts, int length, int* pSize) {
  if (AnyNull(pRectCounts, pSize)) return StatusNullPointer;
  if (IsEmpty(roiSize)) return StatusBadSize;
  const i64 rectCount = TotalRects(pRectCounts, length);
  if (rectCount == 0) return StatusBadSize;
  if (!IsOneOf(dataType, DataType32s, DataType32f)) return StatusBadDataType;

  // The scratch area is reserved: four offsets for each rectangle and, for 32f, two rows of floats.
  const ByteCount records = ByteCount(rectCount) * sizeof(HaarRectEntry) + length * kSizeOf<HaarFeatureEntry>;
  // Width 101 gives 808 bytes, rounded up to 832, plus 16. For 32s the image width does not
  // matter.
  const i64 rows = dataType == DataType32f ? AlignUp(i64{8} * roiSize.width, 32) + 16 : 0;
  // kScratchAlignment pays for moving the scratch pointer up to its boundary.
  return ReportSize(records + kHeaderBytes + kScratchAlignment + ByteCount(rectCount) * 16 + rows, pSize);
}
