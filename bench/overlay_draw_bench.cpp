// Full overlay repaints on a real canvas with Tk's own font measuring. Needs an X display
// (run it under Xvfb). "render" variants also let the canvas paint the new items and wait for the
// X server to have drawn them (`update` ends with a round trip to the server).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_data.h"
#include "config/defaults.h"
#include "overlay/radial_overlay.h"

namespace {

using bench::rings_of;

struct Scene {
  tk::Interp interp;
  Json config = config::builtin_default_config();
  std::unique_ptr<RadialOverlay> overlay;

  Scene() {
    interp.call({"wm", "geometry", ".", "1920x1080+0+0"});
    interp.call({"canvas", ".c", "-width", 1920, "-height", 1080, "-background", overlay::TRANSPARENT,
                 "-highlightthickness", 0});
    interp.call({"pack", ".c"});
    interp.update();
    fresh_overlay();
  }
  void fresh_overlay() {
    overlay.reset();
    overlay = std::make_unique<RadialOverlay>(interp, config);
    overlay->canvas = ".c";
    overlay->screen.set({0, 0, 1920, 1080});
    overlay->center = {960, 540};
    overlay->mouse = {1100, 420};
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void use(const Json& rings, const char* mode) {
  Scene& s = scene();
  s.config = config::builtin_default_config();
  s.config["rings"] = rings;
  s.config["presentation_mode"] = mode;
  s.fresh_overlay();
  s.overlay->draw();  // the first paint fills the font and width caches
  s.interp.update();  // and is painted before any timed round
}

void repaint(benchmark::State& state, bool render) {
  Scene& s = scene();
  for (auto _ : state) {
    s.overlay->draw();
    if (render) s.interp.update();
  }
  state.counters["items"] = static_cast<double>(s.interp.call({".c", "find", "all"}).elements().size());
}

void BM_DrawDefault(benchmark::State& state) {
  use(config::builtin_default_config()["rings"], "radial");
  repaint(state, state.range(0) != 0);
}
BENCHMARK(BM_DrawDefault)->ArgName("render")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Draw8Rings40Items(benchmark::State& state) {
  use(rings_of(8, 40), "radial");
  repaint(state, state.range(0) != 0);
}
BENCHMARK(BM_Draw8Rings40Items)->ArgName("render")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawSquare200Items(benchmark::State& state) {
  use(rings_of(1, 200), "square");
  scene().overlay->square_stage = "items";
  repaint(state, state.range(0) != 0);
}
BENCHMARK(BM_DrawSquare200Items)->ArgName("render")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The pointer moves to the next segment, as the cursor poll handles it (a recolouring where the
// picture allows it, else a full repaint), and Tk paints the change.
void hover(benchmark::State& state, int ring) {
  Scene& s = scene();
  int segment = 0;
  const int count = static_cast<int>(s.config["rings"][static_cast<size_t>(ring)]["items"].size());
  for (auto _ : state) {
    s.overlay->hover_ring = ring;
    s.overlay->hover_segment = segment;
    segment = (segment + 1) % count;
    if (!s.overlay->recolor_hover()) s.overlay->draw();
    s.interp.update();
  }
}

void BM_HoverRepaintDefault(benchmark::State& state) {
  use(config::builtin_default_config()["rings"], "radial");
  hover(state, 0);
}
BENCHMARK(BM_HoverRepaintDefault)->Unit(benchmark::kMillisecond);

void BM_HoverRepaint8Rings40Items(benchmark::State& state) {
  use(rings_of(8, 40), "radial");
  hover(state, 0);
}
BENCHMARK(BM_HoverRepaint8Rings40Items)->Unit(benchmark::kMillisecond);

// The first paint after start, with empty font and width caches.
void BM_FirstDraw8Rings40Items(benchmark::State& state) {
  use(rings_of(8, 40), "radial");
  Scene& s = scene();
  for (auto _ : state) {
    state.PauseTiming();
    s.fresh_overlay();
    state.ResumeTiming();
    s.overlay->draw();
  }
}
BENCHMARK(BM_FirstDraw8Rings40Items)->Unit(benchmark::kMillisecond);

// An open of the overlay's own window as the program does it: drawn while withdrawn, then
// mapped and painted (Tk's `update` waits for the server). The first open of a fresh overlay
// (its fonts and widths not made yet), with or without the warm-up the program runs in idle
// time after its start, next to the second open. Every round builds the overlay and its window
// anew, untimed.
void BM_FirstOpen(benchmark::State& state) {
  const bool big = state.range(0) != 0;
  const bool warm = state.range(1) != 0;
  Scene& s = scene();
  s.config = config::builtin_default_config();
  if (big) s.config["rings"] = rings_of(8, 40);
  auto open = [&] {
    const auto start = std::chrono::steady_clock::now();
    s.overlay->draw();
    s.interp.call({"wm", "deiconify", *s.overlay->win});
    s.interp.update();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> firsts;
  std::vector<double> seconds;
  for (auto _ : state) {
    state.PauseTiming();
    s.overlay.reset();
    s.interp.try_call({"destroy", ".radial_overlay"});
    s.interp.update();
    s.overlay = std::make_unique<RadialOverlay>(s.interp, s.config);
    if (warm) {
      s.overlay->warm_up();
    } else {
      s.overlay->create();
    }
    s.interp.update();
    state.ResumeTiming();
    const double first = open();
    state.SetIterationTime(first);
    state.PauseTiming();
    firsts.push_back(first * 1000.0);
    s.interp.call({"wm", "withdraw", *s.overlay->win});
    s.interp.update();
    seconds.push_back(open() * 1000.0);
    s.interp.call({"wm", "withdraw", *s.overlay->win});
    state.ResumeTiming();
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["first_ms"] = median(firsts);
  state.counters["second_ms"] = median(seconds);
  state.counters["first_per_second"] = median(firsts) / median(seconds);
  s.overlay.reset();
  s.interp.try_call({"destroy", ".radial_overlay"});
  s.fresh_overlay();
}
BENCHMARK(BM_FirstOpen)
    ->ArgNames({"8x40", "warm"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
