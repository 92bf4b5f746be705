/*
 * Filters rows horizontally with small kernels, either a band given by tables of row pointers or
 * one contiguous run of floats. For a band, FilterBand sweeps each row, gets pixels beyond its
 * ends from BorderedPixel and stores one plane per stencil. The convolutions know no borders and
 * read their neighbours straight from the source. Most entry points merely pair a stencil with a
 * radius and a way of storing; the streaming paths end in a fence.
 */
#include "filter/fixed/row_routines.h"

#include "core/border.h"
#include "filter/fixed/row_sweep.h"

namespace vyx {
namespace {

// The remainder takes the sign of i, hence the second step: for -1 and period 5 it is -1, then (-1
// + 5) % 5 = 4.
constexpr i64 WrapIndex(i64 i, i64 period) { return (i % period + period) % period; }

// Readable columns return first, so the cases below see only positions outside the row. Being
// noinline, the switch stays out of the flattened sweep.
template <typename T>
[[gnu::noinline]] T BorderedPixel(const RowBand<T>& band, BorderType inMemory, const T* row, i64 x) {
  const i64 width = band.size.width;
  if (BorderAxis::Horizontal(inMemory, width).IsReadable(x)) return row[x];
  switch (band.borderCase) {
    case FixedRowBorderCase::kReplicate: return row[x < 0 ? 0 : width - 1];
    case FixedRowBorderCase::kWrap: return row[WrapIndex(x, width)];
    case FixedRowBorderCase::kMirror: return row[MirrorIndex(x, width)];
    // The two indices add up to 2 * width - 1, so the smaller lies within the row. For width 4, x
    // = -1 gives min(7, 0) = 0 and x = 4 gives min(4, 3) = 3, repeating the edge pixel.
    case FixedRowBorderCase::kMirrorWithEdge:
      return row[std::min(WrapIndex(x, 2 * width), WrapIndex(-1 - x, 2 * width))];
    default: return band.borderValue;
  }
}

// Writes a plane for each function of the window. Returns whether it stopped at a null destination row.
template <int Radius, typename T, typename... Planes>
[[gnu::flatten]] bool FilterBand(const RowBand<T>& band, BorderType inMemory, Stores stores, Planes... planes) {
  const i64 planeOffset = band.planeOffset;
  int y = 0;
  for (; y < band.size.height && band.dst[y] != nullptr; ++y) {
    const T* const row = band.src[y];
    // The planes of a row are addressed as rows planeOffset bytes apart.
    const Rows<StencilSum<T>> dst = {band.dst[y], planeOffset};
    const auto pixelAt = [&](i64 x) { return BorderedPixel(band, inMemory, row, x); };
    ForEachRowWindow<Radius>(row, band.size.width, pixelAt, [&](i64 x, auto window, auto lanes) {
      i64 plane = 0;
      (StoreOrStream(dst[plane++] + x, planes(window), lanes, stores), ...);
    });
  }
  Fence(stores);
  // True only if a null pointer ended the loop; rows before it are already written.
  return y < band.size.height;
}

// The first outputs bring the destination to a boundary, so that the others can stream.
template <int Radius, typename Stencil>
[[gnu::flatten]] void RowConvolve(const float* src, float* dst, i64 length, Stores stores, Stencil stencil) {
  // Output i is centred on src[i + Radius], so the source must hold length + 2 * Radius floats.
  const auto run = [&](i64 first, i64 count) {
    ForEachAlignedBlock<8>(0, count, [&](i64 i, auto lanes) {
      StoreOrStream(dst + first + i, stencil(RowWindow<Radius>(src + first + i + Radius, lanes)), lanes, stores);
    });
  };
  // A destination 12 bytes short of a 32-byte boundary gets a head of 3 floats; a short row may be
  // all head.
  const i64 head = std::min(BytesToAlignment(dst, sizeof(F32x8)) / kSizeOf<float>, length);
  run(0, head);
  run(head, length - head);
  Fence(stores);
}

// taps[0] weighs the leftmost pixel. Terms are added from left to right, an order on which the
// last bits of a float sum depend.
template <int Radius>
auto General(const float* taps) {
  return [weights = Gather<Radius>([&](int offset) { return taps[Radius + offset]; })](const auto& p) {
    F32x8 sum = weights[-Radius] * p[-Radius];
    for (int offset = 1 - Radius; offset <= Radius; ++offset) sum += weights[offset] * p[offset];
    return sum;
  };
}

template <typename V>
auto Symmetric5(V outer, V inner, V centre) {
  return [=](const auto& p) { return outer * (p[-2] + p[2]) + inner * (p[-1] + p[1]) + centre * p[0]; };
}

auto Symmetric5(const Symm5TapBlock& taps) { return Symmetric5(Load(taps.outer), Load(taps.inner), Load(taps.centre)); }

// The low four lanes, scaled and rounded. Results below the 16-bit range saturate when they are packed.
I32x4 ScaleLowHalf(I16x8 sums, double scale) {
  const F64x4 scaled = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(sums)) * scale;
  // The upper limit must come before the conversion, which turns values too large for 32 bits into
  // the lowest integer; 3e9 would otherwise end as -32768.
  return _mm256_cvtpd_epi32(Min(scaled, Splat<double>(kHighest<i16>)));
}

}  // namespace

// The window takes the largest radius, so that all stencils can share it.
template <typename T, typename... Stencils>
void RowFilterWide(const RowBand<T>& band, BorderType inMemory) {
  FilterBand<std::max({Stencils::kRadius...})>(band, inMemory, Stores::kOrdinary, Stencils{}...);
}

template <typename T>
using Routine = void(const RowBand<T>&, BorderType);

template Routine<float> RowFilterWide<float, NegDeriv3>;
template Routine<float> RowFilterWide<float, ScharrSmooth3>;
template Routine<float> RowFilterWide<float, SecondDeriv3>;
template Routine<float> RowFilterWide<float, Smooth3>;
template Routine<u8> RowFilterWide<u8, Box3>;
template Routine<u8> RowFilterWide<u8, Box5>;
template Routine<u8> RowFilterWide<u8, Deriv3>;
template Routine<u8> RowFilterWide<u8, Deriv5>;
// Both stencils share one sweep, the sides going to the first plane and the centre to the second.
template Routine<u8> RowFilterWide<u8, Laplacian3Sides, Laplacian3Centre>;
template Routine<u8> RowFilterWide<u8, NegDeriv3>;
template Routine<u8> RowFilterWide<u8, ScharrSmooth3>;
template Routine<u8> RowFilterWide<u8, SecondDeriv3>;
template Routine<u8> RowFilterWide<u8, SecondDeriv5>;
template Routine<u8> RowFilterWide<u8, Smooth3>;
template Routine<u8> RowFilterWide<u8, Smooth5>;

void RowFilterGeneral3Wide_32f(const RowBand<float>& band, const float* taps, Stores stores) {
  FilterBand<1>(band, 0, stores, General<1>(taps));
}

void RowFilterGeneral5Wide_32f(const RowBand<float>& band, const float* taps, Stores stores) {
  FilterBand<2>(band, 0, stores, General<2>(taps));
}

// Taps run from the outer one to the centre; only three are read.
void RowFilterSymmetric5Wide_32f(const RowBand<float>& band, const float* taps, Stores stores) {
  FilterBand<2>(band, 0, stores, Symmetric5(taps[0], taps[1], taps[2]));
}

void RowConvolve3_32f(const float* src, float* dst, i64 length, const float* taps, Stores stores) {
  RowConvolve<1>(src, dst, length, stores, General<1>(taps));
}

void RowConvolve5_32f(const float* src, float* dst, i64 length, const float* taps, Stores stores) {
  RowConvolve<2>(src, dst, length, stores, General<2>(taps));
}

// Here the taps are a full set of five, of which the centre and the right half are read.
void RowConvolveSymmetric5_32f(const float* src, float* dst, i64 length, const float* taps, Stores stores) {
  RowConvolve<2>(src, dst, length, stores, Symmetric5(taps[4], taps[3], taps[2]));
}

// Reads length + tapCount - 1 floats, and needs at least one tap because taps[0] starts the sum.
void RowConvolveN_32f(const float* src, float* dst, i64 length, const float* taps, int tapCount) {
  ForEachOverlappingBlock<8>(length, [&](i64 x, auto lanes) {
    F32x8 sum = taps[0] * Load(src + x, lanes);
    for (int i = 1; i < tapCount; ++i) sum += taps[i] * Load(src + x + i, lanes);
    Store(dst + x, sum, lanes);
  });
}

int RowPtrSymm5Scale_16s(const RowBand<i16>& band, const Symm5TapBlock& taps, double scale) {
  return FilterBand<2>(band, 0, Stores::kStreaming, [scale, stencil = Symmetric5(taps)](const auto& p) -> I16x8 {
    const I16x8 sums = stencil(p);
    // Unpacking moves the upper four sums into the low half, where ScaleLowHalf expects them.
    return _mm_packs_epi32(ScaleLowHalf(sums, scale), ScaleLowHalf(_mm_unpackhi_epi64(sums, sums), scale));
  });
}

// The arithmetic shift rounds down, not towards zero: 40 gives 2, and -1 stays -1. A result of 1
// means a null destination row ended the band.
int RowPtrSymm5Shift4_16s(const RowBand<i16>& band, const Symm5TapBlock& taps, Stores stores) {
  return FilterBand<2>(band, 0, stores,
                       [stencil = Symmetric5(taps)](const auto& p) -> I16x8 { return _mm_srai_epi16(stencil(p), 4); });
}

}  // namespace vyx
