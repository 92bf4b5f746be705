// Row passes that stand alone: each filters a band of source rows into rows that the caller lists. Unlike the filters,
// they can also wrap a row around, or mirror it with its edge pixel. They check nothing, take any width and alignment,
// and fence whatever they stream. No destination may overlap the source.
#pragma once

#include "core/rows.h"
#include "core/streaming.h"
#include "filter/fixed/stencils.h"

namespace vyx {

enum class FixedRowBorderCase {
  kConstant,        // v v | a b c | v v
  kReplicate,       // a a | a b c | c c
  kWrap,            // b c | a b c | a b
  kMirror,          // c b | a b c | b a
  kMirrorWithEdge,  // b a | a b c | c b
};

template <typename T>
struct RowBand {
  Rows<const T> src;
  StencilSum<T>* const* dst;  // one row for each source row
  ImageSize size;
  FixedRowBorderCase borderCase = FixedRowBorderCase::kReplicate;
  T borderValue = 0;
  i64 planeOffset = 0;  // bytes from a destination row to its second plane, where there is one
};

// ---- Fixed taps, for u8 or float

// Writes a plane for each stencil. Of `inMemory`, the flags of the left and right sides count.
template <typename T, typename... Stencils>
void RowFilterWide(const RowBand<T>& band, BorderType inMemory);

template <typename T>
inline constexpr auto& RowFilterNegDeriv3Wide = RowFilterWide<T, NegDeriv3>;
template <typename T>
inline constexpr auto& RowFilterScharrSmooth3Wide = RowFilterWide<T, ScharrSmooth3>;
template <typename T>
inline constexpr auto& RowFilterSmooth3Wide = RowFilterWide<T, Smooth3>;
template <typename T>
inline constexpr auto& RowFilterSecondDeriv3Wide = RowFilterWide<T, SecondDeriv3>;

// Bytes, with both sides built. By its stencil it serves as RowPtrDeriv3, RowPtrDeriv5, RowPtrSecondDeriv3,
// RowPtrSecondDeriv5, RowPtrSmooth3, RowPtrSmooth5, RowPtrScharrSmooth3, RowPtrBox3 and RowPtrBox5, and with the two
// planes Laplacian3Sides and Laplacian3Centre as RowPtrLaplacian3.
template <typename... Stencils>
void RowPtr_8u16s(const RowBand<u8>& band) {
  RowFilterWide<u8, Stencils...>(band, 0);
}

// ---- The caller's float taps, left to right

void RowFilterGeneral3Wide_32f(const RowBand<float>& band, const float* taps, Stores stores);
void RowFilterGeneral5Wide_32f(const RowBand<float>& band, const float* taps, Stores stores);
// Three taps: outer, inner, centre.
void RowFilterSymmetric5Wide_32f(const RowBand<float>& band, const float* taps, Stores stores);

// One row without a border: output x has its first tap at src[x].
void RowConvolve3_32f(const float* src, float* dst, i64 length, const float* taps, Stores stores);
void RowConvolve5_32f(const float* src, float* dst, i64 length, const float* taps, Stores stores);
void RowConvolveN_32f(const float* src, float* dst, i64 length, const float* taps, int tapCount);
// Of five taps it reads the last three.
void RowConvolveSymmetric5_32f(const float* src, float* dst, i64 length, const float* taps, Stores stores);

// ---- A symmetric kernel of five 16-bit taps. Its sums wrap at 16 bits.

struct alignas(16) Symm5TapBlock {
  i16 taps[8];  // the five, then zeros
  i16 outer[8], inner[8], centre[8];
};
static_assert(sizeof(Symm5TapBlock) == 64);

// Both stop at a null destination row and then return 1; otherwise they return 0.
// The sum times `scale`, rounded in the current mode and saturated. It always streams.
int RowPtrSymm5Scale_16s(const RowBand<i16>& band, const Symm5TapBlock& taps, double scale);
// A sixteenth of the sum, rounded down.
int RowPtrSymm5Shift4_16s(const RowBand<i16>& band, const Symm5TapBlock& taps, Stores stores);

}  // namespace vyx
