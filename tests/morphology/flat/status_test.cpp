/*
 * Checks which status the morphology functions return for bad arguments, which of several faults
 * is reported first, and that a refused call writes nothing. A fault pairs a change that spoils
 * one argument with the status it should give; ExpectStatusesInOrder takes a valid call and a list
 * of such faults. The lists differ between members, operations and forms because the order of the
 * checks does, so the sequence in a list is part of what is tested. The first test covers the
 * kernels, the later ones the size queries, the initialisers and the setting of modes.
 */
#include "fixture.h"

namespace vyx::test {
namespace {

// The arguments of a kernel together with the form to run, so that a fault can change any of them
// before the call. The form is held by pointer and must outlive the call.
struct Call : Arguments {
  const Form* form;

  Status operator()() const { return (*form)(*this); }
};
using F = Fault<Call>;

// Held in 64 bits, so that kIntMax + 1 below is 2147483648 and does not overflow.
constexpr i64 kIntMax = kHighest<i32>;

const F kNullSpec = {"null spec", [](Call& c) { c.spec = nullptr; }, StatusNullPointer};
const F kNullBuffer = {"null buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer};
// This is a fault only because the valid call uses a constant border, which needs the value.
const F kNoValue = {"constant without a value", [](Call& c) { c.value = nullptr; }, StatusNullPointer};
const F kEmpty = {"no rows", [](Call& c) { c.roi.height = 0; }, StatusBadSize};
const F kBitOffset = {"negative bit offset", [](Call& c) { c.dstOffset = -1; }, StatusBadSize};
const F kTooWide = {"wider than 32 bits", [](Call& c) { c.roi.width = kIntMax + 1; }, StatusSizeOverflow};
const F kTooHigh = {"one row too high", [](Call& c) { c.roi.height = kIntMax; }, StatusSizeOverflow};
const F kShortStep = {"short step", [](Call& c) { c.srcStep = 0; }, StatusBadStep};
// Three bytes are plenty for four packed pixels, yet the wide closing of bits wants a step of one
// byte a pixel.
const F kStepInBytes = {"less than a byte a pixel", [](Call& c) { c.srcStep = 3; }, StatusBadStep};
// 81 is long enough for the rows but no multiple of a 2-byte or 4-byte element, so it is reported
// as misaligned and not as short.
const F kOddStep = {"odd step", [](Call& c) { c.dstStep = 81; }, StatusMisalignedStep};
const F kHighBorder = {"border above 0xFFF", [](Call& c) { c.border |= 0x1000; }, StatusBadBorder};
const F kStageFlag = {"stage flag", [](Call& c) { c.border |= 0x100; }, StatusBadBorder};
const F kBadKind = {"unknown kind", [](Call& c) { c.border = 0x12; }, StatusBadBorder};
// Even with the four side flags set, the kind in the low bits has to be a known one.
const F kBadKindInMemory = {"unknown kind, all in memory", [](Call& c) { c.border = 0xF2; }, StatusBadBorder};
const F kMirror = {"mirror", [](Call& c) { c.border = BorderMirror; }, StatusBadBorder};
const F kNeutral = {"neutral", [](Call& c) { c.border = BorderNeutral; }, StatusBadBorder};
// The source takes the destination's address and not the reverse, so the check that dst is
// untouched still watches the array a kernel would write to.
const F kInPlace = {"in place", [](Call& c) { c.src = c.dst; }, StatusInPlaceRefused};
const F kLongStep = {"step beyond 32 bits", [](Call& c) { c.dstStep = kIntMax + 1; }, StatusSizeOverflow};

// Some kernels answer the same bad argument with another status; this keeps the fault and replaces
// only what is expected of it.
F Giving(F fault, Status status) { return {fault.what, fault.spoil, status}; }

TEST(FlatStatuses, ComeInOrderWithNothingWritten) {
  const struct {
    MemberIndex member;
    Operation operation;
    bool wide;
    std::vector<F> faults;
  } kCases[] = {
      {k32fC3, kDilate, false, {kNullSpec, kNoValue, kEmpty, kShortStep, kOddStep, kHighBorder}},
      {k16u, kErode, false, {kNullBuffer, kEmpty, kShortStep, kOddStep, kBadKindInMemory, kInPlace}},
      {k1u, kDilate, false, {kNullSpec, kBitOffset, kShortStep, kMirror, kInPlace}},
      {k8uC4, kTophat, false, {kNoValue, kEmpty, kShortStep, kHighBorder}},
      {k1u, kOpen, false, {kBitOffset, kShortStep, kMirror}},
      {k1u, kBlackhat, false, {kEmpty, kShortStep, kBitOffset, kBadKindInMemory}},
      {k16s, kGradient, false, {kNullSpec, kEmpty, kShortStep, kOddStep, kStageFlag, kNeutral, kInPlace}},

      {k16s,
       kDilate,
       true,
       {kNullSpec, kEmpty, kTooWide, kShortStep, kOddStep, kBadKind, kInPlace, Giving(kTooHigh, StatusBadSize),
        Giving(kLongStep, StatusBadStep), kNoValue}},
      {k16u, kErode, true, {kInPlace, kTooHigh, kLongStep, kNoValue}},
      {k8uC3, kErode, true, {kNoValue, kEmpty, Giving(kTooHigh, StatusBadSize), Giving(kLongStep, StatusBadStep)}},
      {k8uC3, kDilate, true, {kBadKind, kLongStep}},
      {k1u, kDilate, true, {kBitOffset, kTooWide, kShortStep, kHighBorder, kInPlace, kNoValue}},
      {k1u, kErode, true, {kMirror, kNoValue, kInPlace}},
      {k32fC1,
       kOpen,
       true,
       {kNoValue, kEmpty, kTooWide, kShortStep, kOddStep, kHighBorder, kTooHigh, Giving(kLongStep, StatusBadStep)}},
      {k1u, kClose, true, {kStepInBytes, kTooHigh, kMirror, kBitOffset}},
      {k8uC1, kTophat, true, {kTooHigh, kNullSpec, kShortStep}},
      {k16s, kGradient, true, {kTooWide, kNoValue, kEmpty, kShortStep, kOddStep, kHighBorder, kInPlace}},
      {k32fC1, kGradient, true, {kNullSpec, kEmpty, kShortStep, kOddStep, kBadKindInMemory, kNoValue}},
      {k32fC4, kGradient, true, {kNullSpec, kHighBorder, kEmpty, kShortStep, kOddStep, kNoValue}},
      {k1u, kGradient, true, {kBitOffset, kNoValue, kEmpty, kShortStep, kHighBorder, kInPlace}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - kCases);
    const Form form = {kMembers[c.member], c.operation, c.wide};
    const Prepared prepared = Prepare(form, {4, 2}, FullMask({3, 3}));
    // 40 floats are two rows of 80 bytes, enough for the largest member here: 4 pixels of 4 floats
    // take 64.
    const Array<float> src(40), dst(40), value(4);
    const Call valid = {{src.data(),
                         80,
                         0,
                         dst.data(),
                         80,
                         0,
                         {4, 2},
                         BorderConstant,
                         value.data(),
                         prepared.spec.data(),
                         prepared.buffer.data()},
                        &form};
    ExpectStatusesInOrder(valid, c.faults);
    // This has to come before the valid call, which writes to dst.
    EXPECT_TRUE(dst.IsUntouched() && prepared.buffer.IsUntouched());
    // Shows that the unspoiled arguments are accepted, so the statuses above come from the faults
    // alone.
    EXPECT_EQ(valid(), StatusOk);
  }
}

// Of 16u, only the erosion refuses to take its source as its destination, so the gradient, which returns the status of
// its dilation, accepts it too.
TEST(FlatStatuses, SixteenBitDilationAndGradientAcceptTheirSourceAsDestination) {
  constexpr ImageSize kRoi = {4, 2};
  for (const auto& [operation, wide] : Combine(List(kDilate, kGradient), List(false, true))) {
    const Form form = {kMembers[k16u], operation, wide};
    const Prepared prepared = Prepare(form, kRoi, FullMask({3, 3}));
    // Eight elements are exactly two rows of 4 pixels at a step of 8 bytes. The border is
    // replicated, so the value may be null.
    const Array<u16> image(8);
    EXPECT_EQ(form({image.data(), 8, 0, image.data(), 8, 0, Widen(kRoi), BorderReplicate, nullptr, prepared.spec.data(),
                    prepared.buffer.data()}),
              StatusOk)
        << "operation " << operation << ", wide " << wide;
  }
}

// Arguments for a size query or an initialiser, valid by default. Functions that take no type or
// channels ignore those fields, and their lists leave out the matching faults.
struct SetupCall {
  ImageSizeL roi = {8, 8}, mask = {3, 3};
  DataType type = DataType16s;
  int channels = 4;
  bool hasPointers = true;
  std::function<Status(const SetupCall&, void* result)> run;

  Status operator()() const {
    const Buffer result(4096, 8);
    const Status status = run(*this, hasPointers ? result.data() : nullptr);
    // A call that succeeded would write its result and fail here, so this type fits only calls
    // that are meant to be refused.
    EXPECT_TRUE(result.IsUntouched());
    return status;
  }
};

TEST(FlatStatuses, OfWideQueriesAndInitialisers) {
  using S = Fault<SetupCall>;
  const S null = {"null", [](SetupCall& c) { c.hasPointers = false; }, StatusNullPointer};
  const S largeRoi = {"large region", [](SetupCall& c) { c.roi.width = kIntMax + 1; }, StatusSizeOverflow};
  const S empty = {"empty mask", [](SetupCall& c) { c.mask.height = 0; }, StatusBadSize};
  const S type = {"type", [](SetupCall& c) { c.type = DataType32s; }, StatusBadDataType};
  const S channels = {"channels", [](SetupCall& c) { c.channels = 2; }, StatusNumChannels};
  // This is 2^32 + 1, which becomes 1 when cut to 32 bits; a check made after the conversion would
  // accept it.
  const S largeMask = {"large mask", [](SetupCall& c) { c.mask.width = 4294967297; }, StatusSizeOverflow};
  // Either side fits into 32 bits by itself, but their product does not.
  const S total = {"total", [](SetupCall& c) { c.mask = {kIntMax, kIntMax}; }, StatusSizeOverflow};
  // The height is still representable; it overflows only once the reach of the mask is added.
  const S reach = {"region and reach", [](SetupCall& c) { c.roi.height = kIntMax; }, StatusSizeOverflow};
  const auto expect = [](auto run, const std::vector<S>& faults) {
    ExpectStatusesInOrder(SetupCall{.run = run}, faults);
  };
  // Static, so the lambdas below can use it without a capture.
  static const u8 kMask[9] = {};

  expect([](const SetupCall& c,
            void* p) { return vyxiErodeGetBufferSize_L(c.roi, c.mask, c.type, c.channels, static_cast<i64*>(p)); },
         {null, largeRoi, empty, type, channels, largeMask, total});
  expect([](const SetupCall& c, void* p) { return vyxiErodeGetSpecSize_L(c.roi, c.mask, static_cast<i64*>(p)); },
         {null, largeRoi, empty, largeMask, total});
  // The empty mask is reported before the large region here, while the two erosion queries above
  // do it the other way round.
  expect([](const SetupCall& c, void* p) { return vyxiErodeInit_L(c.roi, kMask, c.mask, static_cast<MorphSpecL*>(p)); },
         {null, empty, largeRoi, largeMask});
  expect([](const SetupCall& c,
            void* p) { return vyxiMorphGetBufferSize_L(c.roi, c.mask, c.type, c.channels, static_cast<i64*>(p)); },
         {null, empty, largeRoi, type, channels, largeMask, total});
  expect([](const SetupCall& c,
            void* p) { return vyxiMorphGetSpecSize_L(c.roi, c.mask, c.type, c.channels, static_cast<i64*>(p)); },
         {null, empty, largeRoi, type, channels, reach});
  expect(
      [](const SetupCall& c, void* p) {
        return vyxiMorphInit_L(c.roi, kMask, c.mask, c.type, c.channels, static_cast<MorphAdvSpecL*>(p));
      },
      {largeRoi, null, empty, type, channels, largeMask, reach});
}

TEST(FlatStatuses, OfNarrowQueriesInitialisersAndModes) {
  const u8 mask = 1;
  for (const auto& [index, operation] : Combine(List(k8uC1, k1u), List(kErode, kOpen))) {
    const Form form = {kMembers[index], operation, false};
    i64 specSize = 0, bufferSize = 0;
    EXPECT_EQ(form.GetSizes({1, 1}, {1, 0}, specSize, bufferSize), StatusBadSize);
    EXPECT_EQ(form.GetSizes({kIntMax, 9}, {3, 3}, specSize, bufferSize), StatusSizeOverflow);
    // Neither refused query may have written a size.
    EXPECT_EQ(specSize, 0);

    const Prepared prepared = Prepare(form, {1, 1}, FullMask({1, 1}));
    // The region is empty as well, so this shows that the null buffer is reported first; with a
    // buffer the next call reports the size.
    EXPECT_EQ(form.Initialise({0, 1}, &mask, {1, 1}, prepared.spec.data(), nullptr), StatusNullPointer);
    EXPECT_EQ(form.Initialise({0, 1}, &mask, {1, 1}, prepared.spec.data(), prepared.buffer.data()), StatusBadSize);
    for (const int mode : {-1, 2, 3, 6}) EXPECT_EQ(form.SetMode(mode, prepared.spec.data()), StatusBadMode);
    // Mode 2 is invalid too, so the null spec takes precedence.
    EXPECT_EQ(form.SetMode(2, nullptr), StatusNullPointer);
  }
}

TEST(FlatStatuses, OnlyAFullMaskMayBeWiderThanItsTables) {
  for (const auto& [operation, wide] : Combine(List(kErode, kOpen), List(0, 1))) {
    const Form form = {kMembers[k8uC1], operation, wide == 1};
    // 65537 is more than a 16-bit table entry can hold.
    Mask mask = FullMask({65537, 1});
    // The full mask has to be accepted here, before one element is cleared. It also gives the size
    // for a fresh spec, in which any write by the refused call would show.
    const Prepared prepared = Prepare(form, {1, 1}, mask);
    const Buffer spec(prepared.spec.size());
    mask.bytes[0] = 0;
    EXPECT_EQ(form.Initialise({1, 1}, mask.bytes.data(), mask.size, spec.data(), prepared.buffer.data()),
              StatusBadSize);
    EXPECT_TRUE(spec.IsUntouched());
  }
}

}  // namespace
}  // namespace vyx::test
