// Doubling with the kernel 1 4 6 4 1. Along each axis an even result takes 1 6 1 of the samples around it, and an odd
// one 4 4 of the two beside it. 8u sums stay below 2^14, so they are formed in 16 bits.
#include "core/border.h"
#include "core/float_block.h"
#include "core/scratch.h"
#include "pyramid/up/state.h"

namespace vyx::pyramid {
namespace {

// The weights of each pass add up to 8, so an 8u sum is at most 8 * 255 = 2040 after the row pass
// and 8 * 2040 = 16320 after the column pass, which i16 holds.
template <typename T>
using Sum = std::conditional_t<kIs<T, u8>, i16, float>;

// The sample before the first is always mirrored. The one after the last is mirrored or replicated.
struct DoubledAxis {
  i64 length;
  bool mirrorsEnd;

  // Takes indices from -1 to length. With replication and a length of 4, index 4 gives 3.
  i64 operator()(i64 i) const { return i == length && !mirrorsEnd ? length - 1 : MirrorIndex(i, length); }
};

template <typename S, typename V>
VYX_INLINE V EvenSum(V before, V at, V after) {
  return Splat<S>(6) * at + (before + after);
}

template <typename S, typename V>
VYX_INLINE V OddSum(V at, V after) {
  return Splat<S>(4) * (at + after);
}

VYX_INLINE I16x8 LoadSamples(const u8* src, auto lanes) { return LoadAsInt16(src, lanes); }
VYX_INLINE F32x8 LoadSamples(const float* src, auto lanes) { return Load(src, lanes); }

VYX_INLINE void StoreInterleaved(i16* dst, I16x8 even, I16x8 odd) {
  Store<i16>(dst, _mm_unpacklo_epi16(even, odd));
  Store<i16>(dst + 8, _mm_unpackhi_epi16(even, odd));
}

// The unpacks work within 128-bit halves: the low one gives results 0 to 3 and 8 to 11, the high
// one 4 to 7 and 12 to 15. Hence the crossed store addresses.
VYX_INLINE void StoreInterleaved(float* dst, F32x8 even, F32x8 odd) {
  _mm256_storeu2_m128(dst + 8, dst, _mm256_unpacklo_ps(even, odd));
  _mm256_storeu2_m128(dst + 12, dst + 4, _mm256_unpackhi_ps(even, odd));
}

template <typename T>
[[gnu::flatten]] void DoubleRow(const T* src, DoubledAxis columns, Sum<T>* dst) {
  using S = Sum<T>;
  const auto oneSample = [&](i64 x) {
    const T before = src[columns(x - 1)], after = src[columns(x + 1)];
    dst[2 * x] = static_cast<S>(6 * src[x] + (before + after));
    dst[2 * x + 1] = static_cast<S>(4 * (src[x] + after));
  };
  // Inner samples have both neighbours in the row and need no index mapping. StoreInterleaved
  // stores sixteen results whatever `lanes` says, so blocks must be full: ten samples leave eight
  // inner ones, exactly one block.
  const i64 inside = columns.length >= 10 ? columns.length - 2 : 0;
  oneSample(0);
  ForEachOverlappingBlock<8>(inside, [&](i64 x, auto lanes) {
    PrefetchAhead(src + x, lanes);
    const auto at = LoadSamples(src + x + 1, lanes), after = LoadSamples(src + x + 2, lanes);
    StoreInterleaved(dst + 2 * x + 2, EvenSum<S>(LoadSamples(src + x, lanes), at, after), OddSum<S>(at, after));
  });
  // Only the last sample after the blocks, or all but the first in a short row.
  for (i64 x = inside + 1; x < columns.length; ++x) oneSample(x);
}

// Stores sum(x, lanes) / 64.
template <typename T, typename RowSum>
[[gnu::flatten]] void StoreMeans(T* dst, i64 length, RowSum sum) {
  ForEachOverlappingBlock<kLanes<T>>(length, [=](i64 x, auto lanes) {
    PrefetchAhead(dst + x, lanes);
    if constexpr (kIs<T, u8>) {
      const auto mean = [&](int first) {  // (sum + 32) >> 6
        // The instruction gives (a * 512 + 2^14) >> 15, which is the same: a sum of 96, or 1.5,
        // becomes 2.
        return _mm_mulhrs_epi16(sum(x + first, lanes.template Slice<8>(first)), Splat<i16>(512));
      };
      Store<u8>(dst + x, _mm_packus_epi16(mean(0), mean(8)), lanes);
    } else {
      Store(dst + x, F32x8{sum(x, lanes) * (1.0f / 64)}, lanes);
    }
  });
}

}  // namespace

template <typename T>
void PyramidUpRate2(const UpImages<T>& images, u8* work) {
  using S = Sum<T>;
  const ImageSizeL from = images.srcRoi, to = images.dstRoi;
  // Float images mirror at the far ends only if both sides exceed 1, so a single row also
  // replicates its last column.
  const bool mirrorsEnds = kIs<T, float> && from.width > 1 && from.height > 1;
  const DoubledAxis columns = {from.width, mirrorsEnds}, rows = {from.height, mirrorsEnds};
  const Rows<S> ring = Scratch(work).TakeRows<S>(2 * from.width, 3, 32);  // slot y % 3 holds source row y

  DoubleRow(images.src[0], columns, ring[0]);
  for (i64 y = 0; y < from.height; ++y) {
    // Row y + 1 replaces row y - 2, which is no longer needed. The ring then holds y - 1, y and y
    // + 1, and a neighbour beyond either end maps to one of these.
    if (y + 1 < from.height) DoubleRow(images.src[y + 1], columns, ring[(y + 1) % 3]);
    const S *above = ring[rows(y - 1) % 3], *at = ring[y % 3], *below = ring[rows(y + 1) % 3];
    if (2 * y < to.height) {
      StoreMeans(images.dst[2 * y], to.width, [=](i64 x, auto lanes) {
        return EvenSum<S>(Load(above + x, lanes), Load(at + x, lanes), Load(below + x, lanes));
      });
    }
    // The destination may end on an even row: with 5 source rows and 9 results, the last pass
    // writes row 8 only.
    if (2 * y + 1 < to.height) {
      StoreMeans(images.dst[2 * y + 1], to.width,
                 [=](i64 x, auto lanes) { return OddSum<S>(Load(at + x, lanes), Load(below + x, lanes)); });
    }
  }
}

template void PyramidUpRate2(const UpImages<u8>&, u8*);
template void PyramidUpRate2(const UpImages<float>&, u8*);

}  // namespace vyx::pyramid
