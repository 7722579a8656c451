// The cost of the toolkit's pipeline stages for the real application, in the headless host.
// Press: the change, the rebuild of the home screen, layout, and the paint of what it damaged.
#include <benchmark/benchmark.h>

#include <atomic>
#include <brindel/buttons.hpp>
#include <chrono>
#include <cstdlib>
#include <new>

#include "app_under_test.hpp"

using namespace brindel;
using namespace brindel::testing;
using namespace std::chrono_literals;

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counts every allocation; the counting operator new takes its memory from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A press on the button, and the frame that shows it. Each press comes 400 ms after the last,
// so the previous ripple has ended, as with a person clicking. With a screen reader (the second
// argument 1), the frame ends with the semantics pass and its update.
void Press(benchmark::State& state) {
  auto host = startApplication({800, 600}, static_cast<double>(state.range(0)));
  if (state.range(1) == 1) host->enableSemantics();
  const Offset centre = buttonCentre(*host);
  host->hover({10, 300});
  host->advance(1s);
  long allocationsBefore = 0;
  for (auto _ : state) {
    state.PauseTiming();
    host->clock().set(host->clock().now() + 400ms);
    allocationsBefore = allocations.load();
    state.ResumeTiming();
    host->loop().dispatch({PointerEvent::Phase::down, centre});
    host->loop().dispatch({PointerEvent::Phase::up, centre});
    host->loop().renderFrame();
    state.PauseTiming();
    state.counters["allocations"] = double(allocations.load() - allocationsBefore);
    state.ResumeTiming();
  }
}
BENCHMARK(Press)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "screenReader"})
    ->Unit(benchmark::kMicrosecond);

// A frame while a ripple grows: the button is rebuilt and repainted, nothing else. A new press
// every 12 frames keeps a ripple growing.
void RippleFrame(benchmark::State& state) {
  auto host = startApplication({800, 600}, static_cast<double>(state.range(0)));
  const Offset centre = buttonCentre(*host);
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 12 == 0) {
      state.PauseTiming();
      host->loop().dispatch({PointerEvent::Phase::up, centre});
      host->loop().dispatch({PointerEvent::Phase::down, centre});
      state.ResumeTiming();
    }
    host->clock().set(host->clock().now() + Animations::frameInterval);
    host->loop().renderFrame();
  }
}
BENCHMARK(RippleFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Rapid clicks with the pointer resting on the button, a frame for each, about as fast as
// bench/run.sh sends them: every frame shows a new count, the tooltip, and eight ripples. The
// clicks come 15 and 16 ms apart in turn, so that the ripples differ from frame to frame.
void RapidClicks(benchmark::State& state) {
  auto host = startApplication({800, 600}, static_cast<double>(state.range(0)));
  const Offset centre = buttonCentre(*host);
  host->hover(centre);
  host->advance(1s);
  int click = 0;
  for (auto _ : state) {
    host->clock().set(host->clock().now() + Milliseconds{click++ % 2 == 0 ? 15 : 16});
    host->loop().dispatch({PointerEvent::Phase::down, centre});
    host->loop().dispatch({PointerEvent::Phase::up, centre});
    host->loop().renderFrame();
  }
}
BENCHMARK(RapidClicks)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The whole window painted, as after a resize (which also makes a new image).
void FullFrame(benchmark::State& state) {
  auto host = startApplication({800, 600}, static_cast<double>(state.range(0)));
  double width = 800;
  for (auto _ : state) {
    width = width == 800 ? 801 : 800;
    host->loop().resize({width, 600}, static_cast<double>(state.range(0)));
    host->loop().renderFrame();
  }
}
BENCHMARK(FullFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Finding what is under the pointer.
void HitTest(benchmark::State& state) {
  auto host = startApplication();
  const Offset centre = buttonCentre(*host);
  Box& root = *host->loop().root().box();
  std::vector<Box*> path;
  for (auto _ : state) {
    path.clear();
    benchmark::DoNotOptimize(root.hitTest(centre, path));
  }
}
BENCHMARK(HitTest);

// Text layout of a new count (shaped once, then cached) and of an unchanged one.
void CountTextLayout(benchmark::State& state) {
  std::string error;
  auto text = TextEngine::create(error);
  const TextStyle headline{.fontSize = 28, .lineHeight = 36};
  long n = 0;
  const bool fresh = state.range(0) == 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text->layout(std::to_string(fresh ? n++ : 42), headline, 800));
  }
}
BENCHMARK(CountTextLayout)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
