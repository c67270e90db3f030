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

void BM_FitArcText(benchmark::State& state) {
  const overlay::TextMetrics metrics = fixed_metrics();
  const std::string text = item_of_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(overlay::fit_arc_text(metrics, text, 180, 60, 13, 40, false));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FitArcText)->Apply(args);

void BM_FitLabelText(benchmark::State& state) {
  const overlay::TextMetrics metrics = fixed_metrics();
  const std::string text = item_of_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(overlay::fit_label_text(metrics, text, 80, 40, 10, true));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FitLabelText)->Apply(args);

void BM_TrimToWidth(benchmark::State& state) {
  const overlay::TextMetrics metrics = fixed_metrics();
  const std::string text = item_of_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(overlay::trim_to_width(metrics, {10, false}, text, 200));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TrimToWidth)->Apply(args);

void BM_ElidePreviewText(benchmark::State& state) {
  const overlay::TextMetrics metrics = fixed_metrics();
  const std::string text = item_of_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(overlay::elide_preview_text(metrics, {10, false}, text, 300));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ElidePreviewText)->Apply(args);

void BM_WidthWithin(benchmark::State& state) {
  const overlay::TextMetrics metrics = fixed_metrics();
  const std::string text = item_of_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(overlay::width_within(metrics, {10, true}, text, 300));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WidthWithin)->Apply(args);

}  // namespace
