// The watershed exports: sizes, checks and the choice of flood.

#include "core/byte_count.h"
#include "core/checks.h"
#include "segmentation/watershed/floods.h"

namespace vyx::watershed {
namespace {

// One size serves both methods. The queue takes 8 bytes for each pixel of a framed image, the sweeps 6.
template <typename Marker>
Status GetBufferSize(ImageSize roi, int* size) {
  // The pointer is tested first, so a null pointer together with an empty roi reports
  // StatusNullPointer.
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  const ByteCount width = roi.width, height = roi.height, element = kSizeOf<Marker>;
  // Padding each row to 32 bytes makes the distance method the larger one in small images, and the
  // queue in large ones. With 8u markers, 10 x 10 pixels give 10 + 62 * 32 + 66 = 2060 against 144
  // + 1600 + 48 = 1792, but 100 x 100 give 77222 against 170452.
  const ByteCount byDistance = height + (height * 6 + 2) * AlignUp(width * element, 32) + 66;
  const ByteCount byQueue = (width + 2) * (height + 2) * element + width * height * 16 + 48;
  return ReportSize(std::max(byDistance, byQueue), size);
}

// There is no queue term, because Segment refuses the queue for float sources. For 10 x 10 pixels
// the size is (12 * 9 + 1) * 10 + 66 = 1156.
Status GetFloatBufferSize(ImageSize roi, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  return ReportSize((AlignUp(ByteCount{roi.width}, 4) * 9 + 1) * roi.height + 66, size);
}

template <typename T, typename Marker>
Status Segment(Rows<const T> src, Rows<Marker> markers, ImageSize roi, int norm, WatershedFlags flag, u8* buffer) {
  if (AnyNull(buffer)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, 1, src, markers)) return status;

  // The queue wins if both flags are set. Here `norm` must be NormInf or NormL1; below it is read
  // as a WatershedMetric.
  if (flag & WatershedByQueue) {
    if constexpr (kIs<T, float>) {
      return StatusBadMode;
    } else {
      if (!IsOneOf(norm, NormInf, NormL1)) return StatusBadArgument;
      WatershedQueueFlood(src, markers, roi, norm, flag, buffer);
      return StatusOk;
    }
  }

  if (!(flag & WatershedByDistance) || norm < 0 || norm > WatershedMetricEuclidean) return StatusBadArgument;
  // A single column has no diagonal neighbours, so city block replaces whichever valid metric was
  // passed.
  const WatershedMetric metric = roi.width == 1 ? WatershedMetricCityBlock : norm;
  DistanceFlood(src, markers, roi, metric, LinesOf(flag, kIs<T, float> ? Lines::kEight : Lines::kFour), buffer);
  return StatusOk;
}

}  // namespace
}  // namespace vyx::watershed

using namespace vyx;
using namespace vyx::watershed;

Status vyxiSegmentWatershedGetBufferSize_8u_C1R(ImageSize roiSize, int* pBufferSize) {
  return GetBufferSize<u8>(roiSize, pBufferSize);
}

Status vyxiSegmentWatershedGetBufferSize_8u16u_C1R(ImageSize roiSize, int* pBufferSize) {
  return GetBufferSize<u16>(roiSize, pBufferSize);
}

Status vyxiSegmentWatershedGetBufferSize_32f16u_C1R(ImageSize roiSize, int* pBufferSize) {
  return GetFloatBufferSize(roiSize, pBufferSize);
}

// The length of pBuffer is not passed in, so the caller must size it with the query for the same
// marker type and roi.
Status vyxiSegmentWatershed_8u_C1IR(const uint8_t* pSrc, int srcStep, uint8_t* pMarker, int markerStep,
                                    ImageSize roiSize, int norm, WatershedFlags flag, uint8_t* pBuffer) {
  return Segment<u8, u8>({pSrc, srcStep}, {pMarker, markerStep}, roiSize, norm, flag, pBuffer);
}

Status vyxiSegmentWatershed_8u16u_C1IR(const uint8_t* pSrc, int srcStep, uint16_t* pMarker, int markerStep,
                                       ImageSize roiSize, int norm, WatershedFlags flag, uint8_t* pBuffer) {
  return Segment<u8, u16>({pSrc, srcStep}, {pMarker, markerStep}, roiSize, norm, flag, pBuffer);
}

Status vyxiSegmentWatershed_32f16u_C1IR(const float* pSrc, int srcStep, uint16_t* pMarker, int markerStep,
                                        ImageSize roiSize, int norm, WatershedFlags flag, uint8_t* pBuffer) {
  return Segment<float, u16>({pSrc, srcStep}, {pMarker, markerStep}, roiSize, norm, flag, pBuffer);
}
