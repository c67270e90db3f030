// Fitting one item's text to an arc, a box, a width and the preview's title, for texts from 1 KB
// to 10 MB (one "长" is three bytes). The fits look only at the part that can be shown, so the
// times stay flat past the first kilobytes; the linear part that remains is reading the text once.
#include <benchmark/benchmark.h>

#include <string>

#include "config/text.h"
#include "overlay/text_fit.h"

namespace {

// Every character 10 px at size 10, lines twice the size: the width of a text costs its length.
overlay::TextMetrics fixed_metrics() {
  overlay::TextMetrics m;
  m.width = [](const overlay::OverlayFont& f, std::string_view t) {
    return f.size * static_cast<int>(text::length(t));
  };
  m.linespace = [](const overlay::OverlayFont& f) { return 2 * f.size; };
  return m;
}

std::string item_of_bytes(std::int64_t bytes) {
  std::string text;
  text.reserve(static_cast<size_t>(bytes));
  while (static_cast<std::int64_t>(text.size()) + 3 <= bytes) text += "长";
  return text;
}

void args(benchmark::internal::Benchmark* b) {
  for (std::int64_t bytes : {1 << 10, 100 << 10, 1 << 20, 10 << 20}) b->Arg(bytes);
  b->Unit(benchmark::kMillisecond);
}

// Runs one fit over the benchmark's text; its bytes per second follow the text's length.
template <typename Fit>
void run_fit(benchmark::State& state, Fit fit) {
  const overlay::TextMetrics metrics = fixed_metrics();
  const std::string text = item_of_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(fit(metrics, text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FitArcText(benchmark::State& state) {
  run_fit(state,
          [](const auto& m, const std::string& t) { return overlay::fit_arc_text(m, t, 180, 60, 13, 40); });
}
BENCHMARK(BM_FitArcText)->Apply(args);

void BM_FitLabelText(benchmark::State& state) {
  run_fit(state, [](const auto& m, const std::string& t) {
    return overlay::fit_label_text(m, t, 80, 40, 10, true);
  });
}
BENCHMARK(BM_FitLabelText)->Apply(args);

void BM_TrimToWidth(benchmark::State& state) {
  run_fit(state, [](const auto& m, const std::string& t) {
    return overlay::trim_to_width(m, {10, false}, t, 200);
  });
}
BENCHMARK(BM_TrimToWidth)->Apply(args);

void BM_ElidePreviewText(benchmark::State& state) {
  run_fit(state, [](const auto& m, const std::string& t) {
    return overlay::elide_preview_text(m, {10, false}, t, 300);
  });
}
BENCHMARK(BM_ElidePreviewText)->Apply(args);

void BM_WidthWithin(benchmark::State& state) {
  run_fit(state, [](const auto& m, const std::string& t) {
    return overlay::width_within(m, {10, true}, t, 300);
  });
}
BENCHMARK(BM_WidthWithin)->Apply(args);

}  // namespace
