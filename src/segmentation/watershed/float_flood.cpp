// The watershed by distance on float images. A pixel holds a level, the highest value on the path that labelled it, and
// the distance that the path has run at that level. Row passes offer it the state of its neighbours until a sweep
// changes nothing. Their order decides every tie.

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/scratch.h"
#include "segmentation/watershed/lines.h"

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

// Its distance is one short of what a pixel that takes it gets.
struct Candidate {
  Arrival arrival;
  u16 label;
  Parent from;
};

// A tie goes to the earlier candidate. An unlabelled one is before no other.
VYX_INLINE Candidate Best(Candidate best, auto... others) {
  ((best = others.arrival.IsBefore(best.arrival) ? others : best), ...);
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
        parents_(scratch.TakeRows<Parent>(width_, height_)),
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
        parents_[y][x] = isSeed ? Parent::kSeed : Parent::kUnreached;
      }
    }
  }

  VYX_INLINE Candidate From(i64 x, i64 y, int dx, int dy) const {
    const u16 label = markers_[y + dy][x + dx];
    if (label == 0) return {{kUnsetLevel, kHighest<i32>}, 0, Parent::kUnreached};
    const Arrival there = arrivals_[y + dy][x + dx];
    const i64 step = dx != 0 && dy != 0 ? steps_.diagonal : steps_.side;
    return {{there.level, Wrapped(there.distance + step - 1)}, label, ParentAt(dx, dy)};
  }

  VYX_INLINE bool FollowParent(i64 x, i64 y) const {
    const Move move = MoveTo(parents_[y][x]);
    const u16 label = markers_[y + move.dy][x + move.dx];
    if (label == markers_[y][x]) return false;
    markers_[y][x] = label;
    const Arrival parent = arrivals_[y + move.dy][x + move.dx];
    Arrival& own = arrivals_[y][x];
    if (SameLevel(own.level, parent.level)) {
      own.distance = Wrapped(i64{parent.distance} + 1);  // whatever the step
    } else {
      own = {std::max(parent.level, Source(x, y)), 0};
    }
    return true;
  }

  // Returns whether the pixel changed. A forced candidate is taken whatever the pixel holds.
  VYX_INLINE bool Offer(i64 x, i64 y, Candidate candidate, bool forced) const {
    if (parents_[y][x] == Parent::kSeed) return false;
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
    markers_[y][x] = candidate.label;
    parents_[y][x] = candidate.from;
    return forced || !SameLevel(own.level, offered.level) || own.distance != offered.distance;
  }

  bool WatershedRow0Pass(bool isFirst) const {
    bool changed = false;
    for (i64 x = 1; x < width_; ++x) changed |= Offer(x, 0, From(x, 0, -1, 0), isFirst);
    for (i64 x = width_ - 2; x >= 0; --x) changed |= Offer(x, 0, From(x, 0, 1, 0), false);
    return changed;
  }

  // Along the row, with the neighbour at x + Back and the row y + Behind already done.
  template <int Back, int Behind>
  [[gnu::flatten, gnu::noinline]] bool HalfPass(i64 y, bool forced) const {
    const Passes local = *this;  // out of reach of the byte stores
    const i64 last = Back < 0 ? width_ - 1 : 0;
    i64 x = width_ - 1 - last;
    const auto from = [&](int dx, int dy) { return local.From(x, y, dx, dy); };
    const auto offer = [&](Candidate candidate) { return local.Offer(x, y, candidate, forced); };

    bool changed = offer(from(0, Behind));
    if constexpr (Shape == Form::kEight) {
      while ((x -= Back) != last)
        changed |= offer(Best(from(Back, 0), from(Back, Behind), from(0, Behind), from(-Back, Behind)));
      forced = false;
      changed |= offer(Best(from(Back, 0), from(Back, Behind), from(0, Behind)));
    } else {
      while (x != last) {
        x -= Back;
        const Candidate beside = from(Back, 0), behind = from(0, Behind);
        changed |= offer(Shape == Form::kEuclidean ? EuclideanBest(beside, behind) : Best(beside, behind));
      }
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
  Rows<Parent> parents_;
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
