// Importing a template of 10 MB whose one ring holds 800,000 items, as the words page's button
// does it: the file read and checked, the ring cut to what a ring holds, the form filled and
// the ring loaded into the item table. Needs an X display (run it under Xvfb); the application
// runs on the simulated desktop in a temporary installation folder, with its dialogs scripted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "settings/files_as_rings.h"

namespace {

class Installation : public bench::WordsPageProgram {
 public:
  Installation() {
    path = dir() / "大模板.revivov.json";
    std::ofstream out(path, std::ios::binary);
    out << R"({"format": "revivov-template", "rings": [{"name": "大", "items": [)";
    for (int i = 0; i < 800000; ++i) out << (i > 0 ? "," : "") << "\"词" << i << "\"";
    out << "]}]}";
  }
  std::filesystem::path path;
};

Installation& installation() {
  static Installation it;
  return it;
}

void BM_ImportTemplateOf800000Items(benchmark::State& state) {
  Installation& it = installation();
  RadialInputApp& app = *it.app;
  const Json before = app.config();
  const std::u8string path = it.path.u8string();
  for (auto _ : state) {
    app.dialogs().script({std::string(path.begin(), path.end()), "ok"});
    app.settings().import_library_appearance_template();
    app.interp().update();
    bench::settle_server(app);
    state.PauseTiming();
    const bool loaded = app.settings().item_entries.size() == settings::kImportedItemsPerFile;
    app.config() = before;
    app.settings().load_ring_editor(0);
    app.interp().update();
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the ring is not in the item table");
      break;
    }
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(it.path)) / (1 << 20);
}
BENCHMARK(BM_ImportTemplateOf800000Items)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
