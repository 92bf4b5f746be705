/*
 * Times dilation, erosion and the operations composed of them, on 8-bit, 16-bit, float and one-bit
 * images. A Mask is built by MakeMask and passed to the benchmark, which sizes and initialises a
 * spec from it before timing the operation. Flat handles the 32-bit size interface, while FlatL
 * and BitsL share SetupL for the 64-bit one. Gray is separate, as its mask holds signed values and
 * its state is laid out by hand. In each case the spec or state must be initialised before the
 * operation runs, and stay allocated while it does.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

// The bytes are in row order, side * side of them, with 1 for a set position and 0 for the others.
struct Mask {
  int side;
  std::vector<u8> bytes;
};

// A square mask of the offsets from its centre that pass the test.
Mask MakeMask(int side, const std::function<bool(int, int)>& isSet) {
  Mask mask = {side, {}};
  // For side 3, index 5 gives the offset (5 % 3 - 1, 5 / 3 - 1) = (1, 0). An even side has no
  // middle, so side 4 runs from -2 to 1.
  for (int i = 0; i < side * side; ++i) mask.bytes.push_back(isSet(i % side - side / 2, i / side - side / 2));
  return mask;
}

Mask Full(int side) {
  return MakeMask(side, [](int, int) { return true; });
}
Mask Cross(int side) {
  return MakeMask(side, [](int dx, int dy) { return dx == 0 || dy == 0; });
}
Mask Disc(int side) {
  // Side 11 gives radius 5: the offset (3, 4) is kept, as 9 + 16 = 25, and (4, 4) is dropped, as
  // 32 exceeds 25.
  return MakeMask(side, [radius = side / 2](int dx, int dy) { return dx * dx + dy * dy <= radius * radius; });
}

// Spec, GetSize and Init must come from the same family as Operation, because the spec is passed
// between them as raw bytes behind a cast.
template <typename T, typename Spec, auto GetSize, auto Init, auto Operation>
void Flat(benchmark::State& state, const Mask& mask) {
  const Plane<T> src = Scene<T>(), dst(src.size());
  const ImageSize maskSize = {mask.side, mask.side};
  int specSize = 0, bufferSize = 0;
  // The sizes have to be known before the spec can be allocated, and Init then fills the spec from
  // the mask, using the work buffer too.
  Check(GetSize(src.size(), maskSize, &specSize, &bufferSize));
  std::vector<u8> specBytes(specSize), buffer(bufferSize);
  auto* spec = reinterpret_cast<Spec*>(specBytes.data());
  Check(Init(src.size(), mask.bytes.data(), maskSize, spec, buffer.data()));
  Measure(state, [&] {
    return Operation(src.data(), src.step(), dst.data(), dst.step(), src.size(), BorderReplicate, 0, spec,
                     buffer.data());
  });
}

// These templates fix the matching spec type, size query and Init, and leave just the operation to
// the table.
template <auto Operation>
constexpr auto OneStage8u =
    Flat<u8, MorphBorderSpec, vyxiMorphologyBorderGetSize_8u_C1R, vyxiMorphologyBorderInit_8u_C1R, Operation>;
template <auto Operation>
constexpr auto OneStage32f =
    Flat<float, MorphBorderSpec, vyxiMorphologyBorderGetSize_32f_C1R, vyxiMorphologyBorderInit_32f_C1R, Operation>;
// Opening goes through an erosion and a dilation, so it uses the Adv family with a spec type of
// its own.
template <auto Operation>
constexpr auto TwoStages8u = Flat<u8, MorphAdvSpec, vyxiMorphAdvGetSize_8u_C1R, vyxiMorphAdvInit_8u_C1R, Operation>;

// The spec and the buffer of a 64-bit operation on the scene.
template <typename Spec>
struct SetupL {
  std::vector<u8> specBytes, buffer;

  // Runs the whole preparation: two size queries, two allocations, then Init. The type and
  // channels must be those of the later operation, since they decide the sizes.
  SetupL(const Mask& mask, DataType type, int channels) {
    const ImageSizeL roi = Widen(SceneSize()), maskSize = {mask.side, mask.side};
    i64 specSize = 0, bufferSize = 0;
    Check(vyxiMorphGetSpecSize_L(roi, maskSize, type, channels, &specSize));
    Check(vyxiMorphGetBufferSize_L(roi, maskSize, type, channels, &bufferSize));
    specBytes.resize(specSize);  // enough for one stage too
    buffer.resize(bufferSize);
    // The spec type decides at compile time which Init applies. The one for MorphSpecL takes
    // neither type nor channels.
    if constexpr (kIs<Spec, MorphSpecL>) {
      Check(vyxiErodeInit_L(roi, mask.bytes.data(), maskSize, spec()));
    } else {
      Check(vyxiMorphInit_L(roi, mask.bytes.data(), maskSize, type, channels, spec()));
    }
  }
  // Computed on demand instead of stored, so it can't be left pointing at old storage after
  // specBytes is resized.
  Spec* spec() { return reinterpret_cast<Spec*>(specBytes.data()); }
};

template <typename T, int Channels, typename Spec, auto Operation>
void FlatL(benchmark::State& state, const Mask& mask) {
  const Plane<T> src = Scene<T>(Channels), dst(src.size(), Channels);
  // The setup is built from SceneSize(), so it fits just as long as the planes here have the
  // scene's size.
  SetupL<Spec> setup(mask, kDataType<T>, Channels);
  Measure(state, [&] {
    return Operation(src.data(), src.step(), dst.data(), dst.step(), Widen(src.size()), BorderReplicate, nullptr,
                     setup.spec(), setup.buffer.data());
  });
}

template <typename Spec, auto Operation>
void BitsL(benchmark::State& state, const Mask& mask) {
  const Plane<u8> scene = Scene<u8>();
  const ImageSize roi = scene.size();
  // Eight pixels share a byte, and adding 7 rounds up: a width of 1921 would need 241 bytes.
  const Plane<u8> src({(roi.width + 7) / 8, roi.height}), dst(src.size());
  // Pixels above 128 become set bits, lowest bit first: x = 10 lands in bit 2 of byte 1. The |=
  // builds on bytes that start out as zero.
  for (int y = 0; y < roi.height; ++y)
    for (int x = 0; x < roi.width; ++x) src(x / 8, y) |= (scene(x, y) > 128) << x % 8;
  // The roi in pixels is what the operation gets, not the width of the packed plane in bytes.
  SetupL<Spec> setup(mask, DataType1u, 1);
  Measure(state, [&] {
    return Operation(src.data(), src.step(), 0, dst.data(), dst.step(), 0, Widen(roi), BorderReplicate, nullptr,
                     setup.spec(), setup.buffer.data());
  });
}

template <typename T, typename Value, auto Init, auto Operation>
void Gray(benchmark::State& state, int side) {
  const Plane<T> src = Scene<T>(), dst(src.size());
  std::vector<Value> values;
  // The values cycle through -3 to 3: index 0 gives -3, index 6 gives 3, and index 7 starts over.
  for (int i = 0; i < side * side; ++i) values.push_back(i % 7 - 3);
  // Room for 32 bytes plus four per mask value, which is 132 for side 5. Both Value types in the
  // table, i32 and float, are four bytes wide.
  std::vector<u8> stateBytes(32 + 4 * values.size());
  auto* record = reinterpret_cast<MorphGrayState*>(stateBytes.data());
  // The anchor is the middle of the mask, (2, 2) for side 5.
  Check(Init(record, src.size(), values.data(), {side, side}, {side / 2, side / 2}));
  Measure(state, [&] {
    return Operation(src.data(), src.step(), dst.data(), dst.step(), src.size(), BorderReplicate, record);
  });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("Morphology/Dilate/8u_C1/full3", 0.2, OneStage8u<vyxiDilateBorder_8u_C1R>, Full(3)),
    Add("Morphology/Erode/8u_C1/disc11", 2, OneStage8u<vyxiErodeBorder_8u_C1R>, Disc(11)),
    Add("Morphology/Open/8u_C1/full15", 1.2, TwoStages8u<vyxiMorphOpenBorder_8u_C1R>, Full(15)),
    Add("Morphology/Dilate/32f_C1/full5", 1.1, OneStage32f<vyxiDilateBorder_32f_C1R>, Full(5)),
    Add("Morphology/Erode/8u_C3/full5", 0.9, FlatL<u8, 3, MorphSpecL, vyxiErode_8u_C3R_L>, Full(5)),
    Add("Morphology/Gradient/8u_C1/cross3", 0.53, FlatL<u8, 1, MorphAdvSpecL, vyxiMorphGradient_8u_C1R_L>, Cross(3)),
    Add("Morphology/Tophat/16u_C1/full9", 2, FlatL<u16, 1, MorphAdvSpecL, vyxiMorphTophat_16u_C1R_L>, Full(9)),
    Add("Morphology/Dilate/1u/full5", 0.08, BitsL<MorphSpecL, vyxiDilate_1u_C1R_L>, Full(5)),
    Add("Morphology/Dilate/8u_C1/cross3", kNoTarget, OneStage8u<vyxiDilateBorder_8u_C1R>, Cross(3)),
    Add("Morphology/Dilate/8u_C1/full4", kNoTarget, OneStage8u<vyxiDilateBorder_8u_C1R>, Full(4)),
    Add("Morphology/Dilate/8u_C1/full51", kNoTarget, OneStage8u<vyxiDilateBorder_8u_C1R>, Full(51)),
    Add("Morphology/Erode/32f_C1/full3", kNoTarget, OneStage32f<vyxiErodeBorder_32f_C1R>, Full(3)),
    Add("Morphology/Erode/32f_C1/disc7", kNoTarget, OneStage32f<vyxiErodeBorder_32f_C1R>, Disc(7)),
    Add("Morphology/Blackhat/16s_C1/disc7", kNoTarget, FlatL<i16, 1, MorphAdvSpecL, vyxiMorphBlackhat_16s_C1R_L>,
        Disc(7)),
    Add("Morphology/Gradient/1u/disc7", kNoTarget, BitsL<MorphAdvSpecL, vyxiMorphGradient_1u_C1R_L>, Disc(7)),
    Add("Morphology/GrayDilate/8u_C1/5", kNoTarget,
        Gray<u8, i32, vyxiMorphGrayInit_8u_C1R, vyxiGrayDilateBorder_8u_C1R>, 5),
    Add("Morphology/GrayErode/32f_C1/5", kNoTarget,
        Gray<float, float, vyxiMorphGrayInit_32f_C1R, vyxiGrayErodeBorder_32f_C1R>, 5),
};

}  // namespace
}  // namespace vyx::bench
