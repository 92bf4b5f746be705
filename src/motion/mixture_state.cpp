/*
 * Works out the size of the mixture model's state block, lays it out and fills it for a first
 * frame. The size call and the initialiser share one formula, so a block of the reported size fits
 * what the initialiser places in it. Initialising clears the block, stores the parameters and then
 * points the planes into the memory behind the header; the layout is derived from the pixel and
 * component counts, so those are set first. The header holds raw addresses into its own block,
 * which must therefore stay where it is afterwards.
 */
#include "motion/mixture_state.h"

#include "core/byte_count.h"
#include "core/checks.h"
#include "core/scratch.h"

namespace vyx {

// Leaves maxComponents, pixelCount and the planes alone, so it can run again between frames
// without a new layout.
void FgmmState::SetParameters(const FgmmParams& params) {
  historyLength = params.historyLength;
  componentCount = params.componentCount;
  initialVariance = params.initialVariance;
  minVariance = params.minVariance;
  maxVariance = params.maxVariance;
  backgroundThreshold = params.backgroundThreshold;
  backgroundWeight = params.backgroundWeight;
  matchThreshold = params.matchThreshold;
  pruneFactor = params.pruneFactor;
  shadowLabel = params.shadowLabel;
  shadowEnabled = params.shadowEnabled;
  shadowMinRatio = params.shadowMinRatio;
}

namespace {

// A pixel's count is one byte.
constexpr int kMostComponents = 255;

// Counts, three tables, weights and slot numbers; then records; then the header and room to align it.
ByteCount FgmmStateSize(i64 pixels, i64 components) {
  const ByteCount entries = ByteCount(pixels) * components;
  // For 100 pixels and 3 components there are 300 entries: 100 + 96 + 2432 + 160 rounds up to
  // 2816, the records add 4800 and the slack 256, in all 7872 bytes.
  return AlignUp(ByteCount(pixels) + 3 * AlignUp(8 * components, 32) + AlignUp(entries * 8, 64) + 160, 32) +
         AlignUp(entries * 16, 32) + 256;
}

void LayOutPlanes(FgmmState& state) {
  const i64 pixels = state.pixelCount, components = state.maxComponents;
  Scratch area(&state + 1);
  state.countPlane = area.Take<u8>(pixels, kFgmmAlignment);
  state.weightPlanes = area.Take<float*>(components, kFgmmAlignment);
  state.recordPlanes = area.Take<float*>(components, kFgmmAlignment);
  state.orderPlanes = area.Take<i32*>(components, kFgmmAlignment);
  float* const weights = area.Take<float>(components * pixels, kFgmmAlignment);
  float* const records = area.Take<float>(components * pixels * 4);
  i32* const slots = area.Take<i32>(components * pixels);
  for (int k = 0; k < components; ++k) {
    state.weightPlanes[k] = weights + k * pixels;
    state.recordPlanes[k] = records + k * pixels * 4;
    state.orderPlanes[k] = slots + k * pixels;
  }
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiFGMMGetBufferSize_8u_C3R(ImageSize roiSize, int maxComponents, int* pBufferSize) {
  if (pBufferSize == nullptr) return StatusNullPointer;
  if (IsEmpty(roiSize)) return StatusBadSize;
  if (maxComponents < 1 || maxComponents > kMostComponents) return StatusBadArgument;
  return ReportSize(FgmmStateSize(i64{roiSize.width} * roiSize.height, maxComponents), pBufferSize);
}

Status vyxiFGMMInit_8u_C3R(ImageSize roiSize, int maxComponents, const FgmmParams* pModel, uint8_t* pState) {
  if (AnyNull(pModel, pState)) return StatusNullPointer;
  int size = 0;
  if (const Status status = vyxiFGMMGetBufferSize_8u_C3R(roiSize, maxComponents, &size)) return status;

  const auto params = ReadUnaligned<FgmmParams>(pModel);
  std::memset(pState, 0, size);
  FgmmState& state = FgmmStateIn(pState);
  state.SetParameters(params);
  // The capacity given by the caller replaces the count just copied from the parameters.
  state.componentCount = state.maxComponents = maxComponents;
  state.pixelCount = i64{roiSize.width} * roiSize.height;
  LayOutPlanes(state);
  // Each slot number starts equal to its position; plane 0 is already right from the clearing.
  for (int k = 1; k < maxComponents; ++k) std::fill_n(state.orderPlanes[k], state.pixelCount, k);
  return StatusOk;
}
