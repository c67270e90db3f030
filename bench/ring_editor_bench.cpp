// Switching the words page to a long ring and away from it again, as a click in the ring list
// does: the item table holds the items as data and makes widgets only for the rows in view, so
// both stay flat in the ring's length. Needs an X display (run it under Xvfb); the application
// runs on the simulated desktop in a temporary installation folder. REVIVOV_BENCH_NO_XIM=1
// measures without X input methods.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"

namespace {

bench::WordsPageProgram& installation() {
  static bench::WordsPageProgram it;
  return it;
}

// Items of every kind, as an imported or long-kept ring holds them.
Json ring_of(int items) {
  Json list = Json::array();
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i + 1);
    switch (i % 4) {
      case 0:
        list.push_back("词条" + n);
        break;
      case 1:
        list.push_back(Json{{"label", "签名" + n}, {"type", "text"}, {"value", "此致\n敬礼 " + n}});
        break;
      case 2:
        list.push_back(Json{
            {"label", "键" + n}, {"type", "hotkey"}, {"value", "ctrl+shift+f" + std::to_string(i % 12 + 1)}});
        break;
      default:
        list.push_back(Json{{"label", "目录" + n}, {"type", "open"}, {"value", "D:\\资料\\" + n}});
        break;
    }
  }
  return Json{{"name", "大环"}, {"shortcut", "1"}, {"items", list}};
}

// Lets the window draw what the switch changed, as the shown page would.
void show(RadialInputApp& app) {
  app.interp().update();
  bench::settle_server(app);
}

// The program on a short ring 0, with a ring 1 of `items` items beside it.
RadialInputApp& with_long_ring(int items) {
  RadialInputApp& app = *installation().app;
  app.config()["rings"] = Json::array({ring_of(8), ring_of(items)});
  app.settings().load_ring_editor(0);
  show(app);
  return app;
}

// From a short ring to the long one: its rows in view are filled.
void BM_SwitchToLongRing(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  RadialInputApp& app = with_long_ring(items);
  for (auto _ : state) {
    app.settings().select_ring_editor(1);
    show(app);
    state.PauseTiming();
    const bool loaded = app.settings().item_entries.size() == static_cast<size_t>(items);
    app.settings().select_ring_editor(0);
    show(app);
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the ring is not in the item table");
      break;
    }
  }
  state.SetComplexityN(items);
}

// From the long ring back to a short one: the long ring is written back into the document.
void BM_SwitchAwayFromLongRing(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  RadialInputApp& app = with_long_ring(items);
  for (auto _ : state) {
    state.PauseTiming();
    app.settings().select_ring_editor(1);
    show(app);
    state.ResumeTiming();
    app.settings().select_ring_editor(0);
    show(app);
    if (app.config()["rings"][1]["items"].size() != static_cast<size_t>(items)) {
      state.SkipWithError("the ring did not come back whole");
      break;
    }
  }
  state.SetComplexityN(items);
}

// The ring lengths both switches are measured at.
void ring_lengths(benchmark::internal::Benchmark* bench) {
  for (int items : {500, 2000, 20000, 100000}) bench->Arg(items);
  bench->Unit(benchmark::kMillisecond)->Complexity();
}
BENCHMARK(BM_SwitchToLongRing)->Apply(ring_lengths);
BENCHMARK(BM_SwitchAwayFromLongRing)->Apply(ring_lengths);

}  // namespace
