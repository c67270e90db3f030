// Loading and saving a large configuration: 50 rings of 200 items each, through the real store
// in a temporary installation folder (both files written and synced on every save).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "config/config_store.h"
#include "config/constants.h"
#include "config/defaults.h"

namespace {

// Builds one document in memory and times three parts of its life on disk: loading then saving it,
// loading alone, and turning it into text alone. The two that use files create a
// ScratchInstallation first and save the document once before the loop, so that every load finds a
// file. The third works in memory and needs no folder.
Json large_config() {
  Json doc = config::builtin_default_config();
  doc["rings"] = Json::array();
  for (int r = 0; r < 50; ++r) {
    Json ring = {
        {"name", "环 " + std::to_string(r)}, {"shortcut", std::to_string(r + 1)}, {"items", Json::array()}};
    for (int i = 0; i < 200; ++i) {
      // Each ring mixes both item forms: 50 objects (i = 0, 4, … 196) and 150 plain strings.
      if (i % 4 == 0) {
        ring["items"].push_back({{"label", "打开 " + std::to_string(i)},
                                 {"type", "url"},
                                 {"value", "https://example.com/" + std::to_string(i)}});
      } else {
        ring["items"].push_back("词条 " + std::to_string(r) + "-" + std::to_string(i) + " 的示例文本");
      }
    }
    doc["rings"].push_back(std::move(ring));
  }
  // The rings take the shortcuts "1" to "50", so "51" is the first number that clashes with none.
  doc["center_square_shortcut"] = "51";
  return doc;
}

void BM_LoadAndSave50x200(benchmark::State& state) {
  bench::ScratchInstallation installation;
  Json doc = large_config();
  config::save_config(doc);
  for (auto _ : state) {
    // Reads what the previous iteration saved, or the first save above.
    Json loaded = config::load_config();
    config::save_config(loaded);
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadAndSave50x200)->Unit(benchmark::kMillisecond);

void BM_Load50x200(benchmark::State& state) {
  bench::ScratchInstallation installation;
  config::save_config(large_config());
  for (auto _ : state) benchmark::DoNotOptimize(config::load_config());
}
BENCHMARK(BM_Load50x200)->Unit(benchmark::kMillisecond);

void BM_Serialise50x200(benchmark::State& state) {
  Json doc = large_config();
  for (auto _ : state) benchmark::DoNotOptimize(config::config_file_text(doc));
}
BENCHMARK(BM_Serialise50x200)->Unit(benchmark::kMillisecond);

}  // namespace
