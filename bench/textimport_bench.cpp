// Throughput of the text import on 10 MB inputs: a word list read and split into items, and a CSV
// file read, sniffed and cut into cells.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "textimport/csv_extract.h"
#include "textimport/decoding.h"
#include "textimport/value_splitting.h"

namespace {

// Builds two pseudo-random inputs of just over 10 MB, writes each to a file, and times the import
// functions reading them. Each benchmark asks for its path before the timed loop, so generating
// and writing the file is not measured, while reading it is part of each iteration. Fixed seeds
// repeat the same bytes from run to run, which keeps the rates comparable.
constexpr size_t kTargetBytes = 10 * 1024 * 1024;

// Even draws give 2 to 4 characters from U+4E00 to U+9DFF, a range that needs exactly three UTF-8
// bytes and holds no surrogates: U+4E00 becomes E4 B8 80. Odd draws give 3 to 10 lower-case
// letters.
std::string random_word(std::mt19937& rng) {
  std::string word;
  if (rng() % 2 == 0) {
    size_t n = 2 + rng() % 3;
    for (size_t i = 0; i < n; ++i) {
      char32_t cp = 0x4E00 + rng() % 0x5000;
      word += static_cast<char>(0xE0 | (cp >> 12));
      word += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      word += static_cast<char>(0x80 | (cp & 0x3F));
    }
  } else {
    size_t n = 3 + rng() % 8;
    for (size_t i = 0; i < n; ++i) word += static_cast<char>('a' + rng() % 26);
  }
  return word;
}

// An input file in the temporary folder, removed when the program ends.
struct InputFile {
  InputFile(const std::string& name, const std::string& bytes)
      : path(std::filesystem::temp_directory_path() / name) {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before a
    // reader opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~InputFile() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::filesystem::path path;
};

const std::filesystem::path& word_list() {
  static const InputFile file("revivov_bench_words.txt", [] {
    std::mt19937 rng(7);
    std::string text;
    const char* separators[] = {"\r\n", "\n", "，", " ", "\t"};
    while (text.size() < kTargetBytes) {
      text += random_word(rng);
      text += separators[rng() % 5];
    }
    return text;
  }());
  return file.path;
}

const std::filesystem::path& csv_file() {
  static const InputFile file("revivov_bench_table.csv", [] {
    std::mt19937 rng(11);
    std::string text = "id,name,note,tags,price,city\n";
    for (size_t row = 0; text.size() < kTargetBytes; ++row) {
      // Row 0 reads 0,a,"b, c said ""d""",e f,123.4,g with words for the letters: six cells, one
      // holding a quoted comma and doubled quotes.
      text += std::to_string(row) + ',' + random_word(rng) + ",\"" + random_word(rng) + ", " +
              random_word(rng) + " said \"\"" + random_word(rng) + "\"\"\"," + random_word(rng) + ' ' +
              random_word(rng) + ',' + std::to_string(rng() % 100000) + '.' + std::to_string(rng() % 100) +
              ',' + random_word(rng) + '\n';
    }
    return text;
  }());
  return file.path;
}

void BM_ReadAndSplitWordList(benchmark::State& state) {
  const auto& path = word_list();
  for (auto _ : state) {
    std::vector<std::string> items =
        textimport::split_imported_values({textimport::read_text_with_fallback(path)});
    benchmark::DoNotOptimize(items.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadAndSplitWordList)->Unit(benchmark::kMillisecond);

void BM_ExtractCsvValues(benchmark::State& state) {
  const auto& path = csv_file();
  for (auto _ : state) {
    std::vector<std::string> cells = textimport::extract_csv_values(path);
    benchmark::DoNotOptimize(cells.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ExtractCsvValues)->Unit(benchmark::kMillisecond);

}  // namespace
