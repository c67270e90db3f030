// Normalising trigger texts: template imports bring texts of any length, so the time must grow
// linearly with the length (compare the per-byte rate across the sizes).
#include <benchmark/benchmark.h>

#include <string>

#include "triggers/trigger_grammar.h"

namespace {

std::string long_text(std::size_t bytes, const std::string& unit) {
  std::string text;
  while (text.size() < bytes) text += unit;
  return text;
}

void BM_NormalizeTrigger_ButtonWords(benchmark::State& state) {
  const std::string text = long_text(static_cast<std::size_t>(state.range(0)), "单击鼠标左键");
  for (auto _ : state) benchmark::DoNotOptimize(triggers::normalize_trigger(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NormalizeTrigger_ButtonWords)->RangeMultiplier(10)->Range(640, 640 << 10);

void BM_NormalizeTrigger_Keys(benchmark::State& state) {
  const std::string text = long_text(static_cast<std::size_t>(state.range(0)), "ctrl-a+double+");
  for (auto _ : state) benchmark::DoNotOptimize(triggers::normalize_trigger(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NormalizeTrigger_Keys)->RangeMultiplier(10)->Range(640, 640 << 10);

}  // namespace
