/*
 * Times building blocks of motion detection: a mixture model of the background, running averages
 * and sums, frame differences and a motion history. Two scenes, one shifted against the other,
 * serve as frames where motion is needed. Mixture, AddWeighted, MaskedAddProduct and History
 * update state that carries over from run to run, as Measure gets no restoring closure here.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

void Mixture(benchmark::State& state, bool background) {
  constexpr FgmmParams kParams = {500, 5, 15, 4, 75, 16, 0.9f, 9, 0.05f, 127, 1, 0.5f};
  // A background is a colour image with three channels, a foreground result is a mask with one.
  const Plane<u8> frames[] = {Scene<u8>(3), ShiftedScene<u8>(3)}, dst(SceneSize(), background ? 3 : 1);
  int frameNumber = 0;
  std::vector<u8> model = Sized(vyxiFGMMGetBufferSize_8u_C3R, dst.size(), 5);
  // The model must be initialised before the first frame is fed. Its bytes then hold the state
  // that later calls read and update.
  Check(vyxiFGMMInit_8u_C3R(dst.size(), 5, &kParams, model.data()));
  // Alternating between the two frames makes the model see change on each call. The counter is
  // captured by reference, so the warm-up loop and the timed runs continue one sequence.
  const auto feed = [&] {
    const Plane<u8>& frame = frames[frameNumber++ % 2];
    return vyxiFGMMForeground_8u_C3R(frame.data(), frame.step(), dst.data(), dst.step(), dst.size(), model.data(),
                                     nullptr, -1);
  };
  while (frameNumber < 10) Check(feed());
  // Ten frames, five of each, have been fed by now, so the model is not timed in its initial
  // state. The background variant feeds no more frames and just reads the model out.
  Measure(state, [&] {
    return background ? vyxiFGMMBackground_8u_C3R(dst.data(), dst.step(), dst.size(), model.data()) : feed();
  });
}

template <typename T, auto Function>
void AddWeighted(benchmark::State& state) {
  const Plane<T> src = Scene<T>();
  // The mean starts one above the source at each pixel, so the two differ at first. It is updated
  // in place and draws nearer to the source with each run.
  const auto mean = MakePlane<float>(1, [&](int x, int y, int) { return src(x, y) + 1; });
  Measure(state, [&] { return Function(src.data(), src.step(), mean.data(), mean.step(), src.size(), 0.05f); });
}

void MaskedAddProduct(benchmark::State& state) {
  const Plane<u8> a = Scene<u8>(), b = ShiftedScene<u8>(), mask = SceneAbove(128);
  // The sum is accumulated in place, so it keeps growing over the runs wherever the mask lets
  // products through.
  const Plane<float> sum(a.size());
  Measure(state, [&] {
    return vyxiAddProduct_8u32f_C1IMR(a.data(), a.step(), b.data(), b.step(), mask.data(), mask.step(), sum.data(),
                                      sum.step(), a.size());
  });
}

template <typename T, auto Function>
void AbsDiff(benchmark::State& state) {
  const Plane<T> a = Scene<T>(), b = ShiftedScene<T>(), dst(a.size());
  Measure(state, [&] { return Function(a.data(), a.step(), b.data(), b.step(), dst.data(), dst.step(), a.size()); });
}

void History(benchmark::State& state) {
  const Plane<u8> moving = SceneAbove(128);
  // The history starts with the scene's values instead of a blank plane, and is then updated in
  // place.
  const Plane<float> history = Scene<float>();
  Measure(state, [&] {
    return vyxiUpdateMotionHistory_8u32f_C1IR(moving.data(), moving.step(), history.data(), history.step(),
                                              moving.size(), 256, 192);
  });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("Motion/FGMMForeground", 28, Mixture, false),
    Add("Motion/FGMMBackground", kNoTarget, Mixture, true),
    Add("Motion/AddWeighted_8u32f", 0.33, AddWeighted<u8, vyxiAddWeighted_8u32f_C1IR>),
    Add("Motion/AddWeighted_16u32f", kNoTarget, AddWeighted<u16, vyxiAddWeighted_16u32f_C1IR>),
    Add("Motion/AddProduct_8u32f/masked", kNoTarget, MaskedAddProduct),
    Add("Motion/AbsDiff_8u", 0.13, AbsDiff<u8, vyxiAbsDiff_8u_C1R>),
    Add("Motion/AbsDiff_32f", kNoTarget, AbsDiff<float, vyxiAbsDiff_32f_C1R>),
    Add("Motion/UpdateMotionHistory_8u32f", 0.45, History),
};

}  // namespace
}  // namespace vyx::bench
