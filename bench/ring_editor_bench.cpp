// Loading a ring into the words page's item table (one row of real widgets per item) and
// reading it back, as switching rings does. Needs an X display (run it under Xvfb); the
// application runs on the simulated desktop in a temporary installation folder.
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

void BM_LoadRingEditor(benchmark::State& state) {
  RadialInputApp& app = *installation().app;
  const int items = static_cast<int>(state.range(0));
  app.config()["rings"] = Json::array({ring_of(8), ring_of(items)});
  for (auto _ : state) {
    app.settings().load_ring_editor(1);
    app.interp().update();  // lay the rows out and map them, as the visible page would
    bench::settle_server(app);
    Json back = app.settings().get_item_editor_items();
    benchmark::DoNotOptimize(back);
    state.PauseTiming();
    if (back.size() != static_cast<size_t>(items)) state.SkipWithError("the rows did not read back");
    app.settings().load_ring_editor(0);  // the next load replaces a small ring, as a switch does
    app.interp().update();
    bench::settle_server(app);
    state.ResumeTiming();
  }
  state.SetComplexityN(items);
}

BENCHMARK(BM_LoadRingEditor)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
