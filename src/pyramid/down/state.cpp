/*
 * Sizes and builds the state that the down layer runs on. A caller asks for two sizes, allocates
 * the state memory and the buffer, and hands both to the init, which lays one block out as the
 * DownState, the work struct, the size chain, the taps and the float rows. Both steps derive the
 * rows from WorkShape and the route from IsLarge, so they need the same source size, rate, kernel
 * size and pixel type. The buffer serves only during the init, as the chain is copied out of it.
 * The finished state points into its own block, which therefore must stay where it is while in
 * use.
 */
#include "pyramid/down/state.h"

#include "core/byte_count.h"
#include "core/runs.h"
#include "core/scratch.h"

namespace vyx::pyramid {
namespace {

// The size that callers are promised, without the size chain.
template <typename T, typename Size>
ByteCount NominalStateBytes(Size roi, int channels, int kernelSize) {
  constexpr bool kFloat = kIs<T, float>, kWide = kIs<Size, ImageSizeL>;
  const ByteCount k = kernelSize, radius = kernelSize / 2;
  const i64 pixelBytes = channels * kSizeOf<T>;
  const ByteCount edges = 2 * pixelBytes * (k + radius);
  if (!IsLarge(roi, kernelSize)) {
    const ByteCount row = AlignUp(ByteCount(roi.width) * channels, kFloat ? 4 : 8), height = roi.height;
    return k * (edges + 4 * row + 72 + kSizeOf<Tap<T>>)+4 * channels * std::max(height, row) +
           4 * (row + k) * (height + k) + (kWide ? 280 : 272);
  }
  // Sources under two kernels wide or high count as two kernels. A width of 7 with three channels
  // and a kernel of 5 gives max(7, 10) * 3 = 30 elements, rounded up to 32.
  const ByteCount row = AlignUp(std::max<ByteCount>(roi.width, 2 * k) * channels, 4);
  const ByteCount height = std::max<ByteCount>(roi.height, 2 * k);
  const ByteCount image = height * (kIs<T, u8> ? 2 * AlignUp(row, 8) : 4 * row);
  const ByteCount tables = kFloat ? 112 * radius + (196 - 2 * pixelBytes) * k + (kWide ? 440 : 424)
                                  : 96 * radius + (178 - 2 * pixelBytes) * k + 408;
  return k * (edges + 4 * row) + image + 4 * std::max(row, height) + tables;
}

// The work rows, in floats. Those of a large state are padded for the kernels, and so serve any smaller source too.
struct WorkShape {
  ByteCount ringRow, line, resampledRow;

  WorkShape(auto roi, int channels, int kernelSize) {
    ringRow = line = resampledRow = ByteCount(roi.width) * channels;
    // The small route writes element by element, so its rows need no padding.
    if (!IsLarge(roi, kernelSize)) return;
    // SumPairs stores whole blocks of kDownBlock floats and may run past the row's end by almost
    // one block. Rounding to 8 floats keeps each ring row, and the line after them, on the 32-byte
    // boundary where the rows start. The resampled rows stay unpadded, as ResampleRow ends in
    // partial stores.
    ringRow = AlignUp(ringRow + kDownBlock, 8);
    // The line has room to start both halves of a halved row on a vector.
    line = AlignUp(line + (i64{kernelSize} + 3) * channels + 3 * kDownBlock, 8);
  }

  // One ring row per tap, the line, and two resampled rows, the upper and lower neighbour of a
  // destination row. A 4 x 4 source with one channel and a kernel of 5 takes 5 * 4 + 4 + 2 * 4 =
  // 32 floats.
  ByteCount Floats(int kernelSize) const { return kernelSize * ringRow + line + 2 * resampledRow; }
};

template <typename T, int Channels, typename Size, typename Int>
Status PyramidLayerDownGetSize(Size roi, float rate, int kernelSize, Int* stateSize, Int* bufferSize) {
  if (AnyNull(stateSize, bufferSize)) return StatusNullPointer;
  if (const Status status = CheckLayerShape(roi, rate, kernelSize)) return status;

  // The caller's memory may start at any address, so this covers the gaps before aligned pieces,
  // such as up to 31 bytes before the 32-byte aligned rows.
  constexpr i64 kAlignmentSlack = 7 + 3 + 31;
  // Counts the pieces that PyramidLayerDownInit takes, and has to change along with them. The
  // single Size is the first entry of the chain; the entries for the steps are added below, for
  // large sources only.
  const ByteCount used = kSizeOf<DownState<Size>> + kSizeOf<PyramidDownWork> + kSizeOf<Size> + kAlignmentSlack +
                         kernelSize * kSizeOf<Tap<T>> + 4 * WorkShape(roi, Channels, kernelSize).Floats(kernelSize);
  // The promised size is a formula apart from the real layout, so the larger of the two is
  // reported.
  const ByteCount bytes = std::max(NominalStateBytes<T>(roi, Channels, kernelSize), used);
  // A small source has no chain and so asks for a buffer of 0 bytes, which is why the init then
  // accepts a null one.
  if (!bytes.Fits<Int>() || !IsLarge(roi, kernelSize)) return ReportSizes(0, bufferSize, bytes, stateSize);
  return ReportSizes(SizeChainBytes(roi), bufferSize, bytes + CountSteps(roi, rate) * kSizeOf<Size>, stateSize);
}

// Integer taps are truncated, and sum to about 2^13 for 8u and 2^12 for 16u.
template <typename T>
Status BuildDownTaps(const Tap<T>* kernel, int size, Tap<T>* taps) {
  if constexpr (kIs<T, float>) {
    return BuildFloatTaps(kernel, size, taps);
  } else {
    // The kernel 1 4 6 4 1, with sum 16, becomes 512 2048 3072 2048 512 for 8u, exactly 2^13. The
    // kernel 1 1 1 gives 16384 / 3 = 5461, halved to 2730, so its taps sum to 8190. These scales
    // belong with kRowShift and kColumnShift: 13 + 13 - 8 - 15 for 8u and 12 + 12 - 10 - 11 for
    // 16u both leave the three fraction bits that Finished removes.
    return BuildTaps<i64>(kernel, size, taps,
                          [](i64 value, i64 sum, bool) { return value * 16384 / sum >> (kIs<T, u8> ? 1 : 2); });
  }
}

template <typename T, int Channels, typename Size>
Status PyramidLayerDownInit(PyramidLayerDownState** result, Size roi, float rate, const Tap<T>* kernel, int kernelSize,
                            int mode, u8* memory, u8* buffer) {
  const bool large = IsLarge(roi, kernelSize);
  // The order of the checks decides which status a call with several bad arguments gets: the mode
  // first, then the pointers, then the shape.
  if (mode != PyramidModeLinear) return StatusBadArgument;
  if (AnyNull(result, kernel, memory) || (large && IsNull(buffer))) return StatusNullPointer;
  if (const Status status = CheckLayerShape(roi, rate, kernelSize)) return status;

  // The chain holds steps + 1 sizes, since FindNextLevel matches entry i below the step count and
  // returns entry i + 1.
  const i64 steps = large ? WriteSizeChain(roi, rate, buffer) : 0;
  const WorkShape shape(roi, Channels, kernelSize);
  const i64 floats = shape.Floats(kernelSize).value();
  // Starts behind the DownState, which is written at the front once the pointers are known.
  Scratch scratch(memory + sizeof(DownState<Size>));
  auto* const work = scratch.Take<PyramidDownWork>(1);
  Size* const chain = scratch.Take<Size>(steps + 1);
  Tap<T>* const taps = scratch.Take<Tap<T>>(kernelSize);
  float* const rows = scratch.Take<float>(floats, 32);

  if (large) CopyBytes(buffer, chain, (steps + 1) * kSizeOf<Size>);
  SetZeroUnchecked(rows, floats);  // the padding is computed on, though never used
  // Cuts the same floats again, in the terms of WorkShape::Floats, so the pieces use them up
  // exactly.
  Scratch cut(rows);
  *work = {{cut.TakeRows<float>(shape.ringRow.value(), kernelSize), kernelSize},
           cut.Take<float>(shape.line.value()),
           cut.TakeRows<float>(shape.resampledRow.value(), 2)};
  // A small state gets a null chain, which FindNextLevel takes as no next level; the destination
  // size then follows from the rate.
  WriteUnaligned(memory, DownState<Size>{taps, reinterpret_cast<u8*>(rows), work, large ? chain : nullptr,
                                         static_cast<i32>(steps), kernelSize, kDataType<T>, roi, mode, rate, 1});
  *result = reinterpret_cast<PyramidLayerDownState*>(memory);
  // The taps come last, so *result is already set if the kernel is refused; the status alone tells
  // whether the state can be used.
  return BuildDownTaps<T>(kernel, kernelSize, taps);
}

}  // namespace
}  // namespace vyx::pyramid

using namespace vyx;
using namespace vyx::pyramid;

// The size types follow from the arguments, but the pixel type and channel count do not, so each
// entry point names them.
Status vyxiPyramidLayerDownGetSize_8u_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                          int* pBufSize) {
  return PyramidLayerDownGetSize<u8, 1>(srcRoi, rate, kernelSize, pStateSize, pBufSize);
}

Status vyxiPyramidLayerDownGetSize_8u_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                          int* pBufSize) {
  return PyramidLayerDownGetSize<u8, 3>(srcRoi, rate, kernelSize, pStateSize, pBufSize);
}

Status vyxiPyramidLayerDownGetSize_16u_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                           int* pBufSize) {
  return PyramidLayerDownGetSize<u16, 1>(srcRoi, rate, kernelSize, pStateSize, pBufSize);
}

Status vyxiPyramidLayerDownGetSize_16u_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                           int* pBufSize) {
  return PyramidLayerDownGetSize<u16, 3>(srcRoi, rate, kernelSize, pStateSize, pBufSize);
}

Status vyxiPyramidLayerDownGetSize_32f_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                           int* pBufSize) {
  return PyramidLayerDownGetSize<float, 1>(srcRoi, rate, kernelSize, pStateSize, pBufSize);
}

Status vyxiPyramidLayerDownGetSize_32f_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                           int* pBufSize) {
  return PyramidLayerDownGetSize<float, 3>(srcRoi, rate, kernelSize, pStateSize, pBufSize);
}

// With 64-bit sizes the state holds a DownState<ImageSizeL>, laid out differently, so it goes with
// the _L init and layer calls only.
Status vyxiPyramidLayerDownGetSize_32f_C1R_L(ImageSizeL srcRoi, float rate, int kernelSize, int64_t* pStateSize,
                                             int64_t* pBufSize) {
  return PyramidLayerDownGetSize<float, 1>(srcRoi, rate, kernelSize, pStateSize, pBufSize);
}

// Both integer types take 16-bit taps, so the kernel does not tell 8u from 16u, though their taps
// are scaled differently.
Status vyxiPyramidLayerDownInit_8u_C1R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                       const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                       uint8_t* pBuffer) {
  return PyramidLayerDownInit<u8, 1>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf, pBuffer);
}

Status vyxiPyramidLayerDownInit_8u_C3R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                       const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                       uint8_t* pBuffer) {
  return PyramidLayerDownInit<u8, 3>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf, pBuffer);
}

Status vyxiPyramidLayerDownInit_16u_C1R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                        const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                        uint8_t* pBuffer) {
  return PyramidLayerDownInit<u16, 1>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf, pBuffer);
}

Status vyxiPyramidLayerDownInit_16u_C3R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                        const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                        uint8_t* pBuffer) {
  return PyramidLayerDownInit<u16, 3>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf, pBuffer);
}

Status vyxiPyramidLayerDownInit_32f_C1R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                        const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                        uint8_t* pBuffer) {
  return PyramidLayerDownInit<float, 1>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf, pBuffer);
}

Status vyxiPyramidLayerDownInit_32f_C3R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                        const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                        uint8_t* pBuffer) {
  return PyramidLayerDownInit<float, 3>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf, pBuffer);
}

Status vyxiPyramidLayerDownInit_32f_C1R_L(PyramidLayerDownState** ppState, ImageSizeL srcRoi, float rate,
                                          const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                          uint8_t* pBuffer) {
  return PyramidLayerDownInit<float, 1>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf, pBuffer);
}
