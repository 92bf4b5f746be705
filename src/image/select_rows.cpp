/*
 * Writes bytes under a mask by blending blocks of 16 with what the destination holds, and moves
 * one channel of four with plain strided loops.
 */
#include "image/select_rows.h"

#include "core/vector.h"

namespace vyx {
namespace {

template <typename Make>
VYX_INLINE void WriteMasked(u8* dst, i64 length, const u8* mask, Make make) {
  ForEachBlock<16>(length, [&](i64 x, auto lanes) {
    const U8x16 kept = Equal(Load(mask + x, lanes), Splat<u8>(0));
    // A block whose mask is all 0 is neither loaded from the destination nor stored. In a mixed
    // block, the lanes with mask 0 get their old bytes back.
    if (_mm_movemask_epi8(kept) != 0xFFFF) Store(dst + x, Select(kept, Load(dst + x, lanes), make(x, lanes)), lanes);
  });
}

}  // namespace

void SetRow_8u_C1M(u8 value, u8* dst, i64 length, const u8* mask) {
  WriteMasked(dst, length, mask, [=](i64 /*x*/, auto /*lanes*/) { return Splat(value); });
}

void CopyRow_8u_C1M(const u8* src, u8* dst, i64 length, const u8* mask) {
  WriteMasked(dst, length, mask, [=](i64 x, auto lanes) { return Load(src + x, lanes); });
}

void CopyRowC1C4_8u(const u8* src, u8* dst, i64 length) {
  for (i64 x = 0; x < length; ++x) dst[4 * x] = src[x];
}

void CopyRowC4C1_8u(const u8* src, u8* dst, i64 length) {
  for (i64 x = 0; x < length; ++x) dst[x] = src[4 * x];
}

}  // namespace vyx
