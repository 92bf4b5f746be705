// Full rectangles, which separate into a stage along rows and a stage along columns.

#include <bit>

#include "morphology/kernels/kernels.h"

namespace vyx {
namespace {

// Five neighbouring floats, in ascending order, for whole blocks of 32. The inner taps are shuffled out of the outer
// ones, which is cheaper than loads that straddle cache lines.
template <MorphOp Op>
[[gnu::flatten]] void FoldFiveNeighbours(const float* src, float* dst, i64 length) {
  constexpr int kHalves = _MM_SHUFFLE(1, 0, 3, 2), kMiddles = _MM_SHUFFLE(2, 1, 2, 1);
  const auto fold = [](F32x8 a, F32x8 b) { return Extremum<Op, float>(a, b); };
  for (i64 x = 0; x < length; x += 32) {
    Unroll<4>([&](int i) {
      const float* const at = src + x + 8 * i;
      const F32x8 tap0 = Load(at), tap4 = Load(at + 4), tap2 = _mm256_shuffle_ps(tap0, tap4, kHalves);
      const F32x8 tap1 = _mm256_shuffle_ps(tap0, tap2, kMiddles), tap3 = _mm256_shuffle_ps(tap2, tap4, kMiddles);
      Store(dst + x + 8 * i, fold(fold(fold(fold(tap0, tap1), tap2), tap3), tap4));
    });
  }
}

// Taps `stride` apart, in ascending order, for whole blocks of 32 floats. The first tap is the start, and the others
// follow without a loop over the taps.
template <MorphOp Op, int Taps>
[[gnu::flatten]] void FoldFewTaps(const float* first, i64 stride, float* dst, i64 length) {
  const float* taps[Taps];
  Unroll<Taps>([&](int k) { taps[k] = first + k * stride; });
  for (i64 x = 0; x < length; x += 32) {
    Unroll<4>([&](int i) {
      F32x8 folded = Load(taps[0] + x + 8 * i);
      Unroll<Taps - 1>([&](int k) { folded = Extremum<Op, float>(folded, Load(taps[k + 1] + x + 8 * i)); });
      Store(dst + x + 8 * i, folded);
    });
  }
}

// One stage of the ring method. With three or five taps, the whole blocks of 32 floats start from their first tap, so a
// window of losing infinities stays infinite there.
template <MorphOp Op, typename T>
void Stage(const T* first, i64 stride, i64 taps, T* dst, i64 length, RowEnds ends) {
  i64 done = 0;
  if constexpr (kIs<T, float>) {
    if (taps == 3 || taps == 5) done = length / 32 * 32;
    if (done > 0 && taps == 3) {
      FoldFewTaps<Op, 3>(first, stride, dst, done);
    } else if (done > 0 && stride == 1) {
      FoldFiveNeighbours<Op>(first, dst, done);
    } else if (done > 0) {
      FoldFewTaps<Op, 5>(first, stride, dst, done);
    }
  }
  if (done < length) FoldStrided<Op, T>(first + done, stride, (taps - 1) * stride, dst + done, length - done, ends);
}

// Rows first, into slot (row % frame.height) of the ring; then the slots, in storage order. The stages take turns along
// a band of rows, a piece at a time: a ring of wide rows does not fit the first-level cache, but the band's pieces of
// it do, so that only the first row of a band fetches the older slots from further out.
template <MorphOp Op, typename T>
void ThroughRing(const Window<T>& window, ImageSizeL frame, Rows<T> slots) {
  constexpr i64 kPiece = 1024 / kSizeOf<T>, kBand = 4, kLine = 64 / kSizeOf<T>;
  const RowRing<T> ring = {slots, frame.height};
  const i64 primed = frame.height - 1, rows = primed + window.height;
  for (i64 first = 0; first < rows;) {
    const i64 band = first < primed ? primed : std::min(kBand, rows - first);
    for (i64 x = 0; x < window.length; x += kPiece) {
      const i64 length = std::min(kPiece, window.length - x);
      for (i64 row = first; row < first + band; ++row) {
        // The same piece a band further down, into the second-level cache, well before that band reads it.
        if (const i64 next = row + kBand; next < rows) {
          const auto prefetch = [&](const T* piece) {
            for (i64 i = 0; i < length; i += kLine) __builtin_prefetch(piece + i, 0, 2);
          };
          prefetch(window.src[next] + x);
          if (next >= primed) prefetch(window.dst[next - primed] + x);
        }
        Stage<Op>(window.src[row] + x, window.channels, frame.width, ring[row % ring.size] + x, length, window.srcEnds);
        if (row < primed) continue;
        Stage<Op>(slots[0] + x, slots.step / kSizeOf<T>, ring.size, window.dst[row - primed] + x, length,
                  RowEnds::kPadded);
      }
    }
    first += band;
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

  static constexpr i64 kStride = kLead + kLength + kReach + kPadding;  // from one row to the next

  T* operator[](int row) { return storage[row] + kLead; }

  alignas(64) T storage[kRows][kStride];
};

// Four neighbouring outputs have all but three of their source rows in common. Takes at least five taps; with a fixed
// number of them, the rows' addresses are found once and stay in registers.
template <MorphOp Op, typename T, int FixedTaps = 0>
[[gnu::flatten, gnu::noinline]] void FoldFourColumnWindows(Rows<const T> src, RowEnds ends, i64 taps, i64 length,
                                                           Tile<T>& tile) {
  if constexpr (FixedTaps > 0) taps = FixedTaps;
  const T* fixedRows[std::max(FixedTaps + 3, 1)];
  if constexpr (FixedTaps > 0) Unroll<FixedTaps + 3>([&](int row) { fixedRows[row] = src[row]; });
  const auto fold = [](Vector<T> a, Vector<T> b) { return Extremum<Op, T>(a, b); };
  T* const out = tile[0];
  ForEachVectorGroup<T, 4>(length, [&]<int N>(i64 x, auto lanes) {
    const auto load = [&](i64 row, int i) {
      return LoadFrom(ends, (FixedTaps > 0 ? fixedRows[row] : src[row]) + x + i * kLanes<T>, lanes);
    };
    Vector<T> common[N];
    Unroll<N>([&](int i) { common[i] = load(3, i); });
    for (i64 row = 4; row < taps; ++row) Unroll<N>([&](int i) { common[i] = fold(common[i], load(row, i)); });
    Unroll<N>([&](int i) {
      const Vector<T> upper = fold(common[i], load(2, i)), lower = fold(common[i], load(taps, i));
      const Vector<T> first = fold(upper, load(1, i)), last = fold(lower, load(taps + 1, i));
      const Vector<T> outputs[] = {fold(first, load(0, i)), fold(first, lower), fold(upper, last),
                                   fold(last, load(taps + 2, i))};
      Unroll<4>([&](int k) { Store(out + k * Tile<T>::kStride + x + i * kLanes<T>, outputs[k]); });
    });
  });
}

template <typename T>
using ColumnKernel = void (*)(Rows<const T> src, RowEnds ends, i64 taps, i64 length, Tile<T>& tile);

template <MorphOp Op, typename T>
ColumnKernel<T> FourColumnsKernel(i64 taps) {
  switch (taps) {
    case 5: return FoldFourColumnWindows<Op, T, 5>;
    case 7: return FoldFourColumnWindows<Op, T, 7>;
    case 9: return FoldFourColumnWindows<Op, T, 9>;
    default: return FoldFourColumnWindows<Op, T>;
  }
}

// A row stage in registers. Folding the row with a delayed copy of itself doubles the span of pixels that an element
// stands for, so a few such steps reach any small number of taps. It reads a row of the tile, which has room before
// its first element for the feeding to start early.
template <MorphOp Op, typename T, int Channels, int Taps>
[[gnu::flatten, gnu::noinline]] void FoldByDoubling(const T* row, T* dst, i64 length) {
  constexpr int kSteps = std::bit_width(unsigned{Taps}), kReach = (Taps - 1) * Channels;
  Vector<T> previous[kSteps] = {};
  const auto feed = [&](i64 x) {
    Vector<T> folded = Load(row + kReach + x);
    Unroll<kSteps>([&](auto step) {
      constexpr int kSpan = 1 << step, kDelay = std::min(kSpan, Taps - kSpan) * Channels * sizeof(T);
      if constexpr (kSpan + 1 == Taps) {
        // One tap is missing: the oldest, which a load gives more cheaply than a shift.
        folded = Extremum<Op, T>(folded, Load(row + x));
      } else {
        const Vector<T> delayed = _mm_alignr_epi8(folded.bits, previous[step].bits, 16 - kDelay);
        previous[step] = folded;
        folded = Extremum<Op, T>(folded, delayed);
      }
    });
    return folded;
  };
  // Feeding restarts wherever a vector is stored out of turn: at the row's start, when the stores that follow are
  // brought to a vector boundary of `dst`, and at its end.
  const auto restart = [&](i64 at) {
    for (i64 x = at - AlignUp(kReach, kLanes<T>); x < at; x += kLanes<T>) feed(x);
  };
  if (length < kLanes<T>) {
    restart(0);
    return Store(dst, feed(0), Partial<kLanes<T>>{static_cast<int>(length)});
  }
  const i64 head = ElementsToAlignment(dst, sizeof(Vector<T>));
  if (head > 0) {
    restart(0);
    Store(dst, feed(0));
  }
  restart(head);
  constexpr int kLine = 4 * kLanes<T>;
  i64 x = head;
  for (; x + kLine <= length; x += kLine) {
    PrefetchAhead(dst + x, Whole<kLine>{});
    Unroll<4>([&](int i) { Store(dst + x + i * kLanes<T>, feed(x + i * kLanes<T>)); });
  }
  for (; x + kLanes<T> <= length; x += kLanes<T>) Store(dst + x, feed(x));
  if (x < length) {
    restart(length - kLanes<T>);
    Store(dst + length - kLanes<T>, feed(length - kLanes<T>));
  }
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
  const ColumnKernel<T> columns = FourColumnsKernel<Op, T>(frame.height);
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
        columns(src, window.srcEnds, frame.height, length + reach, tile);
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
