// The mask is cut into bands: neighbouring rows that are alike. Each band is one pass over the image, so a rectangle
// takes a single one. For every output row a pass folds the band's source rows into a line of the buffer, builds the
// line's left and right border, and folds shifted copies of the line into the destination.
//
// The line keeps the source's position within a byte and the shifts produce the destination's, so nothing else is ever
// realigned.

#include "morphology/bits/bit_engine.h"

#include <bit>

#include "core/border.h"

namespace vyx {
namespace {

constexpr i64 BytesOf(i64 firstBit, i64 bits) { return (firstBit + bits + 7) >> 3; }

constexpr u8 Merge(u8 mask, u8 ifSet, u8 ifClear) { return (ifSet & mask) | (ifClear & ~mask); }
constexpr u8 BitsFrom(i64 bit) { return static_cast<u8>(0xFF << (bit & 7)); }
constexpr u8 BitsThrough(i64 bit) { return static_cast<u8>(0xFF >> (7 - (bit & 7))); }

// Lets write(bytes) overwrite every byte that holds a pixel of the row, then puts back the bits that are not pixels.
template <typename Write>
VYX_INLINE void WriteBitRow(u8* row, int bit, i64 width, Write write) {
  const i64 bytes = BytesOf(bit, width);
  const u8 first = row[0], last = row[bytes - 1];
  write(bytes);
  row[0] = Merge(BitsFrom(bit), row[0], first);
  row[bytes - 1] = Merge(BitsThrough(bit + width - 1), row[bytes - 1], last);
}

// Takes 128 bits from a line at a distance of 0 to 63 bits, given the vectors at the position and 8 bytes further on.
class FunnelShift {
 public:
  explicit FunnelShift(int bits) : down_(_mm_cvtsi32_si128(bits)), up_(_mm_cvtsi32_si128(64 - bits)) {}

  VYX_INLINE U8x16 operator()(U8x16 low, U8x16 high) const {
    return _mm_or_si128(_mm_srl_epi64(low, down_), _mm_sll_epi64(high, up_));
  }

 private:
  __m128i down_, up_;
};

// dst = combine(dst, other), through a copy that vectors may run past.
template <typename Combine>
void CombineBits(BitRows<const u8> other, BitRows<u8> dst, ImageSizeL roi, u8* line, Combine combine) {
  std::memset(line, 0, BitLineSize(roi.width, 1));
  const FunnelShift shift(8 + other.bit() - dst.bit());
  for (i64 y = 0; y < roi.height; ++y) {
    std::memcpy(line + 1, other[y], BytesOf(other.bit(), roi.width));
    u8* const row = dst[y];
    WriteBitRow(row, dst.bit(), roi.width, [&](i64 bytes) {
      ForEachBlock<16>(bytes, [&](i64 x, auto lanes) {
        Store(row + x, combine(Load(row + x, lanes), shift(Load(line + x), Load(line + x + 8))), lanes);
      });
    });
  }
}

void CopyBits(BitRows<const u8> src, BitRows<u8> dst, ImageSizeL roi, u8* buffer) {
  CombineBits(src, dst, roi, buffer, [](U8x16 /*old*/, U8x16 copied) { return copied; });
}

// Rows top .. bottom - 1 of the mask, whose elements are the columns left + i for the set bits i of `taps`.
struct Band {
  static constexpr i64 kColumns = 56;  // leaves room to shift the taps by a position within a byte

  i64 top, bottom, left;
  u64 taps;
};

template <typename Visit>
void ForEachBand(const BitElem& element, Visit visit) {
  const ImageSizeL size = element.maskSize;
  for (i64 left = 0; left < size.width; left += Band::kColumns) {
    const auto tapsOf = [&](i64 r) {
      u64 taps = 0;
      for (i64 i = 0; i < std::min(Band::kColumns, size.width - left); ++i)
        taps |= u64{element.mask[r * size.width + left + i] != 0} << i;
      return taps;
    };
    for (i64 top = 0, bottom = 0; top < size.height; top = bottom) {
      const u64 taps = tapsOf(top);
      for (bottom = top + 1; bottom < size.height && tapsOf(bottom) == taps;) ++bottom;
      if (taps != 0) visit(Band{top, bottom, left, taps});
    }
  }
}

// The source, as extended by the border rule and laid out in a line.
struct BitSource {
  BitRows<const u8> rows;
  BorderAxis horizontal, vertical;
  u8 borderByte;
  i64 left, right;  // the mask's reach
  i64 origin;       // the line's byte for pixel 0

  // The position in the line, in bits, of a pixel.
  i64 Position(i64 x) const { return 8 * origin + rows.bit() + x; }
};

// Sets `count` bytes. Most borders have one or two, too few to be worth a call.
VYX_INLINE void FillBytes(u8* first, i64 count, u8 value) {
  if (count > 2) {
    std::memset(first, value, count);
  } else if (count > 0) {
    first[0] = first[count - 1] = value;
  }
}

// Builds the sides of a line that are not in memory, so it is ExtendBorderInMem as well.
VYX_INLINE void ExtendBorder(const BitSource& src, u8* line) {
  const auto fillBeside = [&](i64 edge) {
    const u8 replicated = (line[edge >> 3] >> (edge & 7) & 1) != 0 ? 0xFF : 0;
    return src.horizontal.kind == BorderReplicate ? replicated : src.borderByte;
  };
  if (!src.horizontal.lowInMemory) {
    const i64 edge = src.Position(0), byte = edge >> 3;
    const u8 fill = fillBeside(edge);
    line[byte] = Merge(BitsFrom(edge), line[byte], fill);
    FillBytes(line, byte, fill);
  }
  if (!src.horizontal.highInMemory) {
    const i64 edge = src.Position(src.horizontal.length - 1), byte = edge >> 3;
    const u8 fill = fillBeside(edge);
    line[byte] = Merge(BitsThrough(edge), line[byte], fill);
    FillBytes(line + byte + 1, ((edge + src.right) >> 3) - byte, fill);
  }
}

// The fold of source rows top .. bottom - 1, any of which may lie in the border.
template <MorphOp Op>
VYX_INLINE void FoldRowsIntoLine(const BitSource& src, i64 top, i64 bottom, u8* line) {
  // Replicated rows add nothing to the edge row, and constant ones either decide the result or do not count.
  const i64 low = src.vertical.lowInMemory ? top : 0, high = src.vertical.highInMemory ? bottom : src.vertical.length;
  if (src.vertical.kind == BorderConstant && (top < low || bottom > high) &&
      (src.borderByte != kNeutral<Op, Bit> || std::max(top, low) >= std::min(bottom, high))) {
    std::memset(line, src.borderByte, BytesOf(src.Position(src.horizontal.length), src.right));
    return;
  }
  const i64 first = src.vertical.IsReadable(top) ? top : top < 0 ? 0 : src.vertical.length - 1;
  const i64 last = src.vertical.IsReadable(bottom - 1) ? bottom - 1 : bottom <= 0 ? 0 : src.vertical.length - 1;

  const i64 begin = src.Position(src.horizontal.lowInMemory ? -src.left : 0) >> 3;
  const i64 end = BytesOf(src.Position(src.horizontal.length), src.horizontal.highInMemory ? src.right : 0);
  const StridedTaps<u8> rows = {src.rows[first] + (begin - src.origin), src.rows.step, (last - first) * src.rows.step};
  Fold<Op, Bit>(line + begin, end - begin, kNeutral<Op, Bit>, RowEnds::kExact, rows);
  ExtendBorder(src, line);
}

// Bit i of the row takes the fold of bits i + t of the line over the set bits t of `taps`, and of itself unless this is
// the first pass. The line has its border, so DilateRow and ErodeRow cover the border columns too.
template <MorphOp Op>
VYX_INLINE void ErodeDilateRow(const u8* line, u64 taps, bool isFirstPass, u8* row, i64 bytes) {
  ForEachVectorGroup<u8, 4>(bytes, [&]<int N>(i64 x, auto lanes) {
    U8x16 low[N], high[N], folded[N];
    Unroll<N>([&](int i) {
      low[i] = Load(line + x + 16 * i);
      high[i] = Load(line + x + 16 * i + 8);
      folded[i] = isFirstPass ? Splat(kNeutral<Op, Bit>) : Load(row + x + 16 * i, lanes);
    });
    for (u64 rest = taps; rest != 0; rest &= rest - 1) {
      const FunnelShift shift(std::countr_zero(rest));
      Unroll<N>([&](int i) { folded[i] = Extremum<Op, Bit>(folded[i], shift(low[i], high[i])); });
    }
    Unroll<N>([&](int i) { Store(row + x + 16 * i, folded[i], lanes); });
  });
}

template <MorphOp Op>
[[gnu::flatten]] void RunPass(const BitSource src, const Band band, i64 anchorY, bool isFirstPass, BitRows<u8> dst,
                              Rows<u8> lines) {
  // The position under the band's first column for bit 0 of the destination's first byte.
  const i64 start = src.Position(band.left - src.left - dst.bit());
  const u64 taps = band.taps << (start & 7);
  const i64 height = src.vertical.length;

  // Lines are prepared one row ahead, which lets their stores drain before they are read at other alignments.
  for (i64 y = -1; y < height; ++y) {
    if (y + 1 < height)
      FoldRowsIntoLine<Op>(src, y + 1 - anchorY + band.top, y + 1 - anchorY + band.bottom, lines[(y + 1) & 1]);
    if (y < 0) continue;
    u8* const row = dst[y];
    WriteBitRow(row, dst.bit(), src.horizontal.length,
                [&](i64 bytes) { ErodeDilateRow<Op>(lines[y & 1] + (start >> 3), taps, isFirstPass, row, bytes); });
  }
}

}  // namespace

template <MorphOp Op>
void ErodeDilateBits(BitRows<const u8> src, BitRows<u8> dst, ImageSizeL roi, BorderType border, bool borderValue,
                     const BitElem& element, u8* buffer) {
  if (element.empty) return CopyBits(src, dst, roi, buffer);

  const i64 maskWidth = element.maskSize.width;
  const BitSource source = {.rows = src,
                            .horizontal = BorderAxis::Horizontal(border, roi.width),
                            .vertical = BorderAxis::Vertical(border, roi.height),
                            .borderByte = static_cast<u8>(borderValue ? 0xFF : 0),
                            .left = element.anchorX(),
                            .right = maskWidth - 1 - element.anchorX(),
                            .origin = BytesOf(dst.bit(), element.anchorX())};
  std::memset(buffer, 0, BitScratchSize(roi.width, maskWidth));
  bool isFirstPass = true;
  ForEachBand(element, [&](const Band& band) {
    RunPass<Op>(source, band, element.anchorY(), isFirstPass, dst, {buffer, BitLineSize(roi.width, maskWidth)});
    isFirstPass = false;
  });
}

template void ErodeDilateBits<kDilate>(BitRows<const u8>, BitRows<u8>, ImageSizeL, BorderType, bool, const BitElem&,
                                       u8*);
template void ErodeDilateBits<kErode>(BitRows<const u8>, BitRows<u8>, ImageSizeL, BorderType, bool, const BitElem&,
                                      u8*);

void SubtractBits(BitRows<const u8> other, BitRows<u8> dst, ImageSizeL roi, u8* buffer) {
  CombineBits(other, dst, roi, buffer, [](U8x16 own, U8x16 its) -> U8x16 { return _mm_andnot_si128(its, own); });
}

void SubtractFromBits(BitRows<const u8> other, BitRows<u8> dst, ImageSizeL roi, u8* buffer) {
  CombineBits(other, dst, roi, buffer, [](U8x16 own, U8x16 its) -> U8x16 { return _mm_andnot_si128(own, its); });
}

}  // namespace vyx
