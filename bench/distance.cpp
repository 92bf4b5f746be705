/*
 * Times distance transforms and the inpainting built on top of them. Chamfer covers the transforms
 * driven by a short list of metrics and no buffer, while WithBuffer covers those that need scratch
 * memory and perhaps a radius. Inpaint chains three library calls inside the closure, where the
 * distance map feeds the state and the state feeds the repair. Library functions arrive as
 * template arguments, so the table at the end picks both the variant and its parameters.
 */
#include <array>

#include "support/bench.h"

namespace vyx::bench {
namespace {

using Integers = std::array<i32, 3>;
using Floats = std::array<float, 3>;

// A float destination takes float metrics, the integer ones take i32. The 3x3 entries give two
// values, and the third element is then zero: Integers{1, 2} holds 1, 2, 0.
template <typename T, auto Transform>
void Chamfer(benchmark::State& state, std::conditional_t<kIs<T, float>, Floats, Integers> metrics) {
  const Plane<u8> src = SceneAbove(64);
  const Plane<T> dst(src.size());
  Measure(state, [&] { return Transform(src.data(), src.step(), dst.data(), dst.step(), src.size(), metrics.data()); });
}

// The Radius pack is either empty or a single float, and it expands between the size and the
// buffer, so one body fits both signatures.
template <auto GetBufferSize, auto Transform, typename... Radius>
void WithBuffer(benchmark::State& state, Radius... radius) {
  const Plane<u8> src = SceneAbove(64);
  const Plane<float> dst(src.size());
  std::vector<u8> buffer = Sized(GetBufferSize, src.size());
  Measure(state, [&] {
    return Transform(src.data(), src.step(), dst.data(), dst.step(), src.size(), radius..., buffer.data());
  });
}

// No radius type is given, so the pack is empty and this names one concrete function.
constexpr auto kEuclidean =
    WithBuffer<vyxiTrueDistanceTransformGetBufferSize_8u32f_C1R, vyxiTrueDistanceTransform_8u32f_C1R>;
// A plain function with a float parameter can be put in the table directly, and the pack is
// deduced from the call in its body.
void Marching(benchmark::State& state, float radius) {
  WithBuffer<vyxiFastMarchingGetBufferSize_8u32f_C1R, vyxiFastMarching_8u32f_C1R>(state, radius);
}

// The whole road: distance map, state and repair, for a grid of scratches.
template <int Channels, auto Init, auto Repair>
void Inpaint(benchmark::State& state, InpaintMethod method) {
  // True for the coordinates 60 to 63 of every 128, as 60 / 4 and 63 / 4 both give 15. Applied to
  // x or y, it draws lines four pixels wide.
  const auto scratched = [](int i) { return i % 128 / 4 == 15; };
  const Plane<u8> mask = MakePlane<u8>(1, [&](int x, int y, int) { return scratched(x) || scratched(y) ? 255 : 0; });
  const ImageSize size = mask.size();
  const Plane<u8> src = Scene<u8>(Channels), dst(size, Channels);
  const Plane<float> map(size);
  int marchingSize = 0, stateSize = 0, bufferSize = 0;
  Check(vyxiFastMarchingGetBufferSize_8u32f_C1R(size, &marchingSize));
  // This query reads the mask's pixels as well as its size, so the mask must be filled in
  // beforehand.
  Check(vyxiInpaintGetSize(mask.data(), mask.step(), size, 3, method, Channels, &stateSize, &bufferSize));
  // The three calls run one after another and share a single buffer, which therefore takes the
  // larger of the two sizes. The state has memory of its own because it must survive from Init to
  // Repair.
  std::vector<u8> memory(stateSize), buffer(std::max(marchingSize, bufferSize));
  Measure(state, [&] {
    // The record is handed to Init by address and used by Repair, so it is set up afresh in each
    // run.
    InpaintState* record = nullptr;
    Check(vyxiFastMarching_8u32f_C1R(mask.data(), mask.step(), map.data(), map.step(), size, 0, buffer.data()));
    Check(
        Init(&record, map.data(), map.step(), mask.data(), mask.step(), size, 3, method, memory.data(), buffer.data()));
    return Repair(src.data(), src.step(), dst.data(), dst.step(), size, record, buffer.data());
  });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("Distance/3x3_8u", 4, Chamfer<u8, vyxiDistanceTransform_3x3_8u_C1R>, Integers{1, 2}),
    Add("Distance/3x3_16u", kNoTarget, Chamfer<u16, vyxiDistanceTransform_3x3_8u16u_C1R>, Integers{2, 3}),
    Add("Distance/3x3_32f", kNoTarget, Chamfer<float, vyxiDistanceTransform_3x3_8u32f_C1R>, Floats{0.955f, 1.3693f}),
    Add("Distance/5x5_8u", kNoTarget, Chamfer<u8, vyxiDistanceTransform_5x5_8u_C1R>, Integers{5, 7, 11}),
    Add("Distance/5x5_16u/extended", kNoTarget, Chamfer<u16, vyxiDistanceTransform_5x5_8u16u_C1R>, Integers{3, 4, 5}),
    Add("Distance/5x5_32f", 10, Chamfer<float, vyxiDistanceTransform_5x5_8u32f_C1R>, Floats{1, 1.4f, 2.1969f}),
    Add("Distance/5x5_32f/extended", kNoTarget, Chamfer<float, vyxiDistanceTransform_5x5_8u32f_C1R>,
        Floats{1, 1.4f, 0.5f}),
    Add("Distance/Euclidean", 25, kEuclidean),
    Add("Distance/FastMarching", kNoTarget, Marching, 0.0f),
    Add("Distance/FastMarching/band", kNoTarget, Marching, 5.0f),
    Add("Inpaint/8u_C3/distance", 300, Inpaint<3, vyxiInpaintInit_8u_C3R, vyxiInpaint_8u_C3R>, InpaintDistanceWeighted),
    Add("Inpaint/8u_C3/isophote", kNoTarget, Inpaint<3, vyxiInpaintInit_8u_C3R, vyxiInpaint_8u_C3R>,
        InpaintIsophoteWeighted),
    Add("Inpaint/8u_C1/distance", kNoTarget, Inpaint<1, vyxiInpaintInit_8u_C1R, vyxiInpaint_8u_C1R>,
        InpaintDistanceWeighted),
};

}  // namespace
}  // namespace vyx::bench
