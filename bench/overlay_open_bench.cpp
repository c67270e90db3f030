// The whole program on the simulated desktop under X: from the trigger typed on the desktop (the
// hook thread's input) to the overlay fully painted, and the resident memory of the idle program.
// "Painted" is Tk's own drained point: the overlay is mapped and `update` (which waits for the X
// server and handles the exposure it sends) finds nothing left to do. Needs an X display.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "config/constants.h"
#include "config/defaults.h"
#include "config/value.h"
#include "controller/radial_input_app.h"
#include "platform/sim/desktop.h"

namespace {

using bench::rings_of;

using Clock = std::chrono::steady_clock;

struct Program {
  std::filesystem::path dir;
  sim::Desktop desk;
  std::unique_ptr<RadialInputApp> app;
  double shown_after = 0;  // seconds from the trigger to the end of the handler that opened it

  double started_after = 0;  // seconds the application took to build (window, pages, preview)

  // With config.json holding `config` when given. warm_up false: as before the warm-up existed,
  // the first open makes everything.
  explicit Program(const std::optional<Json>& config = std::nullopt, bool warm_up = true) {
    char name[] = "/tmp/revivov_bench_XXXXXX";
    dir = mkdtemp(name);
    config::set_app_dir_for_tests(dir);
    if (config) std::ofstream(dir / "config.json", std::ios::binary) << config->dump();
    const Clock::time_point start = Clock::now();
    app = std::make_unique<RadialInputApp>();
    if (!warm_up && app->overlay().warm_up_job) app->overlay().warm_up_job->cancel();
    app->interp().update();
    started_after = std::chrono::duration<double>(Clock::now() - start).count();
    desk.set_cursor(960, 520);
    // The hooks start on their own threads; the trigger's status is their report.
    run_for(std::chrono::milliseconds(300));
  }
  // Until the overlay has made ready for the configuration in idle time (at most 10 s).
  bool run_until_warm() {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
    while (app->overlay().warmed_config != app->config() && Clock::now() < give_up)
      run_for(std::chrono::milliseconds(5));
    return app->overlay().warmed_config == app->config();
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The first open after the start (the settings window up, the program idle until its warm-up
// has run) next to the later ones, with the default rings (0) and with 8 rings of 40 items (1);
// warm 0 cancels the warm-up, which shows what the first open cost without it.
void BM_FirstOpenAfterStart(benchmark::State& state) {
  const bool big = state.range(0) != 0;
  const bool warm = state.range(1) != 0;
  std::vector<double> firsts;
  std::vector<double> laters;
  for (auto _ : state) {
    state.PauseTiming();
    Program program(big ? std::optional<Json>(Json{{"rings", rings_of(8, 40)}}) : std::nullopt, warm);
    if (warm && !program.run_until_warm()) {
      state.SkipWithError("the overlay did not warm up");
      return;
    }
    program.run_for(std::chrono::milliseconds(200));
    state.ResumeTiming();
    const double first = program.open();
    state.SetIterationTime(first);
    firsts.push_back(first * 1000.0);
    state.PauseTiming();
    program.close();
    for (int i = 0; i < 10; ++i) {
      program.run_for(std::chrono::milliseconds(20));
      laters.push_back(program.open() * 1000.0);
      program.close();
    }
    state.ResumeTiming();
  }
  state.counters["first_ms"] = median(firsts);
  state.counters["later_ms"] = median(laters);
  state.counters["first_per_later"] = median(firsts) / std::max(1e-9, median(laters));
}
BENCHMARK(BM_FirstOpenAfterStart)
    ->ArgNames({"8x40", "warm"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// What the process's own allocations hold (C library's count): unlike the resident figure, no
// page that a freed block leaves touched.
double allocated_mb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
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
// font's tables take about a megabyte each), of mapped font files, of ICU's data and of the rest
// (program, libraries, their data), from a process's smaps.
struct ResidentParts {
  double total_mb = 0;
  double heap_mb = 0;
  double anonymous_mb = 0;
  double font_files_mb = 0;
  double icu_data_mb = 0;
  double other_mb = 0;
};

ResidentParts resident_parts(const std::string& pid = "self") {
  ResidentParts parts;
  std::ifstream maps("/proc/" + pid + "/smaps");
  std::string line;
  double* current = nullptr;
  while (std::getline(maps, line)) {
    const std::string first = line.substr(0, line.find(' '));
    if (first.find('-') != std::string::npos && first.back() != ':') {  // a mapping's own line
      const size_t path = line.find_first_of("/[", line.find(' '));
      const std::string name = path == std::string::npos ? "" : line.substr(path);
      const bool font = name.find(".ttc") != std::string::npos || name.find(".otf") != std::string::npos ||
                        name.find(".ttf") != std::string::npos;
      current = name == "[heap]"                               ? &parts.heap_mb
                : name.empty()                                 ? &parts.anonymous_mb
                : font                                         ? &parts.font_files_mb
                : name.find("libicudata") != std::string::npos ? &parts.icu_data_mb
                                                               : &parts.other_mb;
    } else if (line.rfind("Rss:", 0) == 0 && current != nullptr) {
      const double mb = std::stod(line.substr(4)) / 1024.0;
      *current += mb;
      parts.total_mb += mb;
    }
  }
  return parts;
}

void count_parts(benchmark::State& state, const std::string& prefix, const ResidentParts& parts) {
  state.counters[prefix + "MB"] = parts.total_mb;
  state.counters[prefix + "heap_MB"] = parts.heap_mb;
  state.counters[prefix + "anonymous_MB"] = parts.anonymous_mb;
  state.counters[prefix + "font_files_MB"] = parts.font_files_mb;
  state.counters[prefix + "icu_data_MB"] = parts.icu_data_mb;
  state.counters[prefix + "other_MB"] = parts.other_mb;
}

struct CanvasText {
  std::string font;
  std::string angle;
  std::string text;
};

// The texts of a canvas in stacking order, the order Tk paints them.
std::vector<CanvasText> canvas_texts(tk::Interp& interp, const std::string& canvas) {
  std::vector<CanvasText> texts;
  for (const std::string& id : interp.call({canvas, "find", "all"}).strings()) {
    if (interp.call({canvas, "type", id}).str() != "text") continue;
    texts.push_back({interp.call({canvas, "itemcget", id, "-font"}).str(),
                     interp.call({canvas, "itemcget", id, "-angle"}).str(),
                     interp.call({canvas, "itemcget", id, "-text"}).str()});
  }
  return texts;
}

// The toolkit's floor beside the program, in the same run: a bare wish on the same display that
// made every named font the program has, with the same attributes, and drew a text in each; that
// drew the overlay's texts as its canvas has them (in their fonts, turned); and that turned each
// font of the settings preview as the program keeps it: the preview draws in shared fonts, and Tk
// keeps one turned instance of a font, the last it painted. Idle for a few seconds. Nothing when
// there is no wish.
std::optional<ResidentParts> toolkit_floor(RadialInputApp& app) {
  tk::Interp& interp = app.interp();
  std::string fonts;
  for (const std::string& name : interp.call({"font", "names"}).strings())
    fonts += tk::Obj::list({name, interp.call({"font", "configure", name})}).str() + "\n";
  std::string drawn;
  if (const std::optional<std::string>& canvas = app.overlay().canvas) {
    for (const CanvasText& text : canvas_texts(interp, *canvas))
      drawn += tk::Obj::list({text.font, text.angle, text.text}).str() + "\n";
  }
  if (const std::optional<std::string>& preview = app.settings().preview_canvas) {
    std::map<std::string, std::string> last_turn;
    for (const CanvasText& text : canvas_texts(interp, *preview))
      if (std::stod(text.angle) != 0) last_turn[text.font] = text.angle;
    for (const auto& [font, angle] : last_turn) drawn += tk::Obj::list({font, angle}).str() + "\n";
  }
  const std::filesystem::path script = std::filesystem::temp_directory_path() / "revivov_floor.tcl";
  std::ofstream(script) << "set fonts {\n"
                        << fonts << "}\nset drawn {\n"
                        << drawn << "}\n"
                        << R"tcl(
wm geometry . 600x400+0+0
pack [canvas .c -width 600 -height 400]
set sample "当前环非当前环词条设置预览 Aa09"
foreach spec [split [string trim $fonts] "\n"] {
  lassign $spec name attributes
  if {[lsearch -exact [font names] $name] >= 0} {font configure $name {*}$attributes} else {font create $name {*}$attributes}
  .c create text 300 200 -text $sample -font $name
}
foreach spec [split [string trim $drawn] "\n"] {
  lassign $spec name angle text
  if {$text eq ""} {set text $sample}
  .c create text 300 200 -text $text -font $name -angle $angle
}
for {set i 0} {$i < 30} {incr i} { update; after 100 }
puts [pid]
flush stdout
after 3000 exit
)tcl";
  std::FILE* wish = popen(("wish8.6 " + script.string() + " 2>/dev/null").c_str(), "r");
  if (wish == nullptr) return std::nullopt;
  char pid[32] = {};
  const bool read = std::fgets(pid, sizeof pid, wish) != nullptr;
  std::optional<ResidentParts> parts;
  if (read) parts = resident_parts(std::string(pid, std::strcspn(pid, "\n")));
  pclose(wish);
  std::filesystem::remove(script);
  if (!parts || parts->total_mb == 0) return std::nullopt;
  return parts;
}

// Resident memory after 30 s of idling (warmed up), next to the toolkit's floor taken then, and
// after 20 opens and closes and a short idle.
void BM_IdleResidentMemory(benchmark::State& state) {
  for (auto _ : state) {
    Program program;
    program.run_for(std::chrono::seconds(30));
    const ResidentParts idle = resident_parts();
    count_parts(state, "idle_30s_", idle);
    if (const std::optional<ResidentParts> floor = toolkit_floor(*program.app)) {
      count_parts(state, "floor_", *floor);
      state.counters["idle_per_floor"] = idle.total_mb / floor->total_mb;
    }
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

// A long run of open (the start key typed), choose (the pointer on an item, Enter typed) and
// close, the text typed into a window of another program: the resident memory at checkpoints,
// and its growth per cycle over the later part of the run.
void BM_LongCycleResident(benchmark::State& state) {
  const int cycles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Program program;
    const win::HWND target = program.desk.create_window("target");
    program.desk.activate(target);
    program.run_until_warm();
    // The simulated desktop keeps its latest 4,096 SendInput records, about three a cycle: the
    // bound is full by cycle 1,400, and the last quarter shows the level.
    const int early = cycles / 5;
    const int last_quarter = cycles * 3 / 4;
    double early_mb = 0;
    double quarter_mb = 0;
    double quarter_allocated_mb = 0;
    size_t typed = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
      program.open();
      program.desk.set_cursor(960 + 97, 520);  // the first ring's item right of the centre
      program.run_for(std::chrono::milliseconds(40));
      program.desk.press("enter");
      const Clock::time_point give_up = Clock::now() + std::chrono::seconds(5);
      while (program.desk.received_text(target).size() == typed && Clock::now() < give_up)
        program.run_for(std::chrono::milliseconds(5));
      if (program.desk.received_text(target).size() == typed) {
        state.SkipWithError(
            ("cycle " + std::to_string(cycle) + ": nothing typed: " + program.app->status()).c_str());
        return;
      }
      typed = program.desk.received_text(target).size();
      program.desk.set_cursor(960, 520);
      if (cycle == early) early_mb = resident_mb();
      if (cycle == last_quarter) {
        quarter_mb = resident_mb();
        quarter_allocated_mb = allocated_mb();
      }
    }
    const double end_mb = resident_mb();
    state.counters["early_MB"] = early_mb;
    state.counters["end_MB"] = end_mb;
    state.counters["last_quarter_start_MB"] = quarter_mb;
    state.counters["growth_KB_per_cycle"] = (end_mb - early_mb) * 1024.0 / (cycles - early);
    state.counters["last_quarter_growth_KB_per_cycle"] =
        (end_mb - quarter_mb) * 1024.0 / (cycles - last_quarter);
    state.counters["last_quarter_allocated_growth_KB_per_cycle"] =
        (allocated_mb() - quarter_allocated_mb) * 1024.0 / (cycles - last_quarter);
  }
}
BENCHMARK(BM_LongCycleResident)->ArgName("cycles")->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
