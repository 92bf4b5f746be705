// The watershed by distance on 8-bit images. A pixel's key is the level at which the flood reaches it, followed by the
// length of the path at that level. Raster sweeps hand keys and labels on until an upward sweep changes nothing.
//
// Which pixels a sweep looks at, and in which order it prefers their neighbours, both decide labels.

#include <algorithm>

#include "core/scratch.h"
#include "segmentation/watershed/lines.h"
#include "segmentation/watershed/marks.h"

namespace vyx::watershed {
namespace {

constexpr int kLevelShift = 23;
constexpr i64 kLastKey = kHighest<i32>;     // sums stop here
constexpr i64 kUnlabelled = kHighest<u32>;  // loses to every labelled key, whatever weight that has been given

// How much nearer than its nearer neighbour suggests a pixel is, when the keys of two neighbours differ by d on a grid
// of spacing 64: 64 - d / 2 - sqrt(2 * 64^2 - d^2) / 2, rounded.
constexpr u8 kWatershedEikonalCorrection[64] = {
    19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14, 14, 13, 13, 12, 12, 11, 11, 11, 10, 10, 9, 9, 9, 8, 8, 8, 7,
    7,  7,  6,  6,  6,  5,  5,  5,  4,  4,  4,  4,  3,  3,  3,  3,  2,  2,  2,  2,  2,  1, 1, 1, 1, 1, 1, 1};

// The first sweep only labels. The full sweep also follows parents that were relabelled, and flags the neighbours of
// each change; the flagged sweeps do the same for flagged pixels alone.
enum class Role { kFirst, kFull, kFlagged };

// What a move adds to a key, less one.
struct Weights {
  i64 side, diagonal;
};

struct Offer {
  i64 value;
  Parent from;
};

// Whether the flagged sweeps look at a pixel. Not a character type, whose stores the compiler would have to assume
// alias everything.
enum class Flag : u8 { kNone, kLookAgain };
constexpr u8 kFlagged = static_cast<u8>(Flag::kLookAgain);

template <typename Marker, Form Shape>
class Sweeps {
 public:
  Sweeps(Rows<const u8> src, Rows<Marker> markers, ImageSize roi, Weights weights, Scratch scratch)
      : src_(src),
        markers_(markers),
        width_(roi.width),
        height_(roi.height),
        weights_(weights),
        keys_(scratch.TakeRows<u32>(width_, height_)),
        parents_(scratch.TakeRows<Parent>(width_, height_)),
        flags_(scratch.TakeRows<Flag>(width_ + 2, height_ + 2).From(1, 1)),
        rowFlags_(scratch.Take<u8>(height_ + 2) + 1) {}

  Rows<const u32> Run() const {
    std::fill_n(flags_[-1] - 1, (width_ + 2) * (height_ + 2), Flag::kNone);
    std::fill_n(rowFlags_ - 1, height_ + 2, 1);

    WatershedFirstRow();
    Sweep<Role::kFirst, -1>();
    Sweep<Role::kFull, 1>();
    do Sweep<Role::kFlagged, -1>();
    while (Sweep<Role::kFlagged, 1>());
    return keys_;
  }

 private:
  void StartRow(i64 y) const {
    for (i64 x = 0; x < width_; ++x) {
      const bool isSeed = markers_[y][x] != 0;
      keys_[y][x] = static_cast<u32>(isSeed ? src_[y][x] << kLevelShift : kUnlabelled);
      parents_[y][x] = isSeed ? Parent::kSeed : Parent::kUnreached;
    }
  }

  VYX_INLINE Offer From(i64 x, i64 y, int dx, int dy) const {
    return {keys_[y + dy][x + dx] + (dx != 0 && dy != 0 ? weights_.diagonal : weights_.side), ParentAt(dx, dy)};
  }

  // A tie goes to the earlier offer.
  VYX_INLINE static Offer Best(Offer best, auto... others) {
    ((best = others.value < best.value ? others : best), ...);
    return best;
  }

  // Of the neighbours beside and behind a pixel.
  VYX_INLINE static Offer Combined(Offer beside, Offer behind) {
    Offer best = Best(beside, behind);
    if constexpr (Shape == Form::kEuclidean)
      best.value -= kWatershedEikonalCorrection[std::min<i64>(std::abs(beside.value - behind.value), 63)];
    return best;
  }

  VYX_INLINE Marker LabelOf(i64 x, i64 y, Parent parent) const {
    const Move move = MoveTo(parent);
    return markers_[y + move.dy][x + move.dx];
  }

  VYX_INLINE bool Improve(i64 x, i64 y, Offer offer) const {
    if (offer.value >= kUnlabelled) return false;
    const i64 key = std::max(i64{src_[y][x]} << kLevelShift, std::min(offer.value + 1, kLastKey));
    if (keys_[y][x] <= key) return false;
    keys_[y][x] = static_cast<u32>(key);
    parents_[y][x] = offer.from;
    markers_[y][x] = LabelOf(x, y, offer.from);
    return true;
  }

  VYX_INLINE bool FollowParent(i64 x, i64 y) const {
    const Marker label = LabelOf(x, y, parents_[y][x]);
    if (label == markers_[y][x]) return false;
    markers_[y][x] = label;
    return true;
  }

  VYX_INLINE void FlagNeighbours(i64 x, i64 y) const {
    constexpr int kReach = Shape == Form::kEight ? 1 : 0;
    flags_[y][x - 1] = flags_[y][x + 1] = Flag::kLookAgain;
    for (int dx = -kReach; dx <= kReach; ++dx) flags_[y - 1][x + dx] = flags_[y + 1][x + dx] = Flag::kLookAgain;
  }

  void WatershedFirstRow() const {
    StartRow(0);
    for (i64 x = 1; x < width_; ++x) Improve(x, 0, From(x, 0, -1, 0));
    for (i64 x = width_ - 2; x >= 0; --x) Improve(x, 0, From(x, 0, 1, 0));
  }

  // Row y + Behind has been swept just before. Returns whether anything changed.
  template <Role Kind, int Behind>
  VYX_INLINE bool SweepRow(i64 y) const {
    bool changed = false;
    // Returns whether the next pixel was flagged.
    const auto visit = [&](i64 x, auto offer) {
      if (Kind == Role::kFlagged ? flags_[y][x] == Flag::kNone : parents_[y][x] == Parent::kSeed) return false;
      const bool improved = Improve(x, y, offer([&](int dx, int dy) { return From(x, y, dx, dy); }));
      if constexpr (Kind == Role::kFirst) return false;
      const bool isChanged = improved || FollowParent(x, y);
      if (isChanged) FlagNeighbours(x, y);
      flags_[y][x] = Flag::kNone;
      changed |= isChanged;
      return isChanged;
    };
    // The flagged sweep skips unflagged pixels sixteen at a time.
    const auto visitEach = [&]<int Step>(std::integral_constant<int, Step>, i64 first, i64 end, auto offer) {
      if constexpr (Kind == Role::kFlagged) {
        ForEachMarked<Step>(reinterpret_cast<const u8*>(flags_[y]), first, end, kFlagged,
                            [&](i64 x) { return visit(x, offer); });
      } else {
        for (i64 x = first; Step > 0 ? x < end : x > end; x += Step) visit(x, offer);
      }
    };
    constexpr std::integral_constant<int, 1> kRightward;
    constexpr std::integral_constant<int, -1> kLeftward;

    visit(0, [](auto from) { return from(0, Behind); });
    if constexpr (Shape == Form::kEight) {
      constexpr int kPreferred = Kind == Role::kFlagged && Behind > 0 ? 1 : -1;  // of the two diagonals
      visitEach(kRightward, 1, std::max<i64>(width_ - 1, 1), [](auto from) {
        return Best(from(-1, 0), from(kPreferred, Behind), from(0, Behind), from(-kPreferred, Behind));
      });
      visit(width_ - 1, [](auto from) { return Best(from(-1, 0), from(-1, Behind), from(0, Behind)); });
    } else {
      visitEach(kRightward, 1, width_, [](auto from) { return Combined(from(-1, 0), from(0, Behind)); });
    }

    constexpr bool kLooksBehind = Shape == Form::kEuclidean || (Shape == Form::kEight && Kind == Role::kFirst);
    visitEach(kLeftward, width_ - 2, -1,
              [](auto from) { return kLooksBehind ? Combined(from(1, 0), from(0, Behind)) : from(1, 0); });
    return changed;
  }

  // Every row that has a row behind it. By role, it serves as WatershedInitSweep, WatershedFullSweep and
  // WatershedFlaggedSweep.
  template <Role Kind, int Behind>
  [[gnu::flatten, gnu::noinline]] bool Sweep() const {
    const Sweeps local = *this;  // out of reach of the byte stores
    bool anyChanged = false;
    for (i64 y = Behind < 0 ? 1 : height_ - 2; y >= 0 && y < height_; y -= Behind) {
      if (Kind == Role::kFlagged && rowFlags_[y] == 0) continue;
      if (Kind == Role::kFirst) local.StartRow(y);
      const bool changed = local.template SweepRow<Kind, Behind>(y);
      if (Kind == Role::kFirst) continue;
      rowFlags_[y] = 0;
      if (changed) rowFlags_[y - 1] = rowFlags_[y + 1] = 1;
      anyChanged |= changed;
    }
    return anyChanged;
  }

  Rows<const u8> src_;
  Rows<Marker> markers_;
  i64 width_, height_;
  Weights weights_;
  Rows<u32> keys_;
  Rows<Parent> parents_;
  Rows<Flag> flags_;  // framed, like the row flags
  u8* rowFlags_;
};

}  // namespace

template <typename Marker>
void DistanceFlood(Rows<const u8> src, Rows<Marker> markers, ImageSize roi, WatershedMetric metric, Lines lines,
                   u8* buffer) {
  const Scratch scratch(buffer);
  const Rows<const u32> keys = [&] {
    switch (metric) {
      case WatershedMetricChessboard: return Sweeps<Marker, Form::kEight>(src, markers, roi, {0, 0}, scratch).Run();
      case WatershedMetricCityBlock: return Sweeps<Marker, Form::kFour>(src, markers, roi, {0, 0}, scratch).Run();
      case WatershedMetricChamfer: return Sweeps<Marker, Form::kEight>(src, markers, roi, {10, 14}, scratch).Run();
      default: return Sweeps<Marker, Form::kEuclidean>(src, markers, roi, {63, 0}, scratch).Run();
    }
  }();
  DrawLines(markers, roi, lines, [=](ImagePoint a, ImagePoint b) { return keys[a.y][a.x] > keys[b.y][b.x]; });
}

template void DistanceFlood(Rows<const u8>, Rows<u8>, ImageSize, WatershedMetric, Lines, u8*);
template void DistanceFlood(Rows<const u8>, Rows<u16>, ImageSize, WatershedMetric, Lines, u8*);

}  // namespace vyx::watershed
