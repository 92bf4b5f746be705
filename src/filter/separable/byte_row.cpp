#include "filter/separable/byte_row.h"

#include "core/float_block.h"

namespace vyx {
namespace {

// Two taps for each multiply-add. `Length` is 0 if it is known only at run time.
template <int Length>
[[gnu::flatten]] void SumBytes(const u8* window, i64 channels, const I16x8* tapPairs, i64 anyLength, float scale,
                               float* dst, i64 count) {
  const i64 length = Length > 0 ? Length : anyLength;
  I16x8 copy[Length / 2 + 1];  // no store to the line can alias these
  if constexpr (Length > 0) {
    std::copy_n(tapPairs, Length / 2 + 1, copy);
    tapPairs = copy;
  }

  const auto sumBlock = [&](i64 x, auto lanes) {
    I16x8 low = Splat<i16>(0), high = low;
    const auto addPair = [&](U8x16 first, U8x16 second, I16x8 taps) {
      low += _mm_maddubs_epi16(_mm_unpacklo_epi8(first, second), taps);
      high += _mm_maddubs_epi16(_mm_unpackhi_epi8(first, second), taps);
    };
    const auto pixels = [&](i64 k) { return Load(window + x + k * channels, lanes); };
    for (i64 k = 0; k + 1 < length; k += 2) addPair(pixels(k), pixels(k + 1), tapPairs[k / 2]);
    if (length & 1) addPair(pixels(length - 1), pixels(length - 1), tapPairs[length / 2]);

    // A sum in the upper half of a 32-bit lane keeps its sign, and is exactly 2^16 times too large.
    const auto toFloat = [&](I16x8 sums) {
      const __m128i zero = _mm_setzero_si128();
      return (scale * 0x1p-16f) * ToFloat(_mm_unpacklo_epi16(zero, sums), _mm_unpackhi_epi16(zero, sums));
    };
    StoreFromFloat(dst + x, FloatBlock<16>{{toFloat(low), toFloat(high)}}, lanes);
  };

  i64 x = 0;
  for (; x + 64 <= count; x += 64) {
    PrefetchAhead(window + x, Whole<64>{});
    Unroll<4>([&](int i) { sumBlock(x + 16 * i, Whole<16>{}); });
  }
  // A rest shorter than a block steps back if it can.
  if (x > 0 && x < count) x = std::min(x, count - 16);
  ForEachOverlappingBlock<16>(count - x, [&](i64 rest, auto lanes) { sumBlock(x + rest, lanes); });
}

}  // namespace

std::optional<ByteRowFilter> ByteRowFilter::For(SeparableKernel<i16> kernel) {
  if (kernel.length > kMaxLength || TapMagnitude(kernel) > kHighest<i8>) return std::nullopt;
  ByteRowFilter filter = {};
  filter.length_ = kernel.length;
  filter.scale_ = kernel.reciprocal();
  const auto tapByte = [&](i64 k) { return k < kernel.length ? static_cast<u8>(i16{kernel.taps[k]}) : 0; };
  for (i64 k = 0; k < kernel.length; k += 2)
    filter.tapPairs_[k / 2] = Splat(static_cast<i16>(tapByte(k) | tapByte(k + 1) << 8));
  return filter;
}

void ByteRowFilter::Apply(const u8* window, int channels, float* dst, i64 count) const {
  const auto sum = length_ == 3 ? SumBytes<3> : length_ == 5 ? SumBytes<5> : length_ == 7 ? SumBytes<7> : SumBytes<0>;
  sum(window, channels, tapPairs_, length_, scale_, dst, count);
}

}  // namespace vyx
