/*
 * Checks the library's inpainting against InpaintReference on random images, and against expected
 * results written out here for odd maps, buffer sizes and status codes. Inpainter makes the
 * library calls in the order they need: the size query, the initialisation with memory that
 * Inpainter owns, then any number of runs on images of the mask's size.
 */
#include <immintrin.h>

#include "reference.h"

namespace vyx::test {
namespace {

const std::vector<InpaintMethod> kMethods = {InpaintDistanceWeighted, InpaintIsophoteWeighted};

std::pair<int, int> Sizes(const Image<u8>& mask, float radius, InpaintMethod method, int channels) {
  int state = 0, buffer = 0;
  EXPECT_EQ(vyxiInpaintGetSize(mask.data(), mask.step(), mask.size(), radius, method, channels, &state, &buffer),
            StatusOk);
  return {state, buffer};
}

// Members are initialised in the order of declaration, so `sizes` has to stay ahead of `memory`,
// whose initialiser reads it.
struct Inpainter {
  std::pair<int, int> sizes;
  Buffer memory{sizes.first};
  InpaintState* state = nullptr;

  Inpainter(const Image<u8>& mask, const Image<float>& map, float radius, InpaintMethod method, int channels)
      : sizes(Sizes(mask, radius, method, channels)) {
    const auto init = channels == 1 ? vyxiInpaintInit_8u_C1R : vyxiInpaintInit_8u_C3R;
    // The scratch buffer is a temporary that is gone once the status is checked, so the state must
    // not need it later. A size of 0 is passed on as null.
    EXPECT_EQ(init(&state, map.data(), map.step(), mask.data(), mask.step(), mask.size(), radius, method, memory.data(),
                   sizes.second > 0 ? Buffer(sizes.second).data() : nullptr),
              StatusOk);
  }

  Image<u8> operator()(const Image<u8>& src) const {
    Image<u8> dst(src.size(), src.channels());
    On(src, dst)(src.channels() == 1 ? vyxiInpaint_8u_C1R : vyxiInpaint_8u_C3R, state,
                 sizes.second > 0 ? Buffer(sizes.second).data() : nullptr);
    return dst;
  }
};

// Damages `percent` of the pixels of a random box.
Image<u8> RandomMask(ImageSize size, int percent) {
  // `left` and `top` fall inside the image and both ends of the box count, so the box has at least
  // one pixel even at 1 x 1. So 100 percent never gives an empty mask, while 0 percent always
  // does.
  const int left = RandomBetween(0, size.width / 2), right = RandomBetween(left, size.width);
  const int top = RandomBetween(0, size.height / 2), bottom = RandomBetween(top, size.height);
  return MakeImage<u8>(size, 1, [=](int x, int y, int) {
    return x >= left && x <= right && y >= top && y <= bottom && RandomBetween(0, 99) < percent ? RandomBetween(1, 255)
                                                                                                : 0;
  });
}

Image<float> MarchedMap(const Image<u8>& mask) {
  int bytes = 0;
  EXPECT_EQ(vyxiFastMarchingGetBufferSize_8u32f_C1R(mask.size(), &bytes), StatusOk);
  Image<float> map(mask.size());
  On(mask, map)(vyxiFastMarching_8u32f_C1R, 2.0f, Buffer(bytes).data());
  return map;
}

// Random maps are steep enough to saturate their gradient, and pay no heed to the mask.
TEST(Inpaint, MatchesTheReference) {
  // At radius 3.7 the window is 7 x 7, so the border cuts every window in the first four sizes,
  // while the last two have whole ones too.
  const std::vector<ImageSize> sizes = {{1, 1}, {1, 9}, {7, 1}, {3, 3}, {17, 14}, {70, 23}};
  for (const auto& [size, radius, method, channels, percent] :
       Combine(sizes, List(1.0f, 1.5f, 3.7f), kMethods, List(1, 3), List(0, 30, 100))) {
    const Image<u8> mask = RandomMask(size, percent);
    const Image<float> map = RandomBetween(0, 1)
                                 ? MarchedMap(mask)
                                 : MakeImage<float>(size, 1, [](int, int, int) { return RandomBetween(-9, 30); });
    const Inpainter inpaint(mask, map, radius, method, channels);
    // The second image shows that a state can be used again; its flat patches make the weights vanish.
    for (const Image<u8>&src : {RandomImage<u8>(size, channels), MakeImage<u8>(size, channels, [](int x, int y, int c) {
                                  return x / 9 * 50 + y / 7 * 30 * c;
                                })}) {
      // Pixels of a const Image can be written, and the reference fills in place, so it needs a
      // copy of the source.
      const Image<u8> expected = src.Clone();
      for (int c = 0; c < channels; ++c) InpaintReference(expected, c, mask, map, radius, method).Run();
      EXPECT_TRUE(Identical(inpaint(src), expected)) << size << ", radius " << radius << ", method " << method;
    }
  }
}

TEST(Inpaint, FillsExactlyTheMaskWhateverTheMapHolds) {
  const Image<u8> mask = ImageOf<u8>({3, 3}, {0, 0, 0, 0, 1, 0, 0, 0, 0});
  // At radius 1 only the four side neighbours lie in the disc, all of them 70, so any weighting
  // has to give 70. The 255 in the middle is damaged and must not count.
  const Image<u8> src = ImageOf<u8>({3, 3}, {1, 70, 2, 70, 255, 70, 3, 70, 4});
  // INFINITY minus INFINITY is NaN, so in three of the six cases the differences within the flat
  // map are NaN.
  for (const auto& [value, method] : Combine(List(0.0f, 1, -1, NAN, INFINITY, -INFINITY), kMethods)) {
    const Inpainter inpaint(mask, FlatImage({3, 3}, value), 1, method, 1);
    EXPECT_TRUE(Identical(inpaint(src), ImageOf<u8>({3, 3}, {1, 70, 2, 70, 70, 70, 3, 70, 4}))) << value;
  }
}

TEST(Inpaint, KeepsItsOrderWhenSubnormalsCountAsZero) {
  // Damages all but the first row and column. With the map flat at 0 just the position can order
  // these 121 pixels, and each filled pixel feeds later ones, so another order can show in the
  // values.
  const Image<u8> mask = MakeImage<u8>({12, 12}, 1, [](int x, int y, int) { return x * y > 0; });
  const Image<u8> src = RandomImage<u8>(mask.size());
  const Image<float> map = FlatImage(mask.size(), 0.0f);
  const Inpainter usual(mask, map, 2, InpaintIsophoteWeighted, 1);
  // The mode belongs to the thread. It is switched off before the runs, so that it covers the
  // initialisation of `flushing` alone and does not leak into later tests.
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
  const Inpainter flushing(mask, map, 2, InpaintIsophoteWeighted, 1);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
  EXPECT_TRUE(Identical(flushing(src), usual(src)));
}

TEST(Inpaint, SizesFollowTheWorkingRegion) {
  const Image<u8> mask = FlatImage<u8>({40, 30}, 0);
  // With nothing to fill, even a huge radius is no overflow and no scratch memory is asked for.
  EXPECT_EQ(Sizes(mask, 1e9, InpaintDistanceWeighted, 3), std::pair(192, 0));

  mask(1, 10) = mask(20, 12) = 1;  // 24 x 9 with the margin, which is clipped on the left
  // The damaged box spans columns 1 to 20 and rows 10 to 12. A margin of 3 gives rows 7 to 15,
  // which is 9, and columns -2 to 23, cut to 0 to 23, which is 24.
  int squareSpec = 0, squareBuffer = 0, crossSpec = 0, crossBuffer = 0;
  ASSERT_EQ(vyxiMorphologyBorderGetSize_8u_C1R({24, 9}, {5, 5}, &squareSpec, &squareBuffer), StatusOk);
  ASSERT_EQ(vyxiMorphologyBorderGetSize_8u_C1R({24, 9}, {3, 3}, &crossSpec, &crossBuffer), StatusOk);
  const int fixed = AlignUp(AlignUp(squareSpec, 16) + AlignUp(crossSpec, 16) + 207, 64) + 64 + 704 + 64;
  const int buffer = squareBuffer + crossBuffer + 25;
  // Method and channels change just the part multiplied by the 9 rows: 384 a row here, 704 in the
  // next case.
  EXPECT_EQ(Sizes(mask, 2.9f, InpaintIsophoteWeighted, 1), std::pair(fixed + 9 * (128 + 128 + 128), buffer));
  EXPECT_EQ(Sizes(mask, 2.9f, InpaintDistanceWeighted, 3), std::pair(fixed + 9 * (128 + 128 + 320 + 128), buffer));
}

// The arguments of all three functions.
struct Call {
  Status (*function)(const Call&);
  u8 *mask, *memory, *buffer;
  float* map;
  // An int*, an InpaintState** or an InpaintState*, depending on the function under test.
  void* result;
  ImageSize size = {3, 3};
  int maskStep = 3, step = 12, channels = 1;
  float radius = 1;
  InpaintMethod method = InpaintDistanceWeighted;

  Status operator()() const { return function(*this); }
};

TEST(Inpaint, Statuses) {
  const Image<u8> mask = FlatImage<u8>({3, 3}, 1, 1, {.padding = 0});
  const Image<float> map = FlatImage<float>({3, 3}, 1, 1, {.padding = 0});
  const Buffer output(4096), buffer(4096);
  const Array<InpaintState*> result(1);
  Call call = {nullptr, mask.data(), output.data(), buffer.data(), map.data(), result.data()};

  // NaN has an entry beside the small radius because a check such as `radius < 1` is false for it.
  const Fault<Call> noMask = {"no mask", [](Call&c) { c.mask = nullptr; }, StatusNullPointer},
                    noRows = {"no rows", [](Call&c) { c.size.height = 0; }, StatusBadSize},
                    maskStep = {"short mask step", [](Call&c) { c.maskStep = 2; }, StatusBadStep},
                    noResult = {"no result", [](Call&c) { c.result = nullptr; }, StatusNullPointer},
                    noMemory = {"no state", [](Call&c) { c.memory = nullptr; }, StatusNullPointer},
                    noBuffer = {"no buffer", [](Call&c) { c.buffer = nullptr; }, StatusNullPointer},
                    step = {"short step", [](Call&c) { c.step = 2; }, StatusBadStep},
                    small = {"small radius", [](Call&c) { c.radius = 0.999f; }, StatusBadArgument},
                    nan = {"NaN radius", [](Call&c) { c.radius = NAN; }, StatusBadArgument},
                    method = {"method", [](Call&c) { c.method = 2; }, StatusBadArgument},
                    channels = {"channels", [](Call&c) { c.channels = 2; }, StatusNumChannels},
                    large = {"large radius", [](Call&c) { c.radius = 5000; }, StatusSizeOverflow},
                    endless = {"infinite radius", [](Call&c) { c.radius = INFINITY; }, StatusSizeOverflow};

  call.function = [](const Call& c) {
    int* const size = static_cast<int*>(c.result);
    return vyxiInpaintGetSize(c.mask, c.maskStep, c.size, c.radius, c.method, c.channels, size, size);
  };
  // The order differs between the functions: here the mask's step comes before the size, in the
  // initialisation after it.
  ExpectStatusesInOrder(call, {noMask, maskStep, noRows, noResult, small, nan, method, channels, large, endless});

  call.function = [](const Call& c) {
    return vyxiInpaintInit_8u_C1R(static_cast<InpaintState**>(c.result), c.map, c.step, c.mask, c.maskStep, c.size,
                                  c.radius, c.method, c.memory, c.buffer);
  };
  ExpectStatusesInOrder(call, {noMask,
                               noRows,
                               maskStep,
                               {"no map", [](Call& c) { c.map = nullptr; }, StatusNullPointer},
                               noResult,
                               step,
                               {"odd step", [](Call& c) { c.step = 14; }, StatusMisalignedStep},
                               noMemory,
                               noBuffer,
                               small,
                               nan,
                               method,
                               large,
                               endless});

  // A state for three channels, in the call for one. The mask serves as the source.
  const Inpainter colour(mask, map, 1, InpaintDistanceWeighted, 3);
  call.result = colour.state;
  // `memory` is the destination here, and `result` is the state itself.
  call.function = [](const Call& c) {
    return vyxiInpaint_8u_C1R(c.mask, c.maskStep, c.memory, c.step, c.size, static_cast<InpaintState*>(c.result),
                              c.buffer);
  };
  // The last entry changes nothing, since the state for three channels is a fault in the call from
  // the start.
  ExpectStatusesInOrder(call, {noMask,
                               noMemory,
                               noResult,
                               {"other size", [](Call& c) { c.size.height = 2; }, StatusBadSize},
                               maskStep,
                               step,
                               noBuffer,
                               {"other channel count", [](Call&) {}, StatusNumChannels}});
  EXPECT_TRUE(output.IsUntouched() && buffer.IsUntouched() && result.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
