// The separable filter's size queries and initialisers.

#include "filter/separable/spec.h"

#include "core/checks.h"
#include "filter/separable/worker.h"

namespace vyx {
namespace {

// Answers how much memory a spec and a work buffer need, and builds the spec in memory the caller
// supplies. The public functions at the end are thin wrappers: each forwards to one of three
// shared helpers, which check the arguments and return the first failure as a status. A caller
// asks for the spec size, provides a block of at least that size, then initialises it with the
// same kernel size, tap type and channel count. No state is kept here between calls; what later
// stages need travels in the spec.
constexpr i64 kHeaderAllowance = 127;
// Initialisation puts the taps right behind the header, so the allowance must cover the whole
// header or the reported size would be too small. The header takes 64 bytes, which leaves 63
// spare: for 5 + 5 taps of 16 bits the size is 10 * 2 + 127 = 147, of which 84 are written.
static_assert(kSizeOf<SeparableSpecHeader> <= kHeaderAllowance);

constexpr bool IsKernelType(DataType type) { return IsOneOf(type, DataType16s, DataType32f); }
constexpr bool IsChannelCount(int channels) { return IsOneOf(channels, 1, 3, 4); }
// Anything but 16-bit counts as four bytes, so callers must first pass the type through
// IsKernelType.
constexpr i64 TapBytes(DataType kernelType) { return kernelType == DataType16s ? 2 : 4; }

Status FilterSeparableGetSpecSize(ImageSize kernelSize, DataType kernelType, int channels, int* size) {
  if (IsEmpty(kernelSize)) return StatusBadSize;
  if (IsNull(size)) return StatusNullPointer;
  if (!IsKernelType(kernelType)) return StatusBadDataType;
  if (!IsChannelCount(channels)) return StatusNumChannels;
  // Widening before the addition keeps two large int dimensions from overflowing.
  return ReportSize((i64{kernelSize.width} + kernelSize.height) * TapBytes(kernelType) + kHeaderAllowance, size);
}

// Int follows the caller's result pointer, int or int64_t, so one body serves both widths.
template <typename Int>
Status FilterSeparableGetBufferSize64(ImageSizeL roi, ImageSize kernelSize, DataType dataType, DataType kernelType,
                                      int channels, Int* size) {
  if (IsEmpty(roi) || IsEmpty(kernelSize)) return StatusBadSize;
  if (IsNull(size)) return StatusNullPointer;
  if (!IsOneOf(dataType, DataType8u, DataType16u, DataType16s, DataType32f)) return StatusBadDataType;
  if (!IsKernelType(kernelType)) return StatusBadDataType;
  if (!IsChannelCount(channels)) return StatusNumChannels;
  // Neither the height of the region nor the data type affects the size; they are only validated.
  return ReportSize(SeparableWorkerBufferSize(roi.width, kernelSize, TapBytes(kernelType), channels), size);
}

template <typename Tap>
Status FilterSeparableInit(const Tap* rowKernel, const Tap* columnKernel, ImageSize kernelSize, int divisor,
                           int scaleFactor, DataType dataType, int channels, FilterSeparableSpec* spec) {
  // The tap type decides which pixels are accepted: 8u goes with either kind, 16s only with 16-bit
  // taps, 16u and 32f only with float taps.
  const bool takesDataType = kIs<Tap, i16> ? IsOneOf(dataType, DataType8u, DataType16s)
                                           : IsOneOf(dataType, DataType8u, DataType16u, DataType32f);
  if (AnyNull(rowKernel, columnKernel, spec)) return StatusNullPointer;
  if (IsEmpty(kernelSize)) return StatusBadSize;
  if (!takesDataType) return StatusBadDataType;
  if (!IsChannelCount(channels)) return StatusNumChannels;
  // SeparableKernel::reciprocal divides by this value. A negative divisor is accepted.
  if (divisor == 0) return StatusZeroDivisor;

  // The spec may lie at any address, hence the unaligned element type. All checks come before this
  // first write, so a refused call leaves the spec untouched.
  auto* const rowTaps = reinterpret_cast<Unaligned<Tap>*>(AddBytes(spec, kSizeOf<SeparableSpecHeader>));
  // copy_n returns the end of what it wrote, which is where the column taps begin. With three
  // 16-bit row taps they start at byte 64 + 6 = 70.
  auto* const columnTaps = std::copy_n(rowKernel, kernelSize.width, rowTaps);
  std::copy_n(columnKernel, kernelSize.height, columnTaps);

  // Zeroing leaves the pointers of the other tap kind null, as SeparableKernel expects.
  SeparableSpecHeader header = {};
  header.kernelKind = kIs<Tap, float>;
  header.kernelWidth = kernelSize.width;
  header.kernelHeight = kernelSize.height;
  header.divisor = divisor;
  header.scaleFactor = scaleFactor;
  header.numChannels = channels;
  if constexpr (kIs<Tap, i16>) {
    // These are absolute addresses inside the caller's block, so a spec copied elsewhere would
    // still refer to the taps in the old one.
    header.pRowTaps16s = rowTaps;
    header.pColumnTaps16s = columnTaps;
  } else {
    header.pRowTaps32f = rowTaps;
    header.pColumnTaps32f = columnTaps;
  }
  WriteUnaligned(spec, header);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

// The 32-bit queries test their result pointer before the sizes; the `_L` ones after.

Status vyxiFilterSeparableGetSpecSize(ImageSize kernelSize, DataType kernelType, int numChannels, int* pSpecSize) {
  if (IsNull(pSpecSize)) return StatusNullPointer;
  return FilterSeparableGetSpecSize(kernelSize, kernelType, numChannels, pSpecSize);
}

Status vyxiFilterSeparableGetSpecSize_L(ImageSize kernelSize, DataType kernelType, int numChannels, int* pSpecSize) {
  // With an empty kernel and a null result pointer this returns StatusBadSize, where the 32-bit
  // query returns StatusNullPointer.
  return FilterSeparableGetSpecSize(kernelSize, kernelType, numChannels, pSpecSize);
}

Status vyxiFilterSeparableGetBufferSize(ImageSize roiSize, ImageSize kernelSize, DataType dataType, DataType kernelType,
                                        int numChannels, int* pBufferSize) {
  if (IsNull(pBufferSize)) return StatusNullPointer;
  return FilterSeparableGetBufferSize64(Widen(roiSize), kernelSize, dataType, kernelType, numChannels, pBufferSize);
}

Status vyxiFilterSeparableGetBufferSize_L(ImageSizeL roiSize, ImageSize kernelSize, DataType dataType,
                                          DataType kernelType, int numChannels, int64_t* pBufferSize) {
  return FilterSeparableGetBufferSize64(roiSize, kernelSize, dataType, kernelType, numChannels, pBufferSize);
}

Status vyxiFilterSeparableInit_16s(const int16_t* pRowKernel, const int16_t* pColumnKernel, ImageSize kernelSize,
                                   int divisor, int scaleFactor, DataType dataType, int numChannels,
                                   FilterSeparableSpec* pSpec) {
  return FilterSeparableInit(pRowKernel, pColumnKernel, kernelSize, divisor, scaleFactor, dataType, numChannels, pSpec);
}

Status vyxiFilterSeparableInit_32f(const float* pRowKernel, const float* pColumnKernel, ImageSize kernelSize,
                                   DataType dataType, int numChannels, FilterSeparableSpec* pSpec) {
  // Float taps take no divisor or scale from the caller: 1 and 0 are stored, and
  // ReadSeparableKernels likewise supplies 1.
  return FilterSeparableInit(pRowKernel, pColumnKernel, kernelSize, 1, 0, dataType, numChannels, pSpec);
}

Status vyxiFilterSeparableInit_16s_L(const int16_t* pRowKernel, const int16_t* pColumnKernel, ImageSize kernelSize,
                                     int divisor, int scaleFactor, DataType dataType, int numChannels,
                                     FilterSeparableSpec* pSpec) {
  return FilterSeparableInit(pRowKernel, pColumnKernel, kernelSize, divisor, scaleFactor, dataType, numChannels, pSpec);
}

Status vyxiFilterSeparableInit_32f_L(const float* pRowKernel, const float* pColumnKernel, ImageSize kernelSize,
                                     DataType dataType, int numChannels, FilterSeparableSpec* pSpec) {
  return FilterSeparableInit(pRowKernel, pColumnKernel, kernelSize, 1, 0, dataType, numChannels, pSpec);
}
