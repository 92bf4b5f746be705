// Full rectangles, which separate into a stage along rows and a stage along columns.

#include "morphology/kernels/kernels.h"

namespace vyx {
namespace {

// One stage of the ring method. With three or five taps, the whole blocks of 32 floats start from their first tap, so a
// window of losing infinities stays infinite there; starting from that infinity comes to the same.
template <MorphOp Op, typename T>
void Stage(const T* first, i64 stride, i64 taps, T* dst, i64 length, RowEnds ends) {
  const i64 last = (taps - 1) * stride;
  i64 done = 0;
  if constexpr (kIs<T, float>) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (taps == 3 || taps == 5) done = length / 32 * 32;
    if (done > 0) FoldStrided<Op, T>(first, stride, last, dst, done, ends, Op == kDilate ? -kInfinity : kInfinity);
  }
  if (done < length) FoldStrided<Op, T>(first + done, stride, last, dst + done, length - done, ends);
}

// Rows first, into slot (row % frame.height) of the ring; then the slots, in storage order.
template <MorphOp Op, typename T>
void ThroughRing(const Window<T>& window, ImageSizeL frame, Rows<T> slots) {
  // The stages take turns along a row, which keeps both the source and the destination streaming.
  constexpr i64 kPiece = 1024 / kSizeOf<T>;
  const RowRing<T> ring = {slots, frame.height};
  const i64 primed = frame.height - 1;
  for (i64 row = 0, slot = 0; row < primed + window.height; ++row, slot = ring.Wrap(slot + 1)) {
    for (i64 x = 0; x < window.length; x += kPiece) {
      const i64 length = std::min(kPiece, window.length - x);
      Stage<Op>(window.src[row] + x, window.channels, frame.width, ring[slot] + x, length, window.srcEnds);
      if (row < primed) continue;
      Stage<Op>(slots[0] + x, slots.step / kSizeOf<T>, ring.size, window.dst[row - primed] + x, length,
                RowEnds::kPadded);
    }
  }
}

// Integers go columns first, a few rows at a time, through a tile on the stack.
template <typename T>
struct Tile {
  static constexpr int kRows = 4;
  static constexpr i64 kLength = 2048 / kSizeOf<T>;  // of the destination
  static constexpr i64 kReach = 384 / kSizeOf<T>;    // what the frame may add to that
  static constexpr i64 kPadding = (kFoldVectors + 4) * kLanes<T>;
  static constexpr i64 kLead = 4 * kLanes<T>;  // before the first element

  T* operator[](int row) { return storage[row] + kLead; }

  alignas(64) T storage[kRows][kLead + kLength + kReach + kPadding];
};

// Four neighbouring outputs have all but three of their source rows in common. Takes at least five taps.
template <MorphOp Op, typename T>
[[gnu::flatten, gnu::noinline]] void FoldFourColumnWindows(Rows<const T> src, RowEnds ends, i64 taps, i64 length,
                                                           Tile<T>& tile) {
  const auto fold = [](Vector<T> a, Vector<T> b) { return Extremum<Op, T>(a, b); };
  ForEachVectorGroup<T, 4>(length, [&]<int N>(i64 x, auto lanes) {
    const auto load = [&](i64 row, int i) { return LoadFrom(ends, src[row] + x + i * kLanes<T>, lanes); };
    Vector<T> common[N];
    Unroll<N>([&](int i) { common[i] = load(3, i); });
    for (i64 row = 4; row < taps; ++row) Unroll<N>([&](int i) { common[i] = fold(common[i], load(row, i)); });
    Unroll<N>([&](int i) {
      const Vector<T> upper = fold(common[i], load(2, i)), lower = fold(common[i], load(taps, i));
      const Vector<T> first = fold(upper, load(1, i)), last = fold(lower, load(taps + 1, i));
      const Vector<T> outputs[] = {fold(first, load(0, i)), fold(first, lower), fold(upper, last),
                                   fold(last, load(taps + 2, i))};
      Unroll<4>([&](int k) { Store(tile[k] + x + i * kLanes<T>, outputs[k]); });
    });
  });
}

// Delays a stream of vectors by 1 to 16 bytes.
class Delay {
 public:
  Delay() = default;
  explicit Delay(i64 bytes) {
    const IntVector<i8> lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    rotation_ = (lane - Splat<i8>(bytes)) & Splat<i8>(15);
    carried_ = Greater(lane, Splat<i8>(15 - bytes));
  }

  VYX_INLINE __m128i operator()(__m128i next) {
    return _mm_shuffle_epi8(_mm_blendv_epi8(next, std::exchange(previous_, next), carried_), rotation_);
  }

 private:
  __m128i rotation_ = {}, carried_ = {}, previous_ = {};
};

// A row stage in registers. Folding the row with a delayed copy of itself doubles the span of pixels that an element
// stands for, so a few such steps reach any small number of taps. Each element is loaded once.
template <MorphOp Op, typename T, int Steps>
[[gnu::flatten, gnu::noinline]] void FoldByDoubling(Tile<T>& tile, int rows, i64 taps, i64 channels, Rows<T> dst,
                                                    i64 length) {
  Delay delays[Steps];
  Unroll<Steps>([&](int i) { delays[i] = Delay(std::min<i64>(1 << i, taps - (1 << i)) * channels * kSizeOf<T>); });
  const i64 reach = (taps - 1) * channels;
  for (int k = 0; k < rows; ++k) {
    const T* const lastTap = tile[k] + reach;
    T* const out = dst[k];
    const auto feed = [&](i64 x) {
      Vector<T> folded = Load(lastTap + x);
      Unroll<Steps>([&](int i) { folded = Extremum<Op, T, Vector<T>>(folded, delays[i](folded)); });
      return folded;
    };
    for (i64 x = -AlignUp(reach, kLanes<T>); x < 0; x += kLanes<T>) feed(x);
    ForEachBlock<kLanes<T>>(length, [&](i64 x, auto lanes) { Store(out + x, feed(x), lanes); });
  }
}

// Each pass over a row of the tile multiplies the span of pixels that an element stands for, until few taps are left.
template <MorphOp Op, typename T>
void FoldTileRows(Tile<T>& tile, int rows, i64 taps, i64 channels, Rows<T> dst, i64 length) {
  const bool delaysFit = (taps - 8) * channels * kSizeOf<T> <= 16;
  if (taps == 5 || taps == 7) return FoldByDoubling<Op, T, 3>(tile, rows, taps, channels, dst, length);
  if (taps > 8 && taps < 16 && delaysFit) return FoldByDoubling<Op, T, 4>(tile, rows, taps, channels, dst, length);

  i64 span = 1;
  while (taps > 7 * span) {
    const i64 factor = taps > 9 * span ? 4 : 3, stride = span * channels;
    span *= factor;
    const i64 needed = FoldLength<T>(length + (taps - span) * channels);
    for (int k = 0; k < rows; ++k)
      FoldStrided<Op, T>(tile[k], stride, (factor - 1) * stride, tile[k], needed, RowEnds::kPadded);
  }
  for (int k = 0; k < rows; ++k)
    FoldStrided<Op, T>(tile[k], span * channels, (taps - span) * channels, dst[k], length, RowEnds::kPadded);
}

template <MorphOp Op, typename T>
void ThroughTile(const Window<T>& window, ImageSizeL frame) {
  Tile<T> tile;
  const i64 reach = (frame.width - 1) * window.channels, srcStride = window.src.step / kSizeOf<T>;
  const int rows = frame.height > Tile<T>::kRows && window.height >= Tile<T>::kRows ? Tile<T>::kRows : 1;
  for (i64 next = 0; next < window.height; next += rows) {
    const i64 y = std::min(next, window.height - rows);
    for (i64 x = 0; x < window.length; x += Tile<T>::kLength) {
      const i64 length = std::min(Tile<T>::kLength, window.length - x);
      const Rows<const T> src = window.src.From(x, y);
      if (rows == 1) {
        FoldStrided<Op, T>(src[0], srcStride, (frame.height - 1) * srcStride, tile[0], length + reach, window.srcEnds);
      } else {
        FoldFourColumnWindows<Op>(src, window.srcEnds, frame.height, length + reach, tile);
      }
      FoldTileRows<Op>(tile, rows, frame.width, window.channels, window.dst.From(x, y), length);
    }
  }
}

}  // namespace

template <MorphOp Op, typename T>
void ErodeDilateRect(const Window<T>& window, ImageSizeL frame, Rows<T> ring) {
  if constexpr (std::integral<T>) {
    if ((frame.width - 1) * window.channels <= Tile<T>::kReach) return ThroughTile<Op>(window, frame);
  }
  ThroughRing<Op>(window, frame, ring);
}

template void ErodeDilateRect<kDilate>(const Window<u8>&, ImageSizeL, Rows<u8>);
template void ErodeDilateRect<kErode>(const Window<u8>&, ImageSizeL, Rows<u8>);
template void ErodeDilateRect<kDilate>(const Window<u16>&, ImageSizeL, Rows<u16>);
template void ErodeDilateRect<kErode>(const Window<u16>&, ImageSizeL, Rows<u16>);
template void ErodeDilateRect<kDilate>(const Window<i16>&, ImageSizeL, Rows<i16>);
template void ErodeDilateRect<kErode>(const Window<i16>&, ImageSizeL, Rows<i16>);
template void ErodeDilateRect<kDilate>(const Window<float>&, ImageSizeL, Rows<float>);
template void ErodeDilateRect<kErode>(const Window<float>&, ImageSizeL, Rows<float>);

}  // namespace vyx
