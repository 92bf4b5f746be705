// What NaNs and signed zeros make of the extremes, against models of the vector lanes. The models find a minimum, and
// work on a row's elements as they lie in memory; a maximum is the minimum of the negated image.

#include "sample.h"

namespace vyx::test {
namespace {

// Predicts the minimum and maximum of float images that hold NaNs or zeros of both signs, by
// replaying lane by lane the order in which elements are compared. M returns its second operand on
// a tie or a NaN, so M(NaN, 2) is 2 but M(2, NaN) is NaN, and the order of operands matters
// throughout. Model has one method for each choice of outputs: ByRows, WithOtherValue and Alone.
// ExpectPlans fills a sample, calls the export with matching pointers and compares; for the
// maximum it runs the model with sign -1 and negates the result.
float M(float a, float b) { return a < b ? a : b; }
// Which lane holds a NaN decides whether it survives: one in l[7] is the right operand at each
// level and reaches the result, while one in l[0] is replaced by l[4] at once.
float Reduce8(const float* l) { return M(M(M(l[0], l[4]), M(l[2], l[6])), M(M(l[1], l[5]), M(l[3], l[7]))); }

struct Found {
  float value;
  int x, y;
};

template <int C>
struct Model {
  const Sample<float, C>& s;
  bool masked;
  float sign;
  int w = s.size.width, h = s.size.height;

  // Past the end of the row this is infinity, which leaves a number in a lane alone but replaces a
  // NaN, as M(NaN, INFINITY) is INFINITY.
  float Element(int i, int y) const { return i < w * C ? sign * s.first(0, y, i) : INFINITY; }
  float Pixel(int x, int y) const { return !masked || s.mask(x, y) ? Element(x * C + s.c, y) : INFINITY; }
  int Head(int y, int alignment) const { return static_cast<int>(BytesToAlignment(&s.first(0, y), alignment) / 4); }

  // Searches only row found.y, from the left. Zeros match whatever their sign, and a NaN matches
  // nothing, in which case found comes back unchanged. The mask is tested separately because Pixel
  // gives infinity for unselected pixels, which could equal the value sought.
  Found Located(Found found, float sought) const {
    for (int x = 0; x < w; ++x)
      if ((!masked || s.mask(x, found.y)) && Pixel(x, found.y) == sought) return {found.value, x, found.y};
    return found;
  }

  // Both values with a location, and everything under a mask, whose first pixel is selected.
  Found ByRows() const {
    Found best = {masked ? Pixel(0, 0) : INFINITY, 0, 0};
    float carried = best.value;
    for (int y = 0; y < h; ++y) {
      // Whole groups of eight run from head to tail: w = 21 and head = 3 give tail = 21 - 18 % 8 =
      // 19.
      const int head = C == 1 && Head(y, 32) <= w ? Head(y, 32) : 0, tail = w - (w - head) % 8;
      const auto scalars = [&](int begin, int end) {
        // The pixel is the left operand here, so a NaN pixel is passed over, but a NaN already
        // carried stays.
        for (int x = begin; x < end; ++x) carried = M(Pixel(x, y), carried);
        if (carried < best.value) best = {carried, 0, y};
      };
      if (C == 1 && masked) scalars(0, head);
      std::vector<float> lanes(8, carried);
      const auto step = [&](int begin, int end) {
        // Here the pixel is on the right: a NaN enters its lane and the next pixel in that lane
        // replaces it. With three channels the lanes take pixels 0, 3, 6, 1, 4, 7, 2, 5 of the
        // group.
        for (int i = 0; i < 8; ++i) lanes[i] = M(lanes[i], begin + i < end ? Pixel(begin + i * C % 8, y) : INFINITY);
      };
      if (C == 1 && !masked && head) step(0, head);
      for (int x = head; x < (C == 1 && !masked ? w : tail); x += 8) step(x, w);
      carried = Reduce8(lanes.data());
      // The value follows the lanes even when it is NaN, but the row moves only for a strictly
      // smaller one.
      if (C == 1) best = {carried, 0, carried < best.value ? y : best.y};
      // Needed with three channels even if no pixels are left, since scalars also updates best.
      if (C == 3 || masked) scalars(tail, w);
    }
    return Located(best, best.value);
  }

  // Both values alone.
  float WithOtherValue() const {
    // From here best is the right operand each time, so a NaN in the first pixel makes the whole
    // result NaN.
    float best = Pixel(0, 0);
    const int tail = w < (C == 1 ? 11 : 15) ? 0 : w / 8 * 8, count = C == 1 ? 16 : 24;
    for (int y = 0; y < h; ++y) {
      std::vector<float> l(24, INFINITY);
      for (int i = 0; i < tail * C; ++i) l[i % count] = M(l[i % count], Element(i, y));
      const auto p = [&](int i) { return M(l[i], l[i + 12]); };
      const auto q = [&](int i) { return M(l[i + 8], l[i + 20]); };
      const auto r = [&](int i) { return M(l[i + 16], l[i + 4]); };
      // Each entry joins the eight elements of one channel; entry 0 takes 0, 12, 18, 6, 9, 21, 3
      // and 15.
      const float ofChannel[] = {M(M(p(0), r(2)), M(q(1), p(3))), M(M(r(0), q(2)), M(p(1), r(3))),
                                 M(M(q(0), p(2)), M(r(1), q(3)))};
      for (int i = 0; i < 8; ++i) l[i] = M(l[i], l[i + 8]);
      best = M(C == 1 ? Reduce8(l.data()) : ofChannel[s.c], best);
      for (int x = tail; x < w; ++x) best = M(Pixel(x, y), best);
    }
    return best;
  }

  // Adds a row to the four-lane accumulators in l, and reduces them.
  float AddToFours(std::vector<float>& l, int y) const {
    int i = 0;
    const auto step = [&](int first, int count) {
      for (int k = 0; k < 4; ++k) l[first + k] = M(l[first + k], k < count ? Element(i + k, y) : INFINITY);
      i += count;
    };
    if (C == 3) {
      while (i < 3 * w) step(i % 12, 4);
      const float ofChannel[] = {M(M(l[3], l[9]), M(l[6], l[0])), M(M(l[7], l[1]), M(l[10], l[4])),
                                 M(M(l[11], l[5]), M(l[2], l[8]))};
      return ofChannel[s.c];
    }
    // Walks up to a 16-byte boundary, two elements before one: a head of 3 is a step of 2 and a
    // step of 1.
    for (const int count : {2, 1})
      if (Head(y, 16) < w && Head(y, 16) & count) step(0, count);
    while (w - i >= 8) step(0, 4), step(4, 4);
    for (const int count : {4, 2, 1})
      if (w - i >= count) step(0, count);
    return M(M(M(l[1], l[5]), M(l[3], l[7])), M(M(l[0], l[4]), M(l[2], l[6])));
  }

  // One value, without its location and with it.
  std::pair<float, Found> Alone() const {
    std::vector<float> running(12, INFINITY);
    // A column of w means not found, and stays if Located has no match.
    Found best = {C == 1 ? INFINITY : Pixel(0, 0), w, 0};
    float soFar = 0;
    for (int y = 0; y < h; ++y) {
      std::vector<float> fresh(12, INFINITY);
      soFar = AddToFours(running, y);
      if (const float v = C == 1 ? soFar : AddToFours(fresh, y); v < best.value) best = {v, w, y};
    }
    return {soFar, Located(best, C == 1 ? soFar : best.value)};
  }
};

template <int C>
void ExpectPlans() {
  // The repeated 0 and 1 give each kind of content three random fills.
  for (const auto& test : Combine(kAwkwardLengths, List(1, 4), List(0, 1, 0, 1, 0, 1))) {
    const Sample<float, C> s({get<0>(test), get<1>(test)});
    const bool zeros = get<2>(test);
    s.mask(0, 0) = 1;
    s.first.Fill([&](int, int, int) {
      return zeros ? List(0.0f, -0.0f)[RandomBetween(0, 1)] : RandomBetween(0, 4) ? RandomValue<float>() : NAN;
    });
    SCOPED_TRACE(testing::PrintToString(test) + ", channel " + std::to_string(s.c));

    float v[2];
    ImagePoint at[2];
    const auto expect = [&](int side, Found found, bool located = true) {
      EXPECT_PRED2(Same, v[side], side ? -found.value : found.value) << "side " << side;
      EXPECT_TRUE(!located || (at[side].x == found.x && at[side].y == found.y)) << "side " << side;
    };
    for (const bool masked : {true, false}) {
      const Model<C> low = {s, masked, 1}, high = {s, masked, -1};
      CallExtrema(s.arguments(), masked, &v[0], &v[1], &at[0], &at[1]);
      // With one channel and no mask, extremes that don't compare as ordered, such as a NaN, are
      // reported at (-1, 0) on both sides.
      const bool unordered = C == 1 && !masked && !(v[1] >= v[0]);
      expect(0, unordered ? Found{low.ByRows().value, -1, 0} : low.ByRows());
      expect(1, unordered ? Found{high.ByRows().value, -1, 0} : high.ByRows());
      if (masked) continue;

      CallExtrema(s.arguments(), false, &v[0], &v[1], nullptr, nullptr);
      expect(0, {low.WithOtherValue(), 0, 0}, false);
      expect(1, {high.WithOtherValue(), 0, 0}, false);
      CallExtrema(s.arguments(), false, &v[0], nullptr, nullptr, nullptr);
      CallExtrema(s.arguments(), false, nullptr, &v[1], nullptr, nullptr);
      expect(0, {low.Alone().first, 0, 0}, false);
      expect(1, {high.Alone().first, 0, 0}, false);
      CallExtrema(s.arguments(), false, &v[0], nullptr, &at[0], nullptr);
      CallExtrema(s.arguments(), false, nullptr, &v[1], nullptr, &at[1]);
      expect(0, low.Alone().second);
      if (C == 3) expect(1, high.Alone().second);
    }
  }
}

TEST(FloatExtrema, OneChannelFollowsItsLanes) { ExpectPlans<1>(); }
TEST(FloatExtrema, ThreeChannelsFollowTheirLanes) { ExpectPlans<3>(); }

}  // namespace
}  // namespace vyx::test
