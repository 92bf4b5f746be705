// The watershed by distance on float images. A pixel holds a level, the highest value on the path that labelled it, and
// the distance that the path has run at that level. Row passes offer it the state of its neighbours until a sweep
// changes nothing. Their order decides every tie.
//
// A look at a pixel reads nothing but the pixel and its neighbours, and one that changes nothing writes nothing. So a
// half pass that has looked at a pixel in vain would find nothing there again until something that it reads changes.
// Each pixel keeps a mark for each of the four half passes: cleared when that half pass has nothing more to do there,
// and set again by any change that it would read. A half pass that is not forced looks only at the marked pixels. The
// rows visited, the order of the looks and every result are those of passes that look everywhere.

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/scratch.h"
#include "segmentation/watershed/lines.h"
#include "segmentation/watershed/marks.h"

namespace vyx::watershed {
namespace {

constexpr float kUnsetLevel = kHighest<float>;
constexpr float kHighestLevel = std::bit_cast<float>(std::bit_cast<u32>(kUnsetLevel) - 1);
constexpr i32 kEuclideanStep = 256;

// By bit pattern: the two zeros neither tie nor beat each other.
VYX_INLINE bool SameLevel(float a, float b) { return std::bit_cast<u32>(a) == std::bit_cast<u32>(b); }

// Distances wrap: that of an unlabelled candidate does so whenever it is taken.
VYX_INLINE i32 Wrapped(i64 distance) { return static_cast<i32>(distance); }

struct Arrival {
  float level;
  i32 distance;

  VYX_INLINE bool IsBefore(Arrival other) const {
    return level < other.level || (SameLevel(level, other.level) && distance < other.distance);
  }
};

// Its distance is one short of what a pixel that takes it gets. Fields as wide as registers keep it out of memory.
struct Candidate {
  Arrival arrival;
  u32 label;
  u32 from;  // a Parent
};

// A tie goes to the earlier candidate. An unlabelled one is before no other.
VYX_INLINE Candidate Best(Candidate best, auto... others) {
  const auto prefer = [&](const Candidate& other) {
    const bool isBetter = other.arrival.IsBefore(best.arrival);
    best.arrival.level = isBetter ? other.arrival.level : best.arrival.level;
    best.arrival.distance = isBetter ? other.arrival.distance : best.arrival.distance;
    best.label = isBetter ? other.label : best.label;
    best.from = isBetter ? other.from : best.from;
  };
  (prefer(others), ...);
  return best;
}

// Where both are at one level and less than a step apart, the front runs obliquely, and arrives sooner than either.
VYX_INLINE Candidate EuclideanBest(Candidate beside, Candidate behind) {
  Candidate best = Best(beside, behind);
  if (behind.label == 0 || !SameLevel(beside.arrival.level, behind.arrival.level)) return best;
  const i64 a = beside.arrival.distance, b = behind.arrival.distance, gap = Wrapped(a - b);
  if (std::abs(gap) < kEuclideanStep) {
    const double root = std::sqrt(static_cast<double>(2 * i64{kEuclideanStep} * kEuclideanStep - gap * gap));
    best.arrival.distance = static_cast<i32>(std::trunc(0.5 + 0.5 * (Wrapped(a + b) + root))) - (kEuclideanStep - 1);
  }
  return best;
}

struct Steps {
  i32 side, diagonal;
};

// A pixel's cell holds its parent below its marks. Cells are not of a character type, whose stores the compiler would
// have to assume alias everything.
enum class Cell : u8 {};
constexpr u8 kParentBits = 0x0F, kAllMarks = 0xF0;

// The mark of the half pass that takes its neighbour beside from x + Back and the row behind from y + Behind. The row-0
// pass takes those of the downward half passes, which never visit row 0.
template <int Back, int Behind>
constexpr u8 kMarkOf = static_cast<u8>(0x10 << ((Behind > 0 ? 2 : 0) + (Back > 0 ? 1 : 0)));

// By the direction in which a neighbour lies, the marks of the half passes that take an offer from there. The
// four-neighbour forms take none from a corner, and no corner is their parent, so they need no marks from one.
constexpr u8 kFromLeft = kMarkOf<-1, -1> | kMarkOf<-1, 1>, kFromRight = kMarkOf<1, -1> | kMarkOf<1, 1>;
constexpr u8 kFromAbove = kMarkOf<-1, -1> | kMarkOf<1, -1>, kFromBelow = kMarkOf<-1, 1> | kMarkOf<1, 1>;
constexpr u8 kMarksTaking[10] = {0,         kFromRight, kFromAbove, kFromAbove, kFromAbove,
                                 kFromLeft, kFromBelow, kFromBelow, kFromBelow, 0};

// What a look did to a pixel, which decides the marks that it leaves.
enum class Change {
  kNone,
  // The candidate. The same look would find nothing more to do until its neighbours change.
  kTaken,
  // The parent's label, and nothing else. Offers read no label but to tell whether it is 0, so only the pixel's
  // children, who follow it, may change for it.
  kLabel,
  // The parent's label, and a new level or distance with it.
  kFollowed,
};

template <Form Shape>
class Passes {
 public:
  Passes(Rows<const float> src, Rows<u16> markers, ImageSize roi, Steps steps, Scratch scratch)
      : src_(src),
        markers_(markers),
        width_(roi.width),
        height_(roi.height),
        steps_(steps),
        arrivals_(scratch.TakeRows<Arrival>(width_, height_)),
        cells_(scratch.TakeRows<Cell>(width_, height_)),
        rowFlags_(scratch.Take<u8>(height_ + 2) + 1) {}

  Rows<const Arrival> Run() const {
    Start();
    Record(0, WatershedRow0Pass(true));
    for (i64 y = 1; y < height_; ++y) Record(y, RowPass<-1>(y, true));
    for (i64 y = height_ - 2; y >= 0; --y) Record(y, RowPass<1>(y, false));

    for (;;) {
      const bool topChanged = rowFlags_[0] && Record(0, WatershedRow0Pass(false));
      if (!(FlaggedSweep<-1>() || topChanged) || !FlaggedSweep<1>()) return arrivals_;
    }
  }

 private:
  // Nothing may reach the unset level, so higher values and NaNs are read as the one below it.
  VYX_INLINE float Source(i64 x, i64 y) const { return src_[y][x] < kHighestLevel ? src_[y][x] : kHighestLevel; }

  void Start() const {
    std::fill_n(rowFlags_ - 1, height_ + 2, 0);
    for (i64 y = 0; y < height_; ++y) {
      for (i64 x = 0; x < width_; ++x) {
        const bool isSeed = markers_[y][x] != 0;
        arrivals_[y][x] = {isSeed ? Source(x, y) : kUnsetLevel, 0};
        SetCell(x, y, isSeed ? static_cast<u8>(Parent::kSeed) : static_cast<u8>(Parent::kUnreached) | kAllMarks);
      }
    }
  }

  VYX_INLINE Candidate From(i64 x, i64 y, int dx, int dy) const {
    const u32 label = markers_[y + dy][x + dx];
    const Arrival there = arrivals_[y + dy][x + dx];
    const i64 step = dx != 0 && dy != 0 ? steps_.diagonal : steps_.side;
    const bool isSet = label != 0;
    return {{isSet ? there.level : kUnsetLevel, isSet ? Wrapped(there.distance + step - 1) : kHighest<i32>},
            label,
            static_cast<u32>(isSet ? ParentAt(dx, dy) : Parent::kUnreached)};
  }

  VYX_INLINE u8 CellAt(i64 x, i64 y) const { return static_cast<u8>(cells_[y][x]); }
  VYX_INLINE void SetCell(i64 x, i64 y, u8 bits) const { cells_[y][x] = static_cast<Cell>(bits); }
  VYX_INLINE Parent ParentOf(i64 x, i64 y) const { return static_cast<Parent>(CellAt(x, y) & kParentBits); }

  VYX_INLINE Change FollowParent(i64 x, i64 y) const {
    const Move move = MoveTo(ParentOf(x, y));
    const u16 label = markers_[y + move.dy][x + move.dx], ownLabel = markers_[y][x];
    if (label == ownLabel) return Change::kNone;
    markers_[y][x] = label;
    const Arrival parent = arrivals_[y + move.dy][x + move.dx], own = arrivals_[y][x];
    Arrival next = own;
    if (SameLevel(own.level, parent.level)) {
      next.distance = Wrapped(i64{parent.distance} + 1);  // whatever the step
    } else {
      next = {std::max(parent.level, Source(x, y)), 0};
    }
    arrivals_[y][x] = next;
    const bool isRelabelled =
        SameLevel(next.level, own.level) && next.distance == own.distance && ownLabel != 0 && label != 0;
    return isRelabelled ? Change::kLabel : Change::kFollowed;
  }

  // A forced candidate is taken whatever the pixel holds.
  VYX_INLINE Change Offer(i64 x, i64 y, Candidate candidate, bool forced) const {
    if (ParentOf(x, y) == Parent::kSeed) return Change::kNone;
    const float source = Source(x, y);
    const Arrival own = arrivals_[y][x];
    Arrival offered = {candidate.arrival.level, Wrapped(i64{candidate.arrival.distance} + 1)};
    if (!forced) {
      // A pixel that is at its own value cannot get any lower, and holds on unless its path has run some way.
      const bool holdsOn = own.level > offered.level && SameLevel(own.level, source) && own.distance < 2;
      if (holdsOn || !offered.IsBefore(own)) return FollowParent(x, y);
    }
    if (source > offered.level) offered = {source, 0};
    arrivals_[y][x] = offered;
    markers_[y][x] = static_cast<u16>(candidate.label);
    SetCell(x, y, static_cast<u8>(candidate.from | kAllMarks));
    return Change::kTaken;
  }

  // The neighbours of (x, y), in the order W, E, and then the row above and the row below.
  template <typename Visit>
  VYX_INLINE void ForEachNeighbour(i64 x, i64 y, Visit visit) const {
    const auto within = [&](int dx, int dy) {
      if (x + dx >= 0 && x + dx < width_ && y + dy >= 0 && y + dy < height_) visit(dx, dy);
    };
    within(-1, 0);
    within(1, 0);
    for (int dy : {-1, 1}) {
      within(0, dy);
      if constexpr (Shape == Form::kEight) {
        within(-1, dy);
        within(1, dy);
      }
    }
  }

  VYX_INLINE bool IsChild(u8 cell, int dx, int dy) const {
    return static_cast<Parent>(cell & kParentBits) == ParentAt(-dx, -dy);
  }

  // After a new label at (x, y) alone: its children may take it, and no one else looks at labels.
  VYX_INLINE void MarkChildren(i64 x, i64 y) const {
    ForEachNeighbour(x, y, [&](int dx, int dy) {
      const u8 cell = CellAt(x + dx, y + dy);
      if (IsChild(cell, dx, dy)) SetCell(x + dx, y + dy, cell | kAllMarks);
    });
  }

  // After a change at (x, y): the pixel itself is marked for every half pass, and each neighbour for those that take an
  // offer from (x, y), or for all of them if (x, y) is its parent.
  VYX_INLINE void MarkAround(i64 x, i64 y) const {
    SetCell(x, y, CellAt(x, y) | kAllMarks);
    ForEachNeighbour(x, y, [&](int dx, int dy) {
      const u8 cell = CellAt(x + dx, y + dy);
      SetCell(x + dx, y + dy,
              cell | (IsChild(cell, dx, dy) ? kAllMarks : kMarksTaking[static_cast<int>(ParentAt(-dx, -dy))]));
    });
  }

  // Looks at x = first, first - Back and so on, short of `end`, with the candidate that candidateAt(x) gives: at every
  // pixel when forced, else where the half pass's mark is set. Returns whether anything changed.
  template <int Back, u8 Mark, typename CandidateAt>
  VYX_INLINE bool Along(i64 y, i64 first, i64 end, bool forced, CandidateAt candidateAt) const {
    bool changed = false;
    const auto look = [&](i64 x) {
      const Change change = Offer(x, y, candidateAt(x), forced);
      if (change == Change::kTaken || change == Change::kFollowed) MarkAround(x, y);
      if (change == Change::kLabel) MarkChildren(x, y);
      if (change != Change::kFollowed) SetCell(x, y, CellAt(x, y) & static_cast<u8>(~Mark));
      changed |= change != Change::kNone;
      return change != Change::kNone;
    };
    if (forced) {
      for (i64 x = first; Back < 0 ? x < end : x > end; x -= Back) look(x);
    } else if (first - Back == end) {
      if (CellAt(first, y) & Mark) look(first);
    } else {
      ForEachMarked<-Back>(reinterpret_cast<const u8*>(cells_[y]), first, end, Mark, look);
    }
    return changed;
  }

  bool WatershedRow0Pass(bool isFirst) const {
    if (width_ < 2) return false;
    const bool changed = Along<-1, kMarkOf<-1, -1>>(0, 1, width_, isFirst, [&](i64 x) { return From(x, 0, -1, 0); });
    return Along<1, kMarkOf<1, -1>>(0, width_ - 2, -1, false, [&](i64 x) { return From(x, 0, 1, 0); }) || changed;
  }

  // Along the row, with the neighbour at x + Back and the row y + Behind already done.
  template <int Back, int Behind>
  [[gnu::flatten, gnu::noinline]] bool HalfPass(i64 y, bool forced) const {
    constexpr u8 kMark = kMarkOf<Back, Behind>;
    const Passes local = *this;  // out of reach of the stores
    const i64 start = Back < 0 ? 0 : width_ - 1, last = width_ - 1 - start;
    const auto along = [&](i64 first, i64 end, bool isForced, auto candidateAt) {
      return local.template Along<Back, kMark>(y, first, end, isForced, candidateAt);
    };
    const auto from = [&](i64 x, int dx, int dy) { return local.From(x, y, dx, dy); };

    bool changed = along(start, start - Back, forced, [&](i64 x) { return from(x, 0, Behind); });
    if constexpr (Shape == Form::kEight) {
      changed |= along(start - Back, last, forced, [&](i64 x) {
        return Best(from(x, Back, 0), from(x, Back, Behind), from(x, 0, Behind), from(x, -Back, Behind));
      });
      changed |= along(last, last - Back, false,
                       [&](i64 x) { return Best(from(x, Back, 0), from(x, Back, Behind), from(x, 0, Behind)); });
    } else {
      changed |= along(start - Back, last - Back, forced, [&](i64 x) {
        const Candidate beside = from(x, Back, 0), behind = from(x, 0, Behind);
        return Shape == Form::kEuclidean ? EuclideanBest(beside, behind) : Best(beside, behind);
      });
    }
    return changed;
  }

  // Downward passes go right and then left, upward passes left and then right.
  template <int Behind>
  bool RowPass(i64 y, bool isFirst) const {
    const bool changed = HalfPass<Behind, Behind>(y, isFirst);
    return HalfPass<-Behind, Behind>(y, false) || changed;
  }

  bool Record(i64 y, bool changed) const {
    rowFlags_[y] = changed;
    if (changed) rowFlags_[y - 1] = rowFlags_[y + 1] = 1;
    return changed;
  }

  template <int Behind>
  bool FlaggedSweep() const {
    bool changed = false;
    for (i64 y = Behind < 0 ? 1 : height_ - 2; y >= 0 && y < height_; y -= Behind)
      if (rowFlags_[y]) changed |= Record(y, RowPass<Behind>(y, false));
    return changed;
  }

  Rows<const float> src_;
  Rows<u16> markers_;
  i64 width_, height_;
  Steps steps_;
  Rows<Arrival> arrivals_;
  Rows<Cell> cells_;
  u8* rowFlags_;  // with a spare at each end
};

}  // namespace

void DistanceFlood(Rows<const float> src, Rows<u16> markers, ImageSize roi, WatershedMetric metric, Lines lines,
                   u8* buffer) {
  const Scratch scratch(buffer);
  const Rows<const Arrival> arrivals = [&] {
    switch (metric) {
      case WatershedMetricChessboard: return Passes<Form::kEight>(src, markers, roi, {1, 1}, scratch).Run();
      case WatershedMetricCityBlock: return Passes<Form::kFour>(src, markers, roi, {1, 0}, scratch).Run();
      case WatershedMetricChamfer: return Passes<Form::kEight>(src, markers, roi, {11, 15}, scratch).Run();
      default: return Passes<Form::kEuclidean>(src, markers, roi, {kEuclideanStep, 0}, scratch).Run();
    }
  }();
  DrawLines(markers, roi, lines,
            [=](ImagePoint a, ImagePoint b) { return arrivals[b.y][b.x].IsBefore(arrivals[a.y][a.x]); });
}

}  // namespace vyx::watershed
