// What a benchmark needs: the scene in any pixel format, and a measurement in core cycles per pixel.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rows.h"
#include "vyxkq.h"

namespace vyx::bench {

// An image of contiguous rows that starts on a cache line, all zero at first.
template <typename T>
class Plane {
 public:
  explicit Plane(ImageSize size, int channels = 1)
      : size_(size), channels_(channels), storage_(i64{size.width} * size.height * channels + 64) {}

  Plane(Plane&&) noexcept = default;

  ImageSize size() const { return size_; }
  int step() const { return static_cast<int>(size_.width * channels_ * kSizeOf<T>); }
  T* data() const { return AlignUp(storage_.data(), 64); }
  Rows<T> rows() const { return {data(), step()}; }
  T& operator()(int x, int y, int c = 0) const { return rows()[y][x * channels_ + c]; }

 private:
  ImageSize size_;
  int channels_;
  mutable std::vector<T> storage_;
};

// The picture named by --scene, or else one drawn here, as 8-bit RGB.
const Plane<u8>& ScenePicture();
void LoadScene(const std::string& path);

inline ImageSize SceneSize() { return ScenePicture().size(); }

// An image as large as the scene, of value(x, y, c).
template <typename T, typename Value>
Plane<T> MakePlane(int channels, Value value) {
  Plane<T> plane(SceneSize(), channels);
  for (int y = 0; y < plane.size().height; ++y)
    for (int x = 0; x < plane.size().width; ++x)
      for (int c = 0; c < channels; ++c) plane(x, y, c) = static_cast<T>(value(x, y, c));
  return plane;
}

// A single channel, and a fourth, is the green. The 16-bit types are stretched over their range; the others are not.
template <typename T>
Plane<T> Scene(int channels = 1) {
  const Plane<u8>& picture = ScenePicture();
  return MakePlane<T>(channels, [&](int x, int y, int c) {
    const int v = picture(x, y, channels == 1 || c == 3 ? 1 : c);
    return kIs<T, u16> ? 257 * v : kIs<T, i16> ? 257 * v - 32768 : v;
  });
}

// The scene moved cyclically by (3, 2): a second frame.
template <typename T>
Plane<T> ShiftedScene(int channels = 1) {
  const Plane<T> scene = Scene<T>(channels);
  const ImageSize size = scene.size();
  return MakePlane<T>(channels, [&](int x, int y, int c) {
    return scene((x + size.width - 3) % size.width, (y + size.height - 2) % size.height, c);
  });
}

// 255 where the scene is brighter than `level`, 0 elsewhere.
inline Plane<u8> SceneAbove(int level) {
  return MakePlane<u8>(1, [&](int x, int y, int) { return ScenePicture()(x, y, 1) > level ? 255 : 0; });
}

// Ends the program on an error: a call that was refused would look very fast.
void Check(Status status);

// Memory of the size that query(arguments..., &size) reports.
std::vector<u8> Sized(auto query, auto... arguments) {
  int size = 0;
  Check(query(arguments..., &size));
  return std::vector<u8>(size);
}

// Reports the fastest of many calls of `run`, in core cycles per pixel of the scene. `reset`, which is not timed, runs
// before each: it restores what an in-place function has changed.
void Measure(benchmark::State& state, const std::function<Status()>& run, const std::function<void()>& reset = {});

// The same, per item of another kind: a point, an element, a pixel of another image.
void MeasurePer(benchmark::State& state, const char* item, double count, const std::function<Status()>& run,
                const std::function<void()>& reset = {});

// Registers body(state, arguments...). `target`, if not 0, is the most cycles it should take, and is printed beside it.
template <typename Body, typename... Arguments>
bool Add(const char* name, double target, Body body, Arguments... arguments) {
  benchmark::RegisterBenchmark(name, [=](benchmark::State& state) {
    body(state, arguments...);
    if (target != 0) state.counters["target"] = target;
  })->Unit(benchmark::kMicrosecond);
  return true;
}

inline constexpr double kNoTarget = 0;

}  // namespace vyx::bench
