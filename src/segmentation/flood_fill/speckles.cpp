// Speckle marking. Each row is cut into runs of linked pixels, runs that are linked across rows are united, and a
// second pass paints the runs of the small regions. Runs are numbered in raster order.

#include "segmentation/flood_fill/span_fill.h"

namespace vyx::fill {
namespace {

// Disjoint sets of runs. An element is the run's parent or, in a root, minus the number of pixels in its region.
class Regions {
 public:
  explicit Regions(i32* parents) : parents_(parents) {}

  VYX_INLINE void Add(i32 run, i64 pixels) { parents_[run] = static_cast<i32>(-pixels); }
  VYX_INLINE i32 SizeAround(i32 run) { return -parents_[Root(run)]; }

  VYX_INLINE void Unite(i32 a, i32 b) {
    a = Root(a);
    b = Root(b);
    if (a == b) return;
    const i32 larger = parents_[a] <= parents_[b] ? a : b, smaller = a ^ b ^ larger;
    parents_[larger] += parents_[smaller];
    parents_[smaller] = larger;
  }

 private:
  VYX_INLINE i32 Root(i32 run) {
    i32 root = run;
    while (parents_[root] >= 0) root = parents_[root];
    if (root != run) parents_[run] = root;
    return root;
  }

  i32* parents_;
};

// Which pixels of a block at `a` are linked with their counterparts at `b`.
template <typename T>
VYX_INLINE u32 Linked(const T* a, const T* b, i64 available, Vector<T> speckle, Vector<T> maxDifference) {
  return TestPixels<T, 1>(available, [&](int i, auto lanes) {
    const Vector<T> p = Load(a + i, lanes), q = Load(b + i, lanes);
    const u32 excluded = LaneBits(Equal(p, speckle)) | LaneBits(Equal(q, speckle));
    if constexpr (kIs<T, float>) {
      return Within(Abs(p - q), F32x8{}, maxDifference) & ~excluded;
    } else {
      return Within(p, SubSaturated(q, maxDifference), AddSaturated(q, maxDifference)) & ~excluded;
    }
  });
}

// `ends` has a bit for the last pixel of each run of the row.
template <typename Body>
VYX_INLINE void ForEachRun(const u16* ends, i64 width, Body body) {
  for (i64 x = 0, begin = 0; x < width; x += kBlock) {
    for (u32 bits = ends[x / kBlock]; bits != 0; bits &= bits - 1) {
      const i64 end = x + std::countr_zero(bits) + 1;
      body(begin, end);
      begin = end;
    }
  }
}

template <typename T>
[[gnu::flatten]] void FindRegions(Rows<const T> image, ImageSize roi, T speckleValue, T maxPixDiff, Rows<u16> ends,
                                  Regions regions) {
  const Vector<T> speckle = Splat(speckleValue), maxDifference = Splat(maxPixDiff);
  const i64 width = roi.width;
  i32 runs = 0, runAbove = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    const T* const row = image[y];
    for (i64 x = 0; x < width; x += kBlock) {
      const u32 goOn = Linked(row + x, row + x + 1, width - x - 1, speckle, maxDifference);
      ends[y][x / kBlock] = static_cast<u16>(~goOn & LowBits(std::min<i64>(width - x, kBlock)));
    }
    i32 run = runs;
    ForEachRun(ends[y], width, [&](i64 begin, i64 end) { regions.Add(runs++, end - begin); });

    for (i64 x = 0; y > 0 && x < width; x += kBlock) {
      const u32 own = ends[y][x / kBlock], above = ends[y - 1][x / kBlock];
      u32 links = Linked(row + x, image[y - 1] + x, width - x, speckle, maxDifference);
      links &= ~((links & ~own & ~above) << 1);  // those that join the same two runs as the link to their left
      for (; links != 0; links &= links - 1) {
        const u32 before = ~links & (links - 1);
        regions.Unite(runAbove + std::popcount(above & before), run + std::popcount(own & before));
      }
      run += std::popcount(own);
      runAbove += std::popcount(above);
    }
  }
}

// At worst a run for each pixel and a word of run ends for each: 6 bytes.
Status GetSpeckleBufferSize(ImageSize roi, DataType type, int channels, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (!IsOneOf(type, DataType8u, DataType16u, DataType16s, DataType32f)) return StatusBadDataType;
  if (channels != 1) return StatusChannelCount;
  return ReportSize(ByteCount{roi.width} * roi.height * 13 + 64, size);
}

template <typename T>
Status MarkSpeckles(Rows<T> image, ImageSize roi, T speckleValue, int maxSize, T maxPixDiff, NormType norm,
                    u8* buffer) {
  if (AnyNull(image, buffer)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (norm != NormL1) return StatusBadNorm;

  Scratch scratch(buffer);
  Regions regions(scratch.Take<i32>(i64{roi.width} * roi.height));
  const Rows<u16> ends = scratch.TakeRows<u16>(DivideRoundingUp(roi.width, kBlock), roi.height);
  FindRegions<T>(image, roi, speckleValue, maxPixDiff, ends, regions);

  i32 run = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    T* const row = image[y];
    ForEachRun(ends[y], roi.width, [&](i64 begin, i64 end) {
      // A pixel that equals the speckle value is a run by itself, and stays: it may be the other zero.
      if (regions.SizeAround(run++) <= maxSize && row[begin] != speckleValue)
        std::fill(row + begin, row + end, speckleValue);
    });
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx::fill

using namespace vyx;
using namespace vyx::fill;

Status vyxiMarkSpecklesGetBufferSize(ImageSize roiSize, DataType dataType, int numChannels, int* pBufferSize) {
  return GetSpeckleBufferSize(roiSize, dataType, numChannels, pBufferSize);
}

Status vyxiMarkSpeckles_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, ImageSize roiSize, uint8_t speckleVal,
                                int maxSpeckleSize, uint8_t maxPixDiff, NormType norm, uint8_t* pBuffer) {
  return MarkSpeckles<u8>({pSrcDst, srcDstStep}, roiSize, speckleVal, maxSpeckleSize, maxPixDiff, norm, pBuffer);
}

Status vyxiMarkSpeckles_16u_C1IR(uint16_t* pSrcDst, int srcDstStep, ImageSize roiSize, uint16_t speckleVal,
                                 int maxSpeckleSize, uint16_t maxPixDiff, NormType norm, uint8_t* pBuffer) {
  return MarkSpeckles<u16>({pSrcDst, srcDstStep}, roiSize, speckleVal, maxSpeckleSize, maxPixDiff, norm, pBuffer);
}

Status vyxiMarkSpeckles_16s_C1IR(int16_t* pSrcDst, int srcDstStep, ImageSize roiSize, int16_t speckleVal,
                                 int maxSpeckleSize, int16_t maxPixDiff, NormType norm, uint8_t* pBuffer) {
  return MarkSpeckles<i16>({pSrcDst, srcDstStep}, roiSize, speckleVal, maxSpeckleSize, maxPixDiff, norm, pBuffer);
}

Status vyxiMarkSpeckles_32f_C1IR(float* pSrcDst, int srcDstStep, ImageSize roiSize, float speckleVal,
                                 int maxSpeckleSize, float maxPixDiff, NormType norm, uint8_t* pBuffer) {
  return MarkSpeckles<float>({pSrcDst, srcDstStep}, roiSize, speckleVal, maxSpeckleSize, maxPixDiff, norm, pBuffer);
}
