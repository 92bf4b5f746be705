#include "core/order.h"

#include <bit>
#include <cmath>

#include "core/runs.h"

namespace vyx {
namespace {

// The first element equal to `max`. There is none if that is a NaN, which then is the first element.
int IndexOfMax(const float* src, int length, float max) {
  int x = 0;
  for (; length - x >= 8; x += 8)
    if (const u32 equal = _mm256_movemask_ps(Equal(Load(src + x), Splat(max)))) return x + std::countr_zero(equal);
  for (; x < length; ++x)
    if (src[x] == max) return x;
  return 0;
}

}  // namespace

Status SortAscend_64f_I(double* srcDst, i64 length) {
  if (const Status status = CheckRun(length, srcDst)) return status;
  double* const end = srcDst + length;
  double* const nans = std::partition(srcDst, end, [](double value) { return !std::isnan(value); });
  std::sort(srcDst, nans);
  std::sort(nans, end, [](double a, double b) { return std::bit_cast<u64>(a) < std::bit_cast<u64>(b); });
  return StatusOk;
}

// Max(element, best) keeps `best` when either is a NaN, which gives every length the result of a plain scan.
template <typename T>
T MaxVec(const T* src, i64 length) {
  constexpr int kChains = 4, kBlock = kChains * kLanes<T>;
  T lanes[kLanes<T>];
  if (length >= kBlock) {
    Vector<T> best[kChains];
    std::fill_n(best, kChains, Splat(src[0]));
    ForEachOverlappingBlock<kBlock>(length, [&](i64 x, auto /*whole*/) {
      Unroll<kChains>([&](int i) { best[i] = Max(Load(src + x + i * kLanes<T>), best[i]); });
    });
    Store(lanes, Max(Max(best[0], best[1]), Max(best[2], best[3])));
    src = lanes;
    length = kLanes<T>;
  }
  T max = src[0];
  for (i64 x = 1; x < length; ++x) max = Max(src[x], max);
  return max;
}

template float MaxVec(const float*, i64);
template double MaxVec(const double*, i64);
template i16 MaxVec(const i16*, i64);

Status Max_32f(const float* src, int length, float* max) {
  if (const Status status = CheckRun(length, src, max)) return status;
  *max = MaxVec(src, length);
  return StatusOk;
}

// Two vector passes, MaxVec and a search, serve as MaxIndxKernel: no lane has to carry an index.
Status MaxIndx_32f(const float* src, int length, float* max, int* index) {
  const Status status = Max_32f(src, length, max);
  if (status != StatusOk || index == nullptr) return status;
  *index = IndexOfMax(src, length, *max);
  *max = src[*index];  // of two zeros, the first
  return StatusOk;
}

Status ThresholdLT_32f(const float* src, float* dst, i64 length, float level) {
  if (const Status status = CheckRun(length, src, dst)) return status;
  WriteRun(dst, length, Stores::kOrdinary, [=](i64 x, auto lanes) { return Max(Load(src + x, lanes), Splat(level)); });
  return StatusOk;
}

}  // namespace vyx
