// Full rectangles, which separate into a stage along rows and a stage along columns.

#include <bit>

#include "morphology/kernels/kernels.h"

namespace vyx {
namespace {

// Five neighbouring floats, in ascending order, for whole vectors. The inner taps are shuffled out of the outer ones,
// which is cheaper than loads that straddle cache lines.
template <MorphOp Op>
void FoldFiveNeighbours(const float* src, float* dst, i64 length) {
  constexpr int kHalves = _MM_SHUFFLE(1, 0, 3, 2), kMiddles = _MM_SHUFFLE(2, 1, 2, 1);
  const auto fold = [](F32x8 a, F32x8 b) { return Extremum<Op, float>(a, b); };
  for (i64 x = 0; x < length; x += 8) {
    const F32x8 tap0 = Load(src + x), tap4 = Load(src + x + 4), tap2 = _mm256_shuffle_ps(tap0, tap4, kHalves);
    const F32x8 tap1 = _mm256_shuffle_ps(tap0, tap2, kMiddles), tap3 = _mm256_shuffle_ps(tap2, tap4, kMiddles);
    Store(dst + x, fold(fold(fold(fold(tap0, tap1), tap2), tap3), tap4));
  }
}

// One stage of the ring method. With three or five taps, the whole blocks of 32 floats start from their first tap, so a
// window of losing infinities stays infinite there; starting from that infinity comes to the same.
template <MorphOp Op, typename T>
void Stage(const T* first, i64 stride, i64 taps, T* dst, i64 length, RowEnds ends) {
  const i64 last = (taps - 1) * stride;
  i64 done = 0;
  if constexpr (kIs<T, float>) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (taps == 3 || taps == 5) done = length / 32 * 32;
    if (taps == 5 && stride == 1) {
      FoldFiveNeighbours<Op>(first, dst, done);
    } else if (done > 0) {
      FoldStrided<Op, T>(first, stride, last, dst, done, ends, Op == kDilate ? -kInfinity : kInfinity);
    }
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
      if (length == kPiece) PrefetchAhead(window.src[row] + x, Whole<kPiece>{});
      Stage<Op>(window.src[row] + x, window.channels, frame.width, ring[slot] + x, length, window.srcEnds);
      if (row < primed) continue;
      if (length == kPiece) PrefetchAhead(window.dst[row - primed] + x, Whole<kPiece>{});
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

// A row stage in registers. Folding the row with a delayed copy of itself doubles the span of pixels that an element
// stands for, so a few such steps reach any small number of taps. Each element is loaded once.
template <MorphOp Op, typename T, int Channels, int Taps>
[[gnu::flatten, gnu::noinline]] void FoldByDoubling(const T* row, T* dst, i64 length) {
  constexpr int kSteps = std::bit_width(unsigned{Taps}), kReach = (Taps - 1) * Channels;
  Vector<T> previous[kSteps] = {};
  const auto feed = [&](i64 x) {
    Vector<T> folded = Load(row + kReach + x);
    Unroll<kSteps>([&](auto step) {
      constexpr int kSpan = 1 << step, kDelay = std::min(kSpan, Taps - kSpan) * Channels * sizeof(T);
      const Vector<T> delayed = _mm_alignr_epi8(folded.bits, previous[step].bits, 16 - kDelay);
      previous[step] = folded;
      folded = Extremum<Op, T>(folded, delayed);
    });
    return folded;
  };
  for (i64 x = -AlignUp(kReach, kLanes<T>); x < 0; x += kLanes<T>) feed(x);
  constexpr int kLine = 4 * kLanes<T>;
  i64 x = 0;
  for (; x + kLine <= length; x += kLine) {
    PrefetchAhead(dst + x, Whole<kLine>{});
    Unroll<4>([&](int i) { Store(dst + x + i * kLanes<T>, feed(x + i * kLanes<T>)); });
  }
  ForEachBlock<kLanes<T>>(length - x, [&](i64 i, auto lanes) { Store(dst + x + i, feed(x + i), lanes); });
}

template <typename T>
using RowKernel = void (*)(const T* row, T* dst, i64 length);

// There is one for each odd number of taps from 5 to 15 whose last delay fits a vector.
template <MorphOp Op, typename T>
RowKernel<T> DoublingKernel(i64 taps, i64 channels) {
  RowKernel<T> kernel = nullptr;
  Unroll<6>([&](auto i) {
    Unroll<4>([&](auto c) {
      constexpr int kTaps = 5 + 2 * decltype(i)::value, kChannels = 1 + decltype(c)::value;
      if constexpr ((kChannels == 1 || (kIs<T, u8> && kChannels > 2)) && (kTaps - 8) * kChannels * kSizeOf<T> <= 16) {
        if (taps == kTaps && channels == kChannels) kernel = FoldByDoubling<Op, T, kChannels, kTaps>;
      }
    });
  });
  return kernel;
}

// Each pass over a row of the tile multiplies the span of pixels that an element stands for, until few taps are left.
template <MorphOp Op, typename T>
void FoldTileRows(Tile<T>& tile, int rows, i64 taps, i64 channels, Rows<T> dst, i64 length) {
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
  const RowKernel<T> doubling = DoublingKernel<Op, T>(frame.width, window.channels);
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
      if (doubling == nullptr) {
        FoldTileRows<Op>(tile, rows, frame.width, window.channels, window.dst.From(x, y), length);
      } else {
        for (int k = 0; k < rows; ++k) doubling(tile[k], window.dst[y + k] + x, length);
      }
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
