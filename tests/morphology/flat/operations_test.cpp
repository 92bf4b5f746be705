/*
 * Checks the flat morphology kernels against a slow reference that follows the definitions pixel
 * by pixel. A Case carries the form, region, mask, border and mode, from which Reference builds
 * the expected image out of one or two folds and, for some operations, a difference.
 * ExpectMatchesReference draws a source with the margins that the border flags let a stage read,
 * computes the expected image, and only then calls the form with what Prepare made. The float
 * tests pin down the order of comparisons, on which results with NaNs and signed zeros depend;
 * three of them spell out the steps or chain calls instead of using Reference.
 */
#include <cfloat>

#include "core/checks.h"
#include "fixture.h"

namespace vyx::test {
namespace {

struct Case {
  Form form;
  ImageSize roi;
  Mask mask;
  BorderType border;
  int mode = 0;
  // The region that spec and buffer are sized for, which may be larger than roi. The initialiser
  // copies roi, so this field has to stay declared after it.
  ImageSize preparedFor = roi;

  bool IsBits() const { return form.member.type == DataType1u; }
  bool OpensOrCloses() const { return form.HasTwoStages() && form.operation != kGradient; }
  Margin Reach() const {
    // A width of 4 has offsets -1 to 2, or -2 to 1 once turned about the anchor, so 2 columns on
    // both sides cover either.
    return {mask.size.height / 2, mask.size.height / 2, mask.size.width / 2, mask.size.width / 2};
  }

  // The border as the stage that reads the source sees it.
  BorderType FirstBorder(bool dilates) const {
    // Bits 8 to 11 mark sides in memory for the first stage alone. Where they count, they move
    // onto the side flags in bits 4 to 7, so 0x401 is read as 0x41; elsewhere they are dropped. In
    // the narrow form they count only when k8uC1 dilates. That test compares addresses, so
    // form.member must refer into kMembers and not to a copy.
    const bool folds = form.wide ? OpensOrCloses() || (!form.HasTwoStages() && !IsBits())
                                 : dilates && &form.member == &kMembers[k8uC1];
    return (border & 0xFF) | (folds ? border >> 4 & 0xF0 : 0);
  }
  BorderType SecondBorder() const {
    // The narrow second stage has no side in memory: its flags are cut off, and a source wholly in
    // memory turns into a neutral border. The wide form keeps its side flags for the intermediate
    // image.
    return form.wide ? border & 0xFF : border == BorderInMemory ? BorderNeutral : border & 15;
  }
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  // The border has to stay last, because std::hex remains set on the stream and would change the
  // numbers after it.
  return out << "operation " << c.form.operation << (c.form.wide ? "_L" : "") << ", type " << c.form.member.type << " C"
             << c.form.member.channels << ", region " << c.roi << " of " << c.preparedFor << ", mask " << c.mask.size
             << ", mode " << c.mode << ", border 0x" << std::hex << c.border;
}

// ---- The reference. A bit-packed image is an image of bool.

std::vector<ImagePoint> Offsets(const Case& c, bool second) {
  const auto [w, h] = c.mask.size;
  // An even side is anchored at its lower middle: width 4 gives ax = 1 and offsets -1 to 2.
  const int ax = (w - 1) / 2, ay = (h - 1) / 2;
  std::vector<ImagePoint> offsets;
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      if (!c.mask(x, r)) continue;
      if (!second || c.mode % 2 == 1) {
        offsets.push_back({x - ax, r - ay});
      } else {
        // Even modes reflect the mask for the second stage, and the forms differ by one on an even
        // side. At width 4 the wide form stays in the same window, so columns 0 and 3 go to 2 and
        // -1, while the narrow form turns about the anchor and gives 1 and -2.
        offsets.push_back(c.form.wide ? ImagePoint{w - 1 - x - ax, h - 1 - r - ay} : ImagePoint{ax - x, ay - r});
      }
    }
  }
  // An empty mask acts as its anchor alone, so that each pixel is folded from itself.
  return offsets.empty() ? std::vector<ImagePoint>{{0, 0}} : offsets;
}

template <typename T>
Image<T> Stage(const Image<T>& src, const std::vector<ImagePoint>& offsets, bool dilates, BorderType border,
               const T* value, Margin margin = {}) {
  const T start = dilates ? kLowest<T> : kHighest<T>, neutral[] = {start, start, start, start};
  // A neutral border is rewritten as kind 6 with the start value in all four channels, so a pixel
  // outside can never beat one inside. The side flags are kept.
  if ((border & 15) == BorderNeutral) return Stage(src, offsets, dilates, (border & 0xF0) | 6, neutral, margin);
  const auto fold = [&](int x, int y, int c) {
    T best = start;
    for (const ImagePoint d : offsets) {
      const T next = Extended(src, x + d.x, y + d.y, c, border, value);
      // The held value stays only if it strictly wins, so a tie or a NaN on either side takes the
      // newer pixel: 1, NaN, 2 folds to 2, but 1, 2, NaN folds to NaN. This makes the order of the
      // offsets matter for floats.
      if (!(dilates ? best > next : best < next)) best = next;
    }
    return best;
  };
  return MakeImage<T>(src.size(), src.channels(), fold, {margin});
}

template <typename T>
Image<T> Reference(const Case& c, const Image<T>& src, const T* value) {
  const Operation operation = c.form.operation;
  const auto first = [&](bool dilates, bool second = false, Margin margin = {}) {
    return Stage(src, Offsets(c, second), dilates, c.FirstBorder(dilates), value, margin);
  };
  const auto difference = [&](const Image<T>& a, const Image<T>& b) {
    // The wide form cuts negative differences to 0 in modes below 4, except for the gradient; the
    // narrow form does so for floats alone. It shows only in signed types, since the range of an
    // unsigned one ends at 0 anyway.
    const bool clamps = c.form.wide ? operation != kGradient && c.mode < 4 : kIs<T, float>;
    return MakeImage<T>(c.roi, src.channels(), [&](int x, int y, int k) {
      const auto exact = a(x, y, k) - b(x, y, k), kept = clamps && exact < 0 ? 0 : exact;
      // Integers saturate: in 16s, 32767 - (-32768) = 65535 is stored as 32767.
      return kIs<T, float> ? kept : std::clamp<decltype(kept)>(kept, kLowest<T>, kHighest<T>);
    });
  };
  if (!c.form.HasTwoStages()) return first(operation == kDilate);
  // The wide gradient erodes with the second-stage offsets, hence with the reflected mask in even
  // modes.
  if (operation == kGradient) return difference(first(true), first(false, c.form.wide));

  const bool closes = operation == kClose || operation == kBlackhat;
  // The first stage is also computed outside the region on the sides that the second border takes
  // from memory, since the second stage reads those pixels.
  Image<T> result = Stage(first(closes, false, c.Reach().InMemory(c.SecondBorder())), Offsets(c, true), !closes,
                          c.SecondBorder(), value);
  if (operation == kTophat) return difference(src, result);
  if (operation == kBlackhat) return difference(result, src);
  return result;
}

// ---- Running a case

// An image with its margin, packed at a random bit offset into exactly the bytes that hold it.
struct Packed {
  Margin margin;
  int firstBit = RandomBetween(0, 7), lead = RandomBetween(0, 2);  // lead: whole bytes moved into the offset
  // Allocate reads margin and firstBit, so bytes must stay declared after both.
  Image<u8> bytes;

  Packed(const Image<bool>& image, int leastStep) : margin(image.margin()), bytes(Allocate(image, leastStep)) {
    for (int y = -margin.top; y < image.height() + margin.bottom; ++y)
      for (int x = -margin.left; x < image.width() + margin.right; ++x) Set(x, y, image(x, y));
  }
  Image<u8> Allocate(const Image<bool>& image, int leastStep) const {
    // Rounds up to whole bytes: first bit 3, margins of 1 and 10 pixels make 15 bits, hence 2
    // bytes.
    const int width = (firstBit + margin.left + image.width() + margin.right + 7) / 8;
    return RandomImage<u8>({width, margin.top + image.height() + margin.bottom}, 1,
                           {.padding = std::max(leastStep - width, 0)});
  }
  u8& Byte(int x, int y) const { return bytes((firstBit + margin.left + x) / 8, margin.top + y); }
  int Bit(int x) const { return 1 << (firstBit + margin.left + x) % 8; }
  // Changes one bit, the lowest of a byte being its first pixel, and leaves the neighbours as they
  // were.
  void Set(int x, int y, bool value) const { Byte(x, y) = value ? Byte(x, y) | Bit(x) : Byte(x, y) & ~Bit(x); }
  u8* data() const { return &Byte(0, 0) - lead; }
  // Pointer and offset move together, so they still name pixel (0, 0): with first bit 3, a left
  // margin of 6 and lead 2, the offset is 1 + 16 = 17 from two bytes earlier.
  int offset() const { return (firstBit + margin.left) % 8 + 8 * lead; }
};

template <typename T>
void ExpectMatchesReference(const Case& c, const std::function<T()>& draw) {
  const int channels = c.form.member.channels;
  // Both directions are joined because a gradient dilates and erodes the same source, possibly
  // with different sides in memory.
  const Margin near = c.Reach().InMemory(c.FirstBorder(true) | c.FirstBorder(false));
  const Margin far = c.Reach().InMemory(c.OpensOrCloses() ? c.SecondBorder() : 0);
  // The margins add up, as the first stage reaches out from pixels already outside the region: a
  // mask 5 high with the top in memory for both stages needs 2 + 2 rows.
  const Margin margin = {near.top + far.top, near.bottom + far.bottom, near.left + far.left, near.right + far.right};
  const auto src = MakeImage<T>(c.roi, channels, [&](int, int, int) { return draw(); }, {margin});
  const auto value = MakeImage<T>({1, 1}, channels, [&](int, int, int) { return draw(); });
  // This has to precede the call, which may overwrite src when it runs in place.
  const Image<T> expected = Reference(c, src, value.data());
  const Prepared prepared = Prepare(c.form, c.preparedFor, c.mask, c.mode);

  if constexpr (kIs<T, bool>) {
    // Wide openings and closings of bits want a step of at least one byte a pixel, although the
    // rows are packed.
    const int leastStep = c.form.wide && c.OpensOrCloses() ? c.roi.width : 0;
    const Packed from(src, leastStep), to(expected, leastStep);
    const Image<u8> expectedBytes = to.bytes.Clone();
    // The destination starts as the expected image, and only the region's bits are scrambled after
    // the copy. Comparing whole bytes then also shows whether the kernel kept the bits beside the
    // region.
    for (int i = 0; i < c.roi.width * c.roi.height; ++i) to.Set(i % c.roi.width, i / c.roi.width, RandomBits() & 1);
    // True is passed as 0x80, so a kernel that tested just the lowest bit of the constant would
    // fail.
    const u8 valueByte = value(0, 0) ? 0x80 : 0;
    ASSERT_EQ(c.form({from.data(), from.bytes.step(), from.offset(), to.data(), to.bytes.step(), to.offset(),
                      Widen(c.roi), c.border, &valueByte, prepared.spec.data(), prepared.buffer.data()}),
              StatusOk)
        << c;
    ASSERT_TRUE(Identical(to.bytes, expectedBytes)) << c;
  } else {
    const bool inPlace = IsOneOf(c.form.operation, kOpen, kClose) && RandomBits() % 4 == 0;
    const Image<T> separate(c.roi, channels);
    const Image<T>& dst = inPlace ? src : separate;
    ASSERT_EQ(c.form({src.data(), src.step(), 0, dst.data(), dst.step(), 0, Widen(c.roi), c.border, value.data(),
                      prepared.spec.data(), prepared.buffer.data()}),
              StatusOk)
        << c;
    ASSERT_TRUE(Identical(dst, expected)) << c;
  }
}

void ExpectMatchesReference(const Case& c) {
  switch (c.form.member.type) {
    case DataType8u: return ExpectMatchesReference<u8>(c, [] { return RandomBits(); });
    case DataType16u: return ExpectMatchesReference<u16>(c, [] { return RandomBits(); });
    case DataType16s: return ExpectMatchesReference<i16>(c, [] { return RandomBits(); });
    case DataType32f: return ExpectMatchesReference<float>(c, RandomValue<float>);
    default:  // so few pixels of the winning kind that about half the windows hold one
      const bool winner = IsOneOf(c.form.operation, kDilate, kClose, kBlackhat);
      // With 9 mask elements, one pixel in 10 has the winning value; evenly mixed bits would let
      // nearly every window win.
      return ExpectMatchesReference<bool>(c, [&] { return (RandomBits() % (c.mask.bytes.size() + 1) == 0) == winner; });
  }
}

template <typename T>
T AnyOf(const std::vector<T>& values) {
  // The list must not be empty, and a repeated entry is drawn more often.
  return values[RandomBits() % values.size()];
}

// A shape for each kernel: rectangles, crosses, one run in each row, scattered elements, none.
Mask RandomMask(int largest) {
  const ImageSize size = {RandomBetween(1, largest), RandomBetween(1, largest)};
  // The side is made odd, so it can exceed largest by one, and the arms may cross away from the
  // centre.
  const int side = size.width | 1, column = RandomBetween(0, side - 1), row = RandomBetween(0, side - 1);
  switch (RandomBetween(0, 7)) {
    case 0: return FullMask({3, 3});
    case 1: return FullMask({size.width | 1, size.height | 1});
    case 2: return FullMask(size);
    case 3: return MakeMask({side, side}, [=](int c, int r) { return c == column || r == row; });
    // Rows start at 0 to 3 and end up to 4 columns early, so in a narrow mask some rows are empty.
    case 4: return MakeMask(size, [=](int c, int r) { return c >= (r * 7 + row) % 4 && c < size.width - r * r % 5; });
    case 5: return MaskOf(3, ".#.###.#.");
    default: return MakeMask(size, [odds = RandomBetween(2, 12)](int, int) { return RandomBits() % odds == 0; });
  }
}

BorderType RandomBorder(const Form& form) {
  // The narrow gradient refuses flags above 0xFF and the neutral kind, so neither is drawn for it.
  const bool isStrict = form.operation == kGradient && !form.wide;
  if (RandomBits() % 12 == 0) return BorderInMemory;
  const BorderType kind = AnyOf(
      List<BorderType>(BorderReplicate, BorderConstant, isStrict ? 1 : 5, form.member.type == DataType1u ? 6 : 3));
  // Combining two draws with & sets each permitted flag in about a quarter of the cases.
  return kind | (RandomBits() & RandomBits() & (isStrict ? 0xF0 : 0xFF0));
}

class Flat : public testing::TestWithParam<int> {
 protected:
  const Member& member = kMembers[GetParam()];
};
INSTANTIATE_TEST_SUITE_P(Members, Flat, testing::Range<int>(k8uC1, k1u + 1));

TEST_P(Flat, EveryOperationMatchesItsDefinition) {
  // 7 and 2 have no common factor, so 420 rounds give each of the 14 pairs of operation and form
  // 30 cases. An ASSERT leaves only the helper, hence the check of HasFailure.
  for (int i = 0; i < 420 && !HasFailure(); ++i) {
    const Form form = {member, Operation(i % 7), i % 2 == 1};
    const ImageSize roi = {AnyOf(kAwkwardLengths), RandomBetween(1, 14)};
    Case c = {form, roi, RandomMask(AnyOf(List(4, 6, 11))), RandomBorder(form)};
    if (form.HasTwoStages()) c.mode = AnyOf(List(0, 0, 1, 4, 5));
    ExpectMatchesReference(c);
  }
}

// Past the tile, the longest reach that it holds, the columns of one band, and the shortest rows that use chords.
TEST_P(Flat, LongRowsAndLargeMasks) {
  const auto disc = MakeMask({11, 11}, [](int c, int r) { return (c - 5) * (c - 5) + (r - 5) * (r - 5) <= 25; });
  const auto scattered = MakeMask({129, 2}, [](int, int) { return RandomBits() % 3 == 0; });
  const std::vector<std::pair<ImageSize, Mask>> cases = {
      {{2100 / member.channels, 10}, FullMask({5, 5})},
      {{1100, 5}, FullMask({3, 3})},
      {{150, 9}, FullMask({13, 5})},
      {{150, 9}, FullMask({15, 7})},
      {{150, 9}, FullMask({37, 5})},
      {{140, 2}, FullMask({97, 1})},
      {{40, 4}, FullMask({387, 3})},
      {{170, 13}, disc},
      {{1, 2}, scattered},
      {{140, 3}, scattered},
  };
  for (const auto& [roi, mask] : cases) {
    for (const Operation operation : {kDilate, kErode}) {
      const Form form = {member, operation, RandomBits() % 2 == 0};
      ExpectMatchesReference({form, roi, mask, RandomBorder(form)});
    }
  }
}

// Thin regions are bordered whole, which takes more room than the strips of the region that the buffer was sized for.
TEST_P(Flat, WideBufferServesSmallerRegions) {
  // The last size in each case below is the larger region that Prepare gets; the call itself runs
  // on the first one.
  for (const auto& [operation, border] : Combine(List(kOpen, kGradient), List<BorderType>(0x01, 0x41, 0x31, 0xF0))) {
    const Form form = {member, operation, true};
    ExpectMatchesReference({form, {3, 200}, FullMask({3, 3}), border, 0, {4, 200}});
    ExpectMatchesReference({form, {1, 300}, FullMask({1, 3}), border, 0, {2, 300}});
    ExpectMatchesReference({form, {200, 3}, FullMask({3, 3}), border, 0, {200, 4}});
    ExpectMatchesReference({form, {30, 6}, FullMask({5, 5}), border, 0, {4000, 6}});
  }
}

// ---- Floats: the order of the steps

float SpecialFloat() {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  return AnyOf(List(std::nanf(""), 0.0f, -0.0f, 1, -1, kInfinity, kInfinity, -kInfinity, -kInfinity));
}

TEST(FlatFloats, MasksFoldInMaskOrder) {
  // The mask's offsets are (-1, 0), (1, 0) and (0, 1), and the kernel has to compare in just that
  // order.
  for (const auto& [index, operation] : Combine(List(k32fC1, k32fC3), List(kDilate, kErode)))
    ExpectMatchesReference<float>({{kMembers[index], operation, false}, {70, 9}, MaskOf(3, "#.#.#."), BorderReplicate},
                                  SpecialFloat);
}

TEST(FlatFloats, RectanglesKeepTheirOrderOfSteps) {
  const ImageSize roi = {45, 12};
  for (const auto& [size, operation] :
       Combine(List(ImageSize{3, 3}, ImageSize{5, 3}, ImageSize{3, 7}, ImageSize{7, 5}, ImageSize{1, 3}),
               List(kDilate, kErode))) {
    const auto [w, h] = std::pair(size.width, size.height);
    const auto src = MakeImage<float>(roi, 1, [](int, int, int) { return SpecialFloat(); }, {MarginFor(0xF0, 3)});
    const Image<float> dst(roi), expected(roi);
    const bool dilates = operation == kDilate;
    const auto pick = [=](float a, float b) { return (dilates ? a > b : a < b) ? a : b; };
    const auto fold = [&](int x, int taps, auto tap) {
      // Starting from the first tap keeps an infinity that FLT_MAX would replace: a dilation of
      // nothing but -infinity gives -infinity in columns 0 to 31 with 3 or 5 taps, and -FLT_MAX
      // otherwise.
      float best = (taps == 3 || taps == 5) && x < 32 ? tap(0) : pick(dilates ? -FLT_MAX : FLT_MAX, tap(0));
      for (int k = 1; k < taps; ++k) best = pick(best, tap(k));
      return best;
    };
    for (int y = 0; y < roi.height; ++y) {
      for (int x = 0; x < roi.width; ++x) {
        const auto slot = [&, w = w, h = h](int s) {
          // Row results are folded by their slot in a ring of h, not from top to bottom: for y = 4
          // and h = 3, slots 0, 1, 2 hold rows 5, 3, 4.
          const int row = y + (s - y % h + h) % h - h / 2;
          return fold(x, w, [&](int k) { return src(x + k - w / 2, row); });
        };
        const auto column = [&](int d) { return pick(pick(src(x + d, y - 1), src(x + d, y)), src(x + d, y + 1)); };
        // The column where the 32-byte block around x begins; it is negative if the block starts
        // before the row.
        const int block = x - reinterpret_cast<std::uintptr_t>(&dst(x, y)) % 32 / 4;
        expected(x, y) = w != 3 || h != 3                       ? fold(x, h, slot)
                         : block >= 0 && block + 8 <= roi.width ? pick(column(1), pick(column(0), column(-1)))
                                                                : pick(pick(column(-1), column(0)), column(1));
      }
    }
    const Form form = {kMembers[k32fC1], operation, true};
    const Prepared prepared = Prepare(form, roi, FullMask(size));
    ASSERT_EQ(form({src.data(), src.step(), 0, dst.data(), dst.step(), 0, Widen(roi), BorderInMemory, nullptr,
                    prepared.spec.data(), prepared.buffer.data()}),
              StatusOk);
    EXPECT_TRUE(Identical(dst, expected)) << size << ", operation " << operation;
  }
}

// A row's vectors begin where the index of the destination element, its address / 4, is a multiple of 8, also at an
// address that is not a multiple of 4. Above a bottom row with a NaN in every third column, the NaN reaches the output
// to its right inside a vector and the one to its left before and after them.
TEST(FlatFloats, VectorsOfA3x3RowFollowTheIndexOfTheDestination) {
  constexpr ImageSize kRoi = {16, 1};
  const auto isNaN = [](int x) { return x % 3 == 0; };
  for (const Operation operation : {kDilate, kErode}) {
    const float above = operation == kDilate ? 1 : 5, bottom = operation == kDilate ? 5 : 1;
    const auto src = MakeImage<float>(
        kRoi, 1, [&](int x, int y, int) { return y < 1      ? above
                                                 : isNaN(x) ? NAN
                                                            : bottom; }, {MarginFor(0xF0, 1)});
    const Form form = {kMembers[k32fC1], operation, false};
    const Prepared prepared = Prepare(form, kRoi, FullMask({3, 3}));
    for (int offset = 0; offset < 32; ++offset) {
      const Buffer dst(kRoi.width * 4, 1, offset);
      ASSERT_EQ(form({src.data(), src.step(), 0, dst.data(), dst.size(), 0, Widen(kRoi), BorderInMemory, nullptr,
                      prepared.spec.data(), prepared.buffer.data()}),
                StatusOk);
      std::vector<float> expected;
      for (int x = 0; x < kRoi.width; ++x) {
        // At offset 5 the blocks begin at columns -1, 7 and 15, and only the one from 7 to 14 fits
        // into the row.
        const int block = x - (offset + 4 * x) % 32 / 4;
        const bool inBlock = block >= 0 && block + 8 <= kRoi.width;
        expected.push_back(isNaN(inBlock ? x - 1 : x + 1) ? NAN : bottom);
      }
      // Compared as bits, since a NaN is not equal to itself.
      EXPECT_EQ(Read<u32>(dst.data(), kRoi.width), Read<u32>(reinterpret_cast<const u8*>(expected.data()), kRoi.width))
          << "destination " << offset << " bytes past a 64-byte boundary, operation " << operation;
    }
  }
}

// The 3x3 kernel's order follows the alignment of the rows it writes, and so the step of the intermediate image.
TEST(FlatFloats, IntermediateRowsHaveNoGapsWithAStageSideInMemory) {
  constexpr ImageSize kRoi = {21, 12};
  const auto src = MakeImage<float>(kRoi, 1, [](int, int, int) { return SpecialFloat(); }, {MarginFor(0x10, 1)});
  const Image<float> dst(kRoi);
  const auto run = [&](Operation operation, const float* from, i64 fromStep, float* to, i64 toStep, BorderType border) {
    const Form form = {kMembers[k32fC1], operation, true};
    const Prepared prepared = Prepare(form, kRoi, FullMask({3, 3}));
    EXPECT_EQ(form({from, fromStep, 0, to, toStep, 0, Widen(kRoi), border, nullptr, prepared.spec.data(),
                    prepared.buffer.data()}),
              StatusOk);
  };
  // Rows of 21 floats take 84 bytes, so the second one starts 20 bytes past a 32-byte boundary and
  // the alignment changes from row to row.
  alignas(32) float eroded[kRoi.height][kRoi.width];
  run(kErode, src.data(), src.step(), eroded[0], sizeof eroded[0], BorderReplicate | BorderInMemoryTop);
  run(kDilate, eroded[0], sizeof eroded[0], dst.data(), dst.step(), BorderReplicate);
  // The copy is needed because the opening writes to the same dst, which keeps the alignment of
  // the final rows equal in both runs.
  const Image<float> expected = dst.Clone();
  run(kOpen, src.data(), src.step(), dst.data(), dst.step(), BorderReplicate | BorderStageInMemoryTop);
  EXPECT_TRUE(Identical(dst, expected));
}

}  // namespace
}  // namespace vyx::test
