/*
 * Pins the memory layout of the specs: the sizes reported for spec and buffer, the bits that
 * classify a mask, and the tables stored for it. The tests prepare a spec, read fields at fixed
 * byte offsets and follow the pointers stored there. A change of layout therefore has to be
 * matched here, even if the kernels still give the same pixels.
 */
#include "fixture.h"

namespace vyx::test {
namespace {

const u8* Follow(const u8* field) { return ReadUnaligned<const u8*>(field); }

TEST(FlatSpec, ReportedSizes) {
  // The sums show how sizes are built: the first opening's spec has twice the 193 bytes of the
  // erosion with the same region and mask, and its buffer twice that erosion's 816.
  const struct {
    MemberIndex member;
    Operation operation;
    bool wide;
    ImageSize roi, mask;
    i64 spec, buffer;
  } kCases[] = {
      {k8uC1, kErode, false, {100, 100}, {3, 3}, 193, 816},
      {k32fC3, kErode, false, {2, 2}, {4, 4}, 281, 800},
      {k1u, kErode, false, {10, 5}, {3, 3}, 192, 788},
      {k1u, kErode, false, {100, 1}, {1, 1}, 192, 848},
      {k8uC1, kOpen, false, {100, 100}, {3, 3}, 9 + 2 * 193 + 64, 102 * 128 + 2 * 816},
      {k1u, kOpen, false, {10, 5}, {3, 3}, 9 + 2 * 192 + 64, 7 * 32 + 2 * 788},
      {k8uC1, kErode, true, {100, 100}, {3, 3}, 16 + 217 + 2512, 2512},
      {k8uC1, kErode, true, {3, 1000}, {3, 3}, 16 + 217 + 718, 5232},
      {k8uC1, kOpen, true, {100, 100}, {3, 3}, 9 + 2 * (16 + 217 + 2608) + 64, 2 * 2608 + 104 * 128},
      {k8uC1, kOpen, true, {4, 1000}, {3, 3}, 9 + 2 * (16 + 217 + 768) + 64, 2 * 5232 + 1000 * 32},
  };
  for (const auto& c : kCases) {
    i64 spec = 0, buffer = 0;
    EXPECT_EQ((Form{kMembers[c.member], c.operation, c.wide}.GetSizes(c.roi, c.mask, spec, buffer)), StatusOk);
    // The index comes from the address, so c must stay a reference into kCases.
    EXPECT_EQ(List(spec, buffer), List(c.spec, c.buffer)) << "case " << &c - kCases;
  }
}

TEST(FlatSpec, ShapeBits) {
  // Both masks that yield 0 have a row broken by a gap; in the others the set elements of a row
  // are adjacent.
  const std::vector<std::pair<Mask, u32>> cases = {
      {MaskOf(1, "#"), 0x12},
      {MaskOf(2, "...."), 0x14},
      {FullMask({4, 4}), 0x10},
      {MaskOf(3, "#.#.#.#.#"), 0},
      {MaskOf(3, ".#.###.#."), 0x130},
      {MaskOf(3, "###..#..#"), 0x30},
      {MaskOf(5, "..#..#####..#.."), 0x10},
      {MaskOf(5, "#....######.#.#"), 0},
      // Its top three rows alone would be a cross.
      {MaskOf(3, "#..####........"), 0x10},
      {MakeMask({5, 5}, [](int c, int r) { return std::abs(c - 2) + std::abs(r - 2) <= 2; }), 0x310},
      {MakeMask({7, 7}, [](int c, int r) { return (c - 3) * (c - 3) + (r - 3) * (r - 3) <= 9; }), 0x510},
  };
  for (const auto& [mask, bits] : cases) {
    const Prepared narrow = Prepare({kMembers[k8uC1], kErode, false}, {1, 1}, mask);
    const Prepared wide = Prepare({kMembers[k8uC1], kErode, true}, {1, 1}, mask);
    EXPECT_EQ(ReadUnaligned<u32>(narrow.spec.data() + 48), bits);
    // The wide spec starts with a pointer, and the bits lie 72 bytes into the block it leads to.
    EXPECT_EQ(ReadUnaligned<u32>(Follow(wide.spec.data()) + 72), bits);
  }
}

TEST(FlatSpec, MaskBlockAndPlanes) {
  const Mask mask = MaskOf(4, "##....#.....");
  const Prepared prepared = Prepare({kMembers[k8uC1], kErode, false}, {1, 1}, mask);
  const u8* const frame = Follow(prepared.spec.data());
  EXPECT_EQ(Read<i32>(prepared.spec.data() + 8, 4), List(5, 3, 2, 1));
  // The 4 by 3 mask is stored 5 wide with an empty column on its left, which moves its anchor from
  // column 1 to the centre, 2.
  EXPECT_EQ(Read<u8>(frame, 10), List<u8>(0, 255, 255, 0, 0, 0, 0, 0, 255, 0));
  EXPECT_EQ(Read<u16>(frame + 15, 3), List<u16>(2, 1, 2));
  EXPECT_EQ(Read<u16>(frame + 15 + 36, 6), List<u16>(2, 1, 1, 3, 0, 0xFFFF));

  const Prepared bits = Prepare({kMembers[k1u], kErode, false}, {17, 1}, mask);
  EXPECT_EQ(Read<i32>(bits.spec.data() + 24, 8), List(4, 3, 1, 1, 2, 1, 32, 0));
  // For bits the mask is kept at its own width, byte for byte.
  EXPECT_EQ(Read<u8>(Follow(bits.spec.data()), 12), mask.bytes);
  // A region 17 pixels wide needs 3 bytes a row.
  EXPECT_EQ(Read<u8>(Follow(bits.spec.data() + 8), 3), List<u8>(0, 0, 255));
  EXPECT_EQ(Read<u8>(Follow(bits.spec.data() + 16), 3), List<u8>(255, 255, 0));
}

}  // namespace
}  // namespace vyx::test
