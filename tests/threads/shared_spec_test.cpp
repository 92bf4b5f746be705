// Calls that share a source and a spec, each on a thread of its own. ThreadSanitizer sees any write to what they share.

#include <thread>

#include "support/support.h"

namespace vyx::test {
namespace {

constexpr ImageSize kSize = {67, 41};
// Row by row, a 3 by 3 mask of the centre and its four direct neighbours, so callers pass it with
// the size {3, 3}.
constexpr u8 kCross[] = {0, 1, 0, 1, 1, 1, 0, 1, 0};

// call(dst, buffer) must give every thread what it gives alone.
template <typename T>
void ExpectSameOnEveryThread(i64 bufferSize, auto call) {
  // What one thread may write: its own output and its own scratch memory. Whatever else a call
  // reaches through its captures is shared.
  struct Worker {
    Image<T> dst;
    Buffer buffer;
  };
  // Filled completely before a thread starts, because the threads hold references to elements and
  // a growing vector may move them.
  std::vector<Worker> workers;
  while (workers.size() < 5) workers.push_back({FlatImage<T>(kSize, 1), Buffer(bufferSize)});
  const auto run = [&](const Worker& worker) { EXPECT_EQ(call(worker.dst, worker.buffer.data()), StatusOk); };

  // The reference result, computed on the calling thread before the others exist. A write to the
  // spec in this run is no race; the four runs below are the ones that can overlap.
  run(workers[0]);
  std::vector<std::thread> threads;
  // std::thread copies its arguments, so without std::cref each thread would get a copy of its
  // worker, and the comparison below would not look at what it wrote.
  for (int i = 1; i < 5; ++i) threads.emplace_back(run, std::cref(workers[i]));
  // Joining comes before the comparison, which reads what the threads wrote, and before the
  // return, after which the source and spec captured by the caller may go away.
  for (std::thread& thread : threads) thread.join();
  // Every dst started as the same flat image, so pixels that a call leaves alone compare equal
  // too.
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(Identical(workers[i].dst, workers[0].dst));
}

// For the filters whose arguments are source, destination, size, `rest` and the buffer.
template <typename T>
void ExpectFilter(auto filter, i64 bufferSize, auto size, auto... rest) {
  const auto src = RandomImage<T>(kSize);
  ExpectSameOnEveryThread<T>(bufferSize, [&](const Image<T>& dst, u8* buffer) {
    // `rest` lands between the size and the buffer: with 0 and spec, the call ends in size, 0,
    // spec, buffer.
    return filter(src.data(), src.step(), dst.data(), dst.step(), size, rest..., buffer);
  });
}

TEST(SharedSpec, Gaussian) {
  int specSize = 0, bufferSize = 0;
  ASSERT_EQ(vyxiFilterGaussianGetBufferSize(kSize, 9, DataType8u, 1, &specSize, &bufferSize), StatusOk);
  const Buffer memory(specSize);
  auto* spec = memory.as<FilterGaussianSpec>();
  // The scratch buffer here is a temporary that is gone once Init has returned. The filter calls
  // get buffers of the same size from their workers.
  ASSERT_EQ(vyxiFilterGaussianInit(kSize, 9, 2, BorderMirror, DataType8u, 1, spec, Buffer(bufferSize).data()),
            StatusOk);
  ExpectFilter<u8>(vyxiFilterGaussianBorder_8u_C1R, bufferSize, kSize, 0, spec);
}

TEST(SharedSpec, Separable) {
  // A 4 by 3 kernel takes at most four values in either direction, so one array can serve as both
  // kernels.
  const float taps[] = {1, 2, 3, 4};
  int specSize = 0, bufferSize = 0;
  ASSERT_EQ(vyxiFilterSeparableGetSpecSize({4, 3}, DataType32f, 1, &specSize), StatusOk);
  ASSERT_EQ(vyxiFilterSeparableGetBufferSize(kSize, {4, 3}, DataType32f, DataType32f, 1, &bufferSize), StatusOk);
  const Buffer memory(specSize);
  auto* spec = memory.as<FilterSeparableSpec>();
  ASSERT_EQ(vyxiFilterSeparableInit_32f(taps, taps, {4, 3}, DataType32f, 1, spec), StatusOk);
  ExpectFilter<float>(vyxiFilterSeparable_32f_C1R, bufferSize, kSize, BorderMirror, 0, spec);
}

// Fills a spec for the cross with getSize and init, then calls use(spec, bufferSize).
template <typename Spec>
void WithCross(auto getSize, auto init, auto use) {
  int specSize = 0, bufferSize = 0;
  // A failed ASSERT leaves this function but not the test that called it, so a second WithCross in
  // the same test still runs.
  ASSERT_EQ(getSize(kSize, {3, 3}, &specSize, &bufferSize), StatusOk);
  const Buffer memory(specSize);
  auto* spec = memory.as<Spec>();
  ASSERT_EQ(init(kSize, kCross, {3, 3}, spec, Buffer(bufferSize).data()), StatusOk);
  // The spec lies in `memory`, which is freed on return, so `use` must finish all its calls and
  // not keep the pointer.
  use(spec, bufferSize);
}

TEST(SharedSpec, Morphology) {
  WithCross<MorphAdvSpec>(vyxiMorphAdvGetSize_8u_C1R, vyxiMorphAdvInit_8u_C1R, [](auto* spec, int bufferSize) {
    ExpectFilter<u8>(vyxiMorphOpenBorder_8u_C1R, bufferSize, kSize, BorderReplicate, 0, spec);
  });
  WithCross<MorphBorderSpec>(vyxiMorphologyBorderGetSize_8u_C1R, vyxiMorphologyBorderInit_8u_C1R,
                             [](auto* spec, int bufferSize) {
                               ExpectFilter<u8>(vyxiErodeBorder_8u_C1R, bufferSize, kSize, BorderReplicate, 0, spec);
                             });
}

TEST(SharedSpec, BitMorphology) {
  const auto src = RandomImage<u8>(kSize);
  WithCross<BitMorphBorderSpec>(vyxiMorphologyBorderGetSize_1u_C1R, vyxiMorphologyBorderInit_1u_C1R,
                                [&](auto* spec, int bufferSize) {
                                  // ExpectFilter does not fit, as a bit offset follows each step.
                                  // The 67 pixels are bits here: from offset 5 they end at bit 72,
                                  // which is 9 bytes of a row that has 67.
                                  ExpectSameOnEveryThread<u8>(bufferSize, [&](const Image<u8>& dst, u8* buffer) {
                                    return vyxiDilateBorder_1u_C1R(src.data(), src.step(), 3, dst.data(), dst.step(), 5,
                                                                   kSize, BorderReplicate, 0, spec, buffer);
                                  });
                                });
}

TEST(SharedSpec, MorphologyWith64BitSizes) {
  i64 specSize = 0, bufferSize = 0;
  ASSERT_EQ(vyxiMorphGetSpecSize_L(Widen(kSize), {3, 3}, DataType8u, 1, &specSize), StatusOk);
  ASSERT_EQ(vyxiMorphGetBufferSize_L(Widen(kSize), {3, 3}, DataType8u, 1, &bufferSize), StatusOk);
  const Buffer memory(specSize);
  auto* spec = memory.as<MorphAdvSpecL>();
  ASSERT_EQ(vyxiMorphInit_L(Widen(kSize), kCross, {3, 3}, DataType8u, 1, spec), StatusOk);
  // The border value is a pointer in this call. A literal 0 would pass through the `auto` pack as
  // an int, which does not convert to one, hence nullptr.
  ExpectFilter<u8>(vyxiMorphOpen_8u_C1R_L, bufferSize, Widen(kSize), BorderReplicate, nullptr, spec);
}

TEST(SharedSpec, ErosionWith64BitSizes) {
  i64 specSize = 0, bufferSize = 0;
  ASSERT_EQ(vyxiErodeGetSpecSize_L(Widen(kSize), {3, 3}, &specSize), StatusOk);
  ASSERT_EQ(vyxiErodeGetBufferSize_L(Widen(kSize), {3, 3}, DataType8u, 1, &bufferSize), StatusOk);
  const Buffer memory(specSize);
  auto* spec = memory.as<MorphSpecL>();
  ASSERT_EQ(vyxiErodeInit_L(Widen(kSize), kCross, {3, 3}, spec), StatusOk);
  ExpectFilter<u8>(vyxiErode_8u_C1R_L, bufferSize, Widen(kSize), BorderReplicate, nullptr, spec);
}

TEST(SharedSpec, GrayMorphology) {
  const i32 values[] = {1, -2, 3, 4, 5, -6};
  int size = 0;
  ASSERT_EQ(vyxiMorphGrayGetSize_8u_C1R(kSize, values, {3, 2}, &size), StatusOk);
  const Buffer memory(size);
  auto* state = memory.as<MorphGrayState>();
  ASSERT_EQ(vyxiMorphGrayInit_8u_C1R(state, kSize, values, {3, 2}, {1, 1}), StatusOk);
  const auto src = RandomImage<u8>(kSize);
  // This filter takes no scratch buffer, so the workers get one of size 0 and the lambda ignores
  // its pointer.
  ExpectSameOnEveryThread<u8>(0, [&](const Image<u8>& dst, u8*) {
    return vyxiGrayDilateBorder_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), kSize, BorderReplicate, state);
  });
}

TEST(SharedSpec, FastN) {
  constexpr int kOptions = FastNOrientation | FastNSuppression | FastNCornerMap | FastNScore;
  int specSize = 0, bufferSize = 0;
  ASSERT_EQ(vyxiFastNGetSize(kSize, 3, 9, 8, kOptions, DataType8u, 1, &specSize), StatusOk);
  const Buffer memory(specSize);
  auto* spec = memory.as<FastNSpec>();
  ASSERT_EQ(vyxiFastNInit(kSize, 3, 9, 8, kOptions, 20, DataType8u, 1, spec), StatusOk);
  // This query reads the spec, so it has to come after Init, unlike the buffer sizes in the other
  // tests.
  ASSERT_EQ(vyxiFastNGetBufferSize(spec, kSize, &bufferSize), StatusOk);
  const auto src = RandomImage<u8>(kSize);
  ExpectSameOnEveryThread<u8>(bufferSize, [&](const Image<u8>& corners, u8* buffer) {
    // Scores and count are locals of the call, so each thread writes its own. They are dropped
    // afterwards; the corner map is what gets compared.
    std::vector<u8> scores(kSize.width * kSize.height);
    int count = 0;
    return vyxiFastN_8u_C1R(src.data(), src.step(), corners.data(), corners.step(), scores.data(), kSize.width, &count,
                            {0, 0}, kSize, spec, buffer);
  });
}

TEST(SharedSpec, HoughSegments) {
  int specSize = 0, bufferSize = 0;
  ASSERT_EQ(vyxiHoughProbLineGetSize_8u_C1R(kSize, {1, 0.1f}, &specSize, &bufferSize), StatusOk);
  const Buffer memory(specSize);
  auto* spec = memory.as<HoughProbLineSpec>();
  ASSERT_EQ(vyxiHoughProbLineInit_8u32f_C1R(kSize, {1, 0.1f}, 0, spec), StatusOk);
  // Two lines to find: the diagonal from (0, 0) to (40, 40), where the height ends it, and the
  // full column 50. They do not meet.
  const auto src = MakeImage<u8>(kSize, 1, [](int x, int y, int) { return x == y || x == 50; });
  ExpectSameOnEveryThread<i32>(bufferSize, [&](const Image<i32>& out, u8* buffer) {
    // One i32 image holds both results, so comparing images compares both. Row 0 takes the
    // segments: 16 of them, with two points of two ints each, fill 64 of its 67 values, and a 17th
    // would not fit. The count goes to the start of row 1.
    return vyxiHoughProbLine_8u32f_C1R(src.data(), src.step(), kSize, 10, 10, 2,
                                       reinterpret_cast<ImagePoint*>(out.data()), 16, &out(0, 1), buffer, spec);
  });
}

TEST(SharedSpec, HaarStage) {
  const ImageRect rect = {0, 0, 2, 2};
  const float one = 1, zero = 0;
  int count = 1, size = 0;
  ASSERT_EQ(vyxiHaarClassifierGetSize(DataType32f, kSize, &count, 1, &size), StatusOk);
  const Buffer memory(size);
  auto* stage = memory.as<HaarClassifierState>();
  ASSERT_EQ(vyxiHaarClassifierInit_32f(stage, &rect, &one, &one, &zero, &one, &count, 1), StatusOk);
  // The 2 by 2 rectangle reaches past the image: placed at the last pixel, (66, 40), its far
  // corner is (68, 42). The two extra pixels keep that readable.
  const auto image = RandomImage<float>(kSize, 1, {{0, 2, 0, 2}});
  ExpectSameOnEveryThread<u8>(0, [&](const Image<u8>& mask, u8*) {
    int survivors = 0;
    return vyxiApplyMixedHaarClassifier_32f_C1R(image.data(), image.step(), image.data(), image.step(), image.data(),
                                                image.step(), mask.data(), mask.step(), kSize, &survivors, 0.5f, stage);
  });
}

}  // namespace
}  // namespace vyx::test
