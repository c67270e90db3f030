// The whole program on the simulated desktop under X: from the trigger typed on the desktop (the
// hook thread's input) to the overlay fully painted, and the resident memory of the idle program.
// "Painted" is Tk's own drained point: the overlay is mapped and `update` (which waits for the X
// server and handles the exposure it sends) finds nothing left to do. Needs an X display.
#include <benchmark/benchmark.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/constants.h"
#include "config/defaults.h"
#include "controller/radial_input_app.h"
#include "platform/sim/desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
  std::filesystem::path dir;
  sim::Desktop desk;
  std::unique_ptr<RadialInputApp> app;
  double shown_after = 0;  // seconds from the trigger to the end of the handler that opened it

  double started_after = 0;  // seconds the application took to build (window, pages, preview)

  // With config.json holding `config` when given.
  explicit Program(const std::optional<Json>& config = std::nullopt) {
    char name[] = "/tmp/revivov_bench_XXXXXX";
    dir = mkdtemp(name);
    config::set_app_dir_for_tests(dir);
    if (config) std::ofstream(dir / "config.json", std::ios::binary) << config->dump();
    const Clock::time_point start = Clock::now();
    app = std::make_unique<RadialInputApp>();
    app->interp().update();
    started_after = std::chrono::duration<double>(Clock::now() - start).count();
    desk.set_cursor(960, 520);
    // The hooks start on their own threads; the trigger's status is their report.
    run_for(std::chrono::milliseconds(300));
  }
  ~Program() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
  // The program's own loop, blocking between events, for a while.
  void run_for(Clock::duration span) {
    const Clock::time_point end = Clock::now() + span;
    while (Clock::now() < end && app->interp().root_exists()) {
      app->interp().after(1, [] {});  // bounds the blocking wait below
      Tcl_DoOneEvent(0);
    }
  }
  // One open by the typed trigger; the time until the overlay is painted.
  double open() {
    app->ignore_hotkey_until(0);
    const Clock::time_point start = Clock::now();
    // Key-downs only: the trigger fires on the space's key-down, and the key-ups go to the open
    // overlay after the measured point.
    desk.key_down(win::VK_CONTROL);
    desk.key_down(win::VK_MENU);
    desk.key_down(win::VK_SPACE);
    const Clock::time_point give_up = start + std::chrono::seconds(5);
    while (!app->overlay().visible && Clock::now() < give_up) {
      app->interp().after(1, [] {});
      Tcl_DoOneEvent(0);
    }
    if (!app->overlay().visible) {
      std::fprintf(stderr, "the overlay did not open: %s (%zu queued)\n", app->status().c_str(),
                   app->app_events().size());
      std::abort();
    }
    shown_after = std::chrono::duration<double>(Clock::now() - start).count();
    app->interp().update();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    desk.key_up(win::VK_SPACE);
    desk.key_up(win::VK_MENU);
    desk.key_up(win::VK_CONTROL);
    run_for(std::chrono::milliseconds(40));
    return seconds;
  }
  void close() {
    app->overlay().hide();
    app->interp().update();
  }
};

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void BM_TriggerToPainted(benchmark::State& state) {
  Program program;
  program.open();  // the first open also realises the fonts
  program.close();
  std::vector<double> samples;
  std::vector<double> handled;
  for (auto _ : state) {
    const double seconds = program.open();
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1000.0);
    handled.push_back(program.shown_after * 1000.0);
    state.PauseTiming();
    program.close();
    program.run_for(std::chrono::milliseconds(5));
    state.ResumeTiming();
  }
  auto at = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
  };
  state.counters["median_ms"] = at(samples, 0.5);
  state.counters["p95_ms"] = at(samples, 0.95);
  state.counters["max_ms"] = at(samples, 1.0);
  // Until the handler that opened it returned (drawn and mapped), before Tk paints the exposure.
  state.counters["opened_median_ms"] = at(handled, 0.5);
}
BENCHMARK(BM_TriggerToPainted)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// One item of 10 MB (one line of "长") in the first ring: the start (settings window, words page
// with its item table, preview) and the open of the overlay that shows it, radial and square.
void BM_TenMegabyteItem(benchmark::State& state) {
  Json config = config::builtin_default_config();
  std::string item;
  while (item.size() + 3 <= (std::size_t{10} << 20)) item += "长";
  config["rings"][0]["items"][0] = item;
  if (state.range(0) == 1) config["presentation_mode"] = "square";
  for (auto _ : state) {
    Program program(config);
    state.counters["start_ms"] = program.started_after * 1000.0;
    program.open();
    state.counters["first_open_ms"] = program.shown_after * 1000.0;
    program.close();
    const double seconds = program.open();
    state.counters["open_to_painted_ms"] = seconds * 1000.0;
    state.SetIterationTime(seconds);
  }
}
// Argument 0: radial presentation, 1: square.
BENCHMARK(BM_TenMegabyteItem)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The resident part of the heap, of other anonymous memory (large allocations: a realised CJK
// font's tables take about a megabyte each) and of mapped font files.
struct ResidentParts {
  double heap_mb = 0;
  double anonymous_mb = 0;
  double font_files_mb = 0;
};

ResidentParts resident_parts() {
  ResidentParts parts;
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  double* current = nullptr;
  while (std::getline(maps, line)) {
    const std::string first = line.substr(0, line.find(' '));
    if (first.find('-') != std::string::npos && first.back() != ':') {  // a mapping's own line
      const size_t path = line.find_first_of("/[", line.find(' '));
      const std::string name = path == std::string::npos ? "" : line.substr(path);
      const bool font = name.find(".ttc") != std::string::npos || name.find(".otf") != std::string::npos ||
                        name.find(".ttf") != std::string::npos;
      current = name == "[heap]" ? &parts.heap_mb
                : name.empty()   ? &parts.anonymous_mb
                : font           ? &parts.font_files_mb
                                 : nullptr;
    } else if (line.rfind("Rss:", 0) == 0 && current != nullptr) {
      *current += std::stod(line.substr(4)) / 1024.0;
    }
  }
  return parts;
}

// Resident memory after 30 s of idling, then after 20 opens and closes and a short idle.
void BM_IdleResidentMemory(benchmark::State& state) {
  for (auto _ : state) {
    Program program;
    program.run_for(std::chrono::seconds(30));
    state.counters["idle_30s_MB"] = resident_mb();
    const ResidentParts idle = resident_parts();
    state.counters["idle_heap_MB"] = idle.heap_mb;
    state.counters["idle_anonymous_MB"] = idle.anonymous_mb;
    state.counters["idle_font_files_MB"] = idle.font_files_mb;
    for (int i = 0; i < 20; ++i) {
      program.open();
      program.run_for(std::chrono::milliseconds(50));
      program.close();
    }
    program.run_for(std::chrono::seconds(2));
    state.counters["after_20_opens_MB"] = resident_mb();
  }
}
BENCHMARK(BM_IdleResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
