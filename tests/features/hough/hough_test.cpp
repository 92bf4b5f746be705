/*
 * Compares the library's two Hough line transforms with slow models written here, for exact
 * equality. A Grid gives the accumulator's dimensions and scaled normals for a step; one model
 * lets each set pixel vote and collects peaks, the other draws pixels at random and traces
 * segments. The wrappers make the library calls in the order they need: the size query, then for
 * segments the setup of the spec, then the search. Expected lists are cut to the room given, and
 * the status must tell whether lines were dropped. Further tests cover large coordinates, exact
 * sizes and refusals.
 */
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <map>
#include <numbers>

#include "support/support.h"

namespace vyx::test {
namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180;
const std::vector<ImageSize> kSizes = {{1, 1}, {10, 1}, {14, 1}, {2, 37}, {16, 16}, {65, 40}};
const std::vector<ImagePointPolar> kSteps = {{1, kDegree}, {0.3f, 0.21f}, {8, kDegree}, {2, 3}};

// Noise under a few lines. A single row is all set.
Image<u8> Drawing(ImageSize size) {
  return MakeImage<u8>(size, 1, [&](int x, int y, int) {
    const bool set = y == size.height / 2 || x == 2 * y || (x == 1 && y % 7 < 5) || RandomBetween(0, 4) == 0;
    return set ? RandomBetween(1, 255) : 0;
  });
}

// The list runs row by row. ReferenceSegments picks from it by random index, so another order
// would give other segments.
std::vector<ImagePoint> SetPixels(const Image<u8>& src) {
  std::vector<ImagePoint> points;
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      if (src(x, y) != 0) points.push_back({x, y});
  return points;
}

// Distances can be negative, so `half` is the index of distance 0: a 100 x 50 image at step 1 has
// 2 * 150 + 1 = 301 distances and half = 150. The normals are scaled by 1 / rho, which makes x *
// cosine + y * sine come out in cells.
struct Grid {
  int distances, half;
  std::vector<double> cosines, sines;

  Grid(ImageSize size, ImagePointPolar delta)
      : distances(static_cast<int>(static_cast<float>(2 * (size.width + size.height) + 1) / delta.rho)),
        half((distances - 1) / 2) {
    float theta = 0;
    // The angle is summed in float, so it can drift from the t * delta.theta used in
    // ReferenceLines. The bound is inclusive: one degree gives 3.14159 / 0.0174533 = 179.99, hence
    // t from 0 to 179, 180 angles.
    for (int t = 0; t <= static_cast<int>(3.14159 / delta.theta); ++t, theta += delta.theta) {
      cosines.push_back(std::cos(double{theta}) * (1 / delta.rho));
      sines.push_back(std::sin(double{theta}) * (1 / delta.rho));
    }
  }
  int angles() const { return static_cast<int>(sines.size()); }
};

using Lines = std::vector<std::pair<float, float>>;
using Region = std::optional<std::array<ImagePointPolar, 2>>;

Lines ReferenceLines(const Image<u8>& src, ImagePointPolar delta, int threshold, const Region& region) {
  const Grid grid(src.size(), delta);
  // The index stays a float, since a corner such as 1e10 does not fit an int. Truncation follows
  // the shift: at step 1 with half = 150, rho = -3.5 gives 146.5, then 146, which lets distance -4
  // in.
  const auto indexOf = [&](float rho) { return std::trunc(1 / delta.rho * rho + static_cast<float>(grid.half)); };
  const auto points = SetPixels(src);
  std::map<std::pair<int, int>, int> votes;
  for (int t = 0; t < grid.angles(); ++t) {
    const float theta = static_cast<float>(t) * delta.theta;
    if (region && (theta < (*region)[0].theta || theta > (*region)[1].theta)) continue;
    const int c = static_cast<int>(grid.cosines[t] * 1024), s = static_cast<int>(grid.sines[t] * 1024);
    for (const auto [x, y] : points) {
      // With a region the sum is made in exact integers, without one in floats, which lose low
      // bits beyond 2^24. The two forms can therefore put the same pixel in neighbouring cells.
      const double fixed = region ? x * c + y * s
                                  : double{std::nearbyint(static_cast<float>(x) * static_cast<float>(c) +
                                                          static_cast<float>(y) * static_cast<float>(s))};
      // Halves round up whatever the sign: 1.5 gives 2 and -1.5 gives -1.
      const double r = std::floor(fixed / 1024 + 0.5) + grid.half;
      if (region && (r < indexOf((*region)[0].rho) || r > indexOf((*region)[1].rho))) continue;
      if (r >= 0 && r < grid.distances) ++votes[{t, static_cast<int>(r)}];
    }
  }
  const auto at = [&](int t, int r) { return votes.contains({t, r}) ? votes.at({t, r}) : 0; };
  // Equal keys keep their insertion order, so lines with equal votes stay sorted by angle, then
  // distance.
  std::multimap<int, std::pair<float, float>, std::greater<>> peaks;
  for (const auto& [cell, v] : votes) {
    const auto [t, r] = cell;
    // Strict against the lower neighbour and loose against the upper one, so of two equal
    // neighbours only the first can pass. Cells outside the grid read as 0.
    if (v > threshold && v > at(t, r - 1) && v >= at(t, r + 1) && v > at(t - 1, r) && v >= at(t + 1, r))
      peaks.insert({v, {delta.rho * static_cast<float>(r - grid.half), delta.theta * static_cast<float>(t)}});
  }
  Lines lines;
  for (const auto& peak : peaks) lines.push_back(peak.second);
  return lines;
}

void ExpectReferenceLines(const Image<u8>& src, ImagePointPolar delta, int room, Region region) {
  SCOPED_TRACE(testing::Message() << src.size() << ", step " << delta.rho << ", room " << room
                                  << (region ? ", region" : ""));
  // Computed before the call, which writes clamped angles into the region it is given; that is
  // also why the region is passed by value.
  Lines expected = ReferenceLines(src, delta, 2, region), actual;
  int size = 0, count = -1;
  ASSERT_EQ(vyxiHoughLineGetSize_8u_C1R(src.size(), delta, room, &size), StatusOk);
  const Buffer buffer(size);
  const Array<ImagePointPolar> lines(room);
  const Status status = region ? vyxiHoughLine_Region_8u32f_C1R(src.data(), src.step(), src.size(), lines.data(),
                                                                region->data(), room, &count, delta, 2, buffer.data())
                               : vyxiHoughLine_8u32f_C1R(src.data(), src.step(), src.size(), delta, 2, lines.data(),
                                                         room, &count, buffer.data());
  EXPECT_EQ(status, std::ssize(expected) > room ? StatusWarnTooManyLines : StatusOk);
  expected.resize(std::min<i64>(std::ssize(expected), room));
  for (int i = 0; i < count; ++i) actual.emplace_back(lines[i].rho, lines[i].theta);
  EXPECT_EQ(actual, expected);
}

TEST(HoughLine, MatchesReference) {
  const std::vector<Region> regions = {std::nullopt,
                                       {{{{-1e10f, -1}, {1e10f, 10}}}},
                                       {{{{-3.5f, 0.4f}, {17, 2}}}},
                                       {{{{1, 0}, {1, 0}}}},
                                       {{{{1e4f, 0}, {2e4f, 3}}}}};
  for (const auto& [size, delta, room, region] : Combine(kSizes, kSteps, List(1, 7, 5000), regions))
    if (delta.rho <= static_cast<float>(size.width + size.height))
      ExpectReferenceLines(Drawing(size), delta, room, region);
}

TEST(HoughLine, EachFormKeepsItsRoundingFarFromTheOrigin) {
  const auto src = Drawing({3000, 4});
  ExpectReferenceLines(src, {0.01f, 0.5f}, 5000, std::nullopt);
  // Set columns start at 29001. At angle 0 the cosine is 10240 in fixed point, so products are
  // near 300 million, where floats lie 32 apart and a sum can slip across a cell's rounding edge.
  const auto block = MakeImage<u8>({30000, 3}, 1, [](int x, int, int) { return x > 29000; });
  ExpectReferenceLines(block, {0.1f, kDegree}, 5000, std::nullopt);
  ExpectReferenceLines(block, {0.1f, kDegree}, 5000, {{{{-1e9f, 0}, {1e9f, 4}}}});
}

TEST(HoughLine, SizesAndStatuses) {
  int size = 0, count = 5;
  EXPECT_EQ(vyxiHoughLineGetSize_8u_C1R({100, 50}, {1, kDegree}, 100, &size), StatusOk);
  EXPECT_EQ(size, 31344);
  EXPECT_EQ(vyxiHoughLineGetSize_8u_C1R({100, 50}, {1, kDegree}, 1 << 28, &size), StatusWarnSizeOverflow);
  for (const int room : {-1859, -(1 << 28)})  // a size of 0, and one that wraps to a plausible one
    EXPECT_EQ(vyxiHoughLineGetSize_8u_C1R({100, 50}, {1, kDegree}, room, &size), StatusBadSize);
  // Without lines the size is 29744 bytes, and each line adds 16. The query for 2^28 lines wrote
  // its wrapped result, as 2^32 vanishes in an int, and the refused queries left it alone. A room
  // of -1859 would bring 29744 down to 0.
  EXPECT_EQ(size, 31344 - 1600);
  EXPECT_EQ(vyxiHoughLineGetSize_8u_C1R({100, 50}, {1, 1e-10f}, 1, &size), StatusBadArgument);

  const auto src = FlatImage<u8>({4, 4}, 0);
  const Buffer buffer(1024);
  struct Call {
    const u8* src;
    u8* buffer;
    int* count;
    int step, room = 1, threshold = 1;
    ImagePointPolar delta = {1, 1}, line = {}, region[2] = {{0, -1}, {1, 10}};
    Status operator()() {
      return vyxiHoughLine_Region_8u32f_C1R(src, step, {4, 4}, &line, region, room, count, delta, threshold, buffer);
    }
  };
  Call valid = {src.data(), buffer.data(), &count, src.step()};
  ExpectStatusesInOrder<Call>(valid, {
                                         {"null", [](Call& c) { c.src = nullptr; }, StatusNullPointer},
                                         {"step", [](Call& c) { c.step = 0; }, StatusBadStep},
                                         {"no room", [](Call& c) { c.room = 0; }, StatusBadSize},
                                         {"coarse rho", [](Call& c) { c.delta.rho = 8.01f; }, StatusBadArgument},
                                         {"fine rho", [](Call& c) { c.delta.rho = 0x1p-18f; }, StatusBadArgument},
                                         {"coarse theta", [](Call& c) { c.delta.theta = 3.14159f; }, StatusBadArgument},
                                         {"threshold", [](Call& c) { c.threshold = 0; }, StatusBadArgument},
                                         {"NaN corner", [](Call& c) { c.region[0].rho = NAN; }, StatusEmptyRange},
                                         {"huge buffer", [](Call& c) { c.room = 1 << 28; }, StatusSizeOverflow},
                                     });
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(buffer.IsUntouched());
  // Comes after the buffer check because a successful call may write there. It also clamps the
  // angles of its region in place, from -1 and 10.
  EXPECT_EQ(valid(), StatusOk);
  EXPECT_EQ(valid.region[0].theta, 0);
  EXPECT_EQ(valid.region[1].theta, 3.14159f);
}

// Rounds to single precision, toward zero.
double Chop(double value) {
  // For 0.1 the nearest float is 0.1000000015, which is too large, so the next one toward zero,
  // 0.099999994, is returned.
  const auto nearest = static_cast<float>(value);
  return std::abs(nearest) > std::abs(value) ? std::nextafter(nearest, 0.0f) : nearest;
}

double ChoppedSum(double a, double b) {
  // In double, 1 - 2^-60 gives 1, though the true sum lies just below. Stepping down first makes
  // Chop return 0.99999994.
  const double sum = a + b;
  // A term too small for a double still pulls the sum toward zero.
  return Chop(a * b < 0 && (sum == a || sum == b) ? std::nextafter(sum, 0.0) : sum);
}

struct Search {
  int threshold, length, gap;
};
using Segments = std::vector<std::array<int, 4>>;

// Set pixels are drawn in random order and vote one by one. Once a cell reaches the threshold, the
// line through the pixel just drawn is traced both ways and its pixels are cleared, so segments
// come out in the order found.
Segments ReferenceSegments(const Image<u8>& src, ImagePointPolar delta, Search search) {
  const Grid grid(src.size(), delta);
  const Image<u8> left = src.Clone();
  std::vector<int> votes(i64{grid.angles()} * grid.distances);
  const auto normal = [&](int t) {
    return std::pair<double, double>(static_cast<float>(grid.cosines[t]), static_cast<float>(grid.sines[t]));
  };
  // Adds `change` to the pixel's cell at each angle and returns the angle with the most votes, or
  // -1 if none reaches the threshold. The strict comparison keeps the smallest angle on a tie.
  const auto vote = [&](ImagePoint p, int change) {
    int best = -1, most = search.threshold - 1;
    for (int t = 0; t < grid.angles(); ++t) {
      // The cast cuts toward zero, so -0.9 and 0.9 both land on index `half`, unlike the rounding
      // in ReferenceLines.
      const int r = static_cast<int>(ChoppedSum(Chop(normal(t).first * p.x), Chop(normal(t).second * p.y))) + grid.half;
      if (r < 0 || r >= grid.distances) continue;
      if (const int v = votes[t * grid.distances + r] += change; v > most) most = v, best = t;
    }
    return best;
  };
  Segments segments;
  u64 state = ~u64{0};
  for (auto points = SetPixels(src); !points.empty(); points.pop_back()) {
    // Multiply with carry: the low half is the draw, the high half carries into the next. A pixel
    // that was already claimed still uses up a draw, which keeps the sequence in step.
    state = (state >> 32) + u64{static_cast<u32>(state)} * 0xF83F630A;
    std::swap(points[static_cast<u32>(state) % points.size()], points.back());
    const ImagePoint start = points.back();
    const int t = left(start.x, start.y) != 0 ? vote(start, 1) : -1;
    if (t < 0) continue;
    const auto [c, s] = normal(t);
    // Dividing by the larger component moves that axis one whole pixel per step. The direction
    // (-s, c) runs along the line; at angle 0 it is (0, 1), down a column.
    const double major = std::max(std::abs(c), std::abs(s));
    const double dx = std::trunc(Chop(-s * 65536 / major)) / 65536, dy = std::trunc(Chop(c * 65536 / major)) / 65536;
    std::vector<ImagePoint> claimed = {start};
    ImagePoint ends[2] = {start, start};
    for (const int side : {0, 1}) {
      // With search.gap = 1 a single hole is crossed and a second in a row ends the trace. Ends
      // move on set pixels alone, so a trailing hole stays outside the segment.
      for (int i = 1, gap = 0; gap <= search.gap; ++i) {
        const int k = side == 0 ? i : -i;
        const ImagePoint p = {static_cast<int>(std::floor(start.x + 0.5 + k * dx)),
                              static_cast<int>(std::floor(start.y + 0.5 + k * dy))};
        if (p.x < 0 || p.y < 0 || p.x >= src.width() || p.y >= src.height()) break;
        gap = left(p.x, p.y) != 0 ? 0 : gap + 1;
        if (gap == 0) claimed.push_back(ends[side] = p);
      }
    }
    const bool good =
        std::abs(ends[0].x - ends[1].x) >= search.length || std::abs(ends[0].y - ends[1].y) >= search.length;
    // Pixels of a segment that is too short are cleared too, but votes stay. A good one also takes
    // votes from pixels not drawn yet, so counts can fall below zero.
    for (const ImagePoint p : claimed) {
      left(p.x, p.y) = 0;
      if (good) vote(p, -1);
    }
    if (good) segments.push_back({ends[0].x, ends[0].y, ends[1].x, ends[1].y});
  }
  return segments;
}

std::pair<Status, Segments> FindSegments(const Image<u8>& src, ImagePointPolar delta, Search search, int room) {
  int specSize = 0, bufferSize = 0, count = -1;
  EXPECT_EQ(vyxiHoughProbLineGetSize_8u_C1R(src.size(), delta, &specSize, &bufferSize), StatusOk);
  const Buffer spec(specSize), buffer(bufferSize);
  EXPECT_EQ(vyxiHoughProbLineInit_8u32f_C1R(src.size(), delta, 0, spec.as<HoughProbLineSpec>()), StatusOk);
  const Array<ImagePoint> ends(2 * i64{room});
  const Status status =
      vyxiHoughProbLine_8u32f_C1R(src.data(), src.step(), src.size(), search.threshold, search.length, search.gap,
                                  ends.data(), room, &count, buffer.data(), spec.as<HoughProbLineSpec>());
  // A rounding mode left behind would change later float arithmetic on this thread.
  EXPECT_EQ(_MM_GET_ROUNDING_MODE(), u32{_MM_ROUND_NEAREST});
  Segments segments;
  for (i64 i = 0; i < count; ++i)
    segments.push_back({ends[2 * i].x, ends[2 * i].y, ends[2 * i + 1].x, ends[2 * i + 1].y});
  return {status, segments};
}

TEST(HoughProbLine, MatchesReference) {
  for (const auto& [size, delta, search, room] :
       Combine(kSizes, kSteps, List<Search>({1, 0, 0}, Search{4, 5, 1}, Search{9, 12, 3}), List(2, 2000))) {
    const auto src = Drawing(size);
    Segments expected = ReferenceSegments(src, delta, search);
    const Status status = std::ssize(expected) > room ? StatusWarnTooManyLines : StatusOk;
    expected.resize(std::min<i64>(std::ssize(expected), room));
    EXPECT_EQ(FindSegments(src, delta, search, room), std::pair(status, expected))
        << size << ", step " << delta.rho << ", threshold " << search.threshold;
  }
}

TEST(HoughProbLine, CoordinatesAndVotesPass16Bits) {
  const auto far = MakeImage<u8>({70000, 1}, 1, [](int x, int, int) { return x == 69999; });
  EXPECT_EQ(FindSegments(far, {1, 1}, {1, 0, 0}, 1).second, (Segments{{69999, 0, 69999, 0}}));
  // An angle step of 4 leaves angle 0 alone, so the whole column votes for one cell. It must count
  // to 35000, beyond a signed 16-bit value, before the first trace starts.
  EXPECT_EQ(FindSegments(FlatImage<u8>({1, 40000}, 1), {1, 4}, {35000, 0, 0}, 1).second, (Segments{{0, 39999, 0, 0}}));
}

TEST(HoughProbLine, SizesAndStatuses) {
  int specSize = 0, bufferSize = 0;
  EXPECT_EQ(vyxiHoughProbLineGetSize_8u_C1R({100, 50}, {1, kDegree}, &specSize, &bufferSize), StatusOk);
  EXPECT_EQ(specSize, 1452);
  // 100 pixels at one bit each round up to 13 bytes a row; then come 4 bytes for each pixel and
  // for each of the 301 x 180 cells.
  EXPECT_EQ(bufferSize, 50 * 13 + 4 * (5000 + 301 * 180));
  EXPECT_EQ(vyxiHoughProbLineGetSize_8u_C1R({30000, 30000}, {1, 1}, &specSize, &bufferSize), StatusSizeOverflow);
  // These three calls pin the order of the checks: size, then step, then pointer.
  EXPECT_EQ(vyxiHoughProbLineInit_8u32f_C1R({0, 1}, {0, 1}, 0, nullptr), StatusBadSize);
  EXPECT_EQ(vyxiHoughProbLineInit_8u32f_C1R({1, 1}, {1, 1e-10f}, 0, nullptr), StatusBadArgument);
  EXPECT_EQ(vyxiHoughProbLineInit_8u32f_C1R({1, 1}, {1, 1}, 0, nullptr), StatusNullPointer);
  // An angle step so fine that the table of normals passes 2 GiB: the query refuses it, and so does Init, but only
  // once it has a spec to refuse. Nothing is written to the record.
  EXPECT_EQ(vyxiHoughProbLineGetSize_8u_C1R({1, 1}, {1, 5e-9f}, &specSize, &bufferSize), StatusSizeOverflow);
  EXPECT_EQ(vyxiHoughProbLineInit_8u32f_C1R({10, 10}, {1, 5e-9f}, 0, nullptr), StatusNullPointer);
  const Buffer tooSmall(12);
  EXPECT_EQ(vyxiHoughProbLineInit_8u32f_C1R({10, 10}, {1, 5e-9f}, 0, tooSmall.as<HoughProbLineSpec>()),
            StatusSizeOverflow);
  EXPECT_TRUE(tooSmall.IsUntouched());

  const auto src = FlatImage<u8>({3, 3}, 1);
  for (const Search bad : {Search{0, 0, 0}, Search{1, -1, 0}, Search{1, 0, -1}})
    EXPECT_EQ(FindSegments(src, {1, 1}, bad, 1).first, StatusBadArgument);
  // No distance at all takes a vote.
  EXPECT_EQ(FindSegments(src, {100, 1}, {1, 0, 0}, 1), std::pair(Status{StatusOk}, Segments{}));
}

}  // namespace
}  // namespace vyx::test
