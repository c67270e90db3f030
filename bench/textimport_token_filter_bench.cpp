// The token filter on word lists of 20 000, 40 000 and 80 000 short Chinese words, as a legacy
// Word file of a word list gives them: one unbroken row of clean words, the filter's worst case.
// Its time must grow linearly with the number of words.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "textimport/token_filter.h"

namespace {

std::string word_list(size_t words) {
  std::mt19937 rng(3);
  std::string text;
  for (size_t i = 0; i < words; ++i) {
    for (size_t n = 2 + rng() % 3; n > 0; --n) {
      const auto cp = static_cast<char32_t>(0x4E00 + rng() % 0x5000);
      text += static_cast<char>(0xE0 | (cp >> 12));
      text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (cp & 0x3F));
    }
    text += i % 8 == 7 ? '\n' : ' ';
  }
  return text;
}

void BM_FilterBinaryImportTokens(benchmark::State& state) {
  const std::string text = word_list(static_cast<size_t>(state.range(0)));
  size_t kept = 0;
  for (auto _ : state) {
    std::vector<std::string> tokens = textimport::filter_binary_import_tokens(text);
    kept = tokens.size();
    benchmark::DoNotOptimize(tokens.data());
  }
  state.counters["kept"] = static_cast<double>(kept);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FilterBinaryImportTokens)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
