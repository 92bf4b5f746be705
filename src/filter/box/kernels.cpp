// Every row of the window is summed along once. Down each column a running total then takes in the sums of the row that
// enters the mask and gives up those of the row that leaves, so the cost does not depend on the mask's height.
//
// The sums that wait to leave, and the totals, need rows to live in: the unfinished rows of a separate destination or,
// in place, a ring in the buffer. Nothing else differs, so one kernel serves both and gives the same bits.

#include "filter/box/kernels.h"

#include <array>
#include <utility>

#include "core/scratch.h"
#include "filter/box/row_sums.h"
#include "image/copy.h"

namespace vyx {
namespace {

using namespace box;

struct Job {
  Rows<const float> window;
  Rows<float> dst;
  ImageSizeL roi;
  ImageSize mask;
  Rows<float> slots;
  i64 slotCount;

  // Where the sums of window row y wait. Until that row enters, its slot holds the totals. Rows from roi.height - 1 on
  // never leave, so they share one slot, which the totals keep.
  float* Slot(i64 y) const {
    y = std::min(y, roi.height - 1);
    return slots[y < slotCount ? y : y % slotCount];
  }
};

// A separate destination keeps the sums in its own unfinished rows.
Job OutOfPlaceJob(Rows<const float> window, Rows<float> dst, ImageSizeL roi, ImageSize mask) {
  return {window, dst, roi, mask, dst, roi.height};
}

// In place the sums live in min(mask.height, roi.height) slots of the buffer, each rounded up to `block` floats.
Job InPlaceJob(Rows<float> image, ImageSizeL roi, ImageSize mask, u8* buffer, i64 block) {
  const BoxReach reach(mask);
  const i64 slotCount = std::min<i64>(mask.height, roi.height);
  const Rows<float> slots = Scratch(buffer).TakeRows<float>(roi.width, slotCount, block * kSizeOf<float>);
  return {image.From(-reach.left, -reach.top), image, roi, mask, slots, slotCount};
}

constexpr bool IsOnePixel(ImageSize mask) { return mask.width == 1 && mask.height == 1; }

float ReciprocalOfArea(ImageSize mask) {
  return 1.0f / (static_cast<float>(mask.height) * static_cast<float>(mask.width));
}

// Adds the sums of window row y, a row of the first window but its last, to the totals of columns begin .. end - 1.
template <typename RowSums>
VYX_INLINE void GatherRow(const Job& job, i64 y, RowSums& row, i64 begin, i64 end) {
  float* const totals = job.Slot(job.mask.height - 1);
  float* const kept = job.Slot(y);  // may be the totals, which are therefore stored last
  ForEachBlock<RowSums::kBlock>(end - begin, [&](i64 i, auto lanes) {
    const i64 x = begin + i;
    const F32x8 sums = row.Next(x, lanes), total = y == 0 ? sums : Load(totals + x, lanes) + sums;
    Store(kept + x, sums, lanes);
    Store(totals + x, total, lanes);
  });
}

// Finishes columns begin .. end - 1 of output row y with the sums of the window row that enters.
template <typename RowSums>
VYX_INLINE void EmitRow(const Job& job, i64 y, RowSums& row, i64 begin, i64 end, float scale) {
  const i64 entering = y + job.mask.height - 1;
  // Any of these may be the same row. Both loads come first, and of the stores the later one counts.
  const float* const leaving = job.Slot(y);
  float* const totals = job.Slot(entering);
  float* const nextTotals = job.Slot(entering + 1);
  float* const out = job.dst[y];
  ForEachBlock<RowSums::kBlock>(end - begin, [&](i64 i, auto lanes) {
    const i64 x = begin + i;
    const F32x8 sums = row.Next(x, lanes), total = Load(totals + x, lanes) + sums;
    const F32x8 nextTotal = total - Load(leaving + x, lanes);
    Store(totals + x, sums, lanes);
    Store(nextTotals + x, nextTotal, lanes);
    Store(out + x, total * scale, lanes);
  });
}

// Adds rows begin .. end - 1 of the first window to the totals.
template <typename RowSums>
[[gnu::flatten]] void GatherRows(const Job& job, i64 begin, i64 end) {
  for (i64 y = begin; y < end; ++y) {
    RowSums row(job.window[y], job.mask.width);
    GatherRow(job, y, row, 0, job.roi.width);
  }
}

// Starts with the totals of all rows of the first window but its last.
template <typename RowSums>
[[gnu::flatten]] void EmitRows(const Job& job, float scale) {
  for (i64 y = 0; y < job.roi.height; ++y) {
    RowSums row(job.window[y + job.mask.height - 1], job.mask.width);
    EmitRow(job, y, row, 0, job.roi.width, scale);
  }
}

template <typename RowSums>
void Sweep(const Job& job, float scale) {
  GatherRows<RowSums>(job, 0, job.mask.height - 1);
  EmitRows<RowSums>(job, scale);
}

// ---- Kernels by mask width

template <int Width>
using OddWidthSums = std::conditional_t<(Width < 11), DirectSums<Width>, SharedHeadSums<Width>>;

// The odd widths 3 to 15 round the reciprocal of the width before they divide by the height. In place it serves
// as BoxMeanKernelInPlace3 to BoxMeanKernelInPlace13 and as BoxMeanFilterWidth15InPlace.
template <int Width>
void BoxMeanFilterWidth(const Job& job) {
  using Real = std::conditional_t<Width == 3, double, float>;
  using RowSums = OddWidthSums<Width>;
  constexpr Real kReciprocal = Real{1} / Width;
  Sweep<RowSums>(job, static_cast<float>(kReciprocal / static_cast<Real>(job.mask.height)));
}

template <typename RowSums>
void BoxMeanFilterWidths(const Job& job) {
  Sweep<RowSums>(job, ReciprocalOfArea(job.mask));
}

// In place, a kernel's slots of sums are rounded up to whole blocks of its columns.
struct Kernel {
  void (*run)(const Job&);
  i64 block;  // columns
};

template <typename RowSums>
constexpr Kernel kRunning = {BoxMeanFilterWidths<RowSums>, RowSums::kBlock};

template <int Width>
constexpr Kernel kOddWidth = {BoxMeanFilterWidth<Width>, OddWidthSums<Width>::kBlock};

// These work in place too. Width 6 goes with width 2. Both take four columns at a time.
constexpr Kernel BoxMeanFilterWidth2 = kRunning<RunningSumsOfPairs>;
constexpr Kernel BoxMeanFilterWidth4 = kRunning<RunningSumsOfFour>;

// Takes the width's remainder by eight at run time. So it serves as BoxMeanFilterWidth8, BoxMeanFilterWidth10,
// BoxMeanFilterWidth12, BoxMeanFilterWidth14, BoxMeanFilterWidth17, BoxMeanFilterWidth19, BoxMeanFilterWidth21 and
// BoxMeanFilterWidth23, and as their forms in place (BoxMeanKernelInPlace8 and so on).
constexpr Kernel kByEight = kRunning<RunningSumsByEight>;

// From width 2 on. The last entry serves all greater widths too.
constexpr std::array<Kernel, 15> kBoxMeanKernelTable = {
    BoxMeanFilterWidth2,
    kOddWidth<3>,
    BoxMeanFilterWidth4,
    kOddWidth<5>,
    BoxMeanFilterWidth2,
    kOddWidth<7>,
    kByEight,
    kOddWidth<9>,
    kByEight,
    kOddWidth<11>,
    kByEight,
    kOddWidth<13>,
    kByEight,
    kOddWidth<15>,
    kByEight,
};

// None where the general kernel has to serve.
const Kernel* WidthKernelFor(ImageSizeL roi, ImageSize mask) {
  if (roi.width < 9 || roi.height < 2 || mask.width < 2 || mask.height < 2) return nullptr;
  return &kBoxMeanKernelTable[std::min(mask.width, 16) - 2];
}

// ---- The general kernel

// A running sum along a row is one long chain of additions, each waiting for the last. So rows are summed a group at a
// time, side by side, and their sums wait on the stack, a stretch of columns at a time, to go down the columns. Each
// column still sees the same operations in the same order. For a separate destination only: in place, a row that is
// written could be read again.
constexpr int kRowsSideBySide = 8;
constexpr i64 kColumnsAtATime = 256;

// Row sums that wait on the stack, for the columns from `begin` on.
class StoredSums {
 public:
  static constexpr int kBlock = 8;

  VYX_INLINE StoredSums(const float* sums, i64 begin) : sums_(sums), begin_(begin) {}

  VYX_INLINE F32x8 Next(i64 x, auto lanes) const { return Load(sums_ + (x - begin_), lanes); }

 private:
  const float* sums_;
  i64 begin_;
};

// Slides the running sums of window rows first .. first + Count - 1 over columns begin .. end - 1, and hands each sum
// of row first + k to sink(k, x, sum).
template <int Count, typename Sink>
VYX_INLINE void SlideSideBySide(const Job& job, std::array<RunningSum, Count>& sums, i64 first, i64 begin, i64 end,
                                Sink sink) {
  const i64 last = job.mask.width - 1;
  std::array<const float*, Count> rows;
  Unroll<Count>([&](auto k) { rows[k] = job.window[first + k]; });
  for (i64 x = begin; x < end; ++x)
    Unroll<Count>([&](auto k) { sink(k, x, sums[k].Slide(rows[k][x + last], rows[k][x])); });
}

// The running sums of window rows first .. first + Count - 1.
template <int Count, std::size_t... K>
std::array<RunningSum, Count> RunningSumsOf(const Job& job, i64 first, std::index_sequence<K...> /*rows*/) {
  return {RunningSum(job.window[first + static_cast<i64>(K)], job.mask.width)...};
}

template <int Count>
[[gnu::flatten]] void FilterRowGroup(const Job& job, i64 first, float scale) {
  auto sums = RunningSumsOf<Count>(job, first, std::make_index_sequence<Count>{});

  // A window one row high leaves each row sum as it is.
  if (job.mask.height == 1) {
    std::array<float*, Count> outs;
    Unroll<Count>([&](auto k) { outs[k] = job.dst[first + k]; });
    SlideSideBySide<Count>(job, sums, first, 0, job.roi.width,
                           [&](int k, i64 x, float sum) { outs[k][x] = sum * scale; });
    return;
  }

  alignas(32) float stored[Count][kColumnsAtATime];
  for (i64 begin = 0; begin < job.roi.width; begin += kColumnsAtATime) {
    const i64 end = std::min(begin + kColumnsAtATime, job.roi.width);
    SlideSideBySide<Count>(job, sums, first, begin, end, [&](int k, i64 x, float sum) { stored[k][x - begin] = sum; });
    for (int k = 0; k < Count; ++k) {
      const i64 y = first + k;
      StoredSums row(stored[k], begin);
      if (y < job.mask.height - 1) {
        GatherRow(job, y, row, begin, end);
      } else {
        EmitRow(job, y - (job.mask.height - 1), row, begin, end, scale);
      }
    }
  }
}

using RowGroupFilter = void (*)(const Job&, i64, float);

constexpr std::array<RowGroupFilter, kRowsSideBySide> kRowGroupFilters = {
    FilterRowGroup<1>, FilterRowGroup<2>, FilterRowGroup<3>, FilterRowGroup<4>,
    FilterRowGroup<5>, FilterRowGroup<6>, FilterRowGroup<7>, FilterRowGroup<8>,
};

void FilterRowsSideBySide(const Job& job) {
  const float scale = ReciprocalOfArea(job.mask);
  const i64 rows = job.roi.height + job.mask.height - 1;
  for (i64 first = 0; first < rows; first += kRowsSideBySide)
    kRowGroupFilters[std::min<i64>(rows - first, kRowsSideBySide) - 1](job, first, scale);
}

// A pixel has been overwritten by the time it leaves, so the first slot serves as a ring of the pixels under the mask.
void FilterRowsAloneInPlace(const Job& job) {
  const float scale = ReciprocalOfArea(job.mask);
  const i64 last = job.mask.width - 1;
  float* const ring = job.slots.first;
  for (i64 y = 0; y < job.roi.height; ++y) {
    const float* const row = job.window[y];
    float* const out = job.dst[y];
    RunningSum sum(row, job.mask.width);
    std::copy_n(row, last, ring);
    for (i64 x = 0, oldest = 0; x < job.roi.width; ++x) {
      const float entering = row[x + last], leaving = std::exchange(ring[oldest], entering);
      out[x] = sum.Slide(entering, leaving) * scale;
      if (++oldest == last) oldest = 0;
    }
  }
}

// Adds window rows y .. y + 7 to the totals. The last column of an odd width takes them in order.
void GatherEightRows(const Job& job, i64 y) {
  float* const totals = job.Slot(y);
  const Rows<const float> rows = job.window.From(0, y);
  const i64 paired = job.roi.width & ~i64{1};
  ForEachBlock<8>(paired, [&](i64 x, auto lanes) {
    const auto r = [&](int k) { return Load(rows[k] + x, lanes); };
    const F32x8 total = (((Load(totals + x, lanes) + r(0)) + r(3)) + r(5)) + r(7);
    Store(totals + x, total + (((r(1) + r(2)) + r(4)) + r(6)), lanes);
  });
  if (paired < job.roi.width)
    for (int k = 0; k < 8; ++k) totals[paired] += rows[k][paired];
}

// Rows that never leave are gathered eight at a time. This is the one grouping that the filter in place does not share.
void FilterColumnsAlone(const Job& job) {
  const i64 end = job.mask.height - 1;
  i64 y = std::clamp<i64>(job.roi.height - 1, 1, end);
  GatherRows<DirectSums<1>>(job, 0, y);
  for (; y + 8 <= end; y += 8) GatherEightRows(job, y);
  GatherRows<DirectSums<1>>(job, y, end);
  EmitRows<DirectSums<1>>(job, ReciprocalOfArea(job.mask));
}

}  // namespace

// Under a mask of one pixel each pixel is its own mean: the general kernels write nothing, and leave the copy to their
// callers.
void BoxMeanFilterAny_32f(Rows<const float> window, Rows<float> dst, ImageSizeL roi, ImageSize mask) {
  if (IsOnePixel(mask)) return;
  const Job job = OutOfPlaceJob(window, dst, roi, mask);
  if (mask.height == 1) return FilterRowsSideBySide(job);
  if (mask.width == 1) return FilterColumnsAlone(job);
  // Rows narrower than a vector are over before their chains of additions grow long.
  if (roi.width < 8) return BoxMeanFilterWidths<RunningSum>(job);
  FilterRowsSideBySide(job);
}

void BoxMeanFilterAnyInPlace_32f(Rows<float> image, ImageSizeL roi, ImageSize mask, u8* buffer) {
  if (IsOnePixel(mask)) return;
  const Job job = InPlaceJob(image, roi, mask, buffer, 1);
  if (mask.height == 1) return FilterRowsAloneInPlace(job);
  if (mask.width == 1) return BoxMeanFilterWidths<DirectSums<1>>(job);
  BoxMeanFilterWidths<RunningSum>(job);
}

void BoxMeanFilter_32f(Rows<const float> window, Rows<float> dst, ImageSizeL roi, ImageSize mask) {
  if (const Kernel* kernel = WidthKernelFor(roi, mask)) {
    kernel->run(OutOfPlaceJob(window, dst, roi, mask));
  } else if (IsOnePixel(mask)) {
    Copy<float>(window, dst, roi);
  } else {
    BoxMeanFilterAny_32f(window, dst, roi, mask);
  }
}

// A row enters before the output that overwrites it is due, and leaves from its slot. The general kernel leaves the
// image and the buffer alone under a mask of one pixel.
void BoxMeanKernelsInPlace_32f(Rows<float> image, ImageSizeL roi, ImageSize mask, u8* buffer) {
  if (const Kernel* kernel = WidthKernelFor(roi, mask)) {
    kernel->run(InPlaceJob(image, roi, mask, AlignUp(buffer, 64), kernel->block));
  } else {
    BoxMeanFilterAnyInPlace_32f(image, roi, mask, buffer);
  }
}

}  // namespace vyx
