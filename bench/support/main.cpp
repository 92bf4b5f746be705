/*
 * Turns timed calls into core cycles per item and prints them, one line per benchmark. MeasurePer
 * times each call with the steady clock, keeps the fastest, and divides it by the length of a core
 * cycle, which SecondsPerCycle measures before and after the loop. The result travels to Reporter
 * as a counter, next to the target that Add may have set. main settles the scene before it starts
 * any benchmark.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "support/bench.h"

namespace vyx::bench {
namespace {

template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The core's clock is not the time-stamp counter's, so it is found by timing a chain of dependent 64-bit
// multiplications, which take three cycles each.
double SecondsPerCycle() {
  // One attempt is 2000 * 32 = 64000 multiplications, or 192000 cycles: 64 microseconds at 3 GHz.
  constexpr int kRounds = 2000, kMultiplications = 32, kLatency = 3;
  double best = INFINITY;
  // An interruption can only lengthen an attempt, so the shortest of the 20 is the closest.
  for (int attempt = 0; attempt < 20; ++attempt) {
    best = std::min(best, Seconds([] {
                      // The value is both input and output of the assembly, so each multiplication
                      // waits for the one before it.
                      u64 value = 3;
                      for (int i = 0; i < kRounds; ++i)
                        asm volatile(".rept %c1\n imul %0, %0\n .endr" : "+r"(value) : "i"(kMultiplications));
                    }));
  }
  return best / (kRounds * kMultiplications * kLatency);
}

}  // namespace

void Check(Status status) {
  // Statuses above StatusOk pass, so a warning does not stop the run.
  if (status >= StatusOk) return;
  std::fprintf(stderr, "a benchmarked call returned status %d\n", status);
  std::exit(EXIT_FAILURE);
}

void MeasurePer(benchmark::State& state, const char* item, double count, const std::function<Status()>& run,
                const std::function<void()>& reset) {
  const double cycleBefore = SecondsPerCycle();
  double best = INFINITY;
  for (auto _ : state) {
    if (reset) reset();
    // The reset above stays outside Seconds. For example, a best of 1 ms at 3 GHz over 2073600
    // pixels gives about 1.45 cycles per pixel.
    best = std::min(best, Seconds([&] { Check(run()); }));
  }
  // If the clock has changed meanwhile, the faster reading gives the less flattering figure.
  state.counters[std::string("cycles/") + item] = best / std::min(cycleBefore, SecondsPerCycle()) / count;
}

void Measure(benchmark::State& state, const std::function<Status()>& run, const std::function<void()>& reset) {
  MeasurePer(state, "pixel", 1.0 * SceneSize().width * SceneSize().height, run, reset);
}

// One line for each benchmark: its figures, its target and whether it is missed.
class Reporter : public benchmark::BenchmarkReporter {
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::printf("%-64s", run.benchmark_name().c_str());
      const auto target = run.counters.find("target");
      bool missed = false;
      for (const auto& [name, counter] : run.counters) {
        // The target is itself a counter, so it must not be printed or compared as a figure.
        if (name == "target") continue;
        std::printf(" %9.3f %s", counter.value, name.c_str());
        missed = target != run.counters.end() && counter.value > target->second.value;
      }
      if (target != run.counters.end()) std::printf("   target %g%s", target->second.value, missed ? "  MISSED" : "");
      std::printf("\n");
      std::fflush(stdout);
    }
  }
};

}  // namespace vyx::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  constexpr std::string_view kScene = "--scene=";
  // Initialize has removed the flags it knows, so a count of 2 means that exactly one argument is
  // left.
  if (argc == 2 && std::string_view(argv[1]).starts_with(kScene)) {
    vyx::bench::LoadScene(argv[1] + kScene.size());
  } else if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return EXIT_FAILURE;
  }
  vyx::bench::Reporter reporter;
  // The number of benchmarks run is returned, so a filter that matches none counts as a failure.
  return benchmark::RunSpecifiedBenchmarks(&reporter) > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
