/*
 * Times the pixel primitives: copies, fills, borders and arithmetic on whole planes. Those that
 * only move pixels go through MeasureAgainst, which runs memcpy or memset beside the call in every
 * iteration and reports the ratio of the two. The others go through AddMap, which wraps a small
 * lambda and builds its planes when the benchmark runs. PageMate gives two of the copies control
 * over where their rows lie within a memory page.
 */
#include <chrono>
#include <cstring>

#include "core/convert.h"
#include "core/order.h"
#include "core/polar.h"
#include "core/sqrt.h"
#include "image/arithmetic.h"
#include "image/copy.h"
#include "image/copy_border.h"
#include "image/threshold.h"
#include "support/bench.h"

namespace vyx::bench {
namespace {

// Widened before multiplying, so that the count and the byte sizes made from it are computed in 64
// bits.
i64 ScenePixels() { return i64{SceneSize().width} * SceneSize().height; }

// Moving pixels is bound by memory, so the target is relative: a quarter more than the C library takes for the same
// bytes.
void MeasureAgainst(benchmark::State& state, const std::function<void()>& library, const std::function<Status()>& run) {
  using Clock = std::chrono::steady_clock;
  // Both start at the largest duration, so the first iteration replaces them.
  Clock::duration libraryBest = Clock::duration::max(), best = libraryBest;
  for (auto _ : state) {
    const auto start = Clock::now();
    library();
    const auto middle = Clock::now();
    Check(run());
    // Each side keeps its own fastest iteration, which drops those that were interrupted. The two
    // minima need not come from the same iteration.
    best = std::min(best, Clock::now() - middle);
    libraryBest = std::min(libraryBest, middle - start);
  }
  // 1.0 turns the division of whole ticks into one of doubles: 125 ticks against 100 give 1.25,
  // where integers would give 1.
  state.counters["times libc"] = 1.0 * best.count() / libraryBest.count();
}

template <typename T, int Channels>
void CopyRegion(benchmark::State& state) {
  // A const Plane still hands out writable pixels, here and in the other benchmarks, so dst can be
  // const.
  const Plane<T> src = Scene<T>(Channels), dst(src.size(), Channels);
  MeasureAgainst(
      state, [&] { std::memcpy(dst.data(), src.data(), ScenePixels() * Channels * sizeof(T)); },
      [&] { return Copy<T, Channels>(src.rows(), dst.rows(), Widen(src.size())); });
}

template <typename T>
void SetRegion(benchmark::State& state) {
  // The fill values 7 and 77 need not agree, since only the time for the same number of bytes is
  // compared.
  const Plane<T> dst(SceneSize());
  MeasureAgainst(
      state, [&] { std::memset(dst.data(), 7, ScenePixels() * sizeof(T)); },
      [&] { return Set(77, dst.rows(), Widen(dst.size())); });
}

template <typename T, int Channels>
void Border(benchmark::State& state, BorderType kind) {
  // Two extra pixels on each side, matching the offsets 2, 2 below. The memcpy moves the source's
  // bytes alone, so the ratio also carries the cost of the border.
  const Plane<T> src = Scene<T>(Channels), dst({src.size().width + 4, src.size().height + 4}, Channels);
  // The first channel is 1 and the others 0.
  const T value[Channels] = {1};
  MeasureAgainst(
      state, [&] { std::memcpy(dst.data(), src.data(), ScenePixels() * Channels * sizeof(T)); },
      [&] {
        return CopyBorder<T, Channels>(kind, src.rows(), Widen(src.size()), dst.rows(), Widen(dst.size()), 2, 2, value);
      });
}

// Rows of `step` bytes that start `past` bytes after `like` does within a page: the C library's long copies slow down
// several times over when the destination lies a few bytes past the source.
template <typename T>
class PageMate {
 public:
  // The shift is less than a page, so the rows end within the two spare pages.
  PageMate(const void* like, i64 step, int height, int past) : storage_(step * height + 2 * kPage) {
    const auto offset = [](const void* at) { return static_cast<i64>(reinterpret_cast<uintptr_t>(at) % kPage); };
    // The inner % keeps the sign of a negative difference, so a page is added and % taken again.
    // With `like` at offset 0, past = 2 and storage at offset 100: -98 becomes 3998, and 100 +
    // 3998 = 4098 lies at offset 2 of its page.
    const i64 shift = ((offset(like) + past - offset(storage_.data())) % kPage + kPage) % kPage;
    rows_ = {reinterpret_cast<T*>(storage_.data() + shift), step};
  }
  Rows<T> rows() const { return rows_; }

 private:
  static constexpr i64 kPage = 4096;
  std::vector<u8> storage_;
  // Points into storage_, so a copied PageMate would still refer to the rows of the original.
  Rows<T> rows_ = {};
};

// Rows two bytes past those of the source, which are two pages apart; the C library copies each to rows that start
// half a page further.
void CopyNearSource(benchmark::State& state) {
  constexpr int kStep = 8192;
  const ImageSize size = SceneSize();
  const Plane<u8> scene = Scene<u8>(3);
  // A null `like` counts as offset 0, so the rows start 0, 2 and 2048 bytes into a page. The step
  // is a multiple of the page size, which keeps that offset for every row. A scene row must fit in
  // kStep bytes.
  const PageMate<u8> src(nullptr, kStep, size.height, 0), dst(nullptr, kStep, size.height, 2),
      apart(nullptr, kStep, size.height, kStep / 4);
  Check(Copy<u8, 3>(scene.rows(), src.rows(), Widen(size)));
  MeasureAgainst(
      state,
      [&] {
        for (int y = 0; y < size.height; ++y) std::memcpy(apart.rows()[y], src.rows()[y], scene.step());
      },
      [&] { return Copy<u8, 3>(src.rows(), dst.rows(), Widen(size)); });
}

// Rows of a whole page each, so that every row of the copy lies two pixels past its source.
void BorderOfPageRows(benchmark::State& state) {
  constexpr int kStep = 4096;
  const ImageSize size = SceneSize(), outer = {size.width + 4, size.height + 4};
  const Plane<u16> scene = Scene<u16>();
  // Both start on a page boundary. The border moves pixel (x, y) to (x + 2, y + 2), so a row's
  // pixels land 4 bytes past their source within the page.
  const PageMate<u16> src(nullptr, kStep, size.height, 0), dst(nullptr, kStep, outer.height, 0);
  Check(Copy<u16>(scene.rows(), src.rows(), Widen(size)));
  MeasureAgainst(
      state, [&] { std::memcpy(dst.rows().first, src.rows().first, i64{kStep} * size.height); },
      [&] {
        return CopyBorder<u16>(BorderReplicate, src.rows(), Widen(size), dst.rows(), Widen(outer), 2, 2, nullptr);
      });
}

// run(a, b, dst), with the scene as `a` and its mirror image as `b`.
template <typename From, typename To = From>
bool AddMap(const char* name, std::type_identity_t<Status (*)(Rows<const From>, Rows<const From>, Rows<To>)> run) {
  // type_identity_t keeps `run` out of deduction, so that a captureless lambda can convert to the
  // function pointer; the pixel types are therefore named at each call. The inner lambda copies
  // that pointer because it runs after AddMap has returned.
  return Add(name, kNoTarget, [=](benchmark::State& state) {
    const Plane<From> a = Scene<From>();
    const auto b = MakePlane<From>(1, [&](int x, int y, int) { return a(a.size().width - 1 - x, y); });
    const Plane<To> dst(a.size());
    Measure(state, [&] { return run(a.rows(), b.rows(), dst.rows()); });
  });
}

ImageSizeL All() { return Widen(SceneSize()); }

// The target 1.25 is the ratio from MeasureAgainst. Lambdas that pass a[0] with ScenePixels()
// treat the plane as one long row, which requires rows that follow each other without padding.
[[maybe_unused]] const bool kRegistered[] = {
    Add("Primitives/Copy/8u_C1", 1.25, CopyRegion<u8, 1>),
    Add("Primitives/Copy/8u_C3", 1.25, CopyRegion<u8, 3>),
    Add("Primitives/Copy/32f_C1", 1.25, CopyRegion<float, 1>),
    Add("Primitives/Set/8u", 1.25, SetRegion<u8>),
    Add("Primitives/Set/16u", 1.25, SetRegion<u16>),
    Add("Primitives/ReplicateBorder/8u_C1", 1.25, Border<u8, 1>, BorderReplicate),
    Add("Primitives/MirrorBorder/8u_C1", 1.25, Border<u8, 1>, BorderMirror),
    Add("Primitives/ConstBorder/8u_C1", 1.25, Border<u8, 1>, BorderConstant),
    Add("Primitives/ConstBorder/8u_C3", 1.25, Border<u8, 3>, BorderConstant),
    Add("Primitives/ReplicateBorder/16u_C1", 1.25, Border<u16, 1>, BorderReplicate),
    Add("Primitives/Copy/8u_C3/near_source", kNoTarget, CopyNearSource),
    Add("Primitives/ReplicateBorder/16u_C1/page_rows", kNoTarget, BorderOfPageRows),
    Add("Primitives/MirrorBorder/32f_C1", 1.25, Border<float, 1>, BorderMirror),
    Add("Primitives/MirrorBorder/32f_C3", 1.25, Border<float, 3>, BorderMirror),
    AddMap<u8>("Primitives/Sub/8u", [](auto a, auto b, auto dst) { return Sub(a, b, dst, All()); }),
    AddMap<i16>("Primitives/Sub/16s_scaled", [](auto a, auto b, auto dst) { return Sub(a, b, dst, All(), 2); }),
    AddMap<i16>("Primitives/MulC/16s", [](auto a, auto, auto dst) { return MulC_16s_C1RSfs(a, 4, dst, All(), 0); }),
    AddMap<u8>("Primitives/ThresholdGTVal/8u",
               [](auto a, auto, auto dst) { return ThresholdGTVal(a, dst, All(), 99, 255); }),
    AddMap<float>("Primitives/ThresholdLT/32f", [](auto a, auto, auto dst) { return ThresholdLT(a, dst, All(), 99); }),
    AddMap<u16, float>("Primitives/Convert/16u32f",
                       [](auto a, auto, auto dst) { return Convert_16u32f_C1R(a, dst, All()); }),
    AddMap<float, u8>(
        "Primitives/Convert/32f8u",
        [](auto a, auto, auto dst) { return Convert_Sfs(a[0], dst[0], ScenePixels(), RoundModeNear, 0); }),
    AddMap<float>("Primitives/Sqrt", [](auto a, auto, auto dst) { return SqrtCheck_32f(a[0], dst[0], ScenePixels()); }),
    AddMap<float>("Primitives/Max",
                  [](auto a, auto, auto dst) { return Max_32f(a[0], static_cast<int>(ScenePixels()), dst[0]); }),
    AddMap<i16>("Primitives/Magnitude/16s",
                [](auto a, auto b, auto dst) { return Magnitude_16s_Sfs(a[0], b[0], dst[0], ScenePixels(), 0); }),
    AddMap<float>("Primitives/Magnitude/32f",
                  [](auto a, auto b, auto dst) { return Magnitude_32f(a[0], b[0], dst[0], ScenePixels()); }),
    AddMap<float>("Primitives/Atan2",
                  [](auto a, auto b, auto dst) { return Atan2_32f(a[0], b[0], dst[0], ScenePixels()); }),
};

}  // namespace
}  // namespace vyx::bench
