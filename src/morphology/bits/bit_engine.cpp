// The mask is cut into bands: neighbouring rows that are alike. Each band is one pass over the image, so a rectangle
// takes a single one. For every output row a pass folds the band's source rows into a line of the buffer, builds the
// line's left and right border, and folds the line along the row into the destination, a nibble at a time. Two output
// rows share all their source rows but one at each end, so they are folded together.
//
// The line keeps the source's position within a byte and the nibble tables produce the destination's, so nothing else
// is ever realigned.

#include "morphology/bits/bit_engine.h"

#include <array>
#include <bit>
#include <iterator>
#include <optional>

#include "core/border.h"

namespace vyx {
namespace {

constexpr i64 BytesOf(i64 firstBit, i64 bits) { return (firstBit + bits + 7) >> 3; }

constexpr u8 Merge(u8 mask, u8 ifSet, u8 ifClear) { return (ifSet & mask) | (ifClear & ~mask); }
constexpr u8 BitsFrom(i64 bit) { return static_cast<u8>(0xFF << (bit & 7)); }
constexpr u8 BitsThrough(i64 bit) { return static_cast<u8>(0xFF >> (7 - (bit & 7))); }

// Lets write(bytes) overwrite every byte that holds a pixel of the row, then puts back the bits that are not pixels.
// Reading a byte back just after a vector store of it is slow, so a row that fills its bytes is left as written.
template <typename Write>
VYX_INLINE void WriteBitRow(u8* row, int bit, i64 width, Write write) {
  const i64 bytes = BytesOf(bit, width);
  const u8 firstPixels = BitsFrom(bit), lastPixels = BitsThrough(bit + width - 1);
  if ((firstPixels & lastPixels) == 0xFF) return write(bytes);
  const u8 first = row[0], last = row[bytes - 1];
  write(bytes);
  row[0] = Merge(firstPixels, row[0], first);
  row[bytes - 1] = Merge(lastPixels, row[bytes - 1], last);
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

// A line of bytes, kept as two planes of nibbles: bits 0-3 of byte i are low[i], bits 4-7 are low[i + gap].
struct SplitLine {
  u8* low;
  i64 gap;

  VYX_INLINE u8* high() const { return low + gap; }
  VYX_INLINE u8 Get(i64 i) const { return static_cast<u8>(low[i] | high()[i] << 4); }
  VYX_INLINE void Set(i64 i, u8 byte) const {
    low[i] = byte & 15;
    high()[i] = byte >> 4;
  }
  VYX_INLINE void Fill(i64 first, i64 count, u8 byte) const {
    FillBytes(low + first, count, byte & 15);
    FillBytes(high() + first, count, byte >> 4);
  }
};

// A side of the lines that is not in memory: the byte that holds the edge pixel, which of its bits are pixels, and the
// bytes beyond it that the mask reaches.
struct LineSide {
  i64 edgeByte;
  int edgeBit;
  u8 pixels;
  i64 first, count;
};

// Builds the sides of a line that are not in memory, so it is ExtendBorderInMem as well.
class LineBorder {
 public:
  explicit LineBorder(const BitSource& src)
      : replicates_(src.horizontal.kind == BorderReplicate), borderByte_(src.borderByte) {
    if (!src.horizontal.lowInMemory) {
      const i64 edge = src.Position(0), first = src.Position(-src.left) >> 3;
      sides_[count_++] = {edge >> 3, static_cast<int>(edge & 7), BitsFrom(edge), first, (edge >> 3) - first};
    }
    if (!src.horizontal.highInMemory) {
      const i64 edge = src.Position(src.horizontal.length - 1);
      sides_[count_++] = {edge >> 3, static_cast<int>(edge & 7), BitsThrough(edge), (edge >> 3) + 1,
                          ((edge + src.right) >> 3) - (edge >> 3)};
    }
  }

  VYX_INLINE void Build(SplitLine line) const {
    for (int i = 0; i < count_; ++i) {
      const LineSide& side = sides_[i];
      const u8 edge = line.Get(side.edgeByte);
      const u8 fill = !replicates_ ? borderByte_ : (edge >> side.edgeBit & 1) != 0 ? 0xFF : 0;
      line.Set(side.edgeByte, Merge(side.pixels, edge, fill));
      line.Fill(side.first, side.count, fill);
    }
  }

 private:
  bool replicates_;
  u8 borderByte_;
  int count_ = 0;
  LineSide sides_[2];
};

// As a template argument: a count known only at run time.
inline constexpr int kAnyCount = 0;

// Folds `count` rows, `step` bytes apart from `first`, over `length` bytes, and stores the fold with the row extra[i]
// into line i. An extra row may be one of the others, which leaves the fold as it is. Count is the number of rows, or
// kAnyCount.
template <MorphOp Op, int Lines, int Count>
[[gnu::flatten]] void FoldRows(const u8* first, i64 step, i64 count, const std::array<const u8*, Lines> extra,
                               i64 length, const std::array<SplitLine, Lines> lines) {
  const U8x16 nibble = Splat<u8>(15);
  ForEachVectorGroup<u8, 4>(length, [&]<int N>(i64 x, auto lanes) {
    const u8* row = first + x;
    U8x16 folded[N];
    Unroll<N>([&](int i) { folded[i] = Load(row + 16 * i, lanes); });
    const auto fold = [&](const u8* next) __attribute__((always_inline)) {
      Unroll<N>([&](int i) { folded[i] = Extremum<Op, Bit>(folded[i], Load(next + 16 * i, lanes)); });
    };
    if constexpr (Count == kAnyCount) {
      for (i64 r = 1; r < count; ++r) fold(row += step);
    } else {
      Unroll<Count - 1>([&](int r) { fold(row + (r + 1) * step); });
    }
    Unroll<Lines>([&](int k) {
      Unroll<N>([&](int i) {
        const U8x16 byte = Extremum<Op, Bit>(folded[i], Load(extra[k] + x + 16 * i, lanes));
        Store(lines[k].low + x + 16 * i, byte & nibble, lanes);
        Store(lines[k].high() + x + 16 * i, U8x16(_mm_srli_epi16(byte, 4)) & nibble, lanes);
      });
    });
  });
}

// Bands of a few rows are unrolled.
template <MorphOp Op, int Lines>
inline constexpr decltype(&FoldRows<Op, Lines, kAnyCount>) kFoldRows[] = {
    FoldRows<Op, Lines, kAnyCount>, FoldRows<Op, Lines, 1>, FoldRows<Op, Lines, 2>,
    FoldRows<Op, Lines, 3>,         FoldRows<Op, Lines, 4>, FoldRows<Op, Lines, 5>};

// The source rows first .. last that an output row folds.
struct RowRange {
  i64 first, last;
};

// The rows that stand for source rows top .. bottom - 1, any of which may lie in the border; none if the border value
// alone decides the output row.
template <MorphOp Op>
VYX_INLINE std::optional<RowRange> RowsToFold(const BitSource& src, i64 top, i64 bottom) {
  if (top >= 0 && bottom <= src.vertical.length) [[likely]]
    return RowRange{top, bottom - 1};
  // Replicated rows add nothing to the edge row, and constant ones either decide the result or do not count.
  const i64 low = src.vertical.lowInMemory ? top : 0, high = src.vertical.highInMemory ? bottom : src.vertical.length;
  if (src.vertical.kind == BorderConstant && (top < low || bottom > high) &&
      (src.borderByte != kNeutral<Op, Bit> || std::max(top, low) >= std::min(bottom, high)))
    return std::nullopt;
  return RowRange{src.vertical.IsReadable(top) ? top
                  : top < 0                    ? 0
                                               : src.vertical.length - 1,
                  src.vertical.IsReadable(bottom - 1) ? bottom - 1
                  : bottom <= 0                       ? 0
                                                      : src.vertical.length - 1};
}

// Folds the rows of one output row into a line, or of two output rows, which share all but their first and last, into
// two lines, and builds the lines' borders.
template <MorphOp Op, int Lines>
VYX_INLINE void FoldRowsIntoLines(const BitSource& src, const LineBorder& border,
                                  const std::array<RowRange, Lines>& rows, const std::array<SplitLine, Lines>& lines) {
  const i64 begin = src.Position(src.horizontal.lowInMemory ? -src.left : 0) >> 3;
  const i64 end = BytesOf(src.Position(src.horizontal.length), src.horizontal.highInMemory ? src.right : 0);
  const auto rowAt = [&](i64 y) { return src.rows[y] + (begin - src.origin); };
  const RowRange shared = {rows[Lines - 1].first, rows[0].last};
  std::array<const u8*, Lines> extra;
  std::array<SplitLine, Lines> filled;
  for (int k = 0; k < Lines; ++k) {
    extra[k] = rowAt(k == 0 ? rows[0].first : rows[k].last);
    filled[k] = {lines[k].low + begin, lines[k].gap};
  }
  const i64 count = shared.last - shared.first + 1;
  kFoldRows<Op, Lines>[count < std::ssize(kFoldRows<Op, Lines>) ? count : kAnyCount](rowAt(shared.first), src.rows.step,
                                                                                     count, extra, end - begin, filled);
  for (const SplitLine& line : lines) border.Build(line);
}

// Bit j of an output byte takes the fold of bits j + t of the line from that byte on, over the set bits t of the taps.
// Each nibble of the line that this reaches has a table, from the nibble's value to the bits of the output byte that it
// decides: dilation is the union of those, erosion the complement of the union of the nibbles' complements. A band then
// costs a lookup for each nibble that it spans, however many columns it has.
template <MorphOp Op>
class NibbleTables {
 public:
  NibbleTables(u64 taps, i64 gap) {
    const int first = std::countr_zero(taps) / 4, last = (63 - std::countl_zero(taps) + 7) / 4;
    count_ = last - first + 1;
    for (int k = 0; k < count_; ++k) {
      const int nibble = first + k;
      offsets_[k] = nibble / 2 + (nibble % 2) * gap;
      alignas(16) u8 shares[16] = {};
      for (int value = 0; value < 16; ++value) {
        for (int bit = 0; bit < 4; ++bit) {
          if (((Op == kDilate ? value : ~value) >> bit & 1) == 0) continue;
          for (int j = 0, t = 4 * nibble + bit; j < 8 && t >= 0; ++j, --t)
            if (t < 64 && (taps >> t & 1) != 0) shares[value] |= static_cast<u8>(1 << j);
        }
      }
      tables_[k] = Load(shares);
    }
  }

  VYX_INLINE int count() const { return count_; }
  VYX_INLINE U8x16 table(int k) const { return tables_[k]; }
  VYX_INLINE i64 offset(int k) const { return offsets_[k]; }

 private:
  static constexpr int kMost = 18;  // taps below bit 63, and the eight bits of an output byte

  int count_;
  i64 offsets_[kMost];
  U8x16 tables_[kMost];
};

// The fold of the line into `bytes` bytes of a row, which take part unless this is the first pass. The line has its
// border, so DilateRow and ErodeRow cover the border columns too. Count is the number of tables, or kAnyCount.
template <MorphOp Op, int Count>
[[gnu::flatten]] void ErodeDilateRow(const u8* line, const NibbleTables<Op>& tables, bool isFirstPass, u8* row,
                                     i64 bytes) {
  constexpr int kKept = std::max(Count, 1);  // tables held in registers
  U8x16 table[kKept];
  const u8* nibbles[kKept];
  Unroll<kKept>([&](int k) { table[k] = tables.table(k), nibbles[k] = line + tables.offset(k); });
  ForEachVectorGroup<u8, Count == kAnyCount ? 8 : 4>(bytes, [&]<int N>(i64 x, auto lanes) {
    U8x16 reached[N];
    Unroll<N>([&](int i) { reached[i] = Splat<u8>(0); });
    const auto look = [&](U8x16 shares, const u8* from) __attribute__((always_inline)) {
      Unroll<N>([&](int i) { reached[i] = reached[i] | _mm_shuffle_epi8(shares, Load(from + x + 16 * i)); });
    };
    if constexpr (Count == kAnyCount) {
      for (int k = 0; k < tables.count(); ++k) look(tables.table(k), line + tables.offset(k));
    } else {
      Unroll<Count>([&](int k) { look(table[k], nibbles[k]); });
    }
    Unroll<N>([&](int i) {
      const U8x16 old = isFirstPass ? Splat(kNeutral<Op, Bit>) : Load(row + x + 16 * i, lanes);
      Store(row + x + 16 * i, Op == kDilate ? old | reached[i] : U8x16(_mm_andnot_si128(reached[i], old)), lanes);
    });
  });
}

// Bands of a few columns keep their tables in registers.
template <MorphOp Op>
inline constexpr decltype(&ErodeDilateRow<Op, kAnyCount>) kErodeDilateRows[] = {
    ErodeDilateRow<Op, kAnyCount>, ErodeDilateRow<Op, 1>, ErodeDilateRow<Op, 2>, ErodeDilateRow<Op, 3>,
    ErodeDilateRow<Op, 4>,         ErodeDilateRow<Op, 5>, ErodeDilateRow<Op, 6>};

template <MorphOp Op>
void RunPass(const BitSource src, const Band band, i64 anchorY, bool isFirstPass, BitRows<u8> dst, u8* buffer,
             i64 lineSize) {
  // The position under the band's first column for bit 0 of the destination's first byte.
  const i64 start = src.Position(band.left - src.left - dst.bit());
  const NibbleTables<Op> tables(band.taps << (start & 7), lineSize);
  const int count = tables.count() < std::ssize(kErodeDilateRows<Op>) ? tables.count() : kAnyCount;
  const auto filterRow = kErodeDilateRows<Op>[count];
  const std::array<SplitLine, 2> lines = {SplitLine{buffer, lineSize}, SplitLine{buffer + 2 * lineSize, lineSize}};
  const LineBorder border(src);
  const auto filter = [&](i64 y, SplitLine line) {
    u8* const row = dst[y];
    WriteBitRow(row, dst.bit(), src.horizontal.length,
                [&](i64 bytes) { filterRow(line.low + (start >> 3), tables, isFirstPass, row, bytes); });
  };

  // Rows are taken in pairs where they share source rows, and otherwise one at a time.
  const i64 height = src.vertical.length;
  const auto rowsOf = [&](i64 y) { return RowsToFold<Op>(src, y - anchorY + band.top, y - anchorY + band.bottom); };
  for (i64 y = 0; y < height;) {
    const auto rows = rowsOf(y), next = y + 1 < height ? rowsOf(y + 1) : std::nullopt;
    if (rows && next && next->first <= rows->last) {
      FoldRowsIntoLines<Op, 2>(src, border, {*rows, *next}, lines);
      filter(y++, lines[0]);
      filter(y++, lines[1]);
    } else {
      if (rows) {
        FoldRowsIntoLines<Op, 1>(src, border, {*rows}, {lines[0]});
      } else {
        lines[0].Fill(0, BytesOf(src.Position(src.horizontal.length), src.right), src.borderByte);
      }
      filter(y++, lines[0]);
    }
  }
}

}  // namespace

template <MorphOp Op>
void ErodeDilateBits(BitRows<const u8> src, BitRows<u8> dst, ImageSizeL roi, BorderType border, bool borderValue,
                     const BitElem& element, u8* buffer) {
  if (element.empty) return CopyBits(src, dst, roi, buffer);

  const i64 maskWidth = element.maskSize.width;
  BitSource source = {.rows = src,
                      .horizontal = BorderAxis::Horizontal(border, roi.width),
                      .vertical = BorderAxis::Vertical(border, roi.height),
                      .borderByte = static_cast<u8>(borderValue ? 0xFF : 0),
                      .left = element.anchorX(),
                      .right = maskWidth - 1 - element.anchorX(),
                      .origin = BytesOf(dst.bit(), element.anchorX())};
  // The folds store whole vectors from the first byte that they fill, which is moved onto a boundary of them.
  const i64 firstFilled = source.Position(source.horizontal.lowInMemory ? -source.left : 0) >> 3;
  source.origin += -firstFilled & 15;
  u8* const lines = AlignUp(buffer, 16);
  std::memset(lines, 0, 4 * BitLineSize(roi.width, maskWidth));
  bool isFirstPass = true;
  ForEachBand(element, [&](const Band& band) {
    RunPass<Op>(source, band, element.anchorY(), isFirstPass, dst, lines, BitLineSize(roi.width, maskWidth));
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
